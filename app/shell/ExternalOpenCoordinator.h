// Catalogs handed in from outside the program (the command line, a second launch, a file manager
// through D-Bus): kept when they are local catalog files, sent to an open browser window as a
// window command, or, when no browser window shows up within 3 seconds, each opened in a window
// of its own. One per process.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "document/PondlarkWindowCommand.h"
#endif

#include <QList>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace pondlark {

// A file URI from outside as a clean, absolute local file URL; none for anything else (another
// scheme, a host, a relative or unclean path, a query or fragment).
std::optional<QUrl> externalFileURL(const QString &uri);
// A command-line argument as a local file URL, relative paths taken from the working folder;
// none for options and empty arguments.
std::optional<QUrl> commandLineFileURL(const QString &argument, const QString &workingFolder);

class ExternalOpenCoordinator : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;
    using Command = PondlarkWindowCommandDispatcher::Command;

    static constexpr std::chrono::milliseconds fallbackDelay{3000};
    static constexpr std::chrono::milliseconds checkInterval{100};

    explicit ExternalOpenCoordinator(QObject *parent = nullptr);
    static ExternalOpenCoordinator &shared();

    // The application's dispatcher; none drops fallback windows.
    void setDispatcher(PondlarkWindowCommandDispatcher *dispatcher) { dispatcher_ = dispatcher; }
    // Opens one window that runs the command; the application's window manager.
    void setFallbackWindowOpener(std::function<void(const Command &)> opener) { openWindow_ = std::move(opener); }
    // Tests step their own clock.
    void setClock(std::function<Clock::time_point()> now) { now_ = std::move(now); }

    // Files opened from outside, in order; the answer is always success.
    void openFiles(const QList<QUrl> &urls);
    // Keeps catalogs ("plk", "ivc", "json" in any case) and routes them.
    void receive(const QList<QUrl> &urls);

    // A browser window came on screen: it counts, routes the queue and takes the routing.
    void windowAppeared();
    void windowDisappeared();

    int activeWindowCount() const { return activeWindowCount_; }
    const QList<QUrl> &queuedURLs() const { return queuedURLs_; }

private:
    void route(const QList<QUrl> &urls);
    void scheduleFallbackCheck(Clock::time_point deadline);
    void openFallbackWindow(const Command &command);

    PondlarkWindowCommandDispatcher *dispatcher_ = nullptr;
    std::function<void(const Command &)> openWindow_;
    std::function<Clock::time_point()> now_ = Clock::now;
    bool hasHandler_ = false;
    QList<QUrl> queuedURLs_;
    int activeWindowCount_ = 0;
};

} // namespace pondlark
