// Item metadata: stored JSON round trips, the comparison signature and the error text.
#include "items/BrowserItemMetadata.h"

#include "records/CatalogJSON.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Mixes kinds of values: accented text, a negative fraction, a list and a nested assessment, so a
// loss in the JSON round trip shows up as an inequality. The signature test below expects exactly
// two counted texts and two keywords from this sample, so a field added here can change its
// numbers.
BrowserItemMetadata sampleMetadata()
{
    BrowserItemMetadata metadata;
    metadata.sourcePath = QStringLiteral("/Volumes/Disk/Été/IMG_0001.CR3");
    metadata.loadedAt = 1'700'000'000;
    metadata.fileSizeBytes = 24'000'000;
    metadata.pixelWidth = 6000;
    metadata.pixelHeight = 4000;
    metadata.cameraMake = QStringLiteral("Canon");
    metadata.cameraModel = QStringLiteral("EOS R5");
    // 2.8 has no exact binary form, so the round trip is equal only if the written number carries
    // enough digits.
    metadata.aperture = 2.8;
    metadata.captureDate = 1'600'000'000;
    metadata.gpsLatitude = -33.5;
    metadata.caption = QStringLiteral("Rome at dusk");
    metadata.keywords = {QStringLiteral("rome"), QStringLiteral("dusk")};
    metadata.aiGenerator = QStringLiteral("Generator ✓");
    AIOriginAssessment assessment;
    assessment.version = 1;
    assessment.kind = AIOriginAssessment::Kind::generated;
    assessment.evidence.model = {"model"};
    metadata.aiOriginAssessment = assessment;
    return metadata;
}

TEST(BrowserItemMetadataTests, JSONRoundTripKeepsEveryFieldAndUnknownKeys)
{
    const std::string stored = R"({"futureKey":{"nested":[1,"two",null]},"keywords":["a"],)"
                               R"("loadedAt":"2023-11-14T22:13:20Z","zzz":true})";
    const BrowserItemMetadata decoded = BrowserItemMetadata::fromJSONText(stored);
    // Four keys are stored. keywords and loadedAt are known fields, which leaves futureKey and
    // zzz.
    ASSERT_EQ(decoded.unknownFields.size(), 2u);
    EXPECT_TRUE(decoded.unknownFields.contains("futureKey"));
    const std::string reencoded = decoded.jsonText();
    EXPECT_NE(reencoded.find(R"("futureKey":{"nested":[1,"two",null]})"), std::string::npos) << reencoded;
    EXPECT_NE(reencoded.find(R"("zzz":true)"), std::string::npos) << reencoded;

    const BrowserItemMetadata sample = sampleMetadata();
    // Full equality is used here because the comparison signature would miss a lost camera make.
    EXPECT_EQ(BrowserItemMetadata::fromJSONText(sample.jsonText()), sample);
}

TEST(BrowserItemMetadataTests, MalformedJSONFailsWithTheCatalogDecodingError)
{
    // The first text breaks off before its closing brace. The second is well-formed JSON with a
    // text where a number belongs. Both must end in the same exception type.
    EXPECT_THROW(BrowserItemMetadata::fromJSONText("{\"keywords\": 3"), CatalogDecodingError);
    EXPECT_THROW(BrowserItemMetadata::fromJSONText(R"({"pixelWidth":"wide"})"), CatalogDecodingError);
}

TEST(BrowserItemMetadataTests, SignatureLeavesOutCameraAndWordingButCountsPresence)
{
    const BrowserItemMetadata base = sampleMetadata();

    BrowserItemMetadata otherCamera = base;
    otherCamera.cameraMake = QStringLiteral("Nikon");
    // Proves that the change reached the record, so the equal signatures on the next line mean the
    // camera make is left out.
    EXPECT_NE(otherCamera, base);
    EXPECT_EQ(otherCamera.uiComparisonSignature(), base.uiComparisonSignature());

    BrowserItemMetadata reworded = base;
    reworded.caption = QStringLiteral("Another caption");
    EXPECT_EQ(reworded.uiComparisonSignature(), base.uiComparisonSignature());

    BrowserItemMetadata noCaption = base;
    noCaption.caption.reset();
    BrowserItemMetadata emptyCaption = base;
    // A null QString still makes the field present. Without a caption the count is 1, from
    // aiGenerator; with an empty caption it is 2.
    emptyCaption.caption = QString();
    EXPECT_EQ(emptyCaption.uiComparisonSignature().descriptiveFieldCount,
              noCaption.uiComparisonSignature().descriptiveFieldCount + 1);

    BrowserItemMetadata moreKeywords = base;
    moreKeywords.keywords.push_back(QStringLiteral("night"));
    EXPECT_NE(moreKeywords.uiComparisonSignature(), base.uiComparisonSignature());

    BrowserItemMetadata reloaded = base;
    // One second is enough to change the signature, so a reload shows even when the other values
    // stay the same.
    reloaded.loadedAt += 1;
    EXPECT_NE(reloaded.uiComparisonSignature(), base.uiComparisonSignature());

    EXPECT_EQ(base.uiComparisonSignature().descriptiveFieldCount, 2); // caption, aiGenerator
    EXPECT_EQ(base.uiComparisonSignature().keywordCount, 2);
}

TEST(BrowserItemMetadataTests, UnreadableImageNamesOnlyTheFile)
{
    const auto error =
        BrowserItemMetadataError::unreadableImage(QUrl::fromLocalFile(QStringLiteral("/a/b/IMG_0001.CR3")));
    EXPECT_EQ(error.errorDescription(), QStringLiteral("Could not read image metadata from IMG_0001.CR3."));
    EXPECT_EQ(error, BrowserItemMetadataError::unreadableImage(QUrl::fromLocalFile("/a/b/IMG_0001.CR3")));
    // The message would read the same for this file, yet the folder differs, so equality has to
    // look past the shown text.
    EXPECT_FALSE(error == BrowserItemMetadataError::unreadableImage(QUrl::fromLocalFile("/c/IMG_0001.CR3")));
}

} // namespace
} // namespace pondlark
