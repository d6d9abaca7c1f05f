// The collection export run into a temporary destination: its refusals, the exported folder and
// its catalog package read back through the store (also after the folder is moved), the archive,
// the progress texts and log lines, and a stop in each phase leaving the destination as it was.
#include "export/CollectionExportPlan.h"

#include "catalog/PondlarkCatalogStore.h"
#include "ZipEntries.h"
#include "ZipToolChecks.h"
#include "CollectionExportTesting.h"
#include "platform/CancellationError.h"
#include "support/GeneratedPictures.h"
#include "support/KilledChild.h"
#include "support/LogTail.h"
#include "support/TemporaryDirectory.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <tuple>
#include <functional>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace pondlark {
namespace {

using testing::failureOf;
using testing::qPath;

// Includes hidden and system entries, so a leftover staging folder whose name starts with a dot,
// or a dangling link, shows up in every check of what an export left behind.
QStringList entriesOf(const std::filesystem::path &folder)
{
    return QDir(qPath(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                         QDir::Name);
}

// Each test plans with the real check and then runs the plan. Between the two steps it can change
// the files or the plan, which is how the tests reach states that the check alone would have
// refused.
struct CollectionExportRun : ::testing::Test {
    testing::TemporaryDirectory folder;
    std::filesystem::path originals = folder.path() / "originals";
    std::filesystem::path out = folder.path() / "out";
    QStringList progress;
    CollectionExportRun()
    {
        std::filesystem::create_directory(originals);
        std::filesystem::create_directory(out);
        // Something that was there before: no outcome may touch it.
        std::ofstream(out / "kept.txt") << "kept";
    }
    // Writes a real JPEG, since the run makes previews and conversions from it. The index picks
    // the picture and also the rating, so different indexes give distinguishable items.
    BrowserItem picture(const std::string &name, int index)
    {
        const std::filesystem::path path = originals / name;
        QFile file(qPath(path));
        // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testing::generatedThumbnailJPEG(index));
        file.close();
        BrowserItem item;
        item.id = Uuid::random();
        item.title = QString::fromStdString(name);
        item.fileURL = QUrl::fromLocalFile(qPath(path));
        // Set so that the catalog test can show that the volume of the original doesn't travel
        // with the export.
        item.volumeName = QStringLiteral("Card");
        item.rating = index % 6;
        return item;
    }
    // The plan records each original's size and identity at this moment. Files changed after this
    // call no longer match it, which several tests below rely on.
    CollectionExportPreflight plan(std::vector<BrowserItem> items, bool zip = false,
                                   std::vector<SavedSlideshow> presentations = {})
    {
        CollectionExportRequest request;
        request.source.items = std::move(items);
        request.source.presentations = std::move(presentations);
        request.destination = qPath(out);
        request.name = QStringLiteral("Trip");
        request.zip = zip;
        return validateCollectionExport(request);
    }
    // The skip flag is the user's explicit consent to leave blocked originals out; without it a
    // single blocked file refuses the run. Progress texts are collected in the fixture for the
    // tests to compare.
    QString run(const CollectionExportPreflight &preflight, bool skip = false, std::stop_token stop = {})
    {
        return exportCollection(preflight, skip, [this](const QString &text) { progress << text; }, stop);
    }
};

// Covers each reason to refuse before anything is written. The two checks at the end hold for all
// of them together: the destination is unchanged and not one progress text was sent.
TEST_F(CollectionExportRun, RefusalsWriteNothing)
{
    BrowserItem missing;
    missing.id = Uuid::random();
    missing.title = QStringLiteral("Scan");
    const CollectionExportPreflight blocked = plan({picture("a.jpg", 1), missing});
    EXPECT_EQ(failureOf([&] { run(blocked); }),
              QStringLiteral("Review unavailable originals and explicitly choose Skip these files."));

    CollectionExportPreflight unresolved = plan({picture("a.jpg", 1)});
    // Every file in this plan is ready. Entries of the source that couldn't be resolved still need
    // the same consent, because they would be missing from the export without a word.
    unresolved.request.source.unresolvedEntryCount = 1;
    EXPECT_EQ(failureOf([&] { run(unresolved); }),
              QStringLiteral("Review unavailable originals and explicitly choose Skip these files."));

    // Consent to skip doesn't permit an empty export: with the only item blocked, nothing is left
    // to copy.
    EXPECT_EQ(failureOf([&] { run(plan({missing}), true); }), QStringLiteral("No available originals to export."));

    const CollectionExportPreflight ready = plan({picture("a.jpg", 1)});
    // Created after the plan was made. The run has to look again, because the destination can be
    // taken between the check and the start.
    std::filesystem::create_directory(out / "Trip");
    EXPECT_EQ(failureOf([&] { run(ready); }), QStringLiteral("Destination already exists."));
    // Removed so that the next cases fail for their own reason and not for the occupied name.
    std::filesystem::remove(out / "Trip");

    CollectionExportPreflight huge = ready;
    // 2 to the power of 60 bytes, far more than a disk has free. Only the planned size is changed,
    // so the refusal must come from the plan's numbers before any copying.
    huge.files[0].bytes = std::int64_t(1) << 60;
    const QString noSpace = failureOf([&] { run(huge); });
    EXPECT_TRUE(noSpace.startsWith(QStringLiteral("Not enough free space in the destination folder"))) << noSpace.toStdString();

    CollectionExportPreflight dotted = ready;
    // The run applies the name rule again. A plan altered to ".." would otherwise point at the
    // parent of the destination.
    dotted.request.name = QStringLiteral("..");
    EXPECT_EQ(failureOf([&] { run(dotted); }),
              QStringLiteral("Enter a non-empty name without /, :, or control characters (maximum 240 bytes)."));

    EXPECT_EQ(entriesOf(out), QStringList{QStringLiteral("kept.txt")});
    EXPECT_TRUE(progress.isEmpty());
}

// Exports four items, of which two share one original and one has no file, and reads the package
// back after moving it. The result must be two image files, three catalog items and a slideshow
// without the missing entry.
TEST_F(CollectionExportRun, FolderWithOneCopyPerOriginalAndACatalogThatTravels)
{
    BrowserItem first = picture("a.jpg", 1);
    first.catalogSets = QStringList{QStringLiteral("Trip"), QStringLiteral("Best")};
    // 40 is a position from the source catalog. The export must number its own order from 0
    // instead of carrying this value over.
    first.catalogSetSortIndexes[QStringLiteral("Trip")] = 40;
    // Names the same file as the first item but belongs to no set, so any set it has in the
    // exported catalog was added by the export.
    BrowserItem sharing = first;
    sharing.id = Uuid::random();
    sharing.catalogSets.clear();
    sharing.catalogSetSortIndexes.clear();
    BrowserItem second = picture("b.jpg", 2);
    BrowserItem unavailable;
    unavailable.id = Uuid::random();
    unavailable.title = QStringLiteral("Scan");

    SavedSlideshow show;
    show.id = Uuid::random();
    show.title = QStringLiteral("Show");
    show.settings.intervalSeconds = 9;
    // The entry in the middle refers to the item that can't be exported. It has to go, and the two
    // around it must keep their order, which differs from the order of the items.
    show.items = {{Uuid::random(), second.id, QStringLiteral("B"), std::nullopt, std::nullopt},
                  {Uuid::random(), unavailable.id, std::nullopt, std::nullopt, std::nullopt},
                  {Uuid::random(), first.id, std::nullopt, std::nullopt, std::nullopt}};

    testing::LogTail log;
    const QString result = run(plan({first, unavailable, second, sharing}, false, {show}), true);
    EXPECT_EQ(result, qPath(out / "Trip"));
    // The total counts files to copy, not items: the shared original counts once and the skipped
    // one not at all.
    EXPECT_EQ(progress, (QStringList{QStringLiteral("Copying 1 of 2: a.jpg"), QStringLiteral("Copying 2 of 2: b.jpg"),
                                     QStringLiteral("Writing catalog and previews…")}));
    EXPECT_EQ(entriesOf(out), (QStringList{QStringLiteral("Trip"), QStringLiteral("kept.txt")}));
    EXPECT_EQ(entriesOf(out / "Trip"), (QStringList{QStringLiteral("Images"), QStringLiteral("Trip.plk")}));
    EXPECT_EQ(entriesOf(out / "Trip" / "Images"), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
    // Three items although only two files were copied: the item that shares an original keeps a
    // record of its own.
    ASSERT_EQ(log.matching(QStringLiteral("START save catalog=\"Trip.plk\" items=3 ")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("CATALOG-SAVE phase=thumbnails")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("END   save catalog=\"Trip.plk\"")).filter(QStringLiteral("failed=false")).size(),
              1);

    // Moved elsewhere, the catalog still finds its copies.
    const std::filesystem::path moved = folder.path() / "elsewhere" / "Handed over";
    // Only the parent is created. The rename then supplies the last folder under a new name, so
    // neither the old path nor the old folder name can help the catalog find its images.
    std::filesystem::create_directories(moved.parent_path());
    std::filesystem::rename(out / "Trip", moved);
    const PondlarkCatalogDocument document =
        PondlarkCatalogStore::load(QUrl::fromLocalFile(qPath(moved / "Trip.plk")));
    ASSERT_EQ(document.items.size(), 3u);
    const QString copyOfA = qPath(moved / "Images" / "a.jpg");
    EXPECT_EQ(document.items[0].id, first.id);
    EXPECT_EQ(document.items[0].fileURL.toLocalFile(), copyOfA);
    // The relative path starts at the package itself, so ".." leaves Trip.plk and reaches the
    // Images folder beside it. This is what survives the move.
    EXPECT_EQ(document.items[0].originalRelativePath, OptionalText(QStringLiteral("../Images/a.jpg")));
    EXPECT_EQ(document.items[0].rating, first.rating);
    EXPECT_FALSE(document.items[0].volumeName);
    EXPECT_EQ(document.items[0].catalogSets, (QStringList{QStringLiteral("Best"), QStringLiteral("Trip")}));
    // Renumbered from 40 to 0, the item's place in the export. The second item had no sets and now
    // follows at 1, since every exported item is put into the set named after the export.
    EXPECT_EQ(document.items[0].catalogSetSortIndexes.at(QStringLiteral("Trip")), 0);
    EXPECT_EQ(document.items[1].id, second.id);
    EXPECT_EQ(document.items[1].catalogSetSortIndexes.at(QStringLiteral("Trip")), 1);
    EXPECT_EQ(document.items[2].id, sharing.id);
    // Two records point at the one copy, so the shared original isn't duplicated on disk.
    EXPECT_EQ(document.items[2].fileURL.toLocalFile(), copyOfA);
    EXPECT_EQ(document.items[2].catalogSets, QStringList{QStringLiteral("Trip")});
    EXPECT_EQ(document.catalogSetPaths, (QStringList{QStringLiteral("Best"), QStringLiteral("Trip")}));
    ASSERT_EQ(document.savedSlideshows.size(), 1u);
    ASSERT_EQ(document.savedSlideshows[0].items.size(), 2u);
    EXPECT_EQ(document.savedSlideshows[0].items[0].itemID, second.id);
    EXPECT_EQ(document.savedSlideshows[0].items[1].itemID, first.id);
    // The exported catalog takes its own slideshow settings from the saved slideshow it carries;
    // without one it has the defaults, as the archive test shows.
    EXPECT_EQ(document.slideshowSettings.intervalSeconds, 9);
    EXPECT_TRUE(document.smartSets.empty());
    EXPECT_TRUE(document.catalogFolderPaths.empty());
}

// Checks the archive from outside as well: other tools must accept it, and the unpacked folder
// must open as a catalog. The folder it was built from may not remain beside it.
TEST_F(CollectionExportRun, ZipIsTheOnlyThingLeftAndUnpacksToTheTopFolder)
{
    BrowserItem item = picture("a.jpg", 3);
    const std::filesystem::path original = originals / "a.jpg";
    ::chmod(original.c_str(), 0640);
    // Access time first, then modification time. A fixed moment in the past can't be confused with
    // the time of the export, so a lost timestamp would show.
    const timespec times[2] = {{1'500'000'000, 0}, {1'500'000'000, 0}};
    ::utimensat(AT_FDCWD, original.c_str(), times, 0);

    const QString result = run(plan({item}, true));
    EXPECT_EQ(result, qPath(out / "Trip.zip"));
    EXPECT_EQ(progress.last(), QStringLiteral("Creating ZIP…"));
    EXPECT_EQ(entriesOf(out), (QStringList{QStringLiteral("Trip.zip"), QStringLiteral("kept.txt")}));
    testing::expectZipToolsAccept(result);

    const std::filesystem::path unpacked = folder.path() / "unpacked";
    testing::unzipInto(result, qPath(unpacked));
    // Everything sits under one top folder, so unpacking doesn't scatter files into the folder the
    // user chose.
    EXPECT_EQ(entriesOf(unpacked), QStringList{QStringLiteral("Trip")});
    EXPECT_EQ(entriesOf(unpacked / "Trip"), (QStringList{QStringLiteral("Images"), QStringLiteral("Trip.plk")}));
    struct stat status {};
    ASSERT_EQ(::stat((unpacked / "Trip" / "Images" / "a.jpg").c_str(), &status), 0);
    // The mask drops the file type bits from the mode and leaves the permissions, which must come
    // through the archive unchanged.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_mtim.tv_sec, 1'500'000'000);
    const PondlarkCatalogDocument document =
        PondlarkCatalogStore::load(QUrl::fromLocalFile(qPath(unpacked / "Trip" / "Trip.plk")));
    ASSERT_EQ(document.items.size(), 1u);
    EXPECT_EQ(document.items[0].fileURL.toLocalFile(), qPath(unpacked / "Trip" / "Images" / "a.jpg"));
    // No slideshow was passed, so these are the settings the export uses on its own.
    EXPECT_EQ(document.slideshowSettings.intervalSeconds, 5);
    EXPECT_TRUE(document.slideshowSettings.controlsHiddenByDefault);
}

// After a conversion the catalog must describe the copy and not the source: size and preview are
// renewed, the caption stays, and what was tied to the source's bytes is dropped.
TEST_F(CollectionExportRun, ConvertedCopiesCarryTheirOwnValuesAndFreshPreviews)
{
    BrowserItem item = picture("a.jpg", 4);
    // Not a picture at all, so it can be recognised at once if the export passes the stored
    // preview on.
    item.thumbnailData = QByteArray("the original's preview");
    BrowserItemMetadata metadata;
    metadata.sourcePath = item.fileURL.toLocalFile();
    metadata.pixelWidth = 240;
    metadata.caption = QStringLiteral("Dunes");
    metadata.aiOriginAssessment = AIOriginAssessment{};
    metadata.aiOriginAssessment->sourceFingerprint = "fingerprint";
    item.metadata = metadata;
    // Planned without a conversion, which is then set on the plan. The exported name has to be
    // changed by hand too, because it was fixed when the plan was made.
    CollectionExportPreflight preflight = plan({item});
    ExportImageConversion conversion;
    conversion.format = ExportImageConversion::Format::png;
    conversion.longestEdge = 100;
    preflight.request.conversion = conversion;
    preflight.files[0].exportedName = QStringLiteral("a.png");

    run(preflight);
    EXPECT_EQ(entriesOf(out / "Trip" / "Images"), QStringList{QStringLiteral("a.png")});
    const PondlarkCatalogDocument document =
        PondlarkCatalogStore::load(QUrl::fromLocalFile(qPath(out / "Trip" / "Trip.plk")));
    ASSERT_EQ(document.items.size(), 1u);
    const BrowserItem &exported = document.items[0];
    ASSERT_TRUE(exported.metadata);
    // The item said 240. A longest edge of 100 gives 100 by 75 here, so both numbers must have
    // been taken from the converted copy.
    EXPECT_EQ(exported.metadata->pixelWidth, 100);
    EXPECT_EQ(exported.metadata->pixelHeight, 75);
    EXPECT_EQ(exported.metadata->caption, OptionalText(QStringLiteral("Dunes")));
    EXPECT_EQ(exported.metadata->exportTransformation, OptionalText(conversion.summary()));
    ASSERT_TRUE(exported.metadata->aiOriginAssessment);
    // The assessment itself is kept; only the fingerprint goes, because the converted file has
    // other bytes than the source it was taken from.
    EXPECT_FALSE(exported.metadata->aiOriginAssessment->sourceFingerprint);
    // The package's preview is made from the converted copy, not taken from the source.
    ASSERT_TRUE(exported.thumbnailFileURL);
    QFile preview(exported.thumbnailFileURL.toLocalFile());
    ASSERT_TRUE(preview.open(QIODevice::ReadOnly));
    EXPECT_NE(preview.readAll(), QByteArray("the original's preview"));
}

// Run by the kill test in a child of its own over the parent's folder; killed as its second copy
// begins, with the first copy in its hidden folder.
struct KilledCollectionExport : CollectionExportRun {};
// The DISABLED_ prefix keeps this out of ordinary runs. Even when disabled tests are asked for, it
// skips itself unless the parent has passed its folder, since it ends by killing its own process.
TEST_F(KilledCollectionExport, DISABLED_KilledWhileCopying)
{
    const std::filesystem::path parent = testing::killedChildFolder(folder.path()).toStdString();
    if (parent.empty())
        GTEST_SKIP() << "run by the kill tests";
    // Points the fixture at the parent's folders, so that picture and plan work there and the
    // parent can look at what is left once the child is dead.
    std::tie(originals, out) = std::pair(parent / "originals", parent / "out");
    const CollectionExportPreflight preflight = plan({picture("a.jpg", 1), picture("b.jpg", 2)});
    exportCollection(preflight, false, [](const QString &text) {
        // SIGKILL can't be caught, so no destructor runs and nothing tidies up. The staging folder
        // stays as a crash would leave it.
        if (text.startsWith(QStringLiteral("Copying 2 of 2")))
            ::kill(::getpid(), SIGKILL);
    });
}

TEST_F(CollectionExportRun, AnExportKilledWhileCopyingLeavesNothingAfterTheNextExportThere)
{
    ASSERT_TRUE(testing::runKilledChild("KilledCollectionExport.DISABLED_KilledWhileCopying", folder.path(),
                                        WriteCheckpoint::stagingWritten));
    const std::vector<std::string> left = testing::stagingLeftovers(out);
    // Exactly one leftover is required first; without it the later check would pass even if the
    // next export cleared nothing.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(out / left.front() / "Trip" / "Images" / "a.jpg"));

    // An ordinary export into the same destination. It has to remove the dead run's folder as well
    // as its own, and it can still use the name Trip, which the killed run never reached.
    run(plan({picture("a.jpg", 1)}));
    EXPECT_EQ(entriesOf(out), (QStringList{QStringLiteral("Trip"), QStringLiteral("kept.txt")}));
}

// The first copy has already been made when the second original turns out to be gone, so the
// failure must also take back work that had succeeded.
TEST_F(CollectionExportRun, AVanishedOriginalFailsAndLeavesNothing)
{
    const CollectionExportPreflight preflight = plan({picture("a.jpg", 1), picture("b.jpg", 2)});
    std::filesystem::remove(originals / "b.jpg");
    const QString message = failureOf([&] { run(preflight); });
    EXPECT_EQ(message, QStringLiteral("Could not copy b.jpg. No such file or directory."));
    EXPECT_EQ(entriesOf(out), QStringList{QStringLiteral("kept.txt")});
}

TEST_F(CollectionExportRun, AZipReadsTheOriginalsInPlaceAndHoldsWhatCopiesAsideWouldGive)
{
    BrowserItem linked = picture("c.jpg", 3);
    std::filesystem::create_symlink(originals / "c.jpg", originals / "through.jpg");
    // The item names the link and not the file behind it. The link exists when the plan is made,
    // which makes it acceptable; a link that appears later is refused in a test below.
    linked.fileURL = QUrl::fromLocalFile(qPath(originals / "through.jpg"));
    const CollectionExportPreflight streamed = plan({picture("a.jpg", 1), picture("b.jpg", 2), linked}, true);
    // The same plan with another destination, so both archives can be named Trip.zip and be
    // compared entry by entry.
    CollectionExportPreflight staged = streamed;
    const std::filesystem::path second = folder.path() / "second";
    std::filesystem::create_directory(second);
    staged.request.destination = qPath(second);

    QStringList stagedKinds;
    // Looks into the hidden staging folder while the run is in progress. By the time the catalog
    // is announced the images have been staged, and after the run the folder is gone.
    const auto lookAside = [&](const QString &text) {
        progress << text;
        if (!text.startsWith(QStringLiteral("Writing catalog")))
            return;
        for (const auto &entry : std::filesystem::directory_iterator(out)) {
            if (entry.path().filename().string().starts_with(".pondlark-export-")) {
                for (const auto &image : std::filesystem::directory_iterator(entry.path() / "Trip" / "Images"))
                    stagedKinds << (image.is_symlink() ? QStringLiteral("link") : QStringLiteral("copy"));
            }
        }
    };
    const QString archive = exportCollection(streamed, false, lookAside);
    // Links in place of copies: the original bytes go straight into the archive and take no extra
    // room on the destination.
    EXPECT_EQ(stagedKinds, (QStringList{QStringLiteral("link"), QStringLiteral("link"), QStringLiteral("link")}));
    EXPECT_EQ(progress, (QStringList{QStringLiteral("Copying 1 of 3: a.jpg"), QStringLiteral("Copying 2 of 3: b.jpg"),
                                     QStringLiteral("Copying 3 of 3: through.jpg"),
                                     QStringLiteral("Writing catalog and previews…"), QStringLiteral("Creating ZIP…")}));
    EXPECT_EQ(entriesOf(out), (QStringList{QStringLiteral("Trip.zip"), QStringLiteral("kept.txt")}));
    testing::expectZipToolsAccept(archive);

    CollectionExportMechanisms copiesAside;
    // Turns the direct reading off, which gives a reference archive made from real copies.
    copiesAside.streamsOriginalsIntoArchive = false;
    const QString reference = exportCollection(staged, false, {}, {}, copiesAside);
    const std::vector<testing::ZipEntry> entries = testing::readZipEntries(archive);
    const std::vector<testing::ZipEntry> expected = testing::readZipEntries(reference);
    ASSERT_EQ(entries.size(), expected.size());
    // The package names its previews afresh on every save: there only the folders must agree.
    const auto comparable = [](const QString &name) {
        // Cuts a package entry back to its folder: a file at "Trip/Trip.plk/x/1" is compared as
        // "Trip/Trip.plk/x/". Other names are compared in full.
        return name.startsWith(QStringLiteral("Trip/Trip.plk/")) ? name.left(name.lastIndexOf(u'/') + 1) : name;
    };
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const std::string name = entries[index].name.toStdString();
        EXPECT_EQ(comparable(entries[index].name), comparable(expected[index].name)) << name;
        EXPECT_EQ(entries[index].method, expected[index].method) << name;
        // Only the images are compared byte for byte, because the two packages come from separate
        // saves.
        if (entries[index].name.startsWith(QStringLiteral("Trip/Images/"))) {
            EXPECT_EQ(entries[index].name, expected[index].name);
            EXPECT_EQ(entries[index].data, expected[index].data) << name;
        }
    }
    QFile original(qPath(originals / "c.jpg"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const auto throughEntry = std::find_if(entries.begin(), entries.end(), [](const testing::ZipEntry &entry) {
        return entry.name == QStringLiteral("Trip/Images/through.jpg");
    });
    ASSERT_NE(throughEntry, entries.end());
    // The entry named after the link must hold the picture behind it. An archive that stored the
    // staged link itself would be useless on another machine.
    EXPECT_EQ(throughEntry->data, original.readAll());

    // Unpacked, the package's previews were made from the originals it was saved beside.
    const std::filesystem::path unpacked = folder.path() / "unpacked";
    testing::unzipInto(archive, qPath(unpacked));
    const PondlarkCatalogDocument document =
        PondlarkCatalogStore::load(QUrl::fromLocalFile(qPath(unpacked / "Trip" / "Trip.plk")));
    ASSERT_EQ(document.items.size(), 3u);
    for (const BrowserItem &item : document.items) {
        EXPECT_TRUE(item.thumbnailFileURL) << item.title.toStdString();
        ASSERT_TRUE(item.originalRelativePath);
        EXPECT_TRUE(item.originalRelativePath->startsWith(QStringLiteral("../Images/")));
    }
}

// Both runs use the same oversized plan. The first gets past the space check and fails later on
// the size; the second is refused at the space check because it counts the original twice.
TEST_F(CollectionExportRun, AZipNeedsRoomForTheArchiveOnlyUnlessItCopiesAside)
{
    struct statvfs volume {};
    ASSERT_EQ(::statvfs(out.c_str(), &volume), 0);
    // Uses the blocks open to ordinary users, not all free blocks. Seven tenths of this fit once,
    // while two copies would need fourteen tenths.
    const auto available = std::int64_t(volume.f_bavail) * std::int64_t(volume.f_frsize);
    CollectionExportPreflight preflight = plan({picture("a.jpg", 1)}, true);
    // Room for the original once but not twice; the run then stops at the planned size, which the
    // file does not have.
    preflight.files[0].bytes = available / 10 * 7;
    // This message proves that the space check was passed: it appears only once the original is
    // read and its size differs from the plan.
    EXPECT_EQ(failureOf([&] { run(preflight); }),
              QStringLiteral("Could not copy a.jpg. The original changed after the export was checked."));
    CollectionExportMechanisms copiesAside;
    copiesAside.streamsOriginalsIntoArchive = false;
    const QString noSpace = failureOf([&] { exportCollection(preflight, false, {}, {}, copiesAside); });
    EXPECT_TRUE(noSpace.startsWith(QStringLiteral("Not enough free space in the destination folder"))) << noSpace.toStdString();
    EXPECT_EQ(entriesOf(out), QStringList{QStringLiteral("kept.txt")});
}

// The archive reads originals where they lie, so they can change at any time up to the end. Each
// case changes b.jpg at one moment and expects the failure of that stage, with nothing left in the
// destination.
TEST_F(CollectionExportRun, AZipOfAnOriginalThatIsGoneOrAnotherFileFailsAndLeavesNothing)
{
    const auto replace = [this] {
        std::filesystem::remove(originals / "b.jpg");
        std::ofstream(originals / "b.jpg") << "another file";
    };
    struct Case {
        const char *label;
        // The start of the progress text at which the change is made; empty means after the plan
        // but before the run.
        const char *when;
        std::function<void()> change;
        QString message;
    };
    // The link case fails although the link leads to the very same file: the path was a regular
    // file when planned, and a link found there now isn't followed. The last case gets past the
    // copying stage, so the failure comes from writing the archive.
    const std::vector<Case> cases{
        {"vanished before the run", "", [this] { std::filesystem::remove(originals / "b.jpg"); },
         QStringLiteral("Could not copy b.jpg. No such file or directory.")},
        {"replaced before the run", "", replace,
         QStringLiteral("Could not copy b.jpg. The original changed after the export was checked.")},
        {"replaced by a link before the run", "",
         [this] {
             std::filesystem::rename(originals / "b.jpg", originals / "moved.jpg");
             std::filesystem::create_symlink(originals / "moved.jpg", originals / "b.jpg");
         },
         QStringLiteral("Could not copy b.jpg. Too many levels of symbolic links.")},
        {"replaced while the catalog is written", "Writing catalog", replace, QStringLiteral("Could not create ZIP.")},
    };
    for (const Case &change : cases) {
        // The cases move, replace and remove originals, so each one starts again from an empty
        // folder and a new plan.
        std::filesystem::remove_all(originals);
        std::filesystem::create_directory(originals);
        const CollectionExportPreflight preflight = plan({picture("a.jpg", 1), picture("b.jpg", 2)}, true);
        const std::string when = change.when;
        if (when.empty())
            change.change();
        const auto changeAt = [&](const QString &text) {
            if (!when.empty() && text.startsWith(QString::fromStdString(when)))
                change.change();
        };
        EXPECT_EQ(failureOf([&] { exportCollection(preflight, false, changeAt); }), change.message) << change.label;
        EXPECT_EQ(entriesOf(out), QStringList{QStringLiteral("kept.txt")}) << change.label;
        // Removing what was staged removes the links, never what they point at.
        EXPECT_EQ(std::filesystem::file_size(originals / "a.jpg"), std::uintmax_t(preflight.files[0].bytes))
            << change.label;
    }
}

// An archive export is used because it passes through all four phases. The stop is requested from
// inside the progress call, which places it in the intended phase without any waiting or timing.
TEST_F(CollectionExportRun, AStopInEachPhaseLeavesTheDestinationAsItWas)
{
    for (const QString &phase : {QStringLiteral("Copying 1"), QStringLiteral("Copying 2"),
                                 QStringLiteral("Writing catalog"), QStringLiteral("Creating ZIP")}) {
        progress.clear();
        const CollectionExportPreflight preflight = plan({picture("a.jpg", 1), picture("b.jpg", 2)}, true);
        // A stop can't be taken back once requested, so each phase needs a source of its own.
        std::stop_source stop;
        QStringList seen;
        const auto stopAt = [&](const QString &text) {
            seen << text;
            if (text.startsWith(phase))
                stop.request_stop();
        };
        EXPECT_THROW(exportCollection(preflight, false, stopAt, stop.get_token()), CancellationError)
            << phase.toStdString();
        // The phase that was stopped must be the last one announced; a later text would mean that
        // the run went on after the request.
        EXPECT_TRUE(seen.last().startsWith(phase)) << phase.toStdString();
        // Holds for the last phase too, when the archive is being written: no partial file may
        // remain under the final name or a hidden one.
        EXPECT_EQ(entriesOf(out), QStringList{QStringLiteral("kept.txt")}) << phase.toStdString();
    }
}

} // namespace
} // namespace pondlark
