// The revalidation as one table over small plans, two scans and the catalog's items before and
// now, then the skip sentences and the import result as golden texts.
#include "originals/FolderSyncRevalidation.h"

#include "items/ItemPositionIndex.h"
#include "items/ItemSlices.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>

namespace pondlark {
namespace {

// Checks that a reviewed sync plan is cut down to what still holds when the folder and the catalog
// are looked at a second time, and that the dropped parts are counted and put into words. The
// Fixture's helpers write both scans, or both copies of the records, alike; a case then alters the
// fresh scan or the current records, and run() hands everything to
// FolderSyncReconciler::revalidate. The large folder compares a run on one thread with one spread
// over the cores, and the last test feeds counts straight to the sentence builders. Order matters
// within a case: file() writes both scans, so a change to the fresh one has to come after it.
QUrl url(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// Sixty-four copies of one character, the length of a SHA-256 in hex. Characters that are not hex
// digits, such as 'z' and 'q', are used too, so the tests need digests to be compared as text and
// not parsed.
QString digest(char c)
{
    return QString(64, QLatin1Char(c));
}

// The arguments of one revalidation. Left as the helpers fill it, a fixture describes a folder and
// a catalog in which nothing happened between review and import.
struct Fixture {
    FolderSyncPlan plan;
    std::vector<BrowserItem> imports;
    FolderSyncScan reviewed;
    FolderSyncScan fresh;
    // Records as they were at review; current holds them as they are now. record() puts the same
    // id and file into both, so a difference between the two entries is a change made during the
    // review.
    std::vector<BrowserItem> items;
    std::vector<BrowserItem> current;

    // A file present in both scans with the same bytes and fingerprint.
    void file(const QString &path, char bytes = 'a', CatalogTime modified = 100)
    {
        reviewed.files.insert(url(path), digest(bytes));
        reviewed.fingerprints.insert(url(path), {digest(bytes), 10, modified});
        fresh.files.insert(url(path), digest(bytes));
        fresh.fingerprints.insert(url(path), {digest(bytes), 10, modified});
    }
    // A new file the review accepted: the plan gets its url and imports the matching item, in the
    // same order. No record is added, because the catalog does not hold the file yet.
    void addition(const QString &path)
    {
        file(path);
        plan.additions.push_back(url(path));
        BrowserItem item;
        item.id = Uuid::random();
        item.fileURL = url(path);
        imports.push_back(item);
    }
    // Returns the copy in current, so writing through the result changes the record "during the
    // review" and leaves items as it was. The reference points into a vector and a later record()
    // may invalidate it; take the id by value if it is needed after that.
    BrowserItem &record(const QString &path)
    {
        BrowserItem item;
        item.id = Uuid::random();
        item.fileURL = url(path);
        items.push_back(item);
        current.push_back(item);
        return current.back();
    }
    // The id must be one that record() returned and that is still in current: the search result is
    // dereferenced without a test for the end.
    BrowserItem &now(const Uuid &id)
    {
        return *std::find_if(current.begin(), current.end(), [&](const BrowserItem &item) { return item.id == id; });
    }
    FolderSyncRevalidation run() const
    {
        return FolderSyncReconciler::revalidate(plan, imports, reviewed, fresh, items, current);
    }
};

TEST(FolderSyncRevalidation, DropsAndCountsEveryActionWhoseFileOrRecordChanged)
{
    // The counts are written by position: changed during review, vanished, appeared after review,
    // record changed. {1, 0, 1, 0} is one changed file and one that appeared.
    struct Case {
        const char *name;
        std::function<void(Fixture &)> make;
        FolderSyncSkipCounts counts;
        std::function<void(const Fixture &, const FolderSyncRevalidation &)> check;
    };
    // Each row alters one thing, so its counts show which rule dropped the action. The two date
    // rows bracket the tolerance for modification dates: from 100, a date of 100.0005 still
    // imports the file and 100.002 skips it as changed.
    const std::vector<Case> cases = {
        {"nothing changed",
         [](Fixture &f) {
             f.addition("/P/new.jpg");
             // old.jpg gets no file() call and is thus in neither scan, as the source of a valid
             // move has to be. gone.jpg is likewise absent, which keeps its missing mark.
             const Uuid moved = f.record("/P/old.jpg").id;
             f.file("/P/moved.jpg");
             f.plan.moves.emplace(moved, url("/P/moved.jpg"));
             f.plan.missing.insert(f.record("/P/gone.jpg").id);
             const BrowserItem &back = f.record("/P/back.jpg");
             f.file("/P/back.jpg");
             f.plan.restored.insert(back.id);
             f.plan.baselines.emplace(back.id, digest('a'));
         },
         {},
         [](const Fixture &f, const FolderSyncRevalidation &r) {
             EXPECT_EQ(r.plan, f.plan);
             EXPECT_EQ(r.importedItems, f.imports);
             EXPECT_FALSE(r.skipped.summaryText());
         }},
        {"names a URL escapes, and a record written by a roundabout path, are the scans' files",
         [](Fixture &f) {
             // fromLocalFile escapes '%', '#' and '?' in these names, so a comparison that mixed
             // escaped and plain paths would lose the restored marks.
             for (const QString &path : {QStringLiteral("/P/100% #1?.jpg"), QStringLiteral("/P/caf\u00E9 a.jpg")}) {
                 f.file(path);
                 f.plan.restored.insert(f.record(path).id);
             }
             f.file("/P/Sub/back.jpg");
             // The url keeps its dot segments, so it equals the scans' /P/Sub/back.jpg only once
             // both are in a normal form. Compared as written, the restored mark and the baseline
             // would be dropped.
             const Uuid roundabout = f.record("/P/Sub/../Sub/./back.jpg").id;
             f.plan.restored.insert(roundabout);
             f.plan.baselines.emplace(roundabout, digest('a'));
         },
         {},
         [](const Fixture &f, const FolderSyncRevalidation &r) { EXPECT_EQ(r.plan, f.plan); }},
        {"a new file deleted", [](Fixture &f) { f.addition("/P/new.jpg"); f.fresh.files.clear(); f.fresh.fingerprints.clear(); },
         {0, 1, 0, 0},
         [](const Fixture &, const FolderSyncRevalidation &r) {
             // The url and the item to import have to leave together, or the import would still
             // create a record for a file that is gone.
             EXPECT_TRUE(r.plan.additions.empty());
             EXPECT_TRUE(r.importedItems.empty());
         }},
        {"a new file rewritten",
         [](Fixture &f) { f.addition("/P/new.jpg"); f.fresh.files[url("/P/new.jpg")] = digest('b'); },
         {1, 0, 0, 0}, {}},
        {"a date 0.0005 s later is the same file",
         [](Fixture &f) { f.addition("/P/new.jpg"); f.fresh.fingerprints[url("/P/new.jpg")].modified += 0.0005; },
         {}, [](const Fixture &, const FolderSyncRevalidation &r) { EXPECT_EQ(r.importedItems.size(), 1u); }},
        {"a date 0.002 s later is a change",
         [](Fixture &f) { f.addition("/P/new.jpg"); f.fresh.fingerprints[url("/P/new.jpg")].modified += 0.002; },
         {1, 0, 0, 0}, {}},
        {"a new file another record took over",
         [](Fixture &f) {
             f.addition("/P/new.jpg");
             BrowserItem watched;
             watched.id = Uuid::random();
             // The path differs in text from the scan's /P/new.jpg but names the same file.
             // Importing it as well would give one file two records, so it counts as a record
             // change, although neither scan differs.
             watched.fileURL = url("/P/./new.jpg");
             f.current.push_back(watched);
         },
         {0, 0, 0, 1}, [](const Fixture &, const FolderSyncRevalidation &r) { EXPECT_TRUE(r.importedItems.empty()); }},
        {"a move onto a file another record took over",
         [](Fixture &f) {
             const Uuid moved = f.record("/P/old.jpg").id;
             f.file("/P/moved.jpg");
             f.plan.moves.emplace(moved, url("/P/moved.jpg"));
             BrowserItem watched;
             // This id is in current but not in items: a record that came into the catalog during
             // the review and holds the move's target.
             watched.id = Uuid::random();
             watched.fileURL = url("/P/moved.jpg");
             f.current.push_back(watched);
         },
         {0, 0, 0, 1}, [](const Fixture &, const FolderSyncRevalidation &r) { EXPECT_TRUE(r.plan.moves.empty()); }},
        {"a moved record rated during the review",
         [](Fixture &f) {
             BrowserItem &moved = f.record("/P/old.jpg");
             // Only current gets the rating. The file of the move is untouched, yet one edited
             // field is enough to drop it.
             moved.rating = 3;
             f.file("/P/moved.jpg");
             f.plan.moves.emplace(moved.id, url("/P/moved.jpg"));
         },
         {0, 0, 0, 1}, [](const Fixture &, const FolderSyncRevalidation &r) { EXPECT_TRUE(r.plan.moves.empty()); }},
        {"a file back at a moved record's old place",
         [](Fixture &f) {
             const Uuid moved = f.record("/P/old.jpg").id;
             f.file("/P/moved.jpg");
             f.plan.moves.emplace(moved, url("/P/moved.jpg"));
             // Counted twice, for two reasons: the move is dropped because its old path is
             // occupied again (changed), and old.jpg is a file the reviewed scan did not have
             // (appeared).
             f.fresh.files.insert(url("/P/old.jpg"), digest('z'));
         },
         {1, 0, 1, 0}, {}},
        {"a missing record's file reappeared",
         [](Fixture &f) {
             f.plan.missing.insert(f.record("/P/gone.jpg").id);
             // Here the returned file gives one count, changed, and is not counted as appeared
             // too, unlike the file at a moved record's old place.
             f.fresh.files.insert(url("/P/gone.jpg"), digest('z'));
         },
         {1, 0, 0, 0}, [](const Fixture &, const FolderSyncRevalidation &r) { EXPECT_TRUE(r.plan.missing.empty()); }},
        {"restored and baseline moved during the review count once",
         [](Fixture &f) {
             BrowserItem &back = f.record("/P/back.jpg");
             f.file("/P/back.jpg");
             f.plan.restored.insert(back.id);
             f.plan.baselines.emplace(back.id, digest('a'));
             // Two actions name this record and both are dropped, but the count is of records, so
             // it stays 1.
             back.fileURL = url("/P/elsewhere.jpg");
         },
         {0, 0, 0, 1},
         [](const Fixture &, const FolderSyncRevalidation &r) {
             EXPECT_TRUE(r.plan.restored.empty());
             EXPECT_TRUE(r.plan.baselines.empty());
         }},
        {"restored and baseline rated during the review keep the baseline",
         [](Fixture &f) {
             BrowserItem &back = f.record("/P/back.jpg");
             f.file("/P/back.jpg");
             f.plan.restored.insert(back.id);
             f.plan.baselines.emplace(back.id, digest('a'));
             // A rating says nothing about the bytes, so the baseline digest still holds and
             // stays, while the restored mark goes. In the row before, the record left the file
             // and the baseline went too.
             back.rating = 5;
         },
         {0, 0, 0, 1},
         [](const Fixture &, const FolderSyncRevalidation &r) {
             EXPECT_TRUE(r.plan.restored.empty());
             EXPECT_EQ(r.plan.baselines.size(), 1u);
         }},
        {"a restored record without a file is dropped silently",
         [](Fixture &f) {
             BrowserItem &back = f.record("/P/back.jpg");
             back.fileURL = std::nullopt;
             // The copy in items is cleared as well. Otherwise the two copies would differ and the
             // row would test a changed record, which counts, instead of one that had no file all
             // along.
             f.items.back().fileURL = std::nullopt;
             f.plan.restored.insert(back.id);
         },
         {}, [](const Fixture &, const FolderSyncRevalidation &r) { EXPECT_TRUE(r.plan.restored.empty()); }},
        {"a baseline whose file changed is dropped without a count",
         [](Fixture &f) {
             const Uuid id = f.record("/P/base.jpg").id;
             f.file("/P/base.jpg");
             f.plan.baselines.emplace(id, digest('a'));
             // The user is told nothing here: a baseline only saves a digest for a record, and no
             // file or record the user chose is left out.
             f.fresh.files[url("/P/base.jpg")] = digest('q');
         },
         {}, [](const Fixture &, const FolderSyncRevalidation &r) { EXPECT_TRUE(r.plan.baselines.empty()); }},
        {"a file that appeared after the review", [](Fixture &f) { f.fresh.files.insert(url("/P/late.jpg"), digest('l')); },
         {0, 0, 1, 0}, {}},
        {"a file under a folder the fresh scan cannot read is changed, not vanished",
         [](Fixture &f) {
             f.addition("/P/Sub/new.jpg");
             f.fresh.files.remove(url("/P/Sub/new.jpg"));
             // new.jpg is absent from the fresh files, but its folder could not be read, so its
             // absence does not prove a deletion. The count goes to changed (1) and not to
             // vanished (0).
             f.fresh.unreadableFolders.push_back(url("/P/Sub"));
         },
         {1, 0, 0, 0}, {}},
        {"a record deleted from the catalog during the review",
         [](Fixture &f) {
             f.plan.missing.insert(f.record("/P/gone.jpg").id);
             f.current.clear();
         },
         {0, 0, 0, 1}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row, since make() alters it in place.
        Fixture fixture;
        c.make(fixture);
        const FolderSyncRevalidation result = fixture.run();
        EXPECT_EQ(result.skipped, c.counts);
        // Rows written with {} have an empty function here, and calling one would throw.
        if (c.check)
            c.check(fixture, result);
    }
}

// Past a few thousand files the files and records are judged on the cores: a folder of each kind
// of change, spread through it, gives what the same judging on one thread gives, and the counts
// its changes make.
TEST(FolderSyncRevalidation, ALargeFolderIsJudgedOnTheCoresAsOnOneThread)
{
    // Even indexes become baselines and odd ones restored marks, so both kinds of action meet each
    // kind of change below.
    Fixture f;
    FolderSyncSkipCounts expected;
    std::size_t keptRestored = 0, keptBaselines = 0;
    for (int index = 0; index < 12'000; ++index) {
        const QString path = QStringLiteral("/P/day %1/img%2.jpg").arg(index % 40).arg(index);
        const bool baseline = index % 2 == 0;
        const Uuid id = f.record(path).id;
        f.file(path);
        if (baseline)
            f.plan.baselines.emplace(id, digest('a'));
        else
            f.plan.restored.insert(id);
        // An index takes the first branch it fits: 77 is rewritten, not removed. A changed file is
        // counted for restored marks only, so 21 adds one to changedDuringReview and 14, a
        // baseline, adds nothing.
        if (index % 7 == 0) {
            f.fresh.files.insert(url(path), digest('b'));
            expected.changedDuringReview += baseline ? 0 : 1;
        } else if (index % 11 == 0) {
            f.fresh.files.remove(url(path));
            f.fresh.fingerprints.remove(url(path));
            expected.vanished += baseline ? 0 : 1;
        } else if (index % 13 == 0) {
            // No test for baseline here: a record that left its file loses either action and is
            // counted, 13 as restored and 26 as baseline.
            f.now(id).fileURL = url(path + QStringLiteral(".moved"));
            ++expected.recordChanged;
        } else if (index % 17 == 0) {
            // Gone from the files but listed as unstable, so it is expected as changed and not as
            // vanished.
            f.fresh.unstablePaths.insert(url(path));
            f.fresh.files.remove(url(path));
            expected.changedDuringReview += baseline ? 0 : 1;
        } else {
            ++(baseline ? keptBaselines : keptRestored);
        }
    }
    for (int index = 0; index < 50; ++index) {
        const QString path = QStringLiteral("/P/late/%1.jpg").arg(index);
        f.fresh.files.insert(url(path), digest('c'));
    }
    expected.appearedAfterReview = 50;

    // Both switches outlive the test. The lone run comes first and both are turned on again for
    // the second, which also leaves them on for later tests. run() is const, so the two runs see
    // the same input.
    setSpreadsItemWorkOverCores(false);
    ItemPositionIndex::buildsInParallel() = false;
    const FolderSyncRevalidation alone = f.run();
    setSpreadsItemWorkOverCores(true);
    ItemPositionIndex::buildsInParallel() = true;
    const FolderSyncRevalidation spread = f.run();
    EXPECT_EQ(spread, alone);
    // Equality of the two runs alone would also hold if both were wrong in the same way; the
    // counts kept by the loop rule that out.
    EXPECT_EQ(spread.skipped, expected);
    EXPECT_EQ(spread.plan.restored.size(), keptRestored);
    EXPECT_EQ(spread.plan.baselines.size(), keptBaselines);
}

TEST(FolderSyncSkipCounts, SentencesAndTheImportResultAreGroupedForTheLocale)
{
    // The default locale decides the grouping, so "1,234" needs this. The system's locale is put
    // back at the end, which the EXPECT checks allow because they do not leave the test early.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::vector<std::pair<FolderSyncSkipCounts, QString>> cases = {
        {{2, 0, 1, 0},
         "2 files changed during review and were skipped. 1 new file appeared after review and was not imported. "
         "Sync again to pick them up."},
        {{0, 1, 0, 0}, "1 file was removed during review and was skipped. Sync again to pick it up."},
        {{0, 0, 0, 3}, "3 catalog records changed during review and were left as they were. Sync again to pick them up."},
        {{1, 1, 1, 1},
         "1 file changed during review and was skipped. 1 file was removed during review and was skipped. 1 new file "
         "appeared after review and was not imported. 1 catalog record changed during review and was left as it was. "
         "Sync again to pick them up."},
        {{1234, 0, 0, 0}, "1,234 files changed during review and were skipped. Sync again to pick them up."},
    };
    for (const auto &[counts, text] : cases)
        EXPECT_EQ(counts.summaryText(), text);
    // With nothing skipped there is no summary, and the import result below ends after its first
    // sentence, without "Sync again".
    EXPECT_FALSE(FolderSyncSkipCounts{}.summaryText());
    EXPECT_EQ((FolderSyncSkipCounts{0, 0, 2, 0}.importResultText(12)),
              "Imported 12. 2 new files appeared after review and were not imported. Sync again to pick them up.");
    EXPECT_EQ(FolderSyncSkipCounts{}.importResultText(1234), "Imported 1,234.");
    QLocale::setDefault(QLocale::system());
}

} // namespace
} // namespace pondlark
