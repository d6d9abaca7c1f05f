// The placeholder browser window and its command-actions record.
#include "shell/BrowserWindow.h"

#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentController.h"
#include "catalog/CatalogDocumentSession.h"
#include "platform/OpenPanel.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindowControllers.h"
#include "shell/PondlarkCommandActions.h"
#include "shell/WindowStatusModel.h"

#include <QLabel>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

namespace pondlark {

namespace {

using Command = PondlarkWindowCommandDispatcher::Command;

// The closures of the record: made once per window, holding its controllers and the window weakly.
std::shared_ptr<const PondlarkCommandActions::Actions> makeActions(BrowserWindow &window)
{
    auto actions = std::make_shared<PondlarkCommandActions::Actions>();
    // Copies of the record share these closures and can outlive the window, so they hold it weakly
    // and do nothing, or answer false or none, once it is gone.
    QPointer<BrowserWindow> weak(&window);
    // Looks the controller up on every call instead of storing its address, so each action has a
    // single null check that covers a destroyed window.
    const auto document = [weak]() -> CatalogDocumentController * {
        return weak ? &weak->controllers().document() : nullptr;
    };
    actions->newCatalog = [document] {
        CatalogDocumentController *controller = document();
        // False tells the caller that nothing was created here, because the window is gone or
        // cannot take a catalog now.
        if (!controller || !controller->canOpenCatalogInCurrentWindow())
            return false;
        controller->replaceWithNewCatalog(QStringLiteral("New catalog"));
        return true;
    };
    actions->openSavedCatalog = [document] {
        if (CatalogDocumentController *controller = document())
            controller->chooseCatalogToOpen();
    };
    actions->openIViewCatalog = [document] {
        if (CatalogDocumentController *controller = document())
            controller->chooseIViewCatalogToOpen();
    };
    actions->openRecentCatalog = [document](const QUrl &url) {
        if (CatalogDocumentController *controller = document())
            controller->openCatalog(url);
    };
    // Unlike openRecentCatalog, this first asks whether the window can take a catalog and reports
    // the result, so a caller can tell a refusal from an accepted request.
    actions->openCatalogIfAvailable = [document](const QUrl &url) {
        CatalogDocumentController *controller = document();
        if (!controller || !controller->canOpenCatalogInCurrentWindow())
            return false;
        controller->openCatalog(url);
        return true;
    };
    actions->importImages = [weak, document] {
        if (!weak)
            return;
        // The window may close before the panel's callback runs, so the callback gets its own weak
        // pointer to the controller and drops the chosen files if that is gone.
        QPointer<CatalogDocumentController> controller(document());
        OpenPanelCoordinator::shared().begin(OpenPanelKind::mediaImport, weak.data(),
                                             [controller](QList<QUrl> urls) {
                                                 if (controller)
                                                     controller->performWindowCommand(
                                                         Command::importMediaURLs(std::move(urls)));
                                             });
    };
    actions->sameCatalogWindowCommand = [document]() -> std::optional<Command> {
        CatalogDocumentController *controller = document();
        return controller ? controller->commandForNewWindow() : std::nullopt;
    };
    return actions;
}

} // namespace

// The default context has no dispatcher, opener or initial command, so such a window never claims
// posted commands.
BrowserWindow::BrowserWindow(QWidget *parent) : BrowserWindow(Context{}, parent) {}

// The publication, the status label and the timer are created before the signals that use them are
// connected. The first publish comes after that, and the dispatcher is connected last, when the
// window is ready to run a command.
BrowserWindow::BrowserWindow(Context context, QWidget *parent)
    : QMainWindow(parent), context_(std::move(context)), controllers_(std::make_unique<MainWindowControllers>())
{
    setWindowTitle(QStringLiteral("Pondlark"));
    resize(defaultWidth, defaultHeight);
    // It must be a direct child of the window, since CommandActionsPublication::of() searches only
    // direct children. The window also deletes it.
    publication_ = new CommandActionsPublication(this);

    statusLine_ = new QLabel(this);
    statusLine_->setAlignment(Qt::AlignCenter);
    statusLine_->setForegroundRole(QPalette::PlaceholderText);
    setCentralWidget(statusLine_);

    CatalogDocumentController &document = controllers_->document();
    document.setWindow(this);
    document.setWindowOpener(context_.opener);

    // A single-shot timer of zero gathers changes: three signals within one turn of the event loop
    // restart it three times but build one record.
    publishTimer_ = new QTimer(this);
    publishTimer_->setSingleShot(true);
    publishTimer_->setInterval(0);
    connect(publishTimer_, &QTimer::timeout, this, &BrowserWindow::publishCommandActions);
    WindowStatusModel &status = controllers_->status();
    // The visible line is updated at once, while the menu record waits for the timer.
    connect(&status, &WindowStatusModel::changed, this, [this] {
        statusLine_->setText(controllers_->status().statusText());
        schedulePublish();
    });
    // Announced before the change: the record is rebuilt on the next turn.
    connect(&document, &CatalogDocumentController::objectWillChange, this, [this] {
        catalogChanged_ = true;
        schedulePublish();
    });
    // Another session has its own list, so dropping the kept one makes the next build copy from
    // the new session without comparing.
    connect(&document, &CatalogDocumentController::sessionInstalled, this, [this] {
        slideshows_.reset();
        schedulePublish();
    });
    statusLine_->setText(status.statusText());

    // This first record carries only the closures. buildCommandActions() takes them from the
    // record last published, so without this step every later record would lack them.
    PondlarkCommandActions first;
    first.actions = makeActions(*this);
    publication_->publish(std::move(first));
    publishCommandActions();

    if (context_.dispatcher)
        // Direct: each posting is claimed before the next one can replace it.
        connect(context_.dispatcher, &PondlarkWindowCommandDispatcher::pendingCommandChanged, this,
                &BrowserWindow::offerPendingCommand, Qt::DirectConnection);
}

// Defined here because the header only forward-declares MainWindowControllers, and the unique_ptr
// needs the complete type to delete it.
BrowserWindow::~BrowserWindow() = default;

QString BrowserWindow::emptyStateText() const
{
    return statusLine_->text();
}

void BrowserWindow::schedulePublish()
{
    publishTimer_->start();
}

// Reads the window's current state into a new record but reuses the closures and, where possible,
// the slideshow list. It is not const because it may replace the kept list and clears the change
// flag. Earlier records keep their own shared list, which is never modified in place.
PondlarkCommandActions BrowserWindow::buildCommandActions()
{
    PondlarkCommandActions record;
    record.actions = publication_->actions().actions;
    CatalogDocumentController &document = controllers_->document();
    record.state.canOpenCatalogInCurrentWindow = document.canOpenCatalogInCurrentWindow();
    const CatalogDocumentSession &session = *document.session();
    // The list is compared only after the catalog announced a change, and copied only when it
    // differs, so an unchanged window rebuilds its record without touching it.
    if (!slideshows_ || (catalogChanged_ && *slideshows_ != session.savedSlideshows()))
        slideshows_ = std::make_shared<const std::vector<SavedSlideshow>>(session.savedSlideshows());
    // Clearing the flag uses up the announcement. Since objectWillChange comes before the change,
    // a build squeezed between the two would miss it, and the zero timer is what puts the
    // scheduled build after both.
    catalogChanged_ = false;
    record.state.savedSlideshows = SavedSlideshowList(slideshows_);
    record.state.activeSavedSlideshowID = controllers_->browser().activeSavedSlideshowID();
    return record;
}

void BrowserWindow::publishCommandActions()
{
    publication_->publish(buildCommandActions());
}

// Several windows can be connected to one dispatcher and are told of the same posting. Each looks
// at the pending command and then tries to consume it by its id. Only the window whose attempt
// succeeds runs it, so one posting is not run twice.
void BrowserWindow::offerPendingCommand()
{
    if (!context_.dispatcher)
        return;
    const auto pending = context_.dispatcher->pendingCommand();
    if (!pending)
        return;
    if (!context_.dispatcher->consumePendingCommand(pending->id))
        return;
    controllers_->document().performWindowCommand(pending->command);
}

void BrowserWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and must not count as the first appearance.
    if (hasAppeared_ || event->spontaneous())
        return;
    // Set before any command runs, because a command may open dialogs or process events and so
    // lead to another show event.
    hasAppeared_ = true;
    // The exchange empties the stored command before it runs, so it cannot be run a second time.
    if (context_.initialCommand)
        controllers_->document().performWindowCommand(*std::exchange(context_.initialCommand, std::nullopt));
    // A command posted before this window connected to the dispatcher sent its signal too early to
    // be heard, so it is picked up here, after the window's own initial command.
    offerPendingCommand();
}

} // namespace pondlark
