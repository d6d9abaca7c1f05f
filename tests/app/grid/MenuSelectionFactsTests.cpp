/*
 * Checks the facts that decide what a grid menu offers for the selected items. MenuSelectionFacts
 * gathers them from the shown items, and ItemMenuTargetFacts takes them over when the clicked item
 * is selected. CollectionGridMenuFacts works from the selected ids and a lookup of the shown
 * items, with limits on how much it examines. Those limits follow the set's iteration order, so
 * OrderedSelection records that order and lets a test put an item at a known position.
 */
#include "grid/MenuSelectionFacts.h"

#include "BrowserRowTestItems.h"
#include "legacy/CatalogPathCollections.h"
#include "support/TemporaryDirectory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unordered_map>

using namespace pondlark;
using namespace pondlark::testing;

namespace {

TEST(MenuSelectionFacts, WalksShownSelectedItemsInDisplayOrder)
{
    TemporaryDirectory folder;
    const QString base = QString::fromStdString(folder.path().string());
    const QString existing = base + QStringLiteral("/a.jpg");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    std::vector<BrowserItem> items = rowTestItems(4);
    items[0].catalogSets = {QStringLiteral("trips|Rome"), QStringLiteral("b")};
    items[1].catalogSets = {QStringLiteral("Trips|Rome"), QStringLiteral("a10"), QStringLiteral("a9")};
    items[0].fileURL = QUrl::fromLocalFile(existing);
    items[0].originalStatus = BrowserItemOriginalStatus::offline;
    // The two items pull the file and trash tests apart: item 0 has a file on disk but the status
    // offline, item 1 is available but its file is gone. The URL list asks the disk and takes item
    // 0; the trash fact goes by status and takes item 1.
    items[1].fileURL = QUrl::fromLocalFile(base + QStringLiteral("/gone.jpg"));
    items[1].originalStatus = BrowserItemOriginalStatus::available;
    items[3].catalogSets = {QStringLiteral("unselected")};

    const MenuSelectionFacts facts = MenuSelectionFacts::make(
        items, {items[0].id, items[1].id, rowTestID(99)}, {rowTestID(99)});
    EXPECT_EQ(facts.removalCatalogSetPaths,
              (QStringList{QStringLiteral("a9"), QStringLiteral("a10"), QStringLiteral("b"), QStringLiteral("trips|Rome")}))
        << "first spelling kept, natural order";
    EXPECT_EQ(facts.selectedMediaURLs, (QList<QUrl>{QUrl::fromLocalFile(existing)}));
    EXPECT_FALSE(facts.selectionIncludesSlideshowMember) << "a selected member that is not shown counts for nothing";
    EXPECT_TRUE(facts.selectionIncludesTrashable) << "available with a file, no disk test";

    const MenuSelectionFacts empty = MenuSelectionFacts::make(items, {}, {items[0].id});
    EXPECT_TRUE(empty.removalCatalogSetPaths.isEmpty());
    EXPECT_FALSE(empty.selectionIncludesSlideshowMember);
}

TEST(MenuSelectionFacts, ClickedItemFactsFollowWhetherItIsSelected)
{
    std::vector<BrowserItem> items = rowTestItems(3);
    items[0].originalStatus = BrowserItemOriginalStatus::available;
    items[0].fileURL = QUrl::fromLocalFile(QStringLiteral("/nonexistent/x.jpg"));
    items[2].catalogSets = {QStringLiteral("Z"), QStringLiteral("z"), QStringLiteral("A")};
    // Item 0 makes the selection trashable, so a click on selected item 1 reports that too. Item 2
    // is not selected and is judged by its own facts, where Z and z collapse into Z.
    const MenuSelectionFacts facts = MenuSelectionFacts::make(items, {items[0].id, items[1].id}, {items[1].id});

    const auto selected = ItemMenuTargetFacts::fromSelectionFacts(items[1], true, facts);
    EXPECT_TRUE(selected.canTrash) << "another selected item is trashable";
    EXPECT_TRUE(selected.inActivePresentation);

    const auto unselected = ItemMenuTargetFacts::fromSelectionFacts(items[2], false, facts);
    EXPECT_FALSE(unselected.canTrash);
    EXPECT_FALSE(unselected.inActivePresentation);
    EXPECT_EQ(unselected.assignedCatalogSetPaths, (QStringList{QStringLiteral("A"), QStringLiteral("Z")}));
}

// A selection whose iteration order is known, with the shown items to look up.
struct OrderedSelection {
    std::unordered_set<Uuid> ids;
    // The ids in the iteration order of `ids`, which is unspecified but does not change while the
    // set is left alone. Inserting after the constructor could make positions wrong.
    std::vector<Uuid> order;
    std::unordered_map<Uuid, BrowserItem> shown;

    explicit OrderedSelection(int count)
    {
        for (int n = 0; n < count; ++n)
            ids.insert(rowTestID(n));
        order.assign(ids.begin(), ids.end());
    }
    // Creates the item on first use, so calling this is what makes an id shown. References stay
    // valid as more items are added, because an unordered_map does not move its elements on a
    // rehash. `position` must be below the constructor's count.
    BrowserItem &at(std::size_t position)
    {
        BrowserItem &item = shown[order[position]];
        item.id = order[position];
        return item;
    }
    CollectionGridMenuFacts::ShownItem lookup() const
    {
        // The returned function points back at this object, which must outlive it.
        return [this](const Uuid &id) -> const BrowserItem * {
            const auto found = shown.find(id);
            return found == shown.end() ? nullptr : &found->second;
        };
    }
};

TEST(CollectionGridMenuFacts, TrashTestLooksAtTheFirst512SelectedIDsOnly)
{
    // Positions count from 0, so 511 is the 512th id and the last one looked at, while 599 lies
    // beyond. The items all have a file, so the status set below decides.
    for (const auto &[position, expected] : std::vector<std::pair<std::size_t, bool>>{{599, false}, {511, true}}) {
        OrderedSelection selection(2000);
        for (std::size_t i = 0; i < selection.order.size(); ++i)
            selection.at(i).fileURL = QUrl::fromLocalFile(QStringLiteral("/x/%1.jpg").arg(i));
        selection.at(position).originalStatus = BrowserItemOriginalStatus::available;
        const BrowserItem &clicked = selection.at(0);
        EXPECT_EQ(CollectionGridMenuFacts::targetsIncludeTrashable(clicked, true, selection.ids, selection.lookup()),
                  expected)
            << "trashable at position " << position;
    }
}

TEST(CollectionGridMenuFacts, After64DiskTestsOnlyNewExtensionsAreTakenUntested)
{
    OrderedSelection selection(101);
    for (std::size_t i = 0; i < selection.order.size(); ++i)
        selection.at(i).fileURL = QUrl::fromLocalFile(QStringLiteral("/photos/%1.JPG").arg(i));
    const QUrl missingPNG = QUrl::fromLocalFile(QStringLiteral("/photos/missing.png"));
    selection.at(80).fileURL = missingPNG;
    int diskTests = 0;
    // A .png fails this test, so finding the PNG in the result shows that it was taken without
    // one. The first 64 ids yield 64 JPG files; the PNG at position 80 brings a new extension and
    // makes 65.
    const auto exists = [&](const QString &path) {
        ++diskTests;
        return !path.endsWith(QStringLiteral(".png"));
    };
    const QList<QUrl> urls = CollectionGridMenuFacts::contextMenuFileURLs(selection.at(0), true, selection.ids,
                                                                          selection.lookup(), exists);
    EXPECT_EQ(diskTests, 64);
    EXPECT_EQ(urls.size(), 65);
    EXPECT_TRUE(urls.contains(missingPNG));
    EXPECT_FALSE(urls.contains(*selection.at(70).fileURL)) << "a JPEG after the 64th test: extension seen";
}

TEST(CollectionGridMenuFacts, HiddenSelectedItemsCountOnlyForThePresentationTest)
{
    OrderedSelection selection(3);
    BrowserItem &shown = selection.at(0);
    shown.catalogSets = {QStringLiteral("Shown")};
    // Selected but never passed to `at`, so the lookup returns null for it. Presentation
    // membership compares ids alone and still counts it; set paths and file URLs need the item
    // itself.
    const Uuid hidden = selection.order[1];
    EXPECT_TRUE(CollectionGridMenuFacts::targetsInActivePresentation(shown, true, selection.ids, {hidden}));
    EXPECT_FALSE(CollectionGridMenuFacts::targetsInActivePresentation(shown, false, selection.ids, {hidden}));
    EXPECT_FALSE(CollectionGridMenuFacts::targetsInActivePresentation(shown, true, selection.ids, {}));
    EXPECT_EQ(CollectionGridMenuFacts::assignedCatalogSetPaths(shown, true, selection.ids, selection.lookup()),
              QStringList{QStringLiteral("Shown")});
    EXPECT_TRUE(CollectionGridMenuFacts::contextMenuFileURLs(shown, true, selection.ids, selection.lookup(),
                                                             [](const QString &) { return true; })
                    .isEmpty());
}

TEST(CatalogPathCollections, UniquedIgnoringCaseKeepsTheFirstSpelling)
{
    EXPECT_EQ(uniquedIgnoringCase({QStringLiteral("Rome"), QStringLiteral("b"), QStringLiteral("ROME"), QStringLiteral("B")}),
              (QStringList{QStringLiteral("Rome"), QStringLiteral("b")}));
}

} // namespace
