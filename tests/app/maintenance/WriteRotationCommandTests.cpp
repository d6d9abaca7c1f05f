// Write Rotation to Originals from the command through the review and the run to the catalog
// update and the journal that waits for the save, with the review shown by the test.
#include "WriteRotationFixture.h"

#include "app/editing/EditFixture.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include "maintenance/CatalogMaintenanceParts.h"
#include "maintenance/CatalogMaintenanceWriteRotation.h"
#include "maintenance/WriteRotationCatalog.h"
#include "maintenance/WriteRotationReview.h"
#include "platform/UndoManager.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::waitUntil;
using Model = WriteRotationReviewSheetModel;

class WriteRotationCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (std::size_t index = 0; index < window.items().size(); ++index) {
            const QString path =
                QString::fromStdString((folder / ("IMG_" + std::to_string(index) + ".jpg")).string());
            testing::writeTaggedPicture(path, 1, "JPEG", int(index));
            paths.push_back(path);
            window.changeWithoutUndo(index, [&](BrowserItem &item) {
                item.fileURL = QUrl::fromLocalFile(path);
                item.originalStatus = BrowserItemOriginalStatus::available;
                item.rotationDegrees = 90;
            });
        }
        window.session().setSavedCatalogURL(
            QUrl::fromLocalFile(QString::fromStdString((folder / "Cat.plk").string())));
        writeRotation().presentWriteRotationReview = [this](std::shared_ptr<Model> model) {
            reviews.push_back(std::move(model));
        };
    }
    void TearDown() override
    {
        // The journals of this process's runs go, as the save that records them would remove them.
        const WriteRotationService service;
        for (const QString &path : service.pendingJournalPaths())
            QFile::remove(path);
    }

    CatalogMaintenanceWriteRotation &writeRotation() { return window.controllers.maintenance().writeRotation(); }
    WindowStatusModel &status() { return window.controllers.status(); }

    testing::TemporaryDirectory folder;
    testing::EditFixture window{3};
    std::vector<QString> paths;
    std::vector<std::shared_ptr<Model>> reviews;
};

TEST_F(WriteRotationCommandTest, RefusesWithoutASelectionAndWhileOtherWorkRuns)
{
    window.select({});
    writeRotation().writeRotationToOriginals();
    EXPECT_EQ(status().statusText(), QStringLiteral("Select one or more images before writing rotation to originals."));
    status().setWorkActivityName(QStringLiteral("the auto-rotate scan"));
    status().setIsWorking(true);
    window.select({0});
    writeRotation().writeRotationToOriginals();
    EXPECT_EQ(status().statusText(),
              QStringLiteral("Finish the auto-rotate scan before writing rotation to originals."));
    EXPECT_TRUE(reviews.empty());
}

TEST_F(WriteRotationCommandTest, ConfirmedFilesAreWrittenTheirRecordsResetAndTheJournalWaitsForTheSave)
{
    window.select({0, 1});
    writeRotation().writeRotationToOriginals();
    EXPECT_EQ(status().statusText(), QStringLiteral("Write Rotation to Originals: checking 2 originals…"));
    ASSERT_TRUE(waitUntil([&] { return reviews.size() == 1; }));
    EXPECT_EQ(status().statusText(), QStringLiteral("Write Rotation to Originals: 2 files to write · 0 skipped"));
    EXPECT_FALSE(status().isWorking());
    Model &review = *reviews[0];
    review.requestWrite();
    review.confirm();
    EXPECT_EQ(status().workActivityName(), QStringLiteral("writing rotation to originals"));
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<Model::Finished>(review.phase()); }));
    const QString report = std::get<Model::Finished>(review.phase()).report;
    EXPECT_TRUE(report.startsWith(QStringLiteral("Wrote 2 files.\nBackups: "))) << report.toStdString();
    EXPECT_EQ(status().statusText(), QStringLiteral("Wrote rotation into 2 original files (Undo puts the files back "
                                                    "from their backups)"));
    EXPECT_FALSE(status().isWorking());
    for (std::size_t index : {0u, 1u}) {
        EXPECT_EQ(window.item(index).rotationDegrees, 0);
        EXPECT_EQ(OrientationTag::read(paths[index]), 6);
    }
    EXPECT_EQ(window.item(2).rotationDegrees, 90);
    EXPECT_EQ(OrientationTag::read(paths[2]), 1);
    EXPECT_EQ(window.session().pendingWriteRotationJournalIDs().size(), 1u);
    EXPECT_EQ(window.undo.undoActionName(), writeRotationCatalogActionName);

    // Until the save removes the journal, a second write is refused.
    window.select({2});
    writeRotation().writeRotationToOriginals();
    ASSERT_TRUE(waitUntil([&] { return !status().isWorking(); }));
    EXPECT_EQ(status().statusText(),
              QStringLiteral("An earlier write to originals is still being reconciled; save Cat.plk, then try again."));
    EXPECT_EQ(reviews.size(), 1u);
}

// Undo puts back each file still as the run wrote it, from its backup, and gives its record its
// turn again; a file changed since is left alone and named, and its record keeps no turn.
TEST_F(WriteRotationCommandTest, UndoPutsBackTheFilesStillAsWrittenAndThenTheirTurns)
{
    std::vector<QByteArray> before;
    for (const QString &path : paths)
        before.push_back(testing::readFile(path));
    window.select({0, 1, 2});
    writeRotation().writeRotationToOriginals();
    ASSERT_TRUE(waitUntil([&] { return reviews.size() == 1; }));
    reviews[0]->requestWrite();
    reviews[0]->confirm();
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<Model::Finished>(reviews[0]->phase()); }));
    ASSERT_EQ(OrientationTag::read(paths[1]), 6);
    // Edited elsewhere after the write.
    QByteArray edited = testing::readFile(paths[1]);
    edited.append("edited");
    testing::writeFile(paths[1], edited);

    window.undo.undo();
    ASSERT_TRUE(waitUntil([&] { return status().statusText().startsWith(QStringLiteral("Undid")); }));
    EXPECT_EQ(status().statusText(),
              QStringLiteral("Undid Write Rotation to Originals: put back 2 originals from backup; left alone, keeping "
                             "no catalog turn: IMG_1.jpg (it changed after the rotation was written)."));
    for (std::size_t index : {0u, 2u}) {
        EXPECT_EQ(testing::readFile(paths[index]), before[index]) << index;
        EXPECT_EQ(window.item(index).rotationDegrees, 90) << index;
    }
    EXPECT_EQ(testing::readFile(paths[1]), edited);
    EXPECT_EQ(window.item(1).rotationDegrees, 0);
    // The run's journal and the undo's wait for the save.
    EXPECT_EQ(window.session().pendingWriteRotationJournalIDs().size(), 2u);
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".pondlark-")) << entry.path();
}

// Saved as a legacy JSON file while the review was open (a Save Catalog As… to one): that file
// cannot record the written files, and none is written.
TEST_F(WriteRotationCommandTest, ACatalogSavedAsALegacyJSONFileWhileTheReviewIsOpenWritesNothing)
{
    window.select({0});
    writeRotation().writeRotationToOriginals();
    ASSERT_TRUE(waitUntil([&] { return reviews.size() == 1; }));
    window.session().setSavedCatalogURL(QUrl::fromLocalFile(QString::fromStdString((folder / "Cat.JSON").string())));
    Model &review = *reviews[0];
    review.requestWrite();
    review.confirm();
    ASSERT_TRUE(std::holds_alternative<Model::Finished>(review.phase()));
    EXPECT_EQ(std::get<Model::Finished>(review.phase()).report,
              QStringLiteral("Save this legacy JSON catalog as a .plk package with Save Catalog As… first; no files "
                             "were changed."));
    EXPECT_FALSE(status().isWorking());
    EXPECT_EQ(OrientationTag::read(paths[0]), 1);
    EXPECT_EQ(window.item(0).rotationDegrees, 90);
    EXPECT_TRUE(WriteRotationService().pendingJournalPaths().empty());
}

TEST_F(WriteRotationCommandTest, CancellingTheReviewChangesNothing)
{
    window.select({0});
    writeRotation().writeRotationToOriginals();
    ASSERT_TRUE(waitUntil([&] { return reviews.size() == 1; }));
    reviews[0]->cancel();
    EXPECT_EQ(status().statusText(), QStringLiteral("Write Rotation to Originals cancelled; no files were changed."));
    EXPECT_EQ(OrientationTag::read(paths[0]), 1);
    EXPECT_EQ(window.item(0).rotationDegrees, 90);
}

// A link at an original's name is never written through: one there when the review is made is
// left out with its reason, like a read-only file, and one put there after the review stops the
// run at that file. Either way the file the link leads to, outside the catalog's folders, keeps
// every byte and gets no backup folder beside it.
TEST_F(WriteRotationCommandTest, ALinkAtAnOriginalsNameIsLeftOutAndNothingIsWrittenThroughIt)
{
    namespace fs = std::filesystem;
    const testing::TemporaryDirectory outside;
    const QString other = QString::fromStdString((outside / "other.jpg").string());
    testing::writeTaggedPicture(other, 1, "JPEG", 7);
    const QByteArray otherBytes = testing::readFile(other);
    fs::remove(paths[2].toStdString());
    fs::create_symlink(other.toStdString(), paths[2].toStdString());

    window.select({0, 1, 2});
    writeRotation().writeRotationToOriginals();
    ASSERT_TRUE(waitUntil([&] { return reviews.size() == 1; }));
    Model &review = *reviews[0];
    EXPECT_EQ(review.countsText(), QStringLiteral("2 files to write · 1 skipped"));
    ASSERT_EQ(review.skippedRows().size(), 1u);
    EXPECT_EQ(review.skippedRows()[0].filename, QStringLiteral("IMG_2.jpg"));
    EXPECT_EQ(review.skippedRows()[0].path, paths[2]);
    EXPECT_EQ(review.skippedRows()[0].reasonText,
              QStringLiteral("The file is a symbolic link; Pondlark does not write through links."));

    // After the review, IMG_0.jpg moves out and a link to it takes its name: the same file, by
    // every fact but the name.
    const QString moved = QString::fromStdString((outside / "IMG_0.jpg").string());
    const QByteArray movedBytes = testing::readFile(paths[0]);
    ASSERT_TRUE(QFile::rename(paths[0], moved));
    fs::create_symlink(moved.toStdString(), paths[0].toStdString());

    review.requestWrite();
    review.confirm();
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<Model::Finished>(review.phase()); }));
    EXPECT_TRUE(status().statusText().contains(
        QStringLiteral(": The file changed after the review was prepared: IMG_0.jpg")))
        << status().statusText().toStdString();
    EXPECT_EQ(testing::readFile(other), otherBytes);
    EXPECT_EQ(testing::readFile(moved), movedBytes);
    EXPECT_FALSE(fs::exists(outside / "Pondlark Backups"));
    for (const QString &link : {paths[0], paths[2]})
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << link.toStdString();
    for (std::size_t index : {0u, 2u})
        EXPECT_EQ(window.item(index).rotationDegrees, 90) << index;
    for (const auto &entry : fs::recursive_directory_iterator(outside.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".pondlark-")) << entry.path();
}

// A journal a recovery kept for its files (its folder away, or not writable) refuses only a write
// to those files, saying that only an open that can write their folder settles it, never a save.
TEST_F(WriteRotationCommandTest, AJournalThatWaitsForItsFilesRefusesOnlyAWriteToThem)
{
    const WriteRotationService service;
    WriteRotationJournal journal;
    journal.operationID = Uuid::random();
    journal.catalogURL = window.session().savedCatalogURL();
    journal.waitsForFiles = true;
    WriteRotationJournalEntry entry;
    entry.itemID = window.item(0).id;
    entry.filePath = QFileInfo(paths[0]).canonicalFilePath();
    const QString backups = QFileInfo(entry.filePath).absolutePath() + QStringLiteral("/Pondlark Backups/20240305T141502");
    journal.backupFolders = {backups};
    entry.backupPath = backups + QStringLiteral("/IMG_0.jpg");
    entry.stagedPath = backups + QStringLiteral("/.pondlark-rotation-") +
                       QString::fromStdString(Uuid::random().uuidString()) + QStringLiteral(".tmp");
    entry.state = WriteRotationEntryState::replacing;
    journal.entries = {entry};
    const QString journalPath = service.journalPath(journal.operationID);
    service.writeJournal(journal, journalPath);

    window.select({0});
    writeRotation().writeRotationToOriginals();
    ASSERT_TRUE(waitUntil([&] { return !status().isWorking() && !status().statusText().contains(u'…'); }));
    EXPECT_EQ(status().statusText(),
              QStringLiteral("An earlier write to these originals waits for their folders: ") + journalPath +
                  QStringLiteral("; the next open of a catalog that can reach and write ") +
                  QFileInfo(entry.filePath).absolutePath() + QStringLiteral(" settles it."))
        << status().statusText().toStdString();
    EXPECT_TRUE(reviews.empty());

    window.select({1});
    writeRotation().writeRotationToOriginals();
    ASSERT_TRUE(waitUntil([&] { return reviews.size() == 1; }));
}

} // namespace
} // namespace pondlark
