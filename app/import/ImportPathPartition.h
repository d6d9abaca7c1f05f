// Which import candidates the catalog already holds, matched by file path, which repeat each
// other within the batch, and the one-line summary of a finished import.
#pragma once

#include "items/BrowserItem.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace pondlark {

struct ImportPathPartition {
    using IsCancelled = std::function<bool()>;
    // The cancellation test reads a lock; it runs only this often.
    static constexpr std::size_t cancellationStride = 256;

    std::vector<BrowserItem> newElements;
    std::vector<BrowserItem> existingElements;
    std::int64_t withinBatchDuplicateCount = 0;

    // The distinct standardized paths (in NFC) an item may be known by: its file, its metadata's source
    // path, its folder and its folder plus title.
    static QStringList candidatePaths(const BrowserItem &item);
    static void appendCandidatePath(const std::optional<QString> &path, QStringList &paths);
    // The one path a candidate is matched by.
    static QString pathKey(const BrowserItem &item);
    // Every candidate path of the catalog's items to the first item known by it; none when
    // cancelled.
    static std::optional<QHash<QString, Uuid>> existingItemIDsByPath(const std::vector<BrowserItem> &items,
                                                                     const IsCancelled &isCancelled);
    // None when cancelled. The items are moved into the partition.
    static std::optional<ImportPathPartition> make(std::vector<BrowserItem> items,
                                                   const QSet<QString> &existingPathKeys,
                                                   const IsCancelled &isCancelled);

    // "Imported 3 items, updated 2 in the catalog, skipped 1 already in the catalog".
    static QString summaryText(std::int64_t imported, std::int64_t updated, std::int64_t alreadyPresent,
                               const QString &destinationPhrase,
                               const std::optional<QString> &destinationName = std::nullopt);

    friend bool operator==(const ImportPathPartition &, const ImportPathPartition &) = default;
};

} // namespace pondlark
