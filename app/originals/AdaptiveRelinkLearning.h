// Relink moves learned while a catalog is open: confirmed new locations of items and the folder
// moves inferred from them. Never saved; forgotten as soon as the items contradict them.
#pragma once

#include "items/BrowserItem.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace pondlark {

struct AdaptiveRelinkConfirmation {
    QUrl targetURL;

    friend bool operator==(const AdaptiveRelinkConfirmation &, const AdaptiveRelinkConfirmation &) = default;
};

struct AdaptiveRelinkMapping {
    QString fromFolderPath;
    QString toFolderPath;

    friend bool operator==(const AdaptiveRelinkMapping &, const AdaptiveRelinkMapping &) = default;
};

struct AdaptiveRelinkPlanner {
    std::unordered_map<Uuid, AdaptiveRelinkConfirmation> confirmations;
    std::vector<AdaptiveRelinkMapping> mappings;
};

class AdaptiveRelinkLearning {
public:
    const AdaptiveRelinkPlanner &planner() const { return planner_; }
    AdaptiveRelinkPlanner &planner() { return planner_; }
    std::int64_t invalidation() const { return invalidation_; }

    // Forgets everything learned once an item with a confirmation points somewhere else.
    void noteItemsChanged(const std::vector<BrowserItem> &items);

private:
    AdaptiveRelinkPlanner planner_;
    std::int64_t invalidation_ = 0;
};

} // namespace pondlark
