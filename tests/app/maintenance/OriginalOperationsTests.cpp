// The one check before an operation on originals starts: a rename waiting for its catalog's save
// refuses a rotation of its files (saying to save first) and other work in its catalog, and
// never work in another catalog on other files; a journal that cannot be read refuses all. And
// what the opens after tell of a journal set aside, whatever became of its note.
#include "RenameFixture.h"
#include "WriteRotationFixture.h"

#include "maintenance/OriginalOperations.h"

#include <QRegularExpression>

#include <functional>

namespace pondlark {
namespace {

using testing::failureOf;

class OriginalOperationsCheck : public ::testing::Test {
protected:
    QString qPath(const std::filesystem::path &path) const { return QString::fromStdString(path.string()); }
    OperationJournalFolders folders() const { return {qPath(root / "renames"), qPath(root / "rotations")}; }
    BatchOriginalRenameService renames() const
    {
        return BatchOriginalRenameService(folders().renames, {}, {}, folders().rotations);
    }
    WriteRotationService rotations() const
    {
        return WriteRotationService(folders().rotations, qPath(root / "support"), folders().renames);
    }
    QUrl catalog(const char *name) const
    {
        std::filesystem::create_directories(root / name);
        return QUrl::fromLocalFile(qPath(root / name));
    }
    QString picture(const char *name) const
    {
        std::filesystem::create_directories(root / "originals");
        const QString path = qPath(root / "originals" / name);
        testing::writeTaggedPicture(path, 1);
        return path;
    }
    BatchRenamePlan rename(const QString &path, const char *newName, const std::optional<QUrl> &catalogURL) const
    {
        const BatchOriginalRenameService service = renames();
        return service.execute(
            service.makePlan(testing::renameRequest({testing::RenameFolder::item(path)}, QString::fromUtf8(newName))),
            catalogURL);
    }
    WriteRotationOutcome rotate(const QString &path, const QUrl &catalogURL) const
    {
        WriteRotationService::RunOptions options;
        options.backupFolderName = QStringLiteral("20240305T141502");
        options.catalogURL = catalogURL;
        WriteRotationService service = rotations();
        return service.write({testing::candidateFor(path, 90)}, options);
    }

    testing::TemporaryDirectory root;
};

TEST_F(OriginalOperationsCheck, APendingRenameRefusesOnlyItsFilesAndItsCatalog)
{
    const QUrl main = catalog("Main.plk");
    const QUrl other = catalog("Other.plk");
    const QString a = picture("a.jpg");
    const QString b = picture("b.jpg");
    const QString c = picture("c.jpg");
    const BatchRenamePlan pending = rename(a, "renamed", main);
    const QString journal = renames().journalURL(*pending.journalOperationID).toLocalFile();
    const QString renamed = QFileInfo(a).absolutePath() + QStringLiteral("/renamed.jpg");

    // Written over the renamed, unsaved original the rotation would strand the rename: refused,
    // saying what to do, with nothing touched.
    EXPECT_EQ(failureOf([&] { rotate(renamed, other); }),
              "A rename of these originals waits for its catalog to be saved; save Main.plk first: " + journal);
    EXPECT_EQ(failureOf([&] { rotate(b, main); }),
              "A rename of these originals waits for its catalog to be saved; save Main.plk first: " + journal);
    EXPECT_EQ(failureOf([&] { rename(b, "second", main); }),
              "An unfinished rename must be recovered first: " + journal + "; saving or opening the catalog " +
                  main.toLocalFile() + " settles it");
    EXPECT_EQ(OriginalOperations(folders()).pending().journals.size(), 1u);
    EXPECT_EQ(OrientationTag::read(renamed), 1);

    // Another catalog's work on other files goes ahead, and its rotation waits in turn only for
    // its own files and catalog.
    const WriteRotationOutcome written = rotate(b, other);
    ASSERT_EQ(written.written.size(), 1u);
    const QUrl third = catalog("Third.plk");
    EXPECT_EQ(failureOf([&] { rename(b, "third", third); }),
              "A write of rotation to these originals waits for its catalog to be saved; save Other.plk first: " +
                  rotations().journalPath(written.journalOperationID));
    const BatchRenamePlan elsewhere = rename(c, "elsewhere", third);

    // Each save settles its own.
    const OriginalOperations engine(folders());
    EXPECT_TRUE(engine.finishAfterSave(pending, {}).renameFinalized);
    EXPECT_TRUE(engine.finishAfterSave(elsewhere, {}).renameFinalized);
    EXPECT_FALSE(engine.finishAfterSave(std::nullopt, {written.journalOperationID}).rotationError);
    EXPECT_TRUE(engine.pending().journals.empty());
    EXPECT_EQ(rotate(renamed, main).written.size(), 1u);
}

// A rotation journal a recovery kept for its files (their folder away or not writable) holds
// nothing of its catalog: it refuses a rename of its own files only, saying which open settles it.
TEST_F(OriginalOperationsCheck, ARotationThatWaitsForItsFilesRefusesOnlyThem)
{
    const QUrl main = catalog("Main.plk");
    const QString a = picture("a.jpg");
    const QString b = picture("b.jpg");
    const WriteRotationOutcome written = rotate(a, main);
    const QString journalPath = rotations().journalPath(written.journalOperationID);
    WriteRotationJournal kept = rotations().readJournal(journalPath);
    kept.waitsForFiles = true;
    rotations().writeJournal(kept, journalPath);

    EXPECT_EQ(failureOf([&] { rename(a, "renamed", main); }),
              "A write of rotation to these originals waits for their folders: " + journalPath +
                  "; the next open of a catalog that can reach and write " + QFileInfo(a).absolutePath() +
                  " settles it");
    EXPECT_TRUE(QFileInfo::exists(a));
    const BatchRenamePlan other = rename(b, "other", main);
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(b).absolutePath() + QStringLiteral("/other.jpg")));
    renames().finalize(other);
}

// With renames of two catalogs pending, a close without saving puts back its own, and an open
// reconciles only its own.
TEST_F(OriginalOperationsCheck, EachCatalogSettlesOnlyItsOwnPendingRename)
{
    const QUrl first = catalog("First.plk");
    const QUrl second = catalog("Second.plk");
    const QString a = picture("a.jpg");
    const QString b = picture("b.jpg");
    const BatchRenamePlan renamedA = rename(a, "renamedA", first);
    const BatchRenamePlan renamedB = rename(b, "renamedB", second);

    EXPECT_TRUE(renames().recoverInterrupted(renamedB.journalOperationID));
    EXPECT_TRUE(QFileInfo::exists(b));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(a).absolutePath() + QStringLiteral("/a.jpg")));
    EXPECT_FALSE(renames().recoverInterrupted(renamedB.journalOperationID));

    // The first catalog's saved records still name a.jpg: its open puts the file back.
    const auto reconciled = OriginalOperations(folders()).reconcileAtOpen(
        first, {{renamedA.references[0].itemID, QUrl::fromLocalFile(a)}});
    EXPECT_EQ(reconciled.rename, BatchOriginalRenameService::ReconciliationResult::restoredOldPaths);
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_TRUE(OriginalOperations(folders()).pending().journals.empty());
}

TEST_F(OriginalOperationsCheck, AJournalThatCannotBeReadOrNamesNoCatalogRefusesEverything)
{
    const QUrl main = catalog("Main.plk");
    const QString a = picture("a.jpg");
    const BatchRenamePlan unnamed = rename(a, "renamed", std::nullopt);
    const QString journal = renames().journalURL(*unnamed.journalOperationID).toLocalFile();
    EXPECT_EQ(failureOf([&] { rotate(picture("b.jpg"), main); }),
              "A rename of these originals waits for its catalog to be saved; save the catalog first: " + journal);
    renames().finalize(unnamed);

    std::filesystem::create_directories(root / "rotations");
    const QString damaged = folders().rotations + QStringLiteral("/write-rotation-A.json");
    testing::writeFile(damaged, "{");
    EXPECT_EQ(failureOf([&] { rename(picture("c.jpg"), "x", main); }),
              "An unfinished write to originals must be recovered first: " + damaged);

    // Said once, and of its own kind.
    ASSERT_TRUE(QFile::remove(damaged));
    const QString unreadableRename = folders().renames + QStringLiteral("/batch-original-rename-0.json");
    testing::writeFile(unreadableRename, "{");
    const auto refusal = OriginalOperations(folders()).refusal({}, OperationCatalog::at(main));
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->unreadableText(), "An earlier rename of originals cannot be read: " + unreadableRename +
                                             "; the next open of a catalog sets it aside.");
}

// Such journals are no catalog's to open: the next open of any catalog puts back what one that
// reads holds, names once one that does not, and sets it aside, so that neither holds work back.
TEST_F(OriginalOperationsCheck, AnOpenSettlesOnceTheRenameJournalsNoCatalogClaims)
{
    const QUrl main = catalog("Main.plk");
    const QString a = picture("a.jpg");
    const BatchRenamePlan unnamed = rename(a, "renamed", std::nullopt);
    const QString journal = renames().journalURL(*unnamed.journalOperationID).toLocalFile();
    EXPECT_EQ(failureOf([&] { rename(picture("c.jpg"), "x", main); }),
              "An unfinished rename must be recovered first: " + journal + "; opening a catalog settles it");
    const QString damaged = folders().renames + QStringLiteral("/batch-original-rename-0.json");
    testing::writeFile(damaged, "{");

    const OriginalOperations engine(folders());
    const auto first = engine.reconcileAtOpen(main, {});
    ASSERT_TRUE(first.renameError);
    EXPECT_TRUE(first.renameError->startsWith("The rename recovery journal is invalid: ")) << first.renameError->toStdString();
    EXPECT_TRUE(first.renameError->endsWith("; its journal, set aside, holds no rename back: " +
                                            testing::setAsidePath(damaged)));
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_TRUE(engine.pending().journals.empty());
    EXPECT_TRUE(engine.pending().unreadable.empty());
    EXPECT_FALSE(engine.reconcileAtOpen(main, {}).renameError);
    EXPECT_TRUE(rename(picture("c.jpg"), "x", main).journalOperationID);
}

// The file system gives a freed inode number to the next new file: a pending journal whose file
// had the number does not hold back work in another catalog on the new file, which was born
// later. Only a journal that recorded no birth time is taken at its number, as before.
TEST_F(OriginalOperationsCheck, APendingJournalDoesNotRefuseANewFileGivenANumberItsFileHad)
{
    const QUrl main = catalog("Main.plk");
    const QUrl other = catalog("Other.plk");
    const QString y = picture("y.jpg");
    const std::optional<FileIdentity> unrelated = FileIdentity::of(y);
    ASSERT_TRUE(unrelated);
    if (!unrelated->birthTime && !unrelated->generation)
        GTEST_SKIP() << "the file system records neither birth times nor generations";
    for (const bool isRename : {true, false}) {
        SCOPED_TRACE(isRename ? "a pending rename" : "a pending rotation");
        const QString a = picture(isRename ? "a.jpg" : "b.jpg");
        const std::optional<FileIdentity> before = FileIdentity::of(a);
        QString journal;
        if (isRename) {
            journal = renames().journalURL(*rename(a, "renamed", main).journalOperationID).toLocalFile();
        } else {
            const WriteRotationOutcome written = rotate(a, main);
            ASSERT_EQ(written.written.size(), 1u);
            journal = rotations().journalPath(written.journalOperationID);
        }
        // The journal's file as if it had been deleted and y.jpg had taken its number.
        const QByteArray text = testing::readFile(journal);
        const QByteArray recorded = "\"inode\" : " + QByteArray::number(qulonglong(before->inode));
        ASSERT_TRUE(text.contains(recorded));
        QByteArray taken = text;
        taken.replace(recorded, "\"inode\" : " + QByteArray::number(qulonglong(unrelated->inode)));
        testing::writeFile(journal, taken);
        const BatchRenamePlan elsewhere = rename(y, "z", other);
        renames().finalize(elsewhere);
        ASSERT_TRUE(QFile::rename(QFileInfo(y).absolutePath() + QStringLiteral("/z.jpg"), y));

        // Without what tells the two apart, the number is all there is.
        QString unknown = QString::fromUtf8(taken);
        unknown.replace(QRegularExpression(QStringLiteral("\"(birthTime|generation)\" : [0-9]+,\\s*")), QString());
        testing::writeFile(journal, unknown.toUtf8());
        EXPECT_TRUE(failureOf([&] { rename(y, "z", other); }).contains(journal));
        ASSERT_TRUE(QFile::remove(journal));
    }
}

// Away is one rule for every journal: a folder on the file system its files were recorded on is
// there; another one (an empty mount point is its parent's) is away, unless the folder holds the
// journal's files, found by inode and birth time, as after a remount that nothing names.
TEST_F(OriginalOperationsCheck, AFolderIsAwayOnlyWhereNoneOfTheJournalsFilesIsThere)
{
    const QString path = picture("a.jpg");
    const std::optional<FileIdentity> identity = FileIdentity::of(path);
    ASSERT_TRUE(identity);
    if (!identity->birthTime && !identity->generation)
        GTEST_SKIP() << "the file system records neither birth times nor generations";
    const QString folder = qPath(root / "originals");
    FileIdentity remountedUnnamed = *identity;
    remountedUnnamed.device += 1;
    remountedUnnamed.fileSystem.reset();
    FileIdentity otherDisk = *identity;
    otherDisk.device += 1;
    otherDisk.fileSystem = QStringLiteral("uuid:00000000000000000000000000000001");
    FileIdentity fileSystemRenamed = otherDisk;
    otherDisk.inode += 1;
    FileIdentity otherDiskUnnamed = remountedUnnamed;
    otherDiskUnnamed.inode += 1;
    struct Case {
        const char *what;
        FileIdentity recorded;
        bool away;
    };
    for (const Case &test : {Case{"as recorded", *identity, false},
                             Case{"the same disk under another device number, unnamed", remountedUnnamed, false},
                             Case{"the file there, its file system named anew", fileSystemRenamed, false},
                             Case{"another disk, named", otherDisk, true},
                             Case{"another disk, unnamed", otherDiskUnnamed, true}}) {
        const std::vector<AwayFolder> away = OperationJournal::awayFoldersOf({{path, test.recorded}});
        EXPECT_EQ(away, (test.away ? std::vector<AwayFolder>{{folder, false}} : std::vector<AwayFolder>{})) << test.what;
    }
}

// A journal set aside by an open is told by every later open until a window has shown it, with
// the files it leaves alone, whatever happens to the note beside it (gone, damaged, too large, a
// link, no text, another journal's) and whatever is put beside it as its told mark: only a mark
// naming that journal silences it.
TEST_F(OriginalOperationsCheck, ASetAsideJournalIsToldWithItsFilesUntilShownWhateverBecomesOfItsNote)
{
    struct SetAside {
        QString path;
        // What an open must say of it: its files, and where their copies lie.
        QStringList named;
        // What the journal itself names of them, said when its note cannot be used.
        QString journalNames;
    };
    struct Case {
        const char *name;
        // Done to the set-aside journal's note and mark; another journal set aside beside it.
        std::function<void(const QString &kept, const QString &other)> tamper;
        // Whether what the open said, in the note, still stands.
        bool noteStands;
    };
    const auto note = [](const QString &kept) { return kept + QStringLiteral(".untold"); };
    const auto mark = [](const QString &kept) { return kept + QStringLiteral(".told"); };
    const std::vector<Case> cases{
        {"nothing done", [](const QString &, const QString &) {}, true},
        {"its note deleted", [&](const QString &kept, const QString &) { ASSERT_TRUE(QFile::remove(note(kept))); },
         false},
        {"its note damaged",
         [&](const QString &kept, const QString &) {
             QByteArray bytes = testing::readFile(note(kept));
             bytes[bytes.size() - 2] = 'X';
             testing::writeFile(note(kept), bytes);
         },
         false},
        {"its note cut short",
         [&](const QString &kept, const QString &) {
             testing::writeFile(note(kept), testing::readFile(note(kept)).chopped(10));
         },
         false},
        {"its note larger than any note",
         [&](const QString &kept, const QString &) {
             QFile file(note(kept));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.resize(OperationJournalStore::maximumNoteSize * 2));
         },
         false},
        {"its note a link to another journal's",
         [&](const QString &kept, const QString &other) {
             ASSERT_TRUE(QFile::remove(note(kept)));
             ASSERT_TRUE(QFile::link(note(other), note(kept)));
         },
         false},
        {"its note no text",
         [&](const QString &kept, const QString &) { testing::writeFile(note(kept), "\xff\xfe"); }, false},
        {"its note replaced by another journal's",
         [&](const QString &kept, const QString &other) {
             testing::writeFile(note(kept), testing::readFile(note(other)));
         },
         false},
        {"a told mark put beside it",
         [&](const QString &kept, const QString &) { testing::writeFile(mark(kept), ""); }, true},
        {"another journal's told mark put beside it",
         [&](const QString &kept, const QString &other) {
             OperationJournalStore store(QFileInfo(QFileInfo(other).path()).path(), QString());
             OperationJournalStore::Untold told;
             told.path = other;
             told.identity = *OperationJournalStore::identityAt(other);
             store.markTold(told);
             testing::writeFile(mark(kept), testing::readFile(mark(other)));
             ASSERT_TRUE(QFile::remove(mark(other)));
         },
         true},
        {"a told mark put beside it as a link to another journal's",
         [&](const QString &kept, const QString &other) { ASSERT_TRUE(QFile::link(note(other), mark(kept))); },
         true},
        {"its note and mark both taken from another journal set aside",
         [&](const QString &kept, const QString &other) {
             testing::writeFile(note(kept), testing::readFile(note(other)));
             testing::writeFile(mark(kept), testing::readFile(note(other)));
         },
         false},
        {"its note one written before notes named their journal",
         [&](const QString &kept, const QString &) {
             QByteArray bytes = testing::readFile(note(kept));
             testing::writeFile(note(kept), bytes.mid(bytes.indexOf('\n') + 1));
         },
         true},
    };
    const QUrl main = catalog("Main.plk");
    // Each leaves one journal set aside, its files named by the case's number.
    const std::vector<std::pair<const char *, std::function<SetAside(int)>>> kinds{
        {"a rotation whose file another program changed",
         [&](int number) {
             const std::string name = "turned" + std::to_string(number) + ".jpg";
             const QString path = picture(name.c_str());
             WriteRotationService::RunOptions options;
             options.backupFolderName = QStringLiteral("20240305T1415%1").arg(number, 2, 10, QLatin1Char('0'));
             options.catalogURL = main;
             options.hooks.beforeReplace = [](const QString &) { throw WriteRotationService::SimulatedCrash(); };
             EXPECT_THROW(rotations().write({testing::candidateFor(path, 90)}, options),
                          WriteRotationService::SimulatedCrash);
             const QString backup =
                 rotations().readJournal(rotations().pendingJournalPaths().at(0)).entries.at(0).backupPath;
             testing::writeTaggedPicture(path, 1, "JPEG", 7);
             const auto reconciled = OriginalOperations(folders()).reconcileAtOpen(main, {});
             EXPECT_EQ(reconciled.rotations.size(), 1u);
             const std::optional<QString> kept =
                 reconciled.rotations.empty() ? std::nullopt : reconciled.rotations[0].setAsidePath;
             EXPECT_TRUE(kept);
             return SetAside{kept.value_or(QString()), {QString::fromStdString(name), backup},
                             QString::fromStdString(name) + QStringLiteral(" (in ") + QFileInfo(path).absolutePath()};
         }},
        {"a rename its catalog records neither side of",
         [&](int number) {
             const std::string name = "renamed" + std::to_string(number) + ".jpg";
             const QString path = picture(name.c_str());
             const BatchRenamePlan executed = rename(path, ("moved" + std::to_string(number)).c_str(), main);
             const QString journal = renames().journalURL(*executed.journalOperationID).toLocalFile();
             const QString moved = executed.references.at(0).destination.toLocalFile();
             EXPECT_TRUE(OriginalOperations(folders()).reconcileAtOpen(main, {}).renameError);
             return SetAside{testing::setAsidePath(journal), {path},
                             path + QStringLiteral(" (found at its new name ") + moved + u')'};
         }},
    };
    int number = 0;
    for (const auto &[kind, leave] : kinds) {
        for (const Case &test : cases) {
            SCOPED_TRACE(std::string(kind) + ", " + test.name);
            const SetAside aside = leave(++number);
            ASSERT_FALSE(aside.path.isEmpty());
            // Another journal of the same kind set aside beside it, with a note of its own.
            const QString prefix = QFileInfo(aside.path).fileName().startsWith(writeRotationJournalPrefix)
                                       ? writeRotationJournalPrefix
                                       : batchRenameJournalPrefix;
            const OperationJournalStore store(QFileInfo(QFileInfo(aside.path).path()).path(), prefix);
            const QString otherJournal = store.folder() + u'/' + prefix + QStringLiteral("other.json");
            testing::writeFile(otherJournal, "{}");
            const QString other = store.setAside(otherJournal, QStringLiteral("left alone other.jpg"));
            test.tamper(aside.path, other);

            const OriginalOperations engine(folders());
            const auto reconciled = engine.reconcileAtOpen(main, {});
            std::vector<OriginalOperations::UntoldJournal> told;
            for (const OriginalOperations::UntoldJournal &journal : reconciled.untold)
                if (journal.path == aside.path)
                    told.push_back(journal);
            ASSERT_EQ(told.size(), 1u);
            const QString sentence = told[0].sentence();
            for (const QString &named : aside.named)
                EXPECT_TRUE(sentence.contains(named)) << named.toStdString() << " in " << sentence.toStdString();
            EXPECT_EQ(sentence.contains(aside.journalNames), !told[0].noteNamesJournal) << sentence.toStdString();
            EXPECT_EQ(told[0].note.has_value(), test.noteStands) << sentence.toStdString();
            EXPECT_FALSE(sentence.contains(QStringLiteral("other.jpg"))) << sentence.toStdString();

            // Shown, it is told no more; the other journal still is.
            engine.markTold(told);
            const auto after = engine.reconcileAtOpen(main, {});
            ASSERT_EQ(after.untold.size(), 1u);
            EXPECT_EQ(after.untold[0].path, other);
            EXPECT_TRUE(QFileInfo::exists(aside.path));
            QDir(QFileInfo(aside.path).path()).removeRecursively();
        }
    }
}

// A set-aside journal that tells itself names at most twenty of its files, so that a rename of a
// whole library does not fill the status line.
TEST_F(OriginalOperationsCheck, ASetAsideJournalToldByItselfNamesAtMostTwentyFiles)
{
    BatchRenameJournal journal;
    journal.operationID = Uuid::random();
    for (int index = 0; index < 25; ++index) {
        BatchRenameMove move;
        move.id = Uuid::random();
        move.source = QUrl::fromLocalFile(QStringLiteral("/photos/IMG_%1.jpg").arg(index, 4, 10, QChar(u'0')));
        move.temporary = QUrl::fromLocalFile(QStringLiteral("/photos/.pondlark-rename-%1.tmp").arg(index));
        move.destination = QUrl::fromLocalFile(QStringLiteral("/photos/Trip %1.jpg").arg(index));
        journal.moves.push_back(move);
    }
    const QString folder = qPath(root / "renames" / "Left Alone");
    std::filesystem::create_directories(root / "renames" / "Left Alone");
    const QString path = folder + QStringLiteral("/rename-journal.json");
    testing::writeFile(path, journal.encoded());
    const OperationJournalStore store(qPath(root / "renames"), batchRenameJournalPrefix);
    const OriginalOperations::UntoldJournal told = OriginalOperations::UntoldJournal::read({path, std::nullopt, std::nullopt, false, QString()}, true, store);
    const QString sentence = told.sentence();
    EXPECT_TRUE(sentence.contains(QStringLiteral("/photos/IMG_0019.jpg (no file at its old, temporary or new name)")))
        << sentence.toStdString();
    EXPECT_FALSE(sentence.contains(QStringLiteral("IMG_0020"))) << sentence.toStdString();
    EXPECT_TRUE(sentence.contains(QStringLiteral(", and 5 more"))) << sentence.toStdString();
}

} // namespace
} // namespace pondlark
