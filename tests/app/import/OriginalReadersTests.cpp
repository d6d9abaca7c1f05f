// Every reader of an original or of a package's file, handed a FIFO under a media file's name, as
// a file that changed kind after it was listed: each returns at once with nothing read.
#include "catalog/PondlarkCatalogSave.h"
#include "metadata/BrowserItemMetadataLoading.h"
#include "metadata/EmbeddedProvenancePayloads.h"
#include "metadata/PNGMetadataScan.h"
#include "originals/OriginalFingerprinting.h"
#include "platform/ImageProperties.h"
#include "thumbnails/Model3DLoader.h"
#include "thumbnails/ThumbnailDecoding.h"
#include "thumbnails/VectorArtworkPreviewRenderer.h"

#include "ImportTestSupport.h"
#include "support/ReturnsWithoutBlocking.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

using namespace pondlark;
using namespace pondlark::testing;

// Opening a FIFO for reading normally waits until someone opens it for writing, and nobody does
// here. A reader that went by the file name alone would hang instead of failing.
TEST(OriginalReaders, EachReturnsAtOnceOnAFIFO)
{
    using Reader = std::function<void(const QString &)>;
    // The reader carries its own expectation, because the functions report "nothing read" in
    // different ways.
    struct Case {
        const char *name;
        const char *file;
        Reader read;
    };
    // Depending on the function, failure is a default scan result, an empty list, a value that
    // tests false, or an exception. The exceptions are caught inside the expectation, so they
    // never leave the case's function. A new reader of files belongs in this table with the form
    // it uses.
    const std::vector<Case> cases{
        {"PNG metadata scan", "scan.png",
         [](const QString &path) { EXPECT_EQ(scanPNGMetadata(path), PNGMetadataScan{}); }},
        {"embedded metadata", "embedded.png",
         [](const QString &path) { EXPECT_ANY_THROW(scanEmbeddedMetadata(path)); }},
        {"embedded text", "text.jpg", [](const QString &path) { EXPECT_TRUE(embeddedTextSegments(path).isEmpty()); }},
        {"properties", "properties.jpg", [](const QString &path) { EXPECT_FALSE(ImageProperties::read(path)); }},
        {"raw properties", "properties.nef", [](const QString &path) { EXPECT_FALSE(ImageProperties::read(path)); }},
        {"fingerprint", "fingerprint.jpg",
         [](const QString &path) {
             EXPECT_FALSE(OriginalFingerprinting::fingerprint(QUrl::fromLocalFile(path), [] { return false; }));
         }},
        {"thumbnail", "thumbnail.jpg", [](const QString &path) { EXPECT_FALSE(decodeFileThumbnail(path, 128, {})); }},
        {"vector artwork", "artwork.eps",
         [](const QString &path) { EXPECT_FALSE(VectorArtworkPreviewRenderer::jpegData(path, 128)); }},
        {"model", "model.stl", [](const QString &path) { EXPECT_ANY_THROW(Model3DLoader::loadScene(path)); }},
        {"package thumbnail at save", "thumbnail-file.jpg",
         [](const QString &path) {
             // The FIFO is handed over twice, as the item's thumbnail file and as the path
             // argument, so neither route leads to an ordinary file.
             BrowserItem item;
             item.thumbnailFileURL = QUrl::fromLocalFile(path);
             EXPECT_FALSE(PondlarkCatalogStore::thumbnailData(item, path, false));
         }},
    };
    TemporaryDirectory folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, and mkfifo fails on a name that already exists, so each case
        // needs a file name of its own.
        const std::filesystem::path fifo = folder / c.file;
        // This has to stop the test on failure: with no FIFO there, a reader could return the same
        // empty result merely because the file is missing.
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        expectReturnsWithoutBlocking(fifo, [&] { c.read(qpath(fifo)); });
    }
}

} // namespace
