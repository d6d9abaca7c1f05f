// The six settings pages: their controls, the keys they are bound to, and how each control reads a
// stored value it cannot use (as the value its readers elsewhere take instead).
#include "settings/views/SettingsView.h"

#include "browser/BrowserMetadataDateFormat.h"
#include "browser/BrowserViewMode.h"
#include "grid/MediaGridEngine.h"
#include "import/IndexingPerformance.h"
#include "items/BrowserText.h"
#include "platform/DesktopEntry.h"
#include "platform/OpenPanel.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsChanges.h"
#include "settings/HelperApplication.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>
#include <vector>

namespace pondlark {

namespace {

// A click stores text under one of these keys, UserDefaultsChanges reports the key, and showStored
// finds under it the method that redraws the control. searchByMeaningKey has no entry in showers_:
// it is written beside searchModeKey and not read in these pages, so a change to it alone redraws
// nothing.
const QString searchModeKey = QStringLiteral("searchMode");
const QString searchByMeaningKey = QStringLiteral("searchByMeaningByDefault");
const QString performanceKey = QString::fromLatin1(IndexingPerformances::settingKey);
const QString spacebarKey = qtText(spacebarViewModesSettingsKey);
const QString dateFormatKey = qtText(BrowserMetadataDateFormat::settingsKey);
const QString gridEngineKey = qtText(mediaGridEngineSettingsKey);

// The stored text of the choice a button stands for.
const char *const storedValueProperty = "storedValue";

using Choices = std::vector<std::pair<QString, QString>>;

// In each pair the first text is what is stored and the second is what the button shows, so a
// label can be reworded without touching saved settings. The order here is the order of the
// segments.
const Choices searchModes{{QStringLiteral("keyword"), QStringLiteral("Keywords")},
                          {QStringLiteral("semantic"), QStringLiteral("Meaning")},
                          {QStringLiteral("hybrid"), QStringLiteral("Hybrid")}};

// The switch has no default case, so a compiler that checks enumerations can point out a value
// added later without a text. Until it gets one, such a value falls through to the empty text at
// the end.
QString performanceDescription(IndexingPerformance performance)
{
    switch (performance) {
    case IndexingPerformance::quiet:
        return QStringLiteral("One worker, lowest priority. Slowest, but stays out of the way.");
    case IndexingPerformance::balanced:
        return QStringLiteral("Most performance cores at low priority. The default: fast without starving other apps.");
    case IndexingPerformance::fast:
        return QStringLiteral("One worker per performance core. Fastest indexing; uses more of the machine.");
    case IndexingPerformance::maximum:
        return QStringLiteral(
            "Every active core, including efficiency cores. Fastest possible, and the computer will feel busy.");
    }
    return {};
}

QString gridEngineLabel(MediaGridEngine engine)
{
    switch (engine) {
    case MediaGridEngine::legacy:
        return QStringLiteral("Classic (Qt Widgets)");
    case MediaGridEngine::collection:
        return QStringLiteral("Collection view (faster on huge catalogs)");
    }
    return {};
}

QString dateTokenLabel(BrowserMetadataDateToken token)
{
    switch (token) {
    case BrowserMetadataDateToken::month:
        return QStringLiteral("Month (M)");
    case BrowserMetadataDateToken::twoDigitMonth:
        return QStringLiteral("Month (MM)");
    case BrowserMetadataDateToken::day:
        return QStringLiteral("Day (D)");
    case BrowserMetadataDateToken::twoDigitDay:
        return QStringLiteral("Day (DD)");
    case BrowserMetadataDateToken::twoDigitYear:
        return QStringLiteral("Year (YY)");
    case BrowserMetadataDateToken::fourDigitYear:
        return QStringLiteral("Year (YYYY)");
    }
    return {};
}

QString dateSeparatorLabel(BrowserMetadataDateSeparator separator)
{
    switch (separator) {
    case BrowserMetadataDateSeparator::slash:
        return QStringLiteral("Slash (/)");
    case BrowserMetadataDateSeparator::period:
        return QStringLiteral("Period (.)");
    case BrowserMetadataDateSeparator::hyphen:
        return QStringLiteral("Hyphen (-)");
    case BrowserMetadataDateSeparator::space:
        return QStringLiteral("Space");
    }
    return {};
}

// Every case of an enumeration with a stored-text table, with its label, in table order.
template <class E, class Label> Choices choicesOf(Label label)
{
    Choices choices;
    // The stored text goes first in the pair because addChoiceGroup and makePicker keep it as the
    // button's property or the item's data. The showing methods match against that text, so it has
    // to come from the same table that storedText and fromStoredText use.
    for (const auto &[value, text] : StoredTexts<E>::table)
        choices.emplace_back(qtText(text), label(value));
    return choices;
}

// One member of the date format with the picker that shows it.
struct DateMember {
    // The name is both the picker's object name and its key in datePickers_, so it must be unique
    // among the members. The label need not be: both separators are called "Divider".
    QString name;
    QString label;
    // Decides which list of choices the picker gets, tokens or separators, and how wide it is.
    bool isToken = false;
    // Sets the member from its stored text.
    std::function<void(BrowserMetadataDateFormat &, const QString &)> replace;
    // The stored text of the member's present value, the counterpart of replace. showDateFormat
    // looks this text up among the picker's item data.
    std::function<QString(const BrowserMetadataDateFormat &)> read;
};

// Builds the entry for one field from a pointer to that member. E is deduced from the field, so
// the same two lambdas serve tokens and separators, and both hold the pointer by value and work on
// whichever format they are handed.
template <class E> DateMember dateMember(const char *name, const char *label, E BrowserMetadataDateFormat::*field)
{
    return {QString::fromLatin1(name), QString::fromLatin1(label), std::is_same_v<E, BrowserMetadataDateToken>,
            [field](BrowserMetadataDateFormat &format, const QString &text) {
                // Text that names no value of E leaves the field as it was, so a bad choice cannot
                // put an undefined value into the format.
                if (const std::optional<E> value = fromStoredText<E>(utf8Text(text)))
                    format.*field = *value;
            },
            [field](const BrowserMetadataDateFormat &format) { return qtText(storedText(format.*field)); }};
}

// The pickers of the Metadata page, in the order of the format's members.
const std::array<DateMember, 5> &dateMembers()
{
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid. addMetadataPage creates the pickers from this array and showDateFormat walks the same
    // one, which is why its lookups by name find a picker for each member.
    static const std::array<DateMember, 5> members{
        dateMember("first", "First", &BrowserMetadataDateFormat::first),
        dateMember("firstSeparator", "Divider", &BrowserMetadataDateFormat::firstSeparator),
        dateMember("second", "Second", &BrowserMetadataDateFormat::second),
        dateMember("secondSeparator", "Divider", &BrowserMetadataDateFormat::secondSeparator),
        dateMember("third", "Third", &BrowserMetadataDateFormat::third),
    };
    return members;
}

QLabel *pageTitle(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() + 4);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QLabel *explanation(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    // A palette role rather than a fixed colour, so the text follows the theme when the palette
    // changes.
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() - 1);
    label->setFont(font);
    return label;
}

// A page of the common layout: its title over a rounded, lightly filled box of controls.
QVBoxLayout *addBoxedPage(QTabWidget &tabs, const QString &title, const QString &iconName, int boxSpacing)
{
    // Created without a parent: addTab below hands the page to the tab widget, and the layouts
    // give the widgets inside it their parents.
    auto *page = new QWidget;
    auto *stack = new QVBoxLayout(page);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(18);
    stack->addWidget(pageTitle(title));
    auto *box = new QFrame;
    // The style rule selects by this name. A plain QFrame rule would also match the labels inside
    // the box, since QLabel derives from QFrame, and give them a background of their own.
    box->setObjectName(QStringLiteral("settingsBox"));
    box->setStyleSheet(QStringLiteral("QFrame#settingsBox { background-color: rgba(127, 127, 127, 0.1); "
                                      "border-radius: 8px; }"));
    auto *boxStack = new QVBoxLayout(box);
    boxStack->setContentsMargins(16, 16, 16, 16);
    boxStack->setSpacing(boxSpacing);
    stack->addWidget(box);
    // The stretch takes the spare height, so the box keeps its natural size at the top of the
    // page.
    stack->addStretch(1);
    tabs.addTab(page, QIcon::fromTheme(iconName), title);
    // This is the layout inside the box, not the page's own: what callers add to it lands on the
    // filled background.
    return boxStack;
}

// One exclusive control over the choices: segments side by side, or radio buttons one under
// another. Only the user's clicks are reported, so showing a stored value writes nothing.
QButtonGroup *addChoiceGroup(QWidget *owner, QBoxLayout &layout, const QString &name, const Choices &choices,
                             bool segmented)
{
    // The owner deletes the group, but the group does not own its buttons; they belong to the row
    // widget. The caller keeps the returned pointer to connect to buttonClicked and to pass to
    // showChoice.
    auto *group = new QButtonGroup(owner);
    group->setExclusive(true);
    auto *row = new QWidget;
    row->setObjectName(name);
    row->setAccessibleName(name);
    // The casts give both branches one type; without them the conditional would have two unrelated
    // pointer types and not compile.
    QBoxLayout *rowLayout = segmented ? static_cast<QBoxLayout *>(new QHBoxLayout(row))
                                      : static_cast<QBoxLayout *>(new QVBoxLayout(row));
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(segmented ? 0 : 6);
    for (const auto &[stored, label] : choices) {
        QAbstractButton *button = nullptr;
        if (segmented) {
            auto *segment = new QToolButton;
            segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
            segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            button = segment;
        } else {
            button = new QRadioButton;
        }
        button->setText(label);
        button->setCheckable(true);
        // The stored text travels with the button, so click handlers read it from there and need
        // no table from button numbers to values.
        button->setProperty(storedValueProperty, stored);
        group->addButton(button);
        rowLayout->addWidget(button);
    }
    if (segmented)
        rowLayout->addStretch(0);
    layout.addWidget(row);
    return group;
}

// Checks the button of the stored value; none when no button stands for it.
void showChoice(QButtonGroup &group, const QString &stored)
{
    // An exclusive group refuses to uncheck its checked button. With exclusivity left on, a stored
    // text that matches no button would leave the old choice checked, showing a value that is no
    // longer stored.
    group.setExclusive(false);
    // setChecked does not emit clicked, so the handlers connected to buttonClicked stay silent and
    // nothing is written back while a value is being shown.
    for (QAbstractButton *button : group.buttons())
        button->setChecked(button->property(storedValueProperty).toString() == stored);
    // Switched back on before returning, so that the user's next click again unchecks the former
    // choice.
    group.setExclusive(true);
}

// Each item shows the label and carries the stored text as its data, which is what the picker's
// handler reads and what findData searches. The picker has no parent until it is put into a
// layout.
QComboBox *makePicker(const QString &name, const Choices &choices, int width)
{
    auto *picker = new QComboBox;
    picker->setObjectName(name);
    picker->setAccessibleName(name);
    picker->setFixedWidth(width);
    for (const auto &[stored, label] : choices)
        picker->addItem(label, stored);
    return picker;
}

// The icon the desktop shows for the application: its entry's theme icon or icon file, else the
// icon of its file.
QIcon applicationIcon(const QString &path)
{
    // The ending is compared with case, so a name ending in ".Desktop" is treated like a plain
    // file and gets its file icon.
    if (path.endsWith(QLatin1String(".desktop"))) {
        if (const std::optional<DesktopEntry> entry = DesktopEntries::read(path); entry && !entry->icon.isEmpty()) {
            // An entry may name its icon in two ways: an absolute path is loaded as an image file,
            // anything else is looked up in the icon theme. A name the theme lacks gives a null
            // icon, and the file's own icon is used below.
            const QIcon icon = QFileInfo(entry->icon).isAbsolute() ? QIcon(entry->icon) : QIcon::fromTheme(entry->icon);
            if (!icon.isNull())
                return icon;
        }
    }
    return QFileIconProvider().icon(QFileInfo(path));
}

// Builds the widget shown inside one list item. It is returned without a parent;
// showHelperApplications passes it to setItemWidget, and the list then owns it.
QWidget *helperApplicationRow(const HelperApplication &app)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->setSpacing(10);
    auto *icon = new QLabel;
    icon->setPixmap(applicationIcon(app.path).pixmap(24, 24));
    // A pixmap can come out smaller than the size asked for. The fixed size keeps the texts of all
    // rows starting at the same place.
    icon->setFixedSize(24, 24);
    layout->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(app.displayName());
    auto *path = new QLabel(app.path);
    path->setForegroundRole(QPalette::PlaceholderText);
    QFont caption = path->font();
    caption.setPointSizeF(caption.pointSizeF() - 2);
    path->setFont(caption);
    for (QLabel *label : {name, path}) {
        // One line each; a long path is cut rather than wrapped.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        // Ignored takes the text's width out of the row's size hint. Otherwise one long path would
        // make its row wider than the list.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(label);
    }
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

void SettingsView::keyPressEvent(QKeyEvent *event)
{
    // The test for isWindow matters when the view sits inside another widget: Escape then goes on
    // to the base class and does not close just this part. Escape with a modifier held is passed
    // on as well.
    if (isWindow() && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QTabWidget::keyPressEvent(event);
}

// The order matters. The pages create the controls that the showing methods dereference, showers_
// must be filled before showStored walks it, and the change notification is connected last, when a
// report can be acted on. The defaults and the panels are held by reference, so both must outlive
// the view.
SettingsView::SettingsView(UserDefaults &defaults, OpenPanelCoordinator *panels, QWidget *parent)
    : QTabWidget(parent), defaults_(defaults), panels_(panels ? *panels : OpenPanelCoordinator::shared())
{
    setFixedSize(640, 460);
    addSearchPage();
    addProcessingPage();
    addHelperAppsPage();
    addKeyboardPage();
    addMetadataPage();
    addAdvancedPage();

    // A setting added to a page needs an entry here too. Without one its control is not filled at
    // the start and does not follow later changes.
    showers_ = {
        {searchModeKey, [this] { showSearchMode(); }},
        {performanceKey, [this] { showIndexingPerformance(); }},
        {HelperApplication::defaultsKey, [this] { showHelperApplications(); }},
        {spacebarKey, [this] { showSpacebarModes(); }},
        {dateFormatKey, [this] { showDateFormat(); }},
        {gridEngineKey, [this] { showGridEngine(); }},
    };
    showStored({});
    // The same notification the View menu follows, so a change made on either side shows on the
    // other.
    auto *changes = new UserDefaultsChanges(defaults_, this);
    // The watcher is a child of the view and goes away with it. Handlers that write a setting rely
    // on this connection for redrawing: removing a helper application, for example, stores the new
    // list and leaves the rows to showHelperApplications.
    connect(changes, &UserDefaultsChanges::keyChanged, this, &SettingsView::showStored);
}

SettingsView::~SettingsView() = default;

void SettingsView::showStored(const QString &key)
{
    if (key.isEmpty()) {
        for (const auto &[each, show] : showers_)
            show();
        return;
    }
    // Reports for keys that these pages do not show are ignored.
    if (const auto found = showers_.find(key); found != showers_.end())
        found->second();
}

void SettingsView::addSearchPage()
{
    QVBoxLayout *box = addBoxedPage(*this, QStringLiteral("Search"), QStringLiteral("edit-find"), 10);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Search mode")));
    auto *pickerArea = new QVBoxLayout;
    // The picker area belongs to no widget yet. The segments get their parent when the finished
    // row is added to the box's layout below.
    searchMode_ = addChoiceGroup(this, *pickerArea, searchModeKey, searchModes, true);
    row->addLayout(pickerArea, 1);
    box->addLayout(row);
    box->addWidget(explanation(QStringLiteral(
        "Keywords searches catalog text. Meaning searches image content. Hybrid combines both rankings. Filters "
        "such as is:ai apply in every mode; sem: explicitly searches image content. If the visual model or index "
        "is unavailable, keyword matching remains available.")));
    connect(searchMode_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *button) {
        chooseSearchMode(button->property(storedValueProperty).toString());
    });
}

// Writes two keys that have to agree: the mode itself and a flag that is true for any mode but
// "keyword". Choosing Hybrid stores "hybrid" and true; choosing Keywords stores "keyword" and
// false. Code that stores a mode without going through here would leave the flag behind.
void SettingsView::chooseSearchMode(const QString &mode)
{
    defaults_.setString(searchModeKey, mode);
    defaults_.setBool(searchByMeaningKey, mode != QLatin1String("keyword"));
}

void SettingsView::showSearchMode()
{
    // The browser's search takes any text it does not know as a search by image content.
    QString mode = defaults_.stringValue(searchModeKey).value_or(QStringLiteral("keyword"));
    // With nothing stored, Keywords is checked. An unknown text such as "other" becomes "semantic"
    // here and checks Meaning, but the stored text itself is left alone until the user clicks.
    if (mode != QLatin1String("keyword") && mode != QLatin1String("hybrid"))
        mode = QStringLiteral("semantic");
    showChoice(*searchMode_, mode);
}

void SettingsView::addProcessingPage()
{
    QVBoxLayout *box = addBoxedPage(*this, QStringLiteral("Processing"), QStringLiteral("cpu"), 10);
    box->addWidget(heading(QStringLiteral("Processor use for imports and indexing")));
    box->addWidget(explanation(QStringLiteral(
        "How many processors Pondlark uses for folder imports, thumbnail previews, metadata reading, and semantic "
        "indexing. Applies to background work that starts after you change it. A running import keeps the setting "
        "it started with.")));
    Choices modes;
    for (const IndexingPerformance performance : IndexingPerformances::allCases)
        modes.emplace_back(IndexingPerformances::rawValue(performance), IndexingPerformances::menuTitle(performance));
    performance_ = addChoiceGroup(this, *box, QStringLiteral("Processor use"), modes, true);
    // Left empty here; showIndexingPerformance fills it before the constructor ends and again
    // whenever the key changes.
    performanceText_ = explanation({});
    performanceText_->setObjectName(QStringLiteral("performanceDescription"));
    box->addWidget(performanceText_);
    connect(performance_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *button) {
        defaults_.setString(performanceKey, button->property(storedValueProperty).toString());
    });
}

// The checked segment and the text below it come from the same value, the one
// IndexingPerformances::current gives, so they cannot disagree even when the stored text matches
// no segment.
void SettingsView::showIndexingPerformance()
{
    const IndexingPerformance performance = IndexingPerformances::current(defaults_);
    showChoice(*performance_, IndexingPerformances::rawValue(performance));
    performanceText_->setText(performanceDescription(performance));
}

void SettingsView::addHelperAppsPage()
{
    // Laid out by hand rather than through addBoxedPage, because here the list takes the spare
    // height; the common layout ends with a stretch that would compete for it.
    auto *page = new QWidget;
    auto *stack = new QVBoxLayout(page);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);
    stack->addWidget(pageTitle(QStringLiteral("Helper Apps")));
    stack->addWidget(explanation(
        QStringLiteral("Applications listed here appear in the browser context menu for opening selected media.")));
    helperList_ = new QListWidget;
    helperList_->setObjectName(HelperApplication::defaultsKey);
    helperList_->setSelectionMode(QAbstractItemView::SingleSelection);
    helperList_->setMinimumHeight(220);
    stack->addWidget(helperList_, 1);
    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("Add Application..."));
    removeHelper_ = new QPushButton(QStringLiteral("Remove"));
    useDetectedHelpers_ = new QPushButton(QStringLiteral("Use Detected Defaults"));
    for (QPushButton *button : {add, removeHelper_, useDetectedHelpers_}) {
        // In a dialog, push buttons are auto-default and Enter could press one of them. Turning
        // this off keeps Enter from adding or removing an application by accident.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    stack->addLayout(buttons);
    addTab(page, QIcon::fromTheme(QStringLiteral("applications-other")), QStringLiteral("Helper Apps"));

    connect(helperList_, &QListWidget::itemSelectionChanged, this, [this] {
        // The item's user data is the application's path. The path is what gets remembered, since
        // row numbers and item pointers do not survive the rebuilding of the list.
        const QList<QListWidgetItem *> selected = helperList_->selectedItems();
        selectHelperApplication(selected.isEmpty() ? std::nullopt
                                                   : std::optional(selected.front()->data(Qt::UserRole).toString()));
    });
    connect(add, &QPushButton::clicked, this, &SettingsView::addHelperApplications);
    connect(removeHelper_, &QPushButton::clicked, this, &SettingsView::removeSelectedHelperApplication);
    connect(useDetectedHelpers_, &QPushButton::clicked, this, &SettingsView::useDetectedHelperApplications);
}

// selectedAppPath_ is set nowhere else, which keeps the Remove button enabled exactly while a path
// is selected. Change the selection through this method, not by assigning the field.
void SettingsView::selectHelperApplication(const std::optional<QString> &path)
{
    selectedAppPath_ = path;
    removeHelper_->setEnabled(path.has_value());
}

// Rebuilds the whole list and carries the selection over by path. The rows come from
// effectiveList, while the button for detected defaults depends on what is actually stored; the
// two can differ.
void SettingsView::showHelperApplications()
{
    const QString stored = defaults_.stringValue(HelperApplication::defaultsKey).value_or(QStringLiteral("[]"));
    std::optional<QString> keep;
    {
        // Clearing the list changes its selection, and the connected handler would then reset
        // selectedAppPath_ before the loop below can compare against it. The selection would be
        // lost at each refresh. The block ends before selectHelperApplication is called with the
        // result.
        const QSignalBlocker quiet(helperList_);
        helperList_->clear();
        for (const HelperApplication &app : HelperApplication::effectiveList(stored)) {
            auto *item = new QListWidgetItem(helperList_);
            item->setData(Qt::UserRole, app.path);
            QWidget *row = helperApplicationRow(app);
            // A list item does not take its size from the widget set on it; without this hint the
            // row would be cut to the height of an empty text line.
            item->setSizeHint(row->sizeHint());
            helperList_->setItemWidget(item, row);
            // With no selection the optional is empty and equals no path, so keep stays empty and
            // the Remove button ends up disabled.
            if (app.path == selectedAppPath_) {
                item->setSelected(true);
                keep = app.path;
            }
        }
    }
    // A selection whose application left the list (removed in another window) goes with it.
    selectHelperApplication(keep);
    // Tests the stored list alone. Rows that effectiveList shows without their being stored do not
    // enable the button, since there is then no list of the user's own to discard.
    useDetectedHelpers_->setEnabled(!HelperApplication::decodeList(stored).empty());
}

void SettingsView::addHelperApplications()
{
    // The answer may come after the settings window has been closed. The guarded pointer turns
    // null when the view is destroyed, and the callback then does nothing.
    panels_.begin(OpenPanelKind::helperApplications, window(), [self = QPointer(this)](const QList<QUrl> &urls) {
        if (!self)
            return;
        // The list is read when the panel answers, not when it opens, so applications added or
        // removed in another window in the meantime are kept.
        const QString stored = self->defaults_.stringValue(HelperApplication::defaultsKey).value_or(QStringLiteral("[]"));
        std::vector<HelperApplication> apps = HelperApplication::effectiveList(stored);
        for (const QUrl &url : urls)
            if (url.isLocalFile())
                apps.push_back(HelperApplication::fromApplicationPath(url.toLocalFile()));
        // What is stored is the effective list plus the new entries. Applications that were shown
        // without being stored therefore become part of the stored list with the first addition,
        // rather than vanishing from view.
        self->defaults_.setString(HelperApplication::defaultsKey, HelperApplication::encodeList(apps));
    });
}

void SettingsView::removeSelectedHelperApplication()
{
    if (!selectedAppPath_)
        return;
    const QString removed = *selectedAppPath_;
    const QString stored = defaults_.stringValue(HelperApplication::defaultsKey).value_or(QStringLiteral("[]"));
    std::vector<HelperApplication> apps = HelperApplication::effectiveList(stored);
    // Entries are matched by path, so if the same path is listed twice, both go.
    std::erase_if(apps, [&](const HelperApplication &app) { return app.path == removed; });
    // Cleared before the write: the refresh that the write sets off then has no removed path to
    // look for, and the Remove button is already disabled.
    selectHelperApplication(std::nullopt);
    defaults_.setString(HelperApplication::defaultsKey, HelperApplication::encodeList(apps));
}

void SettingsView::useDetectedHelperApplications()
{
    selectHelperApplication(std::nullopt);
    // The same text that showHelperApplications assumes when the key is missing, so resetting and
    // never having chosen look alike.
    defaults_.setString(HelperApplication::defaultsKey, QStringLiteral("[]"));
}

void SettingsView::addKeyboardPage()
{
    QVBoxLayout *box = addBoxedPage(*this, QStringLiteral("Keyboard"), QStringLiteral("input-keyboard"), 10);
    box->addWidget(heading(QStringLiteral("Space Bar")));
    box->addWidget(explanation(QStringLiteral("Cycle through selected browser views in List, Grid, Media order.")));
    auto *boxes = new QVBoxLayout;
    boxes->setContentsMargins(0, 4, 0, 0);
    boxes->setSpacing(8);
    for (const auto &[mode, text] : StoredTexts<BrowserViewMode>::table) {
        auto *check = new QCheckBox(viewModeTitle(mode));
        const QString stored = qtText(text);
        check->setObjectName(stored);
        // Keyed by the stored text of the mode. showSpacebarModes walks the same table and uses
        // at(), which throws for an unknown key, so both loops have to cover the same modes.
        spacebarBoxes_[stored] = check;
        boxes->addWidget(check);
        const BrowserViewMode each = mode;
        connect(check, &QCheckBox::clicked, this, [this, each](bool include) {
            // The new text is worked out from what is stored at the moment of the click, not from
            // the state of the other boxes. The handler listens to clicked, which setChecked does
            // not emit, so showing the modes does not write them.
            defaults_.setString(spacebarKey, toggleSpacebarMode(each, include, defaults_.stringValue(spacebarKey)));
        });
    }
    box->addLayout(boxes);
}

// Sets both the check and the enabled state from one reading of the key. If Grid is the single
// view in the cycle, its box is checked but disabled and cannot be cleared; once Media is added,
// both boxes can be changed.
void SettingsView::showSpacebarModes()
{
    const std::optional<QString> stored = defaults_.stringValue(spacebarKey);
    const std::vector<BrowserViewMode> modes = spacebarModes(stored);
    for (const auto &[mode, text] : StoredTexts<BrowserViewMode>::table) {
        QCheckBox *check = spacebarBoxes_.at(qtText(text));
        check->setChecked(std::find(modes.begin(), modes.end(), mode) != modes.end());
        // The cycle always keeps one view.
        check->setEnabled(!isSoleSpacebarMode(mode, stored));
    }
}

void SettingsView::addMetadataPage()
{
    QVBoxLayout *box = addBoxedPage(*this, QStringLiteral("Metadata"), QStringLiteral("x-office-calendar"), 12);
    box->addWidget(heading(QStringLiteral("Browser Date Format")));
    box->addWidget(explanation(QStringLiteral(
        "Date uses capture date first, then created date, then modified date when earlier values are missing.")));
    auto *controls = new QVBoxLayout;
    controls->setContentsMargins(0, 4, 0, 0);
    controls->setSpacing(10);

    const Choices tokens = choicesOf<BrowserMetadataDateToken>(dateTokenLabel);
    const Choices separators = choicesOf<BrowserMetadataDateSeparator>(dateSeparatorLabel);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    for (const DateMember &member : dateMembers()) {
        QComboBox *picker =
            makePicker(member.name, member.isToken ? tokens : separators, member.isToken ? 120 : 92);
        // Replaces the accessible name that makePicker set: a screen reader should say "Divider",
        // not the lookup name "firstSeparator".
        picker->setAccessibleName(member.label);
        datePickers_[member.name] = picker;
        row->addWidget(picker, 0, Qt::AlignVCenter);
        // activated is emitted for a choice by the user and not for setCurrentIndex, so
        // showDateFormat can move the pickers without storing anything. The member's replace
        // function is copied into the handler.
        connect(picker, &QComboBox::activated, this, [this, picker, replace = member.replace](int chosen) {
            // The whole format is read afresh, one member is changed and the whole is stored.
            // Changing the third picker thus leaves the other four members as they are stored now,
            // even if another window has just changed them.
            BrowserMetadataDateFormat format = BrowserMetadataDateFormat::stored(defaults_);
            replace(format, picker->itemData(chosen).toString());
            format.store(defaults_);
        });
    }
    row->addStretch(1);
    controls->addLayout(row);

    auto *previewRow = new QHBoxLayout;
    auto *previewLabel = new QLabel(QStringLiteral("Preview"));
    QFont semibold = previewLabel->font();
    semibold.setWeight(QFont::DemiBold);
    previewLabel->setFont(semibold);
    previewRow->addWidget(previewLabel);
    datePreview_ = new QLabel;
    datePreview_->setObjectName(QStringLiteral("datePreview"));
    datePreview_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    previewRow->addWidget(datePreview_);
    previewRow->addStretch(1);
    auto *reset = new QPushButton(QStringLiteral("Reset"));
    reset->setAutoDefault(false);
    previewRow->addWidget(reset);
    controls->addLayout(previewRow);
    box->addLayout(controls);
    // Stores the standard format and touches no control; the pickers and the preview follow
    // through showDateFormat when the change is reported.
    connect(reset, &QPushButton::clicked, this, [this] { BrowserMetadataDateFormat::standard().store(defaults_); });
}

void SettingsView::showDateFormat()
{
    const BrowserMetadataDateFormat format = BrowserMetadataDateFormat::stored(defaults_);
    for (const DateMember &member : dateMembers()) {
        QComboBox *picker = datePickers_.at(member.name);
        // findData gives -1 for a text the picker does not hold, which would leave it blank. The
        // items and the text read here both come from the stored-text tables, so a member's value
        // finds its item.
        picker->setCurrentIndex(picker->findData(member.read(format)));
    }
    // The preview is made with the pattern of the format just read, so it shows the same
    // combination as the pickers above it.
    datePreview_->setText(
        BrowserMetadataDateFormat::formatter(format.pattern()).string(BrowserMetadataDateFormat::previewDate()));
}

void SettingsView::addAdvancedPage()
{
    QVBoxLayout *box = addBoxedPage(*this, QStringLiteral("Advanced"), QStringLiteral("preferences-other"), 10);
    box->addWidget(heading(QStringLiteral("Thumbnail grid engine")));
    box->addWidget(explanation(QStringLiteral(
        "The collection-view grid is built for catalogs of hundreds of thousands of items. Classic is the original "
        "grid. Changing this takes effect the next time the grid is rebuilt; relaunch Pondlark to be sure.")));
    gridEngine_ = addChoiceGroup(this, *box, QStringLiteral("Grid engine"), choicesOf<MediaGridEngine>(gridEngineLabel),
                                 false);
    // The click just stores the engine's text; nothing in this view rebuilds a grid.
    connect(gridEngine_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *button) {
        defaults_.setString(gridEngineKey, button->property(storedValueProperty).toString());
    });
}

// The stored setting is first resolved to an engine and then turned back into that engine's text.
// An unset or unknown value is therefore shown as the engine in effect instead of leaving both
// buttons unchecked.
void SettingsView::showGridEngine()
{
    // The browser builds the classic grid only for its exact text.
    showChoice(*gridEngine_, qtText(storedText(chosenMediaGridEngine(defaults_))));
}

} // namespace pondlark
