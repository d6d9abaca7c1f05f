// The items of the File, Edit, View, Window and Help menus and what each runs.
#include "commands/PondlarkAppCommands.h"

#include "document/RecentCatalogStore.h"
#include "platform/OpenPanel.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsChanges.h"
#include "shell/AboutPanelPresenter.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindow.h"
#include "shell/PondlarkAppearance.h"
#include "shell/QuitRequests.h"
#include "shell/WindowManager.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace pondlark {

namespace {

using Command = PondlarkWindowCommandDispatcher::Command;

const QString newWindowTitle = QStringLiteral("New Window");
const QString newCatalogTitle = QStringLiteral("New Catalog");
const QString openCatalogTitle = QStringLiteral("Open Catalog...");
const QString openIViewCatalogTitle = QStringLiteral("Open iView Catalog...");
const QString importTitle = QStringLiteral("Import...");
const QString settingsTitle = QStringLiteral("Settings…");
const QString closeWindowTitle = QStringLiteral("Close Window");
const QString quitTitle = QStringLiteral("Quit Pondlark");
const QString aboutTitle = QStringLiteral("About Pondlark");
const QString acknowledgementsTitle = QStringLiteral("Acknowledgements");
const QString privacyPolicyTitle = QStringLiteral("Privacy Policy");
const QString undoTitle = QStringLiteral("Undo");
const QString redoTitle = QStringLiteral("Redo");

// "Undo", or "Undo" and the name of the step it runs.
QString stepTitle(const QString &verb, const QString &actionName)
{
    return actionName.isEmpty() ? verb : verb + QLatin1Char(' ') + actionName;
}

// Every binding the desktop has for the standard command; the given keys where it has none (some
// desktops bind no key to Quit or Settings).
QList<QKeySequence> standard(QKeySequence::StandardKey key, const QKeySequence &otherwise = {})
{
    QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    if (bindings.isEmpty() && !otherwise.isEmpty())
        bindings.append(otherwise);
    return bindings;
}

// The window a panel should attach to: the active window, else the newest browser window.
QWidget *panelOwner(WindowManager &windows)
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    const auto open = windows.windows();
    return open.isEmpty() ? nullptr : open.last();
}

} // namespace

PondlarkAppCommands::PondlarkAppCommands(WindowManager &windows, CommandRouter &router, UserDefaultsChanges &settings,
                                         QObject *parent)
    : QObject(parent), windows_(windows), router_(router), defaults_(settings.defaults())
{
    // The standard commands take the desktop's keys; the others keep their own.
    addAction(newWindowTitle, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)}, [this] { newWindow(); });
    addAction(newCatalogTitle, standard(QKeySequence::New), [this] { newCatalog(); });
    addAction(openCatalogTitle, standard(QKeySequence::Open), [this] { openCatalog(false); });
    addAction(openIViewCatalogTitle, {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O)},
              [this] { openCatalog(true); });
    addAction(importTitle, {QKeySequence(Qt::CTRL | Qt::Key_I)}, [this] { importMedia(); });
    addAction(settingsTitle, standard(QKeySequence::Preferences, QKeySequence(Qt::CTRL | Qt::Key_Comma)),
              [this] { windows_.showSettingsWindow(); });
    addAction(closeWindowTitle, standard(QKeySequence::Close), [] {
        if (QWidget *window = QApplication::activeWindow())
            window->close();
    });
    addAction(quitTitle, standard(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)),
              [] { applicationShouldTerminate(); });
    addAction(aboutTitle, {}, [] { AboutPanelPresenter::shared().show(); });
    addAction(acknowledgementsTitle, {}, [] { BundledDocumentPanelPresenter::acknowledgements().show(); });
    addAction(privacyPolicyTitle, {}, [] { BundledDocumentPanelPresenter::privacyPolicy().show(); });
    // Read at the moment they run: the window focused then is the one whose step runs.
    undo_ = addAction(undoTitle, standard(QKeySequence::Undo), [this] {
        const auto actions = router_.current();
        if (actions && actions->actions && actions->actions->undo)
            actions->actions->undo();
    });
    redo_ = addAction(redoTitle, standard(QKeySequence::Redo), [this] {
        const auto actions = router_.current();
        if (actions && actions->actions && actions->actions->redo)
            actions->actions->redo();
    });
    refreshUndoItems();
    connect(&router_, &CommandRouter::actionsChanged, this, &PondlarkAppCommands::refreshUndoItems);

    appearance_ = new QActionGroup(this);
    appearance_->setExclusive(true);
    for (const PondlarkAppearanceMode mode : allAppearanceModes) {
        QAction *choice = appearance_->addAction(appearanceModeTitle(mode));
        choice->setCheckable(true);
        choice->setData(appearanceModeRawValue(mode));
        connect(choice, &QAction::triggered, this, [this, mode] {
            defaults_.setString(PondlarkAppearance::defaultsKey, appearanceModeRawValue(mode));
        });
    }
    refreshAppearanceChecks();
    connect(&settings, &UserDefaultsChanges::changed, this, [this] {
        refreshAppearanceChecks();
        recentMenus_.removeAll(nullptr);
        for (QMenu *menu : std::as_const(recentMenus_))
            fillOpenRecentMenu(*menu);
    });
}

QAction *PondlarkAppCommands::addAction(const QString &title, const QList<QKeySequence> &shortcuts,
                                        std::function<void()> run)
{
    auto *action = new QAction(title, this);
    action->setShortcuts(shortcuts);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    actions_.append(action);
    return action;
}

QAction *PondlarkAppCommands::action(const QString &title) const
{
    for (QAction *each : actions_)
        if (each->text() == title)
            return each;
    for (QAction *each : appearance_->actions())
        if (each->text() == title)
            return each;
    return nullptr;
}

void PondlarkAppCommands::refreshAppearanceChecks()
{
    const QString current = appearanceModeRawValue(PondlarkAppearance::storedMode(defaults_));
    for (QAction *choice : appearance_->actions())
        choice->setChecked(choice->data().toString() == current);
}

void PondlarkAppCommands::refreshUndoItems()
{
    const auto actions = router_.current();
    const PondlarkCommandActions::State state = actions ? actions->state : PondlarkCommandActions::State{};
    undo_->setEnabled(state.canUndo);
    undo_->setText(stepTitle(undoTitle, state.canUndo ? state.undoActionName : QString()));
    redo_->setEnabled(state.canRedo);
    redo_->setText(stepTitle(redoTitle, state.canRedo ? state.redoActionName : QString()));
}

void PondlarkAppCommands::installMenuBar(QMainWindow &window)
{
    QMenuBar *bar = window.menuBar();

    QMenu *file = bar->addMenu(QStringLiteral("File"));
    file->addAction(action(newCatalogTitle));
    file->addSeparator();
    file->addAction(action(openCatalogTitle));
    file->addAction(action(openIViewCatalogTitle));
    QMenu *recent = file->addMenu(QStringLiteral("Open Recent"));
    recentMenus_.append(recent);
    // Dropped from the list when its window goes.
    connect(recent, &QObject::destroyed, this, [this, recent] { recentMenus_.removeAll(recent); });
    fillOpenRecentMenu(*recent);
    file->addAction(action(importTitle));
    file->addSeparator();
    file->addAction(action(settingsTitle));
    file->addSeparator();
    file->addAction(action(closeWindowTitle));
    file->addAction(action(quitTitle));

    QMenu *edit = bar->addMenu(QStringLiteral("Edit"));
    edit->addAction(undo_);
    edit->addAction(redo_);

    QMenu *view = bar->addMenu(QStringLiteral("View"));
    QMenu *appearance = view->addMenu(QStringLiteral("Appearance"));
    appearance->addActions(appearance_->actions());

    QMenu *windowMenu = bar->addMenu(QStringLiteral("Window"));
    windowMenu->addAction(action(newWindowTitle));

    QMenu *help = bar->addMenu(QStringLiteral("Help"));
    help->addAction(action(aboutTitle));
    help->addAction(action(acknowledgementsTitle));
    help->addAction(action(privacyPolicyTitle));
}

void PondlarkAppCommands::fillOpenRecentMenu(QMenu &menu)
{
    // The entry that asked for the change may be the one running: its deletion waits.
    for (QAction *old : menu.actions()) {
        menu.removeAction(old);
        old->deleteLater();
    }
    const QString stored = defaults_.stringValue(RecentCatalogStore::defaultsKey).value_or(RecentCatalogStore::emptyListText);
    const QList<QUrl> urls = RecentCatalogStore::decodeRecentURLs(stored);
    if (urls.isEmpty()) {
        menu.addAction(QStringLiteral("No Recent Catalogs"))->setEnabled(false);
        return;
    }
    for (const QUrl &url : urls) {
        QAction *entry = menu.addAction(QFileInfo(url.toLocalFile()).fileName());
        entry->setToolTip(url.toLocalFile());
        entry->setData(url);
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
    defaults_.setString(RecentCatalogStore::defaultsKey, RecentCatalogStore::emptyListText);
}

void PondlarkAppCommands::newWindow()
{
    const auto actions = router_.current();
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
    QPointer<PondlarkAppCommands> self(this);
    OpenPanelCoordinator::shared().begin(iViewCatalog ? OpenPanelKind::iViewCatalog : OpenPanelKind::catalog, owner,
                                         [self, openIfAvailable](QList<QUrl> urls) {
                                             if (self)
                                                 self->openCatalogURL(urls.first(), openIfAvailable);
                                         });
}

void PondlarkAppCommands::openCatalogURL(const QUrl &url, const std::function<bool(const QUrl &)> &openCatalogIfAvailable)
{
    if (openCatalogIfAvailable && openCatalogIfAvailable(url))
        return;
    windows_.openWindow(mainBrowserCommandWindowGroup,
                        PondlarkWindowRequest{Uuid::random(), Command::withURL(Command::Kind::openCatalogFile, url)});
}

void PondlarkAppCommands::importMedia()
{
    const auto actions = router_.current();
    if (actions && actions->actions && actions->actions->importImages) {
        actions->actions->importImages();
        return;
    }
    QPointer<PondlarkAppCommands> self(this);
    OpenPanelCoordinator::shared().begin(OpenPanelKind::mediaImport, nullptr, [self](QList<QUrl> urls) {
        if (self)
            self->windows_.openWindow(mainBrowserCommandWindowGroup,
                                      PondlarkWindowRequest{Uuid::random(), Command::importMediaURLs(urls)});
    });
}

} // namespace pondlark
