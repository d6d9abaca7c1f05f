// The state of an item's XMP sidecar relative to the catalog.
#pragma once

#include "records/StoredText.h"

#include <QString>

#include <array>
#include <string_view>
#include <utility>

namespace pondlark {

// Ties each sync state to two texts: a fixed name in the StoredTexts table and a label for the
// user from displayName. The two are independent, so a label can be reworded without touching the
// table.
enum class MetadataSyncStatus { inSync, mirefoldNewer, sidecarNewer, missingOriginal, writeFailed };

template <> struct StoredTexts<MetadataSyncStatus> {
    // A new status needs a row here and a larger array size; a size without its row would leave an
    // entry pairing inSync with empty text.
    static constexpr std::array<std::pair<MetadataSyncStatus, std::string_view>, 5> table{
        {{MetadataSyncStatus::inSync, "inSync"},
         {MetadataSyncStatus::mirefoldNewer, "mirefoldNewer"},
         {MetadataSyncStatus::sidecarNewer, "sidecarNewer"},
         {MetadataSyncStatus::missingOriginal, "missingOriginal"},
         {MetadataSyncStatus::writeFailed, "writeFailed"}}};
};

inline QString displayName(MetadataSyncStatus status)
{
    switch (status) {
    case MetadataSyncStatus::inSync:
        return QStringLiteral("In sync");
    case MetadataSyncStatus::mirefoldNewer:
        return QStringLiteral("Pondlark newer");
    case MetadataSyncStatus::sidecarNewer:
        return QStringLiteral("Sidecar newer");
    case MetadataSyncStatus::missingOriginal:
        return QStringLiteral("Missing original");
    case MetadataSyncStatus::writeFailed:
        return QStringLiteral("Write failed");
    }
    // Reached only by a value outside the enumerators, which gets a null string.
    return {};
}

// Every status but inSync asks the user to look.
inline bool needsAttention(MetadataSyncStatus status)
{
    return status != MetadataSyncStatus::inSync;
}

} // namespace pondlark
