// The two originals, the catalog that records them and the journal folders of the kill tests of
// the operations on originals: a rename and a written rotation run in a child that is killed, and
// the next opens as the window makes them, with the checks every such test makes after them.
#pragma once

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
#include <set>

namespace pondlark::testing {

namespace fs = std::filesystem;

inline const char *const childTest = "OriginalOperationsKill.DISABLED_Child";
inline constexpr int catalogTurn = 90;

inline QString qPath(const fs::path &path)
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
inline void PrintTo(const Record &record, std::ostream *out)
{
    *out << record.path.toStdString() << " turned " << record.rotation << " sha256 "
         << record.sha256.toStdString();
}
using Catalog = std::map<Uuid, Record>;

struct Case {
    fs::path root;
    std::string package = "Cat.plk";
    // Below the root, where the originals lie.
    fs::path originalsFolder = "originals";

    fs::path originals() const { return root / originalsFolder; }

    OperationJournalFolders folders() const
    {
        return {qPath(root / "journals" / "renames"), qPath(root / "journals" / "rotations"),
                qPath(root / "support")};
    }
    QUrl catalogURL() const { return QUrl::fromLocalFile(qPath(root / package)); }
    BatchOriginalRenameService renames() const
    {
        return BatchOriginalRenameService(folders().renames, {}, {}, folders().rotations);
    }
    WriteRotationService rotations() const
    {
        return WriteRotationService(folders().rotations, folders().rotationBackups, folders().renames);
    }

    // The saved catalog, written whole as a save writes its package.
    void save(const Catalog &catalog) const
    {
        QSaveFile file(qPath(root / package / "records"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QTextStream out(&file);
        for (const auto &[id, record] : catalog)
            out << QString::fromStdString(id.uuidString()) << '\t' << record.rotation << '\t' << record.sha256
                << '\t' << record.path << '\n';
        out.flush();
        ASSERT_TRUE(file.commit());
    }
    Catalog saved() const
    {
        Catalog catalog;
        for (const QByteArray &line : readFile(qPath(root / package / "records")).split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() == 4)
                catalog[*Uuid::parse(fields[0].toStdString())] = {
                    QString::fromUtf8(fields[3]), fields[1].toInt(), QString::fromLatin1(fields[2])};
        }
        return catalog;
    }
};

// The originals are drawn JPEGs, IMG_ and their index; the pictures given take the first places,
// each under its own name (IMG_ and its index, with any extension).
inline Case prepare(const fs::path &root, const QString &order, std::vector<QByteArray> &originals,
                    int count = 2, const fs::path &originalsFolder = "originals",
                    const std::vector<std::pair<QString, QByteArray>> &pictures = {})
{
    Case made{root, "Cat.plk", originalsFolder};
    fs::create_directories(made.originals());
    fs::create_directories(root / "Cat.plk");
    fs::create_directories(root / "Other.plk");
    fs::create_directories(root / "other");
    Catalog catalog;
    for (int index = 0; index < count; ++index) {
        const bool given = std::size_t(index) < pictures.size();
        const QString path =
            qPath(made.originals()) + u'/' +
            (given ? pictures[std::size_t(index)].first : QStringLiteral("IMG_%1.jpg").arg(index));
        if (given)
            testing::writeFile(path, pictures[std::size_t(index)].second);
        else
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
inline void renameAndSave(const Case &at, Catalog &catalog)
{
    const BatchOriginalRenameService service = at.renames();
    std::vector<BrowserItem> items;
    for (const auto &[id, record] : catalog) {
        BrowserItem item = testing::RenameFolder::item(record.path);
        item.id = id;
        items.push_back(std::move(item));
    }
    const BatchRenamePlan executed = service.execute(
        service.makePlan(testing::renameRequest(std::move(items), QStringLiteral("r{original}"))),
        at.catalogURL());
    for (const BatchRenameReference &reference : executed.references)
        catalog[reference.itemID].path = reference.destination.toLocalFile();
    at.save(catalog);
    const auto finish = OriginalOperations(at.folders()).finishAfterSave(executed, {});
    ASSERT_FALSE(finish.renameError) << finish.renameError->toStdString();
}

// The catalog's turn written into every original, the catalog saved with the turns cleared, and
// the run's journal finished. In place, each original is overwritten as in a folder the run may
// not write.
inline void rotateAndSave(const Case &at, Catalog &catalog,
                          std::vector<WriteRotationWrittenFile> *writtenFiles = nullptr, bool inPlace = false)
{
    std::vector<WriteRotationCandidate> candidates;
    for (const auto &[id, record] : catalog) {
        candidates.push_back(testing::candidateFor(record.path, record.rotation, !inPlace));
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
    const auto finish =
        OriginalOperations(at.folders()).finishAfterSave(std::nullopt, {outcome.journalOperationID});
    ASSERT_FALSE(finish.rotationError) << finish.rotationError->toStdString();
}

// What an open did, and what the window shows of it: the status text its recoveries leave, with
// the sentences of the journals set aside that it tells and the failures it reports.
struct Opened {
    Catalog catalog;
    OriginalOperations::OpenReconciliation reconciled;
    QString shown;
};

// The next open: the engine's one reconciliation with the paths the saved catalog records, and
// the recoveries taken into the catalog as the window takes them. An open that saves writes the
// catalog and finishes as a save does; one that does not stands for an open killed before its save.
// One that settles finds nothing it cannot settle but the files expected left alone, and has the
// journals whose corrections the catalog already holds removed at once.
inline Opened openOnce(const Case &at, const QUrl &catalogURL, bool saves, bool settles,
                       const std::set<QString> &leftAlone = {})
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
    Opened opened{{}, OriginalOperations(at.folders()).reconcileAtOpen(catalogURL, recorded), {}};
    const auto &reconciled = opened.reconciled;
    if (settles) {
        EXPECT_FALSE(reconciled.renameError) << reconciled.renameError->toStdString();
        EXPECT_FALSE(reconciled.rotationError) << reconciled.rotationError->toStdString();
        for (const WriteRotationRecovery &recovery : reconciled.rotations) {
            EXPECT_TRUE(recovery.forOpenedCatalog);
            for (const WriteRotationRecovery::Damaged &damaged : recovery.damaged) {
                EXPECT_TRUE(leftAlone.contains(damaged.filePath)) << recovery.leftAloneText().toStdString();
            }
        }
    }
    applyWriteRotationRecoveries(reconciled.rotations, browser, *session, status, at.folders());
    opened.shown = status.statusText();
    if (reconciled.renameError)
        opened.shown += QStringLiteral("; ") + *reconciled.renameError;
    if (reconciled.rotationError)
        opened.shown += QStringLiteral("; ") + *reconciled.rotationError;
    for (const OriginalOperations::UntoldJournal &journal : reconciled.untold)
        if (!opened.shown.contains(journal.path))
            opened.shown += QStringLiteral("; ") + journal.sentence();
    // A journal whose corrections this catalog already holds goes at once; the others wait for
    // the save.
    if (settles) {
        EXPECT_TRUE(testing::waitUntil([&] {
            return OriginalOperations(at.folders()).pending().journals.size() <=
                   session->pendingWriteRotationJournalIDs().size();
        }));
    }
    for (const BrowserItem &item : session->items())
        catalog[item.id] = {item.fileURL->toLocalFile(), int(item.rotationDegrees),
                            item.originalContentSHA256.value_or(QString())};
    if (saves) {
        at.save(catalog);
        const auto finish = OriginalOperations(at.folders())
                                .finishAfterSave(std::nullopt, session->pendingWriteRotationJournalIDs());
        EXPECT_FALSE(finish.rotationError) << finish.rotationError->toStdString();
    }
    opened.catalog = catalog;
    return opened;
}

inline Catalog openCatalog(const Case &at, const QUrl &catalogURL, bool saves = true)
{
    return openOnce(at, catalogURL, saves, true).catalog;
}

// The open that settles the kill's journals is itself killed before it saves; the open after it
// settles them again.
inline Catalog openAfterAnUnsavedOpen(const Case &at)
{
    openCatalog(at, at.catalogURL(), false);
    return openCatalog(at, at.catalogURL());
}

inline bool hasOwnLeftovers(const fs::path &folder)
{
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".pondlark-"))
            return true;
    return false;
}

// Every original at its recorded path, showing its catalog turn once: carried by the file or by
// the record, never by both or neither. A file left alone keeps its record as it was, its turn
// and no hash, and the copies left beside it are for the caller to find named.
inline void expectWholeOriginals(const Case &at, const Catalog &catalog,
                                 const std::vector<QByteArray> &originals,
                                 const std::set<QString> &leftAlone = {})
{
    ASSERT_EQ(catalog.size(), originals.size());
    for (const auto &[id, record] : catalog) {
        if (leftAlone.contains(record.path)) {
            EXPECT_EQ(record, (Record{record.path, catalogTurn, {}}));
            continue;
        }
        const QByteArray bytes = readFile(record.path);
        const int index = QFileInfo(record.path).completeBaseName().back().digitValue();
        ASSERT_TRUE(index >= 0 && std::size_t(index) < originals.size()) << record.path.toStdString();
        if (record.rotation == catalogTurn) {
            EXPECT_EQ(bytes, originals[std::size_t(index)]) << record.path.toStdString();
        } else {
            EXPECT_EQ(record.rotation, 0);
            EXPECT_EQ(OrientationTag::read(record.path), 6) << record.path.toStdString();
            EXPECT_EQ(testing::codedPictureOf(record.path, bytes),
                      testing::codedPictureOf(record.path, originals[std::size_t(index)]));
            EXPECT_FALSE(record.sha256.isEmpty()) << record.path.toStdString();
        }
        // A record that knows a hash knows the file's own.
        if (!record.sha256.isEmpty()) {
            EXPECT_EQ(record.sha256, WriteRotationService::sha256OfFile(record.path))
                << record.path.toStdString();
        }
    }
    if (leftAlone.empty()) {
        EXPECT_FALSE(hasOwnLeftovers(at.originals()));
    }
    const OriginalOperations::Listing left = OriginalOperations(at.folders()).pending();
    EXPECT_TRUE(left.journals.empty());
    EXPECT_TRUE(left.unreadable.empty());
}

// Work in another catalog on other files goes ahead whatever this catalog left pending.
inline void expectOtherCatalogRenames(const Case &at)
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
inline const std::vector<Kill> renameKills{
    {WriteCheckpoint::renameJournalWritten, 1},  {WriteCheckpoint::renameFileMoving, 2},
    {WriteCheckpoint::renameFileMoving, 3},      {WriteCheckpoint::renameMovesFinished, 1},
    {WriteCheckpoint::renameJournalRemoving, 1},
};
inline const std::vector<Kill> rotationKills{
    {WriteCheckpoint::rotationJournalWritten, 1}, {WriteCheckpoint::rotationBackedUp, 2},
    {WriteCheckpoint::rotationStagedCopying, 1},  {WriteCheckpoint::rotationReplacing, 1},
    {WriteCheckpoint::rotationReplaced, 2},       {WriteCheckpoint::rotationDone, 1},
    {WriteCheckpoint::rotationDone, 2},           {WriteCheckpoint::rotationFinalJournal, 1},
};

} // namespace pondlark::testing
