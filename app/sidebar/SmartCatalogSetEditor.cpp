// The smart-set editor: a form over a draft, rules built from the form and appended, and the save
// action's refusal shown in the editor, which stays open.
#include "sidebar/SmartCatalogSetEditor.h"

#include "appearance/AppPalette.h"
#include "appearance/TintedIcon.h"
#include "items/SmartCatalogSetEditingError.h"
#include "records/StoredText.h"
#include "records/UnicodeText.h"
#include "sidebar/SidebarWidgets.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace pondlark {

namespace {

// The values are the button identifiers in match_, which idClicked hands back when a button is
// pressed.
enum MatchButton { allRules = 0, anyRule = 1 };
// The values are page indexes of valueEditors_, so their order must be the order in which
// buildForm adds the pages. There are four pages for five rule kinds because both date kinds share
// one.
enum ValueEditor { ratingEditor, keywordEditor, dateEditor, availabilityEditor };

// The stored spelling of an enumeration value. The length is passed along because a string_view
// need not end in a null character.
template <class E> QString rawText(E value)
{
    const std::string_view text = storedText(value);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Turns seconds since the epoch into UTC text with milliseconds: 1700000000.5 becomes
// 1700000000500 ms and reads 2023-11-14T22:13:20.500Z. UTC keeps the text the same whatever zone
// the machine is in.
QString instantText(CatalogTime instant)
{
    const double milliseconds = std::round(instant * 1000);
    // Written as a negated "less than" so that NaN, which fails every comparison, also ends here.
    // The cast below is undefined for NaN and for values outside the range of qint64.
    if (!(std::abs(milliseconds) < 9.0e15))
        return QStringLiteral("?");
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(milliseconds), Qt::UTC)
        .toString(Qt::ISODateWithMs);
}

// A picker whose items carry their raw values.
QComboBox *pickerOf(std::initializer_list<std::pair<const char *, const char *>> choices, QWidget *parent)
{
    auto *picker = new QComboBox(parent);
    for (const auto &[title, raw] : choices)
        picker->addItem(QString::fromUtf8(title), QString::fromUtf8(raw));
    return picker;
}

// Reads the raw value stored beside the title, so titles can be reworded without touching the
// rules. With nothing selected the result is an empty string.
QString rawChoice(const QComboBox &picker)
{
    return picker.currentData().toString();
}

// The case of the enumeration whose raw value is the text; the first case otherwise.
template <class E> E caseOf(const QString &raw)
{
    for (const auto &[value, text] : StoredTexts<E>::table) {
        if (raw == QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
            return value;
    }
    // A raw text that matches no entry ends here without any error, so the strings given to
    // pickerOf in buildForm must be spelled exactly as in the StoredTexts tables.
    return StoredTexts<E>::table.front().first;
}

} // namespace

// The editor works on its own copy of the draft, and nothing reaches the caller before save()
// runs. The time zone is read once, so the caption and the conversion of days use the same one.
// buildForm must come first, since the calls after it use the widgets it creates.
SmartCatalogSetEditor::SmartCatalogSetEditor(CatalogSmartSet draft, Save save, QWidget *parent)
    : QDialog(parent), draft_(std::move(draft)), save_(std::move(save)), zone_(QTimeZone::systemTimeZone())
{
    setObjectName(QStringLiteral("smartCatalogSetEditor"));
    setWindowTitle(QStringLiteral("Smart Set"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(540);
    buildForm();
    showRules();
    showError();
    // The pickers were filled before their signals were connected, so the first page and the
    // visibility of the end day have to be set by hand.
    kindChanged();
    dayComparisonChanged();
}

SmartCatalogSetEditor::~SmartCatalogSetEditor() = default;

// The order and the wording both matter: kindChanged selects the page by position in this list,
// and ruleFromForm selects the rule type by text. A new, moved or renamed kind needs a matching
// change in both.
const QStringList &SmartCatalogSetEditor::ruleKinds()
{
    static const QStringList kinds{QStringLiteral("Rating"), QStringLiteral("Keyword"), QStringLiteral("Capture Date"),
                                   QStringLiteral("File Modified Date"), QStringLiteral("Availability")};
    return kinds;
}

// Creates the widgets from top to bottom and connects them, but leaves the rule list, the error
// line and the visible value page to the calls that follow in the constructor. Name and match mode
// write straight into draft_; the new-rule fields are read only when a rule is added.
void SmartCatalogSetEditor::buildForm()
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);

    auto *title = new QLabel(QStringLiteral("Smart Set"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(17);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    stack->addWidget(title);

    auto *head = new QFormLayout;
    name_ = new QLineEdit(QString::fromStdString(draft_.name), this);
    name_->setObjectName(QStringLiteral("smartSetName"));
    // textEdited reports typing only, not text set by code. The name goes into the draft exactly
    // as typed, without trimming.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString &text) { draft_.name = text.toStdString(); });
    head->addRow(QStringLiteral("Name"), name_);

    auto *matchRow = new QHBoxLayout;
    matchRow->setSpacing(0);
    match_ = new QButtonGroup(this);
    match_->setExclusive(true);
    for (const auto &[id, text] : {std::pair{allRules, "All rules"}, std::pair{anyRule, "Any rule"}}) {
        auto *button = new QPushButton(QString::fromUtf8(text), this);
        button->setCheckable(true);
        // Push buttons in a dialog are auto-default unless told otherwise, and would then take the
        // Enter key while focused. Turning this off here, on Add Rule and on Cancel leaves Enter
        // to Save.
        button->setAutoDefault(false);
        match_->addButton(button, id);
        matchRow->addWidget(button);
    }
    matchRow->addStretch(1);
    // A mode other than "any" shows as All rules, and the draft keeps the mode it came with until
    // a button is clicked.
    match_->button(draft_.matchMode.kind == CatalogSmartSetMatchMode::Kind::any ? anyRule : allRules)->setChecked(true);
    connect(match_, &QButtonGroup::idClicked, this, [this](int id) {
        draft_.matchMode = id == anyRule ? CatalogSmartSetMatchMode::any() : CatalogSmartSetMatchMode::all();
    });
    head->addRow(QStringLiteral("Match"), matchRow);
    stack->addLayout(head);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("smartSetRules"));
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The two height limits make a long list scroll inside its area instead of stretching the
    // dialog.
    scroll->setMinimumHeight(100);
    scroll->setMaximumHeight(220);
    ruleList_ = new QWidget(scroll);
    ruleLines_ = new QVBoxLayout(ruleList_);
    ruleLines_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll->setWidget(ruleList_);
    stack->addWidget(scroll);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    stack->addWidget(divider);

    auto *form = new QFormLayout;
    kind_ = new QComboBox(this);
    kind_->addItems(ruleKinds());
    // Connected after addItems, because adding the first item already changes the current index
    // and kindChanged would then use valueEditors_, which does not exist yet.
    connect(kind_, &QComboBox::currentIndexChanged, this, &SmartCatalogSetEditor::kindChanged);
    form->addRow(QStringLiteral("New rule"), kind_);
    stack->addLayout(form);

    valueEditors_ = new QStackedWidget(this);
    // Rating.
    auto *ratingPage = new QWidget(valueEditors_);
    auto *ratingForm = new QFormLayout(ratingPage);
    ratingForm->setContentsMargins(0, 0, 0, 0);
    ratingComparison_ = pickerOf({{"is", "equal"}, {"at least", "atLeast"}, {"at most", "atMost"}}, ratingPage);
    ratingForm->addRow(QStringLiteral("Comparison"), ratingComparison_);
    rating_ = new QSpinBox(ratingPage);
    rating_->setRange(0, 5);
    rating_->setSingleStep(1);
    rating_->setValue(3);
    rating_->setSuffix(QStringLiteral(" stars (0 = unrated)"));
    ratingForm->addRow(QString(), rating_);
    valueEditors_->addWidget(ratingPage);
    // Keyword.
    auto *keywordPage = new QWidget(valueEditors_);
    auto *keywordForm = new QFormLayout(keywordPage);
    keywordForm->setContentsMargins(0, 0, 0, 0);
    keyword_ = new QLineEdit(keywordPage);
    keyword_->setPlaceholderText(QStringLiteral("Exact keyword (case/diacritic-insensitive)"));
    keywordForm->addRow(QStringLiteral("Exact keyword (case/diacritic-insensitive)"), keyword_);
    valueEditors_->addWidget(keywordPage);
    // Capture and file-modified dates.
    auto *datePage = new QWidget(valueEditors_);
    auto *dateForm = new QFormLayout(datePage);
    dateForm->setContentsMargins(0, 0, 0, 0);
    dayComparison_ = pickerOf({{"before day", "before"}, {"on or after day", "after"}, {"inclusive day range", "between"}},
                              datePage);
    // As with the kind picker, connected only once filled: the handler needs endRow_, which is set
    // further down.
    connect(dayComparison_, &QComboBox::currentIndexChanged, this, &SmartCatalogSetEditor::dayComparisonChanged);
    dateForm->addRow(QStringLiteral("Day comparison"), dayComparison_);
    // Both days start as today, so choosing the range without touching them describes a single
    // day.
    const QDate today = QDate::currentDate();
    start_ = new QDateEdit(today, datePage);
    start_->setCalendarPopup(true);
    start_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dateForm->addRow(QStringLiteral("Start day"), start_);
    end_ = new QDateEdit(today, datePage);
    end_->setCalendarPopup(true);
    end_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dateForm->addRow(QStringLiteral("End day"), end_);
    // The end day's field stands for its whole row; dayComparisonChanged finds the label through
    // it.
    endRow_ = end_;
    zoneCaption_ = makeSidebarCaption(QStringLiteral("Gregorian days in ") + QString::fromUtf8(zone_.id()) +
                                 QStringLiteral(", converted to fixed absolute instants when added. Missing dates never "
                                                "match."),
                             datePage);
    dateForm->addRow(zoneCaption_);
    valueEditors_->addWidget(datePage);
    // Availability.
    auto *availabilityPage = new QWidget(valueEditors_);
    auto *availabilityForm = new QFormLayout(availabilityPage);
    availabilityForm->setContentsMargins(0, 0, 0, 0);
    availability_ = pickerOf({{"Missing", "missing"}, {"Available", "available"}, {"Unknown", "unknown"}}, availabilityPage);
    availabilityForm->addRow(QStringLiteral("Availability"), availability_);
    valueEditors_->addWidget(availabilityPage);
    stack->addWidget(valueEditors_);

    auto *add = new QPushButton(QStringLiteral("Add Rule"), this);
    add->setAutoDefault(false);
    // The lambda drops addRule's result, which a click has no use for; a failure has been shown by
    // then.
    connect(add, &QPushButton::clicked, this, [this] { addRule(); });
    auto *addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch(1);
    stack->addLayout(addRow);

    stack->addWidget(makeSidebarCaption(QStringLiteral("Smart Sets require a compatible writer. Older apps may refuse to open this "
                                              "catalog. Static Catalog Sets remain separate."),
                               this));

    errorLabel_ = new QLabel(this);
    errorLabel_->setObjectName(QStringLiteral("smartSetError"));
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setWordWrap(true);
    QPalette red = errorLabel_->palette();
    red.setColor(QPalette::WindowText, QColor(215, 0, 21));
    errorLabel_->setPalette(red);
    stack->addWidget(errorLabel_);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setAutoDefault(false);
    // Escape reaches QDialog::reject as well.
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancelButton_);
    saveButton_ = new QPushButton(QStringLiteral("Save"), this);
    saveButton_->setDefault(true);
    connect(saveButton_, &QPushButton::clicked, this, &SmartCatalogSetEditor::save);
    buttons->addWidget(saveButton_);
    stack->addLayout(buttons);
}

// Shows the value page for the chosen kind. The case numbers are positions in ruleKinds(): 0
// rating, 1 keyword, 4 availability.
void SmartCatalogSetEditor::kindChanged()
{
    switch (kind_->currentIndex()) {
    case 0:
        valueEditors_->setCurrentIndex(ratingEditor);
        break;
    case 1:
        valueEditors_->setCurrentIndex(keywordEditor);
        break;
    case 4:
        valueEditors_->setCurrentIndex(availabilityEditor);
        break;
    // Positions 2 and 3, the capture and file-modified dates, share this page; ruleFromForm tells
    // them apart by the kind's text.
    default:
        valueEditors_->setCurrentIndex(dateEditor);
        break;
    }
}

// Shows the end day only for a range. The form layout keeps label and field as separate widgets,
// so hiding the field alone would leave its label standing. A hidden end day keeps its date, which
// ruleFromForm ignores for the other comparisons.
void SmartCatalogSetEditor::dayComparisonChanged()
{
    const bool range = rawChoice(*dayComparison_) == QStringLiteral("between");
    endRow_->setVisible(range);
    if (auto *form = qobject_cast<QFormLayout *>(endRow_->parentWidget()->layout())) {
        if (QWidget *label = form->labelForField(endRow_))
            label->setVisible(range);
    }
}

// Seconds since the epoch at which the day begins in zone_. For a zone two hours ahead of UTC,
// 2024-06-01 begins at 22:00 UTC the evening before, which gives 1717192800.
CatalogTime SmartCatalogSetEditor::firstInstantOf(const QDate &day) const
{
    // A day whose midnight the zone skips begins at its first instant that exists.
    return static_cast<double>(day.startOfDay(zone_).toMSecsSinceEpoch()) / 1000.0;
}

// Builds a rule from the visible fields without changing the draft. When there is no rule, failure
// holds the text to show; on success it is left alone.
std::optional<CatalogSmartSetRule> SmartCatalogSetEditor::ruleFromForm(QString &failure) const
{
    // The rating is only a starting value; each branch below replaces it.
    CatalogSmartSetRule rule{CatalogSmartSetRule::Rating{}};
    const QString kind = kind_->currentText();
    if (kind == QStringLiteral("Rating")) {
        rule.value = CatalogSmartSetRule::Rating{caseOf<CatalogSmartSetComparison>(rawChoice(*ratingComparison_)),
                                                 rating_->value()};
    } else if (kind == QStringLiteral("Keyword")) {
        // Trimmed before the validity check, so a keyword made of spaces is judged as an empty
        // one.
        rule.value = CatalogSmartSetRule::Keyword{text::trimmed(keyword_->text().toStdString())};
    } else if (kind == QStringLiteral("Availability")) {
        rule.value = CatalogSmartSetRule::Availability{caseOf<CatalogSmartSetAvailability>(rawChoice(*availability_))};
    } else {
        CatalogSmartSetRule::Date date;
        date.field = kind == QStringLiteral("Capture Date") ? CatalogSmartSetDateField::captureDate
                                                            : CatalogSmartSetDateField::fileModifiedDate;
        date.comparison = caseOf<CatalogSmartSetDateComparison>(rawChoice(*dayComparison_));
        const QDate startDay = start_->date();
        date.start = firstInstantOf(startDay);
        // Only a range gets an end. For the other comparisons it stays unset, and ruleDescription
        // goes by that to choose its wording.
        if (date.comparison == CatalogSmartSetDateComparison::between) {
            const QDate endDay = end_->date();
            const QDate dayAfter = endDay.addDays(1);
            // Equal days pass and give a one-day range. addDays returns an invalid date when the
            // result lies beyond what QDate can hold, and such a day has no first instant to
            // convert.
            if (endDay < startDay || !dayAfter.isValid()) {
                failure = QStringLiteral("The end day must not precede the start day.");
                return std::nullopt;
            }
            // The first instant of the day after the last one: the range holds the whole end day.
            date.end = firstInstantOf(dayAfter);
        }
        rule.value = date;
    }
    // The common check for all kinds, made once the value is complete.
    if (!rule.isValid()) {
        failure = QStringLiteral("Enter a valid rule value.");
        return std::nullopt;
    }
    return rule;
}

// Appends the rule the form describes. A failure leaves the draft as it was and shows the reason;
// a success also clears an earlier message, including one left by a refused save. The fields keep
// their values, so a similar rule can be added right away.
bool SmartCatalogSetEditor::addRule()
{
    QString failure;
    std::optional<CatalogSmartSetRule> rule = ruleFromForm(failure);
    if (!rule) {
        error_ = failure;
        showError();
        return false;
    }
    draft_.rules.push_back(std::move(*rule));
    error_.reset();
    showError();
    showRules();
    return true;
}

void SmartCatalogSetEditor::removeRule(int index)
{
    // The index comes from a button of the list; one outside the current rules is ignored.
    if (index < 0 || index >= static_cast<int>(draft_.rules.size()))
        return;
    draft_.rules.erase(draft_.rules.begin() + index);
    showRules();
}

// Hands the draft to the save action and closes the dialog only if that returns normally. The
// action refuses by throwing before it returns, and the editor then stays open with the draft
// intact for another try.
void SmartCatalogSetEditor::save()
{
    // The Save button is disabled in this state too; the check also covers calls that do not come
    // from the button.
    if (draft_.rules.empty())
        return;
    try {
        // With no action set, nothing is called and the dialog is still accepted.
        if (save_)
            save_(draft_);
    } catch (const SmartCatalogSetEditing::Invalid &invalid) {
        // This handler stands ahead of the general one so that the refusal's own message() is
        // shown instead of what().
        error_ = invalid.message();
        showError();
        return;
    } catch (const std::exception &failure) {
        error_ = QString::fromUtf8(failure.what());
        showError();
        return;
    }
    accept();
}

// Tries the rule types in turn and words the first that matches, using stored spellings rather
// than the pickers' titles: a rating of at least 3 reads "Rating atLeast: 3".
QString SmartCatalogSetEditor::ruleDescription(const CatalogSmartSetRule &rule)
{
    if (const auto *rating = std::get_if<CatalogSmartSetRule::Rating>(&rule.value))
        return QStringLiteral("Rating ") + rawText(rating->comparison) + QStringLiteral(": ") +
               QString::number(rating->value);
    if (const auto *keyword = std::get_if<CatalogSmartSetRule::Keyword>(&rule.value))
        return QStringLiteral("Keyword has \u2018") + QString::fromStdString(keyword->value) + QStringLiteral("\u2019");
    if (const auto *date = std::get_if<CatalogSmartSetRule::Date>(&rule.value)) {
        QString text = rawText(date->field) + QLatin1Char(' ') + rawText(date->comparison) + QStringLiteral(": ") +
                       instantText(date->start);
        // The presence of an end, not the comparison, decides between the range form and the
        // one-sided form.
        if (date->end)
            return text + QStringLiteral(" \u2026 ") + instantText(*date->end) + QStringLiteral(" (inclusive)");
        return text + QStringLiteral(" (strict)");
    }
    if (const auto *availability = std::get_if<CatalogSmartSetRule::Availability>(&rule.value))
        return QStringLiteral("Availability: ") + rawText(availability->value);
    // A rule of another type still gets a line. It stays in the draft and is handed to the save
    // action with the rest, and it can be removed like the others.
    return QStringLiteral("Unsupported rule \u2014 preserved, not editable");
}

// The texts now in the list, read back from the labels in the order they were created. With no
// rules this is the single line asking for one, not an empty list.
QStringList SmartCatalogSetEditor::shownRuleLines() const
{
    QStringList lines;
    for (const QLabel *label : ruleList_->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        lines << label->text();
    return lines;
}

// Rebuilds the whole list from draft_.rules and sets whether Save is enabled, so it must run after
// each change to the rules.
void SmartCatalogSetEditor::showRules()
{
    while (QLayoutItem *item = ruleLines_->takeAt(0)) {
        if (QLayout *line = item->layout()) {
            while (QLayoutItem *part = line->takeAt(0)) {
                delete part->widget();
                delete part;
            }
        }
        delete item->widget();
        delete item;
    }
    if (draft_.rules.empty()) {
        ruleLines_->addWidget(makeSidebarCaption(QStringLiteral("Add at least one rule."), ruleList_));
    } else {
        const QColor secondary = AppPalette::secondaryText().resolve(palette());
        for (int index = 0; index < static_cast<int>(draft_.rules.size()); ++index) {
            auto *line = new QHBoxLayout;
            auto *text = new QLabel(ruleDescription(draft_.rules[static_cast<std::size_t>(index)]), ruleList_);
            // Keywords are free text; as plain text, one such as <b> shows as typed instead of
            // being taken for markup.
            text->setTextFormat(Qt::PlainText);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            line->addWidget(text, 1);
            auto *remove = new QToolButton(ruleList_);
            remove->setIcon(TintedIcon::make(QStringLiteral("minus.circle"), 14, secondary));
            remove->setAutoRaise(true);
            remove->setToolTip(QStringLiteral("Remove rule; add its replacement below"));
            remove->setAccessibleName(QStringLiteral("Remove rule"));
            // The position is captured by value and fits only the list as built now. Removing rule
            // 0 of three turns 1 and 2 into 0 and 1, which is why the lines are rebuilt instead of
            // one being taken out.
            connect(remove, &QToolButton::clicked, this, [this, index] { removeRule(index); });
            line->addWidget(remove);
            ruleLines_->addLayout(line);
        }
    }
    // The same condition as the check at the start of save().
    saveButton_->setEnabled(!draft_.rules.empty());
}

// Brings the label in line with error_; without an error the label is hidden and emptied, so it
// takes no room in the dialog.
void SmartCatalogSetEditor::showError()
{
    errorLabel_->setVisible(error_.has_value());
    errorLabel_->setText(error_.value_or(QString()));
}

} // namespace pondlark
