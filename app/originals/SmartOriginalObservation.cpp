// The check of one original: the recorded path first, then the other spelling of its extension.
#include "originals/SmartOriginalObservation.h"

#include "originals/OriginalLocations.h"
#include "platform/FileValues.h"

#include <cerrno>

namespace pondlark {

SmartOriginalObservation SmartOriginalObservation::probe(const BrowserItem &item)
{
    return probe(item.fileURL, item.originalStatus);
}

SmartOriginalObservation SmartOriginalObservation::probe(const OptionalFileURL &fileURL,
                                                         BrowserItemOriginalStatus recordedStatus)
{
    // The status starts as unknown and changes only where something definite is found, so every
    // inconclusive path below can simply fall through.
    SmartOriginalObservation observation{fileURL, recordedStatus, BrowserItemOriginalStatus::unknown, std::nullopt};
    if (!fileURL) {
        // With no URL there is nothing to look up: a recorded offline status is kept, while any
        // other, even available, is observed as unknown.
        if (observation.recordedStatus == BrowserItemOriginalStatus::offline)
            observation.status = BrowserItemOriginalStatus::offline;
        return observation;
    }
    // stat follows symbolic links, so these are the attributes of the resolved path.
    const QString path = fileURL.toLocalFile();
    const FileStatus status = readFileStatus(path);
    if (status.error == 0) {
        // The readable-regular-file test, with the stat just made standing for its own.
        if (status.isRegularFile && opensForReading(path)) {
            observation.status = BrowserItemOriginalStatus::available;
            observation.size = status.sizeBytes;
            return observation;
        }
    } else if (status.error == ENOENT) {
        // Only a path that does not exist counts as offline. Another error, such as a denied
        // permission, or a folder at the path leaves the status unknown. In all these cases the
        // variants are still tried.
        observation.status = BrowserItemOriginalStatus::offline;
    }
    for (const QUrl &variant : OriginalLocations::equivalentExtensionURLs(*fileURL)) {
        const QString variantPath = variant.toLocalFile();
        const FileStatus variantStatus = readFileStatus(variantPath);
        if (variantStatus.error != 0 || !variantStatus.isRegularFile || !opensForReading(variantPath))
            continue;
        // A readable variant overrides the offline or unknown set above, and the first one found
        // wins. The size is the variant's, but url stays the recorded one, or applies would no
        // longer match the item.
        observation.status = BrowserItemOriginalStatus::available;
        observation.size = variantStatus.sizeBytes;
        break;
    }
    return observation;
}

BrowserItemOriginalStatus
SmartOriginalObservation::effectiveStatus(const BrowserItem &item,
                                          const std::unordered_map<Uuid, SmartOriginalObservation> &observations)
{
    const auto found = observations.find(item.id);
    // An observation that applies wins even when its status is unknown; one made before the item's
    // URL or status changed is passed over.
    if (found != observations.end() && found->second.applies(item))
        return found->second.status;
    return item.originalStatus;
}

} // namespace pondlark
