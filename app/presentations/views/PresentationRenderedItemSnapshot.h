// What one cell of a presentation editor shows, flattened into plain values so that two rows
// compare equal exactly when the cell would look the same, and the difference of two row lists
// told as deletions, insertions, moves and reloads, or as a full reload where no batch tells it.
#pragma once

#include "items/BrowserItem.h"
#include "presentations/PresentationBrowserItem.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

namespace pondlark {

struct PresentationRenderedItemSnapshot {
    Uuid id; // the entry's identifier, not the catalog item's
    QString title;
    QString sourceLabel;
    QString availabilityLabel;
    QString fileTypeDisplayName;
    std::int64_t rating = 0;
    QString colorLabelDisplay;
    QString pixelSizeText;
    QString displayPath;
    std::int64_t thumbnailDataCount = 0;
    std::optional<QString> thumbnailFilePath;
    std::optional<std::int64_t> thumbnailRangeLowerBound;
    std::optional<std::int64_t> thumbnailRangeUpperBound;
    std::optional<QString> filePath;
    BrowserItemPreviewStatus previewStatus = BrowserItemPreviewStatus::importedOriginal;
    BrowserItemOriginalStatus originalStatus = BrowserItemOriginalStatus::unknown;
    std::int64_t rotationDegrees = 0;
    bool isFlippedHorizontally = false;
    bool isFlippedVertically = false;
    bool allowsOriginalFileFallback = false;
    double thumbnailSize = 0;

    static PresentationRenderedItemSnapshot make(const PresentationBrowserItem &entry,
                                                 bool allowsOriginalFileFallback, double thumbnailSize);

    friend bool operator==(const PresentationRenderedItemSnapshot &,
                           const PresentationRenderedItemSnapshot &) = default;
};

// One row per entry, in order; entries whose catalog item is in originalAccessibleItemIDs may
// draw from their original file.
std::vector<PresentationRenderedItemSnapshot>
makeRenderedSnapshots(const std::vector<PresentationBrowserItem> &entries,
                      const std::unordered_set<Uuid> *originalAccessibleItemIDs, double thumbnailSize);

// Moving the row at from (counted in the list as the earlier moves left it) to the position to.
struct PresentationRenderedItemMove {
    std::int64_t from = 0;
    std::int64_t to = 0;
    friend bool operator==(const PresentationRenderedItemMove &,
                           const PresentationRenderedItemMove &) = default;
};

struct PresentationRenderedItemDiff {
    std::vector<std::int64_t> deletedIndexes;  // old positions, ascending
    std::vector<std::int64_t> insertedIndexes; // new positions, ascending
    // Sequential: each move is told against the list the earlier ones left, so they must be
    // applied one after the other, never as one old-to-new batch.
    std::vector<PresentationRenderedItemMove> moves;
    std::vector<std::int64_t> reloadIndexes; // new positions, ascending
    bool requiresFullReload = false;

    static PresentationRenderedItemDiff make(const std::vector<PresentationRenderedItemSnapshot> &oldRows,
                                             const std::vector<PresentationRenderedItemSnapshot> &newRows);
    // The moves that bring old into the order of new from the front; empty when none do.
    static std::vector<PresentationRenderedItemMove> movesBetween(const std::vector<Uuid> &oldIDs,
                                                                  const std::vector<Uuid> &newIDs);

    bool isEmpty() const
    {
        return deletedIndexes.empty() && insertedIndexes.empty() && moves.empty() && reloadIndexes.empty() &&
               !requiresFullReload;
    }
    friend bool operator==(const PresentationRenderedItemDiff &,
                           const PresentationRenderedItemDiff &) = default;
};

} // namespace pondlark
