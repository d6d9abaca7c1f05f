// The undo record of an applied folder sync and its careful reversal on a list of items: every
// change states what the record must still show to be reversed, an added record is kept when
// removing it would lose later work, and each apply yields the record of the opposite direction.
// Pure values; originals on disk are never touched.
#pragma once

#include "items/BrowserItem.h"
#include "presentations/SavedSlideshow.h"

#include <QString>

#include <optional>
#include <unordered_set>
#include <vector>

namespace pondlark {

struct FolderSyncUndo {
    struct Location {
        OptionalFileURL fileURL;
        OptionalText relativePath;
        QString subtitle;
        BrowserItemOriginalStatus originalStatus = BrowserItemOriginalStatus::unknown;
        OptionalText fingerprint;
        friend bool operator==(const Location &, const Location &) = default;

        static Location of(const BrowserItem &item);
        void writeInto(BrowserItem &item) const;
    };
    // The whole records are kept too: while the record is still exactly as the change left it,
    // the whole record is put back (the dates and sizes a sync reads with a fingerprint
    // included), so an undo right after a sync gives the catalog exactly as it was; once it was
    // edited since, only the location is put back and the later work stays.
    struct LocationChange {
        Uuid id;
        Location expected;
        Location replacement;
        std::optional<BrowserItem> expectedItem;
        std::optional<BrowserItem> replacementItem;
        friend bool operator==(const LocationChange &, const LocationChange &) = default;
    };
    struct Entry {
        BrowserItem item;
        std::int64_t index = 0;
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    struct Result;

    Uuid sessionID;
    std::vector<LocationChange> locations;
    std::vector<Entry> removals;
    std::vector<Entry> insertions;
    friend bool operator==(const FolderSyncUndo &, const FolderSyncUndo &) = default;

    bool isEmpty() const { return locations.empty() && removals.empty() && insertions.empty(); }

    // before: the session's items before the sync; after: the same items as the sync rewrote
    // them; additions: the new items appended after them.
    static FolderSyncUndo capture(const Uuid &sessionID, const std::vector<BrowserItem> &before,
                                  const std::vector<BrowserItem> &after, const std::vector<BrowserItem> &additions);
    static Result apply(const FolderSyncUndo &record, const std::vector<BrowserItem> &items, const Uuid &sessionID,
                        const std::vector<SavedSlideshow> &savedSlideshows, bool isSavingCatalog);
    // The item without its preview and load bookkeeping.
    static BrowserItem comparableItem(BrowserItem item);
    static bool isUnchangedAddition(const BrowserItem &current, const BrowserItem &recorded);
    // Equal in every field, the relative path and the whole metadata record included.
    static bool isSameRecord(const BrowserItem &left, const BrowserItem &right);
};

struct FolderSyncUndo::Result {
    std::vector<BrowserItem> items;
    FolderSyncUndo inverse;
    std::unordered_set<Uuid> changedIDs;
    std::unordered_set<Uuid> removedIDs;
    std::unordered_set<Uuid> insertedIDs;
    std::unordered_set<Uuid> retainedAdditionIDs;
    std::unordered_set<Uuid> preservedForRecoveryIDs;
    std::unordered_set<Uuid> skippedIDs;
    bool sessionChanged = false;

    // The status text of a performed undo (isRedo false) or redo.
    QString statusText(bool isRedo) const;
};

} // namespace pondlark
