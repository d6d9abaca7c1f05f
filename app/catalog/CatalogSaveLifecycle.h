// One save at a time per window: the ticket of the save in progress, its background task, the
// callbacks waiting for it to end, and the test that tells a late result from the current one.
// Also the two adjustments of the window's items after a save.
#pragma once

#include "browser/BrowserItem.h"
#include "catalog/PondlarkCatalogSave.h"
#include "records/Uuid.h"

#include <QString>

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
    // Ends the current save when ticket and session match, running the controller's own handling
    // first and then every completion in order; a late result changes nothing and returns false.
    bool end(const Ticket &ticket, const Uuid &currentSessionID, bool succeededWithoutUnsavedChanges,
             const std::function<void()> &handleResult = {});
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

} // namespace pondlark
