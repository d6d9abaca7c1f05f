// A new catalog made by an import and not saved yet holds no catalog previews: the metadata
// panel's preview, the matrix editor's cells and the PDF's cached previews draw the item from
// what the grid has (the shared loader's memory) or from its original, as the grid does.
#include "DocumentControllerFixture.h"

#include "app/import/ImportMediaFixtures.h"

#include "export/PDFExportWriter.h"
#include "metadata/views/MetadataPreviewArea.h"
#include "presentations/views/PresentationMatrixGridView.h"
#include "preview/BrowserItemImage.h"
#include "support/WaitUntil.h"
#include "thumbnails/ThumbnailImageLoader.h"
#include "thumbnails/ThumbnailPreviewBuilder.h"
#include "window/MainBrowserContentViews.h"

#include <QImage>

namespace pondlark {
namespace {

using testing::fileURL;
using testing::waitUntil;
using testing::Window;
namespace fs = std::filesystem;

// The JPEGs are filled with strong colours; the placeholders are grey.
bool holdsColour(const QImage &image, const QRect &area)
{
    // Looks at every third pixel in both directions and stops at the first strong colour. Grey has
    // a saturation of 0, well under the limit of 60, so a placeholder cannot pass. Points of the
    // area outside the image are skipped.
    for (int y = area.top(); y <= area.bottom(); y += 3)
        for (int x = area.left(); x <= area.right(); x += 3)
            if (image.rect().contains(x, y) && image.pixelColor(x, y).saturation() > 60)
                return true;
    return false;
}

// Brings a window to the state under test: three camera JPEGs imported into a new session that was
// not saved. Each test then takes the imported items to a different consumer and checks that it
// finds a picture without any catalog preview. The directory is declared before the window so that
// it is removed after the window is gone.
class UnsavedImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int index = 0; index < 3; ++index)
            testing::makeSmallCameraJPEG(directory / "Card" / ("IMG_" + std::to_string(index) + ".JPG"), index);
        // A fresh session has no saved location, which is what keeps the import from having a
        // package to hold previews.
        window.controller.installSession(std::make_shared<CatalogDocumentSession>());
        window.controller.imports().importMedia({fileURL(directory / "Card")});
        // The import finishes in the background, and its status text is the sign that it is done.
        // If the wait runs out, the failed assertion also keeps the test body from running.
        ASSERT_TRUE(waitUntil([&] { return window.status.statusText().startsWith(QStringLiteral("Imported ")); },
                              std::chrono::seconds(120)))
            << window.status.statusText().toStdString();
        items = window.session().items();
        ASSERT_EQ(items.size(), 3u);
        ASSERT_FALSE(window.session().savedCatalogURL().has_value()) << "never saved";
        // A precondition for all the tests: an item with a catalog preview would let them pass
        // without using the original or the shared memory.
        for (const BrowserItem &item : items)
            ASSERT_FALSE(ThumbnailPreviewBuilder::hasCatalogPreview(item)) << item.title.toStdString();
    }

    testing::TemporaryDirectory directory;
    Window window;
    std::vector<BrowserItem> items;
};

TEST_F(UnsavedImport, ThePanelsPreviewShowsTheOriginal)
{
    MetadataPreviewImage preview;
    preview.resize(280, 210);
    preview.show();
    preview.setItem(items[0], 280);
    // The picture arrives some time after the item is set, so the test waits for an image before
    // looking at its colours.
    ASSERT_TRUE(waitUntil([&] { return preview.image()->shownImage().has_value(); }));
    EXPECT_TRUE(holdsColour(*preview.image()->shownImage(), preview.image()->shownImage()->rect()));
}

TEST_F(UnsavedImport, TheMatrixCellsShowTheOriginals)
{
    // The view is given pointers to the rows and to the items, so both are declared to outlive it.
    std::vector<PresentationBrowserItem> rows;
    std::vector<SavedSlideshowItem> stored;
    std::unordered_set<Uuid> readable;
    for (std::size_t column = 0; column < items.size(); ++column) {
        PresentationBrowserItem row;
        row.slideshowItem.id = Uuid::random();
        row.slideshowItem.itemID = items[column].id;
        // All items go into row 0, in columns 0 to 2, so the first imported item is in the cell
        // examined below.
        row.slideshowItem.row = 0;
        row.slideshowItem.column = std::int64_t(column);
        row.item = items[column];
        rows.push_back(row);
        stored.push_back(row.slideshowItem);
    }
    // As the window hands them: the catalog items whose originals may be read.
    readable = window.browser.scans().accessibleOriginalItemIDs(items);
    // If an original were not readable, its cell could stay grey for a reason that has nothing to
    // do with missing previews.
    ASSERT_EQ(readable.size(), items.size());

    PresentationMatrixGridView view;
    view.resize(700, 400);
    PresentationEditorInputs inputs;
    inputs.kind = ContentChildKind::matrixEditor;
    inputs.rows = &rows;
    inputs.catalogItems = &items;
    inputs.catalogItemsRevision = 1;
    inputs.slideshowItems = stored;
    inputs.thumbnailSize = 120;
    inputs.originalAccessibleItemIDs = std::make_shared<const std::unordered_set<Uuid>>(readable);
    view.apply(inputs, {});
    view.show();
    // The rectangle is in the viewport's coordinates, which is why the picture below is grabbed
    // from the viewport and not from the whole view.
    const QRect cell = view.cellRectInViewport(0, 0);
    // An empty rectangle has no pixels to sample, so without this check the test would wait for
    // the full time and then blame the picture.
    ASSERT_FALSE(cell.isEmpty());
    // Each round grabs the viewport anew, because the cell is painted with a placeholder until its
    // picture has loaded.
    EXPECT_TRUE(waitUntil([&] { return holdsColour(view.viewport()->grab().toImage(), cell); }))
        << "the first cell shows no picture";
}

TEST_F(UnsavedImport, ThePDFsCachedPreviewIsTheGridsThumbnail)
{
    // The grid showed the item, then its original went away.
    const BrowserItem &item = items[1];
    const ThumbnailImageRequest tile = ThumbnailPreviewBuilder::previewRequest(item, 320);
    // Has to succeed while the original is still in place: it puts the thumbnail into the shared
    // loader's memory, the one source left after the move.
    ASSERT_TRUE(ThumbnailImageLoader::shared().preloadImage(tile, [] { return false; }));
    // Moving the file away makes the original unreadable at the path the item still names.
    fs::rename(fs::path(item.fileURL->toLocalFile().toStdString()), directory / "away.jpg");

    PDFExportRequest request;
    request.source.items = {item};
    // Without this permission the export could not fall back on the thumbnail in memory.
    request.allowsCachedPreviews = true;
    const PDFExportPreflight preflight = PDFExportWriter::preflight(request, [] { return false; });
    ASSERT_EQ(preflight.records.size(), 1u);
    EXPECT_TRUE(preflight.records[0].usesPreview);
    // A missing original is no issue when a cached preview stands in for it. The text after the
    // check is evaluated only on failure, when there is an issue to read.
    EXPECT_FALSE(preflight.records[0].issue.has_value()) << preflight.records[0].issue->toStdString();
    const QByteArray document = PDFExportWriter::renderPDF(preflight, [] { return false; }, 1);
    // Checks just the opening mark of a PDF file, enough to show that rendering gave a document
    // without the original.
    EXPECT_TRUE(document.startsWith("%PDF"));
}

} // namespace
} // namespace pondlark
