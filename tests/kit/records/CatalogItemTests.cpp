// What an item's file name tells: its extension and whether it is a video.
#include "records/CatalogDocument.h"
#include "records/CatalogItem.h"
#include "support/CatalogPrinters.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Checks what an item tells about itself: its file extension and whether that makes it a video,
// the identity it stands for, and its printed form. The extension is looked for in filePath, then
// subtitle, then title; the first that has one wins, and it is given in lower case. Printing is
// checked by fragments, for an item and for a document that contains it.
TEST(CatalogItem, FileExtensionFallsBackFromPathToSubtitleToTitle)
{
    struct Case {
        std::optional<std::string> filePath;
        std::string subtitle;
        std::string title;
        std::optional<std::string> extension;
        bool isVideo;
    };
    // README and the Trip folder have no extension, so film.mp4 in the title decides. The slash
    // after archive.d is ignored, and its d wins over the title. A leading dot, as in .hidden, or
    // a trailing one gives no extension. mkv is recognised as an extension but does not count as
    // video.
    const Case cases[] = {
        {"/Volumes/Photos/Trip/CLIP.MOV", "/Volumes/Photos/Trip", "CLIP.MOV", "mov", true},
        {std::nullopt, "/Volumes/Photos/Trip", "Holiday.M4V", "m4v", true},
        {"/Volumes/Photos/Trip/README", "/Volumes/Photos/Trip", "film.mp4", "mp4", true},
        {"/a/b/photo.jpeg", "", "", "jpeg", false},
        {std::nullopt, "/a/archive.d/", "x", "d", false},
        {std::nullopt, "", "movie.avi", "avi", true},
        {std::nullopt, "", "movie.mkv", "mkv", false},
        {std::nullopt, "", ".hidden", std::nullopt, false},
        {std::nullopt, "", "trailing.", std::nullopt, false},
        {std::nullopt, "", "", std::nullopt, false},
    };
    for (const Case &c : cases) {
        CatalogItem item;
        item.filePath = c.filePath;
        item.subtitle = c.subtitle;
        item.title = c.title;
        EXPECT_EQ(item.fileExtension(), c.extension) << c.title;
        EXPECT_EQ(item.isVideo(), c.isVideo) << c.title;
    }
}

TEST(CatalogItem, EffectiveIdentityIsTheRepresentedItem)
{
    CatalogItem item;
    item.id = Uuid::random();
    // Without a represented item, the item stands for itself.
    EXPECT_EQ(item.effectiveCatalogItemID(), item.id);
    item.representedCatalogItemID = Uuid::random();
    EXPECT_EQ(item.effectiveCatalogItemID(), *item.representedCatalogItemID);
}

TEST(CatalogItem, PrintsItsFieldsForFailedComparisons)
{
    CatalogItem item;
    // The parse result is dereferenced unchecked, so this text must stay a valid UUID.
    item.id = *Uuid::parse("6F9619FF-8B86-D011-B42D-00CF4FC964FF");
    item.title = "Rome \"at\" night";
    item.keywords = {"city"};
    CatalogItemMetadata metadata;
    metadata.cameraMake = "Leica";
    item.metadata = metadata;
    const std::string printed = testing::PrintToString(item);
    EXPECT_NE(printed.find("id=6F9619FF-8B86-D011-B42D-00CF4FC964FF"), std::string::npos) << printed;
    EXPECT_NE(printed.find(R"(title="Rome \"at\" night")"), std::string::npos) << printed;
    EXPECT_NE(printed.find(R"(keywords=["city"])"), std::string::npos) << printed;
    // The metadata is printed as its JSON text, hence the quoted key and the colon, unlike the
    // item's own fields.
    EXPECT_NE(printed.find(R"("cameraMake":"Leica")"), std::string::npos) << printed;
    // An absent field is left out altogether, name included.
    EXPECT_EQ(printed.find("filePath"), std::string::npos) << printed;

    CatalogDocument document;
    document.items = {item};
    EXPECT_NE(testing::PrintToString(document).find("cameraMake"), std::string::npos);
}

} // namespace
} // namespace pondlark
