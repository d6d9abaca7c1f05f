// The Review Safe Sync window: its model's choices and its one answer per window, then the whole
// road in the real window offscreen, from the sidebar's command to Apply, Undo and Redo.
#include "maintenance/views/FolderSyncReview.h"

#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogUndoCoordinator.h"
#include "maintenance/CatalogMaintenanceFolderSync.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "platform/SHA256.h"
#include "platform/UndoManager.h"
#include "shell/MainWindowControllers.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pondlark {
namespace {

namespace fs = std::filesystem;

// Tests the safe sync review at three levels: the model alone, the sheet and presenter around it,
// and the whole command over a real folder. modelOver builds a model whose apply and cancel
// callbacks count into an Answers, which shows whether a window answered once. The summary arrives
// some time after start, so tests wait for it before they use what depends on it. The last test
// lets the controllers open the window themselves and compares the session's items after Apply,
// Undo and Redo.
QUrl url(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// The model's callbacks hold a reference to this, so each test declares it before the model and it
// outlives the calls.
struct Answers {
    int applied = 0;
    int cancelled = 0;
    std::optional<FolderSyncReviewResolution> resolution;
};

// The optional id is what the model is told is the current generation. Left out, it equals the
// input's own and the review counts as current; any other id makes the review stale.
std::shared_ptr<FolderSyncReviewSheetModel> modelOver(FolderSyncReviewInput input, Answers &answers,
                                                      std::optional<Uuid> current = std::nullopt)
{
    // Read in its own statement because input is moved from in the call below, and the order in
    // which arguments are evaluated is not fixed.
    const Uuid generation = current.value_or(input.generation);
    return std::make_shared<FolderSyncReviewSheetModel>(
        std::move(input), [generation] { return generation; },
        [&answers](FolderSyncReviewResolution resolution) {
            ++answers.applied;
            answers.resolution = std::move(resolution);
        },
        [&answers] { ++answers.cancelled; });
}

// The two files lie in /P and /P/S, which gives two folder groups. Each call draws a new
// generation, so two inputs don't share one.
FolderSyncReviewInput twoGroups()
{
    FolderSyncReviewInput input;
    input.folderPath = QStringLiteral("/P");
    input.folderName = QStringLiteral("P");
    input.generation = Uuid::random();
    input.plan.additions = {url("/P/a.jpg"), url("/P/S/b.jpg")};
    return input;
}

bool waitForSummary(FolderSyncReviewSheetModel &model)
{
    return testing::waitUntil([&] { return model.summary().has_value(); });
}

TEST(FolderSyncReviewSheetModel, ImportAllAndSkipAllFollowTheExcludedGroups)
{
    Answers answers;
    auto model = modelOver(twoGroups(), answers);
    // Before start there is no summary, so the line shows a placeholder and Apply stays off.
    EXPECT_EQ(model->summaryLine(), QStringLiteral("Preparing review\u2026"));
    EXPECT_FALSE(model->canApply());
    model->start();
    ASSERT_TRUE(waitForSummary(*model));
    // Every group starts out included, so there is nothing left to import and only skipping is
    // offered.
    EXPECT_FALSE(model->canImportAll());
    EXPECT_TRUE(model->canSkipAll());
    model->setAllFoldersIncluded(false);
    EXPECT_TRUE(model->canImportAll());
    EXPECT_FALSE(model->canSkipAll());
    EXPECT_TRUE(model->summaryLine().startsWith(QStringLiteral("Import 0 of 2 new files (2 folders skipped)")));
    // One group in and one out is the mixed state, where both commands have something to do.
    model->setFolderIncluded(QStringLiteral("/P"), true);
    EXPECT_TRUE(model->canImportAll());
    EXPECT_TRUE(model->canSkipAll());
    model->toggleExpanded(QStringLiteral("/P"));
    EXPECT_TRUE(model->expandedFolders().contains(QStringLiteral("/P")));
    model->toggleExpanded(QStringLiteral("/P"));
    EXPECT_TRUE(model->expandedFolders().isEmpty());
}

// Three separate windows: one that applies, one cancelled before it was started, and one whose
// review is stale.
TEST(FolderSyncReviewSheetModel, EachWindowAnswersOnceAndAStaleReviewCancels)
{
    {
        Answers answers;
        auto model = modelOver(twoGroups(), answers);
        model->start();
        ASSERT_TRUE(waitForSummary(*model));
        model->apply();
        // After the first answer the second apply, the cancel and the closing are all ignored,
        // which leaves 1 applied and 0 cancelled.
        model->apply();
        model->cancel();
        model->windowWillClose();
        EXPECT_EQ(answers.applied, 1);
        EXPECT_EQ(answers.cancelled, 0);
        ASSERT_TRUE(answers.resolution);
        EXPECT_TRUE(answers.resolution->recordScannedFolders);
        EXPECT_EQ(answers.resolution->plan.additions.size(), 2u);
    }
    {
        Answers answers;
        auto model = modelOver(twoGroups(), answers);
        // Cancelling needs neither start nor a summary, and the closing that follows must not
        // count a second time.
        model->cancel();
        model->windowWillClose();
        EXPECT_EQ(answers.cancelled, 1);
    }
    {
        Answers answers;
        // A random id differs from the input's generation, so apply answers with a cancel instead
        // of a resolution.
        auto model = modelOver(twoGroups(), answers, Uuid::random());
        model->start();
        ASSERT_TRUE(waitForSummary(*model));
        model->apply();
        EXPECT_EQ(answers.applied, 0);
        EXPECT_EQ(answers.cancelled, 1);
    }
}

TEST(FolderSyncReviewSheet, AFolderRowsCheckboxSaysWhatItDoesAndTheRowNamesTheFolder)
{
    Answers answers;
    auto model = modelOver(twoGroups(), answers);
    model->start();
    ASSERT_TRUE(waitForSummary(*model));
    FolderSyncReviewSheet sheet(model);
    sheet.resize(860, 640);
    sheet.show();
    QTreeWidgetItem *group = nullptr;
    // The loop ends at the first row whose stored path matches, or with group still null when none
    // does.
    for (QTreeWidgetItemIterator each(sheet.list()); *each && !group; ++each)
        if ((*each)->data(0, Qt::UserRole).toString() == QStringLiteral("/P/S"))
            group = *each;
    ASSERT_TRUE(group);
    // The tree gives an empty rectangle for a row that isn't visible, so the sheet is shown first
    // and the rectangle checked before points are taken from it.
    const QRect row = sheet.list()->visualItemRect(group);
    ASSERT_FALSE(row.isEmpty());
    // Eight pixels in from the left edge lands on the checkbox; the point near the right edge
    // below lies outside it.
    EXPECT_EQ(sheet.toolTipAt(QPoint(row.left() + 8, row.center().y())),
              std::optional(QStringLiteral("Import this folder's new files")));
    // Elsewhere on the row the row's own tooltip, the folder's full path, stands.
    EXPECT_EQ(sheet.toolTipAt(QPoint(row.right() - 4, row.center().y())), std::nullopt);
    EXPECT_EQ(group->toolTip(0), QStringLiteral("/P/S"));
}

TEST(FolderSyncReviewPresenter, ReturnTwiceAppliesOnceAndClosingWhilePreparingCancelsOnce)
{
    Answers first;
    Answers second;
    // A presenter leaves openPresenters once its window has answered, so neither reference is used
    // after that; the window pointer is fetched beforehand.
    FolderSyncReviewPresenter &one = FolderSyncReviewPresenter::open(modelOver(twoGroups(), first));
    FolderSyncReviewPresenter &two = FolderSyncReviewPresenter::open(modelOver(twoGroups(), second));
    EXPECT_EQ(FolderSyncReviewPresenter::openPresenters().size(), 2u);
    QWidget *window = one.window();
    EXPECT_EQ(window->objectName(), QStringLiteral("folder-sync-review"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Review Safe Sync"));
    EXPECT_EQ(window->size(), QSize(860, 640));
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    auto *summary = window->findChild<QLabel *>(QStringLiteral("folder-sync-review-summary"));
    ASSERT_TRUE(summary);
    // Apply is off until the summary is there, so pressing Return any earlier would prove nothing.
    ASSERT_TRUE(testing::waitUntil([&] { return summary->text().startsWith(QStringLiteral("Import 2")); }));

    // The second closes while its summary may still be built: one cancel, its presenter gone.
    two.window()->close();
    EXPECT_EQ(second.cancelled, 1);
    EXPECT_EQ(FolderSyncReviewPresenter::openPresenters().size(), 1u);

    QTest::keyClick(window, Qt::Key_Return);
    // The presenter has answered by now, and this key goes to a window that is waiting to be
    // deleted. It must not apply again.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(first.applied, 1);
    EXPECT_EQ(first.cancelled, 0);
    EXPECT_TRUE(FolderSyncReviewPresenter::openPresenters().empty());
    // Deferred deletion normally waits for an event loop, which this test doesn't run, so the
    // pending deletes are carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Creates the parent folders first, since opening a stream doesn't. The temporary stream closes at
// the end of its statement, so the bytes are on disk on return.
void writeFile(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(FolderSyncReviewWindow, FromTheSidebarCommandToApplyUndoAndRedo)
{
    testing::TemporaryDirectory disk;
    const fs::path folder = disk / "Trips";
    writeFile(folder / "kept.jpg", "K");
    writeFile(folder / "Sub" / "moved.jpg", "M");
    writeFile(folder / "Sub" / "n1.jpg", "N1");
    writeFile(folder / "Sub" / "n2.jpg", "N2");
    // Makes a catalog record only and writes no file. The hash comes from the given bytes, so a
    // record can describe a file that now lies elsewhere or nowhere.
    const auto record = [&](const fs::path &path, const std::string &bytes) {
        BrowserItem item;
        item.id = Uuid::random();
        item.title = QString::fromStdString(path.filename().string());
        item.fileURL = url(QString::fromStdString(path.string()));
        item.originalStatus = BrowserItemOriginalStatus::available;
        item.originalContentSHA256 = sha256Hex(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        return item;
    };
    MainWindowControllers controllers;
    UndoManager undoManager;
    controllers.undo().undoManager = &undoManager;
    // Answers with an empty result at once, so no thumbnails are built from these files, which
    // aren't real images.
    controllers.document().saving().setPreviewBuildRunner(
        [](const std::vector<BrowserItem> &, int, int, QThread::Priority, std::stop_token,
           const ThumbnailPreviewBuilder::Progress &) { return ThumbnailPreviewBuildResult{}; });
    // The record for old.jpg has the hash of "M", the content now found in Sub/moved.jpg, so it
    // can be relinked. No file holds "G", so gone.jpg is missing.
    const std::vector<BrowserItem> before = {record(folder / "kept.jpg", "K"), record(folder / "old.jpg", "M"),
                                             record(folder / "gone.jpg", "G")};
    controllers.document().session()->setItems(before);
    ASSERT_TRUE(controllers.maintenance().folderSync().hasReviewOpener());

    controllers.maintenance().folderSync().syncFolder(QString::fromStdString(folder.string()));
    // The command returns before the review opens, so the test waits for a presenter to appear.
    ASSERT_TRUE(testing::waitUntil([] { return !FolderSyncReviewPresenter::openPresenters().empty(); }));
    FolderSyncReviewPresenter &presenter = *FolderSyncReviewPresenter::openPresenters().begin()->second;
    QWidget *window = presenter.window();
    auto *summary = window->findChild<QLabel *>(QStringLiteral("folder-sync-review-summary"));
    ASSERT_TRUE(testing::waitUntil([&] { return summary->text().startsWith(QStringLiteral("Import 2 new files")); }));
    // n1.jpg and n2.jpg are the two imports, old.jpg the relink and gone.jpg the missing one. The
    // two folders are Trips and Sub.
    EXPECT_EQ(summary->text().toStdString(), QStringLiteral("Import 2 new files; relink 1; mark 1 missing; 0 changed and 0 "
                                              "unresolved retained; add 2 folders").toStdString());
    // Saves a picture only when the variable names a directory; an ordinary run skips this.
    if (const QByteArray shots = qgetenv("PONDLARK_SCREENSHOT_DIR"); !shots.isEmpty())
        window->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/folder-sync-review.png"));

    auto *offline = window->findChild<QCheckBox *>(QStringLiteral("mark-offline"));
    ASSERT_TRUE(offline);
    // Unticked so that gone.jpg keeps its status; the import and the relink still go ahead.
    offline->setChecked(false);
    EXPECT_TRUE(summary->text().contains(QStringLiteral("missing marks skipped")));
    presenter.sheet()->applyButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !controllers.status().isWorking(); }));
    const std::vector<BrowserItem> synced = controllers.document().session()->items();
    // Three records plus two imported files make five; the missing record is kept.
    ASSERT_EQ(synced.size(), 5u);
    // The relinked record keeps its place at index 1, so the order of the older items is
    // unchanged.
    EXPECT_EQ(synced[1].fileURL, url(QString::fromStdString((folder / "Sub" / "moved.jpg").string())));
    EXPECT_NE(synced[2].originalStatus, BrowserItemOriginalStatus::offline);

    undoManager.undo();
    // A single undo takes back the import and the relink together, and a single redo brings back
    // both.
    EXPECT_EQ(controllers.document().session()->items(), before);
    undoManager.redo();
    EXPECT_EQ(controllers.document().session()->items(), synced);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace pondlark
