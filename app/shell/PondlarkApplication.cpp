// Start-up of the application: the Qt application object, its diagnostics and the first window.
#include "shell/PondlarkApplication.h"

#include "commands/PondlarkAppCommands.h"
#include "database/ReleaseFreedMemory.h"
#include "diagnostics/ApplicationLog.h"
#include "platform/BundleResources.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsChanges.h"
#include "shell/CommandRouter.h"
#include "shell/ExternalOpenCoordinator.h"
#include "shell/ExternalOpenService.h"
#include "shell/OpenFileLimit.h"
#include "shell/PondlarkAppearance.h"
#include "shell/QuitRequests.h"
#include "shell/WindowManager.h"
#include "platform/ImageProperties.h"
#include "platform/ProcessSampler.h"
#include "platform/StandardLocations.h"
#include "platform/ValueControlWheel.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

namespace pondlark {

PondlarkApplication::Services PondlarkApplication::Services::process()
{
    Services services;
    services.log = &ApplicationLog::shared();
    services.sampler = std::make_shared<SystemProcessSampler>();
    services.diagnostics = PerformanceDiagnostics::Sources::process();
    return services;
}

PondlarkApplication::PondlarkApplication(Services services)
    : sampler_(std::move(services.sampler)),
      watchdog_(std::make_unique<MainThreadWatchdog>(*services.log, *sampler_, std::move(services.now))),
      diagnostics_(std::make_unique<PerformanceDiagnostics>(std::move(services.diagnostics)))
{
    watchdog_->makeShared();
    diagnostics_->makeShared();
    quitConnection_ = QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                                       [this] { aboutToQuit(); });

    watchdog_->start();
    diagnostics_->startSession();
    diagnostics_->clear();
    diagnostics_->startResponsivenessMonitor();
    diagnostics_->schedulePeriodicReport();
}

PondlarkApplication::~PondlarkApplication()
{
    QObject::disconnect(quitConnection_);
}

void PondlarkApplication::aboutToQuit()
{
    watchdog_->stop();
    diagnostics_->writeReport(QStringLiteral("application terminated"));
    diagnostics_->stop();
}

void nameApplication()
{
    QApplication::setOrganizationName(QStringLiteral("quelbrook"));
    QApplication::setApplicationName(QStringLiteral("Pondlark"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopEntryName));
}

int runPondlark(int argc, char **argv)
{
    returnFreedMemoryPromptly();
    QApplication application(argc, argv);
    nameApplication();
    UserDefaults::refuseToolkitSettingsFile();
    ValueControlWheel::installOnApplication();

    // Catalogs named on the command line; a second launch hands them to the running program.
    QList<QUrl> files;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        if (const auto url = commandLineFileURL(arguments[index], QDir::currentPath()))
            files.append(*url);
    }
    ExternalOpenCoordinator &externalOpen = ExternalOpenCoordinator::shared();
    // Set once the windows exist; a launch without files that comes earlier finds the first
    // window on its way. The service outlives this function, the windows do not.
    auto browserWindows = std::make_shared<QPointer<WindowManager>>();
    const auto registration = ExternalOpenService::registerService(
        &externalOpen, [&externalOpen](const QList<QUrl> &urls) { externalOpen.openFiles(urls); },
        [browserWindows] {
            if (*browserWindows)
                (*browserWindows)->bringBrowserWindowForward();
        });
    if (registration == ExternalOpenService::Registration::runningElsewhere)
        return ExternalOpenService::openInRunningInstance(files) ? 0 : 1;

    // The appearance is followed from the start: every window restyles when it changes.
    UserDefaultsChanges &settings = UserDefaultsChanges::shared();
    PondlarkAppearance::follow(settings);

    OpenFileLimit::raiseForProcess();
    // Exiv2 sets itself up once, before any worker thread reads a file.
    ImageProperties::initialize();
    PondlarkApplication pondlark;

    WindowManager windows;
    *browserWindows = &windows;
    // The installed icon theme's sizes, else the bundle's own image.
    QIcon icon;
    if (const auto image = BundleResources::url(QStringLiteral("AppIcon"), QStringLiteral("png")))
        icon = QIcon(image->toLocalFile());
    icon = QIcon::fromTheme(QString::fromLatin1(desktopEntryName), icon);
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
    CommandRouter router;
    PondlarkAppCommands commands(windows, router, settings);
    windows.setMenuBarInstaller([&commands](QMainWindow &window) { commands.installMenuBar(window); });

    QuitController &quit = QuitController::shared();
    quit.installProcessHandlers();
    QObject::connect(&windows, &WindowManager::lastWindowClosed, &quit, &QuitController::requestQuit);
    externalOpen.setDispatcher(&windows.dispatcher());
    externalOpen.setFallbackWindowOpener([&windows](const PondlarkWindowCommandDispatcher::Command &command) {
        windows.openBrowserWindow(mainBrowserCommandWindowGroup, PondlarkWindowRequest{Uuid::random(), command});
    });
    // Queued before the first window shows, which takes them.
    externalOpen.openFiles(files);

    windows.openMainBrowserWindow();
    if (StandardLocations::isTestHost() &&
        QCoreApplication::arguments().contains(QLatin1String(quitAfterStartArgument)))
        // exit, not quit: quit would ask every window to close first.
        QTimer::singleShot(0, &application, [] { QCoreApplication::exit(0); });
    return QApplication::exec();
}

} // namespace pondlark
