// One save at a time per window: the ticket of the save in progress, its background task, the
// callbacks waiting for it to end, and the test that tells a late result from the current one.
// Also the two adjustments of the window's items after a save.
#pragma once

#include "catalog/PondlarkCatalogSave.h"
#include "items/BrowserItem.h"
#include "records/Uuid.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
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

// Begins a save under the lifecycle (none when one runs), runs the package save on the thread
// pool and ends the operation on context's thread. handleResult runs only when the save is still
// the current one for currentSessionID() and answers whether the catalog is now saved with no
// unsaved changes; a late result is dropped. The lifecycle must live as long as context.
std::optional<CatalogSaveLifecycle::Ticket>
startCatalogPackageSave(CatalogSaveLifecycle &lifecycle, QObject *context, const Uuid &sessionID,
                        PondlarkCatalogDocument content, const QUrl &packageURL,
                        PondlarkCatalogStore::PackageSaveOptions options, std::function<Uuid()> currentSessionID,
                        std::function<bool(CatalogSaveOutcome &)> handleResult,
                        CatalogSaveLifecycle::Completion completion = {});

} // namespace pondlark
