// Fact lines of compared images and which selections can start a comparison.
#include "app/items/EditMetadata.h"
#include "comparison/ImageComparisonDetails.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// An empty path leaves the file URL unset, which is how the tests get an item that has only its
// title.
BrowserItem itemAt(const char *path)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = QStringLiteral("Title");
    if (*path)
        item.fileURL = QUrl::fromLocalFile(QString::fromUtf8(path));
    return item;
}

TEST(ImageComparisonDetailsTests, RecordedValuesOrTheirFixedTexts)
{
    BrowserItem item = itemAt("/Photos/dusk.jpg");
    editMetadata(item, [](BrowserItemMetadata &metadata) {
        metadata.pixelWidth = 4000;
        metadata.pixelHeight = 3000;
        metadata.aiGenerator = QStringLiteral(" Dreamer ");
        metadata.aiPrompt = QStringLiteral("   ");
        metadata.aiMetadataSource = QStringLiteral("PNG parameters");
    });
    // Surrounding spaces are kept in a recorded generator, while a prompt of nothing but spaces
    // counts as not recorded.
    const ImageComparisonDetails details(item);
    EXPECT_EQ(details.filename, QStringLiteral("dusk.jpg"));
    EXPECT_EQ(details.dimensions, QStringLiteral("4000 \u00D7 3000 px"));
    EXPECT_EQ(details.generator, QStringLiteral(" Dreamer "));
    EXPECT_EQ(details.prompt, QStringLiteral("Prompt not recorded"));
    EXPECT_EQ(details.source, QStringLiteral("PNG parameters"));

    // The height stays 3000, so a single zero side is enough to lose the dimensions.
    editMetadata(item, [](BrowserItemMetadata &metadata) {
        metadata.pixelWidth = 0;
        metadata.aiGenerator = QStringLiteral("   ");
        metadata.aiMetadataSource = QStringLiteral("\n");
    });
    const ImageComparisonDetails blank(item);
    EXPECT_EQ(blank.dimensions, QStringLiteral("Original dimensions not recorded"));
    EXPECT_EQ(blank.generator, QStringLiteral("Generator not recorded"));
    // Unlike the other facts, a blank source has no fixed text and is simply absent.
    EXPECT_EQ(blank.source, std::nullopt);

    const ImageComparisonDetails bare(itemAt(""));
    EXPECT_EQ(bare.filename, QStringLiteral("Title"));
    EXPECT_EQ(bare.dimensions, QStringLiteral("Original dimensions not recorded"));
    EXPECT_EQ(bare.prompt, QStringLiteral("Prompt not recorded"));

    // Without a file URL, the file name of the recorded source path is preferred to the title.
    BrowserItem sourced = itemAt("");
    editMetadata(sourced,
                 [](BrowserItemMetadata &metadata) { metadata.sourcePath = QStringLiteral("/Old/a.png"); });
    EXPECT_EQ(ImageComparisonDetails(sourced).filename, QStringLiteral("a.png"));
}

TEST(ImageComparisonDetailsTests, OnlyTwoSelectedStillImagesCompare)
{
    BrowserItem raw = itemAt("/Photos/IMG_1.CR3");
    BrowserItem byPath = itemAt("/Photos/noextension");
    // The file URL has no extension to judge by, yet the item counts as a still image with this
    // subtitle.
    byPath.subtitle = QStringLiteral("/Photos/b.jpg");
    BrowserItem movie = itemAt("/Photos/clip.mov");
    BrowserItem third = itemAt("/Photos/c.png");
    // A presentation row stands for its catalog item.
    BrowserItem row = itemAt("/Photos/d.jpg");
    const Uuid represented = Uuid::random();
    row.representedCatalogItemID = represented;
    const std::vector<BrowserItem> items{raw, byPath, movie, third, row};

    // The third argument picks the reference, so byPath takes that place although raw comes first
    // in both lists. The ids to compare cover the still images among all items, in their order,
    // and not just the two selected; the movie is left out.
    const auto pair = imageComparisonState(items, {raw.id, byPath.id}, byPath.id);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->itemIDs, (std::vector<Uuid>{raw.id, byPath.id, third.id, represented}));
    EXPECT_EQ(pair->referenceID, byPath.id);
    EXPECT_EQ(pair->candidateID, raw.id);

    EXPECT_TRUE(imageComparisonState(items, {raw.id, represented}, std::nullopt));
    // Selections are matched by the represented id, so the row's own id finds nothing and only one
    // image remains.
    EXPECT_FALSE(imageComparisonState(items, {raw.id, row.id}, std::nullopt));
    EXPECT_FALSE(imageComparisonState(items, {raw.id, movie.id}, std::nullopt));
    // Three still images are refused even though each could be compared.
    EXPECT_FALSE(imageComparisonState(items, {raw.id, byPath.id, third.id}, std::nullopt));
}

} // namespace
} // namespace pondlark
