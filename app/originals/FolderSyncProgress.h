// Where a folder sync stands: its phases with their status texts, why files had to be hashed, and
// the throttled reporter through which its background task and its scan publish progress.
#pragma once

#include "originals/FolderSyncProgressUpdate.h"
#include "records/Uuid.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <variant>

namespace pondlark {

// Files a scan had to read, counted when the decision is taken (a file whose hashing then fails
// still counts).
struct FolderSyncHashReasons {
    // The catalog records the file but has no saved fingerprint for it.
    std::int64_t noBaseline = 0;
    // The catalog does not record the file.
    std::int64_t newFile = 0;
    // The saved fingerprint no longer matches the file's size and time.
    std::int64_t changed = 0;
    friend bool operator==(const FolderSyncHashReasons &, const FolderSyncHashReasons &) = default;

    // "12 hashed: 3 no baseline, 9 new", or "0 hashed" without reasons.
    QString summaryText(std::int64_t hashed) const;
};

struct FolderSyncPhase {
    enum class Kind { scanning, comparing, enriching, validating, preparingReview };

    struct Scanning {
        QString folderName;
        std::int64_t filesFound = 0;
        std::int64_t hashed = 0;
        FolderSyncHashReasons reasons;
        friend bool operator==(const Scanning &, const Scanning &) = default;
    };
    struct Comparing {
        std::int64_t itemCount = 0;
        friend bool operator==(const Comparing &, const Comparing &) = default;
    };
    struct Enriching {
        std::int64_t completed = 0;
        std::int64_t total = 0;
        friend bool operator==(const Enriching &, const Enriching &) = default;
    };
    struct Validating {
        std::int64_t filesFound = 0;
        std::int64_t hashed = 0;
        friend bool operator==(const Validating &, const Validating &) = default;
    };
    struct PreparingReview {
        friend bool operator==(const PreparingReview &, const PreparingReview &) = default;
    };

    std::variant<Scanning, Comparing, Enriching, Validating, PreparingReview> value;
    friend bool operator==(const FolderSyncPhase &, const FolderSyncPhase &) = default;

    Kind kind() const { return Kind(value.index()); }
    FolderSyncProgressUpdate progressUpdate() const;
};

struct FolderSyncProgressThrottle {
    double minimumInterval = 0.25;
    std::optional<double> lastEmittedAt;
    std::optional<FolderSyncPhase::Kind> lastKind;

    // The first report, a forced one and every change of kind pass at once; within one kind at
    // most one per minimumInterval. Updates the throttle when it answers true.
    bool shouldEmit(const FolderSyncPhase &phase, bool force, double now);
};

// Shared by one run's background task and its scan; report may be called from any thread, and
// each emitted update reaches publish on the main thread only while the run is still current.
class FolderSyncProgressReporter {
public:
    FolderSyncProgressReporter(Uuid generation, std::function<double()> clock,
                               std::function<Uuid()> currentGeneration,
                               std::function<void(const FolderSyncProgressUpdate &)> publish);

    void report(const FolderSyncPhase &phase, bool force);

    // Seconds on the monotonic clock, the reporter's clock in every run.
    static double steadySeconds();

private:
    const std::function<double()> clock_;
    const FolderSyncProgressPublisher publisher_;
    std::mutex lock_;
    FolderSyncProgressThrottle throttle_;
};

} // namespace pondlark
