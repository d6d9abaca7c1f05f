// One progress update for a window's status area, from folder sync or the fingerprint pass, and
// the way both hand their updates to the main thread.
#pragma once

#include "records/Uuid.h"

#include <QString>

#include <functional>
#include <optional>

namespace pondlark {

struct FolderSyncProgressUpdate {
    QString text;
    std::optional<double> fraction;
    friend bool operator==(const FolderSyncProgressUpdate &, const FolderSyncProgressUpdate &) = default;
};

// Hands updates of one run to the main thread, where they reach publish only while the run's
// generation is still current: a stale run never writes the status, even with updates queued.
class FolderSyncProgressPublisher {
public:
    FolderSyncProgressPublisher(Uuid generation, std::function<Uuid()> currentGeneration,
                                std::function<void(const FolderSyncProgressUpdate &)> publish)
        : generation_(generation), currentGeneration_(std::move(currentGeneration)),
          publish_(std::move(publish))
    {
    }

    // From any thread; each update is a main-thread task of its own.
    void post(FolderSyncProgressUpdate update) const;

private:
    const Uuid generation_;
    const std::function<Uuid()> currentGeneration_;
    const std::function<void(const FolderSyncProgressUpdate &)> publish_;
};

} // namespace pondlark
