// The catalog side of written rotation: which records are reset, what they keep of the written
// file, and an undo that gives a record its turn back only with its file.
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogUndoCoordinator.h"
#include "maintenance/WriteRotationCatalog.h"
#include "platform/UndoManager.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

BrowserItem rotatedItem(const QString &path, int rotation, bool horizontal = false)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.fileURL = QUrl::fromLocalFile(path);
    item.rotationDegrees = rotation;
    item.isFlippedHorizontally = horizontal;
    item.originalContentSHA256 = QStringLiteral("old");
    item.thumbnailData = QByteArray("old thumbnail");
    return item;
}

WriteRotationWrittenFile writtenFor(const BrowserItem &item, int catalogRotation)
{
    WriteRotationWrittenFile file;
    file.itemID = item.id;
    file.filePath = (*item.fileURL).toLocalFile();
    file.catalogRotation = catalogRotation;
    file.flippedHorizontally = item.isFlippedHorizontally;
    file.size = 1234;
    file.modified = 1700000000.5;
    file.sha256 = QString(64, u'b');
    return file;
}

class WriteRotationCatalogTests : public ::testing::Test {
protected:
    void SetUp() override { undo.undoManager = &manager; }

    UndoManager manager;
    CatalogUndoCoordinator undo;
    WindowStatusModel status;
    std::shared_ptr<CatalogDocumentSession> session = std::make_shared<CatalogDocumentSession>();
    CatalogBrowserModel browser{status, *session};
};

TEST_F(WriteRotationCatalogTests, OnlyRecordsStillHoldingThePlannedTurnAreResetAndUndoNeedsTheFilesAsWritten)
{
    std::vector<BrowserItem> items{rotatedItem("/p/a.jpg", 90), rotatedItem("/p/b.jpg", -90, true),
                                   rotatedItem("/p/c.jpg", 180)};
    BrowserItemMetadata loaded;
    loaded.sourcePath = QStringLiteral("/p/a.jpg");
    items[0].metadata = loaded;
    session->setItems(items);
    // c was turned again while the run went on.
    std::vector<WriteRotationWrittenFile> written{writtenFor(items[0], 90), writtenFor(items[1], 270),
                                                  writtenFor(items[2], 90)};
    written[0].thumbnailJPEG = QByteArray("new thumbnail");
    EXPECT_EQ(applyWrittenRotationToCatalog(written, Uuid::random(), browser, session, &undo, status), 2);
    const std::vector<BrowserItem> after = session->items();
    for (int i : {0, 1}) {
        EXPECT_EQ(after[i].rotationDegrees, 0);
        EXPECT_FALSE(after[i].isFlippedHorizontally);
        EXPECT_EQ(after[i].originalContentSHA256, QString(64, u'b'));
        EXPECT_EQ(after[i].filesystemModifiedAt, 1700000000.5);
        ASSERT_TRUE(after[i].metadata);
        EXPECT_EQ(after[i].metadata->fileSizeBytes, 1234);
        EXPECT_EQ(after[i].metadata->sourcePath, QStringLiteral("/p/") + (i == 0 ? "a.jpg" : "b.jpg"));
    }
    EXPECT_EQ(after[0].thumbnailData, QByteArray("new thumbnail"));
    EXPECT_EQ(after[0].previewStatus, BrowserItemPreviewStatus::catalogThumbnailPresent);
    EXPECT_EQ(after[1].thumbnailData, QByteArray("old thumbnail")) << "no new thumbnail leaves the old one";
    EXPECT_EQ(after[2].rotationDegrees, 180);
    EXPECT_EQ(manager.undoActionName(), writeRotationCatalogActionName);

    // No file is there as the run wrote it: nothing goes back, and no record takes its turn again
    // over a file that already carries it.
    manager.undo();
    ASSERT_TRUE(testing::waitUntil([&] { return status.statusText().startsWith(QStringLiteral("Undid")); }));
    EXPECT_EQ(status.statusText(),
              QStringLiteral("Undid Write Rotation to Originals: put back 0 originals from backup; left alone, keeping "
                             "no catalog turn: a.jpg (it changed after the rotation was written), b.jpg (it changed "
                             "after the rotation was written)."));
    EXPECT_EQ(session->items()[0].rotationDegrees, 0);
    EXPECT_EQ(session->items()[1].rotationDegrees, 0);
    EXPECT_FALSE(manager.canRedo());
}

TEST_F(WriteRotationCatalogTests, AnUndoOfADeletedItemDoesNotBringItBack)
{
    std::vector<BrowserItem> items{rotatedItem("/p/a.jpg", 90), rotatedItem("/p/b.jpg", 90)};
    session->setItems(items);
    EXPECT_EQ(applyWrittenRotationToCatalog({writtenFor(items[0], 90), writtenFor(items[1], 90)}, Uuid::random(),
                                            browser, session, &undo, status),
              2);
    session->setItems({session->items()[1]});
    manager.undo();
    ASSERT_TRUE(testing::waitUntil([&] { return status.statusText().startsWith(QStringLiteral("Undid")); }));
    ASSERT_EQ(session->items().size(), 1u);
    EXPECT_EQ(session->items()[0].id, items[1].id);
    EXPECT_EQ(applyWrittenRotationToCatalog({}, Uuid::random(), browser, session, &undo, status), 0);
}

WriteRotationCompletedEntry completedFor(const BrowserItem &item, const char *path, int catalogRotation)
{
    WriteRotationCompletedEntry entry;
    entry.itemID = item.id;
    entry.filePath = QString::fromUtf8(path);
    entry.newOrientation = {90, false};
    entry.catalogRotation = catalogRotation;
    entry.size = 4321;
    entry.modified = 1700000100.25;
    entry.sha256 = QString(64, u'w');
    entry.thumbnailJPEG = QByteArray("written thumbnail");
    return entry;
}

// A recovery's record shows the picture exactly as its file now carries it: turned once, with the
// file's hash, dates, size and thumbnail; a record that knows the file by its hash, another
// file's record and a record without a file stay as they are; applying it again changes nothing.
TEST(WriteRotationCompletedEntries, RecoveryLeavesEachRecordOfAWrittenFileShowingTheFilesTurnOnce)
{
    std::vector<BrowserItem> items{rotatedItem("/p/a.jpg", 450), rotatedItem("/p/moved.jpg", 90),
                                   rotatedItem("/p/c.jpg", 90), rotatedItem("/p/saved.jpg", 90),
                                   rotatedItem("/p/half.jpg", 90)};
    items[2].fileURL = std::nullopt;
    // Saved after the write: the record holds the written file's hash and a turn made since.
    items[3].originalContentSHA256 = QString(64, u'w');
    // 90 degrees saved, 90 more unsaved, 180 written into the file.
    const std::vector<WriteRotationCompletedEntry> completed{
        completedFor(items[0], "/p/a.jpg", 90), completedFor(items[1], "/p/b.jpg", 90),
        completedFor(items[2], "/p/c.jpg", 90), completedFor(items[3], "/p/saved.jpg", 0),
        completedFor(items[4], "/p/half.jpg", 180)};
    EXPECT_EQ(applyCompletedRotationToCatalog(completed, items), 2);
    for (const std::size_t i : {std::size_t(0), std::size_t(4)}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].rotationDegrees, 0);
        EXPECT_EQ(items[i].originalContentSHA256, QString(64, u'w'));
        EXPECT_EQ(items[i].thumbnailData, QByteArray("written thumbnail"));
        EXPECT_FALSE(items[i].thumbnailFileURL);
        EXPECT_EQ(items[i].filesystemModifiedAt, 1700000100.25);
        ASSERT_TRUE(items[i].metadata);
        EXPECT_EQ(items[i].metadata->fileSizeBytes, 4321);
    }
    for (const std::size_t i : {std::size_t(1), std::size_t(2), std::size_t(3)}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].rotationDegrees, 90);
        EXPECT_EQ(items[i].thumbnailData, QByteArray("old thumbnail"));
    }
    const std::vector<BrowserItem> once = items;
    EXPECT_EQ(applyCompletedRotationToCatalog(completed, items), 0);
    EXPECT_EQ(items[0].rotationDegrees, once[0].rotationDegrees);
}

// An undo's recovery gives the turn back to a record that still shows the written file, with the
// facts of the file put back, and only once.
TEST(WriteRotationCompletedEntries, AnUndosRecoveryGivesTheTurnBackOnceToRecordsThatStillShowTheWrite)
{
    std::vector<BrowserItem> items{rotatedItem("/p/a.jpg", 0), rotatedItem("/p/b.jpg", 270)};
    const std::vector<WriteRotationCompletedEntry> undone{completedFor(items[0], "/p/a.jpg", 90),
                                                          completedFor(items[1], "/p/b.jpg", 90)};
    EXPECT_EQ(applyUndoneRotationToCatalog(undone, items), 1);
    EXPECT_EQ(items[0].rotationDegrees, 90);
    EXPECT_EQ(items[0].originalContentSHA256, QString(64, u'w'));
    EXPECT_EQ(items[1].rotationDegrees, 270);
    EXPECT_EQ(applyUndoneRotationToCatalog(undone, items), 0);
    EXPECT_EQ(items[0].rotationDegrees, 90);
}

// What an open says of files it left alone and of folders it waits for: each copy named where it
// lies, and none where nothing lies.
TEST_F(WriteRotationCatalogTests, AnOpenNamesEachCopyWhereItLiesAndTheFoldersItWaitsFor)
{
    WriteRotationRecovery recovery;
    recovery.forOpenedCatalog = true;
    recovery.damaged = {
        {QStringLiteral("/photos/a.jpg"), QStringLiteral("it may be incomplete"), QString(),
         QStringLiteral("/photos/.pondlark-rotation-S.tmp")},
        {QStringLiteral("/photos/b.jpg"), QStringLiteral("another program changed it"),
         QStringLiteral("/photos/Pondlark Backups/T/b.jpg"), QString()},
    };
    recovery.setAsidePath = QStringLiteral("/journals/Left Alone/j.json");
    WriteRotationRecovery waiting;
    waiting.forOpenedCatalog = true;
    waiting.waitingFor = {{QStringLiteral("/media/disk/photos"), false}, {QStringLiteral("/media/share/photos"), true}};
    status.setStatusText(QStringLiteral("Opened."));
    applyWriteRotationRecoveries({recovery, waiting}, browser, *session, status, {});
    EXPECT_EQ(status.statusText(),
              QStringLiteral("Opened.; write-rotation recovery left alone a.jpg (it may be incomplete; the copy being "
                             "written is at /photos/.pondlark-rotation-S.tmp), b.jpg (another program changed it; its "
                             "backup is at /photos/Pondlark Backups/T/b.jpg); nothing was copied over them, and their "
                             "journal was set aside at /journals/Left Alone/j.json and holds no work back; "
                             "write-rotation recovery waits for /media/disk/photos, which cannot be reached, "
                             "/media/share/photos, which cannot be written; the first open that can reach and write "
                             "them settles the originals there"));
}

} // namespace
} // namespace pondlark
