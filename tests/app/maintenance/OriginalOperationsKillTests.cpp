// A rename and a written rotation of the same two originals, one after the other in both orders,
// each followed by the catalog's save and its finish, killed with SIGKILL at every step of both.
// Before the next open a rename in another catalog is never refused; after it every original is
// whole at the path the saved catalog records, carrying its turn exactly when the catalog no
// longer does, its record holding the file's hash, and no journal, staged copy or temporary name
// is left once the open's corrections are saved, also when the open that made them was killed
// before it saved. A package moved after a kill finds its journals at its new place.
#include "OriginalOperationsKillFixture.h"

#include <unistd.h>

namespace pondlark {
namespace {

using namespace testing;

TEST(OriginalOperationsKill, DISABLED_Child)
{
    const QString folder = testing::killedChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of the kill test";
    const Case at{folder.toStdString()};
    Catalog catalog = at.saved();
    const QByteArray order = readFile(qPath(at.root / "order"));
    if (order == "rename first") {
        renameAndSave(at, catalog);
        rotateAndSave(at, catalog);
    } else if (order.startsWith("rotation") && order.endsWith("undone")) {
        // The undo runs before the next save: the saved catalog still shows no turn.
        const bool inPlace = order.contains("in place");
        std::vector<WriteRotationWrittenFile> written;
        rotateAndSave(at, catalog, &written, inPlace);
        // A second name of each written file has the undo overwrite it in place too.
        for (const WriteRotationWrittenFile &file : written)
            if (inPlace) {
                const QFileInfo info(file.filePath);
                const QString second = info.absolutePath() + QStringLiteral("/second ") + info.fileName();
                ASSERT_EQ(::link(QFile::encodeName(file.filePath).constData(),
                                 QFile::encodeName(second).constData()),
                          0);
            }
        const auto undone = at.rotations().undoWrite(written, Uuid::random(), at.catalogURL());
        ASSERT_FALSE(undone.failure);
        ASSERT_EQ(undone.restored.size(), written.size());
    } else if (order == "rotation in place") {
        rotateAndSave(at, catalog, nullptr, true);
    } else {
        rotateAndSave(at, catalog);
        renameAndSave(at, catalog);
    }
}

TEST(OriginalOperationsKill, EveryStepOfARenameAndARotationOfTheSameFilesIsSettledAtTheNextOpen)
{
    std::vector<Kill> kills = renameKills;
    kills.insert(kills.end(), rotationKills.begin(), rotationKills.end());
    for (const QString &order : {QStringLiteral("rename first"), QStringLiteral("rotation first")}) {
        for (const Kill &kill : kills) {
            SCOPED_TRACE(::testing::Message()
                         << order.toStdString() << ", step " << int(kill.step) << " pass " << kill.pass);
            testing::TemporaryDirectory folder;
            std::vector<QByteArray> originals;
            const Case at = prepare(folder.path(), order, originals);
            ASSERT_TRUE(testing::runKilledChild(childTest, folder.path(), kill.step, kill.pass));

            expectOtherCatalogRenames(at);
            const Catalog opened = openAfterAnUnsavedOpen(at);
            expectWholeOriginals(at, opened, originals);
            // A second open finds nothing left to do.
            EXPECT_EQ(openCatalog(at, at.catalogURL()), opened);
        }
    }
}

// Three originals, so that a rotation's batch records the files after its first replacing
// together: killed with some of them replaced and the others not, before and after a rename.
TEST(OriginalOperationsKill, ABatchRecordedReplacingWithSomeFilesReplacedIsSettledAtTheNextOpen)
{
    for (const QString &order : {QStringLiteral("rename first"), QStringLiteral("rotation first")}) {
        for (const Kill &kill : {Kill{WriteCheckpoint::rotationReplaced, 2}, Kill{WriteCheckpoint::rotationReplacing, 3}}) {
            SCOPED_TRACE(::testing::Message()
                         << order.toStdString() << ", step " << int(kill.step) << " pass " << kill.pass);
            testing::TemporaryDirectory folder;
            std::vector<QByteArray> originals;
            const Case at = prepare(folder.path(), order, originals, 3);
            ASSERT_TRUE(testing::runKilledChild(childTest, folder.path(), kill.step, kill.pass));

            expectOtherCatalogRenames(at);
            const Catalog opened = openAfterAnUnsavedOpen(at);
            expectWholeOriginals(at, opened, originals);
            EXPECT_EQ(openCatalog(at, at.catalogURL()), opened);
        }
    }
}

// The undo of a saved run, killed at each of its steps: the next open finishes what it began, so
// that every original is back with its record's turn, or still written with none.
TEST(OriginalOperationsKill, EveryStepOfAnUndoOfWrittenRotationIsSettledAtTheNextOpen)
{
    // The run passes each step once per file first; the undo's passes follow.
    const std::vector<Kill> kills{
        {WriteCheckpoint::rotationJournalWritten, 2}, {WriteCheckpoint::rotationStagedCopying, 3},
        {WriteCheckpoint::rotationReplacing, 3},      {WriteCheckpoint::rotationReplacing, 4},
        {WriteCheckpoint::rotationReplaced, 4},       {WriteCheckpoint::rotationDone, 3},
        {WriteCheckpoint::rotationDone, 4},
        {WriteCheckpoint::rotationFinalJournal, 2},
    };
    for (const Kill &kill : kills) {
        SCOPED_TRACE(::testing::Message() << "step " << int(kill.step) << " pass " << kill.pass);
        testing::TemporaryDirectory folder;
        std::vector<QByteArray> originals;
        const Case at = prepare(folder.path(), QStringLiteral("rotation undone"), originals);
        ASSERT_TRUE(testing::runKilledChild(childTest, folder.path(), kill.step, kill.pass));
        expectOtherCatalogRenames(at);
        expectWholeOriginals(at, openAfterAnUnsavedOpen(at), originals);
    }
}

TEST(OriginalOperationsKill, AMovedPackageFindsItsJournalsAtItsNewPlace)
{
    // Killed with the rename's files moved and its save not made, and killed with the rotation's
    // files written and its save not made; the package is moved before it opens again.
    for (const auto &[order, kill] :
         {std::pair{QStringLiteral("rename first"), Kill{WriteCheckpoint::renameMovesFinished, 1}},
          std::pair{QStringLiteral("rotation first"), Kill{WriteCheckpoint::rotationFinalJournal, 1}}}) {
        SCOPED_TRACE(order.toStdString());
        testing::TemporaryDirectory folder;
        std::vector<QByteArray> originals;
        const Case at = prepare(folder.path(), order, originals);
        ASSERT_TRUE(testing::runKilledChild(childTest, folder.path(), kill.step, kill.pass));
        ASSERT_EQ(OriginalOperations(at.folders()).pending().journals.size(), 1u);

        fs::rename(folder / "Cat.plk", folder / "Moved.plk");
        const Case moved{folder.path(), "Moved.plk"};
        expectOtherCatalogRenames(moved);
        expectWholeOriginals(moved, openCatalog(moved, moved.catalogURL()), originals);
    }
}

} // namespace
} // namespace pondlark
