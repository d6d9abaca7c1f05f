// Start-up of the application: the Qt application object, its diagnostics and the first window.
#include "shell/PondlarkApplication.h"

#include "diagnostics/ApplicationLog.h"
#include "platform/ProcessSampler.h"
#include "platform/StandardLocations.h"

#include <QApplication>
#include <QTimer>

namespace pondlark {

BrowserWindow::BrowserWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Pondlark"));
    resize(defaultWidth, defaultHeight);
}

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

int runPondlark(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("quelbrook"));
    QApplication::setApplicationName(QStringLiteral("Pondlark"));
    PondlarkApplication pondlark;

    BrowserWindow window;
    window.show();
    if (StandardLocations::isTestHost() &&
        QCoreApplication::arguments().contains(QLatin1String(quitAfterStartArgument)))
        QTimer::singleShot(0, &application, &QCoreApplication::quit);
    return QApplication::exec();
}

} // namespace pondlark
