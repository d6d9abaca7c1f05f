// Sorting: every key total and repeatable, missing values placed by the rules, the special orders.
#include "browser/BrowserItemSorter.h"

#include "browser/BrowserDisplayedItemsCache.h"
#include "browser/BrowserDisplayedItemsSnapshot.h"
#include "browser/BrowserItemsAppend.h"
#include "browser/BrowserViewMode.h"

#include "app/items/EditMetadata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace pondlark {
namespace {

// Pins down the orders BrowserItemSorter produces, then the stored spacebar modes and the
// snapshots of displayed items. The sorter offers its order as positions, as whole items and as a
// pairwise comparison, and the tests hold these against one another or against short lists of
// expected titles. Items built here get random IDs, so identity is checked by ID and order by
// title. The snapshot tests compare faster ways of building or extending a list with a plain
// rebuild, because items, IDs and index must stay in step.
BrowserItem named(const QString &title)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = title;
    return item;
}

std::vector<QString> titles(const std::vector<BrowserItem> &items)
{
    std::vector<QString> result;
    for (const BrowserItem &item : items)
        result.push_back(item.title);
    return result;
}

// A mix of values and gaps for every key, including ties.
std::vector<BrowserItem> variedItems()
{
    // A fixed seed makes the generator give the same statuses on each run; only the item IDs
    // differ.
    std::mt19937 random(7);
    std::vector<BrowserItem> items;
    for (int i = 0; i < 60; ++i) {
        // Thirteen numbers and two extensions give 26 different titles for 60 items, so ties are
        // certain: items 13 and 26 are both IMG_0.jpg.
        BrowserItem item = named(QStringLiteral("IMG_%1.%2").arg(i % 13).arg(i % 3 ? u"jpg" : u"CR3"));
        item.rating = i % 6;
        // Every fourth item has no metadata at all, which is a different gap from metadata with
        // single values missing.
        if (i % 4) {
            BrowserItemMetadata metadata;
            // Missing for multiples of 5, otherwise one of seven values, so dates have both gaps
            // and ties.
            metadata.captureDate = (i % 5) ? std::optional<double>(1e9 + (i % 7)) : std::nullopt;
            metadata.pixelWidth = 100 * (i % 4);
            // A height of 0 occurs when i is a multiple of 3: item 3 is 300 by 0 with area 0,
            // while item 1 is 100 by 50 with area 5000.
            metadata.pixelHeight = (i % 8) ? std::optional<std::int64_t>(50 * (i % 3)) : std::nullopt;
            metadata.fileSizeBytes = (i % 9) ? std::optional<std::int64_t>(i % 5) : std::nullopt;
            metadata.creator = (i % 2) ? std::optional<QString>(QStringLiteral(" Ann ")) : std::nullopt;
            metadata.city = QStringLiteral("Rome");
            item.metadata = metadata;
        }
        if (i % 3 == 0)
            item.colorLabel = ColorLabel::red;
        item.keywords = {QStringLiteral("k%1").arg(i % 4)};
        item.volumeName = (i % 2) ? std::optional<QString>(QStringLiteral("Disk")) : std::nullopt;
        item.originalStatus = static_cast<BrowserItemOriginalStatus>(random() % 3);
        items.push_back(item);
    }
    return items;
}

TEST(BrowserItemSorterTests, EveryKeyGivesATotalRepeatableOrderInBothDirections)
{
    const std::vector<BrowserItem> items = variedItems();
    // Walks the table of stored key names, so a key added to that table is tested without a change
    // here.
    for (const auto &[key, name] : StoredTexts<BrowserSortKey>::table) {
        for (const bool ascending : {true, false}) {
            BrowserItemSorter sorter;
            sorter.sortKey = key;
            sorter.sortAscending = ascending;
            sorter.randomSeed = 42;
            const std::vector<std::size_t> order = sorter.sortedPositions(items);
            EXPECT_EQ(order, sorter.sortedPositions(items)) << name;
            // Once sorted, the positions must read 0, 1, 2 and so on, so a position given twice
            // shows up as a mismatch.
            std::vector<std::size_t> seen = order;
            std::sort(seen.begin(), seen.end());
            for (std::size_t i = 0; i < seen.size(); ++i)
                ASSERT_EQ(seen[i], i) << name;
            // The comparator agrees with the order and is strict.
            for (std::size_t k = 0; k + 1 < order.size(); ++k) {
                // The comparator takes the positions along with the items, because neighbours with
                // equal values can only be told apart by where they stood in the input.
                const std::size_t i = order[k], j = order[k + 1];
                EXPECT_TRUE(sorter.areInIncreasingOrder(items[i], i, items[j], j)) << name;
                EXPECT_FALSE(sorter.areInIncreasingOrder(items[j], j, items[i], i)) << name;
            }
            // The items come back whole, each where its position was sorted to.
            const std::vector<BrowserItem> result = sorter.sorted(items);
            ASSERT_EQ(result.size(), items.size()) << name;
            for (std::size_t k = 0; k < order.size(); ++k)
                ASSERT_TRUE(result[k] == items[order[k]]) << name;
        }
    }
}

TEST(BrowserItemSorterTests, ManualKeepsTheInputAndTiesKeepInputOrder)
{
    const std::vector<BrowserItem> same{named(QStringLiteral("a")), named(QStringLiteral("a"))};
    BrowserItemSorter sorter;
    // No key has been set, so this is what a default sorter does. The titles are equal, so only
    // the ID can show which item came first.
    EXPECT_EQ(sorter.sorted(same)[0].id, same[0].id);
    sorter.sortKey = BrowserSortKey::fileName;
    for (const bool ascending : {true, false}) {
        sorter.sortAscending = ascending;
        // b is a copy of a with its own ID, so the two tie on everything except identity.
        BrowserItem a = named(QStringLiteral("x")), b = a;
        b.id = Uuid::random();
        // Descending must not turn ties around. Sorting upwards and reversing the result would put
        // b first.
        EXPECT_EQ(sorter.sorted({a, b})[0].id, a.id);
    }
}

// Digits compare as numbers and case is ignored: 1, 2, 10. A plain character comparison would put
// IMG2 first, since capitals come before small letters.
TEST(BrowserItemSorterTests, FileNamesSortNaturally)
{
    BrowserItemSorter sorter;
    sorter.sortKey = BrowserSortKey::fileName;
    EXPECT_EQ(titles(sorter.sorted({named("img10.jpg"), named("IMG2.jpg"), named("img1.jpg")})),
              (std::vector<QString>{"img1.jpg", "IMG2.jpg", "img10.jpg"}));
}

TEST(BrowserItemSorterTests, MissingValuesFollowTheDirectionExceptFileSize)
{
    BrowserItem withDate = named(QStringLiteral("dated"));
    withDate.metadata = BrowserItemMetadata{};
    editMetadata(withDate, [&](BrowserItemMetadata &m) { m.captureDate = 100; });
    editMetadata(withDate, [&](BrowserItemMetadata &m) { m.fileSizeBytes = 10; });
    BrowserItem without = named(QStringLiteral("undated"));
    BrowserItem missing = named(QStringLiteral("missing"));
    missing.metadata = BrowserItemMetadata{};
    editMetadata(missing, [&](BrowserItemMetadata &m) { m.fileSizeBytes = 99; });

    BrowserItemSorter sorter;
    sorter.sortAscending = false;
    sorter.sortKey = BrowserSortKey::captureDate;
    // Descending puts the item without a date first, so a missing date counts as the largest value
    // and moves with the direction.
    EXPECT_EQ(titles(sorter.sorted({withDate, without})), (std::vector<QString>{"undated", "dated"}));

    sorter.sortKey = BrowserSortKey::fileSize;
    // The metadata gives this item 99 bytes, but an item listed as missing its original counts as
    // having no size.
    sorter.missingOriginalFileItemIDs = {missing.id};
    sorter.originalFileSizeByItemID = {{withDate.id, 5}};
    // Still descending. With the 99 from its metadata the missing item would lead; without a size
    // it goes last, whatever the direction.
    EXPECT_EQ(titles(sorter.sorted({missing, withDate})), (std::vector<QString>{"dated", "missing"}));
    // The size recorded for the original, 5, wins over the 10 in the metadata.
    EXPECT_EQ(sorter.originalFileSize(withDate), 5);
}

TEST(BrowserItemSorterTests, LabelsStatusesAndHugeDimensions)
{
    BrowserItem red = named(QStringLiteral("red"));
    red.colorLabel = ColorLabel::red;
    const BrowserItem none = named(QStringLiteral("none"));
    BrowserItemSorter sorter;
    sorter.sortKey = BrowserSortKey::label;
    // An item without a label comes before a labelled one here, the opposite of a missing date,
    // which goes last when ascending.
    EXPECT_EQ(titles(sorter.sorted({red, none})), (std::vector<QString>{"none", "red"}));

    std::vector<BrowserItem> statuses;
    for (const auto status : {BrowserItemOriginalStatus::unknown, BrowserItemOriginalStatus::available,
                              BrowserItemOriginalStatus::offline}) {
        // The title repeats the display text, so the expected list shows directly that statuses
        // sort alphabetically by that text: found, offline, unknown.
        statuses.push_back(named(displayText(status)));
        statuses.back().originalStatus = status;
    }
    sorter.sortKey = BrowserSortKey::originalStatus;
    EXPECT_EQ(titles(sorter.sorted(statuses)),
              (std::vector<QString>{"Original found", "Original offline", "Original unknown"}));

    // 4294967295 squared needs all 64 bits unsigned; as signed it would wrap negative.
    BrowserItem huge = named(QStringLiteral("huge"));
    huge.metadata = BrowserItemMetadata{};
    editMetadata(huge, [&](BrowserItemMetadata &m) { m.pixelWidth = 4'294'967'295; });
    editMetadata(huge, [&](BrowserItemMetadata &m) { m.pixelHeight = 4'294'967'295; });
    BrowserItem small = named(QStringLiteral("small"));
    small.metadata = BrowserItemMetadata{};
    editMetadata(small, [&](BrowserItemMetadata &m) { m.pixelWidth = 10; });
    editMetadata(small, [&](BrowserItemMetadata &m) { m.pixelHeight = 10; });
    sorter.sortKey = BrowserSortKey::dimensions;
    EXPECT_EQ(titles(sorter.sorted({huge, small})), (std::vector<QString>{"small", "huge"}));
    EXPECT_EQ(pixelArea(4'294'967'295, 4'294'967'295), 18'446'744'065'119'617'025ULL);
    // The true product is 2 to the power of 80. It is held at the largest 64-bit value, because
    // wrapping would give 0 and sort the biggest image as the smallest.
    EXPECT_EQ(pixelArea(std::int64_t{1} << 40, std::int64_t{1} << 40), UINT64_MAX);
    // A negative side gives an area of 0, which is still a value. A missing side gives no area at
    // all, so the two are placed by different rules.
    EXPECT_EQ(pixelArea(-5, 10), 0u);
    EXPECT_FALSE(pixelArea(10, std::nullopt));
}

TEST(BrowserItemSorterTests, SimilarityAndDuplicateOrdersOverrideTheKey)
{
    const BrowserItem a = named("a"), b = named("b"), c = named("c"), d = named("d");
    BrowserItemSorter sorter;
    sorter.sortKey = BrowserSortKey::fileName;
    for (const bool ascending : {true, false}) {
        sorter.sortAscending = ascending;
        // Ranked items come first by rank, then the others in input order. That is why d precedes
        // b in both directions, although the key is the file name.
        sorter.similarityRankByItemID = std::unordered_map<Uuid, std::int64_t>{{c.id, 0}, {a.id, 1}};
        EXPECT_EQ(titles(sorter.sorted({d, a, b, c})), (std::vector<QString>{"c", "a", "d", "b"}));
    }
    // Takes the ranks away so that the duplicate groups decide. The sorter is still descending, as
    // the loop left it.
    sorter.similarityRankByItemID.reset();
    BrowserItem a2 = named("a");
    a2.subtitle = QStringLiteral("/z");
    BrowserItem a1 = named("a");
    a1.subtitle = QStringLiteral("/y");
    // The item without a group, d, comes first, then g0, then g1. Inside g1 names run upwards
    // although the sorter is descending, and equal names are settled by subtitle.
    sorter.duplicateGroupKeyByItemID =
        std::unordered_map<Uuid, QString>{{a2.id, "g1"}, {a1.id, "g1"}, {b.id, "g1"}, {c.id, "g0"}};
    const std::vector<BrowserItem> result = sorter.sorted({b, a2, d, c, a1});
    EXPECT_EQ(titles(result), (std::vector<QString>{"d", "c", "a", "a", "b"}));
    // a2 with "/z" came earlier in the input, so "/y" in front proves that the subtitle decided
    // and not the input order.
    EXPECT_EQ(result[2].subtitle, QStringLiteral("/y"));
}

TEST(BrowserItemSorterTests, RandomOrderIsFixedBySeed)
{
    std::vector<BrowserItem> items;
    for (int i = 0; i < 50; ++i)
        items.push_back(named(QString::number(i)));
    BrowserItemSorter sorter;
    sorter.sortKey = BrowserSortKey::random;
    sorter.randomSeed = 1;
    const auto first = sorter.sortedPositions(items);
    EXPECT_EQ(first, sorter.sortedPositions(items));
    sorter.randomSeed = 2;
    // Two seeds could in principle give the same order, but with 50 items the chance is
    // negligible.
    EXPECT_NE(first, sorter.sortedPositions(items));

    // The hash of the all-zero identifier with seed 0 is SplitMix64's first step.
    BrowserItemSorter zero;
    // The checks above would pass with a different hash too. This literal fixes the hash itself,
    // and with it the order a given seed stands for.
    EXPECT_EQ(zero.randomHash(Uuid{}), 0xE220A8397B1DCDAFULL);
}

TEST(BrowserItemSorterTests, JoinedTextsAndPlaces)
{
    // The texts are sorted naturally and without regard to case before joining, so the order in
    // which they were added does not affect where the item lands.
    EXPECT_EQ(joinedSortText(
                  {QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("c10"), QStringLiteral("c9")}),
              QStringLiteral("A, b, c9, c10"));
    // An empty list gives no text, not an empty one, so the item is treated as having a missing
    // value.
    EXPECT_FALSE(joinedSortText({}));
    // Text of spaces alone counts as missing and ties with nullopt, while a real text comes before
    // a missing one.
    EXPECT_EQ(compareOptionalTexts(QStringLiteral("  "), std::nullopt), 0);
    EXPECT_EQ(compareOptionalTexts(QStringLiteral("a"), std::nullopt), -1);
    BrowserItem item;
    EXPECT_TRUE(placePath(item).isEmpty());
    item.metadata = BrowserItemMetadata{};
    editMetadata(item, [&](BrowserItemMetadata &m) { m.country = QStringLiteral("Italy"); });
    editMetadata(item, [&](BrowserItemMetadata &m) { m.city = QStringLiteral(" Rome "); });
    editMetadata(item, [&](BrowserItemMetadata &m) { m.location = QStringLiteral(""); });
    // The country leads whatever order the fields were set in, the city loses its surrounding
    // spaces, and a bar joins the levels.
    EXPECT_EQ(placePath(item), QStringList{QStringLiteral("Italy|Rome")});
}

// Ranks are worked out once for the whole list so that subsets can be sorted without comparing
// texts again. This holds only if ranks reproduce the text order exactly, ties and missing texts
// included.
TEST(BrowserItemSorterTests, RankedSubsetsSortAsTheirTextsDo)
{
    // Ties, gaps and both directions, over the whole list and over subsets with gaps in it.
    const std::vector<BrowserItem> items = variedItems();
    std::vector<const BrowserItem *> all;
    for (const BrowserItem &item : items)
        all.push_back(&item);
    for (const BrowserSortKey key : {BrowserSortKey::fileName, BrowserSortKey::volume, BrowserSortKey::fileType,
                                     BrowserSortKey::creator}) {
        BrowserItemSorter sorter;
        sorter.sortKey = key;
        // The ranks stand for texts, so the comparison below means something only for keys that
        // sort by text.
        ASSERT_TRUE(sorter.sortsByText());
        const std::vector<std::optional<BrowserSortText>> texts = sorter.sortTexts(all);
        const BrowserSortTextRanks ranks = BrowserSortTextRanks::of(texts);
        // Stride 1 takes the whole list. Stride 2 takes the odd items, which share one volume name
        // and one creator, so those keys tie throughout. Stride 7 takes items 3, 10, 17 and so on.
        for (const std::size_t stride : {1u, 2u, 7u}) {
            std::vector<std::size_t> chosen;
            std::vector<const BrowserItem *> subset;
            std::vector<const std::optional<BrowserSortText> *> subsetTexts;
            for (std::size_t i = stride / 2; i < items.size(); i += stride) {
                chosen.push_back(i);
                subset.push_back(&items[i]);
                // Points into texts, which must therefore stay unchanged while the subsets are in
                // use.
                subsetTexts.push_back(&texts[i]);
            }
            for (const bool ascending : {true, false}) {
                sorter.sortAscending = ascending;
                // Both calls return positions within the subset, not in the full list: with stride
                // 7, position 1 stands for item 10.
                EXPECT_EQ(sorter.sortedPositions(chosen, ranks), sorter.sortedPositions(subset, subsetTexts))
                    << storedText(key) << " stride " << stride << (ascending ? " up" : " down");
            }
        }
    }
}

TEST(BrowserViewModeTests, SpacebarModesAreCanonicalWithADefault)
{
    using Mode = BrowserViewMode;
    const std::vector defaults{Mode::thumbnails, Mode::media};
    // Nothing stored, an empty list and text that cannot be parsed all give the defaults, so there
    // is always at least one mode.
    EXPECT_EQ(spacebarModes(std::nullopt), defaults);
    EXPECT_EQ(spacebarModes(QStringLiteral("[]")), defaults);
    EXPECT_EQ(spacebarModes(QStringLiteral("oops")), defaults);
    EXPECT_EQ(spacebarModes(QStringLiteral(R"(["list","list"])")), std::vector{Mode::list});
    // Modes come back in a fixed order with repeats removed, so the same choice always has the
    // same stored text: media, list is written as list, media.
    EXPECT_EQ(encodeSpacebarModes(spacebarModes(QStringLiteral(R"(["media","list"])"))),
              QStringLiteral(R"(["list","media"])"));
    EXPECT_EQ(defaultSpacebarModesText(), QStringLiteral(R"(["thumbnails","media"])"));
    // With nothing stored, the toggle starts from the defaults, so switching thumbnails off leaves
    // media.
    const QString mediaOnly = toggleSpacebarMode(Mode::thumbnails, false, std::nullopt);
    EXPECT_EQ(mediaOnly, QStringLiteral(R"(["media"])"));
    EXPECT_TRUE(isSoleSpacebarMode(Mode::media, mediaOnly));
    // Switching off the only remaining mode restores the defaults instead of storing an empty
    // choice.
    EXPECT_EQ(toggleSpacebarMode(Mode::media, false, mediaOnly), defaultSpacebarModesText());
}

TEST(BrowserDisplayedItemsSnapshotTests, IndexKeepsFirstPositionsAndAppendExtends)
{
    EXPECT_TRUE(BrowserDisplayedItemsSnapshot::fromItems({}).indexByItemID.empty());
    EXPECT_TRUE(BrowserDisplayedItemsSnapshot::empty().items.empty());
    const BrowserItem a = named("a"), b = named("b"), c = named("c");
    // The repeated item stays in the list, but the index keeps its first position, 0 and not 2.
    auto snapshot = BrowserDisplayedItemsSnapshot::fromItems({a, b, a});
    EXPECT_EQ(snapshot.itemIDs, (std::vector{a.id, b.id, a.id}));
    EXPECT_EQ(snapshot.indexByItemID.at(a.id), 0);
    EXPECT_EQ(snapshot.indexByItemID.at(b.id), 1);
    snapshot = BrowserDisplayedItemsSnapshot::fromItems({a, b});
    snapshot.revision = 9;
    // c goes to position 2 and is indexed there. The second a goes to position 3 without an entry
    // of its own, hence four items but three entries.
    snapshot.append({c, a});
    EXPECT_EQ(snapshot.items.size(), 4u);
    EXPECT_EQ(snapshot.indexByItemID.size(), 3u);
    EXPECT_EQ(snapshot.indexByItemID.at(c.id), 2);
    EXPECT_EQ(snapshot.indexByItemID.at(a.id), 0);
    // Appending leaves the revision alone; in the cache test further down, it is the cache's
    // extend that ends with a higher one.
    EXPECT_EQ(snapshot.revision, 9);
    snapshot.append({});
    EXPECT_EQ(snapshot.items.size(), 4u);
}

TEST(BrowserDisplayedItemsSnapshotTests, AppendingMatchesAnInsertAtTheEnd)
{
    std::vector<BrowserItem> source;
    // The largest case needs 9000 + 9000 items, so 20,000 leaves room for every span and for
    // reading source[test.held].
    for (int i = 0; i < 20'000; ++i) {
        source.push_back(named(QStringLiteral("item %1").arg(i)));
        source.back().keywords = {QStringLiteral("k%1").arg(i % 7)};
    }
    struct Case {
        std::size_t held;
        std::size_t spare; // capacity beyond the held items
        std::size_t appended;
    };
    // Below and above the size spread over the cores, into storage that fits or must grow.
    for (const Case test : {Case{0, 0, 3}, Case{3, 0, 2}, Case{0, 0, 10'000}, Case{8000, 0, 192},
                            Case{8192, 0, 1}, Case{9000, 0, 9000}, Case{9000, 5000, 4000}, Case{12'000, 0, 1}}) {
        std::vector<BrowserItem> items;
        // Must come before assign, which keeps capacity that is already there. With 9000 held and
        // 5000 spare, the 4000 new items fit without moving the old ones; with no spare, the
        // storage may have to grow.
        items.reserve(test.held + test.spare);
        items.assign(source.begin(), source.begin() + std::ptrdiff_t(test.held));
        // Starts right after the held items, so a correct result is simply the beginning of
        // source.
        const std::span<const BrowserItem> more(source.data() + test.held, test.appended);
        // Copied before the append, so the expected list comes from a plain insert on the same
        // starting items.
        std::vector<BrowserItem> expected = items;
        expected.insert(expected.end(), more.begin(), more.end());
        appendBrowserItems(items, more);
        EXPECT_EQ(items, expected) << test.held << " + " << test.appended;
        // The appended items must be copied out of the span. Had they been moved, the title left
        // in source would be gone.
        EXPECT_EQ(source[test.held].title, QStringLiteral("item %1").arg(test.held));
    }
}

// A view keeps the snapshot it shows; extending the cache's must leave that one as it was.
TEST(BrowserDisplayedItemsSnapshotTests, AnExtensionLeavesAKeptSnapshotAsItWas)
{
    std::vector<BrowserItem> items;
    for (int i = 0; i < 9000; ++i)
        items.push_back(named(QStringLiteral("item %1").arg(i)));
    // Copied before the loop below gives the first 3000 items new IDs. The added items keep the
    // old ones, so all 12,000 IDs differ and the index must grow by 3000.
    const std::vector<BrowserItem> added(items.begin(), items.begin() + 3000);
    for (std::size_t i = 0; i < 3000; ++i)
        items[i].id = Uuid::random();
    BrowserDisplayedItemsCache cache;
    BrowserDisplayedItemsSourceKey key;
    key.itemCount = 9000;
    const BrowserDisplayedItemsSnapshot stored = BrowserDisplayedItemsSnapshot::fromItems(items);
    cache.store(key, stored.items, stored.itemIDs, stored.indexByItemID);
    // Holding this pointer during extend is the point of the test: the cache may not change a
    // snapshot that someone else still shows.
    const std::shared_ptr<const BrowserDisplayedItemsSnapshot> kept = cache.sharedSnapshot();
    const std::int64_t keptRevision = kept->revision;
    BrowserDisplayedItemsSourceKey next = key;
    next.itemCount = 12'000;
    // The first key describes what the cache holds now, the second what it holds afterwards: 9000
    // + 3000 = 12,000 items.
    ASSERT_TRUE(cache.extend(key, next, added));
    EXPECT_EQ(kept->items, stored.items);
    EXPECT_EQ(kept->itemIDs, stored.itemIDs);
    EXPECT_EQ(kept->indexByItemID, stored.indexByItemID);
    EXPECT_EQ(kept->revision, keptRevision);
    std::vector<BrowserItem> all = items;
    all.insert(all.end(), added.begin(), added.end());
    // Built from scratch, so the extension has to match a full rebuild in items, IDs and index.
    const BrowserDisplayedItemsSnapshot expected = BrowserDisplayedItemsSnapshot::fromItems(all);
    EXPECT_EQ(cache.currentSnapshot().items, expected.items);
    EXPECT_EQ(cache.currentSnapshot().itemIDs, expected.itemIDs);
    EXPECT_EQ(cache.currentSnapshot().indexByItemID, expected.indexByItemID);
    // The revision must rise, so that a holder of the old snapshot can tell that the list has
    // changed.
    EXPECT_GT(cache.currentSnapshot().revision, keptRevision);
}

TEST(BrowserDisplayedItemsSnapshotTests, OrderedItemsRefillAPreviousSnapshotOfAnySize)
{
    std::vector<BrowserItem> source;
    for (int i = 0; i < 9000; ++i)
        source.push_back(named(QStringLiteral("item %1").arg(i)));
    // Steps by two and wraps at 9000. The size is even, so only items of one parity are reached:
    // 4500 different ones, after which the list repeats.
    const auto everyOther = [&](std::size_t from, std::size_t count) {
        std::vector<const BrowserItem *> ordered;
        for (std::size_t k = 0; k < count; ++k)
            ordered.push_back(&source[(from + 2 * k) % source.size()]);
        return ordered;
    };
    BrowserDisplayedItemsSnapshot snapshot =
        BrowserDisplayedItemsSnapshot::fromOrderedItems(everyOther(0, 100), BrowserDisplayedItemsSnapshot());
    // Growing past the previous list and shrinking below it, in an order that is not the source's.
    for (const std::size_t count : {8500u, 3u, 0u, 4500u}) {
        const std::vector<const BrowserItem *> ordered = everyOther(count, count);
        // The previous snapshot is moved in and its storage may be refilled. That works because
        // the ordered pointers lead into source and not into the snapshot being given up.
        snapshot = BrowserDisplayedItemsSnapshot::fromOrderedItems(ordered, std::move(snapshot));
        ASSERT_EQ(snapshot.items.size(), count);
        ASSERT_EQ(snapshot.itemIDs.size(), count);
        // With 8500 entries only 4500 are different, so the index has 4500 entries. Entries left
        // over from a longer previous list would make it too large.
        ASSERT_EQ(snapshot.indexByItemID.size(), std::min<std::size_t>(count, source.size() / 2));
        for (std::size_t k = 0; k < count; ++k) {
            ASSERT_TRUE(snapshot.items[k] == *ordered[k]) << k;
            ASSERT_EQ(snapshot.itemIDs[k], ordered[k]->id);
            // Repeats point at their first place: entry 4500 of the 8500 is the same item as entry
            // 0, so its index is 4500 % 4500 = 0.
            ASSERT_EQ(snapshot.indexByItemID.at(ordered[k]->id), static_cast<std::int64_t>(k) % 4500);
        }
    }
}

} // namespace
} // namespace pondlark
