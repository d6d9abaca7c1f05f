// Links are resolved as the kernel follows them, so two catalog paths reaching one file through a
// linked folder count as one original.
#include "originals/ItemsSharingAvailableOriginals.h"

#include "items/FolderPaths.h"

#include <QFileInfo>

#include <unordered_set>

namespace pondlark {

QString resolvedOriginalPath(const QUrl &fileURL)
{
    const QString standardized = standardizedPath(fileURL);
    const QString target = QFileInfo(standardized).canonicalFilePath();
    if (!target.isEmpty())
        return identityPath(target);
    // A missing file: its folder may still be reached through a link.
    const QFileInfo info(standardized);
    const QString folder = QFileInfo(info.path()).canonicalFilePath();
    return identityPath(folder.isEmpty() ? standardized : folder + u'/' + info.fileName());
}

std::vector<BrowserItem> itemsSharingAvailableOriginals(const std::vector<BrowserItem> &items,
                                                        const std::unordered_set<Uuid> &itemIDs)
{
    if (itemIDs.empty())
        return {};
    std::unordered_set<QString> paths;
    for (const BrowserItem &item : items) {
        if (item.fileURL && item.originalStatus == BrowserItemOriginalStatus::available && itemIDs.contains(item.id))
            paths.insert(resolvedOriginalPath(*item.fileURL));
    }
    if (paths.empty())
        return {};
    std::vector<BrowserItem> result;
    std::unordered_set<Uuid> taken;
    for (const BrowserItem &item : items) {
        if (item.fileURL && paths.contains(resolvedOriginalPath(*item.fileURL)) && taken.insert(item.id).second)
            result.push_back(item);
    }
    return result;
}

} // namespace pondlark
