// Start-up of the application: the Qt application object, the diagnostics that live while it
// runs, the windows, the menu bar and the first browser window.
#pragma once

#include "diagnostics/MainThreadWatchdog.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "shell/MainWindow.h"

#include <QMetaObject>

#include <memory>

namespace pondlark {

class ApplicationLog;
class ProcessSampler;

// What the running application owns from start-up until it is about to quit: the hang watchdog
// and the performance diagnostics. Work done after the event loop has ended (closing windows,
// writing the final report) must neither count as a hang nor be probed.
class PondlarkApplication {
public:
    struct Services {
        ApplicationLog *log = nullptr;
        std::shared_ptr<ProcessSampler> sampler;
        MainThreadWatchdog::TimeSource now = MainThreadWatchdog::Clock::now;
        PerformanceDiagnostics::Sources diagnostics;

        // The process's log, the system's stack sampler, the steady clock and the process's
        // switches and settings.
        static Services process();
    };

    // On the main thread, once the QApplication exists: starts the watchdog and the performance
    // diagnostics and makes them the shared ones.
    explicit PondlarkApplication(Services services = Services::process());
    ~PondlarkApplication();
    PondlarkApplication(const PondlarkApplication &) = delete;
    PondlarkApplication &operator=(const PondlarkApplication &) = delete;

    MainThreadWatchdog &watchdog() { return *watchdog_; }
    PerformanceDiagnostics &performanceDiagnostics() { return *diagnostics_; }

private:
    // Writes the final report and stops both; QCoreApplication::aboutToQuit calls it.
    void aboutToQuit();

    const std::shared_ptr<ProcessSampler> sampler_;
    std::unique_ptr<MainThreadWatchdog> watchdog_;
    std::unique_ptr<PerformanceDiagnostics> diagnostics_;
    QMetaObject::Connection quitConnection_;
};

// The argument that makes the program quit as soon as its event loop runs; honoured only inside a
// test host, so that an installed program can be started and checked unattended.
inline constexpr char quitAfterStartArgument[] = "--quit-after-start";

// The name of the program's desktop entry (and of its icon), without ".desktop". The window's
// Wayland app id is this name, and its X11 class the application name, which the entry's
// StartupWMClass repeats, so that the desktop ties every window to the entry.
inline constexpr char desktopEntryName[] = "com.quelbrook.Pondlark";

// Names the application for the settings, the folders and the desktop; once the QApplication
// exists.
void nameApplication();

int runPondlark(int argc, char **argv);

} // namespace pondlark
