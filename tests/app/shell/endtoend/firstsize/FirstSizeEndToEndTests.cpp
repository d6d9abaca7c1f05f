// The window at its first size, 1180 by 760, as a user first meets it: every name in the sidebar
// reads in full (the folder the selected picture is in above all, and the labels of an iView
// catalog, which differ only at their end); the refusals of a write to originals (beside a pending
// rename, and in a legacy JSON catalog) and the results of a folder sync, its undo and its redo
// read whole in the status line, which appears nowhere else, and the longest result of a sync is
// whole there or in the line's tooltip;
// and the review of an Auto-Rotate that proposes nothing shows its explanation and its hint one
// below the other, whole, at its first size and at a large one.
#include "app/legacy/IViewCatalogBuilder.h"
#include "app/legacy/LegacySnapshotFile.h"
#include "support/EndToEndProgram.h"
#include "support/FileBytes.h"
#include "support/OriginalsCommands.h"
#include "support/ScopedVariable.h"

#include "maintenance/views/AutoRotateReviewSheet.h"
#include "maintenance/views/FolderSyncReview.h"
#include "platform/SHA256.h"
#include "sidebar/SidebarRowDelegate.h"
#include "sidebar/SidebarRowModel.h"

namespace pondlark {
namespace {

namespace fs = std::filesystem;
using namespace pondlark::testing;

class FirstSizeEndToEnd : public EndToEndProgram {
protected:
    void SetUp() override
    {
        window->resize(MainWindow::defaultWidth, MainWindow::defaultHeight);
        ASSERT_TRUE(waitUntil(
            [&] { return window->size() == QSize(MainWindow::defaultWidth, MainWindow::defaultHeight); }));
        settle();
    }

    // The name of the sidebar's row of that title as it is drawn, its lines joined by a space; a
    // cut name ends in "…".
    QString drawnName(const QString &rowTitle)
    {
        auto *sidebar = part<SidebarView>(QStringLiteral("sidebarView"));
        const int row = sidebarRow(rowTitle);
        if (!sidebar || row < 0)
            return QStringLiteral("(no row)");
        const QModelIndex index = sidebar->list()->model()->index(row, 0);
        sidebar->list()->scrollTo(index);
        settle();
        return sidebar->rowDelegate()
            .shownTitle(sidebar->rowModel(), row, sidebar->list()->visualRect(index))
            .lines.join(u' ');
    }
    SidebarRowParts rowParts(const QString &rowTitle)
    {
        auto *sidebar = part<SidebarView>(QStringLiteral("sidebarView"));
        const int row = sidebarRow(rowTitle);
        const QRect rect = sidebar->list()->visualRect(sidebar->list()->model()->index(row, 0));
        return sidebar->rowDelegate().parts(sidebar->rowModel(), row, rect);
    }
    void expectNamesWhole(const QStringList &titles)
    {
        for (const QString &each : titles)
            EXPECT_EQ(drawnName(each).toStdString(), each.toStdString());
    }

    // The status line as drawn is the whole line.
    ::testing::AssertionResult statusReadsWhole()
    {
        const QString shown = statusBar()->shownStatusLine();
        if (shown == statusLine())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "drawn \"" << shown.toStdString() << "\" of \"" << statusLine().toStdString() << "\"";
    }

    // The status line reads whole as drawn or, cut at its end, whole in its tooltip; never lost.
    ::testing::AssertionResult statusReadsWholeOrOneHoverAway()
    {
        const QString shown = statusBar()->shownStatusLine();
        const QString tip = statusBar()->statusLabel()->toolTip();
        if (shown == statusLine() ? tip.isEmpty() : tip == statusLine() && shown.endsWith(u'…'))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "drawn \"" << shown.toStdString() << "\", tooltip \"" << tip.toStdString() << "\" of \""
               << statusLine().toStdString() << "\"";
    }

    // What a rename or a write of rotation keeps is kept under the data home, here the test's own.
    ScopedVariable dataHome{"XDG_DATA_HOME", QByteArray::fromStdString((folder.path() / "data").string())};
};

TEST_F(FirstSizeEndToEnd, TheSidebarReadsEveryNameAndTheFolderOfTheSelectedPicture)
{
    const fs::path harbour = folder.path() / "Pictures" / "2024" / "Collections" / "Harbour Walk";
    const fs::path garden = folder.path() / "Pictures" / "2023" / "Garden";
    for (const char *name : {"quay.jpg", "boats.jpg", "light.jpg"})
        writePicture(harbour / name, Qt::darkCyan);
    writePicture(garden / "roses.jpg", Qt::darkGreen);
    ASSERT_TRUE(openCatalog(pathText(writeCatalogOf(
        {harbour / "quay.jpg", harbour / "boats.jpg", harbour / "light.jpg", garden / "roses.jpg"}))));
    ASSERT_TRUE(waitUntil([&] { return sidebarRow(QStringLiteral("Harbour Walk")) >= 0; }));
    select({QStringLiteral("quay.jpg")});

    expectNamesWhole({QStringLiteral("Catalog"), QStringLiteral("AI Media"), QStringLiteral("Non-AI Media"),
                      QStringLiteral("Missing Originals"), QStringLiteral("Pictures"), QStringLiteral("2023"),
                      QStringLiteral("Garden"), QStringLiteral("2024"), QStringLiteral("Collections"),
                      QStringLiteral("Harbour Walk")});
    // The folder of the selection still says so, and the tree still reads as a tree.
    const SidebarRowParts selected = rowParts(QStringLiteral("Harbour Walk"));
    EXPECT_FALSE(selected.marker.isEmpty());
    auto *sidebar = part<SidebarView>(QStringLiteral("sidebarView"));
    EXPECT_EQ(sidebar->rowDelegate().toolTip(sidebar->rowModel(), sidebarRow(QStringLiteral("Harbour Walk")),
                                             SidebarRowPart::marker),
              QStringLiteral("Selected item in Harbour Walk"));
    const QStringList chain{QStringLiteral("Pictures"), QStringLiteral("2024"), QStringLiteral("Collections"),
                            QStringLiteral("Harbour Walk")};
    for (qsizetype level = 1; level < chain.size(); ++level)
        EXPECT_GT(rowParts(chain[level]).title.left(), rowParts(chain[level - 1]).title.left())
            << chain[level].toStdString();
    // Every row of the tree stays inside the sidebar.
    for (const QString &each : chain)
        EXPECT_LE(rowParts(each).badge.right(), sidebar->list()->viewport()->width()) << each.toStdString();
}

TEST_F(FirstSizeEndToEnd, TheLabelsOfAnIViewCatalogReadApart)
{
    IViewCatalogBuilder builder;
    std::uint32_t id = 1;
    for (const std::uint32_t label : {2u, 3u, 4u}) {
        RecordArea area;
        area.headerPath = "Gone:2003:frame" + QByteArray::number(label) + ".jpg";
        area.fixedBlock = {{1000, 16, 12}};
        area.thumbnail = jpeg();
        builder.addRecord(area.bytes(), id++, label << 24);
    }
    const QString file = pathText(folder.path() / "Old Photos.ivc");
    writeFile(file, builder.finished());
    ASSERT_TRUE(
        answering(file, [&] { choose(QStringLiteral("File"), QStringLiteral("Open iView Catalog...")); }));
    ASSERT_TRUE(finishOpening());
    ASSERT_TRUE(waitUntil([&] { return sidebarRow(QStringLiteral("iView Label 4")) >= 0; }));
    expectNamesWhole(
        {QStringLiteral("iView Label 2"), QStringLiteral("iView Label 3"), QStringLiteral("iView Label 4")});
}

// A rename waiting for its save holds back a write of rotation to the same files; the refusal is
// the one place the user learns why.
TEST_F(FirstSizeEndToEnd, TheRefusalOfAWriteToOriginalsReadsWhole)
{
    CatalogDocument catalog;
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"}) {
        writePicture(folder.path() / "Shoot" / name, Qt::darkRed);
        CatalogItem stored = storedItem(name);
        stored.filePath = (folder.path() / "Shoot" / name).string();
        stored.subtitle = (folder.path() / "Shoot").string();
        stored.originalStatus = CatalogOriginalStatus::available;
        stored.rotationDegrees = 90;
        catalog.items.push_back(std::move(stored));
    }
    writePackage(folder.path() / "Shoot.plk", catalog);
    ASSERT_TRUE(openCatalog(pathText(folder.path() / "Shoot.plk")));

    renameAllOriginals(*this);

    selectAll();
    ASSERT_TRUE(choose(QStringLiteral("Image"), QStringLiteral("Write Rotation to Originals…")));
    ASSERT_EQ(statusLine(),
              QStringLiteral("A rename of these originals waits for the catalog to be saved; save Shoot.plk, then "
                             "try again."));
    EXPECT_TRUE(statusReadsWhole());
}

TEST_F(FirstSizeEndToEnd, TheRefusalOfAWriteToOriginalsInALegacyJSONCatalogReadsWhole)
{
    const fs::path photo = folder.path() / "Shoot" / "a.jpg";
    writePicture(photo, Qt::darkRed);
    BrowserItem item = itemAt(pathText(photo));
    item.rotationDegrees = 90;
    const QString file = pathText(folder.path() / "Shoot.json");
    writeLegacySnapshot(file, {item});
    ASSERT_TRUE(openCatalog(file));
    // The check of its originals says its own line first.
    ASSERT_TRUE(waitUntil([&] { return !browser().scans().isAvailabilityRefreshing(); }));
    settle();

    selectAll();
    ASSERT_TRUE(choose(QStringLiteral("Image"), QStringLiteral("Write Rotation to Originals…")));
    ASSERT_TRUE(statusLine().startsWith(QStringLiteral("Save this legacy JSON catalog as a .plk package")))
        << statusLine().toStdString();
    EXPECT_TRUE(statusReadsWhole());
}

TEST_F(FirstSizeEndToEnd, TheResultsOfAFolderSyncItsUndoAndItsRedoReadWhole)
{
    const fs::path trips = folder.path() / "Trips";
    writePicture(trips / "kept.jpg", Qt::darkGreen);
    writePicture(trips / "gone.jpg", Qt::darkYellow);
    ASSERT_TRUE(openCatalog(pathText(writeCatalogOf({trips / "kept.jpg", trips / "gone.jpg"}))));
    fs::remove(trips / "gone.jpg");
    writePicture(trips / "new one.jpg", Qt::cyan);
    writePicture(trips / "Sub" / "new two.jpg", Qt::magenta);
    ASSERT_TRUE(waitUntil([&] { return sidebarRow(QStringLiteral("Trips")) >= 0; }));

    chooseInSidebarMenu(QStringLiteral("Trips"), QStringLiteral("Sync Folder..."));
    QWidget *review = windowTitled(QStringLiteral("Review Safe Sync"));
    ASSERT_TRUE(review);
    QPushButton *apply = widgetReading<QPushButton>(*review, QStringLiteral("Apply Safe Sync"));
    ASSERT_TRUE(clickOnceEnabled(apply));
    ASSERT_TRUE(
        waitUntil([&] { return items().size() == 4 && !window->controllers().status().isWorking(); }));
    bringForward();
    ASSERT_TRUE(statusLine().startsWith(QStringLiteral("Synced Trips; imported 2 items")))
        << statusLine().toStdString();
    // Beside the link to the missing original and the counts.
    ASSERT_TRUE(waitUntil([&] { return statusBar()->unavailableOriginalsLink()->isVisible(); }));
    EXPECT_TRUE(statusReadsWhole());

    ASSERT_EQ(chooseUndo(), QStringLiteral("Undo Safe Folder Sync"));
    ASSERT_TRUE(statusLine().startsWith(QStringLiteral("Safe Sync undo: "))) << statusLine().toStdString();
    EXPECT_TRUE(statusReadsWhole());
    ASSERT_EQ(chooseRedo(), QStringLiteral("Redo Safe Folder Sync"));
    ASSERT_TRUE(statusLine().startsWith(QStringLiteral("Safe Sync redo: "))) << statusLine().toStdString();
    EXPECT_TRUE(statusReadsWhole());
}

// The longest result a sync gives: it saves access to folders, imports what a search then hides,
// relinks a moved original and keeps a missing one. Under a short name it reads whole; under a
// long one its four lines cannot hold it, and the tooltip does.
TEST_F(FirstSizeEndToEnd, TheLongestResultOfAFolderSyncIsWholeOrOneHoverAway)
{
    const QStringList names{
        QStringLiteral("Plain"),
        QStringLiteral("Plain Light on the Harbour Wall at Dawn, the Second Visit in Late October")};
    // Each folder's pictures of their own size, so that no file of one is a copy of the other's.
    const auto sizeOf = [&](const QString &name) { return QSize(320 + 16 * int(names.indexOf(name)), 240); };
    CatalogDocument catalog;
    for (const QString &name : names) {
        const fs::path plain = folder.path() / name.toStdString();
        for (const auto &[file, colour] :
             {std::pair{"kept.jpg", Qt::darkGreen}, std::pair{"moved.jpg", Qt::darkBlue},
              std::pair{"gone.jpg", Qt::darkYellow}}) {
            writePicture(plain / file, colour, sizeOf(name));
            CatalogItem stored = storedItem(file);
            stored.filePath = (plain / file).string();
            stored.subtitle = plain.string();
            stored.sortIndex = std::int64_t(catalog.items.size());
            stored.originalStatus = CatalogOriginalStatus::available;
            // What finds the moved original again.
            stored.originalContentSHA256 = sha256Hex(readFile(pathText(plain / file))).toStdString();
            catalog.items.push_back(std::move(stored));
        }
    }
    writePackage(folder.path() / "Plain.plk", catalog);
    ASSERT_TRUE(openCatalog(pathText(folder.path() / "Plain.plk")));
    for (const QString &name : names) {
        const fs::path plain = folder.path() / name.toStdString();
        fs::create_directories(plain / "Moved");
        fs::rename(plain / "moved.jpg", plain / "Moved" / "moved.jpg");
        fs::remove(plain / "gone.jpg");
        writePicture(plain / "new one.jpg", Qt::cyan, sizeOf(name));
        writePicture(plain / "Sub" / "new two.jpg", Qt::magenta, sizeOf(name));
    }
    ASSERT_TRUE(waitUntil([&] { return sidebarRow(names.back()) >= 0; }));
    search(QStringLiteral("kept"));

    std::size_t expected = items().size();
    for (const QString &name : names) {
        expected += 2;
        chooseInSidebarMenu(name, QStringLiteral("Sync Folder..."));
        QWidget *review = windowTitled(QStringLiteral("Review Safe Sync"));
        ASSERT_TRUE(review);
        ASSERT_TRUE(clickOnceEnabled(widgetReading<QPushButton>(*review, QStringLiteral("Apply Safe Sync"))));
        ASSERT_TRUE(waitUntil(
            [&] { return items().size() == expected && !window->controllers().status().isWorking(); }));
        bringForward();
        ASSERT_TRUE(waitUntil([&] { return statusBar()->unavailableOriginalsLink()->isVisible(); }));
        const QString line = statusLine();
        ASSERT_TRUE(
            line.startsWith(QStringLiteral("Synced ") + name + QStringLiteral("; imported 2 items; ")) &&
            line.contains(QStringLiteral("; none of the 2 new items are shown in the current view; Last "
                                         "Import shows all of them; relinked 1; retained missing 1; ")))
            << line.toStdString();
        EXPECT_TRUE(statusReadsWholeOrOneHoverAway()) << name.toStdString();
    }
}

TEST_F(FirstSizeEndToEnd, AnAutoRotateThatProposesNothingExplainsWhyAndHintsApart)
{
    // Pictures with neither faces nor text: the run ends with nothing to propose.
    std::vector<fs::path> pictures;
    for (const QColor colour : {QColor(Qt::darkCyan), QColor(Qt::darkGreen), QColor(Qt::darkMagenta)}) {
        pictures.push_back(folder.path() / ("plain " + colour.name().mid(1).toStdString() + ".jpg"));
        writePicture(pictures.back(), colour);
    }
    ASSERT_TRUE(openCatalog(pathText(writeCatalogOf(pictures))));
    selectAll();
    ASSERT_TRUE(choose(QStringLiteral("Image"), QStringLiteral("Auto-Rotate Selected…")));
    // The real face and text judges take seconds a picture, minutes under the sanitizers.
    QWidget *review = windowTitled(QStringLiteral("Auto-Rotate"), std::chrono::minutes(10));
    ASSERT_TRUE(review);
    auto *sheet = review->findChild<AutoRotateReviewSheet *>();
    ASSERT_TRUE(sheet);
    ASSERT_FALSE(sheet->applyButton());
    const auto *explanation =
        sheet->findChild<QLabel *>(QStringLiteral("auto-rotate-review-empty-explanation"));
    const auto *hint = sheet->findChild<QLabel *>(QStringLiteral("auto-rotate-review-empty-hint"));
    ASSERT_TRUE(explanation && hint);
    EXPECT_TRUE(explanation->text().startsWith(QStringLiteral("No rotation proposed: ")))
        << explanation->text().toStdString();

    // Its first size, and maximised on a screen of 1600 by 1000.
    for (const QSize size : {review->size(), QSize(1600, 1000)}) {
        review->resize(size);
        settle();
        const QRect explained(explanation->mapTo(sheet, QPoint(0, 0)), explanation->size());
        const QRect hinted(hint->mapTo(sheet, QPoint(0, 0)), hint->size());
        EXPECT_FALSE(explained.intersects(hinted))
            << size.width() << " px: " << explained.bottom() << " over " << hinted.top();
        // Each holds all its lines, and the window shows it.
        for (const QLabel *label : {explanation, hint}) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << size.width() << " px";
            EXPECT_TRUE(sheet->rect().contains(QRect(label->mapTo(sheet, QPoint(0, 0)), label->size())));
        }
        EXPECT_LE(explanation->width(), 520);
    }
    const QPointer<QWidget> open(review);
    sheet->cancelButton()->click();
    EXPECT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
}

} // namespace
} // namespace pondlark
