// The catalog-set commands over nested sets: New and New Child, Rename, moving under another set
// and Delete, with the items' sets, manual order and the browser's facets following; and items
// joining and leaving sets.
#include "EditFixture.h"

#include "editing/CatalogSetPaths.h"
#include "support/RecordingAlertPresenter.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::EditFixture;

// Drives the catalog-set commands of a small window and reads back what they left in the library,
// the items, the sidebar facets, the status text and the undo stack. A command that prompts
// returns with its alert recorded, and the change happens when the test answers that alert, so a
// test can act between the two. Tests that start from existing sets first give items their sets
// and list library paths, then settle the window, and after that run the command. Paths are
// compared by their normal form and without regard to letter case, which many of the inputs rely
// on.
SidebarFacet setFacet(const QString &path)
{
    return SidebarFacet::withText(SidebarFacet::Kind::catalogSet, path);
}

// GoogleTest builds a new fixture for each test, so items, library and recorded alerts start over
// and no test depends on the order in which the tests run.
class CatalogSetCommands : public ::testing::Test {
protected:
    // The tests address the window's items by index, 0 to 3.
    CatalogSetCommands() : window(4) {}

    // Gives the item its sets, with a manual-order position per set, and lists the library; then
    // waits for the window's derived list of known sets, which the commands read.
    void give(std::size_t index, const QStringList &sets, std::initializer_list<std::pair<QString, std::int64_t>> order = {})
    {
        // Setting up without undo keeps the undo stack empty, so the tests that check canUndo at
        // their end judge the commands alone. Starting from inSync makes a later mirefoldNewer the
        // mark of an item the command wrote.
        window.changeWithoutUndo(index, [&](BrowserItem &item) {
            item.catalogSets = sets;
            item.metadataSyncStatus = MetadataSyncStatus::inSync;
            // Positions are merged into the item's map, while the set list above is replaced. A
            // second give on the same item therefore leaves its earlier position keys in place.
            for (const auto &[key, position] : order)
                item.catalogSetSortIndexes[key] = position;
        });
    }
    // Lists paths directly in the session's library, so a set can exist without an item in it.
    void list(const QStringList &library) { window.session().commitCatalogSetLibrary(library); }
    // Call it after give and list: it announces those changes and waits for the list built from
    // them. A failed ASSERT in here ends this helper but not the calling test, which runs on with
    // the failure recorded.
    void settle()
    {
        window.browser().noteCatalogChanged();
        ASSERT_TRUE(testing::waitUntil(
            [&] { return !window.browser().sessionItems().derivedCachesPendingGeneration(); }));
    }
    // Runs the command, then answers its alert with the button, having typed the text.
    void answer(int button, const QString &typed = {}) { alerts->answer(alertFirstButtonReturn + button, typed); }

    // Declared before the window, so it is constructed first and destroyed after it.
    RecordingAlerts alerts;
    EditFixture window;
};

TEST_F(CatalogSetCommands, NewSetsAreNormalisedWithTheirParentsAndSelected)
{
    // With no parent given, the command asks for a top-level set. Nothing is created until the
    // alert is answered.
    window.edit().sets().newCatalogSet(std::nullopt);
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].content.messageText, QStringLiteral("New Catalog Set"));
    EXPECT_EQ(alerts->shown[0].content.textField->placeholder, QStringLiteral("Catalog Set"));
    // Parts are split at the bars and trimmed, and the blank middle part is dropped, which leaves
    // Modern|Architecture. Its parent Modern is listed along with it.
    answer(0, QStringLiteral("  Modern | | Architecture "));
    EXPECT_EQ(window.session().catalogSetLibrary(),
              (QStringList{QStringLiteral("Modern"), QStringLiteral("Modern|Architecture")}));
    // The facet selects the deepest set created, not the parent that was listed with it.
    EXPECT_EQ(window.browser().filters().activeSidebarFacet(), setFacet(QStringLiteral("Modern|Architecture")));
    EXPECT_EQ(window.statusText(), QStringLiteral("Created catalog set Modern|Architecture"));

    // The parent goes through the same normalising as a typed name, so the prompt shows Trips
    // without its spaces.
    window.edit().sets().newCatalogSet(QStringLiteral(" Trips "));
    EXPECT_EQ(alerts->shown.back().content.informativeText,
              QStringLiteral("Enter a child name for Trips. Use | to create deeper nested sets."));
    // The answer is appended below the parent, giving Trips|Italy|Rome, and the level between,
    // Trips|Italy, is listed too.
    answer(0, QStringLiteral("Italy|Rome"));
    EXPECT_TRUE(window.session().catalogSetLibrary().contains(QStringLiteral("Trips|Italy")));
    EXPECT_TRUE(window.session().catalogSetLibrary().contains(QStringLiteral("Trips|Italy|Rome")));

    // Taken after both successful creations; the blank answer and the cancelled prompt that follow
    // must both leave the library equal to it.
    const QStringList before = window.session().catalogSetLibrary();
    // A parent without a normal form: the top-level form.
    window.edit().sets().newCatalogSet(QStringLiteral("|"));
    EXPECT_EQ(alerts->shown.back().content.messageText, QStringLiteral("New Catalog Set"));
    // Only blanks around a bar: no part remains, so the command reports the missing name and
    // creates nothing.
    answer(0, QStringLiteral(" | "));
    EXPECT_EQ(window.statusText(), QStringLiteral("Enter a catalog set name"));
    // A marker text shows that a command stayed silent; without it, the message of the previous
    // step would still stand and prove nothing.
    window.setStatus(QStringLiteral("before"));
    window.edit().sets().newCatalogSet(std::nullopt);
    // Button 1 is the alert's second button, Cancel. The text typed beforehand must not be used.
    answer(1, QStringLiteral("Ignored"));
    EXPECT_EQ(window.statusText(), QStringLiteral("before")) << "Cancel reports nothing";
    EXPECT_EQ(window.session().catalogSetLibrary(), before);
}

TEST_F(CatalogSetCommands, RenameCarriesNestedSetsManualOrderAndFacets)
{
    // The three items cover the cases of a rename: item 0 is in the set itself, item 1 in a nested
    // set and also in an unrelated one, and item 2 is outside the tree.
    give(0, {QStringLiteral("A")}, {{QStringLiteral("A"), 0}});
    give(1, {QStringLiteral("A|B"), QStringLiteral("Keep")}, {{QStringLiteral("A|B"), 4}, {QStringLiteral("Keep"), 1}});
    give(2, {QStringLiteral("Keep")});
    list({QStringLiteral("A"), QStringLiteral("A|B"), QStringLiteral("Keep")});
    settle();
    // The browser shows the nested set and excludes the root, so both kinds of facet have a path
    // that the rename makes stale.
    window.browser().filters().setActiveSidebarFacet(setFacet(QStringLiteral("A|B")));
    window.browser().filters().setExcludedSidebarFacets({setFacet(QStringLiteral("A"))});
    // A copy of the whole item, so the later comparison also catches a changed sync status or
    // modification date, not just changed sets.
    const auto untouched = window.item(2);

    window.edit().sets().renameCatalogSet(QStringLiteral("A"));
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].content.textField->text, QStringLiteral("A")) << "the field starts with the leaf";
    answer(0, QStringLiteral("X"));

    EXPECT_EQ(window.statusText(), QStringLiteral("Renamed A to X"));
    // The library is sorted again after the rename: A stood before Keep, but X and X|B come after
    // it.
    EXPECT_EQ(window.session().catalogSetLibrary(),
              (QStringList{QStringLiteral("Keep"), QStringLiteral("X"), QStringLiteral("X|B")}));
    EXPECT_EQ(window.item(0).catalogSets, QStringList{QStringLiteral("X")});
    EXPECT_EQ(window.item(0).catalogSetSortIndexes.at(QStringLiteral("X")), 0);
    // The item's own list is reordered too. A|B was first, and its new path X|B now follows Keep.
    EXPECT_EQ(window.item(1).catalogSets, (QStringList{QStringLiteral("Keep"), QStringLiteral("X|B")}));
    // The position moves with the path: 4 was held under A|B and is now under X|B, while Keep
    // retains its 1.
    EXPECT_EQ(window.item(1).catalogSetSortIndexes.at(QStringLiteral("X|B")), 4);
    EXPECT_EQ(window.item(1).catalogSetSortIndexes.at(QStringLiteral("Keep")), 1);
    // The old key has to go, or the item would still hold a position in a set that no longer
    // exists.
    EXPECT_FALSE(window.item(1).catalogSetSortIndexes.contains(QStringLiteral("A|B")));
    EXPECT_EQ(window.item(1).metadataSyncStatus, MetadataSyncStatus::mirefoldNewer);
    EXPECT_EQ(window.item(2), untouched) << "an item outside the tree is left alone";
    // The nested A|B was active, yet the root X is shown afterwards, because the rename command
    // selects the set it renamed. applyCatalogSetPathChange, used without the prompt further down,
    // carries A|B to X|B instead.
    EXPECT_EQ(window.browser().filters().activeSidebarFacet(), setFacet(QStringLiteral("X")))
        << "the renamed set is shown";
    EXPECT_EQ(window.browser().filters().excludedSidebarFacets(), SidebarFacetSet{setFacet(QStringLiteral("X"))});
    EXPECT_FALSE(window.undo.canUndo()) << "set commands register no undo";
}

TEST_F(CatalogSetCommands, RenameGivesCopiesSharingOneStorageWhatItGivesSeparateOnes)
{
    // Items 0 and 1 share the storage of one list and one key; item 2 holds the same texts in
    // storage of its own, item 3 a spelling that is not yet a normal form.
    const QStringList shared{QStringLiteral("A|B"), QStringLiteral("Keep")};
    // Copying a QString shares its buffer until one copy is modified, so the key, the list entry
    // and the copies given to items 0 and 1 all point at the same characters.
    const QString sharedKey = shared[0];
    // Each item's position equals its index, so an answer reused from one item for another with
    // the same path would show up as a wrong position.
    for (std::size_t index : {0u, 1u})
        give(index, shared, {{sharedKey, std::int64_t(index)}});
    give(2, {QStringLiteral("A|") + QStringLiteral("B"), QStringLiteral("Keep")}, {{QStringLiteral("A|B"), 2}});
    give(3, {QStringLiteral(" Keep "), QStringLiteral("a | C")}, {{QStringLiteral("a | C"), 3}});
    struct Round {
        const char *from;
        const char *to;
        QStringList nested;   // of items 0 to 2, in natural order
        QStringList deeper;   // of item 3
    };
    const QString keep = QStringLiteral("Keep");
    // The second round renames what the first one left, back to A. The order within the lists
    // flips as well: Keep sorts before X|B but after A|B. Item 3 shows that its loose spellings
    // were normalised in the first round, with "a | C" becoming X|C and " Keep " becoming Keep.
    for (const Round &round : {Round{"A", "X", {keep, QStringLiteral("X|B")}, {keep, QStringLiteral("X|C")}},
                               Round{"X", "A", {QStringLiteral("A|B"), keep}, {QStringLiteral("A|C"), keep}}}) {
        // Applies the path change directly, with no alert to answer.
        window.edit().sets().applyCatalogSetPathChange(QString::fromUtf8(round.from),
                                                       QString::fromUtf8(round.to));
        const QString root = QString::fromUtf8(round.to);
        for (std::size_t index : {0u, 1u, 2u}) {
            EXPECT_EQ(window.item(index).catalogSets, round.nested) << index;
            // The whole map is compared, so a leftover key of the old path would fail here as well
            // as a wrong position.
            EXPECT_EQ(window.item(index).catalogSetSortIndexes,
                      (CatalogSetSortIndexes{{root + QStringLiteral("|B"), std::int64_t(index)}}));
        }
        EXPECT_EQ(window.item(3).catalogSets, round.deeper);
        EXPECT_EQ(window.item(3).catalogSetSortIndexes, (CatalogSetSortIndexes{{root + QStringLiteral("|C"), 3}}));
    }
}

// Covers the path change without the command's final selection: the active facet is rebased like
// any other path, from A|B to X|B, and does not jump to the root.
TEST_F(CatalogSetCommands, ABrowserShowingANestedSetFollowsTheRename)
{
    give(0, {QStringLiteral("A|B")});
    settle();
    window.browser().filters().setActiveSidebarFacet(setFacet(QStringLiteral("A|B")));
    window.edit().sets().applyCatalogSetPathChange(QStringLiteral("A"), QStringLiteral("X"));
    EXPECT_EQ(window.browser().filters().activeSidebarFacet(), setFacet(QStringLiteral("X|B")));
}

TEST_F(CatalogSetCommands, RenameRefusalsChangeNothing)
{
    give(0, {QStringLiteral("A"), QStringLiteral("Beach")});
    // The set c is known from this item alone, while Other|Deep below is known from the library
    // alone. The refusals for a path already taken thus cover both sources.
    give(1, {QStringLiteral("A|C"), QStringLiteral("c")});
    list({QStringLiteral("Other|Deep")});
    settle();
    struct Case {
        QString path;
        QString typed;
        QString status;
    };
    // In order: a change of letter case alone counts as unchanged; a target below the set itself
    // is refused; C collides with the item's c despite the case; an answer with a bar is a full
    // path, not a new leaf under A; and a set that is not known is refused without a prompt.
    for (const Case &c : std::vector<Case>{
             {QStringLiteral("Beach"), QStringLiteral("beach"), QStringLiteral("Catalog set name unchanged")},
             {QStringLiteral("A"), QStringLiteral("A|B"), QStringLiteral("Cannot rename A inside itself")},
             {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("A catalog set already exists at C")},
             {QStringLiteral("A|C"), QStringLiteral("Other|Deep"),
              QStringLiteral("A catalog set already exists at Other|Deep")},
             {QStringLiteral("Gone"), QString(), QStringLiteral("Catalog set Gone no longer exists")},
         }) {
        // Snapshots are taken anew for each case, so a case that did change something is reported
        // under its own path.
        const std::vector<BrowserItem> items = window.items();
        const QStringList library = window.session().catalogSetLibrary();
        const std::size_t shown = alerts->shown.size();
        window.edit().sets().renameCatalogSet(c.path);
        // The case for Gone is refused before any alert appears, so there is no new prompt to
        // answer.
        if (alerts->shown.size() > shown)
            answer(0, c.typed);
        EXPECT_EQ(window.statusText(), c.status) << c.path.toStdString() << " to " << c.typed.toStdString();
        EXPECT_EQ(window.items(), items);
        EXPECT_EQ(window.session().catalogSetLibrary(), library);
    }

    // A blank answer ends without a status.
    window.setStatus(QStringLiteral("before"));
    // Unlike the blank name for a new set, which gets a message, a blank rename simply ends the
    // command.
    window.edit().sets().renameCatalogSet(QStringLiteral("A"));
    answer(0, QStringLiteral(" | "));
    EXPECT_EQ(window.statusText(), QStringLiteral("before"));
}

// C exists here only as A|C, so the top level is free and the rename goes ahead. The nested set is
// rebased like the rest of the tree, from A|C to C|C.
TEST_F(CatalogSetCommands, RenameOntoAPathInsideTheMovingTreeSucceeds)
{
    give(0, {QStringLiteral("A")});
    give(1, {QStringLiteral("A|C")});
    settle();
    window.edit().sets().renameCatalogSet(QStringLiteral("A"));
    answer(0, QStringLiteral("C"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Renamed A to C"));
    EXPECT_EQ(window.item(1).catalogSets, QStringList{QStringLiteral("C|C")});
}

TEST_F(CatalogSetCommands, MovingPlacesASetUnderAnother)
{
    give(0, {QStringLiteral("A|B")}, {{QStringLiteral("A|B"), 2}});
    give(1, {QStringLiteral("C")});
    // Gives D a child B, so that moving A|B onto D finds its target D|B taken.
    give(2, {QStringLiteral("D|B")});
    list({QStringLiteral("A"), QStringLiteral("A|B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("D|B")});
    settle();
    struct Case {
        QString path;
        QString destination;
        QString status;
    };
    // A move keeps the leaf and changes the parent, so the target is the destination plus the
    // leaf. Dropping A|B on its present parent, or A on itself, counts as already there, even in
    // another letter case. Dropping A on its own child is refused, as is a destination that does
    // not exist.
    for (const Case &c : std::vector<Case>{
             {QStringLiteral("A|B"), QStringLiteral("a"), QStringLiteral("Catalog set is already there")},
             {QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("Catalog set is already there")},
             {QStringLiteral("A"), QStringLiteral("A|B"), QStringLiteral("Cannot move A inside itself")},
             {QStringLiteral("A|B"), QStringLiteral("Nowhere"), QStringLiteral("Catalog set no longer exists")},
             {QStringLiteral("A|B"), QStringLiteral("D"), QStringLiteral("A catalog set already exists at D|B")},
         }) {
        EXPECT_FALSE(window.edit().sets().moveCatalogSet(c.path, c.destination));
        EXPECT_EQ(window.statusText(), c.status) << c.path.toStdString() << " onto " << c.destination.toStdString();
        EXPECT_EQ(window.item(0).catalogSets, QStringList{QStringLiteral("A|B")});
    }
    window.setStatus(QStringLiteral("before"));
    // A path without a normal form is turned down without a message, so the marker text must
    // survive.
    EXPECT_FALSE(window.edit().sets().moveCatalogSet(QStringLiteral(" | "), QStringLiteral("C")));
    EXPECT_EQ(window.statusText(), QStringLiteral("before"));

    // The target is C plus the leaf B. The position 2 travels from the key A|B to C|B.
    EXPECT_TRUE(window.edit().sets().moveCatalogSet(QStringLiteral("A|B"), QStringLiteral("C")));
    EXPECT_EQ(window.statusText(), QStringLiteral("Moved A|B to C|B"));
    EXPECT_EQ(window.item(0).catalogSets, QStringList{QStringLiteral("C|B")});
    EXPECT_EQ(window.item(0).catalogSetSortIndexes.at(QStringLiteral("C|B")), 2);
    // No facet was set in this test, so the selection comes from the move itself.
    EXPECT_EQ(window.browser().filters().activeSidebarFacet(), setFacet(QStringLiteral("C|B")));
}

TEST_F(CatalogSetCommands, DeleteCountsAndRemovesTheTreeFromEveryItem)
{
    give(0, {QStringLiteral("A"), QStringLiteral("Keep")}, {{QStringLiteral("A"), 0}, {QStringLiteral("Keep"), 3}});
    give(1, {QStringLiteral("A|B")}, {{QStringLiteral("A|B"), 1}});
    // AB begins with the same letter as the deleted set but has no bar after it, so it lies
    // outside the tree and must survive.
    give(2, {QStringLiteral("AB")});
    list({QStringLiteral("A"), QStringLiteral("A|B"), QStringLiteral("AB"), QStringLiteral("Keep")});
    settle();
    // The active facet lies in the tree that goes away, and one excluded facet names the root in
    // another letter case. Both have to be dropped, while the exclusion of AB stays.
    window.browser().filters().setActiveSidebarFacet(setFacet(QStringLiteral("A|B")));
    window.browser().filters().setExcludedSidebarFacets({setFacet(QStringLiteral("a")), setFacet(QStringLiteral("AB"))});

    window.edit().sets().deleteCatalogSet(QStringLiteral("A"));
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].content.style, AlertStyle::warning);
    // The two items are the one in A and the one in A|B: membership in a nested set counts. The
    // one nested set is A|B; AB is in neither number.
    EXPECT_EQ(alerts->shown[0].content.informativeText,
              QStringLiteral("Delete A?\nThis removes the set from 2 items and deletes 1 nested set. "
                             "Files stay in the catalog."));
    answer(0);
    EXPECT_EQ(window.statusText(), QStringLiteral("Deleted catalog set A"));
    EXPECT_EQ(window.session().catalogSetLibrary(), (QStringList{QStringLiteral("AB"), QStringLiteral("Keep")}));
    EXPECT_EQ(window.item(0).catalogSets, QStringList{QStringLiteral("Keep")});
    // Position 0 under A went with the set, which leaves Keep's position alone in the map.
    EXPECT_EQ(window.item(0).catalogSetSortIndexes.size(), 1u);
    EXPECT_TRUE(window.item(1).catalogSets.isEmpty());
    EXPECT_TRUE(window.item(1).catalogSetSortIndexes.empty());
    EXPECT_EQ(window.item(2).catalogSets, QStringList{QStringLiteral("AB")});
    // An item outside the tree is not marked as changed, so its sync status stays as it was given.
    EXPECT_EQ(window.item(2).metadataSyncStatus, MetadataSyncStatus::inSync);
    EXPECT_EQ(window.item(0).metadataSyncStatus, MetadataSyncStatus::mirefoldNewer);
    // The set that was shown is gone, so the browser falls back to the whole catalog.
    EXPECT_EQ(window.browser().filters().activeSidebarFacet(), SidebarFacet::of(SidebarFacet::Kind::catalog));
    EXPECT_EQ(window.browser().filters().excludedSidebarFacets(), SidebarFacetSet{setFacet(QStringLiteral("AB"))});
}

TEST_F(CatalogSetCommands, DeletingALibraryOnlySetChangesNoItemButCallsTheHook)
{
    list({QStringLiteral("Empty")});
    settle();
    // The second of the two revision numbers must rise even though no item changes, since the
    // library alone was altered.
    const auto changes = window.revisions().second;
    // The lower-case path finds the listed Empty, and the prompt below repeats the spelling it was
    // given, not the one in the library.
    window.edit().sets().deleteCatalogSet(QStringLiteral("empty"));
    EXPECT_EQ(alerts->shown.back().content.informativeText,
              QStringLiteral("Delete empty?\nThis removes the set from 0 items and deletes 0 nested sets. "
                             "Files stay in the catalog."));
    answer(0);
    EXPECT_TRUE(window.session().catalogSetLibrary().isEmpty());
    EXPECT_GT(window.revisions().second, changes);
    // No item may be stamped as modified by the removal of a set that none of them was in.
    for (const BrowserItem &item : window.items())
        EXPECT_FALSE(item.metadataModifiedAt.has_value());

    window.setStatus(QStringLiteral("before"));
    // Keep is neither in the library nor on an item, so the command reports at once and there is
    // no alert to answer.
    window.edit().sets().deleteCatalogSet(QStringLiteral("Keep"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Catalog set Keep no longer exists"));
}

TEST_F(CatalogSetCommands, ACatalogReplacedUnderThePromptIsNotTouched)
{
    give(0, {QStringLiteral("A")});
    settle();
    window.edit().sets().renameCatalogSet(QStringLiteral("A"));
    // The catalog is replaced while the rename prompt is still open. The answer that follows
    // belongs to the old catalog, so it must neither add X to the new one nor overwrite the status
    // of the reset.
    window.controllers.document().resetToNewCatalog(QStringLiteral("New catalog"));
    answer(0, QStringLiteral("X"));
    EXPECT_EQ(window.statusText(), QStringLiteral("New catalog"));
    EXPECT_TRUE(window.session().catalogSetLibrary().isEmpty());
}

TEST_F(CatalogSetCommands, AddingAppendsAfterThePositionsHeldInSessionOrder)
{
    give(0, {QStringLiteral("Set")}, {{QStringLiteral("Set"), 0}});
    // The item in the nested set holds the highest position in the tree, 7, so new members start
    // at 8 although the set itself only reaches 0.
    give(1, {QStringLiteral("Set|Inner")}, {{QStringLiteral("Set|Inner"), 7}});
    // Item 3 starts out with sidecarNewer instead of inSync, to show below that joining a set does
    // not overwrite that status.
    window.changeWithoutUndo(3, [](BrowserItem &item) {
        item.catalogSets = {QStringLiteral("Item 10")};
        item.metadataSyncStatus = MetadataSyncStatus::sidecarNewer;
    });
    const auto revision = window.revisions().first;
    // Given out of session order and with an unknown id, which is ignored.
    const QList<Uuid> ids{window.item(3).id, Uuid::random(), window.item(2).id, window.item(0).id};
    // The result counts the items that joined. Of four ids, one is unknown and item 0 is a member
    // already through Set, which leaves 2.
    EXPECT_EQ(window.edit().sets().insertItemsIntoCatalogSet(ids, QStringLiteral(" set ")), 2)
        << "the member (in other letter case) stays where it is";
    EXPECT_EQ(window.revisions().first, revision + 1) << "one write of the items";
    EXPECT_EQ(window.item(0).catalogSetSortIndexes.at(QStringLiteral("Set")), 0);
    // Item 2 gets 8 and item 3 gets 9, following the session, although item 3 came first in the
    // ids. Their key is the normalised spelling passed in, set, not the Set that item 0 holds.
    EXPECT_EQ(window.item(2).catalogSetSortIndexes.at(QStringLiteral("set")), 8);
    EXPECT_EQ(window.item(3).catalogSetSortIndexes.at(QStringLiteral("set")), 9);
    EXPECT_EQ(window.item(3).catalogSets, (QStringList{QStringLiteral("Item 10"), QStringLiteral("set")}));
    EXPECT_EQ(window.item(3).metadataSyncStatus, MetadataSyncStatus::sidecarNewer);
    EXPECT_EQ(window.item(2).metadataSyncStatus, MetadataSyncStatus::mirefoldNewer);
    EXPECT_TRUE(window.item(2).metadataModifiedAt.has_value());
    EXPECT_EQ(window.statusText(), QStringLiteral("Added 2 items to set"));

    // The new list mixes one- and two-digit numbers: a plain text sort would put Item 10 before
    // Item 2.
    give(1, {QStringLiteral("Item 2"), QStringLiteral("Item 10")});
    window.edit().sets().insertItemsIntoCatalogSet({window.item(1).id}, QStringLiteral("Item 1"));
    EXPECT_EQ(window.item(1).catalogSets,
              (QStringList{QStringLiteral("Item 1"), QStringLiteral("Item 2"), QStringLiteral("Item 10")}))
        << "numbers in natural order";
}

TEST_F(CatalogSetCommands, TheAddAndRemoveCommandsReportAsTheSidebarTookThem)
{
    give(0, {QStringLiteral("Picks")});
    window.select({0, 1});
    // Item 0 is a member already, so one item joins, yet the message says 2. This differs from
    // insertItemsIntoCatalogSet, whose result leaves members out.
    window.edit().sets().addSelectionToCatalogSet(QStringLiteral("Picks"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Added 2 items to Picks")) << "the whole selection is counted";
    window.edit().sets().addSelectionToCatalogSet(QStringLiteral("Picks"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Selected items are already in Picks"));
    // Passing a single id changes the wording from the selection to one item.
    window.edit().sets().addItemsToCatalogSet({window.item(0).id}, QStringLiteral("Picks"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Item is already in Picks"));
    window.edit().sets().addItemsToCatalogSet({}, QStringLiteral("Picks"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Select items before adding to a catalog set"));

    window.select({});
    // The path is added to the library before the empty selection is reported.
    window.edit().sets().addSelectionToCatalogSet(QStringLiteral("New|Child"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Select items before adding to a catalog set"));
    EXPECT_TRUE(window.session().catalogSetLibrary().contains(QStringLiteral("New|Child")))
        << "the path is listed all the same";
    window.edit().sets().removeSelectionFromCatalogSet(QStringLiteral("Picks"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Select items before removing from a catalog set"));

    window.select({0, 1});
    window.edit().sets().removeSelectionFromCatalogSet(QStringLiteral("Picks"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Removed 2 items from Picks"));
    EXPECT_TRUE(window.item(0).catalogSets.isEmpty());
    // Leaving the set also removes the position that joining gave the item.
    EXPECT_TRUE(window.item(1).catalogSetSortIndexes.empty());
    window.edit().sets().removeSelectionFromCatalogSet(QStringLiteral("Picks"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Selected items were not in Picks"));

    // Listed in another letter case, the item leaves the set; its position goes only with the key
    // spelled as the normalised path.
    give(2, {QStringLiteral("trips|italy")}, {{QStringLiteral("trips|italy"), 3}});
    // The path normalises to Trips|Italy. Membership ignores letter case, so one item leaves, but
    // the position key trips|italy differs in spelling and stays behind.
    EXPECT_EQ(
        window.edit().sets().removeItemsFromView({window.item(2).id}, QStringLiteral(" Trips | Italy ")), 1);
    EXPECT_TRUE(window.item(2).catalogSets.isEmpty());
    EXPECT_TRUE(window.item(2).catalogSetSortIndexes.contains(QStringLiteral("trips|italy")));
    EXPECT_FALSE(window.undo.canUndo());
}

} // namespace
} // namespace pondlark
