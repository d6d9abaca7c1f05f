// The items of every menu of the bar, what enables and checks each, and what each runs.
#include "commands/PondlarkAppCommands.h"

#include "browser/BrowserMetadataField.h"
#include "browser/BrowserViewMode.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "diagnostics/views/PerformanceReportDialog.h"
#include "document/RecentCatalogStore.h"
#include "platform/OpenPanel.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsChanges.h"
#include "settings/views/MailingListSignupCoordinator.h"
#include "settings/views/ProblemReportCoordinator.h"
#include "settings/views/UpdateCheckCoordinator.h"
#include "shell/AboutPanelPresenter.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowKeyHandling.h"
#include "shell/PondlarkAppearance.h"
#include "shell/QuitRequests.h"
#include "shell/WindowManager.h"
#include "slideshow/PresenterElapsedText.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>
#include <tuple>

namespace pondlark {

namespace {

using Command = PondlarkWindowCommandDispatcher::Command;
using Record = PondlarkAppCommands::Record;
using State = Record::State;
using Actions = Record::Actions;
using Enabling = PondlarkAppCommands::Enabling;
using Run = PondlarkAppCommands::Run;

const QString newWindowTitle = QStringLiteral("New Window");
const QString newCatalogTitle = QStringLiteral("New Catalog");
const QString openCatalogTitle = QStringLiteral("Open Catalog...");
const QString openIViewCatalogTitle = QStringLiteral("Open iView Catalog...");
const QString importTitle = QStringLiteral("Import...");
// The bare verbs from which refreshItems rebuilds the two titles each time; building on the
// action's present text would pile one step name onto the last.
const QString undoTitle = QStringLiteral("Undo");
const QString redoTitle = QStringLiteral("Redo");

// "Undo", or "Undo" and the name of the step it runs.
QString stepTitle(const QString &verb, const QString &actionName)
{
    return actionName.isEmpty() ? verb : verb + QLatin1Char(' ') + actionName;
}

// A name from a catalog or a presentation, shown as written: "&" is no mnemonic.
QString plainMenuText(QString text)
{
    // Qt shows "&&" in a menu text as one "&", so "Cats & Dogs" is set as "Cats && Dogs" and
    // appears as written, while a single "&" would be taken as a mnemonic mark.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Every binding the desktop has for the standard command; the given keys where it has none (some
// desktops bind no key to Quit or Settings).
QList<QKeySequence> standard(QKeySequence::StandardKey key, const QKeySequence &otherwise = {})
{
    QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    // The fallback counts only when the platform lists nothing, and an empty one is not appended:
    // a command with neither gets no shortcut at all rather than an empty one.
    if (bindings.isEmpty() && !otherwise.isEmpty())
        bindings.append(otherwise);
    return bindings;
}

QList<QKeySequence> keys(QKeyCombination combination)
{
    return {QKeySequence(combination)};
}

// The window a panel should attach to: the active window, else the newest browser window.
QWidget *panelOwner(WindowManager &windows)
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    // Reached when no window of the application is active. The empty check must come before
    // last(), which needs a filled list; the null result gives the panel no parent.
    const auto open = windows.windows();
    return open.isEmpty() ? nullptr : open.last();
}

// The enabling forms: no condition, a focused catalog window, one flag, two flags.
Enabling always()
{
    // Each form returns a closure that the item keeps and asks again at every refresh and every
    // trigger. It is given a null record when no catalog window is focused, so a form that reads
    // the state must test the pointer first.
    return [](const Record *) { return true; };
}

Enabling never()
{
    return [](const Record *) { return false; };
}

Enabling whenFocused()
{
    return [](const Record *record) { return record != nullptr; };
}

// Holds which member to read, not its value, so one closure answers for whichever window's record
// it is handed. Without a record the answer is false, which disables the item while no catalog
// window is focused.
Enabling whenFlag(bool State::*flag)
{
    return [flag](const Record *record) { return record && record->state.*flag; };
}

Enabling whenFlags(bool State::*first, bool State::*second)
{
    return [first, second](const Record *record) { return record && record->state.*first && record->state.*second; };
}

Run nothing()
{
    return [](const Record *) {};
}

// Calls the record's closure; a window that has not wired it yet takes no action.
Run call(std::function<void()> Actions::*member)
{
    // Tests three things before the call: a record, its set of closures, and the one closure,
    // since calling an empty std::function throws std::bad_function_call. The get() is needed
    // because the standard smart pointers offer no ->* of their own.
    return [member](const Record *record) {
        if (record && record->actions && record->actions.get()->*member)
            (record->actions.get()->*member)();
    };
}

// Value is deduced apart from Argument: where a closure takes its argument by const reference, the
// lambda still holds a copy, so nothing refers to a loop variable that is gone when the item is
// chosen. The copy is passed unchanged at each trigger.
template <typename Argument, typename Value>
Run callWith(std::function<void(Argument)> Actions::*member, Value value)
{
    return [member, value](const Record *record) {
        if (record && record->actions && record->actions.get()->*member)
            (record->actions.get()->*member)(value);
    };
}

// The saved presentation the focused window shows, when the record lists it.
std::optional<Uuid> currentPresentation(const Record *record)
{
    // An active ID alone is not enough. If it is not among the record's saved slideshows, for
    // instance ID B against a list of A and C, the result is empty and the items that need a
    // current presentation are disabled.
    if (!record || !record->state.activeSavedSlideshowID)
        return std::nullopt;
    const auto &list = record->state.savedSlideshows.slideshows();
    const Uuid id = *record->state.activeSavedSlideshowID;
    const bool listed = std::any_of(list.begin(), list.end(), [&id](const SavedSlideshow &each) { return each.id == id; });
    return listed ? std::optional<Uuid>(id) : std::nullopt;
}

Enabling whenCurrentPresentation()
{
    return [](const Record *record) { return currentPresentation(record).has_value(); };
}

// Runs a closure on the presentation the window shows.
Run callOnCurrent(std::function<void(const Uuid &)> Actions::*member)
{
    // Passes the active ID on without looking it up in the list. The items built on it are enabled
    // by whenCurrentPresentation, and addItem tests that on the same record just before this runs,
    // so a new user of this helper should be given the same condition.
    return [member](const Record *record) {
        if (record && record->state.activeSavedSlideshowID && record->actions && record->actions.get()->*member)
            (record->actions.get()->*member)(*record->state.activeSavedSlideshowID);
    };
}

Enabling whenMove(PresentationOrderMove move)
{
    return [move](const Record *record) {
        return record && record->state.availablePresentationOrderMoves.contains(move);
    };
}

bool hasPresenterSession(const Record *record)
{
    return record && record->state.presenterSessionStartedAt.has_value();
}

// The order matters twice in buildViewMenu: it is the order of the menu items, and each mode takes
// the number key at the same index, so list gets Ctrl+1, thumbnails Ctrl+2 and media Ctrl+3. A
// further mode needs a further entry in modeKeys.
constexpr std::array<BrowserViewMode, 3> viewModes{BrowserViewMode::list, BrowserViewMode::thumbnails,
                                                    BrowserViewMode::media};

const QString spacebarKey = QString::fromUtf8(spacebarViewModesSettingsKey.data(),
                                              qsizetype(spacebarViewModesSettingsKey.size()));

} // namespace

// The stored settings the items show, decoded once per refresh.
struct PondlarkAppCommands::Settings {
    std::optional<QString> spacebarText;
    std::vector<BrowserViewMode> spacebarModes;
    std::vector<BrowserMetadataField> metadataFields;
    QString appearance;
    bool performanceDiagnostics = false;
};

PondlarkAppCommands::PondlarkAppCommands(WindowManager &windows, CommandRouter &router, UserDefaultsChanges &settings,
                                         QObject *parent)
    : QObject(parent), windows_(windows), router_(router), defaults_(settings.defaults())
{
    // A single-shot timer of zero length fires once control is back in the event loop, so ten
    // changes signalled in one go lead to one refresh instead of ten.
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(0);
    connect(&refreshTimer_, &QTimer::timeout, this, &PondlarkAppCommands::refreshItems);

    // The order of the builders is the order of the menus in the bar, and buildFindMenu extends
    // the Edit menu by its index. All must have run before refreshItems, which dereferences the
    // appearance group and both presentation submenus that they create.
    buildFileMenu();
    buildEditMenu();
    buildViewMenu();
    buildFindMenu();
    buildImageMenu();
    buildPresentationsMenu();
    buildActionMenu();
    buildMetadataMenu();
    buildDevelopmentMenu();
    buildWindowMenu();
    buildHelpMenu();
    refreshItems();

    connect(&router_, &CommandRouter::actionsChanged, this, &PondlarkAppCommands::scheduleRefresh);
    // The standard Edit items follow the text field that has the focus.
    connect(qApp, &QApplication::focusChanged, this, &PondlarkAppCommands::scheduleRefresh);
    // Open Recent is refilled here and not in refreshItems, because its entries come from the
    // settings alone and do not depend on the focused window.
    connect(&settings, &UserDefaultsChanges::changed, this, [this] {
        fillOpenRecentMenu(*recent_);
        scheduleRefresh();
    });
}

PondlarkAppCommands::~PondlarkAppCommands()
{
    // The menus belong to no window; their actions leave every bar with them.
    qDeleteAll(menus_);
}

QMenu *PondlarkAppCommands::addMenu(const QString &title)
{
    // No window can be the parent, since installMenuBar puts the same menu into the bar of each
    // window it is called for, and closing one window would then delete it for the others. The
    // destructor deletes it instead, together with its submenus, which are its children.
    auto *menu = new QMenu(title);
    menu->setToolTipsVisible(true);
    menus_.append(menu);
    // A menu about to open shows the record as it is now, even before a coalesced refresh ran.
    connect(menu, &QMenu::aboutToShow, this, &PondlarkAppCommands::refreshItems);
    return menu;
}

QAction *PondlarkAppCommands::addItem(QMenu *menu, const QString &title, const QList<QKeySequence> &shortcuts,
                                      Enabling enabled, Run run, Update update)
{
    // Owned by this object rather than by the menu: adding an existing action to a menu passes no
    // ownership. That also lets an item exist without a menu when menu is null.
    auto *action = new QAction(title, this);
    action->setShortcuts(shortcuts);
    // Read at the moment it runs: the window focused then is the one the item acts on, and an
    // item its record disables does nothing, even before the coalesced refresh has caught up.
    connect(action, &QAction::triggered, this, [this, enabled, run = std::move(run)] {
        // The record is copied and held here for the whole run, so a command that closes its
        // window or changes the focus leaves the pointer given to run valid.
        const auto record = router_.current();
        const Record *current = record ? &*record : nullptr;
        if (enabled(current))
            run(current);
        // Qt has already flipped a checkable item by the time it fires. The refresh sets its mark
        // back to what the record or the settings say, also when the command was refused or
        // changed nothing.
        scheduleRefresh();
    });
    if (menu)
        menu->addAction(action);
    // enabled is moved only now, after the lambda above has taken its copy: the refresh and the
    // trigger each need one.
    items_.push_back(Item{action, std::move(enabled), std::move(update)});
    return action;
}

// Compares with the text shown at the moment, so the undo item is found as "Undo Rotate" while
// that step is pending and not as "Undo". Where two items share a title the one added first is
// returned: a view mode's title yields the View item, not its twin under Space Bar Cycles.
QAction *PondlarkAppCommands::action(const QString &title) const
{
    for (const Item &item : items_)
        if (item.action->text() == title)
            return item.action;
    for (QAction *each : appearance_->actions())
        if (each->text() == title)
            return each;
    return nullptr;
}

void PondlarkAppCommands::scheduleRefresh()
{
    // Starting a running timer restarts it, so repeated calls still end in a single refresh.
    refreshTimer_.start();
}

void PondlarkAppCommands::refreshItems()
{
    refreshTimer_.stop();
    const auto record = router_.current();
    const Record *current = record ? &*record : nullptr;
    Settings settings;
    // Read and decoded here once, then handed to every update; otherwise each metadata field's
    // item would decode the stored field list for itself.
    settings.spacebarText = defaults_.stringValue(spacebarKey);
    settings.spacebarModes = spacebarModes(settings.spacebarText);
    settings.metadataFields = storedVisibleMetadataFields(defaults_);
    settings.appearance = appearanceModeRawValue(PondlarkAppearance::storedMode(defaults_));
    settings.performanceDiagnostics = defaults_.boolValue(PerformanceDiagnostics::enabledKey);
    for (const Item &item : items_) {
        // The enabling comes first and the update second, so an update may overrule it, as the
        // Space Bar Cycles items do to grey out the last mode.
        item.action->setEnabled(item.enabled(current));
        if (item.update)
            item.update(*item.action, current, settings);
    }
    // Marks are compared by the raw text stored as each choice's data. setChecked emits toggled
    // but not triggered, so correcting the marks does not write the setting again.
    for (QAction *choice : appearance_->actions())
        choice->setChecked(choice->data().toString() == settings.appearance);
    // The two submenus and the "No Saved Presentations" item have opposite conditions, so one or
    // the other is visible, also with no window focused.
    const bool hasList = current && !current->state.savedSlideshows.slideshows().empty();
    openPresentation_.menu->menuAction()->setVisible(hasList);
    playPresentation_.menu->menuAction()->setVisible(hasList);
}

QObject *PondlarkAppCommands::focusedTextTarget() const
{
    QWidget *focus = QApplication::focusWidget();
    if (MainWindowKeyFilter::textInputOf(focus, false) == MainWindowTextInput::none)
        return nullptr;
    // For a combo box or spin box the text slots belong to the line edit inside it. A combo box
    // without one gives null here, which counts as no text field. The spin box's own accessor is
    // protected, hence the search among its children.
    if (auto *combo = qobject_cast<QComboBox *>(focus))
        return combo->lineEdit();
    if (qobject_cast<QAbstractSpinBox *>(focus))
        return focus->findChild<QLineEdit *>();
    return focus;
}

void PondlarkAppCommands::installMenuBar(QMainWindow &window)
{
    QMenuBar *bar = window.menuBar();
    // The bar only refers to the menus, so the same objects serve each window passed in and a
    // refresh updates all their bars at once. as_const keeps the loop from detaching the list.
    for (QMenu *menu : std::as_const(menus_))
        bar->addMenu(menu);
}

void PondlarkAppCommands::buildFileMenu()
{
    QMenu *file = addMenu(QStringLiteral("File"));
    // New, Open and Import carry no condition: each has its own way on without a focused catalog
    // window, by opening a new one.
    const Enabling always_ = always();
    // The standard commands take the desktop's keys; the others keep their own.
    addItem(file, newCatalogTitle, standard(QKeySequence::New), always_, [this](const Record *) { newCatalog(); });
    file->addSeparator();
    addItem(file, openCatalogTitle, standard(QKeySequence::Open), always_,
            [this](const Record *) { openCatalog(false); });
    addItem(file, openIViewCatalogTitle, keys(Qt::CTRL | Qt::ALT | Qt::Key_O), always_,
            [this](const Record *) { openCatalog(true); });
    // Kept in a member because the settings handler refills it. It is filled once here too, as
    // that handler runs only on a later change.
    recent_ = file->addMenu(QStringLiteral("Open Recent"));
    recent_->setToolTipsVisible(true);
    fillOpenRecentMenu(*recent_);
    addItem(file, importTitle, keys(Qt::CTRL | Qt::Key_I), always_, [this](const Record *) { importMedia(); });
    file->addSeparator();
    addItem(file, QStringLiteral("Grant Original Folder Access..."), {}, whenFocused(),
            call(&Actions::grantOriginalFolderAccess));
    addItem(file, QStringLiteral("Relink Original Folder..."), keys(Qt::CTRL | Qt::ALT | Qt::Key_L),
            whenFlag(&State::canLocateMissingOriginals), call(&Actions::relinkOriginalFolder));
    addItem(file, QStringLiteral("Reset Paths…"), {}, whenFlag(&State::canResetOriginalPaths),
            call(&Actions::relinkOfflineOriginals));
    addItem(file, QStringLiteral("Rename Selected Originals…"), {}, whenFlag(&State::canRenameSelectedOriginals),
            call(&Actions::renameSelectedOriginals));
    file->addSeparator();
    addItem(file, QStringLiteral("Save Catalog"), standard(QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S)),
            whenFlag(&State::canSaveCatalog), call(&Actions::saveCatalog));
    addItem(file, QStringLiteral("Export…"), {}, whenFlag(&State::canSaveCatalog), call(&Actions::exportCollection));
    addItem(file, QStringLiteral("Export Selection…"), {}, whenFlags(&State::canExportSelection, &State::canSaveCatalog),
            call(&Actions::exportSelection));
    addItem(file, QStringLiteral("Export Media…"), keys(Qt::CTRL | Qt::ALT | Qt::Key_E),
            whenFlag(&State::canCloseCatalog), call(&Actions::exportMedia));
    addItem(file, QStringLiteral("Save Catalog As…"),
            standard(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)),
            whenFlag(&State::canSaveCatalog), call(&Actions::saveCatalogAs));
    file->addSeparator();
    // Works on whichever window is active rather than on the focused catalog record, so it needs
    // no condition; with none active it does nothing.
    addItem(file, QStringLiteral("Close Window"), standard(QKeySequence::Close), always_, [](const Record *) {
        if (QWidget *window = QApplication::activeWindow())
            window->close();
    });
    addItem(file, QStringLiteral("Close Catalog"), {}, whenFlag(&State::canCloseCatalog), call(&Actions::closeCatalog));
    // This desktop has no application menu: Settings and Quit close the File menu.
    file->addSeparator();
    addItem(file, QStringLiteral("Settings…"), standard(QKeySequence::Preferences, QKeySequence(Qt::CTRL | Qt::Key_Comma)),
            always_, [this](const Record *) { windows_.showSettingsWindow(); });
    file->addSeparator();
    addItem(file, QStringLiteral("Quit Pondlark"), standard(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)),
            always_, [](const Record *) { applicationShouldTerminate(); });
}

void PondlarkAppCommands::buildEditMenu()
{
    QMenu *edit = addMenu(QStringLiteral("Edit"));
    // The step's name is used only while canUndo holds, so a name left in the record of a window
    // with nothing to undo does not show: the item then reads plain "Undo" and is disabled.
    undo_ = addItem(
        edit, undoTitle, standard(QKeySequence::Undo), whenFlag(&State::canUndo), call(&Actions::undo),
        [](QAction &action, const Record *record, const Settings &) {
            action.setText(stepTitle(undoTitle, record && record->state.canUndo ? record->state.undoActionName : QString()));
        });
    redo_ = addItem(
        edit, redoTitle, standard(QKeySequence::Redo), whenFlag(&State::canRedo), call(&Actions::redo),
        [](QAction &action, const Record *record, const Settings &) {
            action.setText(stepTitle(redoTitle, record && record->state.canRedo ? record->state.redoActionName : QString()));
        });
    edit->addSeparator();

    // The desktop's own text commands, on the focused text field. A field keeps their keys
    // through its shortcut override; without one they are disabled, so their keys reach the
    // window (Select All then selects the items).
    const Enabling inTextField = [this](const Record *) { return focusedTextTarget() != nullptr; };
    // Calls the slot by name because QLineEdit and the text edits offer cut, copy, paste and
    // selectAll without a common base class that declares them. The target is looked up again when
    // the command runs. Only the pointer to the name is kept, so it must be a literal or live as
    // long as the item.
    const auto onTextField = [this](const char *slot) {
        return [this, slot](const Record *) {
            if (QObject *target = focusedTextTarget())
                QMetaObject::invokeMethod(target, slot);
        };
    };
    addItem(edit, QStringLiteral("Cut"), standard(QKeySequence::Cut), inTextField, onTextField("cut"));
    addItem(edit, QStringLiteral("Copy"), standard(QKeySequence::Copy), inTextField, onTextField("copy"));
    addItem(edit, QStringLiteral("Paste"), standard(QKeySequence::Paste), inTextField, onTextField("paste"));
    // Two commands share this item. A focused text field comes first and has its text selected
    // even when items could be selected as well; without one the call goes to the window's visible
    // items.
    addItem(
        edit, QStringLiteral("Select All"), standard(QKeySequence::SelectAll),
        [this](const Record *record) {
            return focusedTextTarget() || (record && record->state.canSelectAllVisibleItems);
        },
        [this, selectItems = call(&Actions::selectAllVisibleItems)](const Record *record) {
            if (QObject *target = focusedTextTarget())
                QMetaObject::invokeMethod(target, "selectAll");
            else if (record && record->state.canSelectAllVisibleItems)
                selectItems(record);
        });
}

void PondlarkAppCommands::buildViewMenu()
{
    QMenu *view = addMenu(QStringLiteral("View"));
    static constexpr std::array<Qt::Key, 3> modeKeys{Qt::Key_1, Qt::Key_2, Qt::Key_3};
    for (std::size_t index = 0; index < viewModes.size(); ++index)
        addItem(view, viewModeTitle(viewModes[index]), keys(Qt::CTRL | modeKeys[index]), whenFocused(),
                callWith(&Actions::setBrowserViewMode, viewModes[index]));
    view->addSeparator();
    addItem(view, QStringLiteral("Zoom In"), keys(Qt::CTRL | Qt::Key_Equal), whenFlag(&State::canZoomMediaImage),
            callWith(&Actions::zoomMediaImage, MediaImageZoomCommand::zoomIn));
    addItem(view, QStringLiteral("Zoom Out"), keys(Qt::CTRL | Qt::Key_Minus), whenFlag(&State::canZoomMediaImage),
            callWith(&Actions::zoomMediaImage, MediaImageZoomCommand::zoomOut));
    addItem(view, QStringLiteral("Actual Size"), keys(Qt::CTRL | Qt::ALT | Qt::Key_0),
            whenFlag(&State::canActualSizeMediaImage), callWith(&Actions::zoomMediaImage, MediaImageZoomCommand::actualSize));
    addItem(view, QStringLiteral("Zoom to Fit"), keys(Qt::CTRL | Qt::Key_0), whenFlag(&State::canZoomMediaImage),
            callWith(&Actions::zoomMediaImage, MediaImageZoomCommand::fit));

    QMenu *spacebar = view->addMenu(QStringLiteral("Space Bar Cycles"));
    for (const BrowserViewMode mode : viewModes) {
        // The last mode of the cycle cannot be taken out.
        QAction *toggle = addItem(
            spacebar, viewModeTitle(mode), {}, always(),
            [this, mode](const Record *) {
                // Read afresh rather than from the last refresh, so the toggle starts from the
                // setting as it stands now.
                const std::optional<QString> stored = defaults_.stringValue(spacebarKey);
                const auto modes = spacebarModes(stored);
                const bool included = std::find(modes.begin(), modes.end(), mode) != modes.end();
                // addItem's own test is always() here and does not know about the last mode, so
                // the command must refuse it itself. With list and media stored, choosing list
                // leaves media; choosing media after that changes nothing.
                if (included && isSoleSpacebarMode(mode, stored))
                    return;
                defaults_.setString(spacebarKey, toggleSpacebarMode(mode, !included, stored));
            },
            [mode](QAction &action, const Record *, const Settings &settings) {
                const auto &modes = settings.spacebarModes;
                action.setChecked(std::find(modes.begin(), modes.end(), mode) != modes.end());
                action.setEnabled(!isSoleSpacebarMode(mode, settings.spacebarText));
            });
        toggle->setCheckable(true);
    }
    view->addSeparator();

    // The exclusive group keeps one mark among the choices. They are not in items_, so
    // refreshItems handles their marks in a loop of its own, and action() searches them
    // separately.
    appearance_ = new QActionGroup(this);
    appearance_->setExclusive(true);
    QMenu *appearance = view->addMenu(QStringLiteral("Appearance"));
    for (const PondlarkAppearanceMode mode : allAppearanceModes) {
        QAction *choice = appearance_->addAction(appearanceModeTitle(mode));
        choice->setCheckable(true);
        choice->setData(appearanceModeRawValue(mode));
        connect(choice, &QAction::triggered, this, [this, mode] {
            defaults_.setString(PondlarkAppearance::defaultsKey, appearanceModeRawValue(mode));
        });
    }
    appearance->addActions(appearance_->actions());
    view->addSeparator();

    // With no window focused the two switches show their usual state, checked. Choosing one asks
    // the window for the opposite of what it shows.
    const auto windowSwitch = [this, view](const QString &title, const QList<QKeySequence> &shortcuts,
                                           bool State::*shown, std::function<void(bool)> Actions::*set) {
        addItem(
            view, title, shortcuts, whenFocused(),
            [shown, set](const Record *record) {
                // record is not tested for null, unlike in call(): whenFocused has passed on this
                // very record just before. Asking for the opposite of the record's state, and not
                // of the item's mark, keeps the result right when the mark is out of date.
                if (record->actions && record->actions.get()->*set)
                    (record->actions.get()->*set)(!(record->state.*shown));
            },
            [shown](QAction &action, const Record *record, const Settings &) {
                action.setChecked(!record || record->state.*shown);
            })
            ->setCheckable(true);
    };
    windowSwitch(QStringLiteral("Show File Names"), {}, &State::showsFileNames, &Actions::setShowsFileNames);
    windowSwitch(QStringLiteral("Include Items in Subfolders"), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
                 &State::includesItemsInSubfolders, &Actions::setIncludesItemsInSubfolders);
    // Its run is nothing() because a Run is given no checked state; the work is done in the second
    // connection below, which receives it.
    QAction *inspector = addItem(view, QStringLiteral("Show Metadata Inspector"), {}, whenFocused(), nothing(),
                                 [](QAction &action, const Record *record, const Settings &) {
                                     action.setChecked(record && record->state.isMetadataInspectorVisible);
                                 });
    inspector->setCheckable(true);
    // The toggle asks for the state it now shows; a window already in that state is left alone.
    connect(inspector, &QAction::triggered, this, [this](bool asked) {
        // Runs in the same emission as addItem's handler, so the delayed refresh comes after the
        // toggle. Example: the item shows no mark although the panel is already visible; the click
        // asks for true, the record says true, and no toggle hides the panel.
        const auto record = router_.current();
        if (record && record->state.isMetadataInspectorVisible != asked && record->actions &&
            record->actions->toggleMetadataInspector)
            record->actions->toggleMetadataInspector();
    });
    addItem(view, QStringLiteral("Hide Side Panels"), keys(QKeyCombination(Qt::Key_Tab)), whenFocused(),
            call(&Actions::toggleSidePanels), [](QAction &action, const Record *record, const Settings &) {
                // One visible panel is enough for "Hide": with the sidebar closed and the
                // inspector open the item still reads "Hide Side Panels". It reads "Show" only
                // when both are closed, and falls back to "Hide" with no window focused.
                const bool shown = !record || record->state.sidePanelsVisibility.sidebar ||
                                   record->state.sidePanelsVisibility.inspector;
                action.setText(shown ? QStringLiteral("Hide Side Panels") : QStringLiteral("Show Side Panels"));
            });

    QMenu *fields = view->addMenu(QStringLiteral("Metadata Fields"));
    fields->setToolTipsVisible(true);
    // The table that pairs fields with their stored texts also supplies the menu: its order is the
    // order of the items, and a field added to it gets an item here.
    for (const auto &[storedField, raw] : StoredTexts<BrowserMetadataField>::table) {
        // A copy, since the lambdas below capture it and clang before 16 cannot capture a binding.
        const BrowserMetadataField field = storedField;
        addItem(
            fields, displayTitle(field), {}, always(),
            [this, field](const Record *) {
                const auto current = storedVisibleMetadataFields(defaults_);
                const bool visible = std::find(current.begin(), current.end(), field) != current.end();
                storeVisibleMetadataFields(defaults_, toggleVisibleMetadataField(field, !visible, current));
            },
            [field](QAction &action, const Record *, const Settings &settings) {
                const auto &shown = settings.metadataFields;
                action.setChecked(std::find(shown.begin(), shown.end(), field) != shown.end());
            })
            ->setCheckable(true);
    }
    // Kept so that the update below can show and hide it with the item it sets apart.
    QAction *rule = fields->addSeparator();
    addItem(
        fields, QStringLiteral("Hide All Metadata Fields"), {}, always(),
        [this](const Record *) { storeVisibleMetadataFields(defaults_, {}); },
        [rule](QAction &action, const Record *, const Settings &settings) {
            // Only while some field is shown, with its rule.
            action.setVisible(!settings.metadataFields.empty());
            rule->setVisible(!settings.metadataFields.empty());
        });
}

// Extends the Edit menu, found at index 1 of menus_, before it makes its own. It must therefore
// run after buildFileMenu and buildEditMenu, in that order; a menu built ahead of Edit would shift
// the index and these items would land elsewhere.
void PondlarkAppCommands::buildFindMenu()
{
    // The Edit menu's additions come after its pasteboard items.
    QMenu *edit = menus_.at(1);
    edit->addSeparator();
    // Shares its key with Paste: a focused text field keeps the key, else this item takes it.
    addItem(edit, QStringLiteral("Paste Items Into Folder"), standard(QKeySequence::Paste),
            whenFlag(&State::canPasteItems), call(&Actions::pasteItems));
    edit->addSeparator();
    // Acts on the window's items even while a text field has the focus, where Select All in the
    // same menu would take the field's text.
    addItem(edit, QStringLiteral("Select All Items"), {}, whenFlag(&State::canSelectAllVisibleItems),
            call(&Actions::selectAllVisibleItems));

    QMenu *find = addMenu(QStringLiteral("Find"));
    addItem(find, QStringLiteral("Previous Browser State"), keys(Qt::CTRL | Qt::ALT | Qt::Key_BracketLeft),
            whenFlag(&State::canGoBackBrowserState), call(&Actions::previousBrowserState));
    addItem(find, QStringLiteral("Next Browser State"), keys(Qt::CTRL | Qt::ALT | Qt::Key_BracketRight),
            whenFlag(&State::canGoForwardBrowserState), call(&Actions::nextBrowserState));
    find->addSeparator();
    // One closure shared by copy among the filters that need nothing more than a usable browser
    // state; those that depend on a selection or a smart set have flags of their own.
    const Enabling browserState = whenFlag(&State::canUseBrowserState);
    addItem(find, QStringLiteral("Show All"), keys(Qt::CTRL | Qt::ALT | Qt::Key_A), browserState,
            call(&Actions::showAllItems));
    addItem(find, QStringLiteral("Show Visible"), {}, browserState, call(&Actions::showVisibleItems));
    addItem(find, QStringLiteral("Show Hidden"), {}, browserState, call(&Actions::showHiddenItems));
    addItem(find, QStringLiteral("Show Selected"), {}, whenFlag(&State::canHideSelectedItems),
            call(&Actions::showSelectedItems));
    addItem(find, QStringLiteral("Hide Selected"), keys(Qt::CTRL | Qt::ALT | Qt::Key_H),
            whenFlag(&State::canHideSelectedItems), call(&Actions::hideSelectedItems));
    find->addSeparator();
    addItem(find, QStringLiteral("Show Rated"), {}, browserState, call(&Actions::showRatedItems));
    addItem(find, QStringLiteral("Show Labeled"), {}, browserState, call(&Actions::showLabeledItems));
    addItem(find, QStringLiteral("Find Missing Items"), {}, browserState, call(&Actions::findMissingItems));
    addItem(find, QStringLiteral("New Smart Set…"), {}, whenFocused(), call(&Actions::newSmartSet));
    addItem(find, QStringLiteral("Edit Smart Set…"), {}, whenFlag(&State::canEditSmartSet), call(&Actions::editSmartSet));
    addItem(find, QStringLiteral("Delete Smart Set…"), {}, whenFlag(&State::canDeleteSmartSet),
            call(&Actions::deleteSmartSet));
    addItem(find, QStringLiteral("Save Results as Catalog Set…"), {}, whenFlag(&State::canSnapshotSmartResults),
            call(&Actions::snapshotSmartResults));
    addItem(find, QStringLiteral("Find Exact Duplicate Files"), {}, browserState, call(&Actions::findDuplicateItems));
    addItem(find, QStringLiteral("Find Similar Images"), {}, whenFlag(&State::canFindSimilarImages),
            call(&Actions::findSimilarImages));
}

void PondlarkAppCommands::buildImageMenu()
{
    QMenu *image = addMenu(QStringLiteral("Image"));
    addItem(image, QStringLiteral("Run Presentation"), keys(Qt::CTRL | Qt::Key_R), whenFocused(),
            call(&Actions::runSlideshow));
    image->addSeparator();
    // Covers the flips, the reset and Auto-Rotate as well as the two turns, so one flag of the
    // record switches all six items.
    const Enabling rotate = whenFlag(&State::canRotateSelected);
    addItem(image, QStringLiteral("Rotate Left"), keys(Qt::CTRL | Qt::Key_BracketLeft), rotate,
            call(&Actions::rotateSelectedLeft));
    addItem(image, QStringLiteral("Rotate Right"), keys(Qt::CTRL | Qt::Key_BracketRight), rotate,
            call(&Actions::rotateSelectedRight));
    addItem(image, QStringLiteral("Flip Horizontal"), {}, rotate, call(&Actions::flipSelectedHorizontal));
    addItem(image, QStringLiteral("Flip Vertical"), {}, rotate, call(&Actions::flipSelectedVertical));
    addItem(image, QStringLiteral("Reset Orientation"), {}, rotate, call(&Actions::resetSelectedOrientation));
    image->addSeparator();
    addItem(image, QStringLiteral("Auto-Rotate Selected…"), {}, rotate, call(&Actions::autoRotateSelected));
    // Follows the running state and not the selection flag, so a run can still be stopped after
    // the selection has changed.
    addItem(image, QStringLiteral("Stop Auto-Rotate"), {}, whenFlag(&State::isAutoRotateRunning),
            call(&Actions::cancelAutoRotate));
    image->addSeparator();
    addItem(image, QStringLiteral("Write Rotation to Originals…"), {}, whenFlag(&State::canWriteRotationToOriginals),
            call(&Actions::writeRotationToOriginals));
}

void PondlarkAppCommands::buildPresentationsMenu()
{
    QMenu *menu = addMenu(QStringLiteral("Presentations"));
    addItem(menu, QStringLiteral("New Presentation from Selection..."), {}, whenFocused(),
            call(&Actions::createSlideshowFromSelection));
    addItem(menu, QStringLiteral("New Presentation from Visible Items..."), {}, whenFocused(),
            call(&Actions::createSlideshowFromVisibleItems));
    addItem(menu, QStringLiteral("New Matrix Presentation from Selection..."), {}, whenFocused(),
            call(&Actions::createMatrixSlideshowFromSelection));
    addItem(menu, QStringLiteral("New Matrix Presentation from Visible Items..."), {}, whenFocused(),
            call(&Actions::createMatrixSlideshowFromVisibleItems));
    menu->addSeparator();
    // Sets up two submenus that differ only in title and in the closure their entries run. The
    // list records are members of this object, so the pointer each lambda captures lasts as long
    // as its connection.
    for (auto [list, title, run] :
         {std::tuple{&openPresentation_, QStringLiteral("Open Presentation"), &Actions::showSavedSlideshow},
          std::tuple{&playPresentation_, QStringLiteral("Play Presentation"), &Actions::playSavedSlideshow}}) {
        list->menu = menu->addMenu(title);
        list->run = run;
        // Filled when it is about to open and not at each refresh, so changes to the saved
        // presentations cost nothing here until someone looks.
        connect(list->menu, &QMenu::aboutToShow, this,
                [this, shownList = list] { fillPresentationList(*shownList); });
    }
    addItem(menu, QStringLiteral("No Saved Presentations"), {}, never(), nothing(),
            [](QAction &action, const Record *record, const Settings &) {
                action.setVisible(!record || record->state.savedSlideshows.slideshows().empty());
            });
    menu->addSeparator();
    addItem(menu, QStringLiteral("Play Current Presentation"), {}, whenCurrentPresentation(),
            callOnCurrent(&Actions::playSavedSlideshow));
    addItem(menu, QStringLiteral("Presentation Options..."), keys(Qt::CTRL | Qt::ALT | Qt::Key_R), whenFocused(),
            call(&Actions::showSlideshowOptions));
    // Present only during a presenter session; a hidden item's key does not fire.
    addItem(menu, QStringLiteral("End Presentation"), keys(Qt::CTRL | Qt::Key_Period), hasPresenterSession,
            call(&Actions::endPresentation), [](QAction &action, const Record *record, const Settings &) {
                action.setVisible(hasPresenterSession(record));
            });
    addItem(menu, QStringLiteral("Show Presenter Controls"), {}, hasPresenterSession,
            call(&Actions::showPresenterControls), [](QAction &action, const Record *record, const Settings &) {
                action.setVisible(hasPresenterSession(record));
                // The test guards the dereference of the start time. The elapsed time is worked
                // out at a refresh, for instance as the menu opens, and stands still until the
                // next one.
                if (hasPresenterSession(record))
                    action.setText(QStringLiteral("Show Presenter Controls (elapsed %1)")
                                       .arg(presenterElapsedText(*record->state.presenterSessionStartedAt,
                                                                 QDateTime::currentDateTime())));
            });
    addItem(menu, QStringLiteral("Duplicate Current Presentation"), {}, whenCurrentPresentation(),
            callOnCurrent(&Actions::duplicateSavedSlideshow));
    addItem(menu, QStringLiteral("Copy Order as Text"), {}, whenFlag(&State::canExportCurrentOrder),
            call(&Actions::copyCurrentOrderAsText))
        ->setToolTip(QStringLiteral(
            "Copy the order as tab-separated text: position, file name, title, path, caption, rating, label. "
            "Values are copied as written; a spreadsheet may read one that starts with =, +, - or @ as a formula."));
    addItem(menu, QStringLiteral("Export Order List…"), {}, whenFlag(&State::canExportCurrentOrder),
            call(&Actions::exportCurrentOrderList))
        ->setToolTip(QStringLiteral("Save the order as a .tsv file for a designer. Values are saved as written; a "
                                    "spreadsheet may read one that starts with =, +, - or @ as a formula."));
    addItem(menu, QStringLiteral("Export as PowerPoint…"), {}, whenFlag(&State::canExportCurrentPresentationAsPowerPoint),
            call(&Actions::exportCurrentPresentationAsPowerPoint))
        ->setToolTip(QStringLiteral("Save the current presentation as a .pptx deck: one slide per entry, with the "
                                    "item's title, caption, notes, rating, label and file name in the speaker notes."));
    addItem(menu, QStringLiteral("Replace Current Items from Selection"), {}, whenCurrentPresentation(),
            callOnCurrent(&Actions::replaceSavedSlideshowWithSelection));
    addItem(menu, QStringLiteral("Replace Current Items from Visible Items"), {}, whenCurrentPresentation(),
            callOnCurrent(&Actions::replaceSavedSlideshowWithVisibleItems));
    // Asks for its own flag and not for whenCurrentPresentation, and calls a closure without an
    // ID: which presentation is meant is left to the window.
    addItem(menu, QStringLiteral("Remove Selected Items from Current Presentation"), {},
            whenFlag(&State::canRemoveSelectedItemsFromActiveSlideshow),
            call(&Actions::removeSelectedItemsFromActiveSlideshow));
    menu->addSeparator();
    addItem(menu, QStringLiteral("Shuffle Order"), keys(Qt::CTRL | Qt::ALT | Qt::Key_S),
            whenFlag(&State::canShuffleActiveSlideshowOrder), call(&Actions::shuffleActiveSlideshowOrder))
        ->setToolTip(QStringLiteral("A new random order for the current presentation. Choose again for another "
                                    "shuffle; Undo restores the previous order."));
    // Control-Command has no key of its own here: it becomes Ctrl+Shift.
    const struct {
        // Title, key and move stand in one row so that the loop below gives the same move to the
        // enabling and to the run; an item can then not be enabled for one move and perform
        // another.
        const char *title;
        QKeyCombination key;
        PresentationOrderMove move;
    } moves[] = {
        {"Move to Top", Qt::CTRL | Qt::ALT | Qt::Key_Up, PresentationOrderMove::top},
        {"Move Up", Qt::CTRL | Qt::SHIFT | Qt::Key_Up, PresentationOrderMove::up},
        {"Move Down", Qt::CTRL | Qt::SHIFT | Qt::Key_Down, PresentationOrderMove::down},
        {"Move to Bottom", Qt::CTRL | Qt::ALT | Qt::Key_Down, PresentationOrderMove::bottom},
    };
    for (const auto &move : moves)
        addItem(menu, QString::fromUtf8(move.title), keys(move.key), whenMove(move.move),
                callWith(&Actions::moveSelectedPresentationEntries, move.move));
    menu->addSeparator();
    addItem(menu, QStringLiteral("Rename Current Presentation..."), {}, whenCurrentPresentation(),
            callOnCurrent(&Actions::renameSavedSlideshow));
    addItem(menu, QStringLiteral("Set Current Group Path..."), {}, whenCurrentPresentation(),
            callOnCurrent(&Actions::setSavedSlideshowGroupPath));
    addItem(menu, QStringLiteral("Remove Current Presentation..."), {}, whenCurrentPresentation(),
            callOnCurrent(&Actions::removeSavedSlideshow));
}

void PondlarkAppCommands::fillPresentationList(PresentationList &list)
{
    const auto record = router_.current();
    SavedSlideshowList slideshows = record ? record->state.savedSlideshows : SavedSlideshowList{};
    auto actions = record ? record->actions : nullptr;
    // The closures are compared as well as the list: two windows on one catalog may have equal
    // lists, and entries kept from the first would then still call it.
    if (list.isBuilt && slideshows == list.built && actions == list.actions)
        return;
    list.isBuilt = true;
    list.built = std::move(slideshows);
    list.actions = std::move(actions);
    const auto &entries = list.built.slideshows();
    const qsizetype count = qsizetype(entries.size());
    // The entries are kept and retitled: only a change in their number makes or drops any.
    QList<QAction *> shown = list.menu->actions();
    // Entries hold their place, not a presentation. With 3 entries shown and 5 wanted, places 3
    // and 4 are added; should the presentation at place 1 change later, its entry needs a new
    // title only, as the ID is looked up when it is chosen.
    for (qsizetype index = shown.size(); index < count; ++index) {
        QAction *entry = list.menu->addAction(QString());
        connect(entry, &QAction::triggered, this, [&list, index] {
            const auto &current = list.built.slideshows();
            // Uses the closures stored when the list was filled, not the router's present record,
            // so the choice goes to the window whose list was on show. The range check covers an
            // entry whose place the list no longer has.
            if (index < qsizetype(current.size()) && list.actions && list.actions.get()->*list.run)
                (list.actions.get()->*list.run)(current[std::size_t(index)].id);
        });
        shown.append(entry);
    }
    // Deleting an action takes it out of its menu. With 5 shown and 2 wanted, places 2 to 4 go;
    // shown keeps their dead pointers, which is why the next loop stops at count.
    for (qsizetype index = count; index < shown.size(); ++index)
        delete shown[index];
    for (qsizetype index = 0; index < count; ++index)
        shown[index]->setText(plainMenuText(entries[std::size_t(index)].qualifiedTitle()));
}

void PondlarkAppCommands::buildActionMenu()
{
    QMenu *menu = addMenu(QStringLiteral("Action"));
    addItem(menu, QStringLiteral("Delete Selected..."), keys(Qt::CTRL | Qt::Key_Backspace),
            whenFlag(&State::canDeleteSelectedItems), call(&Actions::deleteSelectedItems));
    addItem(menu, QStringLiteral("Remove Missing Items..."), {}, whenFlag(&State::canUseBrowserState),
            call(&Actions::removeMissingItems));
    addItem(menu, QStringLiteral("Remove Items Inside the Catalog Package..."), {}, whenFlag(&State::canUseBrowserState),
            call(&Actions::removeItemsInsideCatalogPackage));
    menu->addSeparator();
    addItem(menu, QStringLiteral("Reveal in File Manager"), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
            whenFlag(&State::canUseSelectedFileAction), call(&Actions::showMediaFile));
    // One position: the shown presentation's run while the window shows one, else Open.
    const auto showsPresentation = [](const Record *record) {
        return record && record->state.activeSavedSlideshowID.has_value();
    };
    const Enabling openFile = whenFlag(&State::canUseSelectedFileAction);
    // The enabling, the run and the title ask the same question, so they change over together.
    // While a presentation is active the item is enabled whatever the file flag says. The question
    // is whether an ID is set, not whether the saved list holds it, unlike for the
    // current-presentation items.
    addItem(
        menu, QStringLiteral("Open"), keys(Qt::CTRL | Qt::Key_Return),
        [showsPresentation, openFile](const Record *record) {
            return showsPresentation(record) ? true : openFile(record);
        },
        [showsPresentation, run = call(&Actions::runSlideshow), open = call(&Actions::openSelectedMedia)](
            const Record *record) { showsPresentation(record) ? run(record) : open(record); },
        [showsPresentation](QAction &action, const Record *record, const Settings &) {
            action.setText(showsPresentation(record) ? QStringLiteral("Run Presentation") : QStringLiteral("Open"));
        });
    addItem(menu, QStringLiteral("Open With..."), {}, openFile, call(&Actions::openSelectedMediaWithApplication));
    menu->addSeparator();
    addItem(menu, QStringLiteral("Extract Metadata"), {}, whenFlag(&State::canExtractMetadata),
            call(&Actions::extractMetadataForTargetItems));
}

void PondlarkAppCommands::buildMetadataMenu()
{
    QMenu *menu = addMenu(QStringLiteral("Metadata"));
    addItem(menu, QStringLiteral("Read Metadata From Sidecars"), {}, whenFlag(&State::canSyncMetadata),
            call(&Actions::readMetadataFromSidecars));
    addItem(menu, QStringLiteral("Write Metadata To Sidecars"), {}, whenFlag(&State::canSyncMetadata),
            call(&Actions::writeMetadataToSidecars));
    addItem(menu, QStringLiteral("Verify C2PA Provenance"), {}, whenFlag(&State::canVerifyC2PA),
            call(&Actions::verifyC2PA));
    addItem(menu, QStringLiteral("Cancel C2PA Verification"), {}, whenFlag(&State::c2paVerificationInProgress),
            call(&Actions::cancelC2PA));
    menu->addSeparator();
    addItem(menu, QStringLiteral("Show Metadata Conflicts"), {}, whenFocused(), call(&Actions::showMetadataConflicts));
}

void PondlarkAppCommands::buildDevelopmentMenu()
{
    QMenu *menu = addMenu(QStringLiteral("Development"));
    addItem(menu, QStringLiteral("Backfill File Dates"), {}, whenFlag(&State::canBackfillFileDates),
            call(&Actions::backfillFileDates));
    addItem(menu, QStringLiteral("Build/Rebuild Catalog Thumbnail Cache"), {},
            whenFlag(&State::canBuildCatalogThumbnailCache), call(&Actions::buildCatalogThumbnailCache));
    addItem(menu, QStringLiteral("Rebuild Presentation Assets"), {}, whenFlag(&State::canRebuildPresentationAssets),
            call(&Actions::rebuildPresentationAssets));
    const Enabling index = whenFlag(&State::canBuildSemanticIndex);
    addItem(menu, QStringLiteral("Build Semantic Index"), {}, index, call(&Actions::buildSemanticIndex));
    addItem(menu, QStringLiteral("Build Vision Tags"), {}, index, call(&Actions::buildVisionTags));
    addItem(menu, QStringLiteral("Clear Semantic Indexes…"), {}, index, call(&Actions::clearSemanticIndexes));
    addItem(menu, QStringLiteral("Rebuild All Semantic Indexes…"), {}, index, call(&Actions::rebuildAllSemanticIndexes));
    menu->addSeparator();
    addItem(menu, QStringLiteral("Estimate AI Origin (Experimental)…"), {},
            whenFlag(&State::canEstimateAIOriginExperimental), call(&Actions::estimateAIOriginExperimental));
    addItem(menu, QStringLiteral("Cancel AI Origin Estimate"), {}, whenFlag(&State::canCancelAIOriginEstimate),
            call(&Actions::cancelAIOriginEstimate));
    menu->addSeparator();
    // Titled from the stored switch alone, whatever the environment says.
    addItem(
        menu, QStringLiteral("Performance Diagnostics Off"), {}, always(),
        [this](const Record *) {
            // Flips the stored value read at this moment; the item's own mark is not consulted, as
            // Qt has already flipped it.
            setPerformanceDiagnosticsEnabled(!defaults_.boolValue(PerformanceDiagnostics::enabledKey));
        },
        [](QAction &action, const Record *, const Settings &settings) {
            action.setChecked(settings.performanceDiagnostics);
            action.setText(settings.performanceDiagnostics ? QStringLiteral("Performance Diagnostics On")
                                                           : QStringLiteral("Performance Diagnostics Off"));
        })
        ->setCheckable(true);
    addItem(menu, QStringLiteral("Not Recording Slow Events"), {}, never(), nothing(),
            [](QAction &action, const Record *, const Settings &settings) {
                action.setText(settings.performanceDiagnostics ? QStringLiteral("Recording Slow Events")
                                                               : QStringLiteral("Not Recording Slow Events"));
            });
    addItem(menu, QStringLiteral("Show Performance Report"), {}, always(),
            [this](const Record *) {
                // Modal; each Copy builds a fresh report.
                PerformanceReportDialog dialog([] { return PerformanceDiagnostics::shared().makeReport(); },
                                               panelOwner(windows_));
                // exec returns when the dialog is closed, so the dialog can live on the stack. The
                // command's own refresh waits until then, while timers and signals are still
                // handled by the dialog's event loop.
                dialog.exec();
            });
    addItem(menu, QStringLiteral("Copy Performance Report"), {}, always(), [](const Record *) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(PerformanceDiagnostics::shared().makeReport());
    });
    addItem(menu, QStringLiteral("Clear Performance Report"), {}, always(),
            [](const Record *) { PerformanceDiagnostics::shared().clear(); });
}

void PondlarkAppCommands::setPerformanceDiagnosticsEnabled(bool enabled)
{
    // The new value is stored before anything else, and clear() is called on switching off as well
    // as on, so a later report does not mix events from before and after the change.
    defaults_.setBool(PerformanceDiagnostics::enabledKey, enabled);
    PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
    diagnostics.clear();
    // Starts the periodic report only once, and only while diagnostics are on with a log file.
    diagnostics.schedulePeriodicReport();
    scheduleRefresh();
}

void PondlarkAppCommands::buildWindowMenu()
{
    QMenu *window = addMenu(QStringLiteral("Window"));
    addItem(window, newWindowTitle, keys(Qt::CTRL | Qt::SHIFT | Qt::Key_N), always(),
            [this](const Record *) { newWindow(); });
}

void PondlarkAppCommands::buildHelpMenu()
{
    QMenu *help = addMenu(QStringLiteral("Help"));
    addItem(help, QStringLiteral("Check for Updates…"), {}, always(),
            [](const Record *) { UpdateCheckCoordinator::shared().checkNow(); })
        ->setToolTip(QStringLiteral("Fetches one small file from the update server to see whether a newer build "
                                    "exists. The request says nothing about you or your computer."));
    addItem(help, QStringLiteral("Report a Problem…"), {}, always(),
            [](const Record *) { ProblemReportCoordinator::shared().show(); })
        ->setToolTip(QStringLiteral("Opens a new message to the developer in your mail application. Nothing is "
                                    "sent until you send it."));
    MailingListSignupCoordinator &signup = MailingListSignupCoordinator::shared();
    signup.setPrivacyPolicyOpener([] { BundledDocumentPanelPresenter::privacyPolicy().show(); });
    // Whether the build names a sign-up endpoint never changes while it runs.
    if (signup.isAvailable())
        addItem(help, QStringLiteral("Join the Mailing List…"), {}, always(),
                [](const Record *) { MailingListSignupCoordinator::shared().showSignupSheet(); })
            ->setToolTip(QStringLiteral("Occasional release news by email. Only the address you type is sent."));
    // This desktop has no application menu: its items close the Help menu.
    help->addSeparator();
    addItem(help, QStringLiteral("About Pondlark"), {}, always(),
            [](const Record *) { AboutPanelPresenter::shared().show(); });
    addItem(help, QStringLiteral("Acknowledgements"), {}, always(),
            [](const Record *) { BundledDocumentPanelPresenter::acknowledgements().show(); });
    addItem(help, QStringLiteral("Privacy Policy"), {}, always(),
            [](const Record *) { BundledDocumentPanelPresenter::privacyPolicy().show(); });
}

void PondlarkAppCommands::fillOpenRecentMenu(QMenu &menu)
{
    // The entry that asked for the change may be the one running: its deletion waits.
    for (QAction *old : menu.actions()) {
        // menu.actions() returns a list of its own, so taking entries out during the loop does not
        // disturb it. The removal is immediate, which leaves the menu empty for the new entries
        // even though the old objects live until the event loop runs again.
        menu.removeAction(old);
        old->deleteLater();
    }
    // A setting that was not written yet is read as the stored form of an empty list, so the
    // decoder has a text to work on and the menu shows its placeholder.
    const QString stored = defaults_.stringValue(RecentCatalogStore::defaultsKey).value_or(RecentCatalogStore::emptyListText);
    const QList<QUrl> urls = RecentCatalogStore::decodeRecentURLs(stored);
    if (urls.isEmpty()) {
        menu.addAction(QStringLiteral("No Recent Catalogs"))->setEnabled(false);
        return;
    }
    for (const QUrl &url : urls) {
        // The title is the file name alone; the full path in the tool tip tells two catalogs of
        // one name in different folders apart.
        QAction *entry = menu.addAction(plainMenuText(QFileInfo(url.toLocalFile()).fileName()));
        entry->setToolTip(url.toLocalFile());
        entry->setData(url);
        // The URL is captured by value because urls is gone when the entry is chosen. The window
        // is looked up at that time too: actions is the focused window's record, and its closure
        // gets the first chance to open the catalog.
        connect(entry, &QAction::triggered, this, [this, url] {
            const auto actions = router_.current();
            openCatalogURL(url, actions && actions->actions ? actions->actions->openCatalogIfAvailable
                                                            : std::function<bool(const QUrl &)>());
        });
    }
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("Clear Menu")), &QAction::triggered, this,
            [this] { clearRecentCatalogs(); });
}

void PondlarkAppCommands::clearRecentCatalogs()
{
    // Only the setting is written. The menu follows through the settings handler of the
    // constructor, which calls fillOpenRecentMenu again.
    defaults_.setString(RecentCatalogStore::defaultsKey, RecentCatalogStore::emptyListText);
}

void PondlarkAppCommands::newWindow()
{
    const auto actions = router_.current();
    // The closure is asked for a command and may return none; in that case, or with no catalog
    // window focused, the plain browser window opens below.
    if (actions && actions->actions && actions->actions->sameCatalogWindowCommand) {
        if (const auto command = actions->actions->sameCatalogWindowCommand()) {
            windows_.openWindow(mainBrowserCommandWindowGroup, PondlarkWindowRequest{Uuid::random(), *command});
            return;
        }
    }
    windows_.openMainBrowserWindow();
}

void PondlarkAppCommands::newCatalog()
{
    const auto actions = router_.current();
    // The focused window is tried first and reports by its result whether it took the command;
    // false has the same effect as no window at all, a new one that starts with the command.
    if (actions && actions->actions && actions->actions->newCatalog && actions->actions->newCatalog())
        return;
    windows_.openWindow(mainBrowserCommandWindowGroup,
                        PondlarkWindowRequest{Uuid::random(), Command::of(Command::Kind::newCatalog)});
}

void PondlarkAppCommands::openCatalog(bool iViewCatalog)
{
    const auto actions = router_.current();
    // The closure of the window focused now, not of the one focused when the panel ends.
    std::function<bool(const QUrl &)> openIfAvailable =
        actions && actions->actions ? actions->actions->openCatalogIfAvailable : std::function<bool(const QUrl &)>();
    QWidget *owner = actions ? panelOwner(windows_) : nullptr;
    // The panel may end after this method has returned, and this object may be gone by then; the
    // QPointer turns null in that case and the choice is dropped.
    QPointer<PondlarkAppCommands> self(this);
    // Both kinds of catalog share the callback: the first URL is passed to openCatalogURL, so the
    // panel has to hand over at least one.
    OpenPanelCoordinator::shared().begin(iViewCatalog ? OpenPanelKind::iViewCatalog : OpenPanelKind::catalog, owner,
                                         [self, openIfAvailable](QList<QUrl> urls) {
                                             if (self)
                                                 self->openCatalogURL(urls.first(), openIfAvailable);
                                         });
}

void PondlarkAppCommands::openCatalogURL(const QUrl &url, const std::function<bool(const QUrl &)> &openCatalogIfAvailable)
{
    // Shared last step of the panel and of Open Recent. The closure may be empty, and calling it
    // then would throw, so it is tested first; a false answer leads to a new window that is sent
    // the URL to open.
    if (openCatalogIfAvailable && openCatalogIfAvailable(url))
        return;
    windows_.openWindow(mainBrowserCommandWindowGroup,
                        PondlarkWindowRequest{Uuid::random(), Command::withURL(Command::Kind::openCatalogFile, url)});
}

void PondlarkAppCommands::importMedia()
{
    const auto actions = router_.current();
    // importImages returns nothing, so once the focused window has it wired the import is left to
    // it and there is no fallback, unlike with newCatalog.
    if (actions && actions->actions && actions->actions->importImages) {
        actions->actions->importImages();
        return;
    }
    QPointer<PondlarkAppCommands> self(this);
    // The new window is opened only from the callback, with all the chosen URLs in one command, so
    // ten files give one window and not ten.
    OpenPanelCoordinator::shared().begin(OpenPanelKind::mediaImport, nullptr, [self](QList<QUrl> urls) {
        if (self)
            self->windows_.openWindow(mainBrowserCommandWindowGroup,
                                      PondlarkWindowRequest{Uuid::random(), Command::importMediaURLs(urls)});
    });
}

} // namespace pondlark
