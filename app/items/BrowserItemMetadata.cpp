// The metadata of one item: its signature, its stored JSON form and its error.
#include "items/BrowserItemMetadata.h"

#include "items/CatalogRecordConversions.h"
#include "records/CatalogItemMetadata.h"

namespace pondlark {

// Reduces a metadata record to the signature that item equality compares, converts the record to
// and from JSON, and builds the error for an unreadable image. The signature copies some values
// and replaces the texts and keywords with counts, so a field left out of it cannot make two items
// differ. Both JSON directions pass through CatalogItemMetadata, which therefore defines the
// stored form.
BrowserItemMetadataUIComparisonSignature BrowserItemMetadata::uiComparisonSignature() const
{
    BrowserItemMetadataUIComparisonSignature signature;
    signature.loadedAt = loadedAt;
    signature.fileSizeBytes = fileSizeBytes;
    signature.createdAt = createdAt;
    signature.modifiedAt = modifiedAt;
    signature.pixelWidth = pixelWidth;
    signature.pixelHeight = pixelHeight;
    signature.colorSpace = colorSpace;
    signature.captureDate = captureDate;
    signature.exportTransformation = exportTransformation;
    signature.aiOriginAssessment = aiOriginAssessment;
    signature.provenanceImport = provenanceImport;
    signature.familyReview = familyReview;
    // Presence counts, not wording: an empty text is present.
    for (const OptionalText *text :
         {&title, &headline, &caption, &creator, &copyright, &location, &city, &state, &country, &credit,
          &digitalSourceType, &software, &userComment, &makerNote, &exportTransformation, &aiGenerator,
          &aiGenerationID, &aiPrompt, &aiMetadataSource}) {
        // A caption changed from "Sea" to "Lake" leaves the count alone; removing it lowers the
        // count by one.
        if (text->has_value())
            ++signature.descriptiveFieldCount;
    }
    // Swapping one keyword for another keeps the signature equal, since only the number is held.
    signature.keywordCount = keywords.size();
    return signature;
}

std::string BrowserItemMetadata::jsonText() const
{
    return catalogItemMetadata(*this).jsonText();
}

BrowserItemMetadata BrowserItemMetadata::fromJSONText(std::string_view text)
{
    return browserItemMetadata(CatalogItemMetadata::fromJSONText(text));
}

// The description lives in std::runtime_error as UTF-8, and errorDescription decodes it from
// what(), so there is one copy of the text to keep.
BrowserItemMetadataError::BrowserItemMetadataError(Kind kind, const QUrl &url, const QString &description)
    : std::runtime_error(description.toStdString()), kind_(kind), url_(url)
{
}

BrowserItemMetadataError BrowserItemMetadataError::unreadableImage(const QUrl &url)
{
    // For "/Photos/a.jpg" the message ends in "from a.jpg."; the full location stays available
    // through url().
    return {Kind::unreadableImage, url,
            QStringLiteral("Could not read image metadata from ") + url.fileName() + QStringLiteral(".")};
}

QString BrowserItemMetadataError::errorDescription() const
{
    return QString::fromStdString(what());
}

} // namespace pondlark
