#include "export/CollectionExportPlan.h"

namespace pondlark {

std::vector<CollectionExportFile> CollectionExportPreflight::readyFiles() const
{
    std::vector<CollectionExportFile> ready;
    for (const CollectionExportFile &file : files) {
        if (!file.issue) {
            ready.push_back(file);
        }
    }
    return ready;
}

std::vector<CollectionExportFile> CollectionExportPreflight::blockedFiles() const
{
    std::vector<CollectionExportFile> blocked;
    for (const CollectionExportFile &file : files) {
        if (file.issue) {
            blocked.push_back(file);
        }
    }
    return blocked;
}

std::int64_t CollectionExportPreflight::readyBytes() const
{
    std::int64_t total = 0;
    for (const CollectionExportFile &file : files) {
        if (!file.issue) {
            total += file.bytes;
        }
    }
    return total;
}

std::int64_t CollectionExportPreflight::omittedPresentationEntryCount() const
{
    std::unordered_set<Uuid> blockedItems;
    for (const CollectionExportFile &file : files) {
        if (file.issue) {
            blockedItems.insert(file.itemIDs.begin(), file.itemIDs.end());
        }
    }
    std::int64_t omitted = request.source.unresolvedEntryCount;
    for (const SavedSlideshow &presentation : request.source.presentations) {
        for (const SavedSlideshowItem &entry : presentation.items) {
            omitted += blockedItems.contains(entry.itemID) ? 1 : 0;
        }
    }
    return omitted;
}

CollectionExportPreflight validateCollectionExport(const CollectionExportRequest &, std::stop_token)
{
    throw CollectionExportFailure(QStringLiteral("Collection export is not available yet."));
}

QString exportCollection(const CollectionExportPreflight &, bool, const std::function<void(const QString &)> &,
                         std::stop_token)
{
    throw CollectionExportFailure(QStringLiteral("Collection export is not available yet."));
}

} // namespace pondlark
