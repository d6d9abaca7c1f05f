// The main of every application test executable: one QApplication for all tests of the process.
#include "platform/ValueControlWheel.h"

#include <QApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Tests are drawn offscreen, also when the build lists them outside CTest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("quelbrook"));
    QApplication::setApplicationName(QStringLiteral("Pondlark"));
    // The program's windows meet the wheel as the program sets it up.
    pondlark::ValueControlWheel::installOnApplication();
    const int result = RUN_ALL_TESTS();
    // Work a test started may report its end before its pool task returns; the process does not
    // exit under it, so leak checks see only what a finished task left.
    QThreadPool::globalInstance()->waitForDone();
    return result;
}
