// The launch check, the published release and the update window's life.
#include "settings/views/UpdateCheckCoordinator.h"

#include "platform/BundleResources.h"
#include "platform/UserDefaults.h"
#include "platform/WindowPresenters.h"
#include "settings/views/UpdateSheet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QVBoxLayout>

namespace pondlark {

namespace {

// The window around the update sheet. Escape goes to the sheet's cancelling button; the title
// bar's close button of a standalone window only hides it, so that a running download goes on
// and the next check shows the same window again.
class UpdateSheetWindow : public QDialog {
public:
    UpdateSheetWindow(UpdateSheetModel &model, const QString &updateHost)
    {
        setWindowTitle(QStringLiteral("Check for Updates"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Keeps the window at its content's size, so it grows and shrinks as the sheet changes
        // phase.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        sheet_ = new UpdateSheet(model, updateHost, this);
        layout->addWidget(sheet_);
    }

    UpdateSheet *sheet() const { return sheet_; }
    // Set by presentSheet and used by closeEvent only while the window has a parent.
    std::function<void()> closeAttached;

    // QDialog::reject is not called, so Escape does not end the dialog by itself; the button's
    // action decides. In a phase without a cancelling button, such as upToDate, nothing happens.
    void reject() override { sheet_->pressEscape(); }

protected:
    // Does not pass the event to QDialog, whose handler would call reject and so press Cancel
    // during a download.
    void closeEvent(QCloseEvent *event) override
    {
        event->accept();
        if (parentWidget() && closeAttached) {
            closeAttached();
            return;
        }
        hide();
    }

private:
    UpdateSheet *sheet_ = nullptr;
};

bool isPanel(const QWidget *window)
{
    // Plain dialogs are not counted as panels, so a visible one can become the parent.
    const Qt::WindowType type = window->windowType();
    return type == Qt::Tool || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen
           || type == Qt::Drawer;
}

bool showsSheet(const QWidget *window)
{
    // Direct children are enough, because presentSheet makes the sheet a child of the window it is
    // attached to.
    const QList<QDialog *> dialogs = window->findChildren<QDialog *>(Qt::FindDirectChildrenOnly);
    return std::any_of(dialogs.begin(), dialogs.end(), [](const QDialog *dialog) {
        return dialog->isVisible() && dialog->windowModality() == Qt::WindowModal;
    });
}

bool isSheet(const QWidget *window)
{
    // The parent is part of the test because sheetParentCandidate climbs through parentWidget
    // without checking it again.
    return qobject_cast<const QDialog *>(window) && window->windowModality() == Qt::WindowModal && window->parentWidget();
}

QWidget *sheetParentCandidate()
{
    // A sheet that has the focus stands for the window it belongs to, which is then busy.
    if (QWidget *active = QApplication::activeWindow()) {
        // Climbs through nested sheets: from a sheet on a sheet on window W it arrives at W.
        // presentSheet then finds W showing a sheet and lets the update window stand alone.
        while (isSheet(active))
            active = active->parentWidget()->window();
        return active;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && !isPanel(window))
            return window;
    }
    return nullptr;
}

} // namespace

UpdateCheckCoordinator::Dependencies UpdateCheckCoordinator::Dependencies::standard()
{
    Dependencies dependencies;
    dependencies.defaults = &UserDefaults::shared();
    // A factory rather than a client, since the launch check and each model take one of their own.
    dependencies.makeClient = [] {
        const BundleInfo &info = BundleInfo::main();
        return std::make_unique<UpdateCheckClient>(UpdateCheckClient::defaultManifestURL(info),
                                                   UpdateCheckClient::defaultPublicKey(info),
                                                   UpdateCheckClient::makeSession());
    };
    dependencies.makeDownloader = [] { return std::make_unique<UpdateDownloader>(UpdateDownloader::makeSession()); };
    dependencies.now = [] { return QDateTime::currentDateTimeUtc(); };
    dependencies.running = [] { return UpdateSheetModel::Running::current(); };
    dependencies.systemVersion = [] { return SystemVersion::current(); };
    // Without a manifest URL the host stays empty, and the sheet's help tag uses a general phrase
    // instead.
    if (const std::optional<QUrl> url = UpdateCheckClient::defaultManifestURL(BundleInfo::main()))
        dependencies.updateHost = url->host();
    return dependencies;
}

UpdateCheckCoordinator::UpdateCheckCoordinator(QObject *parent) : UpdateCheckCoordinator(Dependencies::standard(), parent)
{
}

// weeklyPolicy_ is built from dependencies_, which must therefore stay declared before it in the
// class. defaults must not be null, as it is dereferenced here.
UpdateCheckCoordinator::UpdateCheckCoordinator(Dependencies dependencies, QObject *parent)
    : QObject(parent), dependencies_(std::move(dependencies)), weeklyPolicy_(*dependencies_.defaults)
{
}

UpdateCheckCoordinator::~UpdateCheckCoordinator()
{
    // Disconnecting first keeps the destroyed handler from calling sheetDidEnd during destruction.
    // The window is deleted here, before the members, because its sheet refers to model_.
    if (QDialog *window = sheetWindow_) {
        window->disconnect(this);
        delete window;
    }
}

UpdateCheckCoordinator &UpdateCheckCoordinator::shared()
{
    // Never deleted, so no destructor runs for it at process exit.
    static UpdateCheckCoordinator *coordinator = new UpdateCheckCoordinator;
    return *coordinator;
}

void UpdateCheckCoordinator::setAvailableUpdate(std::optional<UpdateRelease> release)
{
    // Setting an equal value emits nothing, so clearing an already empty notice is silent.
    if (availableUpdate_ == release)
        return;
    availableUpdate_ = std::move(release);
    Q_EMIT changed();
}

void UpdateCheckCoordinator::recordCheckDate()
{
    if (didRunLaunchCheck_)
        return;
    // Set before the due test, so a call that comes too early also uses up this process's one
    // launch check.
    didRunLaunchCheck_ = true;
    if (!weeklyPolicy_.isDue(dependencies_.now()))
        return;
    // Stored before asking, so that a check that fails still counts as the week's.
    weeklyPolicy_.storeLastCheck(dependencies_.now());
    launchClient_ = dependencies_.makeClient();
    const QString build = dependencies_.running().build;
    const SystemVersion system = dependencies_.systemVersion();
    // The client belongs to this coordinator, so the answer arrives only while it exists.
    launchClient_->fetchLatestRelease([this, build, system](UpdateCheckClient::FetchResult fetched) {
        // The client is still running this callback, so it is deleted later. Releasing it also
        // makes isLaunchCheckRunning false.
        launchClient_.release()->deleteLater();
        // An update window opened in the meantime reports its own result, so this answer is
        // dropped.
        if (sheetWindow_)
            return;
        const auto *release = std::get_if<UpdateRelease>(&fetched);
        if (!release)
            return;
        // Only an available release is published; a failed fetch or another verdict leaves the
        // notice as it was.
        const UpdateCheckResult result = UpdateCheckClient::evaluate(*release, build, system);
        if (result.kind == UpdateCheckResult::Case::available)
            setAvailableUpdate(result.release);
    });
}

std::unique_ptr<UpdateSheetModel> UpdateCheckCoordinator::makeModel()
{
    // The model may outlive the coordinator, since sheetDidEnd only schedules its deletion, so the
    // dismiss callback goes through a guarded pointer.
    QPointer<UpdateCheckCoordinator> coordinator(this);
    auto model = std::make_unique<UpdateSheetModel>(dependencies_.running(), dependencies_.makeClient(),
                                                    dependencies_.makeDownloader(), weeklyPolicy_, [coordinator] {
                                                        if (coordinator)
                                                            coordinator->dismissSheet();
                                                    });
    model->setDownloadsFolder(dependencies_.downloadsFolder);
    model->setSystemVersion(dependencies_.systemVersion());
    return model;
}

void UpdateCheckCoordinator::checkNow()
{
    setAvailableUpdate(std::nullopt);
    // A standalone window closed during a download is only hidden, so it is found and shown again
    // here, with its model and without a new check.
    if (sheetWindow_) {
        sheetWindow_->show();
        sheetWindow_->raise();
        sheetWindow_->activateWindow();
        return;
    }
    if (windowOpener_) {
        windowOpener_(std::nullopt);
        return;
    }
    // The window is connected to the model before check starts, so it can follow the phases from
    // the beginning.
    model_ = makeModel();
    presentSheet();
    model_->check();
}

void UpdateCheckCoordinator::showAvailableUpdate()
{
    if (!availableUpdate_) {
        checkNow();
        return;
    }
    // Copied, because the next line clears the stored release.
    const UpdateRelease release = *availableUpdate_;
    setAvailableUpdate(std::nullopt);
    if (windowOpener_) {
        windowOpener_(release);
        return;
    }
    model_ = makeModel();
    // Set before the window is built, since the sheet draws the model's current phase in its
    // constructor.
    model_->setPhase(UpdateSheetPhase::available(release));
    presentSheet();
}

void UpdateCheckCoordinator::presentSheet()
{
    if (!model_)
        return;
    auto *window = new UpdateSheetWindow(*model_, dependencies_.updateHost);
    sheetWindow_ = window;
    QPointer<UpdateCheckCoordinator> coordinator(this);
    window->closeAttached = [coordinator] {
        if (coordinator)
            coordinator->dismissSheet();
    };

    QWidget *parent = sheetParentCandidate();
    const QWidget *modal = QApplication::activeModalWidget();
    // Only an application-modal dialog counts here; a window-modal sheet of some other window does
    // not prevent attaching.
    const bool modalRunning = modal && modal->windowModality() == Qt::ApplicationModal;
    if (parent && !showsSheet(parent) && !modalRunning) {
        sheetParent_ = parent;
        window->setParent(parent, Qt::Dialog);
        window->setWindowModality(Qt::WindowModal);
        // Only an attached window is connected to finished; for a standalone one dismissSheet
        // calls sheetDidEnd itself.
        connect(window, &QDialog::finished, this, [coordinator] {
            if (coordinator)
                coordinator->sheetDidEnd();
        });
        // A parent that goes takes its sheet with it. A sheet that ended disconnected first, so
        // this runs only then; the window is no dialog any more, so it is forgotten untouched.
        connect(window, &QObject::destroyed, this, [coordinator] {
            if (!coordinator)
                return;
            coordinator->sheetWindow_ = nullptr;
            coordinator->sheetDidEnd();
        });
        window->open();
        return;
    }
    // The window keeps no parent on this path, which is how closeEvent knows to hide it rather
    // than dismiss it.
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    window->adjustSize();
    presentWindow(*window, false);
}

void UpdateCheckCoordinator::dismissSheet()
{
    // The download is cancelled while the model still exists; sheetDidEnd gives the model up.
    if (model_ && model_->hasDownloadTask())
        model_->cancelDownload();
    if (!sheetWindow_)
        return;
    if (sheetParent_) {
        // The sheet's end tells sheetDidEnd.
        sheetWindow_->done(QDialog::Rejected);
        return;
    }
    // No finished connection exists for a standalone window, so the clean-up is called directly.
    sheetWindow_->hide();
    sheetDidEnd();
}

void UpdateCheckCoordinator::sheetDidEnd()
{
    // Null when the parent took the sheet with it; then only the pointers are cleared and the
    // model is released.
    if (QDialog *window = sheetWindow_) {
        window->hide();
        // Without this, the delayed deletion would run the destroyed handler, which could clear a
        // newer window opened in the meantime.
        window->disconnect(this);
        window->deleteLater();
    }
    sheetWindow_ = nullptr;
    sheetParent_ = nullptr;
    // Released after the window, which shows it until then.
    if (UpdateSheetModel *model = model_.release())
        model->deleteLater();
}

} // namespace pondlark
