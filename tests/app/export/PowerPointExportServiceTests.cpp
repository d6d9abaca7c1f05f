// Whole decks: the entries in order with a file-name slide for a bad picture, batches, progress,
// cancellation that leaves nothing behind and an older deck as it was, the refusals, and a deck
// an office suite converts without complaint.
#include "export/PowerPointExportService.h"

#include "platform/CancellationError.h"
#include "support/PrivateDisk.h"
#include "support/TemporaryDirectory.h"
#include "ZipEntries.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <atomic>

namespace pondlark {
namespace {

// Exports real decks into temporary folders and judges them by what is on disk: the archive's
// entries, the names left in the folder and, where the tools are installed, the pages of a
// converted PDF. The helpers make readable and unreadable pictures and wrap them as slide inputs;
// a test puts these into a Request, calls exportDeck and reads the result back. Several tests
// count from fixedParts, the entries that come before the slides. Reuse of decode buffers is a
// setting outside the request, so the test that turns it off has to turn it on again.
QString pathText(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// The format argument decides the encoding, not the file's extension. The yellow square is opaque
// in both variants, so the transparent picture mixes clear and solid pixels. The path is returned
// so that a call can be nested in slide().
QString savedImage(const std::filesystem::path &path, const char *format, bool transparent = false)
{
    QImage image(320, 180, QImage::Format_ARGB32);
    image.fill(transparent ? Qt::transparent : Qt::darkGreen);
    // The temporary painter ends with this statement, so the drawing is complete before the image
    // is written.
    QPainter(&image).fillRect(20, 20, 100, 100, Qt::yellow);
    EXPECT_TRUE(QImageWriter(pathText(path), format).write(image));
    return pathText(path);
}

// Each call draws a new entry ID, so one picture can serve several slides as separate entries.
// Only the original's path is set, no preview.
PowerPointSlideInput slide(const QString &path, const QString &title)
{
    PowerPointSlideInput input;
    input.entryID = Uuid::random();
    input.title = title;
    input.fileName = QFileInfo(path).fileName();
    input.originalPath = path;
    return input;
}

// The file exists and can be opened, but holds four leading bytes and 64 letters z instead of a
// picture, so it is the decoding that fails. The QFile closes on return, which puts the bytes on
// disk before the export reads them.
QString unreadableFile(const std::filesystem::path &path)
{
    QFile file(pathText(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(64, 'z'));
    return file.fileName();
}

// Hidden names are listed too, so a leftover partial file would show even if its name began with a
// dot. Sorting by name makes the lists comparable; it respects case, which puts "Trip.pptx" before
// "a.jpg".
QStringList folderEntries(const std::filesystem::path &folder)
{
    return QDir(pathText(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The 14 entries that open the archive, in the order they are written. Tests use the count as an
// offset to the slides' entries, so a part added to the deck must be added here at its place.
const QStringList fixedParts{"[Content_Types].xml",
                             "_rels/.rels",
                             "docProps/app.xml",
                             "docProps/core.xml",
                             "ppt/presentation.xml",
                             "ppt/_rels/presentation.xml.rels",
                             "ppt/theme/theme1.xml",
                             "ppt/theme/theme2.xml",
                             "ppt/slideMasters/slideMaster1.xml",
                             "ppt/slideMasters/_rels/slideMaster1.xml.rels",
                             "ppt/slideLayouts/slideLayout1.xml",
                             "ppt/slideLayouts/_rels/slideLayout1.xml.rels",
                             "ppt/notesMasters/notesMaster1.xml",
                             "ppt/notesMasters/_rels/notesMaster1.xml.rels"};

TEST(PowerPointExportServiceTests, ABadPictureCostsOneSlideItsImageAndTheEntriesKeepTheirOrder)
{
    testing::TemporaryDirectory folder;
    PowerPointExportService::Request request;
    request.inputs = {slide(savedImage(folder / "a.jpg", "jpeg"), QStringLiteral("A")),
                      slide(unreadableFile(folder / "b.jpg"), QStringLiteral("B"))};
    request.title = QStringLiteral("Trip");
    request.destination = pathText(folder / "Trip.pptx");
    const PowerPointExportResult result = PowerPointExportService::exportDeck(request);
    EXPECT_EQ(result.slideCount, 2);
    EXPECT_EQ(result.unreadableCount, 1);
    EXPECT_EQ(result.previewFallbackCount, 0);
    EXPECT_EQ(result.fileSize, QFileInfo(request.destination).size());
    // Only the deck and the two sources remain, so no partial file is left beside them.
    EXPECT_EQ(folderEntries(folder.path()), (QStringList{"Trip.pptx", "a.jpg", "b.jpg"}));

    const std::vector<testing::ZipEntry> entries = testing::readZipEntries(request.destination);
    QStringList names;
    for (const testing::ZipEntry &entry : entries) {
        names << entry.name;
        const bool picture = entry.name.startsWith(u"ppt/media/");
        // ZIP method 0 is stored and 8 is deflated: pictures are already compressed, while the XML
        // parts gain from it.
        EXPECT_EQ(entry.method, picture ? 0u : 8u) << entry.name.toStdString();
        if (!picture) {
            QXmlStreamReader reader(entry.data);
            // The reader finds errors only as far as it has parsed, so it must reach the end
            // before hasError says anything about the whole part.
            while (!reader.atEnd())
                reader.readNext();
            EXPECT_FALSE(reader.hasError()) << entry.name.toStdString();
        }
    }
    // A slide with a picture adds five entries, the picture first; the unreadable one adds four,
    // as it has no media entry. That makes 14 + 5 + 4 = 23.
    EXPECT_EQ(names, (fixedParts + QStringList{"ppt/media/image1.jpg", "ppt/slides/slide1.xml",
                                              "ppt/slides/_rels/slide1.xml.rels", "ppt/notesSlides/notesSlide1.xml",
                                              "ppt/notesSlides/_rels/notesSlide1.xml.rels", "ppt/slides/slide2.xml",
                                              "ppt/slides/_rels/slide2.xml.rels", "ppt/notesSlides/notesSlide2.xml",
                                              "ppt/notesSlides/_rels/notesSlide2.xml.rels"}));
    // Slide 1 takes the indexes 14 to 18, so offset 5 (19) is slide2.xml and offset 7 (21) is its
    // notes.
    const QString secondNotes = QString::fromUtf8(entries[fixedParts.size() + 7].data);
    EXPECT_TRUE(secondNotes.contains(QStringLiteral("<a:t>could not be read — Could not decode b.jpg.</a:t></a:r></a:p></p:txBody>")));
    EXPECT_TRUE(QString::fromUtf8(entries[fixedParts.size() + 5].data).contains(QStringLiteral("name=\"Unavailable 2\"")));
}

TEST(PowerPointExportServiceTests, ATransparentPngIsStoredAsPngAndCaptionsBandEverySlide)
{
    testing::TemporaryDirectory folder;
    PowerPointExportService::Request request;
    // Both sources are PNG files, so it is the transparency that decides the stored format: the
    // opaque one becomes a JPEG. The image numbers run on across formats, as image1.png and
    // image2.jpg.
    request.inputs = {slide(savedImage(folder / "clear.png", "png", true), QStringLiteral("Clear")),
                      slide(savedImage(folder / "solid.png", "png"), QStringLiteral("Solid"))};
    request.options.includesCaptionLine = true;
    request.destination = pathText(folder / "deck.pptx");
    PowerPointExportService::exportDeck(request);
    QStringList names;
    int captions = 0;
    for (const testing::ZipEntry &entry : testing::readZipEntries(request.destination)) {
        names << entry.name;
        // The prefix leaves out the relationship parts, which lie under ppt/slides/_rels/. The
        // inputs carry no caption, so an empty text element marks the band.
        if (entry.name.startsWith(u"ppt/slides/slide"))
            captions += QString::fromUtf8(entry.data).contains(QStringLiteral("<a:t></a:t>")) ? 1 : 0;
    }
    EXPECT_TRUE(names.contains(QStringLiteral("ppt/media/image1.png")));
    EXPECT_TRUE(names.contains(QStringLiteral("ppt/media/image2.jpg")));
    EXPECT_EQ(captions, 2) << "an empty caption still gets its band";
}

TEST(PowerPointExportServiceTests, RefusalsWriteNothing)
{
    testing::TemporaryDirectory folder;
    PowerPointExportService::Request request;
    request.destination = pathText(folder / "empty.pptx");
    try {
        PowerPointExportService::exportDeck(request);
        // Reached only if nothing was thrown. An exception of another type would pass the catch
        // below and fail the test as well.
        FAIL() << "an empty deck was written";
    } catch (const PowerPointExportFailure &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("This presentation has no slides to export."));
    }
    EXPECT_TRUE(folderEntries(folder.path()).isEmpty());

    request.inputs = {slide(savedImage(folder / "a.jpg", "jpeg"), QStringLiteral("A"))};
    // Lowered so that a one-picture deck passes it; the message speaks of 4 GB whatever limit the
    // request sets.
    request.sizeLimit = 10'000;
    try {
        PowerPointExportService::exportDeck(request);
        FAIL() << "the size limit was passed";
    } catch (const ZipArchiveWriter::Failure &failure) {
        EXPECT_EQ(failure.message(),
                  QStringLiteral("The deck would exceed 4 GB. Choose a smaller image size or export fewer slides."));
    }
    // The source picture is all that remains, so the archive begun before the limit was met has
    // been removed.
    EXPECT_EQ(folderEntries(folder.path()), QStringList{"a.jpg"});
}

TEST(PowerPointExportServiceTests, CancellingInTheThirdBatchLeavesTheOlderDeckAndNoPartialFile)
{
    testing::TemporaryDirectory folder;
    const QString destination = pathText(folder / "deck.pptx");
    {
        // The inner scope closes the file, so its text is on disk before the export starts.
        QFile older(destination);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("the older deck");
    }
    PowerPointExportService::Request request;
    const QString picture = savedImage(folder / "a.jpg", "jpeg");
    // Seven slides with two workers make batches of 2, 2, 2 and 1, so a stop after four slides
    // falls between full batches with work still left.
    for (int index = 0; index < 7; ++index)
        request.inputs.push_back(slide(picture, QString::number(index)));
    request.destination = destination;
    request.workers = 2;
    // Set by the progress callback and read by the cancellation check; it is atomic so that the
    // two may run on different threads.
    std::atomic<std::int64_t> written = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    const auto progress = [&](std::int64_t done, std::int64_t total) {
        reports.emplace_back(done, total);
        written = done;
    };
    // The third batch starts once four slides are written.
    EXPECT_THROW(PowerPointExportService::exportDeck(request, progress, [&] { return written >= 4; }),
                 CancellationError);
    // Progress counts written slides, so the last report is the fourth and nothing of the third
    // batch appears.
    EXPECT_EQ(reports, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 7}, {2, 7}, {3, 7}, {4, 7}}));
    EXPECT_EQ(folderEntries(folder.path()), (QStringList{"a.jpg", "deck.pptx"}));
    // A stop that a slide's own rendering meets is a cancellation too, not a failure.
    std::atomic<int> checks = 0;
    // The counter turns the answer to true at the third check and keeps it true for later ones,
    // whichever thread asks.
    EXPECT_THROW(PowerPointExportService::exportDeck(request, {}, [&] { return ++checks >= 3; }), CancellationError);
    EXPECT_EQ(folderEntries(folder.path()), (QStringList{"a.jpg", "deck.pptx"}));
    // The folder list proves only that the name is there; reading the file shows that its content
    // was not touched either.
    QFile older(destination);
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray("the older deck"));

    // Without cancelling, the new deck replaces it and progress reaches every slide once.
    reports.clear();
    written = 0;
    const PowerPointExportResult result = PowerPointExportService::exportDeck(request, progress);
    EXPECT_EQ(result.slideCount, 7);
    ASSERT_EQ(reports.size(), 7u);
    for (std::size_t index = 0; index < reports.size(); ++index)
        EXPECT_EQ(reports[index], std::make_pair(std::int64_t(index) + 1, std::int64_t(7)));
    // 14 + 7 × 5 = 49 entries: the seven slides share one source file, yet each gets a media entry
    // of its own.
    EXPECT_EQ(testing::readZipEntries(destination).size(), std::size_t(fixedParts.size()) + 7 * 5);
    EXPECT_EQ(folderEntries(folder.path()), (QStringList{"a.jpg", "deck.pptx"}));
}

TEST(PowerPointExportServiceTests, AFullOrReadOnlyDiskLeavesNothingAndSaysWhy)
{
    testing::TemporaryDirectory folder;
    const auto disk = folder / "disk";
    // The mount point has to exist before the disk is mounted on it.
    std::filesystem::create_directory(disk);
    // Just 32 KiB. It is declared after the folder and so destroyed before it, which keeps the
    // directory in place for as long as the disk object lives.
    testing::PrivateDisk small(pathText(disk), 32 * 1024);
    if (!small.mounted())
        GTEST_SKIP() << "mounting is not allowed here";
    PowerPointExportService::Request request;
    // Random pixels, so that the pictures outgrow the disk however they are stored.
    QImage noise(320, 180, QImage::Format_RGB32);
    // The mask sets the alpha byte, so each random pixel is opaque.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, QRandomGenerator::global()->generate() | 0xFF000000U);
    for (int index = 0; index < 2; ++index) {
        const QString path = pathText(folder / ("s" + std::to_string(index) + ".png"));
        // The sources go beside the disk, not onto it, so the deck alone uses up its space.
        ASSERT_TRUE(noise.save(path));
        request.inputs.push_back(slide(path, QStringLiteral("S%1").arg(index)));
    }
    request.destination = pathText(disk / "deck.pptx");
    try {
        PowerPointExportService::exportDeck(request);
        FAIL() << "a deck larger than the disk was written";
    } catch (const ZipArchiveWriter::Failure &failure) {
        // Only the system's reason in brackets is compared, not the wording around it.
        EXPECT_TRUE(failure.message().contains(QStringLiteral("(No space left on device)")))
            << failure.message().toStdString();
    }
    EXPECT_TRUE(folderEntries(disk).isEmpty());

    // Comes after the full-disk run, which needs a writable disk. The same request now fails with
    // the other exception type, PowerPointExportFailure instead of the archive writer's.
    ASSERT_TRUE(small.makeReadOnly());
    try {
        PowerPointExportService::exportDeck(request);
        FAIL() << "a deck was written to a read-only disk";
    } catch (const PowerPointExportFailure &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Cannot write to disk: Read-only file system."));
    }
}

TEST(PowerPointExportServiceTests, WorkersNamesAndTheDestinationThatCannotBeReplaced)
{
    struct Row {
        int processors, workers;
    };
    // The rows fit half the processors, rounded down and held between 2 and 4: 1 gives 2, 7 gives
    // 3 and 12 gives 4.
    for (const Row &row : std::vector<Row>{{1, 2}, {3, 2}, {4, 2}, {5, 2}, {7, 3}, {8, 4}, {12, 4}})
        EXPECT_EQ(PowerPointExportService::workerCountFor(row.processors), row.workers) << row.processors;
    // The slash and the colon each become a hyphen, and the space at the end goes before the
    // extension is added. A title of spaces alone leaves nothing, so a default name takes its
    // place.
    EXPECT_EQ(PowerPointExportService::suggestedFileName(QStringLiteral("Trips/2024: Alps ")),
              QStringLiteral("Trips-2024- Alps.pptx"));
    EXPECT_EQ(PowerPointExportService::suggestedFileName(QStringLiteral("   ")), QStringLiteral("Presentation.pptx"));

    // A folder at the destination cannot be replaced by a file: the error comes back, the folder
    // and its contents stay, and the partial file is gone.
    testing::TemporaryDirectory folder;
    // The inner directory makes the destination a folder with content, so its survival can be
    // checked after the failure.
    std::filesystem::create_directories(folder / "deck.pptx" / "inside");
    PowerPointExportService::Request request;
    request.inputs = {slide(savedImage(folder / "a.jpg", "jpeg"), QStringLiteral("A"))};
    request.destination = pathText(folder / "deck.pptx");
    EXPECT_THROW(PowerPointExportService::exportDeck(request), ZipArchiveWriter::Failure);
    EXPECT_EQ(folderEntries(folder.path()), (QStringList{"a.jpg", "deck.pptx"}));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "deck.pptx" / "inside"));
}

// Pictures of other sizes, a turned one and a bad one pass through the kept decode buffers of a
// batch's places; the deck is the one fresh decodes give, entry for entry.
TEST(PowerPointExportServiceTests, DecodeBuffersKeptForTheExportGiveTheSameDeck)
{
    testing::TemporaryDirectory folder;
    // Portrait and smaller than the 320 × 180 pictures, so a kept buffer meets a different size
    // and shape.
    QImage tall(90, 160, QImage::Format_RGB32);
    tall.fill(Qt::darkBlue);
    QPainter(&tall).fillRect(10, 100, 50, 40, Qt::red);
    ASSERT_TRUE(tall.save(pathText(folder / "tall.jpg"), "JPEG", 90));
    const QString wide = savedImage(folder / "wide.jpg", "jpeg");
    // Uses the same file as the first slide; only the rotation differs, so its result must not be
    // mixed up with the unturned one.
    PowerPointSlideInput turned = slide(wide, QStringLiteral("Turned"));
    turned.rotationDegrees = 90;
    PowerPointExportService::Request request;
    // With two workers the batches are A and B, Turned and C, D and E, then F. Sizes thus change
    // from batch to batch, good pictures follow the failed one, and the transparent picture comes
    // last, where pixels left from an earlier decode would show.
    request.inputs = {slide(wide, QStringLiteral("A")),
                      slide(pathText(folder / "tall.jpg"), QStringLiteral("B")),
                      turned,
                      slide(unreadableFile(folder / "bad.jpg"), QStringLiteral("C")),
                      slide(pathText(folder / "tall.jpg"), QStringLiteral("D")),
                      slide(wide, QStringLiteral("E")),
                      slide(savedImage(folder / "clear.png", "png", true), QStringLiteral("F"))};
    request.workers = 2;
    // The decks are written one after the other, so a fixed date keeps the moment of writing from
    // making their entries differ.
    request.date = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    std::vector<std::vector<testing::ZipEntry>> decks;
    // Both rounds use the same request with the same entry IDs; only the setting and the
    // destination change.
    for (const bool reuses : {true, false}) {
        PowerPointExportService::setReusesDecodeBuffers(reuses);
        request.destination = pathText(folder / (reuses ? "kept.pptx" : "fresh.pptx"));
        PowerPointExportService::exportDeck(request);
        decks.push_back(testing::readZipEntries(request.destination));
    }
    // Restored before the first assertion, because a failed ASSERT leaves the test at once and
    // later tests would run with reuse off.
    PowerPointExportService::setReusesDecodeBuffers(true);
    // 14 + 7 × 5 - 1 = 48: the unreadable picture has no media entry.
    ASSERT_EQ(decks[0].size(), std::size_t(fixedParts.size()) + 7 * 5 - 1);
    ASSERT_EQ(decks[1].size(), decks[0].size());
    // Entries are compared by position, which needs the equal sizes asserted above.
    for (std::size_t index = 0; index < decks[0].size(); ++index) {
        EXPECT_EQ(decks[1][index].name, decks[0][index].name);
        EXPECT_EQ(decks[1][index].data, decks[0][index].data) << decks[0][index].name.toStdString();
    }
}

// The office suite must open the deck without repair: its converter gives one page per slide at
// the slide's size (13.333 × 7.5 inches, 960 × 540 points).
TEST(PowerPointExportServiceTests, AnOfficeSuiteConvertsTheDeckToOnePagePerSlide)
{
    // findExecutable returns an empty string when the program is not on the path, and the test is
    // then skipped.
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (office.isEmpty() || pdfinfo.isEmpty())
        GTEST_SKIP() << "soffice (libreoffice-impress) or pdfinfo (poppler-utils) is not installed";
    testing::TemporaryDirectory folder;
    PowerPointExportService::Request request;
    // The three inputs cover a JPEG, a transparent PNG and a file-name slide, so each kind has to
    // survive the conversion as a page.
    request.inputs = {slide(savedImage(folder / "a.jpg", "jpeg"), QStringLiteral("A")),
                      slide(savedImage(folder / "b.png", "png", true), QStringLiteral("B")),
                      slide(unreadableFile(folder / "c.jpg"), QStringLiteral("C"))};
    request.destination = pathText(folder / "deck.pptx");
    PowerPointExportService::exportDeck(request);

    QProcess convert;
    // A profile inside the temporary folder keeps the conversion apart from the user's own
    // settings and from an office instance already running.
    convert.start(office, {QStringLiteral("-env:UserInstallation=file://") + pathText(folder / "profile"),
                           QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                           QStringLiteral("--outdir"), pathText(folder / "out"), request.destination});
    // The result is false on a timeout and also if the program did not start, so the exit code is
    // read only after a real end.
    ASSERT_TRUE(convert.waitForFinished(180'000)) << "the conversion did not end in time";
    ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
    QProcess info;
    // The converter names its output after the deck, so deck.pptx becomes out/deck.pdf.
    info.start(pdfinfo, {pathText(folder / "out" / "deck.pdf")});
    ASSERT_TRUE(info.waitForFinished(60'000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    // The line break in the pattern closes the number; without it, 30 pages would match as well.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << text.toStdString();
    // The office suite keeps sizes in hundredths of a millimetre, so 960 pt comes back as 960.009.
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(text);
    ASSERT_TRUE(size.hasMatch()) << text.toStdString();
    // The tolerance of 0.05 points takes in the rounding of about 0.009 and still catches a wrong
    // slide size.
    EXPECT_NEAR(size.captured(1).toDouble(), 960.0, 0.05) << text.toStdString();
    EXPECT_NEAR(size.captured(2).toDouble(), 540.0, 0.05) << text.toStdString();
}

} // namespace
} // namespace pondlark
