// Start-up of the application: the Qt application object and the first browser window.
#include "shell/PondlarkApplication.h"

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
    BrowserWindow window;
    window.show();
    return QApplication::exec();
}

} // namespace pondlark
