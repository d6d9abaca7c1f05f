// A rename and a written rotation of the same two originals, one after the other in both orders,
// each followed by the catalog's save and its finish, killed with SIGKILL at every step of both.
// Before the next open a rename in another catalog is never refused; after it every original is
// whole at the path the saved catalog records, carrying its turn exactly when the catalog no
// longer does, its record holding the file's hash, and no journal, staged copy or temporary name
// is left once the open's corrections are saved, also when the open that made them was killed
// before it saved. A package moved after a kill finds its journals at its new place.
#include "RenameFixture.h"
#include "WriteRotationFixture.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "maintenance/OriginalOperations.h"
#include "maintenance/WriteRotationCatalog.h"
#include "support/KilledChild.h"
#include "support/WaitUntil.h"

#include <QSaveFile>
#include <QTextStream>

#include <filesystem>
#include <map>

namespace pondlark {
namespace {

namespace fs = std::filesystem;
using testing::readFile;

const char *const childTest = "OriginalOperationsKill.DISABLED_Child";
constexpr int catalogTurn = 90;

QString qPath(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

// What the catalog's package records of one item: where its original is, the turn it shows and
// the hash of the file it knows (none before a write).
struct Record {
    QString path;
    int rotation = catalogTurn;
    QString sha256;
    friend bool operator==(const Record &, const Record &) = default;
};
using Catalog = std::map<Uuid, Record>;

struct Case {
    fs::path root;
    std::string package = "Cat.plk";

    OperationJournalFolders folders() const
    {
        return {qPath(root / "journals" / "renames"), qPath(root / "journals" / "rotations")};
    }
    QUrl catalogURL() const { return QUrl::fromLocalFile(qPath(root / package)); }
    BatchOriginalRenameService renames() const
    {
        return BatchOriginalRenameService(folders().renames, {}, {}, folders().rotations);
    }
    WriteRotationService rotations() const
    {
        return WriteRotationService(folders().rotations, qPath(root / "support"), folders().renames);
    }

    // The saved catalog, written whole as a save writes its package.
    void save(const Catalog &catalog) const
    {
        QSaveFile file(qPath(root / package / "records"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QTextStream out(&file);
        for (const auto &[id, record] : catalog)
            out << QString::fromStdString(id.uuidString()) << '\t' << record.rotation << '\t' << record.sha256 << '\t'
                << record.path << '\n';
        out.flush();
        ASSERT_TRUE(file.commit());
    }
    Catalog saved() const
    {
        Catalog catalog;
        for (const QByteArray &line : readFile(qPath(root / package / "records")).split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() == 4)
                catalog[*Uuid::parse(fields[0].toStdString())] = {QString::fromUtf8(fields[3]), fields[1].toInt(),
                                                                  QString::fromLatin1(fields[2])};
        }
        return catalog;
    }
};

Case prepare(const fs::path &root, const QString &order, std::vector<QByteArray> &originals, int count = 2)
{
    Case made{root};
    fs::create_directories(root / "originals");
    fs::create_directories(root / "Cat.plk");
    fs::create_directories(root / "Other.plk");
    fs::create_directories(root / "other");
    Catalog catalog;
    for (int index = 0; index < count; ++index) {
        const QString path = qPath(root / "originals") + QStringLiteral("/IMG_%1.jpg").arg(index);
        testing::writeTaggedPicture(path, 1, "JPEG", index);
        originals.push_back(readFile(path));
        catalog[Uuid::random()] = {path, catalogTurn, {}};
    }
    testing::writeFile(qPath(root / "other" / "x.jpg"), "another catalog's original");
    testing::writeFile(qPath(root / "order"), order.toUtf8());
    made.save(catalog);
    return made;
}

// The rename of every original, the catalog saved with the new paths, and the rename finished.
void renameAndSave(const Case &at, Catalog &catalog)
{
    const BatchOriginalRenameService service = at.renames();
    std::vector<BrowserItem> items;
    for (const auto &[id, record] : catalog) {
        BrowserItem item = testing::RenameFolder::item(record.path);
        item.id = id;
        items.push_back(std::move(item));
    }
    const BatchRenamePlan executed =
        service.execute(service.makePlan(testing::renameRequest(std::move(items), QStringLiteral("r{original}"))),
                        at.catalogURL());
    for (const BatchRenameReference &reference : executed.references)
        catalog[reference.itemID].path = reference.destination.toLocalFile();
    at.save(catalog);
    const auto finish = OriginalOperations(at.folders()).finishAfterSave(executed, {});
    ASSERT_FALSE(finish.renameError) << finish.renameError->toStdString();
}

// The catalog's turn written into every original, the catalog saved with the turns cleared, and
// the run's journal finished.
void rotateAndSave(const Case &at, Catalog &catalog, std::vector<WriteRotationWrittenFile> *writtenFiles = nullptr)
{
    std::vector<WriteRotationCandidate> candidates;
    for (const auto &[id, record] : catalog) {
        candidates.push_back(testing::candidateFor(record.path, record.rotation));
        candidates.back().itemID = id;
    }
    WriteRotationService service = at.rotations();
    WriteRotationService::RunOptions options;
    options.backupFolderName = QStringLiteral("20240305T141502");
    options.catalogURL = at.catalogURL();
    options.maxConcurrentFiles = 1; // one order of steps, so each kill lands where it is meant to
    const WriteRotationOutcome outcome = service.write(candidates, options);
    ASSERT_FALSE(outcome.failure);
    for (const WriteRotationWrittenFile &written : outcome.written) {
        catalog[written.itemID].rotation = 0;
        catalog[written.itemID].sha256 = written.sha256;
    }
    if (writtenFiles)
        *writtenFiles = outcome.written;
    at.save(catalog);
    const auto finish = OriginalOperations(at.folders()).finishAfterSave(std::nullopt, {outcome.journalOperationID});
    ASSERT_FALSE(finish.rotationError) << finish.rotationError->toStdString();
}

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
    } else if (order == "rotation undone") {
        // The undo runs before the next save: the saved catalog still shows no turn.
        std::vector<WriteRotationWrittenFile> written;
        rotateAndSave(at, catalog, &written);
        const auto undone = at.rotations().undoWrite(written, Uuid::random(), at.catalogURL());
        ASSERT_FALSE(undone.failure);
        ASSERT_EQ(undone.restored.size(), 2u);
    } else {
        rotateAndSave(at, catalog);
        renameAndSave(at, catalog);
    }
}

// The next open: the engine's one reconciliation with the paths the saved catalog records, and
// the recoveries taken into the catalog as the window takes them. An open that saves writes the
// catalog and finishes as a save does; one that does not stands for an open killed before its save.
Catalog openCatalog(const Case &at, const QUrl &catalogURL, bool saves = true)
{
    Catalog catalog = at.saved();
    std::unordered_map<Uuid, QUrl> recorded;
    std::vector<BrowserItem> items;
    for (const auto &[id, record] : catalog) {
        recorded.emplace(id, QUrl::fromLocalFile(record.path));
        BrowserItem item = testing::RenameFolder::item(record.path);
        item.id = id;
        item.rotationDegrees = record.rotation;
        if (!record.sha256.isEmpty())
            item.originalContentSHA256 = record.sha256;
        items.push_back(std::move(item));
    }
    WindowStatusModel status;
    auto session = std::make_shared<CatalogDocumentSession>();
    session->setItems(std::move(items));
    CatalogBrowserModel browser(status, *session);
    const auto reconciled = OriginalOperations(at.folders()).reconcileAtOpen(catalogURL, recorded);
    EXPECT_FALSE(reconciled.renameError) << reconciled.renameError->toStdString();
    EXPECT_FALSE(reconciled.rotationError) << reconciled.rotationError->toStdString();
    for (const WriteRotationRecovery &recovery : reconciled.rotations) {
        EXPECT_TRUE(recovery.forOpenedCatalog);
        EXPECT_TRUE(recovery.damaged.empty());
    }
    applyWriteRotationRecoveries(reconciled.rotations, browser, *session, status, at.folders());
    // A journal whose corrections this catalog already holds goes at once; the others wait for
    // the save.
    EXPECT_TRUE(testing::waitUntil([&] {
        return OriginalOperations(at.folders()).pending().journals.size() <=
               session->pendingWriteRotationJournalIDs().size();
    }));
    for (const BrowserItem &item : session->items())
        catalog[item.id] = {item.fileURL->toLocalFile(), int(item.rotationDegrees),
                            item.originalContentSHA256.value_or(QString())};
    if (saves) {
        at.save(catalog);
        const auto finish =
            OriginalOperations(at.folders()).finishAfterSave(std::nullopt, session->pendingWriteRotationJournalIDs());
        EXPECT_FALSE(finish.rotationError) << finish.rotationError->toStdString();
    }
    return catalog;
}

// The open that settles the kill's journals is itself killed before it saves; the open after it
// settles them again.
Catalog openAfterAnUnsavedOpen(const Case &at)
{
    openCatalog(at, at.catalogURL(), false);
    return openCatalog(at, at.catalogURL());
}

bool hasOwnLeftovers(const fs::path &folder)
{
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".pondlark-"))
            return true;
    return false;
}

// Every original at its recorded path, showing its catalog turn once: carried by the file or by
// the record, never by both or neither.
void expectWholeOriginals(const Case &at, const Catalog &catalog, const std::vector<QByteArray> &originals)
{
    ASSERT_EQ(catalog.size(), originals.size());
    for (const auto &[id, record] : catalog) {
        const QByteArray bytes = readFile(record.path);
        const int index = QFileInfo(record.path).completeBaseName().back().digitValue();
        ASSERT_TRUE(index >= 0 && std::size_t(index) < originals.size()) << record.path.toStdString();
        if (record.rotation == catalogTurn) {
            EXPECT_EQ(bytes, originals[std::size_t(index)]) << record.path.toStdString();
        } else {
            EXPECT_EQ(record.rotation, 0);
            EXPECT_EQ(OrientationTag::read(record.path), 6) << record.path.toStdString();
            EXPECT_EQ(testing::jpegScanData(bytes), testing::jpegScanData(originals[std::size_t(index)]));
            EXPECT_FALSE(record.sha256.isEmpty()) << record.path.toStdString();
        }
        // A record that knows a hash knows the file's own.
        if (!record.sha256.isEmpty()) {
            EXPECT_EQ(record.sha256, WriteRotationService::sha256OfFile(record.path)) << record.path.toStdString();
        }
    }
    EXPECT_FALSE(hasOwnLeftovers(at.root / "originals"));
    const OriginalOperations::Listing left = OriginalOperations(at.folders()).pending();
    EXPECT_TRUE(left.journals.empty());
    EXPECT_TRUE(left.unreadable.empty());
}

// Work in another catalog on other files goes ahead whatever this catalog left pending.
void expectOtherCatalogRenames(const Case &at)
{
    const BatchOriginalRenameService service = at.renames();
    const BatchRenamePlan plan = service.makePlan(testing::renameRequest(
        {testing::RenameFolder::item(qPath(at.root / "other" / "x.jpg"))}, QStringLiteral("y")));
    const BatchRenamePlan executed = service.execute(plan, QUrl::fromLocalFile(qPath(at.root / "Other.plk")));
    EXPECT_EQ(readFile(qPath(at.root / "other" / "y.jpg")), "another catalog's original");
    service.finalize(executed);
}

struct Kill {
    WriteCheckpoint step;
    int pass;
};

// Every journal step of both, and the moves on either side of the rename's two phases.
const std::vector<Kill> renameKills{
    {WriteCheckpoint::renameJournalWritten, 1}, {WriteCheckpoint::renameFileMoving, 2},
    {WriteCheckpoint::renameFileMoving, 3},     {WriteCheckpoint::renameMovesFinished, 1},
    {WriteCheckpoint::renameJournalRemoving, 1},
};
const std::vector<Kill> rotationKills{
    {WriteCheckpoint::rotationJournalWritten, 1}, {WriteCheckpoint::rotationBackedUp, 2},
    {WriteCheckpoint::rotationStagedCopying, 1},  {WriteCheckpoint::rotationReplacing, 1},
    {WriteCheckpoint::rotationReplaced, 2},       {WriteCheckpoint::rotationDone, 1},
    {WriteCheckpoint::rotationDone, 2},           {WriteCheckpoint::rotationFinalJournal, 1},
};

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
