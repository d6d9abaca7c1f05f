// A PNG whose eXIf asks for a quarter turn clockwise shows turned, once, wherever the program
// decodes a picture: Qt's PNG reader leaves that chunk unapplied.
#include "WriteRotationFixture.h"

#include "comparison/ThumbnailFeaturePrintGenerator.h"
#include "export/ExportImageConversion.h"
#include "items/BrowserItem.h"
#include "maintenance/AutoRotateImageLoader.h"
#include "preview/BrowserItemImage.h"
#include "support/TemporaryDirectory.h"
#include "thumbnails/ThumbnailDecoding.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <functional>

namespace pondlark {
namespace {

// Runs one tagged PNG through five decoders, each wrapped as a function returning an optional
// image, and holds every result to the same two checks. The auto-rotate entry also hands out the
// orientation it read, so that value is checked only after the loop has run it.
TEST(TaggedPNG, ShowsTurnedInEveryDecodingPath)
{
    testing::TemporaryDirectory folder;
    const QString path = QString::fromStdString((folder / "sideways.png").string());
    testing::writeTaggedPicture(path, 6, "PNG");

    BrowserItem item;
    item.id = Uuid::random();
    item.title = QStringLiteral("sideways.png");
    item.fileURL = QUrl::fromLocalFile(path);
    item.originalStatus = BrowserItemOriginalStatus::available;
    ThumbnailViewportPriority viewport;
    ThumbnailImageLoader loader(1, viewport);
    // Declared outside the list because the decoders return just an image; it stays empty until
    // the auto-rotate entry runs.
    std::optional<int> autoRotateTag;

    const std::vector<std::pair<const char *, std::function<std::optional<QImage>()>>> paths{
        {"thumbnail", [&] { return decodeFileThumbnail(path, 256, {}); }},
        {"preview",
         [&] {
             return loader.image(BrowserItemImage::originalRequest(BrowserItemImageInputs::of(item, 256, true, false)),
                                 ThumbnailImageLoadPriority::preview);
         }},
        {"comparison",
         [&] { return ThumbnailFeaturePrintGenerator::decodedPicture({item.id, {}, QUrl::fromLocalFile(path), {}}); }},
        {"auto-rotate",
         [&]() -> std::optional<QImage> {
             const auto loaded = AutoRotateImageLoader::loadAnalysisInput(AutoRotateImageLoader::sourceFor(item));
             const auto *input = std::get_if<AutoRotateAnalysisInput>(&loaded);
             // Any other alternative in the variant becomes an empty result, which the loop's
             // assertion reports under this path's name.
             if (!input)
                 return std::nullopt;
             autoRotateTag = input->exifOrientation;
             return input->image;
         }},
        {"export", [&] { return decodeOriginalForExport(path, 256); }},
    };
    for (const auto &[name, decode] : paths) {
        SCOPED_TRACE(name);
        const std::optional<QImage> shown = decode();
        // A failed decode ends the whole test here, since the checks below dereference the image.
        ASSERT_TRUE(shown);
        // The stored picture is wider than tall, so no turn, or two, would fail here.
        EXPECT_GT(shown->height(), shown->width());
        // One clockwise turn takes the red corner from top left to top right; a counterclockwise
        // turn would also be tall but put it at bottom left.
        EXPECT_EQ(testing::redCorner(*shown), QStringLiteral("tr"));
    }
    EXPECT_EQ(autoRotateTag, 6) << "the tag is what the decoder applied";
}

} // namespace
} // namespace pondlark
