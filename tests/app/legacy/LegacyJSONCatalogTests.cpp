// The single-file JSON catalog: what it reads back of what it wrote, what it refuses to write and
// leaves untouched, what a killed save or a full disk leaves, the reading rules for files written
// elsewhere, and files too large or of another kind refused before they are read.
#include "support/KilledChild.h"
#include "support/PrivateDisk.h"
#include "support/TemporaryDirectory.h"

#include "browser/SmartCatalogSetEvaluator.h"
#include "items/BrowserItemMetadata.h"
#include "legacy/LegacyCatalogWriter.h"
#include "legacy/LegacyJSONCatalogReading.h"
#include "platform/CancellationError.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace pondlark {
namespace {

// A file that cannot be opened reads as empty bytes, so a catalog that has vanished fails the
// comparisons with "previous bytes" below just as a changed one does.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The old content is cut off first, so a shorter text leaves no tail of a longer one. The bytes
// are on disk when the function returns, because the QFile closes as it goes out of scope. A
// failed assertion here ends only this helper, while the calling test runs on with the failure
// recorded.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Sets the members the file can keep to values other than their defaults, so that one lost on the
// way shows up when items are compared. Members the writer refuses, such as notes or a
// fingerprint, stay unset, and a test adds them where it wants the refusal. The id is random, so
// two calls never give the same item to compare by id.
BrowserItem fullItem()
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = QStringLiteral("Rome.jpg");
    item.subtitle = QStringLiteral("/Photos/2019");
    item.volumeName = QStringLiteral("Photos");
    item.fileURL = QUrl::fromLocalFile(QStringLiteral("/Photos/2019/Rome.jpg"));
    item.thumbnailFileURL = QUrl::fromLocalFile(QStringLiteral("/Old/thumbs.ivc"));
    // The range has to hold at least one byte to come back: an empty one, such as 10 to 10, is
    // dropped on reading.
    item.thumbnailByteRange = BrowserItemByteRange{100, 200};
    item.presentationAssetFileURL = QUrl::fromLocalFile(QStringLiteral("/Assets/rome.mp4"));
    item.presentationAssetRole = PresentationAssetRole::video;
    item.source = BrowserItemSource::iViewCatalog(QStringLiteral("Trips.ivc"));
    item.previewStatus = BrowserItemPreviewStatus::catalogThumbnailPresent;
    item.originalStatus = BrowserItemOriginalStatus::offline;
    item.rating = 4;
    item.colorLabel = ColorLabel::grey;
    item.labelText = QStringLiteral("Second");
    item.keywords = {QStringLiteral("city"), QStringLiteral("night")};
    item.people = {QStringLiteral("Ada")};
    item.categories = {QStringLiteral("Travel")};
    item.catalogSets = {QStringLiteral("Travel|Rome")};
    item.catalogSetSortIndexes = {{QStringLiteral("Travel|Rome"), 3}};
    item.hierarchicalKeywords = {QStringLiteral("Places|Italy")};
    item.sidecarPath = QStringLiteral("/Photos/2019/Rome.xmp");
    item.metadataSyncStatus = MetadataSyncStatus::sidecarNewer;
    // Whole seconds, since the file keeps no fractions and the item could not come back equal
    // otherwise.
    item.sidecarLastReadAt = 1600000000;
    item.metadataModifiedAt = 1600000100;
    item.filesystemCreatedAt = 1500000000;
    item.filesystemModifiedAt = 1500000500;
    // Already between 0 and 359, so the normalising done on reading leaves it as it is.
    item.rotationDegrees = 90;
    item.isFlippedVertically = true;
    BrowserItemMetadata metadata;
    metadata.cameraModel = QStringLiteral("X100");
    item.metadata = metadata;
    return item;
}

// Builds the snapshot as a save would. savedItems checks the items as it converts them and throws
// a WriteError for one the format cannot keep, so only savable items may be passed here.
PondlarkCatalogSnapshot snapshotOf(const std::vector<BrowserItem> &items)
{
    PondlarkCatalogSnapshot snapshot;
    snapshot.schemaVersion = PondlarkCatalogSnapshot::currentSchemaVersion;
    // A fixed time, so that the date in the written text is known: 1700000000 is
    // 2023-11-14T22:13:20Z.
    snapshot.savedAt = 1700000000;
    snapshot.catalogSets = {"Travel|Rome"};
    snapshot.catalogFolders = {"/Photos/2019"};
    snapshot.items = LegacyCatalogWriter::savedItems(items);
    return snapshot;
}

// GoogleTest makes a new fixture object for each test, so each one starts with a directory of its
// own and the same file names can be used again.
class LegacyJSONCatalogTests : public ::testing::Test {
protected:
    QString path(const char *name) const { return QString::fromStdString((directory / name).string()); }
    testing::TemporaryDirectory directory;
};

TEST_F(LegacyJSONCatalogTests, AWrittenCatalogReadsBackAsItWasWritten)
{
    // The four members set next are ones the file drops without refusing the save. They are set
    // here to show that dropping them is not an error.
    BrowserItem item = fullItem();
    item.thumbnailData = QByteArray("in memory only");
    item.representedCatalogItemID = Uuid::random();
    item.metadataLoadError = QStringLiteral("unreadable");
    // Notes of nothing but spaces count as no notes: the save goes through and they come back
    // absent, whereas notes of "x" are refused in the next test.
    item.notes = QStringLiteral("   ");
    // The second item has nothing but defaults, so the comparison also covers members that are
    // absent or empty.
    PondlarkCatalogSnapshot snapshot = snapshotOf({item, BrowserItem{}});
    const QString file = path("catalog.json");
    const std::int64_t bytes = LegacyCatalogWriter::write(snapshot, QUrl::fromLocalFile(file));

    const QByteArray written = readAll(file);
    // The writer returns the number of bytes it wrote, which must be the size of the file itself.
    EXPECT_EQ(bytes, written.size());
    const PondlarkCatalogSnapshot read = PondlarkCatalogSnapshot::decoded(written.toStdString());
    // The snapshot already holds the items in their saved form, so this equality cannot tell what
    // the conversion to that form dropped. The comparison of whole browser items below does that.
    EXPECT_EQ(read, snapshot);
    const BrowserItem back = browserItem(read.items.front());
    // What the file never holds comes back absent; everything else as it was.
    BrowserItem expected = item;
    expected.thumbnailData.reset();
    expected.representedCatalogItemID.reset();
    expected.metadataLoadError.reset();
    expected.notes.reset();
    EXPECT_TRUE(back == expected);
    EXPECT_FALSE(back.thumbnailData);
    EXPECT_FALSE(back.notes);
    EXPECT_EQ(back.metadata->cameraModel, QStringLiteral("X100"));

    // Indented, keys in order, slashes as they are, whole-second UTC dates, upper-case ids.
    const QString text = QString::fromUtf8(written);
    // The desktop's type for these files is known by this opening (the catalog types' magic).
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\n  \"catalogFolders\""))) << text.left(40).toStdString();
    // One pair that shows the sorting of keys: "catalogFolders" comes before "items" whatever the
    // order in which the members were filled.
    EXPECT_LT(text.indexOf(QStringLiteral("\"catalogFolders\"")), text.indexOf(QStringLiteral("\"items\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"/Photos/2019/Rome.jpg\"")));
    // This is savedAt from snapshotOf, 1700000000 seconds after 1970 began, written in UTC
    // whatever the time zone of the machine.
    EXPECT_TRUE(text.contains(QStringLiteral("\"2023-11-14T22:13:20Z\"")));
    EXPECT_TRUE(text.contains(QString::fromStdString(item.id.uuidString()).toUpper()));
    // The blank before the colon belongs to the format too, so the text is compared with it.
    EXPECT_TRUE(text.contains(QStringLiteral("\"schemaVersion\" : 3")));
}

// Each case makes one change that the format would lose. Both ways to the file are tried, the
// conversion of the items and the writer itself, and the bytes already on disk must survive either
// refusal.
TEST_F(LegacyJSONCatalogTests, WhatTheFileCannotKeepIsRefusedAndTheOldFileStays)
{
    struct Case {
        const char *name;
        // Applied to a fresh full item for each case, so no change carries over into the next one.
        std::function<void(BrowserItem &)> change;
    };
    const std::vector<Case> cases{
        {"notes", [](BrowserItem &item) { item.notes = QStringLiteral("x"); }},
        {"fingerprint", [](BrowserItem &item) { item.originalContentSHA256 = QStringLiteral("ab12"); }},
        {"grant-relative original", [](BrowserItem &item) { item.originalRelativePath = QStringLiteral("a.jpg"); }},
        {"unknown metadata key",
         [](BrowserItem &item) {
             BrowserItemMetadata metadata;
             metadata.unknownFields = CatalogJSONObject{{"fromElsewhere", CatalogJSONValue::boolean(true)}};
             item.metadata = metadata;
         }},
        {"unread metadata", [](BrowserItem &item) { item.undecodedMetadataJSON = QByteArray("{bad"); }},
    };
    const QString file = path("kept.json");
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Written anew for each case, so that damage done by one case is not blamed on the next.
        writeAll(file, "previous bytes");
        BrowserItem item = fullItem();
        // Metadata is taken away first, so a refusal comes from the change under test. The case
        // about an unknown key puts its own metadata in.
        item.metadata.reset();
        testCase.change(item);
        try {
            // The result is not used: the call itself must throw, before any writer has been given
            // the file.
            LegacyCatalogWriter::savedItems({item});
            ADD_FAILURE() << "accepted";
        } catch (const LegacyCatalogWriter::WriteError &error) {
            EXPECT_STREQ(error.what(), "Use Save Catalog As\u2026 to save a .plk package and preserve this "
                                       "catalog's metadata. The legacy JSON file was not changed.");
        }
        // The writer itself checks as well, whoever built the snapshot.
        if (!item.originalRelativePath && !item.undecodedMetadataJSON) {
            // Notes, fingerprint and the unknown metadata key reach this point. The snapshot is
            // put together without savedItems, so the check made there cannot be what stops it.
            PondlarkCatalogSnapshot snapshot;
            snapshot.items = {savedBrowserItem(item)};
            EXPECT_THROW(LegacyCatalogWriter::write(snapshot, QUrl::fromLocalFile(file)),
                         LegacyCatalogWriter::WriteError);
        }
        // Read after both attempts, so neither may have touched the file.
        EXPECT_EQ(readAll(file), QByteArray("previous bytes"));
    }

    writeAll(file, "previous bytes");
    PondlarkCatalogSnapshot withSmartSet;
    // Even a default smart set is too much for the format. Its refusal has an error type of its
    // own, caught separately because it is not the WriteError used for items.
    withSmartSet.smartSets.push_back(CatalogSmartSet{});
    try {
        LegacyCatalogWriter::write(withSmartSet, QUrl::fromLocalFile(file));
        ADD_FAILURE() << "accepted a smart set";
    } catch (const SmartCatalogSetEditing::Invalid &error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("Legacy JSON cannot preserve Smart Sets. Save As a Pondlark catalog instead."));
    }
    // An empty snapshot holds nothing to refuse, so the exception can come only from the callback.
    // Its true answer means cancelled, and the old file must outlive that as well.
    EXPECT_THROW(LegacyCatalogWriter::write(PondlarkCatalogSnapshot{}, QUrl::fromLocalFile(file), [] { return true; }),
                 CancellationError);
    EXPECT_EQ(readAll(file), QByteArray("previous bytes"));
}

TEST_F(LegacyJSONCatalogTests, FilesWrittenElsewhereAreReadByTheirRules)
{
    // Lower-case hex digits are read although the writer puts ids in upper case.
    const std::string id = "\"id\":\"0a1b2c3d-0000-4000-8000-00000000000a\"";
    // The smallest item the tests read, with the further members placed just before its closing
    // brace. Each addition therefore has to start with its own comma, and an empty string adds
    // nothing.
    const auto itemWith = [&](const std::string &members) {
        return "{\"items\":[{" + id +
               ",\"title\":\"t\",\"subtitle\":\"s\",\"source\":{\"kind\":\"folderImport\"},"
               "\"previewStatus\":\"Imported original\",\"originalStatus\":\"available\",\"rotationDegrees\":0" +
               members + "}]}";
    };
    // The at(0) throws when no item was decoded, so a case cannot pass by reading an item that is
    // not there.
    const auto read = [](const std::string &text) {
        return browserItem(PondlarkCatalogSnapshot::decoded(text).items.at(0));
    };

    // Members left out are no error here: they take the defaults checked below.
    const BrowserItem plain = read(itemWith(""));
    EXPECT_EQ(plain.rating, 0);
    EXPECT_FALSE(plain.colorLabel);
    EXPECT_TRUE(plain.keywords.isEmpty());
    EXPECT_EQ(plain.metadataSyncStatus, MetadataSyncStatus::inSync);
    EXPECT_FALSE(plain.isFlippedHorizontally || plain.isFlippedVertically);
    EXPECT_FALSE(plain.metadata);
    EXPECT_EQ(plain.originalStatus, BrowserItemOriginalStatus::available);

    // Ratings are held within 0 to 5, so 7 becomes 5 and -2 becomes 0, while 3 stays.
    for (const auto &[rating, expected] : std::vector<std::pair<int, int>>{{7, 5}, {-2, 0}, {3, 3}})
        EXPECT_EQ(read(itemWith(",\"rating\":" + std::to_string(rating))).rating, expected);
    const auto rotated = [&](int degrees) {
        std::string text = itemWith("");
        // The 19 characters replaced are the whole of "rotationDegrees":0 with its quotes. If the
        // text in itemWith changes, the search fails and replace throws, instead of the old angle
        // being tested by accident.
        text.replace(text.find("\"rotationDegrees\":0"), 19, "\"rotationDegrees\":" + std::to_string(degrees));
        return read(text).rotationDegrees;
    };
    // Angles are brought into 0 to 359 by whole turns: -90 + 360 = 270, 450 - 360 = 90 and 360 -
    // 360 = 0.
    EXPECT_EQ(rotated(-90), 270);
    EXPECT_EQ(rotated(450), 90);
    EXPECT_EQ(rotated(360), 0);
    EXPECT_EQ(read(itemWith(",\"colorLabel\":\"grey\"")).colorLabel, ColorLabel::grey);
    // Labels match letter for letter. Another spelling or a capital gives an item without a label,
    // not a file that cannot be read.
    EXPECT_FALSE(read(itemWith(",\"colorLabel\":\"gray\"")).colorLabel);
    EXPECT_FALSE(read(itemWith(",\"colorLabel\":\"Grey\"")).colorLabel);
    // An unknown word for the sync status falls back to the same value as a missing one.
    EXPECT_EQ(read(itemWith(",\"metadataSyncStatus\":\"nonsense\"")).metadataSyncStatus, MetadataSyncStatus::inSync);

    // Both bounds are 10, so the range holds no bytes and must come back as no range at all.
    std::string iView = itemWith(",\"thumbnailByteRange\":{\"lowerBound\":10,\"upperBound\":10}");
    // The new source has a kind but no catalog name, which is why the reader has to supply "Saved
    // iView catalog" below.
    iView.replace(iView.find("{\"kind\":\"folderImport\"}"), 23, "{\"kind\":\"iViewCatalog\"}");
    // For this iView item even such a text is read as a thumbnail from the catalog and does not
    // fail the file.
    iView.replace(iView.find("Imported original"), 17, "Thumbnail?");
    const BrowserItem fromIView = read(iView);
    EXPECT_EQ(fromIView.source, BrowserItemSource::iViewCatalog(QStringLiteral("Saved iView catalog")));
    EXPECT_EQ(fromIView.previewStatus, BrowserItemPreviewStatus::catalogThumbnailPresent);
    EXPECT_FALSE(fromIView.thumbnailByteRange);
    std::string otherCase = itemWith("");
    otherCase.replace(otherCase.find("folderImport"), 12, "IViewCatalog");
    EXPECT_FALSE(read(otherCase).source.isIViewCatalog());

    // Only "items" is required at the top. A file without a schema version counts as version 1,
    // not as the current 3, so a missing version must not be filled in with the newest.
    const PondlarkCatalogSnapshot smallest = PondlarkCatalogSnapshot::decoded("{\"items\":[]}");
    EXPECT_EQ(smallest.schemaVersion, 1);
    EXPECT_TRUE(smallest.items.empty() && smallest.catalogSets.empty() && smallest.savedSlideshows.empty());
    EXPECT_EQ(smallest.slideshowSettings, CatalogSlideshowSettings{});

    // Members the file does not define are not written again.
    std::string extra = itemWith(",\"extraField\":1");
    // Position 1 is just after the opening brace, so the unknown member now stands both in the
    // catalog and in its item, and both must be gone from the rewritten text.
    extra.insert(1, "\"extraField\":true,");
    const std::string rewritten = PondlarkCatalogSnapshot::decoded(extra).encoded();
    EXPECT_EQ(rewritten.find("extraField"), std::string::npos);
}

// What the reader does not forgive, in contrast to the labels and ratings of the test before: a
// missing or null required member, a value of the wrong type, an unknown asset role, half a byte
// range, and dates with fractions or without a zone.
TEST_F(LegacyJSONCatalogTests, DamagedFilesAreUnreadableWithADecodingError)
{
    // Leaves out rotationDegrees, which each text adds or omits. The odd status texts are not what
    // fails, as the last check reads this same base without an error.
    const std::string base = "\"id\":\"0a1b2c3d-0000-4000-8000-00000000000a\",\"title\":\"t\",\"subtitle\":\"s\","
                             "\"source\":{\"kind\":\"folderImport\"},\"previewStatus\":\"x\",\"originalStatus\":\"x\"";
    const std::vector<std::string> texts{
        "[]",
        "{}",
        "not json",
        "{\"items\":[{" + base + "}]}",
        "{\"items\":[{" + base + ",\"rotationDegrees\":0,\"rating\":\"5\"}]}",
        "{\"items\":[{" + base + ",\"rotationDegrees\":0,\"metadataModifiedAt\":\"2021-03-04T05:06:07.250Z\"}]}",
        "{\"items\":[{" + base + ",\"rotationDegrees\":0,\"metadataModifiedAt\":\"2021-03-04T05:06:07\"}]}",
        "{\"items\":[{" + base + ",\"rotationDegrees\":0,\"presentationAssetRole\":\"movie\"}]}",
        "{\"items\":[{" + base + ",\"rotationDegrees\":0,\"thumbnailByteRange\":{\"lowerBound\":1}}]}",
        "{\"items\":[{" + base + ",\"rotationDegrees\":null}]}",
        "{\"savedAt\":\"2021-03-04T05:06:07.5Z\",\"items\":[]}",
    };
    for (const std::string &text : texts) {
        SCOPED_TRACE(text);
        // Text that is not JSON at all raises the same error type as a wrong member, so callers
        // need to catch only one.
        EXPECT_THROW(PondlarkCatalogSnapshot::decoded(text), CatalogError);
    }
    // The counterpart of the refused dates: a zone given as an offset is as good as Z, so
    // fractions and a missing zone are what fail above.
    EXPECT_NO_THROW(PondlarkCatalogSnapshot::decoded(
        "{\"savedAt\":\"2021-03-04T05:06:07+02:00\",\"items\":[{" + base + ",\"rotationDegrees\":0}]}"));
}

TEST_F(LegacyJSONCatalogTests, PresentationsAndSettingsReadExactlyOrFailAtTheirKey)
{
    // All members are given. Settings that are present have no defaults to fall back on, although
    // a catalog with no settings at all gets the default ones.
    const std::string settings = "{\"titlePageEnabled\":false,\"titleLines\":[],\"autoPlay\":true,"
                                 "\"intervalSeconds\":0.25,\"loop\":false,\"random\":false,\"fitMode\":\"fill\","
                                 "\"controlsHiddenByDefault\":true}";
    // Has no "kind", which may be missing. Only an unknown one is refused, as the last damaged
    // text shows.
    const std::string presentation = "{\"id\":\"6F2C8E0A-3B1D-4C55-9A77-0123456789AB\",\"title\":\"Rome\","
                                     "\"settings\":" + settings + "}";
    const PondlarkCatalogSnapshot read = PondlarkCatalogSnapshot::decoded(
        "{\"items\":[],\"slideshowSettings\":" + settings + ",\"savedSlideshows\":[" + presentation + "]}");
    // Kept as they stand: the short interval is raised only when the catalog is installed.
    EXPECT_EQ(read.slideshowSettings.intervalSeconds, 0.25);
    EXPECT_EQ(read.slideshowSettings.fitMode, CatalogFitMode::fill);
    // Stops the test when the list is empty, before the next line would read past its end.
    ASSERT_EQ(read.savedSlideshows.size(), 1u);
    EXPECT_EQ(read.savedSlideshows[0].settings.intervalSeconds, 0.25);

    std::string withoutFitMode = settings;
    // The 17 characters take the leading comma along, so the rest stays valid JSON and the missing
    // member is the only fault.
    withoutFitMode.erase(withoutFitMode.find(",\"fitMode\":\"fill\""), 17);
    std::string unknownKind = presentation;
    unknownKind.insert(1, "\"kind\":\"Manual\",");
    // Each text is paired with the key its error has to name. The first two lack the same member
    // in two places, in the catalog's own settings and in those of a saved presentation.
    const std::vector<std::pair<std::string, std::string>> damaged{
        {"{\"items\":[],\"slideshowSettings\":" + withoutFitMode + "}", "fitMode"},
        {"{\"items\":[],\"savedSlideshows\":[{\"id\":\"6F2C8E0A-3B1D-4C55-9A77-0123456789AB\",\"title\":\"R\","
         "\"settings\":" + withoutFitMode + "}]}",
         "fitMode"},
        {"{\"items\":[],\"savedSlideshows\":[" + unknownKind + "]}", "kind"},
    };
    for (const auto &[text, key] : damaged) {
        SCOPED_TRACE(text);
        try {
            PondlarkCatalogSnapshot::decoded(text);
            ADD_FAILURE() << "read without an error";
        } catch (const CatalogError &error) {
            EXPECT_NE(std::string(error.what()).find(key), std::string::npos) << error.what();
        }
    }
}

// A file of size bytes starting with head, its rest a hole: as large as wanted at no cost.
void writeSparse(const QString &path, const QByteArray &head, std::int64_t size)
{
    // The head goes first because truncate then only lengthens the file. The added part reads as
    // zero bytes.
    writeAll(path, head);
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), size), 0);
}

TEST_F(LegacyJSONCatalogTests, FilesTooLargeOrOfAnotherKindAreRefusedBeforeTheyAreRead)
{
    // One byte more than this is the smallest size refused for being too large, and huge.json is
    // given just that size.
    const std::int64_t limit = LegacyJSONCatalogContents::maximumFileSize;
    struct Case {
        const char *name;
        QByteArray head;
        std::int64_t size;
        std::string error;
    };
    // The first two are refused for how they begin, one with a zero byte and one with a bracket
    // after blanks, and their message says nothing of size. The third begins as a catalog may,
    // with a byte order mark, a line break and an object, so only its size is left to refuse it.
    const std::vector<Case> cases{
        {"zeros.json", {}, std::int64_t(4) << 30, "zeros.json is not a catalog file that can be read."},
        {"list.json", "  [", std::int64_t(1) << 30, "list.json is not a catalog file that can be read."},
        {"huge.json", "\xEF\xBB\xBF\n{\"items\":[", limit + 1,
         "huge.json is not a catalog file that can be read: it holds " + std::to_string(limit + 1) +
             " bytes, more than a catalog of a million items takes (" + std::to_string(limit) + " bytes)."},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString file = path(testCase.name);
        writeSparse(file, testCase.head, testCase.size);
        try {
            LegacyJSONCatalogContents::read(file);
            ADD_FAILURE() << "read";
        } catch (const CatalogError &error) {
            // One side is a std::string, so the texts are compared and not two pointers.
            EXPECT_EQ(error.what(), testCase.error);
        }
        QFile::remove(file);
    }
    // A small file is decoded whole, so that the decoder says what is wrong with it.
    writeAll(path("small.json"), "[]");
    try {
        LegacyJSONCatalogContents::read(path("small.json"));
        ADD_FAILURE() << "read";
    } catch (const CatalogError &error) {
        EXPECT_EQ(std::string(error.what()).find("not a catalog file"), std::string::npos) << error.what();
    }
}

// The half of the next test that runs in the child process. The DISABLED_ prefix keeps it out of
// ordinary runs, and without a folder from the parent it skips itself. The write is meant not to
// return, as the process is killed at the checkpoint inside it.
TEST(LegacyJSONCatalogKill, DISABLED_SaveKilledWhenStaged)
{
    const QString folder = testing::killedChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "run by the kill tests";
    LegacyCatalogWriter::write(snapshotOf({fullItem()}), QUrl::fromLocalFile(folder + QStringLiteral("/Cat.json")));
}

TEST_F(LegacyJSONCatalogTests, ASaveKilledWhenStagedKeepsTheOldFileAndTheNextSaveSweepsItsCopy)
{
    writeAll(path("Cat.json"), "previous bytes");
    // The name has to match the suite and test above exactly, or the child finds nothing to run.
    // The directory is the one the child writes Cat.json into.
    ASSERT_TRUE(testing::runKilledChild("LegacyJSONCatalogKill.DISABLED_SaveKilledWhenStaged", directory.path(),
                                        WriteCheckpoint::stagingWritten));
    // At this checkpoint the new bytes are in a staging copy beside the catalog, which has not
    // been replaced yet. One leftover and the old bytes are therefore what must be found.
    EXPECT_EQ(testing::stagingLeftovers(directory.path()).size(), 1u);
    EXPECT_EQ(readAll(path("Cat.json")), QByteArray("previous bytes"));

    const BrowserItem item = fullItem();
    LegacyCatalogWriter::write(snapshotOf({item}), QUrl::fromLocalFile(path("Cat.json")));
    EXPECT_TRUE(testing::stagingLeftovers(directory.path()).empty());
    // The whole directory is listed, so a stray file that stagingLeftovers would not recognise is
    // noticed too.
    const std::vector<std::string> names = [&] {
        std::vector<std::string> found;
        for (const auto &entry : std::filesystem::directory_iterator(directory.path()))
            found.push_back(entry.path().filename().string());
        return found;
    }();
    EXPECT_EQ(names, std::vector<std::string>{"Cat.json"});
    // The child made its own item with another random id, so this match shows that the file comes
    // from the second save and not from the killed one.
    EXPECT_EQ(LegacyJSONCatalogContents::read(path("Cat.json")).items.at(0).id, item.id);
}

TEST_F(LegacyJSONCatalogTests, ASaveOnAFullDiskGivesTheSystemsReasonAndKeepsTheOldFile)
{
    const QString folder = path("disk");
    // The folder has to exist before a disk can be mounted on it.
    ASSERT_TRUE(QDir().mkpath(folder));
    // 64 KiB over 200 items leaves about 327 bytes for each, less than the text of one full item
    // takes, so the save must run out of space.
    testing::PrivateDisk disk(folder, 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no disk of the test's own can be mounted here";
    const QString file = folder + QStringLiteral("/Cat.json");
    // Goes onto the small disk while there is still room, so the catalog to be kept lies on the
    // same disk that fills up.
    writeAll(file, "previous bytes");
    std::vector<BrowserItem> items;
    for (int index = 0; index < 200; ++index)
        items.push_back(fullItem());
    try {
        LegacyCatalogWriter::write(snapshotOf(items), QUrl::fromLocalFile(file));
        ADD_FAILURE() << "written";
    } catch (const CatalogError &error) {
        // The reason after the colon is the system's own text for a full disk, passed on to the
        // user.
        EXPECT_STREQ(error.what(), "The catalog file could not be written: No space left on device.");
    }
    EXPECT_EQ(readAll(file), QByteArray("previous bytes"));
    // A save that fails, unlike one that is killed, takes its staging copy away itself.
    EXPECT_TRUE(testing::stagingLeftovers(folder.toStdString()).empty());
}

} // namespace
} // namespace pondlark
