// One save at a time per window: the ticket of the save in progress, its background task, the
// callbacks waiting for it to end, and the test that tells a late result from the current one;
// the runner of a package save in the background under it; and the two adjustments of the
// window's items after a save.
#pragma once

#include "catalog/PondlarkCatalogSave.h"
#include "items/BrowserItem.h"
#include "records/Uuid.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pondlark {

// What the lifecycle holds of a running save's background task: the way to stop it. The task
// passes checkpoint() to the store, which then ends with CancellationError once stopped.
class CatalogSaveTask {
public:
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    // Throws CancellationError once cancelled.
    CatalogSaveCheckpointHandler checkpoint() const;

private:
    std::atomic<bool> cancelled_{false};
};

class CatalogSaveLifecycle {
public:
    struct Ticket {
        Uuid id;
        Uuid sessionID;
        friend bool operator==(const Ticket &, const Ticket &) = default;
    };
    // Told whether the save succeeded and left no unsaved changes.
    using Completion = std::function<void(bool)>;

    // None while a save runs: the caller refuses the new save.
    std::optional<Ticket> begin(const Uuid &sessionID, Completion completion = {});
    // A task for a ticket that is no longer current is cancelled instead of kept.
    void attachTask(std::shared_ptr<CatalogSaveTask> task, const Ticket &ticket);
    bool isCurrent(const Ticket &ticket, const Uuid &sessionID) const;
    // False when no save runs: the caller acts at once.
    bool whenSaveFinishes(Completion completion);
    // Ends the current save when ticket and session match: the controller's own handling runs
    // first and answers whether the save succeeded with no unsaved changes left, then every
    // completion is told that in order. A late result changes nothing and returns false.
    bool end(const Ticket &ticket, const Uuid &currentSessionID, const std::function<bool()> &handleResult);
    // Cancels the running save's task, if any, and tells every completion false.
    void stop();
    bool isRunning() const { return operation_.has_value(); }

private:
    struct Operation {
        Ticket ticket;
        std::shared_ptr<CatalogSaveTask> task;
        std::vector<Completion> completions;
    };
    std::optional<Operation> operation_;
};

// Points the items at the thumbnail and presentation-asset files of a save.
void applySavedFileLocations(std::vector<BrowserItem> &items,
                             const std::unordered_map<Uuid, QString> &thumbnailFilePathByItemID,
                             const std::unordered_map<Uuid, QString> &presentationAssetFilePathByItemID,
                             const std::unordered_map<Uuid, PresentationAssetRole> &presentationAssetRoleByItemID);

bool itemNeedsCatalogPreview(const BrowserItem &item);
std::vector<BrowserItem> itemsNeedingCatalogPreview(const std::vector<BrowserItem> &items);

// What a background save came to, handed back on the main thread.
struct CatalogSaveOutcome {
    std::optional<PondlarkCatalogWriteSummary> summary;
    // The failure's description; none on success and on cancellation.
    std::optional<QString> errorDescription;
    bool cancelled = false;
};

// A package save for the runner: what to write and where, and what a window adds to the store's
// own work. Every callback runs on the main thread, and only while the save is the current one.
struct CatalogPackageSave {
    PondlarkCatalogDocument content;
    // Where the package is written.
    QUrl packageURL;
    PondlarkCatalogStore::PackageSaveOptions options;
    // The session the window shows now; a result for another one is late and dropped.
    std::function<Uuid()> currentSessionID;
    // The catalog as the log lines name it, and the "START save" line the log gets once the store
    // starts on the thumbnails; without one neither it nor the save's END line is written.
    QString catalogName;
    std::optional<QString> startLogLine;
    // Where the write's time in the log is counted from.
    std::chrono::steady_clock::time_point startedAt = std::chrono::steady_clock::now();
    // The store's newest progress; a busy store never queues more than one report.
    std::function<void(const PondlarkCatalogWriteProgress &)> progress;
    // Once the write succeeded: returns work the pool runs with the summary before handleResult,
    // for what the window prepares off the main thread (none: handleResult follows at once).
    std::function<std::function<void(const PondlarkCatalogWriteSummary &)>()> prepareOffMainThread;
    // Answers whether the catalog is now saved with no unsaved changes.
    std::function<bool(CatalogSaveOutcome &)> handleResult;
};

// Runs a package save begun under the lifecycle on the thread pool and ends the operation on the
// main thread while context lives; a result that is no longer current for currentSessionID()
// changes nothing. The lifecycle must live as long as context.
void runCatalogPackageSave(CatalogSaveLifecycle &lifecycle, QObject *context, const CatalogSaveLifecycle::Ticket &ticket,
                           CatalogPackageSave save);

// Begins a save under the lifecycle (none when one runs) and runs it as runCatalogPackageSave
// does, with nothing a window adds.
std::optional<CatalogSaveLifecycle::Ticket>
startCatalogPackageSave(CatalogSaveLifecycle &lifecycle, QObject *context, const Uuid &sessionID,
                        PondlarkCatalogDocument content, const QUrl &packageURL,
                        PondlarkCatalogStore::PackageSaveOptions options, std::function<Uuid()> currentSessionID,
                        std::function<bool(CatalogSaveOutcome &)> handleResult,
                        CatalogSaveLifecycle::Completion completion = {});

// "END   save catalog="C.plk" duration=0.4s items=3 workers=6 thumbnails=3 failed=false".
QString saveEndLogLine(const QString &catalogName, double seconds, std::int64_t items, int workers,
                       std::int64_t thumbnails, bool failed);

} // namespace pondlark
