// Stored records to window records and back: clamps, notes, enumerations, unknown metadata keys.
#include "items/CatalogRecordConversions.h"
#include "items/MetadataSyncStatus.h"
#include "presentations/PresentationRecordConversions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pondlark {
namespace {

// Leaves filePath and sortIndex unset because the round trip test replaces them. The spaces around
// the note, the accented keyword and the unknown metadata key are there because a careless
// conversion would lose them.
CatalogItem storedItem()
{
    CatalogItem item;
    item.id = Uuid::random();
    item.title = "a.jpg";
    item.subtitle = "/Volumes/Disk";
    item.thumbnailFilename = "1A2B.jpg";
    item.source = CatalogItemSource::iViewCatalog("Old Catalog");
    item.previewStatus = CatalogPreviewStatus::catalogThumbnailPresent;
    item.originalStatus = CatalogOriginalStatus::offline;
    item.colorLabel = CatalogColorLabel::grey;
    item.metadataSyncStatus = CatalogMetadataSyncStatus::mirefoldNewer;
    item.presentationAssetRole = CatalogPresentationAssetRole::video;
    item.catalogSets = {"Trips|Rome"};
    item.catalogSetSortIndexes = {{"Trips|Rome", 3}};
    item.keywords = {"rome", "Ünïcode"};
    item.notes = " x ";
    item.metadata = CatalogItemMetadata::fromJSONText(
        R"({"caption":"Dusk","futureKey":[1,2],"loadedAt":"2023-11-14T22:13:20Z"})");
    return item;
}

TEST(CatalogRecordConversionsTests, ItemRoundTripKeepsEveryStoredValue)
{
    const CatalogItem stored = storedItem();
    const BrowserItem item = browserItem(stored, QUrl::fromLocalFile(QStringLiteral("/Volumes/Disk/a.jpg")));
    EXPECT_EQ(item.source, BrowserItemSource::iViewCatalog(QStringLiteral("Old Catalog")));
    EXPECT_EQ(item.previewStatus, BrowserItemPreviewStatus::catalogThumbnailPresent);
    EXPECT_EQ(item.originalStatus, BrowserItemOriginalStatus::offline);
    EXPECT_EQ(item.colorLabel, ColorLabel::grey);
    EXPECT_EQ(item.metadataSyncStatus, MetadataSyncStatus::mirefoldNewer);
    EXPECT_EQ(item.presentationAssetRole, PresentationAssetRole::video);
    // Reading does not turn the stored thumbnail name into a URL, so the caller has to supply the
    // location.
    EXPECT_FALSE(item.thumbnailFileURL);
    EXPECT_EQ(item.keywords.last(), QStringLiteral("Ünïcode"));

    BrowserItem withThumbnail = item;
    // Saving takes the thumbnail name from the last part of this URL. Without the URL the saved
    // record would have no name and could not equal the stored one.
    withThumbnail.thumbnailFileURL = QUrl::fromLocalFile(QStringLiteral("/pkg/thumbnails/1A2B.jpg"));
    CatalogItem saved = catalogItem(withThumbnail, 7);
    EXPECT_EQ(saved.sortIndex, 7);
    EXPECT_EQ(saved.filePath, "/Volumes/Disk/a.jpg");
    // These two values are expected to differ: the index is the argument 7 and the path comes from
    // the file URL. Putting the stored ones back lets a single equality cover everything else.
    saved.sortIndex = stored.sortIndex;
    saved.filePath = stored.filePath;
    EXPECT_EQ(saved, stored);
    // Looks at the written JSON as well, since equal records alone would not show that the unknown
    // key reaches the text.
    EXPECT_NE(saved.metadata->jsonText().find(R"("futureKey":[1,2])"), std::string::npos);
}

TEST(CatalogRecordConversionsTests, RelativeOriginalsStoreNoAbsolutePath)
{
    BrowserItem item;
    item.fileURL = QUrl::fromLocalFile(QStringLiteral("/Volumes/Disk/a.jpg"));
    EXPECT_EQ(catalogItem(item, 0).filePath, "/Volumes/Disk/a.jpg");
    // Once a relative path is known it replaces the absolute one in the record, although the item
    // still has its file URL.
    item.originalRelativePath = QStringLiteral("../Disk/a.jpg");
    const CatalogItem stored = catalogItem(item, 0);
    EXPECT_FALSE(stored.filePath);
    EXPECT_EQ(stored.originalRelativePath, "../Disk/a.jpg");
    EXPECT_FALSE(stored.thumbnailFilename);
}

TEST(CatalogRecordConversionsTests, ReadingClampsRatingsAndRotationsSavingKeepsThem)
{
    struct Case {
        std::int64_t storedRating, readRating, storedRotation, readRotation;
    };
    // A rating of 7 drops to 5 and -1 rises to 0. Rotations wrap into one turn: -90 + 360 is 270,
    // 450 - 360 is 90, and both 360 and -720 become 0.
    for (const Case c :
         {Case{7, 5, -90, 270}, Case{-1, 0, 450, 90}, Case{3, 3, 360, 0}, Case{0, 0, -720, 0}}) {
        CatalogItem stored;
        stored.rating = c.storedRating;
        stored.rotationDegrees = c.storedRotation;
        const BrowserItem item = browserItem(stored, std::nullopt);
        EXPECT_EQ(item.rating, c.readRating);
        EXPECT_EQ(item.rotationDegrees, c.readRotation);
    }
    // Saving does not clamp, so values out of range reach the record as they stand. Code that
    // fills a window item itself has to keep to the ranges.
    BrowserItem item;
    item.rating = 7;
    item.rotationDegrees = 450;
    EXPECT_EQ(catalogItem(item, 0).rating, 7);
    EXPECT_EQ(catalogItem(item, 0).rotationDegrees, 450);
}

TEST(CatalogRecordConversionsTests, BlankNotesAreDroppedBothWays)
{
    CatalogItem stored;
    stored.notes = "  \n";
    EXPECT_FALSE(browserItem(stored, std::nullopt).notes);
    stored.notes = " a ";
    // A note is tested for being blank, not trimmed: once it has a visible character its outer
    // spaces are kept.
    EXPECT_EQ(browserItem(stored, std::nullopt).notes, QStringLiteral(" a "));

    BrowserItem item;
    item.notes = QStringLiteral("  \n");
    EXPECT_FALSE(catalogItem(item, 0).notes);
    item.notes = QStringLiteral(" a ");
    EXPECT_EQ(catalogItem(item, 0).notes, " a ");
}

TEST(CatalogRecordConversionsTests, PresentationsRoundTripWithAtLeastOneSecond)
{
    SavedSlideshow slideshow;
    slideshow.id = Uuid::random();
    slideshow.title = QStringLiteral("Rome");
    slideshow.groupPath = QStringLiteral("Trips");
    slideshow.kind = SavedSlideshowKind::smart;
    slideshow.layout = SavedSlideshowLayout::matrix;
    slideshow.settings.fitMode = SlideshowFitMode::fill;
    slideshow.settings.titleLines = {QStringLiteral("Line")};
    slideshow.settings.intervalSeconds = 4.5;
    // The first entry has its optional values set and the second has none, so an absent value that
    // came back as empty or zero would break the equality.
    slideshow.items = {{Uuid::random(), Uuid::random(), QStringLiteral("Cap"), 1, 2},
                       {Uuid::random(), Uuid::random(), std::nullopt, std::nullopt, std::nullopt}};
    slideshow.createdAt = 10;
    slideshow.modifiedAt = 20;
    // The interval of 4.5 lies above the one-second floor, so it comes back with its fraction.
    EXPECT_EQ(savedSlideshow(catalogSlideshow(slideshow)), slideshow);

    // The floor applies on saving: 0.2 is stored as 1.0.
    slideshow.settings.intervalSeconds = 0.2;
    EXPECT_EQ(catalogSlideshow(slideshow).settings.intervalSeconds, 1.0);
    CatalogSlideshowSettings stored;
    // The floor applies on reading too. NaN compares false with every number, so a clamp written
    // as a plain less-than test would let it through.
    stored.intervalSeconds = std::nan("");
    EXPECT_EQ(slideshowSettings(stored).intervalSeconds, 1.0);
}

// The sync state a user reads names this program; the stored text keeps the spelling catalogs hold.
TEST(CatalogRecordConversions, TheCatalogNewerStateIsShownAsPondlarksAndStoredAsBefore)
{
    // The shown name and the stored name are separate texts. Changing the stored one to match
    // would keep records already written from being read.
    EXPECT_EQ(displayName(MetadataSyncStatus::mirefoldNewer), QStringLiteral("Pondlark newer"));
    EXPECT_EQ(storedText(MetadataSyncStatus::mirefoldNewer), "mirefoldNewer");
    EXPECT_EQ(fromStoredText<MetadataSyncStatus>("mirefoldNewer"), MetadataSyncStatus::mirefoldNewer);
}

} // namespace
} // namespace pondlark
