// Runs, rollbacks, finalizing, undo, recovery and reconciliation over real files.
#include "RenameFixture.h"

#include "platform/FileMoves.h"

#include <QFile>
#include <QFileInfo>

#include <ctime>
#include <functional>
#include <future>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {
namespace {

using testing::failureOf;
using testing::readFile;
using testing::RenameFolder;

// The order of the names gives the numbers: {"2.jpg", "1.jpg"} with the default template plans
// 2.jpg to become 1.jpg and 1.jpg to become 2.jpg. Planning moves nothing; that is left to
// execute().
BatchRenamePlan planOf(const RenameFolder &folder, const BatchOriginalRenameService &service,
                       const QStringList &names, const QString &nameTemplate = QStringLiteral("{number}"))
{
    std::vector<BrowserItem> items;
    for (const QString &name : names)
        items.push_back(RenameFolder::item(folder.path(name)));
    BatchRenameRequest request = testing::renameRequest(items, nameTemplate);
    // One digit, so the numbers come out as 1 and 2 without leading zeros, which the expected
    // names count on.
    request.padding = 1;
    return service.makePlan(request);
}

// Stands for what a catalog has on record, in the form reconcile() takes it. With renamed set the
// catalog was saved after the rename; without it the save never happened and the old paths are
// still there.
std::unordered_map<Uuid, QUrl> recorded(const BatchRenamePlan &plan, bool renamed)
{
    std::unordered_map<Uuid, QUrl> paths;
    for (const BatchRenameReference &reference : plan.references)
        paths.emplace(reference.itemID, renamed ? reference.destination : reference.source);
    return paths;
}

TEST(BatchOriginalRenameService, SwapsNamesInTwoPhasesAndKeepsTheJournalUntilFinalized)
{
    const RenameFolder folder;
    folder.add("1.jpg");
    folder.add("2.jpg");
    folder.add("1.xmp");
    folder.add("c.jpg");
    const BatchOriginalRenameService service = folder.service();
    // 2.jpg becomes 1.jpg and 1.jpg becomes 2.jpg, 1.xmp following its original.
    const BatchRenamePlan plan = planOf(folder, service, {"2.jpg", "1.jpg"});
    // Two items but three moves, as the sidecar is a move of its own. c.jpg is not in the plan and
    // has to stay as it is.
    ASSERT_EQ(plan.moves.size(), 3u);
    const BatchRenamePlan executed = service.execute(plan, QUrl::fromLocalFile("/catalogs/./Main.plk"));
    // Each added file holds "original " and its first name, so the contents show which file ended
    // up where. The names 1.jpg and 2.jpg alone would look the same without a swap.
    EXPECT_EQ(readFile(folder.path("1.jpg")), "original 2.jpg");
    EXPECT_EQ(readFile(folder.path("2.jpg")), "original 1.jpg");
    EXPECT_EQ(readFile(folder.path("2.xmp")), "original 1.xmp");
    EXPECT_EQ(folder.names(), QStringList({"1.jpg", "2.jpg", "2.xmp", "c.jpg"}));
    // execute() puts the journal's identifier into the plan it returns, not into the one passed
    // in, so a caller has to keep the returned plan for finalize().
    ASSERT_TRUE(executed.journalOperationID);
    const std::vector<QUrl> journals = service.journalURLs();
    ASSERT_EQ(journals.size(), 1u);
    EXPECT_EQ(journals[0], service.journalURL(*executed.journalOperationID));
    const BatchRenameJournal journal = service.readJournal(journals[0]);
    // Given with a dot segment, /catalogs/./Main.plk, and stored without it.
    EXPECT_EQ(journal.catalogURL, QUrl::fromLocalFile("/catalogs/Main.plk"));
    EXPECT_EQ(journal.references, plan.references);

    // A second run waits for the first journal to be settled.
    EXPECT_EQ(failureOf([&] { service.execute(planOf(folder, service, {"c.jpg"}, "x"), std::nullopt); }),
              "An unfinished rename must be recovered first: " + journals[0].toLocalFile() +
                  "; saving or opening the catalog /catalogs/Main.plk settles it");
    // The plan from before the run has no identifier, so finalize() cannot tell which journal to
    // retire and refuses. The journal stays pending for the call below.
    EXPECT_EQ(failureOf([&] { service.finalize(plan); }),
              "The rename recovery journal is invalid: completed plan has no journal identifier");
    service.finalize(executed);
    EXPECT_TRUE(service.journalURLs().empty());
}

TEST(BatchOriginalRenameService, AFailedMoveRollsEveryFileBackAndRemovesTheJournal)
{
    const RenameFolder folder;
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        folder.add(name);
    // Three files take six moves: calls 1 to 3 bring them to temporary names, 4 to 6 to their new
    // ones. At the fifth, a.jpg is already x1.jpg while b.jpg and c.jpg are still under temporary
    // names, so the rollback has to bring files back from both kinds of name.
    int moves = 0;
    const BatchOriginalRenameService service = folder.service([&](const QUrl &from, const QUrl &to) {
        // The fifth move is the second of phase 2.
        if (++moves == 5)
            throw FileOperationError(errorNumberDescription(EXDEV));
        // Only call number 5 fails. Later calls get here and really move, so files can be put back
        // through this same function.
        BatchOriginalRenameService::defaultMove(from, to);
    });
    const BatchRenamePlan plan = planOf(folder, service, {"a.jpg", "b.jpg", "c.jpg"}, "x{number}");
    EXPECT_EQ(failureOf([&] { service.execute(plan, std::nullopt); }),
              "The rename failed and was rolled back: " + errorNumberDescription(EXDEV));
    EXPECT_EQ(folder.names(), QStringList({"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(readFile(folder.path("b.jpg")), "original b.jpg");
    // A journal left after a complete rollback would count as an unfinished rename and hold up the
    // next one.
    EXPECT_TRUE(folder.journalNames().isEmpty());
}

TEST(BatchOriginalRenameService, ADestinationTakenSincePlanningFailsInPhaseTwoAndRollsBack)
{
    const RenameFolder folder;
    folder.add("a.jpg");
    const BatchOriginalRenameService service = folder.service();
    // Planned while 1.jpg is still free; the file added next takes that name without the plan
    // knowing.
    const BatchRenamePlan plan = planOf(folder, service, {"a.jpg"});
    folder.add("1.jpg");
    EXPECT_EQ(failureOf([&] { service.execute(plan, std::nullopt); }),
              "The rename failed and was rolled back: " + errorNumberDescription(EEXIST));
    // The newcomer keeps its own bytes: the move fails with EEXIST, where a plain POSIX rename()
    // would have replaced the file.
    EXPECT_EQ(readFile(folder.path("1.jpg")), "original 1.jpg");
    EXPECT_EQ(readFile(folder.path("a.jpg")), "original a.jpg");
    EXPECT_EQ(folder.names(), QStringList({"1.jpg", "a.jpg"}));
}

TEST(BatchOriginalRenameService, ASourceChangedSincePlanningStopsTheRunBeforeTheJournal)
{
    const RenameFolder folder;
    folder.add("a.jpg");
    const BatchOriginalRenameService service = folder.service();
    const BatchRenamePlan plan = planOf(folder, service, {"a.jpg"});
    testing::writeFile(folder.path("a.jpg"), "edited");
    EXPECT_EQ(failureOf([&] { service.execute(plan, std::nullopt); }),
              "The file changed after preview: " + folder.path("a.jpg"));
    // The sources are checked before the journal is written, so a refusal here leaves nothing to
    // recover.
    EXPECT_TRUE(folder.journalNames().isEmpty());
    EXPECT_EQ(folder.names(), QStringList({"a.jpg"}));
    // An empty plan is refused too, rather than counted as a run that moved nothing.
    EXPECT_EQ(failureOf([&] {
                  BatchRenamePlan nothing;
                  service.execute(nothing, std::nullopt);
              }),
              "There are no files to rename.");
}

// Whatever stands at the file's name now, only the same file with the same bytes matches; a FIFO
// there is told apart without waiting on it.
TEST(BatchOriginalRenameService, OnlyTheSameFileWithTheSameBytesMatchesItsFingerprint)
{
    const RenameFolder folder;
    const QString path = folder.add("a.jpg");
    // Taken once, before the first case. As each case is judged against it, the original has to be
    // back in place before the next one starts.
    const BatchRenameFingerprint fingerprint =
        BatchOriginalRenameService::makeFingerprint(folder.url("a.jpg"));
    const QByteArray name = QFile::encodeName(path);
    const QByteArray aside = QFile::encodeName(folder.path("aside"));
    const struct {
        const char *change;
        std::function<void()> make;
        bool matches;
    } cases[] = {
        {"none", [] {}, true},
        {"other bytes of the same size", [&] { testing::writeFile(path, "original b.jpg"); }, false},
        {"grown", [&] { testing::writeFile(path, "original a.jpg and more"); }, false},
        {"a copy in its place",
         [&] {
             // Moved aside, not deleted: as long as the original exists, the new file cannot be
             // given its inode number. The bytes are the same, so only the identity tells the two
             // apart.
             ASSERT_EQ(::rename(name, aside), 0);
             testing::writeFile(path, "original a.jpg");
         },
         false},
        {"a link in its place",
         [&] {
             // Followed, the link would lead to the original file and its bytes. It must not
             // match, because what stands at the name is now a link.
             ASSERT_EQ(::rename(name, aside), 0);
             ASSERT_EQ(::symlink(aside, name), 0);
         },
         false},
        {"a FIFO in its place",
         [&] {
             // Opening a FIFO for reading normally blocks until a writer comes, and none does
             // here, so a check that simply opened the name would hang the test.
             ASSERT_EQ(::rename(name, aside), 0);
             ASSERT_EQ(::mkfifo(name, 0600), 0);
         },
         false},
        {"gone", [&] { ASSERT_EQ(::rename(name, aside), 0); }, false},
    };
    for (const auto &each : cases) {
        each.make();
        EXPECT_EQ(BatchOriginalRenameService::fileMatchesFingerprint(folder.url("a.jpg"), fingerprint),
                  each.matches)
            << each.change;
        // A file at aside means that the case moved the original away, so whatever took its name
        // is removed and the original comes back. In the "gone" case there is nothing to remove
        // and the failed unlink() is ignored. In the other cases only the bytes have to be written
        // back.
        if (::access(aside, F_OK) == 0) {
            ::unlink(name);
            ASSERT_EQ(::rename(aside, name), 0);
        } else {
            testing::writeFile(path, "original a.jpg");
        }
        // ASSERT, because most cases expect no match: with the original not restored, the later
        // ones would pass for the wrong reason.
        ASSERT_TRUE(BatchOriginalRenameService::fileMatchesFingerprint(folder.url("a.jpg"), fingerprint));
    }
}

// A source whose last change lay well before its plan is taken as unchanged by its status alone;
// any change since, even one that keeps its size, gives it another change time and is read again.
TEST(BatchOriginalRenameService, ASourceSettledBeforeItsPlanIsCheckedByItsStatusAndStillCaughtWhenEdited)
{
    const RenameFolder folder;
    folder.add("a.jpg");
    folder.add("b.jpg");
    // The current time in nanoseconds, ten seconds ahead: 100 s and 5 ns give 110000000005. To a
    // service with this clock, a file written a moment ago has been left alone for ten seconds.
    // The seconds are widened to 64 bits before the multiplication, whose result does not fit into
    // 32.
    const auto later = [] {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return (std::int64_t(now.tv_sec) + 10) * 1'000'000'000 + now.tv_nsec;
    };
    const BatchOriginalRenameService settled(folder.journals(), {}, {}, std::nullopt, later);
    BatchRenamePlan plan = planOf(folder, settled, {"a.jpg", "b.jpg"});
    // Without readUnder the service has no status to go by, and the checks below would not test
    // what they are meant for.
    if (!plan.moves[0].readUnder)
        GTEST_SKIP() << "the file system keeps no change times to the nanosecond";
    // The same file, planned by a service without the shifted clock, gets no readUnder: its change
    // is too recent for the status to vouch for it.
    EXPECT_FALSE(planOf(folder, folder.service(), {"a.jpg"}).moves[0].readUnder) << "changed just now";
    // The status is no part of the journal, nor of a move's equality.
    BatchRenameJournal journal;
    journal.moves = plan.moves;
    EXPECT_EQ(BatchRenameJournal::decoded(journal.encoded()).moves, plan.moves);

    // As long as "original b.jpg", so the size cannot give the edit away.
    testing::writeFile(folder.path("b.jpg"), "original x.jpg");
    EXPECT_EQ(failureOf([&] { settled.execute(plan, std::nullopt); }),
              "The file changed after preview: " + folder.path("b.jpg"));
    EXPECT_TRUE(folder.journalNames().isEmpty());
    // The old plan still describes b.jpg as it was and would be refused again; a new one starts
    // from the present bytes.
    plan = planOf(folder, settled, {"a.jpg", "b.jpg"});
    settled.execute(plan, std::nullopt);
    EXPECT_EQ(folder.names(), QStringList({"1.jpg", "2.jpg"}));
}

TEST(BatchOriginalRenameService, RecoveryAfterACrashBetweenThePhasesPutsEveryFileBack)
{
    const RenameFolder folder;
    folder.add("a.jpg");
    folder.add("b.jpg");
    const BatchOriginalRenameService service = folder.service();
    const BatchRenamePlan plan = planOf(folder, service, {"a.jpg", "b.jpg"});
    // The crash is staged by hand: the journal is written first, then the moves are made one by
    // one and stop halfway. The journal gets no catalog and no references, so the recovery has the
    // moves alone to go by.
    BatchRenameJournal journal;
    journal.operationID = Uuid::random();
    journal.moves = plan.moves;
    service.writeJournal(journal, service.journalURL(journal.operationID));
    // Phase 1 for both files, then phase 2 for the first only. a.jpg now lies at 1.jpg and b.jpg
    // at its temporary name, so the recovery meets a file in each state.
    for (const BatchRenameMove &move : plan.moves)
        BatchOriginalRenameService::defaultMove(move.source, move.temporary);
    BatchOriginalRenameService::defaultMove(plan.moves[0].temporary, plan.moves[0].destination);

    EXPECT_TRUE(service.recoverInterrupted());
    EXPECT_EQ(folder.names(), QStringList({"a.jpg", "b.jpg"}));
    EXPECT_TRUE(folder.journalNames().isEmpty());
    // The first call settled the journal and answered true. With none pending the answer is false,
    // so a repeated call does no more work.
    EXPECT_FALSE(service.recoverInterrupted());
}

TEST(BatchOriginalRenameService, LocatingTellsAHardLinkFromTheHalfOfALinkAndUnlinkMove)
{
    const RenameFolder folder;
    folder.add("a.jpg");
    const BatchOriginalRenameService service = folder.service();
    const BatchRenamePlan plan = planOf(folder, service, {"a.jpg"});
    const BatchRenameMove &move = plan.moves[0];
    // Source and destination: two names of one file that no move of ours made.
    ASSERT_EQ(::link(QFile::encodeName(folder.path("a.jpg")), QFile::encodeName(folder.path("1.jpg"))), 0);
    // Both names lead to one inode and nothing shows which of them is the moved file. Picking one
    // could cost somebody a link of their own, so this is an error.
    EXPECT_EQ(failureOf([&] { service.locateMovedFile(move); }),
              "The rename recovery journal is invalid: file identity is missing or ambiguous for " +
                  folder.path("a.jpg"));
    ::unlink(QFile::encodeName(folder.path("1.jpg")));
    // Source and temporary: a link made, the unlink not yet done; the temporary is ours.
    ASSERT_EQ(::link(QFile::encodeName(folder.path("a.jpg")), QFile::encodeName(move.temporary.toLocalFile())), 0);
    // The identity is again found under two names, but one is the temporary name from the plan.
    // That makes it a half-done move, and the file counts as still being at its source.
    EXPECT_EQ(service.locateMovedFile(move), move.source);
    // Rolling back from that state only has to drop the temporary link; a.jpg remains as the one
    // name.
    service.rollBackMoves(plan.moves);
    EXPECT_EQ(folder.names(), QStringList({"a.jpg"}));
}

// Another program touches a renamed file before the catalog is saved. Saved with the new names the
// rename is finished whatever became of the file; killed before the save, the open finds the file
// by the identity the rename recorded, whatever its bytes, and puts back all it finds; what it
// cannot put back it names once, and the journal, set aside, holds no later rename back.
TEST(BatchOriginalRenameService, ARenamedFileTouchedBeforeTheSaveNeitherStopsTheRenameNorBlocksTheNext)
{
    // The URL ties the journal to a catalog; what that catalog records is passed in separately,
    // through recorded().
    const QUrl catalog = QUrl::fromLocalFile("/catalogs/Main.plk");
    // One thing another program may do between the rename and the save. Each concerns b.jpg,
    // renamed to 2.jpg, so a.jpg shows that trouble with one file does not keep the other from
    // being handled.
    struct Touch {
        const char *name;
        std::function<void(const RenameFolder &, const BatchRenamePlan &)> touch;
        // Of the open after a kill: empty when it put everything back, else what it left alone.
        QString leftAlone;
        QStringList namesAfterKill;
    };
    const auto path = [](const RenameFolder &folder, const char *name) { return folder.path(name); };
    const std::vector<Touch> touches = {
        {"a keyword written into it",
         [&](const RenameFolder &folder, const BatchRenamePlan &) {
             // With false the keyword goes into the existing file, which keeps its identity. With
             // true, as in the next case, a new file takes its place.
             testing::addKeywordAsAnotherProgram(path(folder, "2.jpg"), false);
         },
         {}, {"a.jpg", "b.jpg"},},
        {"replaced by a new file with a keyword",
         [&](const RenameFolder &folder, const BatchRenamePlan &) {
             // The file now at 2.jpg is not the one that was moved, so it stays, and b.jpg's own
             // file is nowhere to be found. Only a.jpg goes back.
             testing::addKeywordAsAnotherProgram(path(folder, "2.jpg"), true);
         },
         "%1/2.jpg (not the file the rename moved from %1/b.jpg; another program's, left as it is)",
         {"2.jpg", "a.jpg"},},
        {"moved away",
         [&](const RenameFolder &folder, const BatchRenamePlan &) {
             // The search covers the old, temporary and new names, not the whole folder, so
             // moved.jpg is neither found nor touched.
             ASSERT_TRUE(QFile::rename(path(folder, "2.jpg"), path(folder, "moved.jpg")));
         },
         "%1/b.jpg (no file at its old, temporary or new name; it was moved or deleted since)",
         {"a.jpg", "moved.jpg"},},
        {"its old name taken by a new file",
         [&](const RenameFolder &folder, const BatchRenamePlan &) {
             // The file is still recognised at 2.jpg, but putting it back would mean replacing the
             // new b.jpg, so both stay.
             testing::addKeywordAsAnotherProgram(path(folder, "2.jpg"), false);
             folder.add("b.jpg");
         },
         "%1/2.jpg (its old name is taken: %1/b.jpg)", {"2.jpg", "a.jpg", "b.jpg"},},
        {"put under its temporary name",
         [&](const RenameFolder &folder, const BatchRenamePlan &plan) {
             // moves[1] is the move of b.jpg, so this is the very temporary name in the journal.
             // From there the file can go back to b.jpg after a kill or on to 2.jpg after a save.
             ASSERT_TRUE(QFile::rename(path(folder, "2.jpg"), plan.moves[1].temporary.toLocalFile()));
         },
         {}, {"a.jpg", "b.jpg"}},
    };
    for (const Touch &each : touches) {
        SCOPED_TRACE(each.name);
        // The two saved endings have to come out alike, whether finalize() runs at once or
        // reconcile() does its work at the next open. In the third the catalog still records the
        // old names, so the rename is taken back.
        enum class Ending { savedAndFinished, savedAndKilledBeforeItsFinish, killedBeforeTheSave };
        for (const Ending ending :
             {Ending::savedAndFinished, Ending::savedAndKilledBeforeItsFinish, Ending::killedBeforeTheSave}) {
            SCOPED_TRACE(int(ending));
            // A new folder for each pair of touch and ending, so that nothing left by one reaches
            // the next.
            const RenameFolder folder;
            folder.add("a.jpg");
            folder.add("b.jpg");
            const BatchOriginalRenameService service = folder.service();
            const BatchRenamePlan executed = service.execute(planOf(folder, service, {"a.jpg", "b.jpg"}), catalog);
            each.touch(folder, executed);
            if (ending == Ending::savedAndFinished)
                service.finalize(executed);
            if (ending == Ending::savedAndKilledBeforeItsFinish) {
                // New paths on record mean that the save went through, so reconcile() completes
                // the rename instead of reversing it.
                EXPECT_EQ(service.reconcile(catalog, recorded(executed, true)),
                          BatchOriginalRenameService::ReconciliationResult::acknowledgedNewPaths);
            }
            if (ending != Ending::killedBeforeTheSave) {
                EXPECT_TRUE(folder.journalNames().isEmpty());
                // A file under its temporary name, which only the journal knew, takes its new name.
                EXPECT_FALSE(folder.names().join(' ').contains(".pondlark-rename-")) << folder.names().join(' ').toStdString();
                EXPECT_EQ(readFile(folder.path("1.jpg")), "original a.jpg");
                continue;
            }
            // Read now, because reconcile() takes the journal out of the pending ones, and its
            // first path is needed to work out where it is set aside.
            const QString journal = service.journalURLs()[0].toLocalFile();
            // failureOf() gives "no error" when nothing is thrown, and only then is the result
            // inside compared. Where something has to be left alone, reconcile() first puts back
            // what it can and then throws.
            const QString outcome = failureOf([&] {
                EXPECT_EQ(service.reconcile(catalog, recorded(executed, false)),
                          BatchOriginalRenameService::ReconciliationResult::restoredOldPaths);
            });
            if (each.leftAlone.isEmpty()) {
                EXPECT_EQ(outcome, "no error");
                EXPECT_TRUE(folder.journalNames().isEmpty());
            } else {
                // arg() replaces each %1 in the text, so a message that names two paths gets the
                // folder in both.
                EXPECT_EQ(outcome, "Put back the files of an interrupted unsaved rename but left alone " +
                                       each.leftAlone.arg(folder.originals()) +
                                       "; its journal, set aside, holds no rename back: " + testing::setAsidePath(journal));
                EXPECT_TRUE(folder.journalNames().isEmpty());
                EXPECT_TRUE(QFileInfo(testing::setAsidePath(journal)).isFile());
                // Said once: the next open finds nothing to settle, and a new rename goes ahead.
                EXPECT_EQ(service.reconcile(catalog, recorded(executed, false)),
                          BatchOriginalRenameService::ReconciliationResult::none);
                // Planning, running and finalizing all go through, so the journal set aside no
                // longer counts as an unfinished rename.
                service.finalize(service.execute(planOf(folder, service, {"a.jpg"}, "z"), catalog));
                EXPECT_TRUE(QFileInfo::exists(folder.path("z.jpg")));
                // Back to its old name, as the checks after this branch expect a.jpg in each case.
                ASSERT_TRUE(QFile::rename(folder.path("z.jpg"), folder.path("a.jpg")));
            }
            EXPECT_EQ(folder.names(), each.namesAfterKill);
            EXPECT_EQ(readFile(folder.path("a.jpg")), "original a.jpg");
        }
    }
}

// A file written into since the crash is still found at its name and put back with its new bytes.
TEST(BatchOriginalRenameService, RecoveryFindsAFileWrittenIntoSinceTheCrashByItsIdentity)
{
    const RenameFolder folder;
    folder.add("a.jpg");
    folder.add("b.jpg");
    const BatchOriginalRenameService service = folder.service();
    const BatchRenamePlan plan = planOf(folder, service, {"a.jpg", "b.jpg"});
    BatchRenameJournal journal;
    journal.operationID = Uuid::random();
    journal.moves = plan.moves;
    service.writeJournal(journal, service.journalURL(journal.operationID));
    // a.jpg goes through both phases and b.jpg through the first only, which leaves one file at
    // its new name and one at its temporary name.
    BatchOriginalRenameService::defaultMove(plan.moves[0].source, plan.moves[0].temporary);
    BatchOriginalRenameService::defaultMove(plan.moves[0].temporary, plan.moves[0].destination);
    BatchOriginalRenameService::defaultMove(plan.moves[1].source, plan.moves[1].temporary);
    // The sizes and bytes no longer fit the fingerprints in the journal. The identity, which false
    // preserves, is what is left to recognise the files by.
    testing::addKeywordAsAnotherProgram(plan.moves[0].destination.toLocalFile(), false);
    testing::addKeywordAsAnotherProgram(plan.moves[1].temporary.toLocalFile(), false);

    EXPECT_TRUE(service.recoverInterrupted());
    EXPECT_EQ(folder.names(), QStringList({"a.jpg", "b.jpg"}));
    // The keyword is still there: recovery moves the changed file back and does not bring back its
    // old bytes.
    EXPECT_EQ(readFile(folder.path("a.jpg")), "original a.jpg keyword");
    EXPECT_EQ(readFile(folder.path("b.jpg")), "original b.jpg keyword");
    EXPECT_TRUE(folder.journalNames().isEmpty());
}

// A journal is found where anything may have been left: one whose move is none the planner makes
// (out of its folder, or through a name the program does not give) moves nothing and is set aside
// and named, by the open of any catalog and by the explicit recovery alike.
TEST(BatchOriginalRenameService, AJournalWithAMoveNoRenameMakesIsSetAsideUntouched)
{
    const RenameFolder folder;
    folder.add("a.jpg");
    const BatchOriginalRenameService service = folder.service();
    const BatchRenamePlan plan = planOf(folder, service, {"a.jpg"});
    const BatchRenameMove planned = plan.moves[0];
    // Beside the folder of originals, so that source and destination lie in different folders. No
    // file is made there: the journal is refused for the move it holds.
    const QString outside = QFileInfo(folder.originals()).absolutePath() + QStringLiteral("/elsewhere.jpg");
    std::vector<std::pair<const char *, BatchRenameMove>> moves{{"out of its folder", planned},
                                                                {"through another name", planned}};
    moves[0].second.source = QUrl::fromLocalFile(outside);
    // The right folder, but a name without the .pondlark-rename- part that a temporary name of the
    // program has. Each of the two moves breaks one rule and is otherwise as planned.
    moves[1].second.temporary = folder.url(QStringLiteral(".hidden.tmp"));
    for (const bool atOpen : {true, false}) {
        for (const auto &[name, move] : moves) {
            SCOPED_TRACE(name);
            // No catalog is recorded in this journal, and reconcile() for Main.plk still reports
            // it rather than passing over it as somebody else's.
            BatchRenameJournal journal;
            journal.operationID = Uuid::random();
            journal.moves = {move};
            const QString path = service.journalURL(journal.operationID).toLocalFile();
            service.writeJournal(journal, QUrl::fromLocalFile(path));
            const QString said = failureOf([&] {
                if (atOpen)
                    service.reconcile(folder.url(QStringLiteral("Main.plk")), {});
                else
                    service.recoverInterrupted();
            });
            EXPECT_TRUE(said.startsWith("The rename journal holds a move no rename makes, of " +
                                        move.source.toLocalFile() + " to " + move.destination.toLocalFile()))
                << said.toStdString();
            EXPECT_TRUE(said.endsWith("; its journal, set aside, holds no rename back: " + testing::setAsidePath(path)));
            EXPECT_EQ(folder.names(), QStringList{"a.jpg"});
            // The rounds share one folder and one service, so a journal still pending here would
            // also get in the way of the next round.
            EXPECT_TRUE(service.journalURLs().empty());
        }
    }
}

// A catalog recording a mix of names moves nothing: the journal is set aside, and what only it
// knew, where files under temporary names lie, is said with it.
TEST(BatchOriginalRenameService, AMixOfNamesSaysWhereFilesUnderTemporaryNamesLie)
{
    const QUrl catalog = QUrl::fromLocalFile("/catalogs/Main.plk");
    const RenameFolder folder;
    folder.add("a.jpg");
    folder.add("b.jpg");
    const BatchOriginalRenameService service = folder.service();
    const BatchRenamePlan executed = service.execute(planOf(folder, service, {"a.jpg", "b.jpg"}), catalog);
    const BatchRenameMove &second = executed.moves[1];
    // Puts b.jpg's file under its temporary name, where neither the old nor the new path leads to
    // it. Without the message checked below, only the journal could tell where it is.
    ASSERT_TRUE(QFile::rename(second.destination.toLocalFile(), second.temporary.toLocalFile()));
    std::unordered_map<Uuid, QUrl> paths = recorded(executed, true);
    // The first item is now on record as a.jpg and the second as 2.jpg, so neither finishing nor
    // reversing the rename would fit the catalog.
    paths[executed.references[0].itemID] = executed.references[0].source;
    const QString said = failureOf([&] { service.reconcile(catalog, paths); });
    EXPECT_TRUE(said.contains("; files under temporary names: " + second.temporary.toLocalFile() + " (once " +
                              second.source.toLocalFile() + ")"))
        << said.toStdString();
    EXPECT_TRUE(QFileInfo::exists(second.temporary.toLocalFile()));
    EXPECT_TRUE(service.journalURLs().empty());
}

TEST(BatchOriginalRenameService, TheGuardRefusesAnotherThreadAtOnce)
{
    const RenameFolder folder;
    folder.add("a.jpg");
    // moving tells the test that the run is inside its first move, and release lets it go on.
    // Together they hold the run at a known point without any sleeping.
    std::promise<void> moving;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool first = true;
    const BatchOriginalRenameService blocking = folder.service([&](const QUrl &from, const QUrl &to) {
        // Only the first call stops. The file's second move passes straight through, as a second
        // set_value() on the same promise would throw.
        if (std::exchange(first, false)) {
            moving.set_value();
            released.wait();
        }
        BatchOriginalRenameService::defaultMove(from, to);
    });
    const BatchRenamePlan plan = planOf(folder, blocking, {"a.jpg"});
    std::thread run([&] { blocking.execute(plan, std::nullopt); });
    // Without this wait the calls below could come before the run holds the guard, and would then
    // not be refused.
    moving.get_future().wait();
    // Another folder and another service: the guard reaches across services and is not tied to one
    // folder.
    const RenameFolder other;
    const BatchOriginalRenameService service = other.service();
    const QString busy = QStringLiteral("Another original-file rename is already running.");
    // The calls have to fail at once rather than wait. release is set only after them, so a call
    // that waited for the run would never return.
    EXPECT_EQ(failureOf([&] { service.reconcile(QUrl::fromLocalFile("/x.plk"), {}); }), busy);
    EXPECT_EQ(failureOf([&] { service.recoverInterrupted(); }), busy);
    // This plan has no journal identifier, which is an error of its own; the busy message shows
    // that the guard is asked first.
    EXPECT_EQ(failureOf([&] { service.finalize(plan); }), busy);
    // The checks above are EXPECT, not ASSERT, so this point is reached even when one fails.
    // Returning with the thread still joinable would terminate the program.
    release.set_value();
    run.join();
    // With the run over the guard is free again. The answer is false because this folder never had
    // a journal.
    EXPECT_FALSE(service.recoverInterrupted());
}

// How a pending journal ends, by what the catalog records when it is handled.
TEST(BatchOriginalRenameService, UndoRecoveryAndReconciliationSettleEachSituation)
{
    const QUrl catalog = QUrl::fromLocalFile("/catalogs/Main.plk");
    enum class Records { oldPaths, newPaths, mixed, missingItem };
    struct Situation {
        const char *name;
        Records records;
        // The catalog being opened, which in the last row is not the one the rename was run for.
        QUrl catalogGiven;
        // What reconcile answers or the failure it gives.
        QString outcome;
        QStringList names;
        // Journals still pending afterwards. Only the row with another catalog expects one, as its
        // own catalog has yet to settle it.
        int journals;
    };
    const QString mixed = QStringLiteral(
        "The rename recovery journal is invalid: catalog has mixed or ambiguous paths for a pending rename");
    const std::vector<Situation> situations = {
        {"not saved", Records::oldPaths, catalog, "restoredOldPaths", {"a.jpg", "b.jpg"}, 0},
        {"saved before finalize", Records::newPaths, catalog, "acknowledgedNewPaths", {"1.jpg", "2.jpg"}, 0},
        // Set aside, out of the pending journals.
        {"mixed", Records::mixed, catalog, mixed, {"1.jpg", "2.jpg"}, 0},
        {"an item removed since", Records::missingItem, catalog, mixed, {"1.jpg", "2.jpg"}, 0},
        {"another catalog", Records::oldPaths, QUrl::fromLocalFile("/catalogs/Other.plk"), "none",
         {"1.jpg", "2.jpg"}, 1},
    };
    for (const Situation &situation : situations) {
        SCOPED_TRACE(situation.name);
        const RenameFolder folder;
        folder.add("a.jpg");
        folder.add("b.jpg");
        const BatchOriginalRenameService service = folder.service();
        const BatchRenamePlan executed = service.execute(planOf(folder, service, {"a.jpg", "b.jpg"}), catalog);
        // mixed and missingItem start from the new paths and are then altered at the first item:
        // in the one it is on record as a.jpg beside 2.jpg, in the other it has no path at all.
        std::unordered_map<Uuid, QUrl> paths = recorded(executed, situation.records != Records::oldPaths);
        if (situation.records == Records::mixed)
            paths[executed.references[0].itemID] = executed.references[0].source;
        if (situation.records == Records::missingItem)
            paths.erase(executed.references[0].itemID);
        // Results and errors both become text, so that one column of the table covers them.
        QString outcome;
        try {
            const auto result = service.reconcile(situation.catalogGiven, paths);
            outcome = result == BatchOriginalRenameService::ReconciliationResult::none ? "none"
                      : result == BatchOriginalRenameService::ReconciliationResult::restoredOldPaths
                          ? "restoredOldPaths"
                          : "acknowledgedNewPaths";
        } catch (const std::exception &error) {
            outcome = QString::fromUtf8(error.what());
        }
        // Compared as a prefix, because the message for mixed paths goes on with file names and
        // the journal's path, which differ from run to run.
        EXPECT_TRUE(outcome.startsWith(situation.outcome)) << outcome.toStdString();
        EXPECT_EQ(folder.names(), situation.names);
        EXPECT_EQ(folder.journalNames().size(), situation.journals);
        if (outcome.startsWith(mixed)) {
            // Told once, in full, and set aside: it holds nothing back.
            EXPECT_TRUE(outcome.contains("; the catalog records the old names of " + folder.path("a.jpg")) ||
                        situation.records == Records::missingItem);
            EXPECT_TRUE(outcome.contains("; its journal, set aside, holds no rename back: ")) << outcome.toStdString();
            EXPECT_TRUE(service.journalURLs().empty());
        }
    }
}

TEST(BatchOriginalRenameService, UndoOfASavedRenameIsKeptUntilSavedAndSettledAtOpen)
{
    const QUrl catalog = QUrl::fromLocalFile("/catalogs/Main.plk");
    const RenameFolder folder;
    folder.add("a.jpg");
    folder.add("b.jpg");
    const BatchOriginalRenameService service = folder.service();
    const BatchRenamePlan executed = service.execute(planOf(folder, service, {"a.jpg", "b.jpg"}), catalog);
    // An undo is held up like any other run, here by the journal of the very rename it would
    // reverse, until finalize() retires it.
    EXPECT_EQ(failureOf([&] { service.undo(executed, catalog); }),
              "An unfinished rename must be recovered first: " + service.journalURLs()[0].toLocalFile() +
                  "; saving or opening the catalog /catalogs/Main.plk settles it");
    service.finalize(executed);

    // An edited renamed file stops the undo before anything is written.
    testing::writeFile(folder.path("2.jpg"), "edited");
    EXPECT_EQ(failureOf([&] { service.undo(executed, catalog); }),
              "The file changed after preview: " + folder.path("2.jpg"));
    EXPECT_TRUE(folder.journalNames().isEmpty());
    testing::writeFile(folder.path("2.jpg"), "original b.jpg");
    // Written anew the file is another inode: the rename cannot be undone any more.
    const BatchRenamePlan fresh = service.execute(planOf(folder, service, {"1.jpg", "2.jpg"}, "n{number}"), catalog);
    service.finalize(fresh);

    // Takes n1.jpg and n2.jpg back to 1.jpg and 2.jpg. The undo writes a journal of its own and
    // stays as unsettled as a rename until the catalog is saved.
    const BatchRenamePlan reversed = service.undo(fresh, catalog);
    EXPECT_EQ(folder.names(), QStringList({"1.jpg", "2.jpg"}));
    ASSERT_EQ(folder.journalNames().size(), 1);
    const BatchRenameJournal journal = service.readJournal(service.journalURLs()[0]);
    EXPECT_EQ(journal.kind, BatchRenameJournal::Kind::undo);
    EXPECT_EQ(journal.purpose, QStringLiteral("undo-rename-originals"));
    EXPECT_EQ(journal.catalogURL, catalog);
    // The last move is undone first.
    EXPECT_EQ(journal.moves[0].source, fresh.moves[1].destination);
    // The moves are reversed in order, but the references are not: the first still belongs to the
    // first item and now leads from n1.jpg back to 1.jpg.
    EXPECT_EQ(journal.references->at(0).source, fresh.references[0].destination);
    // The returned plan carries the identifier of the undo's journal, which finalize() needs to
    // retire it.
    EXPECT_EQ(reversed.journalOperationID, journal.operationID);

    // A kill before the next save: the saved catalog still names the renamed files, and the open
    // puts them back under those names.
    EXPECT_EQ(service.reconcile(catalog, recorded(fresh, true)),
              BatchOriginalRenameService::ReconciliationResult::restoredOldPaths);
    // For the journal of an undo the old paths are those of the renamed files, so restoring leads
    // to n1.jpg and n2.jpg, not to the names from before the rename.
    EXPECT_EQ(folder.names(), QStringList({"n1.jpg", "n2.jpg"}));
    EXPECT_TRUE(folder.journalNames().isEmpty());

    // Saved after the undo: finalize retires the undo's journal.
    const BatchRenamePlan again = service.undo(fresh, catalog);
    // Takes the plan the undo returned, not fresh, whose own journal was retired long before. The
    // files are already where they belong, so their names do not change.
    service.finalize(again);
    EXPECT_EQ(folder.names(), QStringList({"1.jpg", "2.jpg"}));
    EXPECT_TRUE(folder.journalNames().isEmpty());
}

} // namespace
} // namespace pondlark
