// Search-field take-over, selected-item memo, presentation rows and list edits.
#include "browser/SelectedItemResolver.h"
#include "presentations/PresentationBrowserItem.h"
#include "search/SearchSubmissionState.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Checks three pieces of browser state: when a committed search replaces the draft, when the
// selected-item lookup has to scan the list again, and how list edits treat odd offsets and
// repeated items. The items made here differ only by a random ID, which is what the lookups and
// comparisons tell them apart by.
BrowserItem item()
{
    BrowserItem made;
    made.id = Uuid::random();
    return made;
}

TEST(SearchSubmissionStateTests, TakeOverKeepsAnUnchangedDraft)
{
    const Uuid session = Uuid::random();
    SearchSubmissionState state;
    state.commit(QStringLiteral("dusk"), session);
    state.draft = QStringLiteral("dus");
    // Same text and same session as the commit before, so what the user has typed since stays. A
    // new session, or true as the third argument, puts the committed text back.
    state.commit(QStringLiteral("dusk"), session);
    EXPECT_EQ(state.draft, QStringLiteral("dus"));
    state.commit(QStringLiteral("dusk"), Uuid::random());
    EXPECT_EQ(state.draft, QStringLiteral("dusk"));
    state.draft = QStringLiteral("x");
    state.commit(state.committed, state.sessionID, true);
    EXPECT_EQ(state.draft, QStringLiteral("dusk"));
}

TEST(SelectedItemResolverTests, ScansOnlyWhenTheMemoIsStale)
{
    std::vector<BrowserItem> items{item(), item(), item()};
    const Uuid wanted = items[1].id;
    SelectedItemResolver resolver;
    EXPECT_EQ(resolver.resolve(wanted, items), &items[1]);
    EXPECT_EQ(resolver.resolve(wanted, items), &items[1]);
    EXPECT_EQ(resolver.catalogScanCount, 1);
    // The wanted item moves from index 1 to 2, so the remembered place no longer holds it and a
    // second scan is due.
    items.insert(items.begin(), item());
    EXPECT_EQ(resolver.resolve(wanted, items), &items[2]);
    EXPECT_EQ(resolver.catalogScanCount, 2);

    const Uuid missing = Uuid::random();
    EXPECT_EQ(resolver.resolve(missing, items), nullptr);
    // A miss is not remembered: two failed lookups take the scans from 2 to 4. Resolving no ID
    // scans nothing but still counts as a resolve, which makes 6.
    EXPECT_EQ(resolver.resolve(missing, items), nullptr);
    EXPECT_EQ(resolver.catalogScanCount, 4);
    EXPECT_EQ(resolver.resolve(std::nullopt, items), nullptr);
    EXPECT_EQ(resolver.catalogScanCount, 4);
    EXPECT_EQ(resolver.resolveCount, 6);
}

TEST(PresentationBrowserItemTests, RowsAndListEdits)
{
    const std::vector<BrowserItem> abcd{item(), item(), item(), item()};
    // Offsets may be unsorted and repeated. All refer to the list as passed in, so 2, 0, 2 leaves
    // indexes 1 and 3.
    EXPECT_EQ(removingItems(abcd, {2, 0, 2}), (std::vector{abcd[1], abcd[3]}));
    const std::vector<BrowserItem> ab{abcd[0], abcd[1]};
    EXPECT_EQ(removingItems(ab, {}), ab);
    EXPECT_EQ(removingItems(ab, {7, -1}), ab);
    EXPECT_EQ(removingPaths({"a", "b", "c"}, {1}), (QStringList{"a", "c"}));

    const std::vector<BrowserItem> list{abcd[0], abcd[1], abcd[2], abcd[1], abcd[3]};
    EXPECT_EQ(offsetsOfItems({abcd[1].id, abcd[3].id}, list), (std::vector<std::int64_t>{1, 3, 4}));
    EXPECT_TRUE(offsetsOfItems({}, list).empty());

    SavedSlideshowItem entry;
    entry.id = Uuid::random();
    entry.itemID = abcd[0].id;
    // The same item twice in one slideshow: the rows differ through their entry IDs alone.
    SavedSlideshowItem second = entry;
    second.id = Uuid::random();
    const PresentationBrowserItem one{entry, abcd[0]};
    const PresentationBrowserItem two{second, abcd[0]};
    EXPECT_NE(one.id(), two.id());
    EXPECT_NE(one, two);
}

} // namespace
} // namespace pondlark
