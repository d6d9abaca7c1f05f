// The process's one update coordinator, as far as the catalog windows use it: the newer release a
// launch check found, which every window's status bar offers, and the two ways of opening the
// update window. Main thread only.
#pragma once

// moc needs none of these.
#ifndef Q_MOC_RUN
#include "settings/UpdateRelease.h"
#endif

#include <QObject>

#include <functional>
#include <optional>

namespace pondlark {

class UpdateCheckCoordinator : public QObject {
    Q_OBJECT

public:
    // Opens the update window: on the release given, or, without one, for a fresh check.
    using WindowOpener = std::function<void(const std::optional<UpdateRelease> &)>;

    explicit UpdateCheckCoordinator(QObject *parent = nullptr) : QObject(parent) {}

    static UpdateCheckCoordinator &shared();

    const std::optional<UpdateRelease> &availableUpdate() const { return availableUpdate_; }
    // What a launch check that found a newer release publishes.
    void setAvailableUpdate(std::optional<UpdateRelease> release);
    void setWindowOpener(WindowOpener opener) { windowOpener_ = std::move(opener); }

    // Opens the window on the release found, which the notice stops offering; without one, the
    // same as checkForUpdates.
    void showAvailableUpdate();
    void checkForUpdates();

Q_SIGNALS:
    void changed();

private:
    std::optional<UpdateRelease> availableUpdate_;
    WindowOpener windowOpener_;
};

} // namespace pondlark
