// Originals that moved, through the File menu and the sidebar of a real catalog window: a folder
// moved away is found again by Recover Missing Originals and by Reset Paths, each undone from the
// Edit menu, and Reset Paths redone, saved and read back; Sync Folder reviews what changed on
// disk, applies it, ends, and is undone and redone; a sync stopped while it validates leaves the
// catalog as it was; the program quits after either. Every step is checked where a user sees it: the window that
// opens, its texts and buttons, the status line, the Edit menu's titles and the catalog's paths.
#include "support/EndToEndProgram.h"
#include "support/LogTail.h"
#include "support/ScopedVariable.h"

#include "maintenance/CatalogMaintenanceFolderSync.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "maintenance/views/FolderSyncReview.h"
#include "originals/views/OfflineOriginalsRelinkDialog.h"
#include "originals/views/OfflineOriginalsRelinkPresenter.h"
#include "originals/views/OriginalRecoveryDialog.h"
#include "originals/views/OriginalRecoveryPresenter.h"

#include <QCheckBox>
#include <QLabel>

#include <atomic>
#include <thread>

namespace pondlark {
namespace {

namespace fs = std::filesystem;
using namespace pondlark::testing;

class OriginalsEndToEnd : public EndToEndProgram {
protected:
    // Two pictures shot into a folder that was then moved: the catalog names the old place.
    void moveTheShoot()
    {
        for (const char *name : {"harbour.jpg", "pier.jpg"})
            writePicture(folder / "Card" / "Shoot" / name, name[0] == 'h' ? Qt::darkBlue : Qt::darkRed);
        package = writeCatalogOf({folder / "Card" / "Shoot" / "harbour.jpg", folder / "Card" / "Shoot" / "pier.jpg"});
        fs::create_directories(folder / "Archive" / "2026");
        fs::rename(folder / "Card" / "Shoot", folder / "Archive" / "2026" / "Shoot");
    }

    QString shownPath(const char *itemTitle)
    {
        const BrowserItem *item = itemTitled(QString::fromLatin1(itemTitle));
        return item && item->fileURL ? item->fileURL->toLocalFile() : QString();
    }
    // The items of the menu a right click on the sidebar's row shows, submenus' included.
    std::vector<QAction *> sidebarMenuItems(const QString &rowTitle, std::unique_ptr<QMenu> &menu)
    {
        auto *sidebar = part<SidebarView>(QStringLiteral("sidebarView"));
        const int row = sidebarRow(rowTitle);
        if (!sidebar || row < 0)
            return {};
        std::vector<QAction *> items;
        const std::function<void(const QMenu &)> collect = [&](const QMenu &shown) {
            for (QAction *action : shown.actions()) {
                if (action->isVisible() && !action->isSeparator())
                    items.push_back(action);
                if (action->menu())
                    collect(*action->menu());
            }
        };
        menu = sidebar->menuForRow(row, sidebar);
        if (menu)
            collect(*menu);
        return items;
    }
    QStringList sidebarMenu(const QString &rowTitle)
    {
        std::unique_ptr<QMenu> menu;
        QStringList titles;
        for (const QAction *action : sidebarMenuItems(rowTitle, menu))
            titles << action->text();
        return titles;
    }
    // Chooses the item as the user does, without waiting for the background work it leaves.
    bool chooseInSidebarMenuNow(const QString &rowTitle, const QString &title)
    {
        router.follow(window);
        std::unique_ptr<QMenu> menu;
        for (QAction *action : sidebarMenuItems(rowTitle, menu))
            if (action->text() == title && action->isEnabled()) {
                action->trigger();
                return true;
            }
        return false;
    }
    // No run is left: the status line holds no sync's progress, nothing is marked as syncing, the
    // run's last line is its END, and every folder offers a new sync.
    void expectTheSyncEnded(const LogTail &log, const QStringList &folderRows)
    {
        EXPECT_FALSE(window->controllers().status().isWorking());
        EXPECT_FALSE(window->controllers().status().workProgressText()) << statusLine().toStdString();
        EXPECT_FALSE(window->controllers().maintenance().folderSync().syncingFolderPath());
        EXPECT_FALSE(window->controllers().maintenance().folderSync().hasFolderSyncTask());
        const QStringList lines = log.matching(QStringLiteral("FOLDER-SYNC "));
        EXPECT_TRUE(!lines.isEmpty() && lines.last().contains(QStringLiteral("FOLDER-SYNC END folder=")))
            << lines.join(u'\n').toStdString();
        for (const QString &row : folderRows) {
            const QStringList menu = sidebarMenu(row);
            EXPECT_TRUE(menu.contains(QStringLiteral("Sync Folder..."))) << row.toStdString() << ": "
                                                                          << menu.join(u'|').toStdString();
            EXPECT_TRUE(menu.filter(QStringLiteral("Stop Syncing")).isEmpty()) << row.toStdString();
        }
    }

    QString oldPath(const char *name) const { return pathText(folder / "Card" / "Shoot" / name); }
    QString newPath(const char *name) const { return pathText(folder / "Archive" / "2026" / "Shoot" / name); }

    // What Reset Paths learns of folders is kept under the data home, here the test's own.
    ScopedVariable dataHome{"XDG_DATA_HOME", QByteArray::fromStdString((folder / "data").string())};
    fs::path package;
};

TEST_F(OriginalsEndToEnd, RecoverMissingOriginalsFindsAMovedFolderAndEditUndoTakesItBack)
{
    moveTheShoot();
    ASSERT_TRUE(openCatalog(pathText(package)));
    ASSERT_EQ(items().size(), 2u);

    ASSERT_TRUE(choose(QStringLiteral("File"), QStringLiteral("Relink Original Folder...")));
    auto *recovery = windowTitled<OriginalRecoveryWindow>(QStringLiteral("Recover Missing Originals"));
    ASSERT_TRUE(recovery);
    OriginalRecoveryDialog &dialog = recovery->dialog();
    ASSERT_TRUE(waitUntil([&] { return dialog.searchButton().isEnabled(); }));
    EXPECT_EQ(dialog.list().model()->rowCount(), 2);
    EXPECT_EQ(dialog.countLabel().text(), QStringLiteral("0 of 2 selected"));
    EXPECT_FALSE(dialog.applyButton().isEnabled());

    // Search… asks for a folder; the moved one is typed into the panel.
    ASSERT_TRUE(answering(pathText(folder / "Archive"), [&] { dialog.searchButton().click(); }));
    ASSERT_TRUE(waitUntil([&] { return dialog.searchButton().isEnabled() && dialog.applyButton().isEnabled(); }));
    EXPECT_EQ(dialog.countLabel().text(), QStringLiteral("2 of 2 selected"));

    const QPointer<OriginalRecoveryWindow> open(recovery);
    dialog.applyButton().click();
    ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
    settleBackgroundWork();
    EXPECT_EQ(shownPath("harbour.jpg"), newPath("harbour.jpg"));
    EXPECT_EQ(shownPath("pier.jpg"), newPath("pier.jpg"));
    EXPECT_EQ(itemTitled(QStringLiteral("pier.jpg"))->originalStatus, BrowserItemOriginalStatus::available);
    // The window has gone; the status line says what it did.
    EXPECT_EQ(statusLine().toStdString(), "Relinked 2 originals. Save the catalog to keep these links.");

    const QString undone = chooseUndo();
    EXPECT_TRUE(undone.startsWith(QStringLiteral("Undo "))) << undone.toStdString();
    ASSERT_TRUE(waitUntil([&] { return shownPath("harbour.jpg") == oldPath("harbour.jpg"); }));
    EXPECT_EQ(shownPath("pier.jpg"), oldPath("pier.jpg"));
    // Nothing on disk moved either way.
    EXPECT_TRUE(fs::exists(folder / "Archive" / "2026" / "Shoot" / "harbour.jpg"));
    EXPECT_FALSE(fs::exists(folder / "Card" / "Shoot"));
}

TEST_F(OriginalsEndToEnd, ResetPathsMapsTheRecordedLayoutUnderTheNewRootUndoRedoAndSave)
{
    moveTheShoot();
    ASSERT_TRUE(openCatalog(pathText(package)));
    ASSERT_TRUE(choose(QStringLiteral("File"), QStringLiteral("Reset Paths…")));
    auto *reset = windowTitled<OfflineOriginalsRelinkWindow>(QStringLiteral("Reset Paths"));
    ASSERT_TRUE(reset);
    OfflineOriginalsRelinkDialog &dialog = reset->dialog();
    ASSERT_TRUE(waitUntil([&] { return dialog.chooseButton()->isEnabled(); }));
    EXPECT_EQ(dialog.applyButton()->text(), QStringLiteral("Apply Selected Review (0)"));

    ASSERT_TRUE(answering(pathText(folder / "Archive" / "2026"), [&] { dialog.chooseButton()->click(); }));
    ASSERT_TRUE(waitUntil([&] {
        return dialog.recordedLayoutButton()->isVisible() && dialog.recordedLayoutButton()->isEnabled();
    }));
    EXPECT_EQ(dialog.recordedLayoutButton()->text(), QStringLiteral("Apply Recorded-Layout Matches (2)…"));

    // Applied through its question.
    const std::size_t asked = alerts->shown.size();
    dialog.recordedLayoutButton()->click();
    ASSERT_EQ(alerts->shown.size(), asked + 1);
    alerts->answer(alertFirstButtonReturn);
    ASSERT_TRUE(waitUntil([&] { return shownPath("pier.jpg") == newPath("pier.jpg"); }));
    EXPECT_EQ(shownPath("harbour.jpg"), newPath("harbour.jpg"));
    ASSERT_TRUE(waitUntil([&] { return dialog.footerTotal()->text() == QStringLiteral("Relinked 2 this session"); }));

    EXPECT_EQ(chooseUndo(), QStringLiteral("Undo Relink Originals"));
    ASSERT_TRUE(waitUntil([&] { return shownPath("pier.jpg") == oldPath("pier.jpg"); }));
    EXPECT_EQ(shownPath("harbour.jpg"), oldPath("harbour.jpg"));
    reset->close();

    // Redone, saved and opened again: the new places are the catalog's.
    EXPECT_EQ(chooseRedo(), QStringLiteral("Redo Relink Originals"));
    ASSERT_TRUE(waitUntil([&] { return shownPath("pier.jpg") == newPath("pier.jpg"); }));
    ASSERT_TRUE(choose(QStringLiteral("File"), QStringLiteral("Save Catalog")));
    ASSERT_TRUE(waitUntil([&] { return !document().session()->hasUnsavedChanges(); }));
    ASSERT_TRUE(choose(QStringLiteral("File"), QStringLiteral("Close Catalog")));
    ASSERT_TRUE(waitUntil([&] { return items().empty(); }));
    ASSERT_TRUE(openCatalog(pathText(package)));
    EXPECT_EQ(shownPath("pier.jpg"), newPath("pier.jpg"));
    EXPECT_EQ(shownPath("harbour.jpg"), newPath("harbour.jpg"));
    EXPECT_EQ(itemTitled(QStringLiteral("harbour.jpg"))->originalStatus, BrowserItemOriginalStatus::available);
}

TEST_F(OriginalsEndToEnd, ResetPathsTakesASecondRootAfterAnApply)
{
    // Two shoots, moved under two different roots.
    for (const char *name : {"harbour.jpg", "pier.jpg"})
        writePicture(folder / "Card" / "Shoot" / name, Qt::darkBlue);
    writePicture(folder / "Card" / "Other" / "dune.jpg", Qt::darkYellow);
    package = writeCatalogOf({folder / "Card" / "Shoot" / "harbour.jpg", folder / "Card" / "Shoot" / "pier.jpg",
                              folder / "Card" / "Other" / "dune.jpg"});
    fs::create_directories(folder / "Archive");
    fs::create_directories(folder / "Elsewhere");
    fs::rename(folder / "Card" / "Shoot", folder / "Archive" / "Shoot");
    fs::rename(folder / "Card" / "Other", folder / "Elsewhere" / "Other");
    ASSERT_TRUE(openCatalog(pathText(package)));
    ASSERT_TRUE(choose(QStringLiteral("File"), QStringLiteral("Reset Paths…")));
    auto *reset = windowTitled<OfflineOriginalsRelinkWindow>(QStringLiteral("Reset Paths"));
    ASSERT_TRUE(reset);
    OfflineOriginalsRelinkDialog &dialog = reset->dialog();
    for (const fs::path &root : {folder / "Archive", folder / "Elsewhere"}) {
        SCOPED_TRACE(root.string());
        ASSERT_TRUE(waitUntil([&] { return dialog.chooseButton()->isEnabled(); }));
        ASSERT_TRUE(answering(pathText(root), [&] { dialog.chooseButton()->click(); }));
        ASSERT_TRUE(waitUntil([&] {
            return dialog.recordedLayoutButton()->isVisible() && dialog.recordedLayoutButton()->isEnabled();
        }));
        const std::size_t asked = alerts->shown.size();
        dialog.recordedLayoutButton()->click();
        ASSERT_EQ(alerts->shown.size(), asked + 1);
        alerts->answer(alertFirstButtonReturn);
        settleBackgroundWork();
    }
    EXPECT_EQ(shownPath("pier.jpg"), pathText(folder / "Archive" / "Shoot" / "pier.jpg"));
    EXPECT_EQ(shownPath("dune.jpg"), pathText(folder / "Elsewhere" / "Other" / "dune.jpg"));
}

TEST_F(OriginalsEndToEnd, SyncFolderFromTheSidebarAppliesTheReviewAndIsUndone)
{
    const fs::path trips = folder / "Trips";
    writePicture(trips / "kept.jpg", Qt::darkGreen);
    writePicture(trips / "gone.jpg", Qt::darkYellow);
    package = writeCatalogOf({trips / "kept.jpg", trips / "gone.jpg"});
    ASSERT_TRUE(openCatalog(pathText(package)));
    // On disk since the catalog was written: one removed, two new.
    fs::remove(trips / "gone.jpg");
    writePicture(trips / "new one.jpg", Qt::cyan);
    writePicture(trips / "Sub" / "new two.jpg", Qt::magenta);

    // The sidebar lists the folder once its rows are counted in the background.
    ASSERT_TRUE(waitUntil([&] { return sidebarRow(QStringLiteral("Trips")) >= 0; }));
    const LogTail log;
    chooseInSidebarMenu(QStringLiteral("Trips"), QStringLiteral("Sync Folder..."));

    QWidget *review = windowTitled(QStringLiteral("Review Safe Sync"));
    ASSERT_TRUE(review);
    auto *summary = review->findChild<QLabel *>(QStringLiteral("folder-sync-review-summary"));
    ASSERT_TRUE(summary);
    ASSERT_TRUE(waitUntil([&] { return summary->text().startsWith(QStringLiteral("Import 2 new files")); }))
        << summary->text().toStdString();
    EXPECT_TRUE(summary->text().contains(QStringLiteral("mark 1 missing"))) << summary->text().toStdString();
    QPushButton *apply = widgetReading<QPushButton>(*review, QStringLiteral("Apply Safe Sync"));
    ASSERT_TRUE(apply);
    ASSERT_TRUE(waitUntil([&] { return apply->isEnabled(); }));
    const QPointer<QWidget> open(review);
    apply->click();
    ASSERT_TRUE(waitUntil([&] { return (!open || !open->isVisible()) && items().size() == 4; }));
    ASSERT_TRUE(waitUntil([&] { return !window->controllers().status().isWorking(); }));
    settleBackgroundWork();
    ASSERT_TRUE(itemTitled(QStringLiteral("new one.jpg")));
    ASSERT_TRUE(itemTitled(QStringLiteral("new two.jpg")));
    EXPECT_EQ(itemTitled(QStringLiteral("gone.jpg"))->originalStatus, BrowserItemOriginalStatus::offline);
    EXPECT_EQ(itemTitled(QStringLiteral("kept.jpg"))->originalStatus, BrowserItemOriginalStatus::available);
    EXPECT_TRUE(statusLine().startsWith(QStringLiteral("Synced Trips; imported 2 items"))) << statusLine().toStdString();
    ASSERT_TRUE(waitUntil([&] { return sidebarRow(QStringLiteral("Sub")) >= 0; }));
    expectTheSyncEnded(log, {QStringLiteral("Trips"), QStringLiteral("Sub")});

    EXPECT_EQ(chooseUndo(), QStringLiteral("Undo Safe Folder Sync"));
    ASSERT_TRUE(waitUntil([&] { return items().size() == 2; }));
    EXPECT_FALSE(itemTitled(QStringLiteral("new one.jpg")));
    EXPECT_EQ(statusLine().toStdString(), "Safe Sync undo: 2 existing records updated; 2 additions removed; 0 "
                                          "additions restored; original files unchanged");
    // The files the sync found are the user's: an undo forgets them in the catalog, never on disk.
    EXPECT_TRUE(fs::exists(trips / "new one.jpg"));
    EXPECT_TRUE(fs::exists(trips / "Sub" / "new two.jpg"));

    EXPECT_EQ(chooseRedo(), QStringLiteral("Redo Safe Folder Sync"));
    ASSERT_TRUE(waitUntil([&] { return items().size() == 4; }));
    EXPECT_EQ(statusLine().toStdString(), "Safe Sync redo: 2 existing records updated; 0 additions removed; 2 "
                                          "additions restored; original files unchanged");

    // Nothing runs any more: Quit asks only about the unsaved sync, and the program ends.
    EXPECT_TRUE(quits([this] { pressAlertButton(QStringLiteral("Save changes to"), QStringLiteral("Don't Save")); }));
}

TEST_F(OriginalsEndToEnd, ASyncStoppedWhileItValidatesKeepsTheCatalogAndThenQuits)
{
    const fs::path trips = folder / "Trips";
    writePicture(trips / "kept.jpg", Qt::darkGreen);
    writePicture(folder / "Garden" / "rose.jpg", Qt::red);
    package = writeCatalogOf({trips / "kept.jpg", folder / "Garden" / "rose.jpg"});
    ASSERT_TRUE(openCatalog(pathText(package)));
    ASSERT_TRUE(waitUntil([&] {
        return sidebarRow(QStringLiteral("Trips")) >= 0 && sidebarRow(QStringLiteral("Garden")) >= 0;
    }));
    const LogTail log;
    chooseInSidebarMenu(QStringLiteral("Trips"), QStringLiteral("Sync Folder..."));
    QWidget *review = windowTitled(QStringLiteral("Review Safe Sync"));
    ASSERT_TRUE(review);
    QPushButton *apply = widgetReading<QPushButton>(*review, QStringLiteral("Apply Safe Sync"));
    ASSERT_TRUE(apply && waitUntil([&] { return apply->isEnabled(); }));

    // A file that appears after the review is read by the second scan, which waits on it until
    // the test lets it go, at the latest when the test ends.
    struct Gate {
        std::atomic<bool> reached{false};
        std::atomic<bool> open{false};
    };
    const auto gate = std::make_shared<Gate>();
    const std::shared_ptr<void> opensAtEnd(nullptr, [this, gate](void *) {
        gate->open = true;
        window->controllers().maintenance().folderSync().setScanChunkHook({});
    });
    window->controllers().maintenance().folderSync().setScanChunkHook([gate](const QUrl &) {
        gate->reached = true;
        while (!gate->open)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    writePicture(trips / "late.jpg", Qt::cyan);
    apply->click();
    ASSERT_TRUE(waitUntil([&] { return gate->reached.load(); })) << statusLine().toStdString();
    EXPECT_TRUE(sidebarMenu(QStringLiteral("Garden")).contains(QStringLiteral("Stop Syncing Trips")))
        << sidebarMenu(QStringLiteral("Garden")).join(u'|').toStdString();

    // The second scan still waits on its file when the stop comes.
    EXPECT_TRUE(chooseInSidebarMenuNow(QStringLiteral("Garden"), QStringLiteral("Stop Syncing Trips")));
    gate->open = true;
    EXPECT_EQ(statusLine().toStdString(), "Sync canceled; catalog unchanged");
    // The second scan's late answer is only logged.
    ASSERT_TRUE(waitUntil([&] { return !log.matching(QStringLiteral("phase=validation")).isEmpty(); }));
    settleBackgroundWork();
    EXPECT_EQ(statusLine().toStdString(), "Sync canceled; catalog unchanged");
    EXPECT_EQ(items().size(), 2u);
    EXPECT_FALSE(itemTitled(QStringLiteral("late.jpg")));
    EXPECT_FALSE(document().session()->hasUnsavedChanges());
    const QStringList lines = log.matching(QStringLiteral("FOLDER-SYNC "));
    EXPECT_TRUE(lines.filter(QStringLiteral("FOLDER-SYNC APPLY")).isEmpty()) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("FOLDER-SYNC END")).size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("FOLDER-SYNC END")).value(0).endsWith(
        QStringLiteral("status=\"Sync canceled; catalog unchanged\"")));
    EXPECT_TRUE(sidebarMenu(QStringLiteral("Trips")).contains(QStringLiteral("Sync Folder...")));
    EXPECT_TRUE(sidebarMenu(QStringLiteral("Garden")).contains(QStringLiteral("Sync Folder...")));

    // Nothing runs and nothing changed: Quit ends the program without a question.
    const std::size_t asked = alerts->shown.size();
    EXPECT_TRUE(quits());
    EXPECT_EQ(alerts->shown.size(), asked);
}

} // namespace
} // namespace pondlark
