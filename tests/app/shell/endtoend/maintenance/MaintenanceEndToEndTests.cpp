// The maintenance commands of the Image and File menus in a real catalog window: Auto-Rotate reads
// printed pages, its review applies the turn and Edit > Undo takes it back; Write Rotation to
// Originals writes the turn into the files; Rename Selected Originals renames the files, Undo puts
// the names back and Redo renames them again, each step saying so on the status line. A run of
// each that is killed with SIGKILL halfway is settled by the next File > Open Catalog…: every
// original is whole, and shows as it did before the run.
#include "app/maintenance/AutoRotateFixtures.h"
#include "support/EndToEndProgram.h"
#include "support/FileBytes.h"
#include "support/KilledChild.h"
#include "support/OriginalsCommands.h"
#include "support/ScopedVariable.h"

#include "maintenance/views/AutoRotateReviewSheet.h"
#include "platform/OrientationTag.h"
#include "platform/TextRecognizer.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

namespace pondlark {
namespace {

namespace fs = std::filesystem;
using testing::pathText;
using testing::renameJournals;
using testing::rotationJournals;
using testing::settleBackgroundWork;
using testing::waitUntil;
using testing::writePicture;

class MaintenanceEndToEnd : public testing::EndToEndProgram {
protected:
    // The folder the test works in: its own, or in a killed child the one its parent named, where
    // the journals are kept too.
    void workIn(const fs::path &where)
    {
        root = where;
        dataHome.emplace("XDG_DATA_HOME", QByteArray::fromStdString((root / "data").string()));
    }

    // Three pictures in a folder of their own and the catalog of them; each turned a quarter to the
    // right in the catalog when asked.
    void writeShoot(bool turned)
    {
        CatalogDocument catalog;
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"}) {
            writePicture(root / "Shoot" / name, QColor(name[0] == 'a' ? Qt::red : name[0] == 'b' ? Qt::green : Qt::blue));
            CatalogItem stored = testing::storedItem(name);
            stored.filePath = (root / "Shoot" / name).string();
            stored.subtitle = (root / "Shoot").string();
            stored.originalStatus = CatalogOriginalStatus::available;
            stored.rotationDegrees = turned ? 90 : 0;
            catalog.items.push_back(std::move(stored));
        }
        testing::writePackage(package(), catalog);
    }
    fs::path package() const { return root / "Shoot.plk"; }
    QStringList shootNames() const
    {
        return QDir(pathText(root / "Shoot")).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot,
                                                       QDir::Name);
    }
    QStringList recordedNames()
    {
        QStringList names;
        for (const BrowserItem &item : items())
            names << item.fileURL->fileName();
        names.sort();
        return names;
    }
    void renameAll() { testing::renameAllOriginals(*this); }
    WriteRotationReviewSheet *writeRotation() { return testing::writeRotationOfAll(*this); }

    // In the child of a kill test: the catalog its parent wrote, opened in the parent's folder.
    bool openedInKilledChild()
    {
        const QString parents = testing::killedChildFolder(folder.path());
        if (parents.isEmpty())
            return false;
        workIn(parents.toStdString());
        return openCatalog(pathText(package()));
    }
    // The kill ends the child at its checkpoint; a child that outlives the wait fails its parent.
    static void waitForTheKill() { waitUntil([] { return false; }, std::chrono::seconds(60)); }

    void reopenAfterARenameKilledBeforeItsSave(WriteCheckpoint step, int pass);

    fs::path root = folder.path();
    std::optional<testing::ScopedVariable> dataHome;
};

TEST_F(MaintenanceEndToEnd, AutoRotateTurnsAPageThatLiesOnItsSideAndUndoTurnsItBack)
{
    workIn(folder.path());
    if (!TextRecognizer::isAvailable())
        GTEST_SKIP() << "the English recognition data is not installed";
    const QImage page = testing::printedPage({QStringLiteral("The quick brown fox jumps"),
                                              QStringLiteral("over the lazy dog while"),
                                              QStringLiteral("the farmer reads his paper")});
    fs::create_directories(root / "Scans");
    testing::writeFile(pathText(root / "Scans" / "upright.png"), testing::encoded(page, "PNG"));
    testing::writeFile(pathText(root / "Scans" / "sideways.png"),
                       testing::encoded(*renderRotatedCandidate(page, 90), "PNG"));
    ASSERT_TRUE(openCatalog(pathText(writeCatalogOf({root / "Scans" / "upright.png", root / "Scans" / "sideways.png"}))));

    select({QStringLiteral("upright.png"), QStringLiteral("sideways.png")});
    ASSERT_TRUE(choose(QStringLiteral("Image"), QStringLiteral("Auto-Rotate Selected…")));
    // The real face and text judges take seconds a picture, minutes under the sanitizers.
    QWidget *review = testing::windowTitled(QStringLiteral("Auto-Rotate"), std::chrono::minutes(10));
    ASSERT_TRUE(review);
    auto *sheet = review->findChild<AutoRotateReviewSheet *>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->applyButton());
    EXPECT_EQ(statusLine(), QStringLiteral("Auto-Rotate: 1 rotation proposed · 1 already upright, 0 skipped"));
    // Nothing turns before Apply.
    EXPECT_EQ(itemTitled(QStringLiteral("sideways.png"))->rotationDegrees, 0);
    ASSERT_TRUE(sheet->applyButton()->isEnabled());
    const QPointer<QWidget> open(review);
    sheet->applyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
    EXPECT_EQ(itemTitled(QStringLiteral("sideways.png"))->rotationDegrees, 270);
    EXPECT_EQ(itemTitled(QStringLiteral("upright.png"))->rotationDegrees, 0);
    EXPECT_TRUE(statusLine().startsWith(QStringLiteral("Auto-rotated 1 image"))) << statusLine().toStdString();

    EXPECT_EQ(chooseUndo(), QStringLiteral("Undo Auto-Rotate"));
    EXPECT_EQ(itemTitled(QStringLiteral("sideways.png"))->rotationDegrees, 0);
    // The catalog's turn only: the files were never touched.
    EXPECT_EQ(OrientationTag::read(pathText(root / "Scans" / "sideways.png")), 1);
}

TEST_F(MaintenanceEndToEnd, WriteRotationWritesTheTurnIntoTheFilesAndASaveEndsItsJournal)
{
    workIn(folder.path());
    writeShoot(true);
    ASSERT_TRUE(openCatalog(pathText(package())));
    WriteRotationReviewSheet *sheet = writeRotation();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->closeButton()->isVisible() && sheet->closeButton()->isEnabled(); }));
    EXPECT_TRUE(sheet->report()->toPlainText().startsWith(QStringLiteral("Wrote 3 files."))) << sheet->report()->toPlainText().toStdString();
    EXPECT_EQ(statusLine(), QStringLiteral("Wrote rotation into 3 original files (Undo puts the files back from "
                                           "their backups)"));
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"}) {
        EXPECT_EQ(OrientationTag::read(pathText(root / "Shoot" / name)), 6) << name;
        EXPECT_EQ(itemTitled(QString::fromLatin1(name))->rotationDegrees, 0) << name;
    }
    EXPECT_TRUE(testing::stagingLeftovers(root / "Shoot").empty());
    sheet->closeButton()->click();
    EXPECT_EQ(rotationJournals().size(), 1);

    ASSERT_TRUE(choose(QStringLiteral("File"), QStringLiteral("Save Catalog")));
    ASSERT_TRUE(waitUntil([&] { return rotationJournals().isEmpty(); }));
    EXPECT_FALSE(document().session()->hasUnsavedChanges());
}

TEST_F(MaintenanceEndToEnd, DISABLED_WriteRotationChild)
{
    if (!openedInKilledChild())
        GTEST_SKIP() << "runs only as the child of the kill test";
    ASSERT_TRUE(writeRotation());
    waitForTheKill();
}

TEST_F(MaintenanceEndToEnd, AWriteRotationKilledHalfwayIsSettledByTheNextOpen)
{
    workIn(folder.path());
    writeShoot(true);
    std::map<std::string, QByteArray> before;
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        before[name] = testing::readFile(pathText(root / "Shoot" / name));
    ASSERT_TRUE(testing::runKilledChild("MaintenanceEndToEnd.DISABLED_WriteRotationChild", root,
                                        WriteCheckpoint::rotationReplacing, 2));

    ASSERT_TRUE(openCatalog(pathText(package())));
    // The recovery says what it did on the status line, or leaves nothing to say.
    ASSERT_TRUE(waitUntil([&] {
        return statusLine().contains(QStringLiteral("interrupted write")) ||
               statusLine().contains(QStringLiteral("whose file already carries it")) || rotationJournals().isEmpty();
    })) << statusLine().toStdString();
    settleBackgroundWork();
    EXPECT_FALSE(statusLine().contains(QStringLiteral("needs attention"))) << statusLine().toStdString();
    // Each picture shows turned a quarter as before: the file untouched under the catalog's turn, or
    // written with the catalog's turn zeroed. None is half written.
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"}) {
        SCOPED_TRACE(name);
        const QString path = pathText(root / "Shoot" / name);
        const int catalogTurn = itemTitled(QString::fromLatin1(name))->rotationDegrees;
        const std::optional<int> tag = OrientationTag::read(path);
        ASSERT_TRUE(tag);
        if (*tag == 1) {
            EXPECT_EQ(catalogTurn, 90);
            EXPECT_EQ(testing::readFile(path), before[name]);
        } else {
            EXPECT_EQ(*tag, 6);
            EXPECT_EQ(catalogTurn, 0);
            EXPECT_FALSE(OrientationTag::verify(path, 6));
        }
    }
    EXPECT_TRUE(testing::stagingLeftovers(root / "Shoot").empty());
    // A record whose file already carries the turn is kept by the next save, which ends the journal.
    if (document().session()->hasUnsavedChanges()) {
        ASSERT_TRUE(choose(QStringLiteral("File"), QStringLiteral("Save Catalog")));
    }
    // Nothing of the journal is left, not even a copy the kill caught halfway through its writing.
    EXPECT_TRUE(waitUntil([&] { return rotationJournals().isEmpty(); })) << statusLine().toStdString();
}

// Another program put a link at c.jpg's name, to a picture outside every catalog folder: the
// review leaves c.jpg out with its reason, and the picture the link leads to keeps every byte and
// gets no backup folder beside it.
TEST_F(MaintenanceEndToEnd, WriteRotationLeavesOutALinkAtAnOriginalsNameAndNeverWritesThroughIt)
{
    workIn(folder.path());
    writeShoot(true);
    const fs::path other = root / "Elsewhere" / "other.jpg";
    writePicture(other, QColor(Qt::yellow));
    const QByteArray otherBytes = testing::readFile(pathText(other));
    fs::remove(root / "Shoot" / "c.jpg");
    fs::create_symlink(other, root / "Shoot" / "c.jpg");
    ASSERT_TRUE(openCatalog(pathText(package())));

    selectAll();
    ASSERT_TRUE(choose(QStringLiteral("Image"), QStringLiteral("Write Rotation to Originals…")));
    QWidget *shown = testing::windowTitled(QStringLiteral("Write Rotation to Originals"));
    ASSERT_TRUE(shown);
    auto *sheet = shown->findChild<WriteRotationReviewSheet *>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->writeButton()->isEnabled(); }));
    EXPECT_EQ(sheet->writeButton()->text(), QStringLiteral("Write 2 Files…"));
    QStringList labels;
    for (const QLabel *label : sheet->findChildren<QLabel *>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("The file is a symbolic link; Pondlark does not write through links.")))
        << labels.join(u'|').toStdString();
    EXPECT_FALSE(labels.contains(QStringLiteral("other.jpg"))) << labels.join(u'|').toStdString();
    sheet->writeButton()->click();
    ASSERT_TRUE(sheet->confirmation());
    for (QAbstractButton *button : sheet->confirmation()->buttons())
        if (button->text() == QStringLiteral("Write 2 Files"))
            button->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->closeButton()->isVisible() && sheet->closeButton()->isEnabled(); }));
    EXPECT_TRUE(sheet->report()->toPlainText().startsWith(QStringLiteral("Wrote 2 files.")))
        << sheet->report()->toPlainText().toStdString();
    for (const char *name : {"a.jpg", "b.jpg"})
        EXPECT_EQ(OrientationTag::read(pathText(root / "Shoot" / name)), 6) << name;
    EXPECT_EQ(testing::readFile(pathText(other)), otherBytes);
    EXPECT_EQ(OrientationTag::read(pathText(other)), 1);
    EXPECT_TRUE(fs::is_symlink(root / "Shoot" / "c.jpg"));
    // Nothing beside the link's target: no backup folder, no staged copy.
    EXPECT_EQ(QDir(pathText(root / "Elsewhere")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("other.jpg")});
    EXPECT_EQ(itemTitled(QStringLiteral("c.jpg"))->rotationDegrees, 90);
    sheet->closeButton()->click();
}

TEST_F(MaintenanceEndToEnd, DISABLED_WriteRotationUndoChild)
{
    if (!openedInKilledChild())
        GTEST_SKIP() << "runs only as the child of the kill test";
    WriteRotationReviewSheet *sheet = writeRotation();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->closeButton()->isVisible() && sheet->closeButton()->isEnabled(); }));
    sheet->closeButton()->click();
    chooseUndo();
    waitForTheKill();
}

// Edit > Undo of a Write Rotation over three files, killed once it has put back the first: the
// next open says the undo was cut short, with how many originals it put back, how many keep the
// written turn and where their backups lie, and each picture shows turned a quarter as before.
TEST_F(MaintenanceEndToEnd, AnUndoOfWriteRotationKilledHalfwayIsToldWithItsCountsAtTheNextOpen)
{
    workIn(folder.path());
    writeShoot(true);
    const QByteArray a = testing::readFile(pathText(root / "Shoot" / "a.jpg"));
    // Three files done by the run, then the first the undo puts back.
    ASSERT_TRUE(testing::runKilledChild("MaintenanceEndToEnd.DISABLED_WriteRotationUndoChild", root,
                                        WriteCheckpoint::rotationDone, 4));

    ASSERT_TRUE(openCatalog(pathText(package())));
    std::vector<fs::path> backups;
    for (const auto &entry : fs::directory_iterator(root / "Shoot" / "Pondlark Backups"))
        backups.push_back(entry.path());
    ASSERT_EQ(backups.size(), 1u);
    const QString said = QStringLiteral("the undo of the write to originals was interrupted: it put back 1 original; 2 "
                                        "keep the written turn, their backups are at ") +
                         pathText(backups[0]);
    ASSERT_TRUE(waitUntil([&] { return statusLine().contains(said); })) << statusLine().toStdString();
    settleBackgroundWork();
    EXPECT_FALSE(statusLine().contains(QStringLiteral("needs attention"))) << statusLine().toStdString();
    EXPECT_EQ(testing::readFile(pathText(root / "Shoot" / "a.jpg")), a);
    EXPECT_EQ(itemTitled(QStringLiteral("a.jpg"))->rotationDegrees, 90);
    for (const char *name : {"b.jpg", "c.jpg"}) {
        EXPECT_EQ(OrientationTag::read(pathText(root / "Shoot" / name)), 6) << name;
        EXPECT_EQ(itemTitled(QString::fromLatin1(name))->rotationDegrees, 0) << name;
        EXPECT_TRUE(fs::exists(backups[0] / name)) << name;
    }
    EXPECT_TRUE(testing::stagingLeftovers(root / "Shoot").empty());
}

TEST_F(MaintenanceEndToEnd, RenameSelectedOriginalsRenamesTheFilesAndUndoAndRedoSayWhatTheyDid)
{
    workIn(folder.path());
    writeShoot(false);
    ASSERT_TRUE(openCatalog(pathText(package())));
    renameAll();
    const QStringList renamed{"001-a.jpg", "002-b.jpg", "003-c.jpg"};
    EXPECT_EQ(shootNames(), renamed);
    EXPECT_EQ(recordedNames(), renamed);
    EXPECT_EQ(undoTitle(), QStringLiteral("Undo Rename Originals"));
    // The check of the originals each step starts ends without a word of its own.
    const auto settledOn = [&](const QStringList &names) {
        return waitUntil([&] {
            return !window->controllers().status().isWorking() && recordedNames() == names &&
                   !browser().scans().isAvailabilityRefreshing();
        });
    };
    ASSERT_TRUE(settledOn(renamed));
    settle();
    EXPECT_EQ(statusLine(), QStringLiteral("Rename Originals"));

    EXPECT_EQ(chooseUndo(), QStringLiteral("Undo Rename Originals"));
    const QStringList old{"a.jpg", "b.jpg", "c.jpg"};
    ASSERT_TRUE(settledOn(old));
    settle();
    EXPECT_EQ(statusLine(), QStringLiteral("Undid original-file rename"));
    EXPECT_EQ(shootNames(), old);
    EXPECT_TRUE(renameJournals().isEmpty());

    EXPECT_EQ(chooseRedo(), QStringLiteral("Redo Rename Originals"));
    ASSERT_TRUE(settledOn(renamed));
    settle();
    EXPECT_EQ(statusLine(), QStringLiteral("Redid original-file rename"));
    EXPECT_EQ(shootNames(), renamed);
    EXPECT_EQ(renameJournals().size(), 1) << "the redone rename waits for a save";
}

TEST_F(MaintenanceEndToEnd, DISABLED_RenameChild)
{
    if (!openedInKilledChild())
        GTEST_SKIP() << "runs only as the child of the kill test";
    renameAll();
    waitForTheKill();
}

// Killed before the save at the step: the next open puts the files back, and only then checks
// them, so that no tile says its original is missing; the status line says what the check found
// and, after it, what the recovery did, until the window has drawn that.
void MaintenanceEndToEnd::reopenAfterARenameKilledBeforeItsSave(WriteCheckpoint step, int pass)
{
    const QStringList names{"a.jpg", "b.jpg", "c.jpg"};
    const QString restored = QStringLiteral("; restored files from an interrupted unsaved rename");
    const QString checked = QStringLiteral("Checked 3 originals: 0 missing, 0 unknown");
    workIn(folder.path());
    writeShoot(false);
    ASSERT_TRUE(testing::runKilledChild("MaintenanceEndToEnd.DISABLED_RenameChild", root, step, pass));
    ASSERT_NE(shootNames(), names) << "the kill came after a file moved";

    ASSERT_TRUE(openCatalog(pathText(package())));
    ASSERT_TRUE(showsStatus([&](const QString &line) { return line == checked + restored; },
                            "the check of the files the recovery put back, then the recovery's report"));
    EXPECT_EQ(shootNames(), names);
    EXPECT_EQ(recordedNames(), names);
    EXPECT_TRUE(renameJournals().isEmpty());
    EXPECT_TRUE(browser().scans().missingOriginalFileItemIDs().empty());
    ASSERT_TRUE(grid());
    EXPECT_TRUE(grid()->state().missingOriginalItemIDs->empty()) << "a tile says \"Original missing\"";
    ASSERT_TRUE(waitUntil([&] { return statusBar()->shownStatusLine().endsWith(restored); }))
        << statusBar()->shownStatusLine().toStdString();

    // Drawn, the report gives way to the next check, which finds the same. The sidebar lists its
    // smart sets once its own build of the opened catalog is done.
    ASSERT_TRUE(waitUntil([&] { return sidebarRow(QStringLiteral("Missing Originals")) >= 0; }));
    clickSidebarRow(QStringLiteral("Missing Originals"));
    ASSERT_TRUE(showsStatus([&](const QString &line) { return line == checked; }, "the new check alone"));
    EXPECT_TRUE(browser().scans().missingOriginalFileItemIDs().empty());
}

TEST_F(MaintenanceEndToEnd, ARenameKilledHalfwayIsSettledByTheNextOpen)
{
    reopenAfterARenameKilledBeforeItsSave(WriteCheckpoint::renameFileMoving, 2);
}

TEST_F(MaintenanceEndToEnd, ARenameKilledAfterItsLastMoveIsSettledByTheNextOpen)
{
    reopenAfterARenameKilledBeforeItsSave(WriteCheckpoint::renameMovesFinished, 1);
}

} // namespace
} // namespace pondlark
