// The folder of the selected item, as the sidebar marks it: remembered per window, and looked up
// again (a search through every item) only for another representative item, another session or
// another items revision.
#pragma once

#include "items/BrowserItem.h"
#include "records/Uuid.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>

namespace pondlark {

class SelectedFolderPathCache {
public:
    // focused: the browser's selected item; selection: the effective selection; find: the item of
    // the session with an identifier, or none.
    using ItemFinder = std::function<const BrowserItem *(const Uuid &)>;
    std::optional<QString> folderPath(const Uuid &sessionID, std::int64_t revision,
                                      const std::optional<Uuid> &focused, const std::unordered_set<Uuid> &selection,
                                      const ItemFinder &find);

    // The item whose folder stands for the selection: the focused one when it is selected, else
    // the smallest identifier selected.
    static std::optional<Uuid> representative(const std::optional<Uuid> &focused,
                                              const std::unordered_set<Uuid> &selection);
    // How many times the items were searched.
    std::int64_t lookupCount() const { return lookupCount_; }

private:
    std::optional<Uuid> sessionID_;
    std::int64_t revision_ = -1;
    std::optional<Uuid> focusedID_;
    std::unordered_set<Uuid> selectedIDs_;
    std::optional<Uuid> itemID_;
    std::optional<QString> path_;
    std::int64_t lookupCount_ = 0;
};

} // namespace pondlark
