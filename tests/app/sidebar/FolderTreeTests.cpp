// The folder tree: the folder index's lookups, the drawn tree with its collapse state and filter,
// and the stored collapsed folders per catalog.
#include "browser/FolderItemIndex.h"
#include "platform/UserDefaults.h"
#include "sidebar/FolderExpansionStore.h"
#include "sidebar/FolderNavigationState.h"

#include "app/items/ItemFixtures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::itemAt;

// The five located items are built so that a plain string comparison of paths would give wrong
// answers: two spellings of one folder, an item two folders below /a, and /ab, which begins with
// the letters of /a without being inside it.
TEST(FolderItemIndexTests, LookupsFoldCaseAndNeverTakeASiblingSharingThePrefix)
{
    const BrowserItem trip = itemAt(QStringLiteral("/Photos/Trip/a.jpg"));
    const BrowserItem tripLower = itemAt(QStringLiteral("/photos/trip/b.jpg"));
    const BrowserItem deep = itemAt(QStringLiteral("/a/b/c/d.jpg"));
    const BrowserItem sibling = itemAt(QStringLiteral("/ab/e.jpg"));
    const BrowserItem direct = itemAt(QStringLiteral("/a/f.jpg"));
    FolderItemIndex index;
    // Six items go in, but the default-constructed last one is not counted, so the index reports
    // 5.
    index.addItems({trip, tripLower, deep, sibling, direct, BrowserItem{}});
    EXPECT_EQ(index.indexedItemCount, 5);

    // Each row gives a query and the exact set of identifiers it must return. For "/a" without
    // recursion that is f.jpg alone; with recursion d.jpg from /a/b/c joins it, while /ab/e.jpg
    // stays out. A trailing slash makes no difference, the root with recursion returns all five,
    // and an unknown folder gives an empty set.
    const struct {
        const char *path;
        bool recursive;
        std::unordered_set<Uuid> expected;
    } cases[] = {
        {"/PHOTOS/TRIP/", false, {trip.id, tripLower.id}},
        {"/a", false, {direct.id}},
        {"/a", true, {direct.id, deep.id}},
        {"/a/", true, {direct.id, deep.id}},
        {"/a/b", true, {deep.id}},
        {"/ab", true, {sibling.id}},
        {"/", true, {trip.id, tripLower.id, deep.id, sibling.id, direct.id}},
        {"/missing", true, {}},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(index.itemIDs(QString::fromUtf8(entry.path), entry.recursive), entry.expected)
            << entry.path << " recursive=" << entry.recursive;
}

FolderNavigationState treeOf(const QStringList &paths)
{
    FolderNavigationState state;
    state.update(paths);
    return state;
}

// Parents stand before their children here, and the tests expect visible paths back in this same
// order.
const QStringList abcx{QStringLiteral("/a"), QStringLiteral("/a/b"), QStringLiteral("/a/b/c"),
                       QStringLiteral("/x")};

TEST(FolderNavigationStateTests, CollapsingHidesDescendantsOfFoldersWithChildren)
{
    FolderNavigationState state = treeOf(abcx);
    // These are the folders that have children, not the children themselves: /a/b/c and /x are
    // leaves and so are absent.
    EXPECT_EQ(state.childPaths, (QSet<QString>{"/a", "/a/b"}));
    EXPECT_EQ(state.parentByPath.value(QStringLiteral("/a/b/c")), QStringLiteral("/a/b"));
    EXPECT_EQ(state.visiblePaths, abcx);

    // A leaf has nothing to hide, so toggling it is ignored and the revision stays 0.
    state.toggleCollapsed(QStringLiteral("/x"));
    EXPECT_EQ(state.expansionRevision, 0);
    state.toggleCollapsed(QStringLiteral("/a"));
    EXPECT_EQ(state.visiblePaths, (QStringList{"/a", "/x"}));
    EXPECT_EQ(state.expansionRevision, 1);

    // The preference survives a rebuild and names folders the tree may not hold now.
    state.update({QStringLiteral("/x")});
    // The working set is cut down to folders the tree now holds, while the preference keeps /a,
    // which is what collapses it again when it returns.
    EXPECT_TRUE(state.collapsedPaths.isEmpty());
    EXPECT_TRUE(state.preferredCollapsedPaths.contains(QStringLiteral("/a")));
    state.update(abcx);
    EXPECT_EQ(state.visiblePaths, (QStringList{"/a", "/x"}));
    state.toggleCollapsed(QStringLiteral("/a"));
    EXPECT_EQ(state.visiblePaths, abcx);
    // Two effective toggles make 2; the two rebuilds in between did not count.
    EXPECT_EQ(state.expansionRevision, 2);
}

TEST(FolderNavigationStateTests, FilterShowsMatchesTheirAncestorsAndSubtrees)
{
    FolderNavigationState state = treeOf(abcx);
    state.toggleCollapsed(QStringLiteral("/a"));
    // The filter is a plain field, so a change shows only after the recompute. The capital B also
    // checks that case is ignored.
    state.filter = QStringLiteral("B");
    state.recomputeVisiblePaths();
    // The count covers /a/b and /a/b/c but not /a, which is listed only as their ancestor. Its
    // collapsed state does not hide them while the filter is on.
    EXPECT_EQ(state.matchCount, 2);
    EXPECT_EQ(state.visiblePaths, (QStringList{"/a", "/a/b", "/a/b/c"}));

    // Toggling under a filter changes nothing at all.
    const std::int64_t revision = state.expansionRevision;
    state.toggleCollapsed(QStringLiteral("/a/b"));
    EXPECT_EQ(state.expansionRevision, revision);
    EXPECT_FALSE(state.preferredCollapsedPaths.contains(QStringLiteral("/a/b")));

    FolderNavigationState accents =
        treeOf({QStringLiteral("/Café"), QStringLiteral("/Café/Été"), QStringLiteral("/x")});
    // An unaccented, lower-case filter finds the accented name. The folder below it counts as
    // well, giving 2, and /x drops out.
    accents.filter = QStringLiteral("cafe");
    accents.recomputeVisiblePaths();
    EXPECT_EQ(accents.visiblePaths, (QStringList{"/Café", "/Café/Été"}));
    EXPECT_EQ(accents.matchCount, 2);
}

TEST(FolderNavigationStateTests, RevealExpandsCollapsedAncestorsAndNamesTheFirstSpelling)
{
    FolderNavigationState state = treeOf(
        {QStringLiteral("/a"), QStringLiteral("/a/b"), QStringLiteral("/a/b/c"), QStringLiteral("/A/B/C")});
    state.toggleCollapsed(QStringLiteral("/a/b"));
    state.toggleCollapsed(QStringLiteral("/a"));
    // Nothing matches this text, so revealing a folder has to clear the filter as well as open the
    // ancestors.
    state.filter = QStringLiteral("zzz");
    const std::int64_t revision = state.expansionRevision;
    // The request differs in case and ends in a slash, yet the answer is the spelling that came
    // first in the list, not /A/B/C.
    EXPECT_EQ(state.reveal(QStringLiteral("/A/B/C/")), QStringLiteral("/a/b/c"));
    // Two ancestors are expanded, /a and /a/b, but the whole reveal counts as one change.
    EXPECT_EQ(state.expansionRevision, revision + 1);
    EXPECT_TRUE(state.filter.isEmpty());
    EXPECT_TRUE(state.visiblePathSet.contains(QStringLiteral("/a/b/c")));
    // The preference is cleared too; otherwise the next rebuild would collapse the ancestors
    // again.
    EXPECT_TRUE(state.preferredCollapsedPaths.isEmpty());
    EXPECT_TRUE(state.containsFolder(QStringLiteral("/A/b")));
    // An unknown folder returns no value and leaves the revision alone.
    EXPECT_EQ(state.reveal(QStringLiteral("/nowhere")), std::nullopt);
    EXPECT_EQ(state.expansionRevision, revision + 1);
}

TEST(FolderExpansionStoreTests, DamagedOrForeignTextDecodesToNothing)
{
    // Each text fails at a different depth: not JSON, a wrong top level, entries that are no
    // array, a numeric key, missing paths, a path that is no string. The result is an empty list
    // each time.
    for (const char *text :
         {"", "not json", "[]", "{\"entries\":{}}",
          "{\"entries\":[{\"catalogKey\":1,\"collapsedPaths\":[]}]}",
          "{\"entries\":[{\"catalogKey\":\"k\"}]}",
          "{\"entries\":[{\"catalogKey\":\"k\",\"collapsedPaths\":[3]}]}", "{\"other\":[]}"})
        EXPECT_TRUE(FolderExpansionStore::decode(QString::fromUtf8(text)).empty()) << text;
    EXPECT_TRUE(FolderExpansionStore::decode(std::nullopt).empty());
    const auto entries = FolderExpansionStore::decode(
        QStringLiteral(R"({"entries":[{"catalogKey":"/c.pondlark","collapsedPaths":["/a","/b"]}]})"));
    EXPECT_EQ(FolderExpansionStore::collapsedPaths(QStringLiteral("/c.pondlark"), entries),
              (QSet<QString>{"/a", "/b"}));
    // Catalog keys are compared with case, unlike folder lookups, so /C.pondlark finds nothing.
    EXPECT_TRUE(FolderExpansionStore::collapsedPaths(QStringLiteral("/C.pondlark"), entries).isEmpty());
}

TEST(FolderExpansionStoreTests, SavesSortedKeepsTheNewestAndDropsEmptyEntries)
{
    const testing::TemporaryDirectory folder;
    UserDefaults defaults(QString::fromStdString((folder / "settings.ini").string()));
    for (int catalog = 0; catalog < 25; ++catalog)
        FolderExpansionStore::save(defaults, QStringLiteral("/c%1").arg(catalog),
                                   {QStringLiteral("/z"), QStringLiteral("/a")});
    const auto entries = FolderExpansionStore::decode(
        defaults.stringValue(QString::fromLatin1(FolderExpansionStore::userDefaultsKey)));
    // This must stop the test on failure, since front() and back() below need a list that is not
    // empty.
    ASSERT_EQ(entries.size(), FolderExpansionStore::maximumEntries);
    EXPECT_EQ(entries.front().catalogKey, QStringLiteral("/c24"));
    // The newest save sits in front. Of the keys /c0 to /c24 the oldest, /c0, was pushed out.
    EXPECT_EQ(entries.back().catalogKey, QStringLiteral("/c1"));
    EXPECT_EQ(entries.front().collapsedPaths, (QStringList{"/a", "/z"}));

    // Saving an empty set removes the entry instead of storing an empty list, which is why the
    // size checked below is one under the maximum.
    FolderExpansionStore::save(defaults, QStringLiteral("/c24"), {});
    EXPECT_TRUE(FolderExpansionStore::load(defaults, QStringLiteral("/c24")).isEmpty());
    EXPECT_EQ(FolderExpansionStore::load(defaults, QStringLiteral("/c23")), (QSet<QString>{"/a", "/z"}));
    // An unsaved catalog neither reads nor writes.
    FolderExpansionStore::save(defaults, std::nullopt, {QStringLiteral("/q")});
    EXPECT_TRUE(FolderExpansionStore::load(defaults, std::nullopt).isEmpty());
    EXPECT_EQ(FolderExpansionStore::decode(
                  defaults.stringValue(QString::fromLatin1(FolderExpansionStore::userDefaultsKey)))
                  .size(),
              FolderExpansionStore::maximumEntries - 1);
    // A damaged store is replaced by the current catalog's entry alone.
    defaults.setString(QString::fromLatin1(FolderExpansionStore::userDefaultsKey), QStringLiteral("{broken"));
    FolderExpansionStore::save(defaults, QStringLiteral("/c1"), {QStringLiteral("/b")});
    // Comparing the whole text also fixes the order of the JSON keys and the compact form without
    // spaces.
    EXPECT_EQ(defaults.stringValue(QString::fromLatin1(FolderExpansionStore::userDefaultsKey)),
              QStringLiteral(R"({"entries":[{"catalogKey":"/c1","collapsedPaths":["/b"]}]})"));
}

} // namespace
} // namespace pondlark
