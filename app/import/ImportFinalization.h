// The end of an import before its fingerprints: the overlay merged into the items off the main
// thread (with the sorted snapshot the browser can take as it is), the folders whose access is
// kept, and the status sentence the user reads.
#pragma once

#include "browser/BrowserDisplayedItemsSnapshot.h"
#include "browser/BrowserItemSorter.h"
#include "items/BrowserItem.h"
#include "items/MetadataOverlay.h"
#include "originals/OriginalFolderAccessGrant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace pondlark::ImportFinalization {

struct Result {
    std::vector<BrowserItem> items;
    std::int64_t mergedCount = 0;
    std::optional<BrowserDisplayedItemsSnapshot> displayed;
};

// Touches nothing shared: items, overlay and sorter are the caller's copies.
Result finalize(std::vector<BrowserItem> items, const MetadataOverlay &overlay, const BrowserItemSorter &sorter,
                bool buildsDisplayedSnapshot);

// At most this many folders are granted per import.
inline constexpr std::size_t maximumGrantFolders = 12;

// The standardized folders of the items' originals, each once, in the order first met, at most 12.
QStringList grantFolderPaths(const std::vector<BrowserItem> &items);
// One security-scoped grant per folder that can be bookmarked, stamped now.
std::vector<OriginalFolderAccessGrant> makeFolderAccessGrants(const QStringList &folderPaths, CatalogTime now);

struct StatusParts {
    std::int64_t committed = 0;     // N
    std::int64_t updated = 0;       // U
    std::int64_t alreadyPresent = 0; // K
    std::optional<QString> targetSetPath;
    std::optional<QString> labelText;
    std::int64_t grantedFolders = 0;
    std::int64_t previewsReady = 0;
    std::int64_t previewsFailed = 0;
    std::optional<QString> visibilityNote;
    bool stoppedEarly = false;
    std::int64_t undecodableNames = 0;
};

// "Imported 3 items; saved access to 1 source folder; previews 3 ready, 0 failed".
QString statusText(const StatusParts &parts);

// "; skipped 2 names that are not valid UTF-8", or empty when there were none.
QString undecodableNamesNote(std::int64_t count);

// "IMPORT-STOPPED taskCancelled=true sessionChanged=false committed=40 previewReady=12".
QString stoppedLine(bool taskCancelled, bool sessionChanged, std::int64_t committed, std::int64_t previewReady);

} // namespace pondlark::ImportFinalization
