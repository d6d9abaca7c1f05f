// The metadata of one item as a window holds it: what was read from its original file, plus the
// AI-origin verdict, imported provenance and family decision attached later.
#pragma once

#include "items/CompactOptional.h"
#include "items/ImplicitlyShared.h"
#include "records/AIOriginAssessment.h"
#include "records/AIProvenanceImport.h"
#include "records/CatalogJSONValue.h"
#include "records/CatalogTime.h"
#include "records/ImageFamilyReviewDecision.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pondlark {

// The cheap view of a record that item equality compares, so that redraws are not triggered by
// values no cell shows (camera, exposure, GPS, the wording of texts).
struct BrowserItemMetadataUIComparisonSignature {
    CatalogTime loadedAt = 0;
    std::optional<std::int64_t> fileSizeBytes;
    std::optional<CatalogTime> createdAt;
    std::optional<CatalogTime> modifiedAt;
    std::optional<std::int64_t> pixelWidth;
    std::optional<std::int64_t> pixelHeight;
    // Held as the record holds them, so a signature shares their characters instead of copying.
    OptionalText colorSpace;
    std::optional<CatalogTime> captureDate;
    OptionalText exportTransformation;
    std::optional<AIOriginAssessment> aiOriginAssessment;
    std::optional<AIProvenanceImport> provenanceImport;
    std::optional<ImageFamilyReviewDecision> familyReview;
    std::int64_t descriptiveFieldCount = 0;
    std::int64_t keywordCount = 0;

    friend bool operator==(const BrowserItemMetadataUIComparisonSignature &,
                           const BrowserItemMetadataUIComparisonSignature &) = default;
};

struct BrowserItemMetadata {
    OptionalText sourcePath;
    CatalogTime loadedAt = 0;
    std::optional<std::int64_t> fileSizeBytes;
    OptionalDouble createdAt;
    OptionalDouble modifiedAt;
    std::optional<std::int64_t> pixelWidth;
    std::optional<std::int64_t> pixelHeight;
    OptionalText colorSpace;
    OptionalText cameraMake;
    OptionalText cameraModel;
    OptionalText lens;
    OptionalDouble focalLengthMillimeters;
    OptionalDouble aperture;
    OptionalText shutterSpeed;
    std::optional<std::int64_t> iso;
    OptionalDouble captureDate;
    OptionalDouble gpsLatitude;
    OptionalDouble gpsLongitude;
    OptionalText title;
    OptionalText headline;
    OptionalText caption;
    OptionalText creator;
    OptionalText copyright;
    OptionalText location;
    OptionalText city;
    OptionalText state;
    OptionalText country;
    QStringList keywords;
    OptionalText credit;
    OptionalText digitalSourceType;
    OptionalText software;
    OptionalText userComment;
    OptionalText makerNote;
    OptionalText exportTransformation;
    OutOfLineOptional<AIOriginAssessment> aiOriginAssessment;
    OptionalText aiGenerator;
    OptionalText aiGenerationID;
    OptionalText aiPrompt;
    OptionalText aiMetadataSource;
    OutOfLineOptional<AIProvenanceImport> provenanceImport;
    OutOfLineOptional<ImageFamilyReviewDecision> familyReview;
    // Keys of the stored JSON this version does not know, written back unchanged.
    ImplicitlyShared<CatalogJSONObject> unknownFields;

    BrowserItemMetadataUIComparisonSignature uiComparisonSignature() const;

    // The stored JSON form is exactly the catalog record's, so unknown keys survive a round trip.
    std::string jsonText() const;
    // Fails with the catalog record's decoding error, unchanged.
    static BrowserItemMetadata fromJSONText(std::string_view text);

    friend bool operator==(const BrowserItemMetadata &, const BrowserItemMetadata &) = default;
};

class BrowserItemMetadataError : public std::runtime_error {
public:
    enum class Kind { unreadableImage };

    static BrowserItemMetadataError unreadableImage(const QUrl &url);

    Kind kind() const { return kind_; }
    const QUrl &url() const { return url_; }
    // Names only the file, never its folder.
    QString errorDescription() const;

    friend bool operator==(const BrowserItemMetadataError &a, const BrowserItemMetadataError &b)
    {
        return a.kind_ == b.kind_ && a.url_ == b.url_;
    }

private:
    BrowserItemMetadataError(Kind kind, const QUrl &url, const QString &description);

    Kind kind_;
    QUrl url_;
};

} // namespace pondlark
