// Orientation values, the tag layer, the plan, the journal and backups, and runs with their
// recovery, on small JPEGs, TIFFs, PNGs and HEICs made by the tests.
#include "WriteRotationFixture.h"

#include "items/BrowserItem.h"
#include "legacy/PondlarkCatalogSnapshot.h"
#include "maintenance/FileOrientation.h"
#include "platform/ImageThumbnailSource.h"
#include "platform/PictureStructure.h"
#include "platform/SHA256.h"
#include "records/CatalogJSON.h"
#include "support/HEICPictures.h"
#include "support/MultiPageTIFF.h"
#include "support/TemporaryDirectory.h"

#include <QDir>
#include <QImageReader>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <numeric>
#include <tuple>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace pondlark {
namespace {

using testing::readFile;
using testing::writeFile;
using testing::writeTaggedPicture;
namespace fs = std::filesystem;

// path::string() gives the native bytes unconverted on Linux, and fromStdString reads them as
// UTF-8.
QString qPath(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

TEST(FileOrientation, ExifValuesLabelsAndCompositionFollowOneTable)
{
    // All eight EXIF values must survive the way to an orientation and back, which also shows that
    // no two of them share one orientation.
    for (int value = 1; value <= 8; ++value)
        EXPECT_EQ(fileOrientationFromEXIF(value).exifValue(), value);
    // Values outside 1 to 8 read as upright instead of failing.
    EXPECT_EQ(fileOrientationFromEXIF(0), FileOrientation{});
    EXPECT_EQ(fileOrientationFromEXIF(9), FileOrientation{});
    EXPECT_EQ(exifOrientationValue(0, true), 2);
    // An angle of 45 is no quarter turn, so the result falls back to 1 and the mirror is dropped
    // with it; a mirrored upright picture would have been 2.
    EXPECT_EQ(exifOrientationValue(45, true), 1);
    EXPECT_EQ(exifOrientationValue(360, false), 1);
    EXPECT_EQ(fileOrientationFromEXIF(6).label(), QStringLiteral("Rotated 90° CW"));
    EXPECT_EQ(fileOrientationFromEXIF(5).label(), QStringLiteral("Transposed"));
    EXPECT_EQ((FileOrientation{45, false}).label(), QStringLiteral("Upright"));

    struct CatalogCase {
        int degrees;
        bool horizontal, vertical;
        FileOrientation expected;
    };
    // Two flips equal a half turn, so 90 with both gives 270 unmirrored, and 180 with both gives
    // 0. A vertical flip alone is the horizontal mirror plus a half turn: 270 becomes 450, which
    // is 90, mirrored. Negative angles are brought into range, so -90 is 270.
    for (const CatalogCase &c : {CatalogCase{90, false, false, {90, false}}, CatalogCase{0, false, true, {180, true}},
                                 CatalogCase{90, true, true, {270, false}}, CatalogCase{-90, false, false, {270, false}},
                                 CatalogCase{-270, false, false, {90, false}}, CatalogCase{270, false, true, {90, true}},
                                 CatalogCase{180, true, true, {0, false}}})
        EXPECT_EQ(FileOrientation::fromCatalog(c.degrees, c.horizontal, c.vertical), c.expected) << c.degrees;

    struct ComposeCase {
        FileOrientation current, adjustment, expected;
    };
    // Angles add up unless the adjustment mirrors, which reverses the turn already there: {90,
    // false} under {0, true} is 0 - 90, so 270, mirrored. Two mirrors cancel: {90, true} under
    // {270, true} is 270 - 90, so 180, unmirrored.
    for (const ComposeCase &c : {ComposeCase{{90, false}, {90, false}, {180, false}},
                                 ComposeCase{{90, false}, {0, true}, {270, true}},
                                 ComposeCase{{90, true}, {270, true}, {180, false}}})
        EXPECT_EQ(c.current.applying(c.adjustment), c.expected);
}

TEST(OrientationTag, WritingChangesOnlyTheTagOfJPEGAndTIFF)
{
    testing::TemporaryDirectory folder;
    const QString jpeg = qPath(folder / "a.jpg");
    writeTaggedPicture(jpeg, 1);
    const QByteArray before = readFile(jpeg);
    EXPECT_EQ(OrientationTag::read(jpeg), 1);
    // writeInCopy and verify hand back the failure if there is one, so an empty result, false in
    // these checks, means success.
    ASSERT_FALSE(OrientationTag::writeInCopy(jpeg, 6));
    const QByteArray after = readFile(jpeg);
    EXPECT_EQ(OrientationTag::read(jpeg), 6);
    EXPECT_FALSE(OrientationTag::verify(jpeg, 6));
    EXPECT_EQ(OrientationTag::verify(jpeg, 3), QStringLiteral("orientation tag is 6, expected 3"));
    // Without this check two empty results would compare equal below, and the test would pass
    // without having looked at any picture data.
    ASSERT_FALSE(testing::jpegScanData(before).isEmpty());
    EXPECT_EQ(testing::jpegScanData(after), testing::jpegScanData(before));
    // Our own previews honour the written tag: the red corner turns to the top right.
    QImageReader reader(jpeg);
    reader.setAutoTransform(true);
    const QImage shown = reader.read();
    // The stored picture is 64 by 40; under tag 6 it is shown a quarter clockwise, so the sides
    // swap and the red corner from the top left lies near x 35 of 40.
    EXPECT_EQ(shown.size(), QSize(40, 64));
    EXPECT_GT(qRed(shown.pixel(35, 4)), 200);
    EXPECT_LT(qRed(shown.pixel(4, 4)), 100);

    const QString tiff = qPath(folder / "b.tif");
    writeTaggedPicture(tiff, 1, "TIFF");
    // The TIFF is compared by its decoded pixels, so they are read before the tag is written.
    const QImage tiffBefore(tiff);
    ASSERT_FALSE(OrientationTag::writeInCopy(tiff, 8));
    EXPECT_EQ(OrientationTag::read(tiff), 8);
    QImageReader tiffReader(tiff);
    // The reader must not turn the picture: under tag 8 it would swap the sides, and the stored
    // pixels could not be compared.
    tiffReader.setAutoTransform(false);
    // The two images may decode into different pixel formats, so the earlier one is converted
    // before the comparison.
    EXPECT_EQ(tiffReader.read(), tiffBefore.convertToFormat(tiffReader.read().format()));
}

// Every page of a multi-page TIFF stays, with its pixels; the tag is set on the first.
TEST(OrientationTag, AMultiPageTIFFKeepsItsPages)
{
    testing::TemporaryDirectory folder;
    const QString tiff = qPath(folder / "pages.tif");
    testing::writeMultiPageTIFF(folder / "pages.tif", 3);
    // The page count is asserted before the write, so that the same count after it means that
    // pages were kept.
    ASSERT_EQ(OrientationTag::imageCount(tiff), 3);
    ASSERT_FALSE(OrientationTag::writeInCopy(tiff, 6));
    EXPECT_EQ(OrientationTag::read(tiff), 6);
    EXPECT_FALSE(OrientationTag::verify(tiff, 6));
    EXPECT_EQ(OrientationTag::imageCount(tiff), 3);
    QImageReader reader(tiff);
    // The pages are read as stored; the first now carries a tag that would otherwise turn it.
    reader.setAutoTransform(false);
    for (int page = 0; page < 3; ++page) {
        ASSERT_TRUE(reader.jumpToImage(page));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << page;
        // Page n holds a gray of n * 40, so 0, 40 and 80 here. A page lost, doubled or moved would
        // show as the wrong gray.
        EXPECT_EQ(qGray(image.pixel(2, 2)), page * 40) << page;
    }
}

TEST(OrientationTag, OtherContentIsRefusedUntouchedAndUntaggedFilesReadUpright)
{
    testing::TemporaryDirectory folder;
    const QString bitmap = qPath(folder / "fake.jpg");
    // A BMP under a JPEG's name: the writer goes by the content, refuses the file as an
    // unsupported type, and must do so before changing a byte of it.
    writeFile(bitmap, testing::drawnPicture("BMP"));
    const QByteArray before = readFile(bitmap);
    const auto failure = OrientationTag::writeInCopy(bitmap, 6);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->failure, OrientationTag::WriteFailure::unsupportedType);
    EXPECT_EQ(readFile(bitmap), before);

    const QString plain = qPath(folder / "plain.jpg");
    writeFile(plain, testing::drawnPicture("JPEG"));
    // A JPEG without any orientation tag reads as 1, and checking it against 1 succeeds, so “no
    // tag” and “upright” are one state to callers.
    EXPECT_EQ(OrientationTag::read(plain), 1);
    EXPECT_FALSE(OrientationTag::verify(plain, 1));
    const QString text = qPath(folder / "notes.jpg");
    writeFile(text, "not a picture");
    // Content that is no picture gives no value at all, which keeps it apart from an untagged
    // picture that reads as 1.
    EXPECT_FALSE(OrientationTag::read(text));
    EXPECT_EQ(OrientationTag::verify(text, 1), QStringLiteral("the file could not be opened as an image"));
}

// Makes a browser item that claims an available original at exactly this path. The path is not
// resolved, so an item can point at a symbolic link, and the status is set without a look at the
// disk.
BrowserItem itemAt(const QString &path, int rotation, bool horizontal = false, bool vertical = false)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = QFileInfo(path).fileName();
    item.fileURL = QUrl::fromLocalFile(path);
    item.originalStatus = BrowserItemOriginalStatus::available;
    item.rotationDegrees = rotation;
    item.isFlippedHorizontally = horizontal;
    item.isFlippedVertically = vertical;
    return item;
}

TEST(WriteRotationPlan, EachItemTakesTheFirstReasonThatAppliesAndSharedFilesAreNeverWritten)
{
    testing::TemporaryDirectory folder;
    const QString six = qPath(folder / "six.jpg");
    writeTaggedPicture(six, 6);
    const QString upright = qPath(folder / "upright.jpeg");
    writeTaggedPicture(upright, 1);
    const QString shared = qPath(folder / "shared.jpg");
    writeTaggedPicture(shared, 1);
    // The link leads to shared.jpg, so items 8, 9 and 10 below reach one file under two names.
    fs::create_symlink(folder / "shared.jpg", folder / "link.jpg");
    const QString link = qPath(folder / "link.jpg");
    const QString bitmap = qPath(folder / "p.bmp");
    writeFile(bitmap, testing::drawnPicture("BMP"));
    // A real JPEG under a name ending in .txt is refused as an unsupported format, while
    // broken.jpg has a fitting name and is refused as unreadable.
    const QString textName = qPath(folder / "picture.txt");
    writeFile(textName, testing::drawnPicture("JPEG"));
    const QString broken = qPath(folder / "broken.jpg");
    writeFile(broken, "no picture");

    // Both of these items carry a turn to write. One has a path but is marked offline, the other
    // has no path, and the two end with the same reason, a missing original.
    BrowserItem offline = itemAt(six, 90);
    offline.originalStatus = BrowserItemOriginalStatus::offline;
    BrowserItem noFile = itemAt(six, 90);
    noFile.fileURL = std::nullopt;
    const std::vector<BrowserItem> items{
        itemAt(six, 360),  itemAt(six, 90),     offline,          noFile,         itemAt(bitmap, 90),
        itemAt(textName, 90), itemAt(broken, 180), itemAt(upright, 0, true), itemAt(shared, 90),
        itemAt(link, 180), itemAt(link, 0),
    };
    std::map<QString, WriteRotationFileFacts> facts;
    // The plan looks facts up by cleaned path, so the keys are made the same way. collect() is
    // dereferenced at once and has to give facts for the link and for the broken file as well.
    for (const QString &path : {six, upright, shared, link, bitmap, textName, broken})
        facts[QDir::cleanPath(path)] = *WriteRotationFileFacts::collect(path);

    const WriteRotationPlan plan = WriteRotationPlan::build(items, true, facts);
    ASSERT_EQ(plan.candidates.size(), 2u);
    EXPECT_EQ(plan.candidates[0].itemID, items[1].id);
    // six.jpg already carries tag 6, a quarter turn, and the catalog adds another, so the file's
    // new orientation is 180 and not 90.
    EXPECT_EQ(plan.candidates[0].newOrientation, (FileOrientation{180, false}));
    // Item 1 stays a candidate although items 0, 2 and 3 name the same six.jpg: items without a
    // change to write or without an original do not make a file count as shared.
    EXPECT_EQ(plan.candidates[1].itemID, items[7].id);
    EXPECT_EQ(plan.candidates[1].newOrientation.exifValue(), 2);
    using Reason = WriteRotationSkipReason;
    // The reasons are tried in a fixed order. A link with no turn (item 10) has nothing to write,
    // while a link with one (item 9) is refused as a link. Skipped items keep the order of the
    // list, except that the duplicate, item 8, comes last, after item 10.
    const std::vector<std::pair<Uuid, Reason>> expected{
        {items[0].id, Reason::nothingToWrite},   {items[2].id, Reason::missingOriginal},
        {items[3].id, Reason::missingOriginal},  {items[4].id, Reason::unsupportedFormat},
        {items[5].id, Reason::unsupportedFormat}, {items[6].id, Reason::unreadable},
        {items[9].id, Reason::symbolicLink},     {items[10].id, Reason::nothingToWrite},
        {items[8].id, Reason::duplicateOriginal},
    };
    ASSERT_EQ(plan.skipped.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(plan.skipped[i].itemID, expected[i].first) << i;
        EXPECT_EQ(plan.skipped[i].reason, expected[i].second) << i;
    }
    // A duplicate is reported under its canonical path, and the temporary folder may itself lie
    // behind a link, so the expected value is resolved too.
    EXPECT_EQ(plan.skipped.back().filePath, QFileInfo(shared).canonicalFilePath());
    // The link is named as the item knows it, not by the file it leads to.
    EXPECT_EQ(plan.skipped[6].filePath, link);

    // With the catalog unsaved, an item that has a turn is held back for that reason, but one
    // without a turn still reports that there is nothing to write, since that reason comes
    // earlier.
    const WriteRotationPlan unsaved = WriteRotationPlan::build({itemAt(six, -90), itemAt(six, 0)}, false, facts);
    ASSERT_EQ(unsaved.skipped.size(), 2u);
    EXPECT_EQ(unsaved.skipped[0].reason, Reason::catalogNotSaved);
    EXPECT_EQ(unsaved.skipped[1].reason, Reason::nothingToWrite);
    // The catalog may hold a negative angle; the candidate carries it brought into range, 270 for
    // -90.
    const WriteRotationPlan negative = WriteRotationPlan::build({itemAt(upright, -90)}, true, facts);
    ASSERT_EQ(negative.candidates.size(), 1u);
    EXPECT_EQ(negative.candidates[0].catalogRotation, 270);
}

TEST(WriteRotationJournal, ReadsBackItsGoldenTextAndRefusesWhatItCannotTrust)
{
    WriteRotationJournal journal;
    journal.operationID = *Uuid::parse("0A1B2C3D-0000-4000-8000-000000000001");
    // The journal's text counts from a later zero than this field: the 978307200 is taken off on
    // encoding, which leaves the 10.5 of the golden text.
    journal.createdAt = 978307200.0 + 10.5;
    journal.catalogURL = QUrl::fromLocalFile(QStringLiteral("/p/Cat.pondlark"));
    journal.backupFolders = {QStringLiteral("/p/Pondlark Backups/20240305T141502")};
    WriteRotationJournalEntry entry;
    entry.itemID = *Uuid::parse("0A1B2C3D-0000-4000-8000-000000000002");
    entry.title = QStringLiteral("a b");
    entry.filePath = QStringLiteral("/p/a b.jpg");
    entry.backupPath = QStringLiteral("/p/Pondlark Backups/20240305T141502/a b.jpg");
    entry.stagedPath = QStringLiteral("/p/.pondlark-rotation-X.tmp");
    entry.currentOrientation = 1;
    entry.newOrientation = 6;
    entry.catalogRotation = 90;
    entry.originalSize = 12;
    entry.originalSHA256 = QString(64, u'a');
    entry.state = WriteRotationEntryState::backedUp;
    journal.entries = {entry};
    // The text is fixed byte for byte: keys sorted, slashes escaped, and paths turned into file
    // URLs with spaces as %20 and a closing slash on folders. Optional fields that are unset, such
    // as stagedTailSize, are left out instead of being written as null.
    const QByteArray golden = R"({
  "backupFolders" : [
    "file:\/\/\/p\/Pondlark%20Backups\/20240305T141502\/"
  ],
  "backupLocation" : "besideOriginals",
  "catalogURL" : "file:\/\/\/p\/Cat.pondlark",
  "createdAt" : 10.5,
  "entries" : [
    {
      "backupURL" : "file:\/\/\/p\/Pondlark%20Backups\/20240305T141502\/a%20b.jpg",
      "catalogRotation" : 90,
      "currentOrientation" : 1,
      "fileURL" : "file:\/\/\/p\/a%20b.jpg",
      "flippedHorizontally" : false,
      "flippedVertically" : false,
      "inPlace" : false,
      "itemID" : "0A1B2C3D-0000-4000-8000-000000000002",
      "newOrientation" : 6,
      "originalSHA256" : "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
      "originalSize" : 12,
      "stagedURL" : "file:\/\/\/p\/.pondlark-rotation-X.tmp",
      "state" : "backedUp",
      "title" : "a b"
    }
  ],
  "operationID" : "0A1B2C3D-0000-4000-8000-000000000001",
  "version" : 1
})";
    EXPECT_EQ(journal.encoded(), golden);
    // Decoding has to restore plain paths from the URLs and the original time base, or the
    // journals would not compare equal.
    EXPECT_EQ(WriteRotationJournal::decoded(golden), journal);

    // Size and hash are optional on reading: an entry without them must decode with both unset,
    // not as a size of zero and an empty hash.
    QByteArray withoutHash = golden;
    // Each replacement removes a whole line with its comma, so what is left is still valid JSON
    // and the decoder's own handling is what gets tested.
    withoutHash.replace(QByteArray(R"(      "originalSHA256" : ")" + QByteArray(64, 'a') + "\",\n"), "");
    withoutHash.replace("      \"originalSize\" : 12,\n", "");
    const WriteRotationJournal read = WriteRotationJournal::decoded(withoutHash);
    EXPECT_FALSE(read.entries[0].originalSize);
    EXPECT_FALSE(read.entries[0].originalSHA256);

    struct Bad {
        QByteArray from, to, text;
    };
    // Three kinds of damage: a version the reader does not know, a state value outside the known
    // ones, and a required key that is missing because it was renamed. Each error has to name what
    // it stumbled on.
    for (const Bad &bad : {Bad{"\"version\" : 1", "\"version\" : 2", "unsupported journal version"},
                           Bad{"\"backedUp\"", "\"halfway\"", "EntryState"}, Bad{"\"state\"", "\"stat\"", "state"}}) {
        // Every case starts from the intact text, so each decoding meets exactly one fault.
        QByteArray text = golden;
        text.replace(bad.from, bad.to);
        try {
            WriteRotationJournal::decoded(text);
            // Reached when decoding did not throw, which fails the test without ending the loop.
            ADD_FAILURE() << bad.to.toStdString();
        } catch (const WriteRotationError &error) {
            EXPECT_EQ(error.kind(), WriteRotationError::Case::invalidJournal);
            EXPECT_TRUE(error.description().contains(QString::fromUtf8(bad.text))) << error.description().toStdString();
        }
    }
}

// A run keeps the journal's text in pieces and re-encodes one entry per change: the joined pieces
// must be the journal's own layout for any number of entries, after a change, and with entries
// left out.
TEST(WriteRotationJournal, TextInPiecesIsTheWholeEncoding)
{
    // The title holds a quote, a line break and a slash, characters that JSON text must escape, so
    // a piece that escaped differently from the whole encoding would show.
    const auto entryAt = [](int n) {
        WriteRotationJournalEntry entry;
        entry.itemID = Uuid::random();
        entry.title = QStringLiteral("t\"%1\n/").arg(n);
        entry.filePath = QStringLiteral("/p/a %1.jpg").arg(n);
        entry.backupPath = QStringLiteral("/p/Pondlark Backups/x/a %1.jpg").arg(n);
        entry.stagedPath = QStringLiteral("/p/.pondlark-rotation-%1.tmp").arg(n);
        entry.newOrientation = 6;
        return entry;
    };
    // The layout is the pretty printer's own: reading the text back and printing it again gives it.
    const auto expectCanonical = [](const std::string &text) {
        // Parsing and printing again must give the same characters, which catches a stray comma or
        // wrong indent at the seams that a tolerant comparison of values would miss.
        EXPECT_EQ(prettyCatalogJSON(parseCatalogJSON(text), true), text);
    };
    // None, one and several entries each join differently: an empty list, an entry without a
    // separator, and entries with separators between them.
    for (const std::size_t count : {0u, 1u, 3u}) {
        WriteRotationJournal journal;
        journal.operationID = Uuid::random();
        journal.createdAt = 978307200.0 + 0.25;
        // The catalog's name looks like the key of the entry list, so the place where entries are
        // joined must not be misled by a field's value. With one entry the journal has no catalog
        // at all.
        if (count != 1)
            journal.catalogURL = QUrl::fromLocalFile(QStringLiteral("/p/\"entries\" : [].pondlark"));
        for (std::size_t n = 0; n < count; ++n)
            journal.entries.push_back(entryAt(int(n)));
        WriteRotationJournalText text(journal);
        std::string joined;
        text.assemble(joined);
        EXPECT_EQ(QByteArray::fromStdString(joined), journal.encoded()) << count;
        expectCanonical(joined);
        EXPECT_EQ(WriteRotationJournal::decoded(QByteArray::fromStdString(joined)), journal);
        // The steps below change the middle entry and leave out the first, so they need the
        // journal with three.
        if (count < 3)
            continue;

        // This entry goes from having no size, hash or tail to having all of them, so its text
        // grows by several lines while its neighbours' text is reused.
        journal.entries[1].state = WriteRotationEntryState::backedUp;
        journal.entries[1].originalSize = 42;
        journal.entries[1].originalSHA256 = QString(64, u'b');
        journal.entries[1].stagedTailSize = 7;
        journal.entries[1].stagedTailSHA256 = QString(64, u'c');
        // Just this one piece is encoded again; the pieces around it stay as they were, and the
        // joined text must still decode to the changed journal.
        text.setEntryText(1, WriteRotationJournalText::entryText(journal.entries[1]));
        text.assemble(joined);
        expectCanonical(joined);
        EXPECT_EQ(WriteRotationJournal::decoded(QByteArray::fromStdString(joined)), journal);

        // The predicate tells which entries to keep, by index. Leaving out the first one also has
        // to drop its separator, and the stored pieces stay, so the next assemble starts from all
        // three again.
        text.assemble(joined, [](std::size_t index) { return index != 0; });
        expectCanonical(joined);
        WriteRotationJournal kept = journal;
        kept.entries.erase(kept.entries.begin());
        EXPECT_EQ(WriteRotationJournal::decoded(QByteArray::fromStdString(joined)), kept);
        // With every entry left out, the text must be that of a journal whose list was empty from
        // the start.
        text.assemble(joined, [](std::size_t) { return false; });
        kept.entries.clear();
        EXPECT_EQ(QByteArray::fromStdString(joined), kept.encoded());
        expectCanonical(joined);
    }
}

TEST(WriteRotationService, BackupNamesPendingJournalsAndTheFolderName)
{
    testing::TemporaryDirectory folder;
    fs::create_directories(folder / "one");
    fs::create_directories(folder / "two");
    // The support folder already holds b.jpg and b-2.jpg from before, so the next free name for a
    // b.jpg is b-3.jpg.
    fs::create_directories(folder / "support" / "20240305T141502");
    writeFile(qPath(folder / "support" / "20240305T141502" / "b.jpg"), "x");
    writeFile(qPath(folder / "support" / "20240305T141502" / "b-2.jpg"), "x");
    WriteRotationService service(qPath(folder / "journals"), qPath(folder / "support"));
    // The writable flag is set by hand and the files are not created: planning backups is tested
    // on names alone.
    const auto candidate = [&](const char *path, bool writable) {
        WriteRotationCandidate c;
        c.itemID = Uuid::random();
        c.filePath = qPath(folder / path);
        c.directoryIsWritable = writable;
        return c;
    };
    // The first two candidates get a backup folder beside each original, the other three share the
    // support folder, and using both kinds makes the location `mixed`.
    const std::vector<WriteRotationCandidate> candidates{candidate("one/a.jpg", true), candidate("two/a.jpg", true),
                                                         candidate("one/x.jpg", false), candidate("two/X.JPG", false),
                                                         candidate("one/b.jpg", false)};
    const auto plan = service.planBackups(candidates, QStringLiteral("20240305T141502"));
    EXPECT_EQ(plan.location, WriteRotationBackupLocation::mixed);
    const QString support = qPath(folder / "support" / "20240305T141502");
    EXPECT_EQ(plan.folders, (std::vector<QString>{qPath(folder / "one/Pondlark Backups/20240305T141502"),
                                                  qPath(folder / "two/Pondlark Backups/20240305T141502"), support}));
    // The two a.jpg do not collide, because each has a backup folder of its own.
    EXPECT_EQ(plan.backupPaths.at(candidates[1].itemID), qPath(folder / "two/Pondlark Backups/20240305T141502/a.jpg"));
    // Names are compared without regard to case: X.JPG would clash with x.jpg on some file
    // systems, so it becomes X-2.JPG and keeps its own spelling.
    EXPECT_EQ(plan.backupPaths.at(candidates[3].itemID), support + QStringLiteral("/X-2.JPG"));
    EXPECT_EQ(plan.backupPaths.at(candidates[4].itemID), support + QStringLiteral("/b-3.jpg"));
    // An empty list needs no folder and reports the location beside the originals.
    EXPECT_EQ(service.planBackups({}, QStringLiteral("n")).location, WriteRotationBackupLocation::besideOriginals);

    // Of these names one counts as a pending journal. The ending is matched with its case, a .tmp
    // left over from a write is passed over, and so is a name without the prefix.
    for (const char *name : {"write-rotation-A.json", "write-rotation-B.JSON", "write-rotation-C.json.tmp", "other.json"})
        writeFile(qPath(folder / "journals" / name), "{}");
    EXPECT_EQ(service.pendingJournalPaths(), std::vector<QString>{qPath(folder / "journals/write-rotation-A.json")});

    // An unset TZ and an empty one mean different things to the C library, so whether it was set
    // is kept apart from its value.
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // The timestamp is written in local time, so the zone is fixed for the check, and tzset()
    // makes the C library take up the change. 1709648102.4 is then 14:15:02 on 5 March 2024, the
    // fraction dropped.
    qputenv("TZ", "UTC");
    tzset();
    EXPECT_EQ(writeRotationBackupTimestamp(1709648102.4), QStringLiteral("20240305T141502"));
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    tzset();
}

// A service over a temporary folder, with candidates and the bytes of their files kept at the same
// index. The folder is declared first because the service's paths are built from it, and so it
// also goes last.
struct RunFolder {
    testing::TemporaryDirectory folder;
    WriteRotationService service{qPath(folder / "journals"), qPath(folder / "support")};
    std::vector<WriteRotationCandidate> candidates;
    std::vector<QByteArray> originals;

    // Writes an upright tagged picture in the format its name asks for, then records its bytes and
    // a candidate for it. The writable flag is a claim made to the service: false sends the write
    // in place and the backup to the support folder, though the folder on disk stays writable.
    void add(const char *name, int rotation = 90, bool writableFolder = true)
    {
        const QString path = qPath(folder / name);
        fs::create_directories(fs::path(path.toStdString()).parent_path());
        writeTaggedPicture(path, 1, testing::qtFormatOf(path), int(candidates.size()));
        originals.push_back(readFile(path));
        // The candidate is made after the file is complete, since it carries the modification date
        // observed then; a later change to the file would make the run refuse it.
        candidates.push_back(testing::candidateFor(path, rotation, writableFolder));
    }
    WriteRotationService::RunOptions options(int workers = 2) const
    {
        WriteRotationService::RunOptions run;
        // A fixed folder name keeps the backup paths predictable. A second run in the same test
        // needs another name.
        run.backupFolderName = QStringLiteral("20240305T141502");
        run.maxConcurrentFiles = workers;
        return run;
    }
    // Every original holds its old bytes or the new tag over the same picture; nothing of ours
    // is left beside it.
    // The save of the catalog that took a recovery's corrections: the settled journal goes.
    void saveAfter(const std::vector<WriteRotationRecovery> &recoveries) const
    {
        // A recovery names its journal when every entry is settled and the catalog's save may drop
        // it. Journals set aside or kept for another catalog carry none and are passed over.
        for (const WriteRotationRecovery &recovery : recoveries)
            if (recovery.settledJournal)
                service.deleteJournal(*recovery.settledJournal);
    }

    // Takes one flag per candidate, in order, telling whether its file should now be the written
    // one.
    void expectSettled(const std::vector<bool> &written) const
    {
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const QString &path = candidates[i].filePath;
            const QByteArray now = readFile(path);
            // A written file differs from its original in the tag, so the encoded picture data is
            // compared instead of the whole file. An unwritten one has to match byte for byte.
            if (written[i]) {
                EXPECT_EQ(OrientationTag::read(path), candidates[i].newOrientation.exifValue()) << i;
                EXPECT_EQ(testing::encodedPictureData(now), testing::encodedPictureData(originals[i])) << i;
            } else {
                EXPECT_EQ(now, originals[i]) << i;
            }
            // Staged copies lie in the original's own folder under a hidden name, so each file's
            // folder is searched for one left behind.
            for (const auto &entry : fs::directory_iterator(fs::path(path.toStdString()).parent_path()))
                EXPECT_FALSE(entry.path().filename().string().starts_with(".pondlark-rotation")) << entry.path();
        }
    }
};

TEST(WriteRotationRun, WritesEveryFileThroughBackupsAndLeavesTheJournalForTheSave)
{
    RunFolder run;
    run.add("one/a.jpg");
    run.add("one/b.jpg", 180);
    // This one is written in place, with its backup in the support folder, while the two before it
    // are swapped for staged copies.
    run.add("locked/c.jpg", 270, false);
    struct stat before {};
    ASSERT_EQ(::stat(run.candidates[2].filePath.toUtf8().constData(), &before), 0);
    // A swapped original keeps its permissions and user attributes.
    const QByteArray swapped = QFile::encodeName(run.candidates[0].filePath);
    // Neither chmod nor setxattr changes the modification date, so the date the candidate observed
    // still holds and the run accepts the file.
    ASSERT_EQ(::chmod(swapped.constData(), 0640), 0);
    // Some file systems refuse user attributes, so the check on them further down runs only if
    // this call succeeded.
    const bool hasAttributes = ::setxattr(swapped.constData(), "user.pondlark.kept", "yes", 3, 0) == 0;
    // The count is atomic because progress may be reported from more than one worker.
    std::atomic<int> progressed = 0;
    auto options = run.options();
    options.progress = [&](int) { ++progressed; };
    const WriteRotationOutcome outcome = run.service.write(run.candidates, options);
    ASSERT_EQ(outcome.written.size(), 3u);
    EXPECT_FALSE(outcome.failure);
    EXPECT_FALSE(outcome.wasStopped);
    EXPECT_EQ(progressed, 3);
    EXPECT_EQ(outcome.backupLocation, WriteRotationBackupLocation::mixed);
    // The thread that finishes a file first does not matter here: outcome.written is in candidate
    // order, which the index loops below depend on.
    run.expectSettled({true, true, true});
    for (std::size_t i = 0; i < 3; ++i) {
        // A backup must be the untouched original, byte for byte, because undo and recovery have
        // nothing else to put back.
        EXPECT_EQ(readFile(outcome.written[i].backupPath), run.originals[i]) << i;
        EXPECT_EQ(outcome.written[i].sha256, WriteRotationService::sha256OfFile(run.candidates[i].filePath));
        // The new thumbnail shows the file as it now stands: turned a quarter, 40 wide and 64 high.
        ASSERT_TRUE(outcome.written[i].thumbnailJPEG) << i;
        const QImage thumbnail = QImage::fromData(*outcome.written[i].thumbnailJPEG);
        // File 1 has a half turn, which keeps its 64 by 40; the quarter turns of the other two
        // swap the sides.
        EXPECT_EQ(thumbnail.size(), i == 1 ? QSize(64, 40) : QSize(40, 64)) << i;
    }
    struct stat after {};
    ::stat(run.candidates[2].filePath.toUtf8().constData(), &after);
    // The same inode shows that the bytes went into the existing file; a swap by rename would have
    // brought a new one.
    EXPECT_EQ(after.st_ino, before.st_ino) << "an in-place write keeps the file";
    ASSERT_EQ(::stat(swapped.constData(), &after), 0);
    // The mask drops the file type bits and leaves the permissions, which a freshly made staged
    // copy would not have by itself.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    char kept[8] = {};
    if (hasAttributes) {
        // getxattr returns the length of the value, 3 for “yes”.
        EXPECT_EQ(::getxattr(swapped.constData(), "user.pondlark.kept", kept, sizeof kept), 3);
    }

    // A run that succeeds still leaves its journal, with every entry done. It goes when the
    // catalog that took the changes is saved, so a crash between the two can still be made good.
    const std::vector<QString> pending = run.service.pendingJournalPaths();
    ASSERT_EQ(pending.size(), 1u);
    const WriteRotationJournal journal = run.service.readJournal(pending[0]);
    for (const auto &entry : journal.entries)
        EXPECT_EQ(entry.state, WriteRotationEntryState::done);
    EXPECT_TRUE(journal.entries[2].inPlace);
    // While that journal is pending a further run has to be refused, or one file could have two
    // journals telling different stories about it.
    try {
        run.service.write(run.candidates, options);
        ADD_FAILURE() << "a pending journal must block a new run";
    } catch (const WriteRotationError &error) {
        EXPECT_EQ(error.kind(), WriteRotationError::Case::journalExists);
    }
    run.service.deleteJournal(outcome.journalOperationID);
    EXPECT_TRUE(run.service.pendingJournalPaths().empty());
    // Deleting a journal that is already gone is no error, so a save may repeat it.
    run.service.deleteJournal(outcome.journalOperationID);
}

// Returns the trimmed output, or “failed: ” with the error text, so a tool that is missing or
// fails shows up in the comparison at the call. The wait has no time limit.
QString toolOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Decodes the pixels as they are stored, without turning them by the tag, and in one common
// format, so that two files with different tags compare by their pictures.
QImage storedPixels(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Pillow turns the picture by the eXIf it finds: its size and where the red corner went.
QString pillowTurned(const QString &path)
{
    // The script samples each corner a few pixels in from the edge and takes it as red when red is
    // above 200 and green below 80. A 64 by 40 picture turned a quarter clockwise prints “40 64
    // tr”.
    return toolOutput(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral("-c"), QStringLiteral(R"(import sys
from PIL import Image, ImageOps
image = ImageOps.exif_transpose(Image.open(sys.argv[1])).convert("RGB")
w, h = image.size
corners = {"tl": (3, 3), "tr": (w - 4, 3), "bl": (3, h - 4), "br": (w - 4, h - 4)}
red = [name for name, point in corners.items() if image.getpixel(point)[0] > 200 and image.getpixel(point)[1] < 80]
print(w, h, "".join(red)))"),
                       path});
}

// The real run over one original of each writable format, each turned a quarter clockwise: the
// tag as other programs read it, over the same stored picture.
TEST(WriteRotationRun, WritesTheOrientationOfEachFormatOverTheSamePicture)
{
    struct Format {
        const char *name;
        // A reader of another program that turns the picture itself, where one is at hand.
        std::function<QString(const QString &)> turnedElsewhere;
    };
    const std::vector<Format> formats{{"a.jpg", {}}, {"b.tif", {}}, {"c.png", pillowTurned}};
    RunFolder run;
    std::vector<QImage> stored;
    // The stored pixels are read while the file is still the original, as the run is about to
    // replace it.
    for (const Format &format : formats) {
        run.add(format.name);
        stored.push_back(storedPixels(run.candidates.back().filePath));
    }
    const WriteRotationOutcome outcome = run.service.write(run.candidates, run.options());
    ASSERT_EQ(outcome.written.size(), formats.size());
    EXPECT_FALSE(outcome.failure);
    run.expectSettled(std::vector<bool>(formats.size(), true));
    for (std::size_t i = 0; i < formats.size(); ++i) {
        SCOPED_TRACE(formats[i].name);
        const QString &path = run.candidates[i].filePath;
        EXPECT_EQ(storedPixels(path), stored[i]);
        // -n gives the tag as a number and -s3 prints the bare value, so the whole output is “6”.
        EXPECT_EQ(toolOutput(QStringLiteral("exiftool"), {QStringLiteral("-n"), QStringLiteral("-s3"),
                                                          QStringLiteral("-Orientation"), path}),
                  QStringLiteral("6"));
        const auto shown = ImageThumbnailSource::fromFile(path)->thumbnail(
            256, ImageThumbnailSource::Creation::fromImageAlways);
        // The red corner starts at the top left, and a quarter turn clockwise takes it to the top
        // right.
        EXPECT_EQ(testing::redCorner(*shown), QStringLiteral("tr"));
        ASSERT_TRUE(outcome.written[i].thumbnailJPEG);
        EXPECT_EQ(QImage::fromData(*outcome.written[i].thumbnailJPEG).size(), QSize(40, 64))
            << "the catalog's new thumbnail shows the file turned";
        // An empty std::function tests false, so formats without another reader skip this check.
        if (formats[i].turnedElsewhere) {
            EXPECT_EQ(formats[i].turnedElsewhere(path), QStringLiteral("40 64 tr"));
        }
    }
}

// The metadata tool, writing a PNG, puts its Exif into a legacy text chunk; the orientation writer
// moves that Exif, turned, into an eXIf chunk, which is all it held.
TEST(OrientationTag, APNGTaggedByTheMetadataToolKeepsItsExifInItsNewEXIf)
{
    testing::TemporaryDirectory folder;
    const QString path = qPath(folder / "tool.png");
    writeFile(path, testing::drawnPicture("PNG"));
    // The tool prints nothing on success, so an empty output is what proves that it ran.
    ASSERT_EQ(toolOutput(QStringLiteral("exiv2"), {QStringLiteral("-M"), QStringLiteral("set Exif.Image.Orientation 3"),
                                                   QStringLiteral("-M"), QStringLiteral("set Exif.Image.Make Cam"), path}),
              QString());
    // Reads the file again on each call and lists its chunk types in order, so the layouts before
    // and after the write can be compared.
    const auto typesIn = [&] {
        std::vector<QByteArray> types;
        for (const auto &[type, data] : testing::pngChunks(readFile(path)))
            types.push_back(type);
        return types;
    };
    std::vector<QByteArray> types = typesIn();
    // These two assertions establish the starting point: the Exif lies in one zTXt chunk and there
    // is no eXIf yet. If the tool wrote it elsewhere, the rest would test nothing.
    ASSERT_EQ(std::count(types.begin(), types.end(), "zTXt"), 1);
    ASSERT_EQ(std::count(types.begin(), types.end(), "eXIf"), 0);
    EXPECT_EQ(OrientationTag::read(path), 3);

    ASSERT_FALSE(OrientationTag::writeInCopy(path, 6));
    // The expected layout is made from the old one: the zTXt goes, an eXIf stands directly before
    // the first IDAT, and every other chunk keeps its place.
    std::replace(types.begin(), types.end(), QByteArray("zTXt"), QByteArray());
    types.insert(std::find(types.begin(), types.end(), QByteArray("IDAT")), "eXIf");
    std::erase(types, QByteArray());
    EXPECT_EQ(typesIn(), types);
    // The Make value must come along too, which shows that the Exif was moved as a whole and not
    // built anew around the orientation.
    EXPECT_EQ(toolOutput(QStringLiteral("exiftool"),
                         {QStringLiteral("-n"), QStringLiteral("-s3"), QStringLiteral("-Orientation"), QStringLiteral("-Make"), path}),
              QStringLiteral("6\nCam"));
    EXPECT_EQ(pillowTurned(path), QStringLiteral("40 64 tr"));
}

// JPEG, TIFF, PNG and HEIC originals planned and written in one run, a HEIC among them in place:
// each keeps its picture data, exiftool reads every new tag, Pillow turns the PNG by it, and the
// HEICs show turned both to libheif's own converter and in the thumbnails the run makes.
TEST(WriteRotationRun, JPEGTIFFPNGAndHEICOriginalsAreWrittenInOneRun)
{
    ASSERT_TRUE(testing::haveHEIFTools()) << "scripts/setup installs libheif's programs";
    testing::TemporaryDirectory folder;
    const QString jpeg = qPath(folder / "a.jpg");
    writeTaggedPicture(jpeg, 1);
    const QString tiff = qPath(folder / "b.tif");
    writeTaggedPicture(tiff, 1, "TIFF");
    const QString heic = qPath(folder / "c.heic");
    writeFile(heic, testing::encodedHEIC(testing::cornerPicture(128, 64), {0, true}));
    fs::create_directories(folder / "locked");
    const QString grid = qPath(folder / "locked/d.heic");
    writeFile(grid, testing::encodedHEIC(testing::cornerPicture(64, 48)));
    const QString png = qPath(folder / "e.png");
    writeTaggedPicture(png, 1, "PNG");
    // The size is taken before the run, to be compared with its sides swapped afterwards.
    const QSize pngStored = storedPixels(png).size();
    const std::vector<QString> paths{jpeg, tiff, heic, grid, png};
    std::vector<QByteArray> originals;
    std::map<QString, WriteRotationFileFacts> facts;
    for (const QString &path : paths) {
        // Bytes and facts are collected before anything is written: the plan needs the current
        // tags, and the checks need the old contents.
        originals.push_back(readFile(path));
        facts[QDir::cleanPath(path)] = *WriteRotationFileFacts::collect(path);
    }
    // Four files get a quarter turn, tag 6. The HEIC in “locked” gets a horizontal flip and no
    // turn, which is tag 2.
    const std::vector<BrowserItem> items{itemAt(jpeg, 90), itemAt(tiff, 90), itemAt(heic, 90),
                                         itemAt(grid, 0, true), itemAt(png, 90)};
    WriteRotationPlan plan = WriteRotationPlan::build(items, true, facts);
    ASSERT_EQ(plan.candidates.size(), 5u);
    ASSERT_TRUE(plan.skipped.empty());
    // Cleared after planning, since the folder on disk is in fact writable; this makes the run
    // write the fourth file in place.
    plan.candidates[3].directoryIsWritable = false;

    WriteRotationService service(qPath(folder / "journals"), qPath(folder / "support"));
    WriteRotationService::RunOptions options;
    options.backupFolderName = QStringLiteral("20240305T141502");
    const WriteRotationOutcome outcome = service.write(plan.candidates, options);
    ASSERT_EQ(outcome.written.size(), 5u);
    EXPECT_FALSE(outcome.failure);
    const std::vector<int> expected{6, 6, 6, 2, 6};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i].toStdString());
        EXPECT_EQ(OrientationTag::read(paths[i]), expected[i]);
        EXPECT_EQ(readFile(outcome.written[i].backupPath), originals[i]);
    }
    EXPECT_EQ(testing::jpegScanData(readFile(jpeg)), testing::jpegScanData(originals[0]));
    EXPECT_EQ(testing::heicCodedData(readFile(grid)), testing::heicCodedData(originals[3]));
    // The Exif item lies among the coded data; its orientation value is the one byte that moved.
    const QByteArray heicData = testing::heicCodedData(readFile(heic));
    const QByteArray heicBefore = testing::heicCodedData(originals[2]);
    // The sizes have to agree first, because inner_product reads as many bytes from the second
    // range as the first one has.
    ASSERT_EQ(heicData.size(), heicBefore.size());
    // inner_product with not_equal_to and plus counts the positions that differ, and one differing
    // byte at most is allowed.
    EXPECT_LE(std::inner_product(heicData.begin(), heicData.end(), heicBefore.begin(), 0, std::plus<>(),
                                 std::not_equal_to<>()),
              1);
    // locked/d.heic is left out because its tag is 2.
    for (const QString &path : {jpeg, tiff, heic, png}) {
        QByteArray tag;
        ASSERT_TRUE(testing::runTool(QStringLiteral("exiftool"),
                                     {QStringLiteral("-s3"), QStringLiteral("-n"), QStringLiteral("-IFD0:Orientation"), path},
                                     &tag));
        EXPECT_EQ(tag.trimmed(), "6") << path.toStdString();
    }

    // The backup holds the original, so equal stored pixels show that the PNG's picture was not
    // encoded anew with a loss.
    EXPECT_EQ(storedPixels(png), storedPixels(outcome.written[4].backupPath));
    // The output starts with width and height, which are the stored height and width once the
    // picture is turned a quarter.
    EXPECT_EQ(pillowTurned(png).section(QLatin1Char(' '), 0, 1),
              QStringLiteral("%1 %2").arg(pngStored.height()).arg(pngStored.width()));

    const std::optional<QImage> turned = testing::decodedHEIC(heic);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->size(), QSize(64, 128));
    EXPECT_TRUE(testing::isRedAt(*turned, true, false));
    const std::optional<QImage> mirrored = testing::decodedHEIC(grid);
    ASSERT_TRUE(mirrored);
    EXPECT_EQ(mirrored->size(), QSize(64, 48));
    // A horizontal mirror takes the red corner from the top left to the top right as the quarter
    // turn does, but leaves the size at 64 by 48, so the size tells the two apart.
    EXPECT_TRUE(testing::isRedAt(*mirrored, true, false));
    ASSERT_TRUE(outcome.written[2].thumbnailJPEG);
    const QImage thumbnail = QImage::fromData(*outcome.written[2].thumbnailJPEG);
    EXPECT_EQ(thumbnail.size(), QSize(64, 128));
    EXPECT_TRUE(testing::isRedAt(thumbnail, true, false));
    // The corner where the red began is checked as well, so a thumbnail red on both sides would
    // not pass.
    EXPECT_FALSE(testing::isRedAt(thumbnail, false, false));
}

// libheif mirrors only 8-bit image data, and a mirror in a deeper HEIC reads well in its header:
// the plan leaves such a flip out with its sentence, while a turn of the same file and a flip of
// an 8-bit one are written and decode both in the program and in libheif's converter.
TEST(WriteRotationRun, AFlipIntoATenBitHEICIsLeftOutAndTheOthersAreWritten)
{
    ASSERT_TRUE(testing::haveHEIFTools()) << "scripts/setup installs libheif's programs";
    testing::TemporaryDirectory folder;
    // The same ten-bit bytes go into two files, so what separates the refused one from the written
    // one is the change asked for, not the picture.
    const QByteArray deep = testing::encodedHEIC(testing::cornerPicture(128, 64), {.tenBit = true});
    ASSERT_FALSE(deep.isEmpty());
    const QString flippedDeep = qPath(folder / "deep-flip.heic");
    writeFile(flippedDeep, deep);
    const QString turnedDeep = qPath(folder / "deep-turn.heic");
    writeFile(turnedDeep, deep);
    const QString flippedPlain = qPath(folder / "plain-flip.heic");
    writeFile(flippedPlain, testing::encodedHEIC(testing::cornerPicture(128, 64)));
    std::map<QString, WriteRotationFileFacts> facts;
    for (const QString &path : {flippedDeep, turnedDeep, flippedPlain})
        facts[QDir::cleanPath(path)] = *WriteRotationFileFacts::collect(path);
    // The limit is a fact about the file, collected before planning; the plan applies it only
    // where the new orientation is mirrored.
    EXPECT_FALSE(facts[flippedDeep].canShowMirrored);
    EXPECT_TRUE(facts[flippedPlain].canShowMirrored);

    // The first item asks for a turn and a flip together. It is left out as a whole and not
    // written with the turn alone, which would leave a picture that is half right.
    const std::vector<BrowserItem> items{itemAt(flippedDeep, 90, true), itemAt(turnedDeep, 90),
                                         itemAt(flippedPlain, 0, true)};
    const WriteRotationPlan plan = WriteRotationPlan::build(items, true, facts);
    ASSERT_EQ(plan.skipped.size(), 1u);
    EXPECT_EQ(plan.skipped[0].itemID, items[0].id);
    EXPECT_EQ(writeRotationSkipDescription(plan.skipped[0].reason),
              QStringLiteral("A HEIC with more than 8 bits per channel cannot be shown flipped; the flip is not written."));
    ASSERT_EQ(plan.candidates.size(), 2u);

    WriteRotationService service(qPath(folder / "journals"), qPath(folder / "support"));
    WriteRotationService::RunOptions options;
    options.backupFolderName = QStringLiteral("20240305T141502");
    const WriteRotationOutcome outcome = service.write(plan.candidates, options);
    EXPECT_FALSE(outcome.failure);
    ASSERT_EQ(outcome.written.size(), 2u);
    // The skipped file was not among the candidates, so it has to keep every byte.
    EXPECT_EQ(readFile(flippedDeep), deep);
    EXPECT_EQ(OrientationTag::read(turnedDeep), 6);
    EXPECT_EQ(OrientationTag::read(flippedPlain), 2);
    for (const QString &path : {turnedDeep, flippedPlain}) {
        SCOPED_TRACE(path.toStdString());
        // An empty result means that the program's own decoder read the picture; libheif's
        // converter is asked separately below.
        EXPECT_EQ(heifDecodeFailure(path), std::nullopt);
        const std::optional<QImage> converted = testing::decodedHEIC(path);
        ASSERT_TRUE(converted);
        EXPECT_TRUE(testing::isRedAt(*converted, true, false));
    }
}

// A file the plan let through whose written copy does not decode is caught before it replaces the
// original, and the failure names the original, not its staged copy: a mirror libheif refuses in
// deep image data, and a coded picture cut short under boxes that tell its shorter length.
TEST(WriteRotationRun, AStagedCopyThatDoesNotDecodeLeavesTheOriginalAndIsToldByItsName)
{
    ASSERT_TRUE(testing::haveHEIFTools()) << "scripts/setup installs libheif's programs";
    // The cut case is derived from this intact HEIC by halving its coded picture data.
    const QByteArray whole = testing::encodedHEIC(testing::cornerPicture(128, 64));
    const struct {
        const char *name;
        QByteArray bytes;
        FileOrientation orientation;
    } cases[] = {
        {"deep.heic", testing::encodedHEIC(testing::cornerPicture(64, 48), {.tenBit = true}), {0, true}},
        {"cut.heic", testing::withCodedPictureCut(whole, testing::heicCodedData(whole).size() / 2), {90, false}},
    };
    for (const auto &example : cases) {
        SCOPED_TRACE(example.name);
        ASSERT_FALSE(example.bytes.isEmpty());
        RunFolder run;
        const QString path = qPath(run.folder / example.name);
        writeFile(path, example.bytes);
        // The two cases give different values: the mirror is 2, the quarter turn 6.
        const int value = example.orientation.exifValue();

        // The header of the copy reads well; only decoding it finds the fault.
        const QString copy = qPath(run.folder / "copy.heic");
        writeFile(copy, example.bytes);
        ASSERT_FALSE(OrientationTag::writeInCopy(copy, value));
        // By default verify checks the header and passes here; the same call with Check::decoding
        // finds the fault. A run that relied on the default would replace the original with a
        // picture nobody can open.
        EXPECT_FALSE(OrientationTag::verify(copy, value));
        const std::optional<QString> refused = OrientationTag::verify(copy, value, OrientationTag::Check::decoding);
        ASSERT_TRUE(refused);
        EXPECT_TRUE(refused->startsWith(QStringLiteral("the image could not be decoded: "))) << refused->toStdString();
        fs::remove(fs::path(copy.toStdString()));

        // RunFolder::add would write a picture of its own, so the candidate is made by hand.
        // candidateFor takes just a rotation, so the new orientation and the flip are set
        // afterwards.
        WriteRotationCandidate candidate = testing::candidateFor(path, example.orientation.rotation);
        candidate.newOrientation = example.orientation;
        candidate.flippedHorizontally = example.orientation.mirrored;
        run.candidates.push_back(candidate);
        run.originals.push_back(example.bytes);
        const WriteRotationOutcome outcome = run.service.write(run.candidates, run.options());
        ASSERT_TRUE(outcome.failure);
        EXPECT_TRUE(outcome.written.empty());
        // The reason is word for word the one found on the copy above, put behind the original's
        // name.
        EXPECT_EQ(outcome.failure->message,
                  QStringLiteral("The written file %1 did not verify: ").arg(QLatin1String(example.name)) + *refused);
        EXPECT_EQ(readFile(path), example.bytes);
        run.expectSettled({false});
        // A run that replaced nothing has nothing to recover and leaves no pending journal.
        EXPECT_TRUE(run.service.pendingJournalPaths().empty());
    }
}

// A HEIC's thumbnail is made from the picture its check decoded, byte for byte the one a second
// decode of the written file makes, fitted and turned; a JPEG beside it, whose check decodes
// nothing, gets its own as before.
TEST(WriteRotationRun, AHEICsThumbnailComesFromItsCheckAsASecondDecodeWouldMakeIt)
{
    ASSERT_TRUE(testing::haveHEIFTools()) << "scripts/setup installs libheif's programs";
    const QByteArray heic = testing::encodedHEIC(testing::cornerPicture(640, 320));
    ASSERT_FALSE(heic.isEmpty());
    // The switch is static and outlives a test, so the destructor turns it on again, even when an
    // ASSERT returns from the test early.
    struct FromTheCheck {
        explicit FromTheCheck(bool on) { WriteRotationService::setMakesThumbnailsFromTheCheck(on); }
        ~FromTheCheck() { WriteRotationService::setMakesThumbnailsFromTheCheck(true); }
    };
    // Thumbnails by mode, each list in the order of the run's files: the HEIC first, then the
    // JPEG.
    std::map<bool, std::vector<std::optional<QByteArray>>> thumbnails;
    for (const bool fromCheck : {true, false}) {
        SCOPED_TRACE(fromCheck ? "from the check" : "from a second decode");
        RunFolder run;
        const QString path = qPath(run.folder / "a.heic");
        writeFile(path, heic);
        run.originals.push_back(heic);
        run.candidates.push_back(testing::candidateFor(path, 90));
        run.add("b.jpg");
        // The mode has to be in force before write() starts and stay so until the run is over,
        // which its place in the loop's scope ensures.
        const FromTheCheck mode(fromCheck);
        const WriteRotationOutcome outcome = run.service.write(run.candidates, run.options());
        ASSERT_FALSE(outcome.failure);
        ASSERT_EQ(outcome.written.size(), 2u);
        EXPECT_EQ(OrientationTag::read(path), 6);
        for (const WriteRotationWrittenFile &written : outcome.written)
            thumbnails[fromCheck].push_back(written.thumbnailJPEG);
    }
    // Both must exist before the lists are compared, since two missing thumbnails would be equal
    // as well.
    ASSERT_TRUE(thumbnails[true][0] && thumbnails[true][1]);
    EXPECT_EQ(thumbnails[true], thumbnails[false]);
    const QImage shown = QImage::fromData(*thumbnails[true][0]);
    // 640 by 320 turned is 320 by 640; fitted to a longer side of 480, a factor of 0.75, it is 240
    // by 480.
    EXPECT_EQ(shown.size(), QSize(240, 480));
    EXPECT_TRUE(testing::isRedAt(shown, true, false));
    EXPECT_FALSE(testing::isRedAt(shown, false, false));
}

TEST(WriteRotationRun, ChangedFilesStoppedRunsAndTakenBackupNamesTouchNothingFurther)
{
    {
        RunFolder run;
        run.add("a.jpg");
        run.add("b.jpg");
        run.candidates[0].observedModified += 0.0005; // within the tolerance
        // Two milliseconds lie outside the tolerance, so b.jpg counts as changed since the review,
        // although its bytes are the same.
        run.candidates[1].observedModified += 0.002;
        // With one worker the files go in order, so a.jpg is written before b.jpg stops the run.
        const auto outcome = run.service.write(run.candidates, run.options(1));
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(outcome.failure->message, QStringLiteral("The file changed after the review was prepared: b.jpg"));
        EXPECT_EQ(outcome.written.size(), 1u);
        run.expectSettled({true, false});
    }
    {
        RunFolder run;
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
            run.add(name);
        auto options = run.options(1);
        // The first file to be staged raises the count, and from then on a stop is requested. The
        // file already taken is finished, and the two after it are not begun.
        std::atomic<int> started = 0;
        options.isStopRequested = [&] { return started.load() >= 1; };
        options.hooks.beforeStage = [&](const QString &) { ++started; };
        const auto outcome = run.service.write(run.candidates, options);
        EXPECT_EQ(outcome.written.size(), 1u);
        EXPECT_TRUE(outcome.wasStopped);
        // Files that were not begun are listed in candidate order.
        EXPECT_EQ(outcome.notWritten, (std::vector<QString>{run.candidates[1].filePath, run.candidates[2].filePath}));
        const auto journal = run.service.readJournal(run.service.pendingJournalPaths().at(0));
        // The journal keeps just the file that was begun, so a recovery has nothing to judge for
        // the other two.
        EXPECT_EQ(journal.entries.size(), 1u);
    }
}

TEST(WriteRotationRun, TheEarliestFailureIsReportedWhileTheFileInFlightFinishes)
{
    RunFolder run;
    for (const char *name : {"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg", "6.jpg"})
        run.add(name);
    auto options = run.options(2);
    // This flag fixes the timing between two workers: the hook on 3.jpg waits until the other
    // worker has begun 4.jpg, then fails.
    std::atomic<bool> fourthStaged = false;
    options.hooks.beforeStage = [&](const QString &path) {
        if (path.endsWith(QStringLiteral("4.jpg")))
            fourthStaged = true;
    };
    options.hooks.beforeReplace = [&](const QString &path) {
        if (path.endsWith(QStringLiteral("3.jpg"))) {
            // Without this wait 3.jpg could fail before 4.jpg was taken. Then 4.jpg would rightly
            // stay unwritten, and the check that it was written would fail now and then.
            while (!fourthStaged)
                std::this_thread::yield();
            throw WriteRotationError::other(QStringLiteral("disk went away"));
        }
    };
    const auto outcome = run.service.write(run.candidates, options);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->filePath, run.candidates[2].filePath);
    EXPECT_EQ(outcome.failure->message, QStringLiteral("disk went away"));
    // The hook throws before the replacement, so the failed file still holds its old bytes.
    EXPECT_FALSE(outcome.failureLeftFileWritten);
    std::vector<QString> written;
    for (const auto &file : outcome.written)
        written.push_back(file.filePath);
    // 4.jpg comes after the failed file in the list but was already in flight, so it is finished
    // and counted as written.
    EXPECT_NE(std::find(written.begin(), written.end(), run.candidates[3].filePath), written.end());
    ASSERT_FALSE(outcome.notWritten.empty());
    // The failed 3.jpg is told in `failure` and not repeated here, so the list starts at 5.jpg.
    EXPECT_EQ(outcome.notWritten.front(), run.candidates[4].filePath);

    // The next open settles the journal: the failed file was never replaced.
    const auto recoveries = run.service.recover(std::nullopt);
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(recoveries[0].completed.size(), written.size());
    run.saveAfter(recoveries);
    EXPECT_TRUE(run.service.pendingJournalPaths().empty());
    // Which files were written is taken from the outcome, so the expectation follows what this run
    // really did.
    std::vector<bool> expected;
    for (const auto &candidate : run.candidates)
        expected.push_back(std::find(written.begin(), written.end(), candidate.filePath) != written.end());
    run.expectSettled(expected);
}

// One worker keeps several files staged at once: a replacement that fails leaves the files after
// it as files never taken, untouched and out of the journal, with their backups kept.
TEST(WriteRotationRun, AFailedReplacementGivesUpTheStagedFilesAfterIt)
{
    RunFolder run;
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        run.add(name);
    auto options = run.options(1);
    // The hook fails b.jpg at its replacement, when c.jpg may already be staged by the same
    // worker.
    options.hooks.beforeReplace = [](const QString &path) {
        if (path.endsWith(QStringLiteral("b.jpg")))
            throw WriteRotationError::other(QStringLiteral("disk went away"));
    };
    const auto outcome = run.service.write(run.candidates, options);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->filePath, run.candidates[1].filePath);
    ASSERT_EQ(outcome.written.size(), 1u);
    EXPECT_EQ(outcome.written[0].filePath, run.candidates[0].filePath);
    EXPECT_EQ(outcome.notWritten, std::vector<QString>{run.candidates[2].filePath});
    const auto journal = run.service.readJournal(run.service.pendingJournalPaths().at(0));
    ASSERT_EQ(journal.entries.size(), 2u);
    EXPECT_EQ(journal.entries[0].state, WriteRotationEntryState::done);
    // An entry is recorded as replacing before the hook runs, so this state does not prove that
    // the file was touched. Recovery has to look at the file itself.
    EXPECT_EQ(journal.entries[1].state, WriteRotationEntryState::replacing);
    // c.jpg was backed up before the run gave it up, and that backup stays although no journal
    // entry points to it.
    EXPECT_EQ(readFile(qPath(run.folder / "Pondlark Backups" / "20240305T141502" / "c.jpg")), run.originals[2]);

    const auto recoveries = run.service.recover(std::nullopt);
    ASSERT_EQ(recoveries.size(), 1u);
    // Only a.jpg completes. b.jpg is found to hold its original bytes and needs no correction in
    // the catalog.
    EXPECT_EQ(recoveries[0].completed.size(), 1u);
    run.expectSettled({true, false, false});
}

TEST(WriteRotationRecovery, ACrashBeforeTheReplacementRestoresAndOneAfterItCompletes)
{
    // The first pass crashes at a.jpg with nothing replaced, the second at b.jpg with a.jpg
    // already replaced.
    for (const bool crashBeforeReplace : {true, false}) {
        RunFolder run;
        run.add("a.jpg");
        run.add("b.jpg");
        auto options = run.options(1);
        options.catalogURL = QUrl::fromLocalFile(qPath(run.folder / "Cat.pondlark"));
        options.hooks.beforeReplace = [&](const QString &path) {
            if (crashBeforeReplace || path.endsWith(QStringLiteral("b.jpg")))
                throw WriteRotationService::SimulatedCrash();
        };
        // A SimulatedCrash passes through write() instead of becoming outcome.failure as a
        // WriteRotationError does, so journal and staged copies stay as a killed process would
        // leave them.
        EXPECT_THROW(run.service.write(run.candidates, options), WriteRotationService::SimulatedCrash);
        const auto recoveries = run.service.recover(options.catalogURL);
        ASSERT_EQ(recoveries.size(), 1u);
        EXPECT_EQ(recoveries[0].completed.size(), crashBeforeReplace ? 0u : 1u);
        // The file the crash came before was never touched: nothing was put back.
        EXPECT_TRUE(recoveries[0].restored.empty());
        // Besides the contents this checks that recovery removed the staged copies the crash left.
        run.expectSettled({!crashBeforeReplace, false});
        run.saveAfter(recoveries);
        EXPECT_TRUE(run.service.pendingJournalPaths().empty());
    }
}

// A crash with files of the batch recorded replacing but not yet replaced: those originals, renamed
// over or written in place, are found by their size and hash and left as they are, the same file
// with its dates, while the ones replaced complete.
TEST(WriteRotationRecovery, OriginalsRecordedReplacingButNeverTouchedAreLeftAsTheyAre)
{
    RunFolder run;
    run.add("a.jpg");
    run.add("b.jpg");
    run.add("c.jpg");
    run.add("locked/d.jpg", 90, false);
    auto options = run.options(1);
    // One worker replaces in order, so a.jpg and b.jpg are done when the crash comes at c.jpg, and
    // the in-place d.jpg is still to follow.
    options.hooks.beforeReplace = [](const QString &path) {
        if (path.endsWith(QStringLiteral("c.jpg")))
            throw WriteRotationService::SimulatedCrash();
    };
    EXPECT_THROW(run.service.write(run.candidates, options), WriteRotationService::SimulatedCrash);
    // Inode and modification date to the nanosecond: putting back equal bytes would change one of
    // them, which a comparison of contents cannot see.
    const auto fileState = [&](std::size_t index) {
        struct stat status {};
        EXPECT_EQ(::stat(QFile::encodeName(run.candidates[index].filePath).constData(), &status), 0);
        return std::tuple{status.st_ino, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
    };
    // Taken after the crash and before the recovery, so a difference can only come from the
    // recovery.
    const auto untouched = std::pair{fileState(2), fileState(3)};

    const auto recoveries = run.service.recover(std::nullopt);
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_EQ(recoveries[0].completed.size(), 2u);
    EXPECT_TRUE(recoveries[0].restored.empty());
    EXPECT_EQ(std::pair(fileState(2), fileState(3)), untouched);
    run.expectSettled({true, true, false, false});
    run.saveAfter(recoveries);
    EXPECT_TRUE(run.service.pendingJournalPaths().empty());
}

TEST(WriteRotationRecovery, AJournalOfAnotherExistingCatalogKeepsItsCompletedEntriesForThatCatalog)
{
    RunFolder run;
    run.add("a.jpg");
    // The journal's catalog has to exist, because it is for an existing catalog that the journal
    // is held back.
    fs::create_directories(run.folder / "Other.pondlark");
    auto options = run.options(1);
    options.catalogURL = QUrl::fromLocalFile(qPath(run.folder / "Other.pondlark"));
    run.service.write(run.candidates, options);

    // Another catalog does the recovery. It cannot take over records that are not its own, so the
    // journal stays pending for Other.pondlark.
    const auto elsewhere = run.service.recover(QUrl::fromLocalFile(qPath(run.folder / "Mine.pondlark")));
    ASSERT_EQ(elsewhere.size(), 1u);
    EXPECT_TRUE(elsewhere[0].keptForItsCatalog);
    ASSERT_EQ(run.service.pendingJournalPaths().size(), 1u);

    // Opened by its own catalog, the same journal now gives the completed entry, with the item ID
    // by which the catalog finds the record to correct.
    const auto own = run.service.recover(options.catalogURL);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_FALSE(own[0].keptForItsCatalog);
    ASSERT_EQ(own[0].completed.size(), 1u);
    EXPECT_EQ(own[0].completed[0].itemID, run.candidates[0].itemID);
    run.saveAfter(own);
    EXPECT_TRUE(run.service.pendingJournalPaths().empty());
}

// A file cut mid-write in place whose backup was replaced since is not put back from it: the
// staged copy, which holds the bytes on record, is the written picture, and the write is finished
// from it. With neither copy whole, the cut file is named with the copies that lie anywhere, and
// nothing is copied.
TEST(WriteRotationRecovery, ACutFileWhoseBackupNoLongerMatchesIsFinishedFromItsStagedCopy)
{
    for (const bool stagedCopyChanged : {false, true}) {
        SCOPED_TRACE(stagedCopyChanged ? "staged copy changed too" : "staged copy whole");
        RunFolder run;
        run.add("locked/a.jpg", 90, false);
        auto options = run.options(1);
        // The crash comes after the backup and the staged copy are made and recorded, and before
        // the first byte goes over the original, so the test can shape the damage itself.
        options.hooks.beforeReplace = [](const QString &) { throw WriteRotationService::SimulatedCrash(); };
        EXPECT_THROW(run.service.write(run.candidates, options), WriteRotationService::SimulatedCrash);
        const auto journal = run.service.readJournal(run.service.pendingJournalPaths().at(0));
        const WriteRotationJournalEntry &entry = journal.entries[0];
        // The backup no longer matches the size and hash on record, so recovery must not take it
        // for the original.
        writeFile(entry.backupPath, "damaged");
        // Cut in place, as a kill mid-overwrite leaves it: the same file, a beginning of the staged
        // copy's bytes.
        const QByteArray staged = readFile(entry.stagedPath);
        // The first half of the staged bytes is what an overwrite from the start leaves when it is
        // cut.
        const QByteArray cut = staged.left(staged.size() / 2);
        writeFile(run.candidates[0].filePath, cut);
        // Even a staged copy that merely grew no longer matches the record, so it may not be used
        // to finish the write.
        if (stagedCopyChanged)
            writeFile(entry.stagedPath, staged + "more");
        const auto recoveries = run.service.recover(std::nullopt);
        ASSERT_EQ(recoveries.size(), 1u);
        EXPECT_TRUE(recoveries[0].restored.empty());
        // Recovery leaves the changed backup as it is; it is somebody's file now.
        EXPECT_EQ(readFile(entry.backupPath), "damaged");
        if (!stagedCopyChanged) {
            EXPECT_TRUE(recoveries[0].damaged.empty());
            ASSERT_EQ(recoveries[0].completed.size(), 1u);
            EXPECT_EQ(readFile(run.candidates[0].filePath), staged);
            // The hash handed to the catalog is that of the finished file, so the record matches
            // what is on disk.
            EXPECT_EQ(recoveries[0].completed[0].sha256, WriteRotationService::sha256OfFile(run.candidates[0].filePath));
            // Once the write is finished from it, the staged copy has served its purpose and is
            // removed.
            EXPECT_FALSE(QFileInfo::exists(entry.stagedPath));
            run.saveAfter(recoveries);
        } else {
            EXPECT_TRUE(recoveries[0].completed.empty());
            ASSERT_EQ(recoveries[0].damaged.size(), 1u);
            EXPECT_EQ(recoveries[0].damaged[0].reason,
                      QStringLiteral("it may be incomplete: a copy over it was cut off, and not every byte it wrote is there"));
            // The backup holds other bytes now and is not named as the picture's.
            EXPECT_EQ(recoveries[0].damaged[0].backupPath, QString());
            // The staged copy is still named, although it changed, because it may be the best copy
            // of the picture the user has left.
            EXPECT_EQ(recoveries[0].damaged[0].stagedPath, entry.stagedPath);
            // A journal that cannot be settled is set aside under another path, which keeps its
            // information and frees the way for new runs.
            ASSERT_TRUE(recoveries[0].setAsidePath);
            EXPECT_EQ(readFile(run.candidates[0].filePath), cut);
            EXPECT_EQ(readFile(entry.stagedPath), staged + "more");
        }
        // Pending journals are gone either way: deleted with the save in the first pass, set aside
        // in the second.
        EXPECT_TRUE(run.service.pendingJournalPaths().empty());
    }
}

// A phone's picture carries data after its first picture (a second picture, a gain map, a HEIF
// file's further items): an overwrite in place cut inside that data leaves a file whose first
// picture decodes whole with its new tag. With the staged copy gone, only the tail the journal
// recorded tells it from a written one: cut, it is left alone and named with its backup, its
// record untouched; whole after a keyword added before its picture, it is taken as written.
TEST(WriteRotationRecovery, AFileWrittenInPlaceIsTakenAsWrittenOnlyWithEveryByteTheRunWrote)
{
    const QByteArray heic = testing::encodedHEIC(testing::cornerPicture(128, 64), {.second = testing::cornerPicture(96, 64)});
    ASSERT_FALSE(heic.isEmpty()) << "scripts/setup installs libheif's programs";
    const std::vector<std::pair<const char *, QByteArray>> pictures{
        {"second.jpg", testing::jpegWithSecondPicture(false)},
        {"indexed.jpg", testing::jpegWithSecondPicture(true)},
        {"two.heic", heic},
    };
    for (const auto &[name, bytes] : pictures) {
        for (const bool cut : {true, false}) {
            // A keyword added in place before a HEIF file's picture moves its items, whose
            // locations a metadata tool rewrites; only a JPEG's is made here.
            if (!cut && QByteArrayView(name).endsWith("heic"))
                continue;
            SCOPED_TRACE(std::string(name) + (cut ? ", cut after its first picture" : ", keyword added"));
            RunFolder run;
            const QString path = qPath(run.folder / "locked" / name);
            fs::create_directories(run.folder / "locked");
            writeFile(path, bytes);
            run.originals.push_back(bytes);
            // The false makes the run write in place, the one way a file can be left cut in the
            // middle.
            run.candidates.push_back(testing::candidateFor(path, 90, false));
            auto options = run.options(1);
            options.hooks.beforeReplace = [](const QString &) { throw WriteRotationService::SimulatedCrash(); };
            EXPECT_THROW(run.service.write(run.candidates, options), WriteRotationService::SimulatedCrash);
            const auto journal = run.service.readJournal(run.service.pendingJournalPaths().at(0));
            const WriteRotationJournalEntry &entry = journal.entries[0];
            ASSERT_TRUE(entry.inPlace);
            const QByteArray staged = readFile(entry.stagedPath);
            // The offset at which the first picture ends; everything after it is the tail that
            // size and hash are recorded for.
            const std::optional<qint64> firstEnd = PictureStructure::of(staged).firstPictureEnd;
            ASSERT_TRUE(firstEnd);
            // The writer keeps what follows the picture, and the journal records it.
            EXPECT_EQ(staged.mid(*firstEnd), bytes.mid(*PictureStructure::of(bytes).firstPictureEnd));
            // The tail has to be long enough that half of it is a real cut, or the cut case would
            // not differ from a whole file.
            ASSERT_GT(staged.size() - *firstEnd, 100);
            EXPECT_EQ(entry.stagedTailSize, staged.size() - *firstEnd);
            // The hash covers the tail alone, so a change before it, as the added keyword makes,
            // leaves it matching.
            EXPECT_EQ(entry.stagedTailSHA256, sha256Hex(QByteArrayView(staged).sliced(*firstEnd)));

            QByteArray found = staged;
            // The cut falls in the middle of the tail, so the first picture and its tag stay
            // whole. The other case puts a 12-byte JPEG comment segment right after the two-byte
            // start marker, which moves the tail without changing it.
            if (cut)
                found.truncate(*firstEnd + (staged.size() - *firstEnd) / 2);
            else
                found.insert(2, QByteArray("\xFF\xFE\x00\x0A" "holiday!", 12));
            writeFile(path, found);
            // With the staged copy there, recovery could compare or finish the file from it.
            // Without it, the recorded tail has to decide.
            ASSERT_TRUE(QFile::remove(entry.stagedPath));
            const auto recoveries = run.service.recover(std::nullopt);
            ASSERT_EQ(recoveries.size(), 1u);
            const WriteRotationRecovery &recovery = recoveries[0];
            EXPECT_TRUE(recovery.restored.empty());
            // Whatever recovery decides, it writes nothing to the file in either case.
            EXPECT_EQ(readFile(path), found);
            if (cut) {
                EXPECT_TRUE(recovery.completed.empty());
                ASSERT_EQ(recovery.damaged.size(), 1u);
                EXPECT_EQ(recovery.damaged[0].filePath, path);
                EXPECT_TRUE(recovery.damaged[0].reason.startsWith(QStringLiteral("it may be incomplete")));
                // The backup is still whole and is named, so the user can put the original back by
                // hand.
                EXPECT_EQ(recovery.damaged[0].backupPath, entry.backupPath);
                EXPECT_EQ(readFile(entry.backupPath), bytes);
            } else {
                EXPECT_TRUE(recovery.damaged.empty());
                ASSERT_EQ(recovery.completed.size(), 1u);
                // The record takes the hash of the file as found, keyword included, not that of
                // the staged copy the run wrote.
                EXPECT_EQ(recovery.completed[0].sha256, sha256Hex(found));
                // Settled, it is the user's: an edit after its picture since still carries the
                // turn, and its record takes the file as it is now.
                writeFile(path, found + "edited elsewhere");
                // The journal is still pending because nothing has been saved since the first
                // recovery, so a second one meets the same entry, now settled.
                const auto again = run.service.recover(std::nullopt);
                ASSERT_EQ(again.size(), 1u);
                ASSERT_EQ(again[0].completed.size(), 1u);
                EXPECT_EQ(again[0].completed[0].sha256, sha256Hex(found + "edited elsewhere"));
                EXPECT_TRUE(again[0].damaged.empty());
                run.saveAfter(again);
            }
            // After the keyword case this journal was already deleted a few lines above, and
            // deleting it again does nothing.
            run.saveAfter(recoveries);
            EXPECT_TRUE(run.service.pendingJournalPaths().empty());
        }
    }
}

// An undo that writes the original back in place (the file has a second name) records what its
// copy holds after the first picture as a run does: killed, its cut file is not taken as put back
// once both copies are gone.
TEST(WriteRotationRecovery, AnUndoWrittenInPlaceIsTakenAsDoneOnlyWithEveryByteItWrote)
{
    RunFolder run;
    const QString path = qPath(run.folder / "one" / "second.jpg");
    fs::create_directories(run.folder / "one");
    const QByteArray bytes = testing::jpegWithSecondPicture(false);
    writeFile(path, bytes);
    run.candidates.push_back(testing::candidateFor(path, 90));
    const WriteRotationOutcome outcome = run.service.write(run.candidates, run.options(1));
    ASSERT_EQ(outcome.written.size(), 1u);
    // The run's journal goes as the catalog's save would take it, so the one pending after the
    // crash below is the undo's.
    run.service.deleteJournal(outcome.journalOperationID);
    // A second hard link makes a swap by rename unfit, since the other name would keep the old
    // file; the undo therefore writes in place.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(qPath(run.folder / "one" / "link.jpg")).constData()), 0);
    WriteRotationService::Hooks hooks;
    hooks.beforeReplace = [](const QString &) { throw WriteRotationService::SimulatedCrash(); };
    EXPECT_THROW(run.service.undoWrite(outcome.written, outcome.journalOperationID, std::nullopt, hooks),
                 WriteRotationService::SimulatedCrash);
    const auto journal = run.service.readJournal(run.service.pendingJournalPaths().at(0));
    const WriteRotationJournalEntry &entry = journal.entries.at(0);
    ASSERT_TRUE(entry.inPlace);
    const qint64 firstEnd = *PictureStructure::of(bytes).firstPictureEnd;
    // The undo's staged copy holds the original bytes, so the recorded tail is that of the
    // original picture.
    EXPECT_EQ(entry.stagedTailSize, bytes.size() - firstEnd);
    // Cut inside the second picture, both copies gone.
    const QByteArray cut = bytes.left(firstEnd + (bytes.size() - firstEnd) / 2);
    writeFile(path, cut);
    ASSERT_TRUE(QFile::remove(entry.stagedPath));
    // With both copies gone, recovery can neither finish the undo nor go back, and just the tail
    // on record shows that bytes are missing.
    ASSERT_TRUE(QFile::remove(entry.backupPath));
    const auto recoveries = run.service.recover(std::nullopt);
    ASSERT_EQ(recoveries.size(), 1u);
    EXPECT_TRUE(recoveries[0].completed.empty());
    EXPECT_TRUE(recoveries[0].restored.empty());
    ASSERT_EQ(recoveries[0].damaged.size(), 1u);
    EXPECT_TRUE(recoveries[0].damaged[0].reason.startsWith(QStringLiteral("it may be incomplete")));
    // The cut file is left as found: its first picture is still whole, and there is nothing better
    // to put in its place.
    EXPECT_EQ(readFile(path), cut);
}

// A settled journal waits for its catalog's save; another program that edits its file in place
// meanwhile and keeps the orientation tag (a keyword added) leaves a file that still carries the
// turn, after a run as after an undo. The next recovery judges it by that tag and gives its record
// the file as it is now, so that the picture shows its turn once.
TEST(WriteRotationRecovery, ASettledEntryEditedElsewhereIsJudgedByTheTagItCarries)
{
    for (const bool undo : {false, true}) {
        SCOPED_TRACE(undo ? "an undo" : "a run");
        RunFolder run;
        run.add("a.jpg");
        const WriteRotationOutcome outcome = run.service.write(run.candidates, run.options(1));
        ASSERT_EQ(outcome.written.size(), 1u);
        if (undo) {
            // The run's journal is dropped first, so the undo's own is the one the recoveries
            // below read.
            run.service.deleteJournal(outcome.journalOperationID);
            ASSERT_EQ(run.service.undoWrite(outcome.written, outcome.journalOperationID, std::nullopt).restored.size(), 1u);
        }
        const auto settled = run.service.recover(std::nullopt);
        ASSERT_EQ(settled.size(), 1u);
        ASSERT_EQ(settled[0].completed.size(), 1u);
        // The recovery offers the journal for deletion, but this test makes no save yet, so it
        // stays pending for the next recovery.
        ASSERT_TRUE(settled[0].settledJournal);
        // The tag is 6 after the run and back to 1 after the undo; the edit below has to leave
        // either one as it is.
        const int tag = *OrientationTag::read(run.candidates[0].filePath);

        // Bytes after the end of the picture: the tag and the picture stay.
        QByteArray edited = readFile(run.candidates[0].filePath);
        // Appended bytes change size and hash, so the entry can no longer be recognised by them
        // and the tag has to decide.
        edited += "edited elsewhere";
        writeFile(run.candidates[0].filePath, edited);
        ASSERT_EQ(OrientationTag::read(run.candidates[0].filePath), tag);

        const auto again = run.service.recover(std::nullopt);
        ASSERT_EQ(again.size(), 1u);
        // Tells the catalog which way to correct its record: to take the turn out after a write,
        // or to give it back after an undo.
        EXPECT_EQ(again[0].undoesWrite, undo);
        ASSERT_EQ(again[0].completed.size(), 1u);
        EXPECT_EQ(again[0].completed[0].sha256, WriteRotationService::sha256OfFile(run.candidates[0].filePath));
        EXPECT_EQ(again[0].completed[0].size, edited.size());
        // An edited file must not be overwritten from the backup, or the other program's change
        // would be lost.
        EXPECT_TRUE(again[0].restored.empty());
        EXPECT_EQ(readFile(run.candidates[0].filePath), edited);
        // Found by its bytes the next time.
        const auto third = run.service.recover(std::nullopt);
        ASSERT_EQ(third.size(), 1u);
        EXPECT_EQ(third[0].completed.size(), 1u);
        run.saveAfter(third);
        EXPECT_TRUE(run.service.pendingJournalPaths().empty());
    }
}

// One journal that cannot be settled holds back no other: one that cannot be read sorts first,
// another names a file someone else wrote over in place after the crash, and beside them the
// run's own journal names a file its overwrite in place cut. One recovery settles all three: the
// cut file is put back, the other is left byte for byte and named, and the first two journals
// are set aside, so that a new run on those files starts.
TEST(WriteRotationRecovery, AJournalThatCannotBeSettledHoldsNoOtherBack)
{
    RunFolder run;
    run.add("locked/l.jpg", 90, false);
    run.add("locked/notes.jpg", 90, false);
    auto options = run.options(1);
    options.hooks.beforeReplace = [](const QString &) { throw WriteRotationService::SimulatedCrash(); };
    EXPECT_THROW(run.service.write({run.candidates[1]}, options), WriteRotationService::SimulatedCrash);
    const QString notesJournal = run.service.pendingJournalPaths().at(0);
    // A pending journal blocks the next run, so this one is moved out of the way and put back
    // before the recovery.
    const QString heldOut = qPath(run.folder / "held-out.json");
    ASSERT_TRUE(QFile::rename(notesJournal, heldOut));
    // Another picture now stands at the path. It matches neither the original nor the staged copy
    // on record, so recovery cannot claim it.
    writeTaggedPicture(run.candidates[1].filePath, 1, "JPEG", 9);
    const QByteArray someoneElses = readFile(run.candidates[1].filePath);

    EXPECT_THROW(run.service.write({run.candidates[0]}, options), WriteRotationService::SimulatedCrash);
    const QString ownJournal = run.service.pendingJournalPaths().at(0);
    const QByteArray staged = readFile(run.service.readJournal(ownJournal).entries.at(0).stagedPath);
    // The first file is cut in place while its backup stays whole, so this one can be put back.
    writeFile(run.candidates[0].filePath, staged.left(staged.size() / 2));
    ASSERT_TRUE(QFile::rename(heldOut, notesJournal));
    const QString unreadable = run.service.journalFolder() + QStringLiteral("/write-rotation-0.json");
    writeFile(unreadable, "{\"version\": 2}");

    const auto recoveries = run.service.recover(std::nullopt);
    ASSERT_EQ(recoveries.size(), 3u);
    EXPECT_EQ(recoveries[0].failure,
              QStringLiteral("The rotation recovery journal is invalid: unsupported journal version"));
    ASSERT_TRUE(recoveries[0].setAsidePath);
    EXPECT_EQ(readFile(*recoveries[0].setAsidePath), "{\"version\": 2}");
    // The test does not fix the order of the other two journals, so their results are summed up
    // instead of being looked up by index.
    std::size_t restored = 0;
    std::size_t damaged = 0;
    for (const WriteRotationRecovery &recovery : recoveries) {
        restored += recovery.restored.size();
        damaged += recovery.damaged.size();
    }
    EXPECT_EQ(restored, 1u);
    EXPECT_EQ(damaged, 1u);
    EXPECT_EQ(readFile(run.candidates[0].filePath), run.originals[0]);
    // The strange file keeps its bytes: putting the backup over it would destroy a picture the run
    // did not write.
    EXPECT_EQ(readFile(run.candidates[1].filePath), someoneElses);
    EXPECT_TRUE(run.service.pendingJournalPaths().empty());
    // Journals set aside are not picked up again, so a second recovery has nothing to report.
    EXPECT_TRUE(run.service.recover(std::nullopt).empty());

    // The crashing hook is cleared, and the new folder name keeps these backups apart from those
    // of the crashed runs.
    options.hooks = {};
    options.backupFolderName = QStringLiteral("20240305T141503");
    // The candidates are made anew, because the files have changed since the first ones were
    // observed and the old ones would be refused.
    const WriteRotationOutcome again = run.service.write(
        {testing::candidateFor(run.candidates[0].filePath, 90, false), testing::candidateFor(run.candidates[1].filePath, 90, false)},
        options);
    EXPECT_FALSE(again.failure);
    EXPECT_EQ(again.written.size(), 2u);
}

TEST(WriteRotationGuard, ASecondRunOrRecoveryIsRefusedAtOnce)
{
    // The guard is held for the whole test by the same process. Recovery and run both throw
    // instead of waiting for it, and the run does so even with no candidates.
    const WriteRotationGuard held;
    RunFolder run;
    EXPECT_THROW(run.service.recover(std::nullopt), WriteRotationError);
    EXPECT_THROW(run.service.write({}, run.options()), WriteRotationError);
}

} // namespace
} // namespace pondlark
