// What an item's file name tells: its extension and whether it is a video.
#include "records/CatalogItem.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

TEST(CatalogItem, FileExtensionFallsBackFromPathToSubtitleToTitle)
{
    struct Case {
        std::optional<std::string> filePath;
        std::string subtitle;
        std::string title;
        std::optional<std::string> extension;
        bool isVideo;
    };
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
    EXPECT_EQ(item.effectiveCatalogItemID(), item.id);
    item.representedCatalogItemID = Uuid::random();
    EXPECT_EQ(item.effectiveCatalogItemID(), *item.representedCatalogItemID);
}

} // namespace
} // namespace pondlark
