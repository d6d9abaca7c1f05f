/*
 * Keeps the review's detail pane in step with the view: the constructor builds the fixed widgets
 * once, and redraw fills the variable parts from the view's current selection. User actions go the
 * other way, as calls on the view, which holds the chosen parent, the operation, the note and the
 * search. Facts and candidate rows are compared with what is already shown and made again only
 * when they differ, while search results are made again on each redraw of a selected image. A
 * palette change merely forgets the shown values, so a redraw has to follow before new colours
 * appear.
 */
#include "comparison/views/FamilyReviewDetailPane.h"

#include "appearance/views/RegionColors.h"
#include "catalog/CatalogDocumentSession.h"
#include "comparison/views/FamilyReviewProvenanceSection.h"
#include "comparison/views/ImageFamilyReviewView.h"
#include "metadata/views/MetadataPanelParts.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace pondlark {

using namespace MetadataPanelParts;

// The palette's own window colour decides: a grey of 30 has a lightness of about 0.12 and counts
// as dark, while exactly 0.5 counts as light.
QColor familyReviewAlertColor(FamilyReviewAlert alert, const QPalette &palette)
{
    const bool dark = palette.color(QPalette::Window).lightnessF() < 0.5;
    if (alert == FamilyReviewAlert::orange)
        return dark ? QColor(255, 170, 70) : QColor(178, 92, 0);
    return dark ? QColor(255, 110, 100) : QColor(190, 30, 30);
}

namespace FamilyReviewDetailTexts {

QString dimensions(const BrowserItem &item)
{
    // These tests ask whether a value is present, not whether it is positive, and they guard both
    // dereferences below. One missing side is enough to drop the other.
    if (!item.metadata || !item.metadata->pixelWidth || !item.metadata->pixelHeight)
        return QStringLiteral("Dimensions not recorded");
    return QStringLiteral("%1 \u00d7 %2 pixels").arg(*item.metadata->pixelWidth).arg(*item.metadata->pixelHeight);
}

QString statusTitle(ImageFamilyReviewDecision::Status status)
{
    QString raw = QString::fromUtf8(storedText(status));
    // Indexing the first character needs a non-empty string, so an empty stored text is returned
    // as it is.
    if (!raw.isEmpty())
        raw[0] = raw[0].toUpper();
    return raw;
}

QString decision(const ImageFamilyReviewDecision &decision, const QHash<Uuid, QString> &names)
{
    QString text = QStringLiteral("Your decision: ") + statusTitle(decision.status);
    if (decision.parentID) {
        // A parent that is set but missing from names still gets its own wording, so the user can
        // tell it from a decision that never had a parent.
        const auto name = names.constFind(*decision.parentID);
        text += QStringLiteral(" \u00b7 ") + (name != names.cend() ? *name : QStringLiteral("Parent no longer in catalog"));
    }
    return text;
}

QString candidateName(const ImageFamilyCandidate &candidate, const QHash<Uuid, QString> &names)
{
    // The id stands in for a missing name, so two unnamed candidates can still be told apart in
    // the list.
    const auto name = names.constFind(candidate.parentID);
    return name != names.cend() ? *name : QString::fromStdString(candidate.parentID.uuidString());
}

QString candidateCaption(const ImageFamilyCandidate &candidate)
{
    return QStringLiteral("Rank weight ") + QString::number(candidate.score) + QStringLiteral(" \u00b7 ") +
           QString::fromStdString(candidate.explanation());
}

QString emptyHeadline(bool ranking)
{
    return ranking ? QStringLiteral("Ranking the catalog\u2026") : QStringLiteral("Select an image to review.");
}

} // namespace FamilyReviewDetailTexts

namespace {

// A flat candidate row: the style's radio indicator for the chosen parent, the name and its caption.
class CandidateButton : public QAbstractButton {
public:
    // The base class's text is set as well as name_, because accessibility tools and callers of
    // text() read it from there, while paintEvent draws from name_ and detail_.
    CandidateButton(QString name, QString detail, bool chosen, QWidget *parent)
        : QAbstractButton(parent), name_(std::move(name)), detail_(std::move(detail))
    {
        setCheckable(true);
        setChecked(chosen);
        setText(name_);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setCursor(Qt::PointingHandCursor);
    }

    // The 24 is the sum of the three 8 pixel gaps that paintEvent leaves: before the indicator,
    // after it and at the right edge. With a width of 400 and an indicator of 16 the text gets
    // 360. The height adds 8 above, 8 below and 4 between the two texts, so these numbers must
    // change together with the painting.
    QSize sizeHint() const override
    {
        const int textWidth = std::max(200, width() - indicator() - 24);
        return {indicator() + 24 + 200, 16 + nameRect(textWidth).height() + 4 + detailRect(textWidth).height()};
    }
    // Makes the layout ask heightForWidth for the width it really gives, so a narrower pane yields
    // taller rows for the wrapped texts.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The lower limit of 50 is the one paintEvent uses. With a different limit a very narrow
        // row would be measured for other line breaks than those it draws.
        const int textWidth = std::max(50, width - indicator() - 24);
        return 16 + nameRect(textWidth).height() + 4 + detailRect(textWidth).height();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QStyleOptionButton option;
        option.initFrom(this);
        // initFrom does not know about the checked state and sets the option's rectangle to the
        // whole widget, so both the On or Off flag and the small indicator rectangle are set after
        // it.
        option.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
        const int side = indicator();
        option.rect = QRect(8, 8, side, side);
        style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, &painter, this);
        const int left = 8 + side + 8;
        const int textWidth = std::max(50, width() - left - 8);
        painter.setFont(systemFont(13));
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect name = nameRect(textWidth).translated(left, 8);
        painter.drawText(name, Qt::TextWordWrap, name_);
        painter.setFont(systemFont(11));
        painter.setPen(color(ColorRole::secondary));
        // QRect::bottom is the last row inside the rectangle. A name 16 high placed at 8 ends at
        // 23, so the caption starts at 27; a caption 13 high then ends at 39, within the row
        // height of 16 + 16 + 4 + 13 = 49.
        painter.drawText(detailRect(textWidth).translated(left, name.bottom() + 4), Qt::TextWordWrap, detail_);
    }

private:
    int indicator() const { return style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, this); }
    QRect nameRect(int width) const
    {
        // The rectangle of 10000 leaves the height practically open, so only the width forces line
        // breaks. Font and wrap flag must equal those in paintEvent, or the measured height would
        // not fit the drawn text.
        return QFontMetrics(systemFont(13)).boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, name_);
    }
    QRect detailRect(int width) const
    {
        return QFontMetrics(systemFont(11)).boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, detail_);
    }

    QString name_;
    QString detail_;
};

QLabel *selectable(QLabel *label)
{
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

QLabel *alertLabel(const QString &text, FamilyReviewAlert alert, int size, QWidget *parent)
{
    QLabel *label = caption(text, size, QFont::Normal, ColorRole::primary, parent);
    // The property keeps the enum as a plain int, so orange reads back as 0 and red as 1;
    // reordering the enum changes these values.
    label->setProperty("familyReviewAlert", int(alert));
    // The label's own palette is copied and only WindowText is replaced, which leaves its other
    // colours alone. The copy also supplies the window colour that decides between the light and
    // the dark shade.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, familyReviewAlertColor(alert, palette));
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

QLineEdit *field(const QString &placeholder, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    return edit;
}

} // namespace

FamilyReviewDetailPane::FamilyReviewDetailPane(ImageFamilyReviewView &view, QWidget *parent)
    : QScrollArea(parent), view_(view)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // A bar that is always there keeps the viewport's width constant, so the wrapped texts do not
    // break anew when the content grows past the visible height.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *content = new QWidget(this);
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(18, 18, 18, 18);

    // The empty text and the review content are both built here and share one outer layout; redraw
    // shows exactly one of them.
    emptyContent_ = new QWidget(content);
    auto *empty = new QVBoxLayout(emptyContent_);
    empty->setContentsMargins(0, 0, 0, 0);
    empty->setSpacing(10);
    emptyHeadline_ = caption(QString(), 15, QFont::DemiBold, ColorRole::primary, emptyContent_);
    empty->addWidget(emptyHeadline_);
    QLabel *hint = caption(QStringLiteral("Enable unknown ancestry to inspect images without a candidate. Only explicit "
                                          "review actions change catalog metadata."),
                           13, QFont::Normal, ColorRole::secondary, emptyContent_);
    hint->setWordWrap(true);
    empty->addWidget(hint);
    outer->addWidget(emptyContent_);

    reviewContent_ = new QWidget(content);
    auto *column = new QVBoxLayout(reviewContent_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // The facts, the candidates and the search results each have a nested layout of their own, so
    // their rows can be cleared and made again without moving the fixed widgets between them.
    facts_ = new QVBoxLayout;
    facts_->setSpacing(14);
    column->addLayout(facts_);
    column->addWidget(caption(QStringLiteral("Ranked parent candidates"), 15, QFont::DemiBold, ColorRole::primary,
                              reviewContent_));
    candidates_ = new QVBoxLayout;
    candidates_->setSpacing(2);
    column->addLayout(candidates_);
    searchField_ = field(QStringLiteral("Find another parent by filename"), reviewContent_);
    // textEdited reports only the user's typing, not setText. Text that redraw or loadEditorFields
    // writes into a field therefore does not come back to the view as an edit; the operation and
    // note fields below rely on the same.
    connect(searchField_, &QLineEdit::textEdited, &view_, &ImageFamilyReviewView::setParentSearch);
    column->addWidget(searchField_);
    searchResults_ = new QVBoxLayout;
    searchResults_->setSpacing(2);
    column->addLayout(searchResults_);
    searchNote_ = caption(QStringLiteral("Showing up to 20 matches. Refine the filename to find another image."), 11,
                          QFont::Normal, ColorRole::secondary, reviewContent_);
    column->addWidget(searchNote_);

    parentRow_ = new QWidget(reviewContent_);
    auto *parentLayout = new QHBoxLayout(parentRow_);
    parentLayout->setContentsMargins(0, 0, 0, 0);
    parentLabel_ = new QLabel(parentRow_);
    parentLabel_->setTextFormat(Qt::PlainText);
    parentLabel_->setWordWrap(true);
    // Limits a long parent name to two lines plus 2 pixels: a line spacing of 17 gives a maximum
    // height of 36.
    parentLabel_->setMaximumHeight(QFontMetrics(parentLabel_->font()).lineSpacing() * 2 + 2);
    compareButton_ = new QPushButton(QStringLiteral("Compare Pair"), parentRow_);
    compareButton_->setAutoDefault(false);
    connect(compareButton_, &QPushButton::clicked, this, [this] {
        // Parent and child are read at the click, not when the handler is connected, so this one
        // button serves whatever is selected then. The test covers a selection or parent that has
        // gone away in the meantime.
        const BrowserItem *child = view_.selectedItem();
        if (child && view_.parentID())
            view_.comparePair(*view_.parentID(), *child);
    });
    parentLayout->addWidget(parentLabel_, 1);
    parentLayout->addWidget(compareButton_);
    column->addWidget(parentRow_);

    operationField_ = field(QStringLiteral("Operation (optional, e.g. upscale or edit)"), reviewContent_);
    noteField_ = field(QStringLiteral("Your reason (optional)"), reviewContent_);
    connect(operationField_, &QLineEdit::textEdited, &view_, &ImageFamilyReviewView::setOperation);
    connect(noteField_, &QLineEdit::textEdited, &view_, &ImageFamilyReviewView::setNote);
    column->addWidget(operationField_);
    column->addWidget(noteField_);

    auto *buttons = new QHBoxLayout;
    using Status = ImageFamilyReviewDecision::Status;
    // This helper captures by reference because it runs only inside the constructor. The click
    // handler it connects lives longer, so that one copies the status and reaches the view through
    // this.
    const auto button = [&](const QString &title, Status status) {
        auto *made = new QPushButton(title, reviewContent_);
        made->setAutoDefault(false);
        connect(made, &QPushButton::clicked, &view_, [this, status] { view_.recordDecision(status); });
        buttons->addWidget(made);
        return made;
    };
    acceptButton_ = button(QStringLiteral("Accept as My Decision"), Status::accepted);
    rejectButton_ = button(QStringLiteral("Reject Suggestion"), Status::rejected);
    deferButton_ = button(QStringLiteral("Defer"), Status::deferred);
    unrelatedButton_ = button(QStringLiteral("No Relationship"), Status::unrelated);
    buttons->addStretch();
    column->addLayout(buttons);
    auto *line = new QFrame(reviewContent_);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);
    provenance_ = new FamilyReviewProvenanceSection(view_, reviewContent_);
    column->addWidget(provenance_);
    outer->addWidget(reviewContent_);
    outer->addStretch();
    // The content already has its complete layout at this point, and from here on the scroll area
    // owns it.
    setWidget(content);
}

// The switch names each status and has no default, which lets a compiler point out a status added
// later. The last one leaves the switch for the shared return, so the function ends with a button
// on each path.
QPushButton *FamilyReviewDetailPane::decisionButton(ImageFamilyReviewDecision::Status status) const
{
    switch (status) {
    case ImageFamilyReviewDecision::Status::accepted:
        return acceptButton_;
    case ImageFamilyReviewDecision::Status::rejected:
        return rejectButton_;
    case ImageFamilyReviewDecision::Status::deferred:
        return deferButton_;
    case ImageFamilyReviewDecision::Status::unrelated:
        break;
    }
    return unrelatedButton_;
}

// Empties a layout whose rows are widgets. takeAt hands over the layout item, which does not own
// its widget, so the two are disposed of separately; it returns null once the layout is empty,
// which ends the loop. Deferring the widget's deletion also keeps a row alive if the clear is
// reached from that row's own click.
void FamilyReviewDetailPane::clearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Hidden at once: a deferred delete would leave the old rows painted under the new ones.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void FamilyReviewDetailPane::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    // The rows take their colours when they are made: the next redraw makes them in the new ones.
    if (isPaletteChange(*event)) {
        // Unset is different from an empty list: it matches nothing, so the next redraw builds the
        // rows even when their texts have not changed. The old rows stay on screen until then.
        shownFacts_.reset();
        shownCandidates_.reset();
        provenance_->forgetShownLabels();
    }
}

void FamilyReviewDetailPane::showFacts(std::vector<Fact> facts)
{
    // Labels made again for the same texts would be measured again for nothing.
    if (shownFacts_ && facts == *shownFacts_)
        return;
    // The comparison above includes each fact's kind, so the same text in another style does get
    // here. The vector's order becomes the order on screen.
    clearLayout(facts_);
    for (const Fact &fact : facts) {
        switch (fact.kind) {
        case Fact::Kind::name:
            facts_->addWidget(selectable(caption(fact.text, 15, QFont::DemiBold, ColorRole::primary, reviewContent_)));
            break;
        case Fact::Kind::detail:
            facts_->addWidget(caption(fact.text, 12, QFont::Normal, ColorRole::secondary, reviewContent_));
            break;
        case Fact::Kind::alert:
            facts_->addWidget(alertLabel(fact.text, FamilyReviewAlert::orange, 13, reviewContent_));
            break;
        case Fact::Kind::diagnostics:
            facts_->addWidget(caption(fact.text, 11, QFont::Normal, ColorRole::secondary, reviewContent_));
            break;
        }
    }
    // Stored only after the loop, which still reads the vector, so that it describes the labels
    // that are now in the layout.
    shownFacts_ = std::move(facts);
}

void FamilyReviewDetailPane::showCandidates(std::vector<Candidate> candidates)
{
    // The optional is compared directly with each row's id below. With no parent chosen it equals
    // none of them, and no row is checked.
    const std::optional<Uuid> &chosen = view_.parentID();
    // The same candidates keep their rows, and with them the wrapped texts they measured.
    if (shownCandidates_ && candidates == *shownCandidates_) {
        // candidateButtons_ holds one button per shown candidate in the same order, so one index
        // fits both. Each button is set, not just the chosen one, because a checkable button
        // toggles itself when clicked and no exclusive group unchecks the others.
        for (std::size_t index = 0; index < candidateButtons_.size(); ++index)
            candidateButtons_[index]->setChecked(chosen == candidates[index].parent);
        return;
    }
    clearLayout(candidates_);
    candidateButtons_.clear();
    // An empty list gets a label instead of buttons. It is still remembered as a shown, empty
    // list, so the next redraw without candidates keeps this label.
    if (candidates.empty()) {
        QLabel *none = caption(QStringLiteral("No supported suggestion. Missing metadata does not establish origin or "
                                              "ancestry."),
                               13, QFont::Normal, ColorRole::secondary, reviewContent_);
        none->setWordWrap(true);
        candidates_->addWidget(none);
    }
    for (const Candidate &candidate : candidates) {
        auto *button = new CandidateButton(candidate.name, candidate.caption, chosen == candidate.parent, reviewContent_);
        // The handler keeps its own copy of the id, because the button outlives this loop and its
        // reference to the candidate.
        const Uuid parent = candidate.parent;
        connect(button, &QAbstractButton::clicked, &view_, [this, parent] { view_.setParentID(parent); });
        candidates_->addWidget(button);
        candidateButtons_.push_back(button);
    }
    shownCandidates_ = std::move(candidates);
}

// Reads the layouts instead of the cached facts, so it reports what is really there; rows that
// were cleared and wait for deletion have already left. The candidate rows are not labels and are
// skipped, so the second loop adds just the text shown when there are no candidates.
QStringList FamilyReviewDetailPane::factTexts() const
{
    QStringList texts;
    for (int index = 0; index < facts_->count(); ++index) {
        if (auto *label = qobject_cast<QLabel *>(facts_->itemAt(index)->widget()))
            texts.append(label->text());
    }
    for (int index = 0; index < candidates_->count(); ++index) {
        if (auto *label = qobject_cast<QLabel *>(candidates_->itemAt(index)->widget()))
            texts.append(label->text());
    }
    return texts;
}

QList<QPushButton *> FamilyReviewDetailPane::searchResultButtons() const
{
    QList<QPushButton *> buttons;
    for (int index = 0; index < searchResults_->count(); ++index) {
        if (auto *button = qobject_cast<QPushButton *>(searchResults_->itemAt(index)->widget()))
            buttons.append(button);
    }
    return buttons;
}

// Fields that already match are left alone, because setText would move the cursor to the end and
// drop the selection and the undo history. Unlike redraw, this also overwrites the operation and
// the note, so it belongs where the view's values are meant to replace typed text.
void FamilyReviewDetailPane::loadEditorFields()
{
    if (operationField_->text() != view_.operation())
        operationField_->setText(view_.operation());
    if (noteField_->text() != view_.note())
        noteField_->setText(view_.note());
    if (searchField_->text() != view_.parentSearch())
        searchField_->setText(view_.parentSearch());
}

void FamilyReviewDetailPane::redraw()
{
    namespace Texts = FamilyReviewDetailTexts;
    const ImageFamilyReviewRow *row = view_.selectedRow();
    const BrowserItem *item = view_.selectedItem();
    // A row without its item, or an item without its row, counts as no selection, since the code
    // below dereferences both.
    const bool shows = row && item;
    reviewContent_->setVisible(shows);
    emptyContent_->setVisible(!shows);
    if (!shows) {
        // During a scan the headline says that ranking is under way instead of asking for a
        // selection. The early return leaves the hidden review widgets with their old content,
        // which the next redraw with a selection brings up to date.
        emptyHeadline_->setText(Texts::emptyHeadline(view_.model().isScanning()));
        return;
    }
    const QHash<Uuid, QString> &names = view_.names();
    const ImageFamilySuggestion &suggestion = row->suggestion;
    // The facts are gathered in display order: name, dimensions, the stored decision, the
    // capped-search alert and the diagnostics. The last three are added only when they apply, and
    // the diagnostics become one fact with one line for each entry.
    std::vector<Fact> facts{{Fact::Kind::name, row->name}, {Fact::Kind::detail, Texts::dimensions(*item)}};
    if (const std::optional<ImageFamilyReviewDecision> decision = ImageFamilyReviewView::decisionOf(item))
        facts.push_back({Fact::Kind::detail, Texts::decision(*decision, names)});
    if (suggestion.searchWasTruncated)
        facts.push_back({Fact::Kind::alert,
                         QStringLiteral("Candidate search was capped. Other possible relatives may not appear here.")});
    if (!suggestion.diagnostics.empty()) {
        QStringList lines;
        for (const std::string &line : suggestion.diagnostics)
            lines.append(QString::fromStdString(line));
        facts.push_back({Fact::Kind::diagnostics, lines.join(QLatin1Char('\n'))});
    }
    showFacts(std::move(facts));

    std::vector<Candidate> candidates;
    for (const ImageFamilyCandidate &candidate : suggestion.candidates)
        candidates.push_back(
            {candidate.parentID, Texts::candidateName(candidate, names), Texts::candidateCaption(candidate)});
    showCandidates(std::move(candidates));

    // The search field follows the view here, unlike the operation and the note: picking a result
    // below empties the view's search, and the field has to empty with it.
    if (searchField_->text() != view_.parentSearch())
        searchField_->setText(view_.parentSearch());
    clearLayout(searchResults_);
    // The limit is 20, the number that the note built in the constructor also spells out, so both
    // must be changed together.
    for (const Uuid &match : view_.parentSearchMatches(std::size_t(Texts::searchLimit))) {
        const auto name = names.constFind(match);
        QString title = name != names.cend() ? *name : QString();
        // A match that is missing from names takes its title from the session's items. This walks
        // the whole list, so it is left for the case where the hash lookup fails.
        if (name == names.cend()) {
            if (const std::shared_ptr<CatalogDocumentSession> session = view_.session()) {
                for (const BrowserItem &candidate : session->items()) {
                    if (candidate.id == match)
                        title = candidate.title;
                }
            }
        }
        auto *button = new QPushButton(title, reviewContent_);
        button->setFlat(true);
        button->setAutoDefault(false);
        // The id is copied into the handler, since the list of matches ends with this loop.
        // Choosing a result clears the search and then makes the match the selected parent.
        connect(button, &QPushButton::clicked, &view_, [this, match] {
            view_.setParentSearch(QString());
            view_.setParentID(match);
        });
        searchResults_->addWidget(button);
    }
    // Depends on the search text alone, so the advice to refine also shows when nothing matches.
    searchNote_->setVisible(!view_.parentSearch().isEmpty());

    parentRow_->setVisible(view_.parentID().has_value());
    if (const std::optional<Uuid> &parent = view_.parentID()) {
        const auto name = names.constFind(*parent);
        parentLabel_->setText(QStringLiteral("Selected parent: ") +
                              (name != names.cend() ? *name : QStringLiteral("Unavailable")));
        // A stored decision may name the child itself or a gone item; such a pair has no comparison.
        compareButton_->setEnabled(view_.canPresentComparison() &&
                                   ImageComparisonState::make({*parent, item->id}, {*parent, item->id}, *parent));
    }
    // Accepting or rejecting refers to a particular parent, so both need one. Defer and No
    // Relationship are not touched here and stay available without a parent.
    acceptButton_->setEnabled(view_.parentID().has_value());
    rejectButton_->setEnabled(view_.parentID().has_value());
    provenance_->redraw(*item);
}

} // namespace pondlark
