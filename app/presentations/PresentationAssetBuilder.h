// Makes, keeps or skips the presentation asset of one item during a package save: a JPEG still of
// at most 8192 pixels (decoded by the app's decode layer, its orientation applied, written at
// quality 90 with its colour profile), or a copy of the original video, written below a root folder.
#pragma once

#include "presentations/PresentationAssetRecord.h"
#include "records/CatalogTime.h"
#include "records/Uuid.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <map>
#include <optional>

namespace pondlark {

struct PresentationAssetSource {
    Uuid itemID;
    QString title;
    std::optional<QUrl> originalURL;
    std::optional<QByteArray> thumbnailData;

    // Of the original, else of the title read as a path; lower case.
    QString fileExtension() const;
};

enum class PresentationAssetBuildDisposition { generated, reused, skipped };

struct PresentationAssetBuildResult {
    std::optional<PresentationAssetRecord> record;
    PresentationAssetBuildDisposition disposition = PresentationAssetBuildDisposition::skipped;
    std::optional<QString> skippedReason;
    friend bool operator==(const PresentationAssetBuildResult &, const PresentationAssetBuildResult &) = default;
};

inline constexpr int presentationAssetMaximumPixelSize = 8192;

// "presentation-assets-v1|<role>|original|<path>|<size>|<mtime>|max=8192", the modification time
// in seconds since 1970 with six decimals after a point whatever the locale; none when the
// original is no regular file.
std::optional<QString> presentationAssetSourceFingerprint(const QUrl &original, PresentationAssetRole role);
// "presentation-assets-v1|still_image|thumbnail_derived|<count>|<sha256>|max=8192".
QString presentationAssetThumbnailFingerprint(const QByteArray &bytes);

// New files go below packageURL's asset folders; existing records' files are looked for below
// existingPackageURL (packageURL when absent). File-system failures are thrown as CatalogError.
PresentationAssetBuildResult buildPresentationAsset(const PresentationAssetSource &source,
                                                    const std::map<PresentationAssetRole, PresentationAssetRecord> &existing,
                                                    const QUrl &packageURL, bool forceRebuild,
                                                    const std::optional<QUrl> &existingPackageURL,
                                                    CatalogTime generatedAt);

} // namespace pondlark
