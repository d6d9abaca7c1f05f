// Slide sources and inputs from catalog items, the notes lines, and the pictures: which source is
// read, the size limit, the output type, rotations and flips, and the failure texts.
#include "export/PowerPointSlideInput.h"

#include "platform/CancellationError.h"
#include "support/TemporaryDirectory.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Size = PowerPointExportOptions::ImageSize;

// The narrow string is decoded as UTF-8; the file names these tests add are plain ASCII.
QString pathText(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// The format is passed explicitly, so the extension does not choose the encoder. The check is a
// non-fatal one because fatal assertions need a function that returns nothing, and this one
// returns the path for use in the same expression.
QString saved(const QImage &image, const std::filesystem::path &path, const char *format)
{
    QImageWriter writer(pathText(path), format);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return pathText(path);
}

// Encodes in memory for previews that have no file of their own. The buffer writes into the array
// declared before it, so the array outlives it.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// Left half red, right half blue, so mirrors and turns can be told apart.
QImage halves(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(Qt::red);
    // The unnamed painter ends with this statement, so painting is finished before the image is
    // returned. With an odd width the blue half gets the extra column: 5 splits into 2 and 3.
    QPainter(&image).fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

PowerPointSlideInput inputFor(const QString &path)
{
    PowerPointSlideInput input;
    input.fileName = QFileInfo(path).fileName();
    input.originalPath = path;
    return input;
}

TEST(PowerPointSlideInputTests, InputsTakeTheirTextsFromTheEntryAndTheItem)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = QStringLiteral("  Harbour ");
    item.notes = QStringLiteral(" first\nsecond\n ");
    item.rating = 4;
    item.colorLabel = ColorLabel::grey;
    item.fileURL = QUrl::fromLocalFile(QStringLiteral("/photos/harbour.jpg"));
    item.originalStatus = BrowserItemOriginalStatus::offline;
    item.rotationDegrees = -90;
    item.isFlippedVertically = true;
    // The entry refers to the item by id and carries its own caption; the last two values are its
    // row and column in a matrix, unset here.
    SavedSlideshowItem entry{Uuid::random(), item.id, QStringLiteral(" At dusk "), std::nullopt, std::nullopt};

    // Title, caption and notes lose their outer white space, and the rotation is brought into the
    // range of a full turn: -90 becomes 270. The offline status alone keeps the path out, although
    // the item has a file address.
    PowerPointSlideInput input = PowerPointSlideInput::make(entry, item);
    EXPECT_EQ(input.entryID, entry.id);
    EXPECT_EQ(input.title, QStringLiteral("Harbour"));
    EXPECT_EQ(input.caption, QStringLiteral("At dusk"));
    EXPECT_EQ(input.label, QStringLiteral("Gray"));
    EXPECT_EQ(input.fileName, QStringLiteral("harbour.jpg"));
    EXPECT_FALSE(input.originalPath) << "an offline original is not read";
    EXPECT_EQ(input.rotationDegrees, 270);
    EXPECT_TRUE(input.isFlippedVertically);
    // A line feed inside the notes starts a new line without repeating the prefix, and the status
    // note comes last.
    EXPECT_EQ(input.notesLines(QStringLiteral("could not be read — why")),
              (QStringList{"Title: Harbour", "Caption: At dusk", "Notes: first", "second", "Rating: 4", "Label: Gray",
                           "File: harbour.jpg", "could not be read — why"}));

    // The same item again with the opposite choices: the original is available, the label comes
    // from free text because no colour is set, and the notes are missing.
    item.originalStatus = BrowserItemOriginalStatus::available;
    item.colorLabel.reset();
    item.labelText = QStringLiteral("  keep ");
    item.notes.reset();
    input = PowerPointSlideInput::make(entry, item);
    EXPECT_EQ(input.originalPath, QStringLiteral("/photos/harbour.jpg"));
    EXPECT_EQ(input.label, QStringLiteral("keep"));
    const QStringList lines = input.notesLines(QString());
    // Missing notes still produce their line, so the ones after it keep their positions.
    EXPECT_EQ(lines[2], QStringLiteral("Notes: "));
    EXPECT_EQ(lines.size(), 6) << "an empty status note adds no line";
    // A final line feed leaves an empty last line; a carriage return stays with its line.
    input.notes = QStringLiteral("a\r\nb\n");
    // The notes are assigned directly here, past the trimming done when an input is made from an
    // item, which is how a final line feed can reach this method at all.
    EXPECT_EQ(input.notesLines(std::nullopt).mid(2, 3), (QStringList{"Notes: a\r", "b", ""}));
}

TEST(PowerPointSlideInputTests, SourcesPairEntriesWithTheFirstItemOfAnIdAndCountTheMissing)
{
    BrowserItem first, second;
    // Two items with the same id: the titles are the way to tell which one was chosen, and the
    // earlier one in the list has to win.
    first.id = second.id = Uuid::random();
    first.title = QStringLiteral("first");
    second.title = QStringLiteral("second");
    SavedSlideshow presentation;
    presentation.layout = SavedSlideshowLayout::matrix;
    const Uuid gone = Uuid::random();
    // The last two values are row and column. The entries are listed out of order so that the
    // result must be sorted, and the one at row 0, column 2 names an item that does not exist. One
    // item may appear in several entries, and each stays a separate source.
    presentation.items = {{Uuid::random(), first.id, std::nullopt, 0, 1},
                          {Uuid::random(), gone, std::nullopt, 0, 2},
                          {Uuid::random(), first.id, std::nullopt, 1, 0},
                          {Uuid::random(), first.id, std::nullopt, 0, 0}};
    const auto columnMajor = presentationSlideSources(presentation, {first, second}, MatrixExportOrder::columnMajor);
    EXPECT_EQ(columnMajor.missingCount, 1);
    // Fatal on purpose, because the lines below index into the list.
    ASSERT_EQ(columnMajor.sources.size(), 3u);
    for (const PresentationBrowserItem &source : columnMajor.sources)
        EXPECT_EQ(source.item.title, QStringLiteral("first"));
    // Down the columns the order is (0,0), (1,0), (0,1), so the entries with index 3, 2 and 0
    // follow each other.
    EXPECT_EQ(columnMajor.sources[0].slideshowItem.id, presentation.items[3].id);
    EXPECT_EQ(columnMajor.sources[1].slideshowItem.id, presentation.items[2].id);
    EXPECT_EQ(columnMajor.sources[2].slideshowItem.id, presentation.items[0].id);
    // Along the rows (0,1) comes before (1,0), which moves the entry with index 0 to second place.
    const auto rowMajor = presentationSlideSources(presentation, {first}, MatrixExportOrder::rowMajor);
    EXPECT_EQ(rowMajor.sources[1].slideshowItem.id, presentation.items[0].id);
}

TEST(PowerPointSlideInputTests, TheSizeOptionCapsTheLongestSideWithoutEnlarging)
{
    struct Row {
        Size size;
        int longest, maximum;
    };
    // A longest side of 0 gives 1, so the limit never becomes zero for an image of unknown size.
    for (const Row &row : std::vector<Row>{{Size::original, 6000, 6000},
                                           {Size::fit3840, 6000, 3840},
                                           {Size::fit3840, 1200, 1200},
                                           {Size::fit1920, 6000, 1920},
                                           {Size::fit1920, 0, 1}})
        EXPECT_EQ(PowerPointSlideImages::maximumPixelSize(row.size, row.longest), row.maximum) << row.longest;

    testing::TemporaryDirectory folder;
    const QString large = saved(halves(6000, 4000), folder / "large.jpg", "jpeg");
    // The longest side sets the scale: 6000 to 1920 is a factor of 0.32, and 4000 x 0.32 = 1280.
    const PowerPointSlideImage fitted = PowerPointSlideImages::make(inputFor(large), Size::fit1920, 0.9);
    EXPECT_EQ(fitted.pixelWidth, 1920);
    EXPECT_EQ(fitted.pixelHeight, 1280);
    EXPECT_EQ(fitted.fileExtension, QStringLiteral("jpg"));
    EXPECT_FALSE(fitted.usedPreview);
    const QString small = saved(halves(1200, 800), folder / "small.jpg", "jpeg");
    const PowerPointSlideImage kept = PowerPointSlideImages::make(inputFor(small), Size::fit1920, 0.9);
    // Decodes the data instead of trusting the reported numbers, so an enlarged picture with the
    // old size written beside it would fail.
    EXPECT_EQ(QImage::fromData(kept.data).size(), QSize(1200, 800));
}

TEST(PowerPointSlideInputTests, OnlyAPngShowingTransparencyStaysPngAndTheRestIsJpegOnWhite)
{
    testing::TemporaryDirectory folder;
    // Has an alpha channel but no transparent pixel. It must become a JPEG, which shows that the
    // pixels decide and not the format.
    QImage opaqueAlpha = halves(80, 60, QImage::Format_ARGB32);
    QImage transparent = opaqueAlpha;
    transparent.fill(Qt::transparent);
    QPainter(&transparent).fillRect(0, 0, 40, 60, Qt::red);
    struct Row {
        QString path;
        QString extension;
    };
    // The last two rows hold the same pixels and differ in the source format: transparency keeps a
    // PNG a PNG, while a TIFF is flattened and becomes a JPEG.
    const std::vector<Row> rows{{saved(opaqueAlpha, folder / "opaque.png", "png"), "jpg"},
                                {saved(transparent, folder / "clear.png", "png"), "png"},
                                {saved(transparent, folder / "clear.tif", "tiff"), "jpg"}};
    for (const Row &row : rows) {
        const PowerPointSlideImage image = PowerPointSlideImages::make(inputFor(row.path), Size::original, 0.9);
        EXPECT_EQ(image.fileExtension, row.extension) << row.path.toStdString();
        const QImage decoded = QImage::fromData(image.data);
        ASSERT_FALSE(decoded.isNull());
        if (row.extension == u"jpg" && row.path.endsWith(u"tif")) {
            // The point at column 70 lies in the half left clear, which starts at column 40. The
            // bound of 240 instead of pure white leaves room for JPEG loss.
            const QColor corner = decoded.pixelColor(70, 30);
            EXPECT_GT(corner.lightness(), 240) << "transparency is flattened onto white";
        }
        if (row.extension == u"png") {
            EXPECT_EQ(decoded.pixelColor(70, 30).alpha(), 0);
        }
    }
}

TEST(PowerPointSlideInputTests, RotationsAndFlipsFollowTheCatalog)
{
    testing::TemporaryDirectory folder;
    const QString path = saved(halves(192, 128), folder / "halves.png", "png");
    struct Row {
        int rotation;
        bool horizontal, vertical;
        QSize size;
        // Red where the left half of the original ends up.
        QPoint red, blue;
    };
    // Turns are clockwise: at 90 degrees the left half moves to the top, so red is found at height
    // 40 of 192. The sample points keep well away from the colour border at 96, where smoothing or
    // compression blends the two.
    const std::vector<Row> rows{
        {90, false, false, {128, 192}, {64, 40}, {64, 150}},
        {270, false, false, {128, 192}, {64, 150}, {64, 40}},
        {0, true, false, {192, 128}, {150, 64}, {40, 64}},
        // A half turn after a horizontal flip is a vertical mirror: left stays left.
        {180, true, false, {192, 128}, {40, 64}, {150, 64}},
        {0, false, true, {192, 128}, {40, 64}, {150, 64}},
    };
    for (const Row &row : rows) {
        PowerPointSlideInput input = inputFor(path);
        input.rotationDegrees = row.rotation;
        input.isFlippedHorizontally = row.horizontal;
        input.isFlippedVertically = row.vertical;
        const PowerPointSlideImage image = PowerPointSlideImages::make(input, Size::original, 1.0);
        const QImage decoded = QImage::fromData(image.data);
        EXPECT_EQ(decoded.size(), row.size) << row.rotation;
        EXPECT_EQ(QSize(image.pixelWidth, image.pixelHeight), row.size);
        EXPECT_GT(decoded.pixelColor(row.red).red(), 200) << row.rotation << row.horizontal;
        EXPECT_GT(decoded.pixelColor(row.blue).blue(), 200) << row.rotation << row.horizontal;
    }
    // An angle that is no quarter turn keeps the 192 x 128 canvas instead of swapping the sides,
    // so the turned picture leaves corners uncovered.
    PowerPointSlideInput tilted = inputFor(saved(halves(192, 128), folder / "halves.jpg", "jpeg"));
    tilted.rotationDegrees = 45;
    const QImage turned = QImage::fromData(PowerPointSlideImages::make(tilted, Size::original, 1.0).data);
    EXPECT_EQ(turned.size(), QSize(192, 128));
    EXPECT_GT(turned.pixelColor(1, 1).lightness(), 240) << "the uncovered corner is white";
}

TEST(PowerPointSlideInputTests, TheCatalogPreviewStandsInForAnUnreadableOriginal)
{
    testing::TemporaryDirectory folder;
    const QByteArray thumbnail = encoded(halves(64, 48), "jpeg");
    // There is no original path at all, so the preview is used straight away. Its 64 x 48 pixels
    // also stay as they are under a limit of 3840.
    PowerPointSlideInput input;
    input.fileName = QStringLiteral("offline.cr2");
    input.previewData = thumbnail;
    PowerPointSlideImage image = PowerPointSlideImages::make(input, Size::fit3840, 0.9);
    EXPECT_TRUE(image.usedPreview);
    EXPECT_EQ(QSize(image.pixelWidth, image.pixelHeight), QSize(64, 48));

    // A readable original without an image (a video, say) falls back as well.
    QFile video(pathText(folder / "clip.mov"));
    ASSERT_TRUE(video.open(QIODevice::WriteOnly));
    video.write(QByteArray(4096, 'v'));
    video.close();
    input.originalPath = video.fileName();
    EXPECT_TRUE(PowerPointSlideImages::make(input, Size::fit3840, 0.9).usedPreview);

    // A preview inside a larger file, read by its byte range.
    QFile holder(pathText(folder / "previews.bin"));
    ASSERT_TRUE(holder.open(QIODevice::WriteOnly));
    holder.write(QByteArray(100, 'x') + thumbnail + QByteArray(50, 'y'));
    holder.close();
    // Preview bytes held in memory are removed so that the range has to be read from the file. The
    // original path still names the clip, which yields no picture.
    input.previewData.reset();
    input.previewPath = holder.fileName();
    // The upper bound is exclusive: the thumbnail starts after 100 filler bytes and ends where the
    // 50 trailing ones begin.
    input.previewByteRange = BrowserItemByteRange{100, 100 + thumbnail.size()};
    EXPECT_TRUE(PowerPointSlideImages::make(input, Size::fit3840, 0.9).usedPreview);

    struct Refused {
        BrowserItemByteRange range;
        const char *why;
    };
    // The third range ends one byte past the file, whose length is 100 + the thumbnail + 50.
    for (const Refused &refused : std::vector<Refused>{{{-1, 100}, "a negative lower bound"},
                                                       {{200, 100}, "an upper bound below the lower one"},
                                                       {{100, 100 + thumbnail.size() + 51}, "past the end of the file"},
                                                       {{0, 65 * 1024 * 1024}, "more than 64 MiB"}}) {
        input.previewByteRange = refused.range;
        try {
            PowerPointSlideImages::make(input, Size::fit3840, 0.9);
            ADD_FAILURE() << "read " << refused.why;
        } catch (const PowerPointSlideImageFailure &failure) {
            // The message carries the input's file name, not the name of the clip or of the file
            // holding the previews.
            EXPECT_EQ(failure.message(), QStringLiteral("Could not read offline.cr2.")) << refused.why;
        }
    }
}

TEST(PowerPointSlideInputTests, DamagedFilesAndCancellationEndThePictureWithTheirOwnErrors)
{
    testing::TemporaryDirectory folder;
    // A JPEG signature over bytes that are no JPEG.
    const QByteArray damaged = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(300, 'z');
    QFile file(pathText(folder / "broken.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();
    try {
        PowerPointSlideImages::make(inputFor(file.fileName()), Size::fit3840, 0.9);
        FAIL() << "a damaged JPEG decoded";
    } catch (const PowerPointSlideImageFailure &failure) {
        // Bytes that announce a JPEG but fail to decode give a different text from a picture that
        // could not be read.
        EXPECT_EQ(failure.message(), QStringLiteral("Could not decode broken.jpg."));
    }
    const QString good = saved(halves(64, 48), folder / "good.jpg", "jpeg");
    // The callback asks for cancellation at the first query. The file itself is a good one, and
    // the error is a type of its own, so a caller can tell a stopped export from a failed picture.
    EXPECT_THROW(PowerPointSlideImages::make(inputFor(good), Size::fit3840, 0.9, [] { return true; }),
                 CancellationError);
}

} // namespace
} // namespace pondlark
