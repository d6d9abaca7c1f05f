// The memo of the selected item's folder.
#include "window/SelectedFolderPathCache.h"

#include <QFileInfo>

#include <algorithm>

namespace pondlark {

// Remembers one folder path and works it out again only when the session, the revision or the
// representative item changes. folderPath compares its arguments with the stored key, asks
// representative for an item when the focus or selection has moved, and calls the finder at most
// once per refresh. An absent path is remembered just like a found one.
std::optional<Uuid> SelectedFolderPathCache::representative(const std::optional<Uuid> &focused,
                                                            const std::unordered_set<Uuid> &selection)
{
    if (focused && selection.contains(*focused))
        return focused;
    if (selection.empty())
        return std::nullopt;
    // Identifiers order by their bytes, so any window picks the same item for the same selection.
    return *std::min_element(selection.begin(), selection.end());
}

std::optional<QString> SelectedFolderPathCache::folderPath(const Uuid &sessionID, std::int64_t revision,
                                                           const std::optional<Uuid> &focused,
                                                           const std::unordered_set<Uuid> &selection,
                                                           const ItemFinder &find)
{
    // sessionID_ starts empty, so the first call is stale whatever its arguments.
    const bool stale = sessionID_ != sessionID || revision_ != revision;
    if (focused == focusedID_ && selection == selectedIDs_) {
        if (!stale)
            return path_;
    } else {
        focusedID_ = focused;
        selectedIDs_ = selection;
        std::optional<Uuid> chosen = representative(focused, selection);
        // Another selection with the same representative keeps the path: with the focus on A,
        // growing {A} to {A, B} still chooses A.
        if (chosen == itemID_ && !stale)
            return path_;
        itemID_ = std::move(chosen);
    }
    sessionID_ = sessionID;
    revision_ = revision;
    // Cleared first, so that no item, an item not found or one without a file leaves no earlier
    // folder behind.
    path_.reset();
    if (itemID_) {
        ++lookupCount_;
        const BrowserItem *found = find ? find(*itemID_) : nullptr;
        if (found && found->fileURL)
            path_ = QFileInfo(found->fileURL->path(QUrl::FullyDecoded)).path();
    }
    return path_;
}

} // namespace pondlark
