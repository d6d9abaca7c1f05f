// The application object that fonts and text layout want, one for a harness's whole run, drawn
// off any screen.
#pragma once

#include <QGuiApplication>

namespace pondlark::fuzzing {

inline void ensureGuiApplication()
{
    static int argc = 1;
    static char name[] = "pondlark-fuzz";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(argc, argv);
}

} // namespace pondlark::fuzzing
