// PDF contact sheets and presentations: the request's bounds, the records the check makes, the
// pages, boxes and pixels of the rendered document, and installing it beside other files.
#include "export/PDFExportWriter.h"

#include "PDFReadBack.h"
#include "platform/CancellationError.h"
#include "support/KilledChild.h"
#include "support/PrivateDisk.h"
#include "support/TemporaryDirectory.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pondlark {
namespace {

// Covers the three steps of a PDF export: preflight turns a request into one record per entry,
// renderPDF turns the records into document bytes, and installPDF puts the bytes at a path by way
// of a staged file. Helpers make two-coloured JPEG files, entries and requests, and rendered
// documents are read back to compare page counts, sizes and pixels. Refusals arrive as
// CollectionExportFailure with a text for the user, a stopped job as CancellationError. The
// install tests also look at what remains on disk after a refusal, a full disk or a killed
// process.
QString pathText(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// Left half red, right half blue, so turns and mirrors can be told apart.
QImage halves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The temporary painter ends with this statement, so the drawing is finished before the image
    // is returned. The second width is a difference so that odd sizes are covered: 101 splits into
    // 50 and 51.
    QPainter(&image).fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

// Writes at quality 95 so the halves stay near pure red and blue, which the colour bounds of 200
// and 80 further down rely on.
QString savedJPEG(const QImage &image, const std::filesystem::path &path)
{
    QImageWriter writer(pathText(path), "jpeg");
    writer.setQuality(95);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return pathText(path);
}

// Encodes to memory, in the form an entry's cached preview takes.
QByteArray encodedJPEG(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(image);
    return bytes;
}

// Does not touch the disk, so a test can also name a file that is not there.
BrowserItem itemAt(const QString &path, const QString &title)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = title;
    item.fileURL = OptionalFileURL::fromLocalFile(path);
    return item;
}

// All else stays at the request's defaults, which the tests below lean on: a portrait Letter
// contact sheet of 4 columns by 5 rows, margins of 36, titles as captions and cached previews
// allowed. The source name becomes the document title.
PDFExportRequest requestOf(std::vector<BrowserItem> items)
{
    PDFExportRequest request;
    request.source.name = QStringLiteral("Review");
    request.source.items = std::move(items);
    return request;
}

class PDFExportWriterTests : public ::testing::Test {
protected:
    testing::TemporaryDirectory folder;

    QString photo(const QString &name, QSize size = {120, 80})
    {
        return savedJPEG(halves(size.width(), size.height()), folder.path() / name.toStdString());
    }

    // Names run from p0.jpg upwards and serve as titles too, so a message naming p1.jpg points to
    // the second entry.
    std::vector<BrowserItem> photos(int count)
    {
        std::vector<BrowserItem> items;
        for (int index = 0; index < count; ++index) {
            const QString name = QStringLiteral("p%1.jpg").arg(index);
            items.push_back(itemAt(photo(name), name));
        }
        return items;
    }
};

TEST_F(PDFExportWriterTests, TheGridAndMarginsAreCheckedAtEachBound)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        int columns;
        int rows;
        double margins;
        bool passes;
    };
    // The limits are tried from both sides: 1 and 8 pass while 0 and 9 fail, 96 passes while 96.5
    // fails. NaN needs its own row because every ordered comparison with it is false, so a test
    // for "below 0 or above 96" would let it through.
    const Case cases[] = {
        {1, 1, 0, true},   {8, 8, 96, true},     {4, 5, 36, true},  {0, 5, 36, false},
        {9, 5, 36, false}, {4, 0, 36, false},    {4, 9, 36, false}, {4, 5, -1, false},
        {4, 5, 96.5, false}, {4, 5, -0.001, false}, {4, 5, nan, false}, {4, 5, infinity, false},
        {4, 5, -infinity, false},
    };
    // The grid is checked in both layouts, so 0 columns is refused even where one entry per page
    // makes no use of it.
    for (const PDFExportRequest::Layout layout :
         {PDFExportRequest::Layout::contactSheet, PDFExportRequest::Layout::presentation}) {
        for (const Case &test : cases) {
            // No entries, so no image is read, and a passing request gives an empty list of
            // records and no error.
            PDFExportRequest request = requestOf({});
            request.layout = layout;
            request.columns = test.columns;
            request.rows = test.rows;
            request.margins = test.margins;
            const std::string label = std::to_string(test.columns) + "x" + std::to_string(test.rows) + " margins "
                                      + std::to_string(test.margins);
            if (test.passes) {
                EXPECT_TRUE(PDFExportWriter::preflight(request).records.empty()) << label;
                continue;
            }
            try {
                PDFExportWriter::preflight(request);
                ADD_FAILURE() << label << " passed";
            } catch (const CollectionExportFailure &failure) {
                EXPECT_EQ(failure.message(), QStringLiteral("Use 1–8 rows and columns and margins from 0–96 points."))
                    << label;
            }
        }
    }
}

TEST_F(PDFExportWriterTests, RecordsFollowTheEntriesWithTheirCaptionsAndSources)
{
    BrowserItem original = itemAt(photo(QStringLiteral("a.jpg")), QStringLiteral("Alpha"));
    BrowserItemMetadata metadata;
    metadata.caption = QStringLiteral("Embedded words");
    original.metadata = metadata;
    // The original does not exist but a preview does, so this entry is drawn from the preview.
    BrowserItem cached = itemAt(pathText(folder.path() / "gone.jpg"), QStringLiteral("Beta"));
    cached.thumbnailData = encodedJPEG(halves(40, 30));
    // Neither an original nor a preview, so this one is blocked.
    BrowserItem lost = itemAt(pathText(folder.path() / "lost.jpg"), QStringLiteral("Gamma"));
    // A hostile range, beyond the end of the preview file, gives no preview.
    BrowserItem ranged = itemAt(pathText(folder.path() / "gone2.jpg"), QStringLiteral("Delta"));
    ranged.thumbnailFileURL = OptionalFileURL::fromLocalFile(photo(QStringLiteral("sheet.jpg")));
    ranged.thumbnailByteRange = BrowserItemByteRange{0, 1 << 30};

    PDFExportRequest request = requestOf({original, cached, lost, ranged});
    request.caption = PDFExportRequest::Caption::caption;
    const PDFExportPreflight checked = PDFExportWriter::preflight(request);
    // Asserted because the records are indexed below; they come in the order of the entries.
    ASSERT_EQ(checked.records.size(), 4U);
    EXPECT_EQ(checked.records[0].id, original.id);
    EXPECT_EQ(checked.records[0].caption, QStringLiteral("Embedded words"));
    EXPECT_FALSE(checked.records[0].usesPreview);
    EXPECT_TRUE(checked.records[1].usesPreview);
    EXPECT_FALSE(checked.records[1].issue);
    EXPECT_EQ(checked.records[2].issue, PDFExportWriter::unavailableIssue);
    EXPECT_EQ(checked.records[3].issue, PDFExportWriter::unavailableIssue);
    // Gamma and Delta are blocked and Beta uses its preview. Alpha, drawn from its original, is in
    // neither list.
    EXPECT_EQ(checked.blockedRecords().size(), 2U);
    ASSERT_EQ(checked.previewRecords().size(), 1U);
    EXPECT_EQ(checked.previewRecords()[0].item.id, cached.id);

    // The same entries with previews forbidden: Beta changes from drawn to blocked.
    request.allowsCachedPreviews = false;
    EXPECT_EQ(PDFExportWriter::preflight(request).records[1].issue, PDFExportWriter::unavailableIssue);

    // One item placed twice: two records with the entries' ids and captions, an empty one kept.
    SavedSlideshowItem first{Uuid::random(), original.id, QStringLiteral("First"), std::nullopt, std::nullopt};
    SavedSlideshowItem second{Uuid::random(), original.id, QString(), std::nullopt, std::nullopt};
    // Once set, the ordered entries decide the records: the source still has four items, but two
    // records come out, both for the same item.
    request.source.orderedPresentationEntries = std::vector{first, second};
    const PDFExportPreflight entries = PDFExportWriter::preflight(request);
    ASSERT_EQ(entries.records.size(), 2U);
    // The id is the entry's and not the item's, which keeps two placements of one picture apart.
    EXPECT_EQ(entries.records[0].id, first.id);
    EXPECT_EQ(entries.records[0].caption, QStringLiteral("First"));
    EXPECT_EQ(entries.records[1].id, second.id);
    // An empty caption is a chosen one, so it does not fall back to the embedded words of the
    // item.
    EXPECT_TRUE(entries.records[1].caption.isEmpty());

    request.caption = PDFExportRequest::Caption::filename;
    // Cleared so that the records follow the plain item list again.
    request.source.orderedPresentationEntries.reset();
    BrowserItem unfiled = cached;
    // Without a file there is no file name, so the caption falls back to the title, Beta.
    unfiled.fileURL = std::nullopt;
    request.source.items = {original, unfiled};
    request.allowsCachedPreviews = true;
    const PDFExportPreflight names = PDFExportWriter::preflight(request);
    EXPECT_EQ(names.records[0].caption, QStringLiteral("a.jpg"));
    EXPECT_EQ(names.records[1].caption, QStringLiteral("Beta"));

    // The item id is random and matches nothing in the source. That fails the whole check, unlike
    // a missing file, which merely blocks its record.
    request.source.orderedPresentationEntries =
        std::vector{SavedSlideshowItem{Uuid::random(), Uuid::random(), std::nullopt, std::nullopt, std::nullopt}};
    try {
        PDFExportWriter::preflight(request);
        ADD_FAILURE() << "a missing entry passed";
    } catch (const CollectionExportFailure &failure) {
        EXPECT_EQ(failure.message(),
                  QStringLiteral("Presentation contains unavailable catalog entries. Resolve them before PDF export."));
    }
}

TEST_F(PDFExportWriterTests, TheCheckStopsWhenAsked)
{
    const PDFExportRequest request = requestOf(photos(2));
    // The callback asks to stop at the first question. The exception type differs from a refusal,
    // so callers can tell a stopped job from a failed one.
    EXPECT_THROW(PDFExportWriter::preflight(request, [] { return true; }), CancellationError);
    // Checked again without a stop request, since rendering needs a complete plan before its own
    // stop can be tried.
    const PDFExportPreflight checked = PDFExportWriter::preflight(request);
    EXPECT_THROW(PDFExportWriter::renderPDF(checked, [] { return true; }), CancellationError);
}

TEST_F(PDFExportWriterTests, RenderingRefusesWhatCannotBeDrawn)
{
    // Gives the refusal text, or an empty string when rendering succeeds, so an unexpected success
    // fails the comparison. The check runs before the call, and its own failures are not caught
    // here.
    const auto refusal = [](const PDFExportPreflight &checked) {
        try {
            PDFExportWriter::renderPDF(checked);
        } catch (const CollectionExportFailure &failure) {
            return failure.message();
        }
        return QString();
    };
    const QString resolve = QStringLiteral("Resolve unavailable images before creating this PDF.");
    // An empty document is refused with the same text as a blocked one.
    EXPECT_EQ(refusal(PDFExportWriter::preflight(requestOf({}))), resolve);
    PDFExportRequest unresolved = requestOf(photos(1));
    // The one photo is readable; the unresolved count alone is enough to refuse.
    unresolved.source.unresolvedEntryCount = 1;
    EXPECT_EQ(refusal(PDFExportWriter::preflight(unresolved)), resolve);
    EXPECT_EQ(refusal(PDFExportWriter::preflight(requestOf({itemAt(QStringLiteral("/nonexistent.jpg"), "X")}))),
              resolve);

    // The original goes away between the check and the drawing.
    std::vector<BrowserItem> items = photos(2);
    // Both files are there at this point, so the plan has no blocked record and the failure below
    // has to come from rendering.
    const PDFExportPreflight checked = PDFExportWriter::preflight(requestOf(items));
    QFile::remove(items[1].fileURL.toLocalFile());
    EXPECT_EQ(refusal(checked), QStringLiteral("Image became unavailable: p1.jpg"));
}

TEST_F(PDFExportWriterTests, PagesFollowTheGridAndThePaper)
{
    struct Case {
        PDFExportRequest::Paper paper;
        PDFExportRequest::Layout layout;
        bool landscape;
        int records;
        int pages;
        QSizeF box;
    };
    // Qt writes whole-point boxes: A4 is 595 × 842.
    const Case cases[] = {
        {PDFExportRequest::Paper::letter, PDFExportRequest::Layout::contactSheet, false, 9, 3, {612, 792}},
        {PDFExportRequest::Paper::letter, PDFExportRequest::Layout::contactSheet, true, 4, 1, {792, 612}},
        {PDFExportRequest::Paper::a4, PDFExportRequest::Layout::presentation, false, 5, 5, {595, 842}},
        {PDFExportRequest::Paper::a4, PDFExportRequest::Layout::presentation, true, 3, 3, {842, 595}},
    };
    const std::vector<BrowserItem> items = photos(9);
    for (const Case &test : cases) {
        // The inner braces build a vector from the iterator pair, taking the first entries of the
        // nine.
        PDFExportRequest request = requestOf({items.begin(), items.begin() + test.records});
        request.paper = test.paper;
        request.layout = test.layout;
        request.landscape = test.landscape;
        request.columns = 2;
        request.rows = 2;
        // The empty second argument means no stop callback; the third is the number of workers.
        const QByteArray bytes = PDFExportWriter::renderPDF(PDFExportWriter::preflight(request), {}, 2);
        const testing::PDFReadBack back(bytes);
        EXPECT_EQ(back.pageCount(), test.pages);
        for (const QSizeF &size : back.pageSizes()) {
            EXPECT_NEAR(size.width(), test.box.width(), 0.01);
            EXPECT_NEAR(size.height(), test.box.height(), 0.01);
        }
    }
}

// Decoding the next batch while one is drawn changes nothing on the pages: 9 pictures of
// different shapes over 2 × 2 sheets on one worker make batches of 4, and each page matches.
TEST_F(PDFExportWriterTests, DecodingAheadDrawsTheSamePages)
{
    std::vector<BrowserItem> items;
    for (int index = 0; index < 9; ++index) {
        const QString name = QStringLiteral("shape%1.jpg").arg(index);
        // Sizes run from 60 × 140 to 220 × 60, so a picture in the wrong cell or on the wrong page
        // changes the pixels.
        items.push_back(itemAt(photo(name, {60 + 20 * index, 140 - 10 * index}), name));
    }
    PDFExportRequest request = requestOf(items);
    request.columns = 2;
    request.rows = 2;
    const PDFExportPreflight checked = PDFExportWriter::preflight(request);
    testing::PDFReadBack ahead(PDFExportWriter::renderPDF(checked, {}, 1, PDFExportWriter::Decoding::aheadOfDrawing));
    testing::PDFReadBack after(PDFExportWriter::renderPDF(checked, {}, 1, PDFExportWriter::Decoding::afterDrawing));
    // Asserted before the loop, because two documents that both lacked pages could otherwise seem
    // to agree.
    ASSERT_EQ(ahead.pageCount(), 3);
    ASSERT_EQ(after.pageCount(), 3);
    // 306 × 396 is half the Letter size in points, so the page keeps its shape while there are
    // fewer pixels to compare.
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(ahead.pageOnWhite(page, {306, 396}), after.pageOnWhite(page, {306, 396})) << page;
}

// The tools that read the file as a printer would, when this machine has them.
TEST_F(PDFExportWriterTests, TheFileReadsCleanWithTheDocumentTools)
{
    PDFExportRequest request = requestOf(photos(5));
    request.paper = PDFExportRequest::Paper::a4;
    // Five photos on 2 × 2 sheets need 2 pages, the number looked for in the pdfinfo text.
    request.columns = 2;
    request.rows = 2;
    const QString path = pathText(folder.path() / "sheet.pdf");
    PDFExportWriter::installPDF(PDFExportWriter::renderPDF(PDFExportWriter::preflight(request)), path, false);

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    // A program that cannot be started makes the wait return false. The skip leaves the test here,
    // so the font and qpdf parts run only where pdfinfo exists.
    if (!info.waitForFinished(-1) || info.exitStatus() != QProcess::NormalExit)
        GTEST_SKIP() << "pdfinfo is not installed";
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("595 x 842 pts (A4)"))) << text.toStdString();
    // The title comes from the source name set in requestOf().
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Title:\\s+Review\n"))))
        << text.toStdString();

    // Every font the captions use is in the file (Qt embeds the glyphs used, without the subset
    // tag in the name that pdffonts reads its "sub" column from).
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {path});
    if (fonts.waitForFinished(-1) && fonts.exitStatus() == QProcess::NormalExit) {
        // The first two lines of pdffonts are the column heads and a ruler, so they are dropped.
        const QStringList rows =
            QString::fromUtf8(fonts.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).mid(2);
        // Without this, a file with no fonts would pass, as the loop would have nothing to look
        // at.
        EXPECT_FALSE(rows.isEmpty()) << "the captions use a font";
        // Anchored at the end of the row, since font names and types may contain spaces: yes for
        // embedded, either word for the next two columns, then the two numbers of the object.
        for (const QString &row : rows)
            EXPECT_TRUE(row.contains(
                QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"))))
                << row.toStdString();
    }

    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    if (check.waitForFinished(-1) && check.exitStatus() == QProcess::NormalExit) {
        // qpdf exits with 0 when it finds neither errors nor warnings.
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    }
}

TEST_F(PDFExportWriterTests, AnImageIsTurnedMirroredAndFittedInItsCell)
{
    // Letter portrait, margins 36, one per page, no caption: the cell is (41, 41, 530, 710) y-up,
    // and a 200 × 100 picture turned a quarter is shown 100 wide and 200 high, scaled by 3.55 to
    // 355 × 710, centred at x 306.
    BrowserItem item = itemAt(photo(QStringLiteral("wide.jpg"), {200, 100}), QString());
    item.rotationDegrees = 90;
    PDFExportRequest request = requestOf({item});
    request.layout = PDFExportRequest::Layout::presentation;
    // Captions are on, but the title is empty, so no band is taken and the picture gets the full
    // 710 points of height.
    request.caption = PDFExportRequest::Caption::title;
    const PDFExportPreflight checked = PDFExportWriter::preflight(request);
    // One pixel per point, so positions worked out in points can be looked up directly.
    const QImage page = testing::PDFReadBack(PDFExportWriter::renderPDF(checked)).pageOnWhite(0, {612, 792});
    // Page geometry counts y from the bottom and image rows from the top: 600 points up is row
    // 192.
    const auto colourAt = [&page](double x, double yUp) { return page.pixelColor(int(x), int(792 - yUp)); };
    // Loose bounds, as JPEG coding and scaling shift the pure colours a little.
    const auto isRed = [](QColor c) { return c.red() > 200 && c.blue() < 80; };
    const auto isBlue = [](QColor c) { return c.blue() > 200 && c.red() < 80; };
    const auto isWhite = [](QColor c) { return c.red() > 240 && c.green() > 240 && c.blue() > 240; };
    // Turned clockwise, the red left half is on top.
    EXPECT_TRUE(isRed(colourAt(306, 600)));
    // The picture reaches from 41 to 751 with its middle at 396, so 600 and 200 lie well inside
    // the two halves.
    EXPECT_TRUE(isBlue(colourAt(306, 200)));
    // Beside the fitted picture and in the margin, the page is white.
    EXPECT_TRUE(isWhite(colourAt(306 - 177.5 - 10, 400)));
    // This point lies inside the 36-point margin, while the one before is 10 points left of the
    // picture's edge at 128.5.
    EXPECT_TRUE(isWhite(colourAt(20, 20)));

    // Mirrored in its own axes first: blue comes on top.
    item.isFlippedHorizontally = true;
    // The request holds its own copy of the entry, so the changed one has to be put in again.
    request.source.items = {item};
    const QImage mirrored = testing::PDFReadBack(PDFExportWriter::renderPDF(PDFExportWriter::preflight(request))).pageOnWhite(0, {612, 792});
    // The order of the steps shows here: a left-right mirror applied after the turn would leave
    // red on top.
    EXPECT_TRUE(isBlue(mirrored.pixelColor(306, 792 - 600)));

    // A caption takes its band from the bottom of the cell: the image area starts 36 points up
    // on a 4 × 5 sheet and the text sits below it.
    item = itemAt(photo(QStringLiteral("tall.jpg"), {100, 100}), QStringLiteral("WWWWWWWWWWWWWWW"));
    // A fresh request drops the presentation layout and returns to the default 4 × 5 sheet.
    request = requestOf({item});
    const QImage sheet = testing::PDFReadBack(PDFExportWriter::renderPDF(PDFExportWriter::preflight(request))).pageOnWhite(0, {612, 792});
    // Top-left cell (41, 617, 125, 134): image area (41, 653, 125, 98), centred square of 98.
    EXPECT_TRUE(isRed(sheet.pixelColor(int(103.5 - 20), int(792 - 700))));
    // The cell's middle is at x 103.5 and the square is 98 wide, so 20 points to either side is
    // well within each half.
    EXPECT_TRUE(isBlue(sheet.pixelColor(int(103.5 + 20), int(792 - 700))));
    // Searches rows 141 to 174, the 34 points of the caption frame. The picture ends 2 points
    // above it, and that gap matters: pure blue has a lightness of 127 and would count as ink.
    bool inked = false;
    for (int x = 41; x < 166 && !inked; ++x)
        for (int y = int(792 - 651); y < int(792 - 617); ++y)
            inked = inked || sheet.pixelColor(x, y).lightness() < 128;
    EXPECT_TRUE(inked) << "no caption ink under the image";
}

TEST_F(PDFExportWriterTests, TheLayoutMatchesTheWorkedGeometry)
{
    PDFExportRequest request;
    request.margins = 36;
    request.columns = 4;
    request.rows = 5;
    // Worked through: 612 less two margins is 540, or 135 per column, and 5 points off each side
    // leave 125. In height 720 / 5 is 144, leaving 134. The top row starts at 36 + 4 × 144 + 5 =
    // 617.
    const PDFExportPageLayout sheet(request);
    EXPECT_DOUBLE_EQ(sheet.captionBand, 36);
    const PDFExportCellGeometry first = sheet.geometry(0, true);
    EXPECT_EQ(first.cell, QRectF(41, 617, 125, 134));
    EXPECT_EQ(first.captionFrame, QRectF(41, 617, 125, 34));
    // The band of 36 is taken from the bottom: 617 + 36 = 653, and 134 - 36 = 98. The caption
    // frame is 2 points lower than the band, which keeps text and picture apart.
    EXPECT_EQ(first.imageArea, QRectF(41, 653, 125, 98));

    request.paper = PDFExportRequest::Paper::a4;
    request.landscape = true;
    request.layout = PDFExportRequest::Layout::presentation;
    request.margins = 24;
    const PDFExportPageLayout slides(request);
    EXPECT_DOUBLE_EQ(slides.captionBand, 42);
    const PDFExportCellGeometry only = slides.geometry(0, true);
    // The layout works with the unrounded A4 size: 841.89 - 2 × 24 - 2 × 5 = 783.89.
    EXPECT_NEAR(only.cell.width(), 783.89, 1e-9);
    // y grows upwards here, so top() is the lower edge: 24 + 5 + 42 = 71. The height is 595.28 -
    // 48 - 10 - 42 = 495.28.
    EXPECT_NEAR(only.imageArea.top(), 71, 1e-9);
    EXPECT_NEAR(only.imageArea.height(), 495.28, 1e-9);
}

// The body of a child process, not a test in its own right. The DISABLED_ prefix keeps it out of
// normal runs, and the empty folder name skips it when someone runs disabled tests by hand.
TEST(PDFExportWriterKill, DISABLED_InstallKilledWhenStaged)
{
    const QString folder = testing::killedChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "run by the kill tests";
    PDFExportWriter::installPDF("killed", folder + QStringLiteral("/out.pdf"), false);
}

TEST(PDFExportWriterKillTests, AnInstallKilledWhenStagedLeavesNothingAfterTheNextInstallThere)
{
    testing::TemporaryDirectory folder;
    // The text must match the suite and name of the disabled test above. The child dies once the
    // staged file is written, before the destination exists.
    ASSERT_TRUE(testing::runKilledChild("PDFExportWriterKill.DISABLED_InstallKilledWhenStaged", folder.path(),
                                        WriteCheckpoint::stagingWritten));
    // Exactly one leftover proves that the kill came at the intended moment; without it the
    // clean-up below would show nothing.
    ASSERT_EQ(testing::stagingLeftovers(folder.path()).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.pdf"));

    PDFExportWriter::installPDF("next", pathText(folder / "out.pdf"), false);
    EXPECT_TRUE(testing::stagingLeftovers(folder.path()).empty());
    // Four bytes are "next"; the six of "killed" would mean that the leftover had been installed.
    EXPECT_EQ(std::filesystem::file_size(folder / "out.pdf"), 4u);
}

TEST_F(PDFExportWriterTests, RawValuesReadBackAndNothingElseDoes)
{
    using Request = PDFExportRequest;
    for (const Request::Paper paper : {Request::Paper::letter, Request::Paper::a4})
        EXPECT_EQ(Request::paperFromRawValue(Request::rawValue(paper)), paper);
    for (const Request::Layout layout : {Request::Layout::contactSheet, Request::Layout::presentation})
        EXPECT_EQ(Request::layoutFromRawValue(Request::rawValue(layout)), layout);
    for (const Request::Caption caption : {Request::Caption::title, Request::Caption::filename, Request::Caption::caption})
        EXPECT_EQ(Request::captionFromRawValue(Request::rawValue(caption)), caption);
    // The spelling is pinned for one value, because a round trip alone would still pass after a
    // renaming.
    EXPECT_EQ(Request::rawValue(Request::Layout::contactSheet), QStringLiteral("contactSheet"));
    // Matching respects case, and an unknown or empty text gives no value and not a default.
    EXPECT_FALSE(Request::paperFromRawValue(QStringLiteral("A4")));
    EXPECT_FALSE(Request::layoutFromRawValue(QString()));
    EXPECT_FALSE(Request::captionFromRawValue(QStringLiteral("Title")));
}

TEST_F(PDFExportWriterTests, InstallingReplacesOnlyWhenConfirmed)
{
    const QString destination = pathText(folder.path() / "out.pdf");
    // Counts the names in the folder that parse as staging names, each adding 0 or 1, so other
    // files do not disturb the count.
    const auto staged = [this] {
        int count = 0;
        for (const auto &entry : std::filesystem::directory_iterator(folder.path()))
            count += StagingNames::parse(QString::fromStdString(entry.path().filename().string())).has_value();
        return count;
    };
    PDFExportWriter::installPDF("first", destination, false);
    EXPECT_EQ(staged(), 0);

    try {
        PDFExportWriter::installPDF("second", destination, false);
        ADD_FAILURE() << "an existing file was replaced without confirmation";
    } catch (const CollectionExportFailure &failure) {
        EXPECT_FALSE(failure.message().isEmpty());
    }
    // The refused install also has to take its staged file away.
    EXPECT_EQ(staged(), 0);
    QFile kept(destination);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("first"));
    // Closed so that the later open goes by the path again and reads the file that is there after
    // the replacement.
    kept.close();

    // Exporting again to the same name after the user confirmed Replace.
    PDFExportWriter::installPDF("third", destination, true);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("third"));
    EXPECT_EQ(staged(), 0);

    // A missing parent folder is reported as a failure and not created.
    EXPECT_THROW(PDFExportWriter::installPDF("x", pathText(folder.path() / "missing" / "out.pdf"), false),
                 CollectionExportFailure);
}

TEST_F(PDFExportWriterTests, AFullOrReadOnlyDiskKeepsTheOldFileAndSaysWhy)
{
    const auto disk = folder.path() / "disk";
    std::filesystem::create_directory(disk);
    // A file system of 64 KiB, small enough to be filled by a single write.
    testing::PrivateDisk small(pathText(disk), 64 * 1024);
    if (!small.mounted())
        GTEST_SKIP() << "mounting is not allowed here";
    const QString destination = pathText(disk / "out.pdf");
    PDFExportWriter::installPDF("old", destination, false);
    // Consent to replace is given, so a refusal can only come from the disk. Afterwards the old
    // bytes must be in place and the folder, hidden files included, must hold nothing but out.pdf.
    const auto expectKept = [&](const QByteArray &bytes, const char *reason) {
        try {
            PDFExportWriter::installPDF(bytes, destination, true);
            ADD_FAILURE() << "a write that cannot finish was taken as installed";
        } catch (const CollectionExportFailure &failure) {
            EXPECT_EQ(failure.message(), QString::fromLatin1(reason));
        }
        QFile kept(destination);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("old"));
        EXPECT_EQ(QDir(pathText(disk)).entryList(QDir::Files | QDir::Hidden), QStringList{"out.pdf"});
    };
    // 256 KiB cannot fit on a disk of 64 KiB, whatever else is stored there.
    expectKept(QByteArray(256 * 1024, 'p'), "No space left on device.");
    // Comes last, because nothing can be written afterwards. The three bytes of "new" would fit,
    // so the failure is due to the read-only state and not to space.
    ASSERT_TRUE(small.makeReadOnly());
    expectKept("new", "Read-only file system.");
}

} // namespace
} // namespace pondlark
