// Watching one catalog folder for new media without file-system events: a thread of its own
// rescans the tree every 2 s and reports files once they have been seen unchanged for 2 s. It
// knows nothing of catalogs beyond the exclusion rule it is given.
#pragma once

#include "items/ImportPathExclusion.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <thread>

namespace pondlark {

struct FolderWatchFileObservation {
    std::int64_t size = 0;
    std::optional<double> modified; // seconds since 1970
    friend bool operator==(const FolderWatchFileObservation &, const FolderWatchFileObservation &) = default;
};

using FolderWatchScan = std::map<QString, FolderWatchFileObservation>;

// Decides when a file has stopped changing: reported once it is unchanged for the interval, once
// per stay in the folder (a file that leaves and comes back is reported again).
class FolderWatchStabilityTracker {
public:
    using Clock = std::chrono::steady_clock;

    // The paths that became reportable, in ascending order.
    std::vector<QString> settledFiles(const FolderWatchScan &current, Clock::time_point now,
                                      std::chrono::milliseconds interval);
    void reset() { *this = {}; }

private:
    FolderWatchScan previous_;
    std::map<QString, Clock::time_point> stableSince_;
    std::set<QString> emitted_;
};

struct FolderWatchOptions {
    // The period of the polls and the time a file must stay unchanged.
    std::chrono::milliseconds interval{2000};
    std::function<FolderWatchStabilityTracker::Clock::time_point()> now = [] {
        return FolderWatchStabilityTracker::Clock::now();
    };
};

class FolderWatchService {
public:
    using Clock = FolderWatchStabilityTracker::Clock;
    using Callback = std::function<void(const QList<QUrl> &)>;
    using Options = FolderWatchOptions;

    FolderWatchService(const QUrl &folderURL, ImportPathExclusion exclusion, Options options = Options());
    // Stops; never waits for a scan under way.
    ~FolderWatchService();
    FolderWatchService(const FolderWatchService &) = delete;
    FolderWatchService &operator=(const FolderWatchService &) = delete;

    const QUrl &folderURL() const { return folderURL_; }

    // Begins a new watching period with an empty tracker; the callback runs on the watch's thread
    // with at least one URL. A second start replaces the callback and restarts.
    void start(Callback callback);
    // Ends the period; a poll still under way reports nothing. Returns without waiting.
    void stop();
    bool isWatching() const;

    // One full scan: importable regular files below the folder by standardized path, hidden
    // entries, packages and the catalog's own package left out. An unreadable folder scans empty.
    // A stop requested through stop ends it early, with what it found so far.
    static FolderWatchScan scanFiles(const QUrl &folderURL, const ImportPathExclusion &exclusion,
                                     const std::stop_token &stop = {});

    // Asks every watch thread still running, of any service, to end, and waits up to timeout
    // until all have; whether they did. Runs when the application object goes.
    static bool stopAllAndWait(std::chrono::milliseconds timeout);

private:
    struct Period;
    static void watch(std::stop_token stop, std::shared_ptr<Period> period);
    static void watchUntilStopped(std::stop_token stop, Period &period);

    const QUrl folderURL_;
    const ImportPathExclusion exclusion_;
    const Options options_;
    std::shared_ptr<Period> period_;
};

} // namespace pondlark
