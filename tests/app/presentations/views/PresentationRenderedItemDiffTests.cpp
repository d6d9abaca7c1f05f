// The row snapshot of a presentation editor and the difference of two row lists, and the list
// model that turns that difference into row signals.
#include "presentations/views/PresentationEntryListModel.h"
#include "presentations/views/PresentationRenderedItemSnapshot.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

namespace pondlark {
namespace {

// Rows named by letters, each letter one entry for the whole test.
struct Letters {
    // An id is drawn the first time a letter is asked for and kept after that, so lists built from
    // one Letters object agree on identity. Two Letters objects give unrelated ids for the same
    // letter.
    std::map<char, Uuid> ids;

    // Two calls with the same letter give equal snapshots, so a test can alter one field and know
    // that nothing else differs. The title is the letter itself, which lets ModelFixture::shown
    // read the order back as text.
    PresentationRenderedItemSnapshot row(char letter)
    {
        if (!ids.contains(letter))
            ids[letter] = Uuid::random();
        PresentationRenderedItemSnapshot snapshot;
        snapshot.id = ids[letter];
        snapshot.title = QString(QChar(letter));
        snapshot.thumbnailSize = 160;
        return snapshot;
    }
    // A repeated letter gives two rows with the same id. That is how the cases with a repeat, such
    // as "aba", are made.
    std::vector<PresentationRenderedItemSnapshot> rows(std::string_view text)
    {
        std::vector<PresentationRenderedItemSnapshot> made;
        for (const char letter : text)
            made.push_back(row(letter));
        return made;
    }
};

using Moves = std::vector<PresentationRenderedItemMove>;
using Indexes = std::vector<std::int64_t>;

TEST(PresentationRenderedItemDiffTests, TheCasesOfThePart)
{
    struct Case {
        const char *name;
        const char *before;
        const char *after;
        // Positions count in the old list here and in the new list for inserted. In "abc" to "ac"
        // the lost b is old row 1; in "ab" to "axb" the added x is new row 1.
        Indexes deleted;
        Indexes inserted;
        Moves moves;
        bool fullReload;
    };
    // Moves fill the new order from the front. For "abc" to "bca", position 0 wants b, found at 1,
    // so {1, 0} gives "bac"; position 1 wants c, found at 2, so {2, 1} gives "bca". Taking a from
    // "abc" leaves "bc", not "cb", so that case asks for a full reload while still reporting the
    // deletion and no moves.
    const Case cases[] = {
        {"two empty lists", "", "", {}, {}, {}, false},
        {"the same rows", "abc", "abc", {}, {}, {}, false},
        {"one removed", "abc", "ac", {1}, {}, {}, false},
        {"one inserted", "ab", "axb", {}, {1}, {}, false},
        {"last to front", "abc", "cab", {}, {}, {{2, 0}}, false},
        {"first to back", "abc", "bca", {}, {}, {{1, 0}, {2, 1}}, false},
        {"a reorder with a removal", "abc", "cb", {0}, {}, {}, true},
        {"a repeat in the old list", "aba", "ab", {}, {}, {}, true},
        {"a repeat in the new list", "ab", "abb", {}, {}, {}, true},
        {"everything replaced", "ab", "xy", {0, 1}, {0, 1}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists of a case must come from the same Letters, or no id would match and every
        // case would look like a full replacement.
        Letters letters;
        const auto diff = PresentationRenderedItemDiff::make(letters.rows(c.before), letters.rows(c.after));
        EXPECT_EQ(diff.deletedIndexes, c.deleted);
        EXPECT_EQ(diff.insertedIndexes, c.inserted);
        EXPECT_EQ(diff.moves, c.moves);
        // Rows of the same letter are equal in content, so a row that stays gives no reload, even
        // when its position changes.
        EXPECT_TRUE(diff.reloadIndexes.empty());
        EXPECT_EQ(diff.requiresFullReload, c.fullReload);
    }
}

TEST(PresentationRenderedItemDiffTests, ChangedRowsReloadAtTheirNewPositions)
{
    Letters letters;
    auto before = letters.rows("abc");
    auto rated = before;
    rated[1].rating = 4;
    EXPECT_EQ(PresentationRenderedItemDiff::make(before, rated).reloadIndexes, Indexes{1});

    auto withoutB = letters.rows("ac");
    // Row 1 of the shortened list is c, which was row 2 before. The two indexes expected below are
    // both 1 but mean different rows: the deletion is b in the old list, the reload is c in the
    // new one.
    withoutB[1].title = "renamed";
    const auto removal = PresentationRenderedItemDiff::make(before, withoutB);
    EXPECT_EQ(removal.deletedIndexes, Indexes{1});
    EXPECT_EQ(removal.reloadIndexes, Indexes{1});

    // A thumbnail-size change alters every row that stays.
    auto resized = before;
    for (auto &row : resized)
        row.thumbnailSize = 200;
    EXPECT_EQ(PresentationRenderedItemDiff::make(before, resized).reloadIndexes, (Indexes{0, 1, 2}));
    EXPECT_NE(before[0], resized[0]);
}

TEST(PresentationRenderedItemDiffTests, TheSnapshotReadsWhatTheCellShows)
{
    PresentationBrowserItem entry;
    entry.slideshowItem.id = Uuid::random();
    entry.slideshowItem.itemID = Uuid::random();
    entry.item.id = entry.slideshowItem.itemID;
    entry.item.title = "Dune";
    entry.item.subtitle = "/elsewhere/dune.jpg";
    entry.item.source = BrowserItemSource::iViewCatalog("Shoot");
    entry.item.thumbnailByteRange = BrowserItemByteRange{10, 90};
    // With no file URL set, the display path comes from the subtitle and the file path stays
    // empty. The row's id is that of the slideshow item, not of the item it refers to, and an
    // unset colour label or pixel size reads as a dash.
    auto snapshot = PresentationRenderedItemSnapshot::make(entry, true, 140);
    EXPECT_EQ(snapshot.id, entry.slideshowItem.id);
    EXPECT_EQ(snapshot.sourceLabel, "iView: Shoot");
    EXPECT_EQ(snapshot.displayPath, "/elsewhere/dune.jpg");
    EXPECT_EQ(snapshot.colorLabelDisplay, "-");
    EXPECT_EQ(snapshot.pixelSizeText, "-");
    EXPECT_EQ(snapshot.thumbnailRangeLowerBound, 10);
    EXPECT_EQ(snapshot.thumbnailRangeUpperBound, 90);
    EXPECT_FALSE(snapshot.filePath);
    EXPECT_TRUE(snapshot.allowsOriginalFileFallback);

    // The subtitle is still set, so this also shows that a local file URL takes precedence over it
    // for the display path.
    entry.item.fileURL = QUrl::fromLocalFile("/photos/dune.jpg");
    entry.item.source = BrowserItemSource::folderImport();
    snapshot = PresentationRenderedItemSnapshot::make(entry, false, 140);
    EXPECT_EQ(snapshot.displayPath, "/photos/dune.jpg");
    EXPECT_EQ(snapshot.filePath, "/photos/dune.jpg");
    EXPECT_EQ(snapshot.sourceLabel, "Imported file");
}

// The moves brought back to a list one at a time, as the model applies them.
std::vector<Uuid> appliedOneByOne(std::vector<Uuid> ids, const Moves &moves)
{
    // The from index counts in the list as the earlier moves left it, and the to index counts
    // after the row has been taken out. With "abc" and {2, 0}, taking c leaves "ab" and putting it
    // at 0 gives "cab".
    for (const auto &move : moves) {
        const Uuid moved = ids[static_cast<std::size_t>(move.from)];
        ids.erase(ids.begin() + move.from);
        ids.insert(ids.begin() + move.to, moved);
    }
    return ids;
}

// The steps of the move search, word for word: search the working list and shift it.
Moves searchedMoves(const std::vector<Uuid> &oldIDs, const std::vector<Uuid> &newIDs)
{
    // Both lists must hold the same ids, each once, because the search result is erased without a
    // check. Before step i the first i places already match the new list, so a wanted id that is
    // not at i lies further back, and a move always goes towards the front.
    std::vector<Uuid> working = oldIDs;
    Moves result;
    for (std::size_t i = 0; i < newIDs.size(); ++i) {
        if (working[i] == newIDs[i])
            continue;
        const auto j = std::find(working.begin(), working.end(), newIDs[i]) - working.begin();
        working.erase(working.begin() + j);
        working.insert(working.begin() + static_cast<std::ptrdiff_t>(i), newIDs[i]);
        result.push_back({j, static_cast<std::int64_t>(i)});
    }
    return result;
}

TEST(PresentationRenderedItemDiffTests, SequentialMovesReproduceEveryPermutation)
{
    // The fixed seed gives the same generator sequence on every run, so a failing round can be
    // repeated.
    std::mt19937 random(69);
    std::vector<Uuid> ids(50);
    for (Uuid &id : ids)
        id = Uuid::random();
    for (int round = 0; round < 200; ++round) {
        std::vector<Uuid> shuffled = ids;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        const Moves moves = PresentationRenderedItemDiff::movesBetween(ids, shuffled);
        // The first check proves that the moves lead to the right order; the second also pins the
        // exact sequence to that of the plain search, since different sequences could reach the
        // same order.
        ASSERT_EQ(appliedOneByOne(ids, moves), shuffled) << "round " << round;
        ASSERT_EQ(moves, searchedMoves(ids, shuffled)) << "round " << round;
        for (const auto &move : moves)
            EXPECT_LT(move.to, move.from);
    }
    // Not the same rows: no move sequence.
    EXPECT_TRUE(PresentationRenderedItemDiff::movesBetween(ids, {ids[1], ids[0], Uuid::random()}).empty());
}

// --- The model ---

struct ModelFixture {
    // Kept as long as the model, so that successive calls of show speak of the same rows and the
    // model sees a difference, not a new list.
    Letters letters;
    PresentationEntryListModel model;

    // Builds entries and rows in step, with matching ids at the same positions, and returns how
    // the model chose to announce the change.
    PresentationEntryListModel::UpdateKind show(std::string_view text, bool showsFileNames = true,
                                                double thumbnailSize = 160)
    {
        auto rows = letters.rows(text);
        auto entries = std::make_shared<std::vector<PresentationBrowserItem>>();
        for (auto &row : rows) {
            row.thumbnailSize = thumbnailSize;
            PresentationBrowserItem entry;
            entry.slideshowItem.id = row.id;
            entry.item.title = row.title;
            entries->push_back(entry);
        }
        return model.update(std::move(entries), std::move(rows), showsFileNames);
    }
    // Reads the snapshots the model holds, not the text last passed to show, so it checks the
    // result of the update.
    std::string shown() const
    {
        std::string text;
        for (int i = 0; i < model.rowCount(); ++i)
            text += model.snapshot(i).title.toStdString();
        return text;
    }
};

// A spy records from its construction onwards, so the place where a test creates this decides
// which updates are counted.
struct Spies {
    QSignalSpy reset, moved, removed, inserted, changed, layout;
    explicit Spies(PresentationEntryListModel &model)
        : reset(&model, &QAbstractItemModel::modelReset), moved(&model, &QAbstractItemModel::rowsMoved),
          removed(&model, &QAbstractItemModel::rowsRemoved),
          inserted(&model, &QAbstractItemModel::rowsInserted),
          changed(&model, &QAbstractItemModel::dataChanged),
          layout(&model, &QAbstractItemModel::layoutChanged)
    {
    }
};

using Kind = PresentationEntryListModel::UpdateKind;

TEST(PresentationEntryListModelTests, ResetsOnlyOnTheFirstUpdateAndOnAFileNameChange)
{
    ModelFixture f;
    Spies spies(f.model);
    EXPECT_EQ(f.show("abc"), Kind::reset);
    EXPECT_EQ(f.show("abc"), Kind::unchanged);
    EXPECT_EQ(f.show("abdc"), Kind::batch);
    EXPECT_EQ(f.show("bdc"), Kind::batch);
    EXPECT_EQ(spies.reset.count(), 1);
    EXPECT_EQ(spies.inserted.count(), 1);
    EXPECT_EQ(spies.removed.count(), 1);
    // The rows are the same as before; the changed file-name flag alone causes the reset.
    EXPECT_EQ(f.show("bdc", false), Kind::reset);
    EXPECT_EQ(spies.reset.count(), 2);
    // A reorder with a removal cannot be told as a batch.
    EXPECT_EQ(f.show("cb", false), Kind::reset);
    EXPECT_EQ(f.shown(), "cb");
}

TEST(PresentationEntryListModelTests, ARatingChangeReloadsOneRowAndASizeChangeOneRange)
{
    ModelFixture f;
    f.show("abcd");
    Spies spies(f.model);
    auto rows = f.letters.rows("abcd");
    rows[2].rating = 3;
    // The model's own entries are passed back, leaving the rating in the rows as the one
    // difference.
    auto entries = f.model.sharedEntries();
    EXPECT_EQ(f.model.update(entries, rows, true), Kind::batch);
    ASSERT_EQ(spies.changed.count(), 1);
    EXPECT_EQ(spies.changed[0][0].toModelIndex().row(), 2);
    EXPECT_EQ(spies.changed[0][1].toModelIndex().row(), 2);
    EXPECT_EQ(f.model.snapshot(2).rating, 3);

    spies.changed.clear();
    // The rows are built anew, so row 2 loses its rating as well as changing size. All four rows
    // differ, and the neighbouring indexes 0 to 3 are told as one range.
    EXPECT_EQ(f.show("abcd", true, 220), Kind::batch);
    ASSERT_EQ(spies.changed.count(), 1);
    EXPECT_EQ(spies.changed[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(spies.changed[0][1].toModelIndex().row(), 3);
    EXPECT_EQ(spies.reset.count(), 0);
}

TEST(PresentationEntryListModelTests, MovesApplyOneByOneAndKeepPersistentIndexes)
{
    std::mt19937 random(22);
    std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX"; // 50 rows
    ModelFixture f;
    f.show(letters);
    for (int round = 0; round < 20; ++round) {
        std::string shuffled = letters;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        // Qt keeps a persistent index on its row only if the model announces the moves properly,
        // so it must still lead to the same title after the update.
        const QPersistentModelIndex tracked = f.model.index(7);
        const QString trackedTitle = f.model.snapshot(7).title;
        Spies spies(f.model);
        ASSERT_EQ(f.show(shuffled), Kind::batch);
        EXPECT_EQ(f.shown(), shuffled);
        EXPECT_EQ(spies.reset.count(), 0);
        // Fifty rows need at most 49 moves, which are told singly and not as a layout change.
        EXPECT_EQ(spies.layout.count(), 0);
        EXPECT_GT(spies.moved.count(), 0);
        ASSERT_TRUE(tracked.isValid());
        EXPECT_EQ(f.model.snapshot(tracked.row()).title, trackedTitle);
        letters = shuffled;
    }
}

TEST(PresentationEntryListModelTests, ManyMovesBecomeOneLayoutChange)
{
    ModelFixture f;
    // Two thousand distinct rows need more than letters: built directly.
    std::vector<PresentationRenderedItemSnapshot> rows(2000);
    auto entries = std::make_shared<std::vector<PresentationBrowserItem>>(2000);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].id = Uuid::random();
        // The title is the row's original position, which the checks at the end rely on.
        rows[i].title = QString::number(i);
        (*entries)[i].slideshowItem.id = rows[i].id;
    }
    f.model.update(entries, rows, true);
    std::vector<int> order(2000);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::vector<PresentationRenderedItemSnapshot> shuffled;
    auto shuffledEntries = std::make_shared<std::vector<PresentationBrowserItem>>();
    // Rows and entries are reordered together, so that both lists still describe the same row at
    // each position.
    for (const int i : order) {
        shuffled.push_back(rows[static_cast<std::size_t>(i)]);
        shuffledEntries->push_back((*entries)[static_cast<std::size_t>(i)]);
    }
    const QPersistentModelIndex tracked = f.model.index(1234);
    Spies spies(f.model);
    EXPECT_EQ(f.model.update(shuffledEntries, shuffled, true), Kind::batch);
    EXPECT_EQ(spies.reset.count(), 0);
    EXPECT_EQ(spies.moved.count(), 0);
    EXPECT_EQ(spies.layout.count(), 1);
    // order[i] is the original position of the row now at i, and so its expected title.
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(f.model.snapshot(i).title, QString::number(order[static_cast<std::size_t>(i)]));
    EXPECT_EQ(f.model.snapshot(tracked.row()).title, "1234");
}

} // namespace
} // namespace pondlark
