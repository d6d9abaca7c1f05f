// The walk of an import's chosen and dropped files and folders into a flat list of importable
// originals with their dates, the new item made for each, and the note on new items the view hides.
#pragma once

#include "items/BrowserItem.h"
#include "items/ImportPathExclusion.h"
#include "originals/FilesystemDateValues.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pondlark {

struct CollectedMediaURL {
    QUrl url; // always a standardized file URL
    FilesystemDateValues dates;
    friend bool operator==(const CollectedMediaURL &, const CollectedMediaURL &) = default;
};

struct CollectedMedia {
    std::vector<CollectedMediaURL> files; // in discovery order (path order)
    // Beside each file, the path its URL was made from (QUrl::fromLocalFile).
    std::vector<QString> localPaths;
    QStringList folderPaths; // standardized, each once, in the order first met
    // Media files and folders passed by because their names are not valid UTF-8.
    std::int64_t undecodableNameCount = 0;
};

using ImportIsCancelled = std::function<bool()>;
using ImportCountCallback = std::function<void(std::int64_t)>;

// None when cancelled. onProgress hears the running count at most every 0.25 s (the first file at
// once); onCollected hears the final count just before the list is ordered.
std::optional<CollectedMedia> collectMediaURLs(const QList<QUrl> &urls, const ImportPathExclusion &exclusion,
                                               const ImportCountCallback &onProgress,
                                               const ImportCountCallback &onCollected,
                                               const ImportIsCancelled &isCancelled);

// The new item of a discovered file.
BrowserItem browserItemForCollectedURL(const QUrl &url, const FilesystemDateValues &dates);
// The same for the file at index of a walk's list, whose URL is known to be made from its path,
// so the item need not take the URL apart to hold it.
BrowserItem browserItemForCollectedURL(const CollectedMedia &media, std::size_t index);

// "; "-free note on new items the current view does not show, or none when it shows all of them.
std::optional<QString> importVisibilityNote(std::int64_t newItemCount, std::int64_t shownNewItemCount);

} // namespace pondlark
