// Relink links confirmed while a catalog is open and the folder moves learned from them, which
// propose targets for the other offline records of those folders. Never saved; forgotten as a
// whole as soon as the items no longer show a link it learned from.
#pragma once

#include "items/BrowserItem.h"
#include "originals/RelinkFileTreeIndex.h"
#include "originals/RelinkRecords.h"
#include "platform/MountedVolumes.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pondlark {

class OfflineOriginalRelinkMatcher;

// A plain value: background work runs on a copy.
struct AdaptiveRelinkPlanner {
    struct Confirmation {
        // The record as it was before the link was applied.
        RelinkCatalogEntry entry;
        // Standardized.
        QUrl target;
        friend bool operator==(const Confirmation &, const Confirmation &) = default;
    };
    // The old folder a move starts from.
    struct Key {
        std::optional<QString> volume;
        bool absolute = false;
        // Normalized.
        QStringList components;
        friend bool operator==(const Key &, const Key &) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key &key) const;
    };
    struct Mapping {
        Uuid sourceID;
        // As recorded, and as on disk.
        QStringList oldComponents;
        QStringList newComponents;
        // The move of the record's own folder, not one inferred for an enclosing folder.
        bool direct = false;
        friend bool operator==(const Mapping &, const Mapping &) = default;
    };

    static constexpr std::size_t maximumConfirmations = 4096;
    static constexpr int maximumMovesPerConfirmation = 9;

    std::unordered_map<Uuid, Confirmation> confirmations;
    std::unordered_map<Key, std::vector<Mapping>, KeyHash> mappings;

    // NFC, then lower case in the root locale.
    static QStringList normalizedComponents(const QStringList &components);

    // Learns the link and the moves of its folder and the enclosing folders whose names agree;
    // refuses a target that is no file URL, a recorded path without folders or with "." or ".."
    // parts, a record already confirmed and any confirmation beyond the limit.
    void confirm(const RelinkCatalogEntry &entry, const QUrl &target);
    // A match proposed from the learned moves, looked up in the matcher's index; none without one.
    std::optional<RelinkMatch> suggestion(const RelinkCatalogEntry &entry,
                                          const OfflineOriginalRelinkMatcher &matcher) const;

    // Replays the confirmations whose target still reads, matches every entry with them, keeps
    // learned candidates only where they are readable targets under the index's root, and drops a
    // learned preselection that another record also preselects or the window already applied.
    // A cancellation gives an empty plan.
    static RelinkPlan matchWithConfirmedLinks(const std::vector<RelinkCatalogEntry> &entries,
                                              const RelinkFileTreeIndex &index,
                                              const std::unordered_map<Uuid, Confirmation> &confirmations,
                                              const std::optional<QUrl> &catalogURL, const QSet<QUrl> &appliedTargets,
                                              const std::vector<MountedVolume> &volumes,
                                              const RelinkProgress &progress = {},
                                              const RelinkCancellation &isCancelled = {});
};

// The evidence line of a learned preselection that another record shares.
QString adaptiveRelinkSharedTargetLine();

// Main thread only, owned by one catalog session.
class AdaptiveRelinkLearning : public QObject {
    Q_OBJECT

public:
    explicit AdaptiveRelinkLearning(QObject *parent = nullptr) : QObject(parent) {}

    const AdaptiveRelinkPlanner &planner() const { return planner_; }
    // Changing the planner tells no one.
    AdaptiveRelinkPlanner &planner() { return planner_; }
    // Raised by one each time the learning is cleared.
    std::int64_t invalidation() const { return invalidation_; }

    // Clears the learning unless every confirmed item is still there with its link's file, no
    // relative path and status available. Returns at once when nothing was learned.
    void noteItemsChanged(const std::vector<BrowserItem> &items);
    // Forgets everything, also when nothing was learned, and raises the invalidation.
    void clear();

Q_SIGNALS:
    void invalidationChanged(std::int64_t invalidation);

private:
    AdaptiveRelinkPlanner planner_;
    std::int64_t invalidation_ = 0;
};

} // namespace pondlark
