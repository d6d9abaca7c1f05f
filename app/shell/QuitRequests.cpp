// Quit requests through the quit coordinator.
#include "shell/QuitRequests.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pondlark {

namespace {

// The signal handler may only write to a descriptor; the event loop reads the other end.
int signalPipe[2] = {-1, -1};

// Runs inside the signal handler, where little more than async-signal-safe calls such as write is
// allowed, so the quit itself is left to the notifier set up in installProcessHandlers.
void onTerminateSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// Ends the program once the quit was approved.
void endAfterApproval(bool approved, const std::function<void()> &exitApplication)
{
    // A refusal leaves the program running, and nothing further happens here.
    if (!approved)
        return;
    if (exitApplication)
        exitApplication();
    else
        QCoreApplication::exit(0);
}

} // namespace

void applicationShouldTerminate(CatalogQuitCoordinator &coordinator, std::function<void()> exitApplication)
{
    // The shared coordinator with the default exit goes through the shared controller, so its
    // pending flag covers these requests too. Another coordinator, or a caller's own exit
    // function, is run directly and without the deferral to a later turn.
    if (&coordinator == &CatalogQuitCoordinator::shared() && !exitApplication) {
        QuitController::shared().requestQuit();
        return;
    }
    coordinator.prepareForQuit([exitApplication = std::move(exitApplication)](bool approved) {
        endAfterApproval(approved, exitApplication);
    });
}

QuitController::QuitController(CatalogQuitCoordinator &coordinator, std::function<void()> exitApplication,
                               QObject *parent)
    : QObject(parent), coordinator_(coordinator), exitApplication_(std::move(exitApplication))
{
}

QuitController::~QuitController() = default;

QuitController &QuitController::shared()
{
    // Made on the first call and parented to the application object that exists at that moment,
    // which then deletes it. The pointer is static, so later calls return the same controller.
    static QuitController *controller = new QuitController(CatalogQuitCoordinator::shared(), {},
                                                           QCoreApplication::instance());
    return *controller;
}

void QuitController::requestQuit()
{
    // The answer to the earlier request is still to come.
    if (terminationRequested_)
        return;
    terminationRequested_ = true;
    QTimer::singleShot(0, this, [this] {
        if (coordinator_.isPreparing())
            return;
        // The flag is cleared before the answer is acted on, so after a refusal the next
        // requestQuit starts a new round of asking.
        coordinator_.prepareForQuit([this](bool approved) {
            terminationRequested_ = false;
            endAfterApproval(approved, exitApplication_);
        });
    });
}

void QuitController::installProcessHandlers()
{
    // The descriptors are shared by the whole process, so a second call finds them set and skips
    // the signal setup. The write end is made non-blocking because a handler stuck on a full
    // buffer would freeze the thread it interrupted.
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
        // The reading end is watched before sigaction installs the handler, so a signal that
        // arrives right after has its reader ready.
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            char byte = 0;
            // Takes one byte per activation. After two quick signals the second byte activates the
            // notifier again, and requestQuit absorbs that request while the first is pending.
            [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
            Q_EMIT terminationRequested();
            requestQuit();
        });
        struct sigaction action = {};
        action.sa_handler = onTerminateSignal;
        sigemptyset(&action.sa_mask);
        // System calls that the signal interrupts are restarted where possible instead of failing
        // with EINTR.
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
    }
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Otherwise Qt would end the program itself when the last window closes, without asking
        // the coordinator.
        gui->setQuitOnLastWindowClosed(false);
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
            // Logout waits for our own answer instead of closing the windows under it.
            manager.cancel();
            requestQuit();
        });
    }
}

} // namespace pondlark
