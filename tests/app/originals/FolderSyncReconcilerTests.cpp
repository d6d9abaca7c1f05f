// The folder scan over small trees the tests make: what is identified, reused, hashed and set
// aside, races made between chunks, tolerance off; then the plan's edge cases as one table, and
// writing a plan and fingerprints into items.
#include "originals/FolderSyncReconciler.h"

#include "items/FolderPaths.h"
#include "originals/OriginalFingerprinting.h"
#include "platform/CancellationError.h"
#include "platform/FileValues.h"
#include "platform/SHA256.h"
#include "support/TemporaryDirectory.h"
#include "support/UnprivilegedChild.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace pondlark {
namespace {

namespace fs = std::filesystem;
using FolderSyncReconciler::ScanArguments;
using FolderSyncReconciler::ScanError;

// Creates the parent folders as needed and replaces a file that is already there. The stream is a
// temporary that closes at the end of the statement, so the bytes and the date are in place before
// the next line looks at the file.
void writeFile(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Expected keys and scan arguments are both built here, so they agree in spelling with one another
// and can be compared as URLs.
QUrl urlOf(const fs::path &path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

QString pathOf(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

// The file must exist and have a readable date, since the optional is dereferenced unchecked.
CatalogTime modifiedAt(const fs::path &path)
{
    return *readFileValues(pathOf(path)).modifiedAt;
}

// Hashes the bytes in memory, so an expected hash does not depend on the scan's own reading of the
// file.
QString sha(const std::string &bytes)
{
    return sha256Hex(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

// Sets the folder alone. The other arguments keep their defaults: tolerance on, no saved
// fingerprints and no recorded URLs, so each file counts as new unless a test says otherwise.
ScanArguments argumentsFor(const fs::path &root)
{
    ScanArguments arguments;
    arguments.folder = urlOf(root);
    return arguments;
}

// An item of an original addressed by path, with a saved fingerprint when given one.
BrowserItem itemAt(const fs::path &path, std::optional<FolderSyncKnownFingerprint> fingerprint = std::nullopt)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = QString::fromStdString(path.filename().string());
    item.fileURL = urlOf(path);
    item.originalStatus = BrowserItemOriginalStatus::available;
    // A saved fingerprint is put in by the same function that writes a sync's fingerprints, so the
    // items have the shape that knownFingerprints() reads back.
    return FolderSyncReconciler::applyingFingerprint(item, fingerprint);
}

// Linux lists a process's open descriptors in this folder. The listing holds a descriptor of its
// own while it runs, so only the difference between two counts means something.
std::size_t openDescriptorCount()
{
    return std::size_t(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Each entry that must not appear differs from a proper picture in one respect, such as its
// extension, a leading dot, the folder around it or its file type, so a failure points at the rule
// that broke.
TEST(FolderSyncScan, IdentifiesOnlyVisibleMediaFilesOutsidePackagesAndBackupsAndNeverFollowsLinks)
{
    testing::TemporaryDirectory root;
    writeFile(root / "a.jpg", "A");
    writeFile(root / "b.JPG", "B");
    writeFile(root / "notes.txt", "not media");
    writeFile(root / ".hidden.jpg", "hidden");
    writeFile(root / "Bundle.pages" / "inner.jpg", "in a package");
    writeFile(root / "Catalog.plk" / "Originals" / "x.jpg", "in the catalog");
    writeFile(root / "sub" / "c.png", "C");
    // Written rotation's backups are copies of pictures the catalog holds already.
    writeFile(root / "Pondlark Backups" / "2026-01-02 10.11.12" / "a.jpg", "old A");
    fs::create_directories(root / "empty");
    fs::create_symlink(root / "a.jpg", root / "link.jpg");
    fs::create_directory_symlink(root / "sub", root / "linked-folder");
    // A named pipe with a picture's name: an ordinary open for reading would wait for a writer and
    // hang the scan, so the file's type has to be settled before its bytes are read.
    ASSERT_EQ(::mkfifo((root / "fifo.jpg").c_str(), 0644), 0);

    ScanArguments arguments = argumentsFor(root.path());
    // The catalog is left out because it is named here; Bundle.pages is left out with no such
    // help.
    arguments.exclusion = ImportPathExclusion(urlOf(root / "Catalog.plk"));
    const FolderSyncScan scan = FolderSyncReconciler::scan(arguments);

    const QHash<QUrl, QString> expected{{urlOf(root / "a.jpg"), sha("A")},
                                        {urlOf(root / "b.JPG"), sha("B")},
                                        {urlOf(root / "sub" / "c.png"), sha("C")}};
    EXPECT_EQ(scan.files, expected);
    EXPECT_EQ(scan.hashedCount, 3);
    // The reasons stand in the order no baseline, new, changed. Nothing is recorded, so all three
    // files are new.
    EXPECT_EQ(scan.hashReasons, (FolderSyncHashReasons{0, 3, 0}));
    // An empty folder is listed although it gives no file. The package, the catalog, the backups
    // folder and the linked folder are absent, and the list is in path order.
    EXPECT_EQ(scan.folderPaths,
              (QStringList{pathOf(root.path()), pathOf(root / "empty"), pathOf(root / "sub")}));
    EXPECT_TRUE(scan.unstablePaths.isEmpty());
    EXPECT_TRUE(scan.unreadableFolders.empty());
    // A fingerprint is the hash, the size in bytes and the modification date; "A" is one byte
    // long.
    EXPECT_EQ(scan.fingerprints.value(urlOf(root / "a.jpg")),
              (FolderSyncKnownFingerprint{sha("A"), 1, modifiedAt(root / "a.jpg")}));
}

// The names hold bytes that are not UTF-8: 0xFF never occurs in it, while 0xE9 and 0xC3 each start
// a sequence that the next byte does not continue. Such a name has no exact text form, so no URL
// made from text could lead back to the file.
TEST(FolderSyncScan, MediaAndFoldersWhoseNamesAreNotTextAreListedEscapedAndLeftAlone)
{
    testing::TemporaryDirectory root;
    writeFile(root / "a.jpg", "A");
    writeFile(root / "IMG_\xFF.JPG", "not text");
    writeFile(root / "caf\xE9" / "b.jpg", "inside");
    writeFile(root / "tab\t\xC3(.png", "a tab and a cut sequence");
    writeFile(root / "notes\xFF.txt", "no media");
    writeFile(root / ".hidden\xFF.jpg", "hidden");

    const FolderSyncScan scan = FolderSyncReconciler::scan(argumentsFor(root.path()));
    EXPECT_EQ(scan.files, (QHash<QUrl, QString>{{urlOf(root / "a.jpg"), sha("A")}}));
    EXPECT_EQ(scan.folderPaths, QStringList{pathOf(root.path())});
    QStringList names = scan.unreadableNames;
    // A folder is read in no fixed order, so the names are sorted before they are compared.
    names.sort();
    const QString folder = pathOf(root.path()) + u'/';
    // Only what cannot be shown is escaped: a bad byte as \x and two small hex digits, the tab as
    // \t. The folder is listed once, without the picture inside it, and the text file and the
    // hidden picture are not worth a mention.
    EXPECT_EQ(names, (QStringList{folder + QStringLiteral("IMG_\\xff.JPG"), folder + QStringLiteral("caf\\xe9"),
                                  folder + QStringLiteral("tab\\t\\xc3(.png")}));
    EXPECT_TRUE(scan.unreadableFolders.empty());
    EXPECT_TRUE(scan.unstablePaths.isEmpty());
}

TEST(FolderSyncScan, AnEmptyFolderGivesAnEmptyScanWithItsOwnPath)
{
    testing::TemporaryDirectory root;
    const FolderSyncScan scan = FolderSyncReconciler::scan(argumentsFor(root.path()));
    // The whole scan is compared with a default one, so a field added to it later is covered here
    // too, provided equality includes it.
    FolderSyncScan expected;
    expected.folderPaths = {pathOf(root.path())};
    EXPECT_EQ(scan, expected);
}

TEST(FolderSyncScan, ReusesASavedFingerprintWithinAMillisecondAndOtherwiseHashesForItsReason)
{
    struct Case {
        const char *name;
        std::optional<double> savedDateOffset; // none: no saved fingerprint
        // Whether the catalog has the file's URL on record. When the saved fingerprint does not
        // fit, this alone separates a changed file from a new one.
        bool recorded;
        bool reused;
        FolderSyncHashReasons reasons;
    };
    // The limit is inclusive: 0.001 s either way is still the same date, 0.0011 s is not. A
    // recorded file with no saved fingerprint counts as having no baseline, which is neither new
    // nor changed.
    const Case cases[] = {
        {"at 0.001 s", 0.001, true, true, {}},
        {"at -0.001 s", -0.001, true, true, {}},
        {"at 0.0011 s, recorded", 0.0011, true, false, {0, 0, 1}},
        {"at 0.0011 s, not recorded", 0.0011, false, false, {0, 1, 0}},
        {"no baseline", std::nullopt, true, false, {1, 0, 0}},
    };
    for (const Case &test : cases) {
        testing::TemporaryDirectory root;
        writeFile(root / "a.jpg", "bytes");
        const QUrl url = urlOf(root / "a.jpg");
        ScanArguments arguments = argumentsFor(root.path());
        // A saved hash that is not the file's shows whether the file was read.
        const QString saved(64, u'f');
        // The size 5 is the true length of "bytes", so the date is the only thing that can make
        // the fingerprint fail.
        if (test.savedDateOffset)
            arguments.knownFingerprints.insert(
                url, {saved, 5, modifiedAt(root / "a.jpg") + *test.savedDateOffset});
        if (test.recorded)
            arguments.recordedURLs.insert(url);
        const FolderSyncScan scan = FolderSyncReconciler::scan(arguments);
        EXPECT_EQ(scan.files.value(url), test.reused ? saved : sha("bytes")) << test.name;
        EXPECT_EQ(scan.hashedCount, test.reused ? 0 : 1) << test.name;
        EXPECT_EQ(scan.hashReasons, test.reasons) << test.name;
    }
}

TEST(FolderSyncScan, ASavedFingerprintSpeltDecomposedIsTheComposedFilesOwn)
{
    testing::TemporaryDirectory root;
    writeFile(root / "Caf\u00e9.jpg", "bytes");
    // Here the accent is a plain e followed by a combining mark, while the file on disk has the
    // single composed letter. The two look alike but differ in their bytes, so a plain lookup by
    // URL would miss and the file would be hashed again.
    const QUrl decomposed = QUrl::fromLocalFile(pathOf(root.path()) + QStringLiteral("/Cafe\u0301.jpg"));
    ScanArguments arguments = argumentsFor(root.path());
    arguments.knownFingerprints.insert(decomposed,
                                       {QString(64, u'f'), 5, modifiedAt(root / "Caf\u00e9.jpg")});
    arguments.recordedURLs = {decomposed};
    const FolderSyncScan scan = FolderSyncReconciler::scan(arguments);
    EXPECT_EQ(scan.hashedCount, 0);
    // The scan keeps the disk's spelling.
    EXPECT_EQ(scan.files.value(urlOf(root / "Caf\u00e9.jpg")), QString(64, u'f'));
}

TEST(FolderSyncScan, ConflictingSavedFingerprintsAreNotTrusted)
{
    testing::TemporaryDirectory root;
    writeFile(root / "a.jpg", "bytes");
    const CatalogTime modified = modifiedAt(root / "a.jpg");
    // Both items name the same file with equal size and date but different hashes. Nothing tells
    // which is right, and trusting either could hide a real change.
    const BrowserItem first =
        itemAt(root / "a.jpg", FolderSyncKnownFingerprint{QString(64, u'1'), 5, modified});
    const BrowserItem second =
        itemAt(root / "a.jpg", FolderSyncKnownFingerprint{QString(64, u'2'), 5, modified});
    const BrowserItem agreeing =
        itemAt(root / "b.jpg", FolderSyncKnownFingerprint{QString(64, u'3'), 5, modified});
    // The disputed URL is dropped altogether instead of letting the first or last item win. The
    // item given twice agrees with itself, so a mere duplicate is kept.
    const FolderSyncKnownFingerprints known =
        FolderSyncReconciler::knownFingerprints({first, second, agreeing, agreeing});
    EXPECT_FALSE(known.contains(urlOf(root / "a.jpg")));
    EXPECT_TRUE(known.contains(urlOf(root / "b.jpg")));

    ScanArguments arguments = argumentsFor(root.path());
    arguments.knownFingerprints = known;
    arguments.recordedURLs = {urlOf(root / "a.jpg")};
    const FolderSyncScan scan = FolderSyncReconciler::scan(arguments);
    // With its fingerprints dropped, the recorded file has no baseline and is hashed afresh; it is
    // not reported as changed.
    EXPECT_EQ(scan.hashReasons, (FolderSyncHashReasons{1, 0, 0}));
    EXPECT_EQ(scan.files.value(urlOf(root / "a.jpg")), sha("bytes"));
}

// A rescan of a large tree, each folder's files looked up together, reuses every saved
// fingerprint and keeps the saved ones as they are, or the file's own date where a saved one is
// off within the millisecond; a saved key with more than its path is not taken for the file; a
// file swapped after the walk passed it is still set aside.
TEST(FolderSyncScan, ARescanOfALargeTreeReusesTheSavedFingerprintsAndStillFindsALateSwap)
{
    testing::TemporaryDirectory root;
    // Integer division puts a hundred files in each folder, "day 0" to "day 89". Each file holds
    // its own number, so no two hashes are alike and a fingerprint given to the wrong file would
    // show.
    for (int index = 0; index < 9000; ++index)
        writeFile(root / ("day " + std::to_string(index / 100)) / ("IMG_" + std::to_string(index) + ".JPG"),
                  std::to_string(index));
    ScanArguments arguments = argumentsFor(root.path());
    const FolderSyncScan first = FolderSyncReconciler::scan(arguments);
    ASSERT_EQ(first.files.size(), 9000);

    arguments.knownFingerprints = first.fingerprints;
    FolderSyncScan again = FolderSyncReconciler::scan(arguments);
    EXPECT_EQ(again.hashedCount, 0);
    EXPECT_EQ(again.files, first.files);
    EXPECT_EQ(again.fingerprints, first.fingerprints);
    EXPECT_TRUE(again.unstablePaths.isEmpty());

    const QUrl offset = urlOf(root / "day 3" / "IMG_300.JPG");
    // Half a millisecond is within the tolerance, so this file is still reused, but the scan must
    // give back the file's own date and not the shifted one.
    arguments.knownFingerprints[offset].modified += 0.0005;
    const QUrl early = urlOf(root / "day 0" / "IMG_0.JPG");
    // Takes the fingerprint out and puts it back below under the same path with a fragment. That
    // key no longer stands for the file, which therefore has to be hashed.
    const FolderSyncKnownFingerprint earlyPrint = arguments.knownFingerprints.take(early);
    QUrl withFragment = early;
    withFragment.setFragment(QStringLiteral("x"));
    arguments.knownFingerprints.insert(withFragment, earlyPrint);
    // A file the walk meets well after "day 1" is hashed; while it is, a file of "day 1" is
    // swapped for a copy with the same size and date.
    const QUrl late = urlOf(root / "day 89" / "IMG_8999.JPG");
    arguments.knownFingerprints.remove(late);
    const fs::path swapped = root / "day 1" / "IMG_100.JPG";
    // The hook may run more than once for a file, and the swap must happen once.
    bool changed = false;
    arguments.beforeChunk = [&](const QUrl &file) {
        if (!changed && file == late) {
            changed = true;
            // IMG_100.JPG holds "100", so "XXX" keeps its size, and the old date is copied over.
            // The rename then puts a different file at the path, so a last look at size and date
            // alone would find nothing wrong.
            const auto written = fs::last_write_time(swapped);
            writeFile(root / "copy", "XXX");
            fs::last_write_time(root / "copy", written);
            fs::rename(root / "copy", swapped);
        }
    };
    again = FolderSyncReconciler::scan(arguments);
    // The two are IMG_0, whose key has the fragment, and IMG_8999, whose fingerprint was removed.
    // The swapped file was reused, not hashed, and still has to be caught.
    EXPECT_EQ(again.hashedCount, 2);
    EXPECT_EQ(again.unstablePaths, QSet<QUrl>{urlOf(swapped)});
    // All 9000 files less the swapped one, which is set aside instead of being reported with a
    // hash it may no longer have.
    EXPECT_EQ(again.files.size(), 8999);
    // Equal to the first scan's value, so the date shifted by 0.0005 has been replaced with the
    // one on disk.
    EXPECT_EQ(again.fingerprints.value(offset), first.fingerprints.value(offset));
    EXPECT_EQ(again.fingerprints.value(early), first.fingerprints.value(early));
    EXPECT_FALSE(again.files.contains(withFragment));
}

// The saved fingerprints found by the bytes of their paths give the very scan that finding each
// listed file by its URL gives, whatever the saved keys hold: names with characters a URL encodes,
// accents spelt either way, keys with more than a path, files gone, changed or elsewhere in the
// catalog, and a subfolder's whole content.
TEST(FolderSyncScan, FindingSavedFingerprintsBySpellingGivesTheScanFindingThemByURLGives)
{
    testing::TemporaryDirectory root;
    // A URL writes "100%.jpg" as "100%25.jpg", which is also the name of another file here. The
    // %2F in a name must not turn into a slash, and # and ? must not begin a fragment or a query.
    const std::vector<std::string> names{"plain.jpg",     "100%.jpg",         "a%2Fb.jpg",   "hash#tag.jpg",
                                         "100%25.jpg",    "what?.jpg",        "space d.jpg", "Caf\u00e9.jpg",
                                         "sub/inner.jpg", "sub/deeper/x.jpg", "changed.jpg"};
    // Each file holds its own name as its bytes, so the hashes tell the files apart.
    for (const std::string &name : names)
        writeFile(root / name, name);
    ScanArguments arguments = argumentsFor(root.path());
    const FolderSyncScan first = FolderSyncReconciler::scan(arguments);
    ASSERT_EQ(first.files.size(), qsizetype(names.size()));

    arguments.knownFingerprints = first.fingerprints;
    // Saves one file's fingerprint under any key, so that a key can be wrong while its size and
    // date are right.
    const auto known = [&](const QUrl &url, const fs::path &like) {
        arguments.knownFingerprints.insert(url, first.fingerprints.value(urlOf(like)));
    };
    // The plain key stays beside this one and beside the key with a host below, so both files are
    // still reused. The odd keys must neither replace the proper ones nor add files.
    QUrl withQuery = urlOf(root / "plain.jpg");
    withQuery.setQuery(QStringLiteral("x=1"));
    known(withQuery, root / "plain.jpg");
    known(QUrl(QStringLiteral("file://server") + pathOf(root / "what?.jpg")), root / "what?.jpg");
    // The key of "100%.jpg" is spelt "100%25.jpg", another file's name, whose size and date it
    // holds: it is still not that file's.
    arguments.knownFingerprints.remove(urlOf(root / "100%25.jpg"));
    FolderSyncKnownFingerprint spelt = first.fingerprints.value(urlOf(root / "100%25.jpg"));
    // A hash no file has, so a fingerprint taken by mistake would show up in the scan's files.
    spelt.sha256 = QString(64, u'e');
    arguments.knownFingerprints.insert(urlOf(root / "100%.jpg"), spelt);
    known(QUrl::fromLocalFile(pathOf(root.path()) + QStringLiteral("/Cafe\u0301.jpg")),
          root / "Caf\u00e9.jpg");
    // This path starts with the same letters as the root's but lies outside it. A prefix compared
    // without the slash that follows would take it for a file of the folder.
    known(QUrl::fromLocalFile(pathOf(root.path()) + QStringLiteral("-elsewhere/other.jpg")),
          root / "plain.jpg");
    // The fingerprint is real but there is no such file on disk. Files come from the walk and not
    // from the saved keys, so it must not appear.
    known(QUrl::fromLocalFile(pathOf(root / "gone.jpg")), root / "plain.jpg");
    arguments.knownFingerprints.remove(urlOf(root / "hash#tag.jpg"));
    // Runs after the edits above, so each key still saved counts as recorded, the odd ones
    // included, and the keys removed do not.
    for (auto entry = arguments.knownFingerprints.cbegin(); entry != arguments.knownFingerprints.cend();
         ++entry)
        arguments.recordedURLs.insert(entry.key());
    writeFile(root / "changed.jpg", "other, longer bytes");

    const FolderSyncScan bySpelling = FolderSyncReconciler::scan(arguments);
    // The switch is not part of the arguments and lasts beyond this call, so it is turned back on
    // right after the one scan that needs it off; later scans would otherwise take the other
    // route.
    FolderSyncReconciler::setFindsSavedFingerprintsBySpelling(false);
    const FolderSyncScan byURL = FolderSyncReconciler::scan(arguments);
    FolderSyncReconciler::setFindsSavedFingerprintsBySpelling(true);
    // Compares whole scans, so counts, reasons, dates and the files set aside must agree as well
    // as the hashes.
    EXPECT_EQ(bySpelling, byURL);
    EXPECT_EQ(bySpelling.files.size(), qsizetype(names.size()));
    // The four are "100%.jpg", whose saved size is 10 while the file has 8 bytes, "100%25.jpg" and
    // "hash#tag.jpg", whose keys were removed, and "changed.jpg", rewritten with a different
    // length.
    EXPECT_EQ(bySpelling.hashedCount, 4);
    EXPECT_EQ(bySpelling.files.value(urlOf(root / "changed.jpg")), sha("other, longer bytes"));

    // Scanned alone, a subfolder holds only its own files.
    arguments.folder = urlOf(root / "sub");
    const FolderSyncScan sub = FolderSyncReconciler::scan(arguments);
    EXPECT_EQ(sub.hashedCount, 0);
    EXPECT_EQ(sub.files, (QHash<QUrl, QString>{{urlOf(root / "sub/inner.jpg"), sha("sub/inner.jpg")},
                                               {urlOf(root / "sub/deeper/x.jpg"), sha("sub/deeper/x.jpg")}}));
}

// Goes round in both directions: the scan accepts what the import wrote, and the import accepts
// what a sync writes. If the two disagreed on size, date or spelling, each would read every file
// again after the other.
TEST(FolderSyncScan, AFileTheImportFingerprintedIsNotReadAgainAndAnItemTheSyncWritesNeedsNoHashing)
{
    testing::TemporaryDirectory root;
    writeFile(root / "a.jpg", "imported bytes");
    BrowserItem item = itemAt(root / "a.jpg");
    const auto observation = OriginalFingerprinting::fingerprint(item.fileURL.value(), [] { return false; });
    ASSERT_TRUE(observation);
    std::vector<BrowserItem> items{item};
    // Observations are matched to items by id, and the vector is changed in place.
    applyFingerprintObservations({{item.id, *observation}}, items);

    ScanArguments arguments = argumentsFor(root.path());
    arguments.knownFingerprints = FolderSyncReconciler::knownFingerprints(items);
    arguments.recordedURLs = {urlOf(root / "a.jpg")};
    const FolderSyncScan scan = FolderSyncReconciler::scan(arguments);
    EXPECT_EQ(scan.hashedCount, 0);
    EXPECT_EQ(scan.files.value(urlOf(root / "a.jpg")), observation->sha256);

    // The fingerprint a sync writes into a new item is one the import's pass trusts.
    const BrowserItem written = FolderSyncReconciler::applyingFingerprint(
        itemAt(root / "a.jpg"), scan.fingerprints.value(urlOf(root / "a.jpg")));
    // The item is checked against a fresh look at the file, so its hash, size and date must all
    // have been written in the form the import compares.
    EXPECT_EQ(fingerprintSkipReason(written, OriginalFingerprintStat::read(urlOf(root / "a.jpg"))),
              FingerprintSkipReason::unchanged);
    ASSERT_TRUE(written.metadata);
    EXPECT_EQ(written.metadata->sourcePath, pathOf(root / "a.jpg"));
    // "imported bytes" is 14 bytes long.
    EXPECT_EQ(written.metadata->fileSizeBytes, 14);
}

TEST(FolderSyncScan, AnUnreadableSubfolderIsSetAsideOrEndsAScanWithoutTolerance)
{
    testing::TemporaryDirectory root;
    writeFile(root / "a.jpg", "A");
    writeFile(root / "locked" / "b.jpg", "B");
    fs::permissions(root / "locked", fs::perms::none);
    // Root may read a folder whatever its permission bits say, so the scans run without
    // privileges; otherwise "locked" would open and the test would prove nothing.
    testing::runUnprivileged([&] {
        const FolderSyncScan scan = FolderSyncReconciler::scan(argumentsFor(root.path()));
        EXPECT_EQ(scan.unreadableFolders, std::vector<QUrl>{urlOf(root / "locked")});
        // A folder that could not be read is not among the scanned paths, so its emptiness in the
        // scan is not taken for a folder without files.
        EXPECT_EQ(scan.folderPaths, QStringList{pathOf(root.path())});
        EXPECT_EQ(scan.files.size(), 1);

        ScanArguments strict = argumentsFor(root.path());
        strict.tolerant = false;
        try {
            FolderSyncReconciler::scan(strict);
            ADD_FAILURE() << "an unreadable subfolder must end a scan without tolerance";
        } catch (const ScanError &error) {
            EXPECT_EQ(error.errorCase(), ScanError::Case::incomplete);
            // The error names the subfolder that failed and not the folder the scan was started
            // on.
            EXPECT_EQ(error.url(), urlOf(root / "locked"));
        }
    });
}

TEST(FolderSyncScan, AMissingOrUnreadableFolderIsUnavailable)
{
    testing::TemporaryDirectory root;
    writeFile(root / "file.jpg", "A");
    fs::create_directories(root / "locked");
    fs::permissions(root / "locked", fs::perms::none);
    // One path does not exist and the other leads to a file. Both fail although tolerance is on:
    // it covers what lies below the folder, not the folder itself.
    for (const fs::path &folder : {root / "missing", root / "file.jpg"}) {
        try {
            FolderSyncReconciler::scan(argumentsFor(folder));
            ADD_FAILURE() << folder;
        } catch (const ScanError &error) {
            EXPECT_EQ(error.errorCase(), ScanError::Case::unavailable) << folder;
            EXPECT_EQ(error.description(), QStringLiteral("unavailable path=") + pathOf(folder));
        }
    }
    testing::runUnprivileged(
        [&] { EXPECT_THROW(FolderSyncReconciler::scan(argumentsFor(root / "locked")), ScanError); });
}

// Changes made to the disk while the named file is being hashed, before its first chunk.
struct Race {
    const char *name;
    // Works on the fresh tree of each run and may replace files or the whole folder.
    std::function<void(const testing::TemporaryDirectory &)> change;
    // What the tolerant scan sets aside; empty when the scan fails.
    std::vector<std::string> unstable;
    // No value means the scan is to finish. The two errors are kept apart because the same change
    // may be set aside with tolerance and end the scan without it.
    std::optional<ScanError::Case> tolerantError;
    std::optional<ScanError::Case> strictError;
};

// Runs each race with and without tolerance. The hook makes the timing exact, so the change always
// falls at the same point of the scan and no threads or waits are needed.
TEST(FolderSyncScan, FilesChangingDuringTheScanAreSetAsideAndAReplacedFolderIsUnavailable)
{
    const Race races[] = {
        {"appended while hashed",
         [](const testing::TemporaryDirectory &root) {
             std::ofstream(root / "b.jpg", std::ios::app) << "more";
         },
         {"b.jpg"},
         std::nullopt,
         ScanError::Case::changedDuringScan},
        {"an earlier file swapped for a copy with the same size and date",
         [](const testing::TemporaryDirectory &root) {
             // By the time b.jpg is hashed, a.jpg has been dealt with. Its copy has the same
             // bytes, size and date and is set aside all the same, so what counts is whether it is
             // still the same file and not whether its content differs.
             const auto written = fs::last_write_time(root / "a.jpg");
             writeFile(root / "copy", "AAAA");
             fs::last_write_time(root / "copy", written);
             fs::rename(root / "copy", root / "a.jpg");
         },
         {"a.jpg"},
         std::nullopt,
         ScanError::Case::changedDuringScan},
        {"the folder replaced",
         [](const testing::TemporaryDirectory &root) {
             // A folder still stands at the path afterwards, but it is another, empty one. Were
             // that not noticed, both files would seem to be gone, so the scan fails even with
             // tolerance.
             fs::rename(root.path(), fs::path(root.path().string() + "-old"));
             fs::create_directories(root.path());
         },
         {},
         ScanError::Case::unavailable,
         ScanError::Case::unavailable},
    };
    for (const Race &race : races) {
        for (const bool tolerant : {true, false}) {
            testing::TemporaryDirectory root;
            writeFile(root / "a.jpg", "AAAA");
            writeFile(root / "b.jpg", "BBBB");
            ScanArguments arguments = argumentsFor(root.path());
            arguments.tolerant = tolerant;
            bool changed = false;
            arguments.beforeChunk = [&](const QUrl &file) {
                // Waits for b.jpg so that a.jpg is already behind the scan, and makes the change a
                // single time.
                if (!changed && file.fileName() == QStringLiteral("b.jpg")) {
                    changed = true;
                    race.change(root);
                }
            };
            const std::optional<ScanError::Case> expectedError =
                tolerant ? race.tolerantError : race.strictError;
            try {
                const FolderSyncScan scan = FolderSyncReconciler::scan(arguments);
                // Getting here means nothing was thrown, which is itself a failure when an error
                // was expected.
                EXPECT_FALSE(expectedError) << race.name;
                QSet<QUrl> unstable;
                for (const std::string &name : race.unstable)
                    unstable.insert(urlOf(root / name));
                EXPECT_EQ(scan.unstablePaths, unstable) << race.name;
                // A file set aside must leave no hash and no fingerprint behind, or a later scan
                // could reuse a value read in the middle of a change.
                for (const QUrl &url : unstable)
                    EXPECT_FALSE(scan.files.contains(url) || scan.fingerprints.contains(url)) << race.name;
                EXPECT_EQ(scan.files.size(), 2 - qsizetype(unstable.size())) << race.name;
            } catch (const ScanError &error) {
                EXPECT_EQ(std::optional(error.errorCase()), expectedError)
                    << race.name << " tolerant " << tolerant;
            }
            // The replaced folder was moved beside the temporary one, outside what that removes.
            // For the other races there is nothing at this path, and remove_all then does nothing.
            fs::remove_all(fs::path(root.path().string() + "-old"));
        }
    }
}

TEST(FolderSyncScan, AStopDuringAHashEndsTheScanWithTheFileClosed)
{
    testing::TemporaryDirectory root;
    // Three MiB, large enough to need more than one chunk, so the stop can come in the middle of a
    // file.
    writeFile(root / "a.jpg", std::string(3 << 20, 'x'));
    std::stop_source stop;
    ScanArguments arguments = argumentsFor(root.path());
    arguments.stop = stop.get_token();
    int chunks = 0;
    std::size_t openWhileHashing = 0;
    arguments.beforeChunk = [&](const QUrl &) {
        // The stop comes just before the second chunk. The count staying at 2 shows that no third
        // one was begun, so a stop does not wait for the end of a large file.
        if (++chunks == 2) {
            openWhileHashing = openDescriptorCount();
            stop.request_stop();
        }
    };
    const std::size_t before = openDescriptorCount();
    EXPECT_THROW(FolderSyncReconciler::scan(arguments), CancellationError);
    EXPECT_EQ(chunks, 2);
    // Shows that a descriptor really was open during the hash; without this, the equal counts
    // below would also hold for a scan that never opened the file.
    EXPECT_GT(openWhileHashing, before);
    EXPECT_EQ(openDescriptorCount(), before);
}

// The plan's cases over a folder /f of a made-up scan; the disk is read only for dates.
struct PlanFixture {
    FolderSyncScan scan;
    std::vector<BrowserItem> given;
    // The saved hashes by item id. They may hold ids that are not in given, standing for records
    // elsewhere in the catalog whose bytes matter when a move is judged.
    std::unordered_map<Uuid, QString> saved;

    static QUrl url(const char *path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); }
    void found(const char *path, const QString &hash) { scan.files.insert(url(path), hash); }
    // Without a saved hash the record goes into neither place, which leaves its name as the only
    // clue. With one, the item and the saved table agree.
    Uuid record(const char *path, std::optional<QString> savedHash,
                BrowserItemOriginalStatus status = BrowserItemOriginalStatus::available)
    {
        BrowserItem item = itemAt(fs::path(path));
        item.originalStatus = status;
        if (savedHash) {
            item.originalContentSHA256 = *savedHash;
            saved.insert_or_assign(item.id, *savedHash);
        }
        given.push_back(item);
        return item.id;
    }
    FolderSyncPlan plan() const { return FolderSyncReconciler::plan(scan, given, saved); }
};

// The plan only asks whether hashes are equal, so any three different texts of a SHA-256's length
// will do.
const QString h1(64, u'1');
const QString h2(64, u'2');
const QString h3(64, u'3');

TEST(FolderSyncPlan, MovesNeedUniqueBytesAndEverythingElseIsLeftToTheUser)
{
    {
        SCOPED_TRACE("a unique move");
        PlanFixture f;
        // The record's path is not in the scan and its hash is found exactly once, so the file is
        // a move. It is then not an addition too, or the same picture would enter the catalog
        // twice.
        const Uuid moved = f.record("/f/old.jpg", h1);
        f.found("/f/sub/new.jpg", h1);
        const FolderSyncPlan plan = f.plan();
        EXPECT_EQ(plan.moves, (std::unordered_map<Uuid, QUrl>{{moved, PlanFixture::url("/f/sub/new.jpg")}}));
        EXPECT_TRUE(plan.missing.empty());
        EXPECT_TRUE(plan.additions.empty());
    }
    {
        SCOPED_TRACE("a hash shared with another record of the catalog");
        PlanFixture f;
        const Uuid missing = f.record("/f/old.jpg", h1);
        // This id has no item in given, yet it holds the same hash. The file found could belong to
        // either record, so no move is made, and it is offered as a candidate instead of being
        // added.
        f.saved.insert_or_assign(Uuid::random(), h1);
        f.found("/f/new.jpg", h1);
        const FolderSyncPlan plan = f.plan();
        EXPECT_TRUE(plan.moves.empty());
        EXPECT_EQ(plan.ambiguous, std::unordered_set<Uuid>{missing});
        // An ambiguous record counts as missing as well; the two sets overlap.
        EXPECT_EQ(plan.missing, std::unordered_set<Uuid>{missing});
        EXPECT_EQ(plan.ambiguityCandidates.at(missing), std::vector<QUrl>{PlanFixture::url("/f/new.jpg")});
        EXPECT_TRUE(plan.additions.empty());
    }
    {
        SCOPED_TRACE("two copies");
        PlanFixture f;
        const Uuid missing = f.record("/f/old.jpg", h1);
        // Inserted in reverse order: the candidates must come out sorted by path, whatever order
        // the hash table gives.
        f.found("/f/z.jpg", h1);
        f.found("/f/a.jpg", h1);
        const FolderSyncPlan plan = f.plan();
        EXPECT_EQ(plan.ambiguityCandidates.at(missing),
                  (std::vector<QUrl>{PlanFixture::url("/f/a.jpg"), PlanFixture::url("/f/z.jpg")}));
        EXPECT_TRUE(plan.additions.empty());
    }
    {
        SCOPED_TRACE("a copy at another record's place");
        PlanFixture f;
        const Uuid missing = f.record("/f/old.jpg", h1);
        // This record is still at its path, but the file there now has h1, not its own h2. That
        // makes the record changed and gives h1 a second place, so the bytes no longer point to
        // one file.
        const Uuid other = f.record("/f/other.jpg", h2);
        f.found("/f/other.jpg", h1);
        f.found("/f/new.jpg", h1);
        const FolderSyncPlan plan = f.plan();
        EXPECT_TRUE(plan.moves.empty());
        EXPECT_TRUE(plan.ambiguous.contains(missing));
        EXPECT_EQ(plan.changed, std::unordered_set<Uuid>{other});
    }
    {
        SCOPED_TRACE("a name only, and a name in another letter case");
        PlanFixture f;
        // With no hash to go by, the file name is compared instead, and letter case counts:
        // IMG_1.jpg is a candidate and img_1.jpg is not.
        const Uuid byName = f.record("/f/old/IMG_1.jpg", std::nullopt);
        const Uuid byHash = f.record("/f/old/IMG_2.jpg", h3);
        f.found("/f/IMG_1.jpg", h1);
        f.found("/f/img_1.jpg", h2);
        f.found("/f/IMG_2.jpg", h2);
        const FolderSyncPlan plan = f.plan();
        EXPECT_EQ(plan.ambiguous, std::unordered_set<Uuid>{byName});
        EXPECT_EQ(plan.ambiguityCandidates.at(byName), std::vector<QUrl>{PlanFixture::url("/f/IMG_1.jpg")});
        // A saved hash that no file carries leaves the record missing even when a name matches.
        EXPECT_EQ(plan.missing, (std::unordered_set<Uuid>{byName, byHash}));
        // The candidate IMG_1.jpg is held back from the additions until the user decides. The rest
        // are sorted by path with capitals first.
        EXPECT_EQ(plan.additions,
                  (std::vector<QUrl>{PlanFixture::url("/f/IMG_2.jpg"), PlanFixture::url("/f/img_1.jpg")}));
    }
    {
        SCOPED_TRACE("records the scan cannot vouch for, and one restored");
        PlanFixture f;
        // Lies under the folder that could not be read, so its absence from the scan proves
        // nothing and it must not be called missing. The same goes for busy.jpg, whose file was
        // changing.
        f.record("/f/locked/a.jpg", h1);
        const QUrl unstable = PlanFixture::url("/f/busy.jpg");
        f.record("/f/busy.jpg", h2);
        // Offline in the catalog but found at its own path with its own hash, so it only has to be
        // marked as available again.
        const Uuid restored = f.record("/f/back.jpg", h3, BrowserItemOriginalStatus::offline);
        // The disk's decomposed spelling is the record's composed one.
        const Uuid composed = f.record("/f/Caf\u00e9.jpg", h2);
        f.scan.unreadableFolders = {PlanFixture::url("/f/locked")};
        f.scan.unstablePaths = {unstable};
        f.found("/f/back.jpg", h3);
        f.found("/f/Cafe\u0301.jpg", h2);
        const FolderSyncPlan plan = f.plan();
        FolderSyncPlan expected;
        expected.restored = {restored};
        // Comparing with a nearly empty plan shows that the other three records appear in no list:
        // none is missing, changed, ambiguous or offered as an addition.
        EXPECT_EQ(plan, expected);
        (void)composed;
    }
}

TEST(FolderSyncPlan, ARecordWithoutASavedHashIsChangedOnlyWhenItsDateMovedMoreThanAMillisecond)
{
    testing::TemporaryDirectory root;
    writeFile(root / "a.jpg", "A");
    const CatalogTime modified = modifiedAt(root / "a.jpg");
    // The middle two offsets sit on the limit itself and still count as unchanged; only 0.002 lies
    // beyond it.
    for (const double offset : {0.0, 0.001, -0.001, 0.002}) {
        PlanFixture f;
        BrowserItem item = itemAt(root / "a.jpg");
        item.filesystemModifiedAt = modified + offset;
        f.given = {item};
        f.scan.files.insert(urlOf(root / "a.jpg"), h1);
        const FolderSyncPlan plan = f.plan();
        // The 0.0015 merely splits the offsets of this table between 0.001 and 0.002; it is not
        // the plan's own limit.
        const bool changed = offset > 0.0015;
        EXPECT_EQ(plan.changed.contains(item.id), changed) << offset;
        // Exactly one of the two holds: a record whose date has stayed takes the hash found as its
        // baseline, while one whose date moved must not, since that would accept changed bytes
        // unseen.
        EXPECT_EQ(plan.baselines.contains(item.id), !changed) << offset;
    }
}

TEST(FolderSyncPlan, ApplyingAPlanWritesMovesBaselinesAndOfflineRecordsOnly)
{
    testing::TemporaryDirectory root;
    PlanFixture f;
    // The order in which items enter given matters: the checks below address them by index, 0
    // moved, 1 ambiguous, 2 the baseline and 3 the relative one.
    const Uuid moved = f.record("/f/old.jpg", h1);
    const Uuid ambiguous = f.record("/f/gone.jpg", h2);
    f.found("/f/sub/new.jpg", h1);
    // Two files share the missing record's hash, so it is ambiguous and neither copy may be chosen
    // for it.
    f.found("/f/copy1.jpg", h2);
    f.found("/f/copy2.jpg", h2);
    BrowserItem baseline = itemAt(root / "base.jpg");
    f.given.push_back(baseline);
    f.scan.files.insert(urlOf(root / "base.jpg"), h3);
    // The values are hash, size and date. The odd numbers 9, 100, 7 and 50 make it plain below
    // which fingerprint reached which item.
    FolderSyncKnownFingerprints fingerprints{{urlOf(root / "base.jpg"), {h3, 9, 100}},
                                             {PlanFixture::url("/f/sub/new.jpg"), {h1, 7, 50}}};
    BrowserItem relative = itemAt(fs::path("/f/gone.jpg"));
    // Has the same file URL as the missing record, but its original is addressed by a relative
    // path. It must come through untouched, not even marked offline.
    relative.originalRelativePath = QStringLiteral("Originals/gone.jpg");
    f.given.push_back(relative);

    const FolderSyncPlan plan = f.plan();
    ASSERT_TRUE(plan.ambiguous.contains(ambiguous));
    const std::vector<BrowserItem> items = FolderSyncReconciler::applyPlan(plan, f.given, fingerprints);
    ASSERT_EQ(items.size(), f.given.size());
    EXPECT_EQ(items[0].id, moved);
    EXPECT_EQ(items[0].fileURL.value(), PlanFixture::url("/f/sub/new.jpg"));
    // The subtitle shows the folder, so it has to follow the move along with the URL.
    EXPECT_EQ(items[0].subtitle, QStringLiteral("/f/sub"));
    EXPECT_EQ(items[0].filesystemModifiedAt, 50);
    // An ambiguous record goes offline but keeps its old URL, so it can be found as restored if
    // the file comes back to its place.
    EXPECT_EQ(items[1].originalStatus, BrowserItemOriginalStatus::offline);
    EXPECT_EQ(items[1].fileURL.value(), PlanFixture::url("/f/gone.jpg"));
    EXPECT_EQ(items[2].originalContentSHA256, h3);
    EXPECT_EQ(items[2].metadata->fileSizeBytes, 9);
    EXPECT_EQ(items[3], relative);

    // The fixture's scan lists no folder paths, so the result comes from the folder passed in and
    // from the folders where the files lie. "/f" is named once although it is also the folder of
    // several files.
    EXPECT_EQ(FolderSyncReconciler::foldersToAdd(f.scan, QStringLiteral("/f"), items),
              (QStringList{QStringLiteral("/f"), QStringLiteral("/f/sub"), pathOf(root.path())}));
}

} // namespace
} // namespace pondlark
