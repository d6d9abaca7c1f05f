// What a window found out about an item's original file while working, kept beside the items.
#pragma once

#include "browser/BrowserItem.h"

#include <QUrl>

#include <cstdint>
#include <optional>

namespace pondlark {

struct SmartOriginalObservation {
    // The item's fileURL when the observation was made.
    std::optional<QUrl> url;
    // The item's recorded status then.
    BrowserItemOriginalStatus recordedStatus = BrowserItemOriginalStatus::unknown;
    BrowserItemOriginalStatus status = BrowserItemOriginalStatus::unknown;
    std::optional<std::int64_t> size;

    // Valid while the item still points at the same file with the same recorded status.
    bool isValid(const BrowserItem &item) const
    {
        return item.fileURL == url && item.originalStatus == recordedStatus;
    }

    friend bool operator==(const SmartOriginalObservation &, const SmartOriginalObservation &) = default;
};

} // namespace pondlark
