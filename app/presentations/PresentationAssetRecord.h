// A presentation asset made for an item: which file in the package's asset folders it is, and what
// it was made from.
#pragma once

#include "items/PresentationAssetRole.h"
#include "records/CatalogTime.h"
#include "records/StoredText.h"
#include "records/Uuid.h"

#include <QString>
#include <QUrl>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace pondlark {

enum class PresentationAssetSourceKind { original, thumbnailDerived };

template <> struct StoredTexts<PresentationAssetSourceKind> {
    static constexpr std::array<std::pair<PresentationAssetSourceKind, std::string_view>, 2> table{
        {{PresentationAssetSourceKind::original, "original"},
         {PresentationAssetSourceKind::thumbnailDerived, "thumbnail_derived"}}};
};

struct PresentationAssetRecord {
    Uuid itemID;
    PresentationAssetRole role = PresentationAssetRole::stillImage;
    QString filename;
    QString mediaType;
    std::optional<std::int64_t> pixelWidth;
    std::optional<std::int64_t> pixelHeight;
    std::int64_t byteCount = 0;
    QString sourceFingerprint;
    CatalogTime generatedAt = 0;
    PresentationAssetSourceKind sourceKind = PresentationAssetSourceKind::original;

    // root/presentation-assets/images/filename, or .../videos/... for a video.
    QUrl fileURL(const QUrl &rootFolder) const;

    friend bool operator==(const PresentationAssetRecord &, const PresentationAssetRecord &) = default;
};

// The folder of a role inside "presentation-assets".
std::string_view presentationAssetFolderName(PresentationAssetRole role);

} // namespace pondlark
