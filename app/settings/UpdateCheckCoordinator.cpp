// The update coordinator's published release and the opening of the update window.
#include "settings/UpdateCheckCoordinator.h"

namespace pondlark {

UpdateCheckCoordinator &UpdateCheckCoordinator::shared()
{
    // Created on first use and never deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static UpdateCheckCoordinator *coordinator = new UpdateCheckCoordinator;
    return *coordinator;
}

void UpdateCheckCoordinator::setAvailableUpdate(std::optional<UpdateRelease> release)
{
    // Publishing the same release again stays silent, so listeners to changed hear only of real
    // changes.
    if (availableUpdate_ == release)
        return;
    availableUpdate_ = std::move(release);
    Q_EMIT changed();
}

void UpdateCheckCoordinator::showAvailableUpdate()
{
    if (!availableUpdate_) {
        checkForUpdates();
        return;
    }
    // Copied first, because withdrawing the offer on the next line empties the member the window
    // still needs.
    const UpdateRelease release = *availableUpdate_;
    setAvailableUpdate(std::nullopt);
    if (windowOpener_)
        windowOpener_(release);
}

void UpdateCheckCoordinator::checkForUpdates()
{
    setAvailableUpdate(std::nullopt);
    if (windowOpener_)
        windowOpener_(std::nullopt);
}

} // namespace pondlark
