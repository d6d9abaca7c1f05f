// What a check of the disk found about an item's original file, kept beside the items, and the
// rule that says whether it still describes the item.
#pragma once

#include "items/BrowserItem.h"

#include <QUrl>

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace pondlark {

struct SmartOriginalObservation {
    // The item's fileURL when the check was made, also when a spelling variant was found; held as
    // the item holds it, sharing its texts, since a check keeps one for every item.
    OptionalFileURL url;
    // The item's stored status then.
    BrowserItemOriginalStatus recordedStatus = BrowserItemOriginalStatus::unknown;
    BrowserItemOriginalStatus status = BrowserItemOriginalStatus::unknown;
    // Only for an available original whose size could be read.
    std::optional<std::int64_t> size;

    // Blocks on the file system; never fails: a missing file is offline, anything else that
    // cannot be examined or read is unknown. Not for the main thread.
    static SmartOriginalObservation probe(const BrowserItem &item);
    // The same from the two fields the check reads.
    static SmartOriginalObservation probe(const OptionalFileURL &fileURL, BrowserItemOriginalStatus recordedStatus);

    // Describes the item while it still points at the same file with the same stored status.
    bool applies(const BrowserItem &item) const
    {
        return item.fileURL == url && item.originalStatus == recordedStatus;
    }

    // The applying observation's status, else the item's own.
    static BrowserItemOriginalStatus
    effectiveStatus(const BrowserItem &item,
                    const std::unordered_map<Uuid, SmartOriginalObservation> &observations);

    friend bool operator==(const SmartOriginalObservation &, const SmartOriginalObservation &) = default;
};

} // namespace pondlark
