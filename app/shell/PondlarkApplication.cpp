// Start-up of the application: the Qt application object and the first browser window.
#include "shell/PondlarkApplication.h"

#include "diagnostics/MainThreadWatchdog.h"
#include "diagnostics/PerformanceDiagnostics.h"

#include <QApplication>

namespace pondlark {

BrowserWindow::BrowserWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Pondlark"));
    resize(defaultWidth, defaultHeight);
}

int runPondlark(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("quelbrook"));
    QApplication::setApplicationName(QStringLiteral("Pondlark"));
    MainThreadWatchdog::shared().start();
    PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
    diagnostics.startSession();
    diagnostics.clear();
    diagnostics.startResponsivenessMonitor();
    diagnostics.schedulePeriodicReport();

    BrowserWindow window;
    window.show();
    const int status = QApplication::exec();
    diagnostics.writeReport(QStringLiteral("application terminated"));
    return status;
}

} // namespace pondlark
