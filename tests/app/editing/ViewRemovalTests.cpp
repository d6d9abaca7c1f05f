// Remove from the current view: the facet's value leaves the selected items, with undo giving
// each item its own value back; items without the value are hidden instead; a presentation
// takes its own entries.
#include "EditFixture.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::EditFixture;

// Matching ignores case and respects the separator: for "Travel", both "travel" and "Travel|Italy"
// go, while "Travelling" merely starts with the same letters and stays.
TEST(ViewRemoval, AKeywordLeavesWithTheKeywordsBelowIt)
{
    EditFixture window(2);
    window.changeWithoutUndo(0, [](BrowserItem &item) {
        item.keywords = {QStringLiteral("travel"), QStringLiteral("Travel|Italy"), QStringLiteral("Trips"),
                         QStringLiteral("Travelling")};
        // Gives the item loaded metadata with no keywords of its own. The command has to write the
        // kept list there too, and the check below dereferences it.
        item.metadata = BrowserItemMetadata{};
    });
    window.browser().filters().setActiveSidebarFacet(
        SidebarFacet::withText(SidebarFacet::Kind::keyword, QStringLiteral("Travel")));
    window.edit().removal().removeSelectedFromCurrentView(window.idsOf({0}));
    const QStringList kept{QStringLiteral("Trips"), QStringLiteral("Travelling")};
    EXPECT_EQ(window.item(0).keywords, kept);
    EXPECT_EQ(window.item(0).metadata->keywords, kept) << "the loaded metadata shows the same list";
    EXPECT_EQ(window.statusText(), QStringLiteral("Removed 1 item from keyword Travel"));
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Remove Keyword"));
    window.undo.undo();
    EXPECT_EQ(window.item(0).keywords.size(), 4);
}

// Ratings are 3, 5 and 3, the view shows 3, and items 0 and 1 are selected. Item 1 is selected
// without the value and item 2 has the value without being selected, so just item 0 changes.
TEST(ViewRemoval, ARatingClearsOnlyTheItemsThatCarryItAndUndoRestoresEach)
{
    EditFixture window(3);
    window.changeWithoutUndo(0, [](BrowserItem &item) { item.rating = 3; });
    window.changeWithoutUndo(1, [](BrowserItem &item) { item.rating = 5; });
    window.changeWithoutUndo(2, [](BrowserItem &item) { item.rating = 3; });
    window.browser().filters().setActiveSidebarFacet(SidebarFacet::rating(3));
    window.edit().removal().removeSelectedFromCurrentView(window.idsOf({0, 1}));
    EXPECT_EQ(window.item(0).rating, 0);
    EXPECT_EQ(window.item(1).rating, 5);
    EXPECT_EQ(window.item(2).rating, 3) << "not selected";
    EXPECT_EQ(window.item(1).metadataModifiedAt, std::nullopt) << "an item that kept its value is not marked";
    // Counts the items that changed, not the two that were selected.
    EXPECT_EQ(window.statusText(), QStringLiteral("Removed 1 item from 3 star rating"));
    window.undo.undo();
    EXPECT_EQ(window.item(0).rating, 3);
    EXPECT_EQ(window.item(1).rating, 5);
    window.undo.redo();
    EXPECT_EQ(window.item(0).rating, 0);
}

TEST(ViewRemoval, EachFacetNamesItsViewAndChangesItsOwnField)
{
    // One row per facet: give puts the value on an item, cleared tells whether it has left, and
    // the two texts are the expected status and undo name. A further facet can be covered by
    // adding a row.
    struct Case {
        SidebarFacet facet;
        std::function<void(BrowserItem &)> give;
        std::function<bool(const BrowserItem &)> cleared;
        QString status;
        QString actionName;
    };
    const auto text = [](SidebarFacet::Kind kind, const char *value) {
        return SidebarFacet::withText(kind, QString::fromUtf8(value));
    };
    // The rows also cover how values match: person "Ada" takes "ada|Lovelace" but leaves "Bob",
    // and the hierarchy "Places|Europe" takes "Places|Europe|Rome" below it.
    const std::vector<Case> cases{
        {text(SidebarFacet::Kind::label, "red"),
         [](BrowserItem &item) { item.colorLabel = ColorLabel::red; },
         [](const BrowserItem &item) { return !item.colorLabel && !item.labelText; },
         QStringLiteral("Removed 1 item from label red"), QStringLiteral("Clear Label")},
        {text(SidebarFacet::Kind::person, "Ada"),
         [](BrowserItem &item) { item.people = {QStringLiteral("ada|Lovelace"), QStringLiteral("Bob")}; },
         [](const BrowserItem &item) { return item.people == QStringList{QStringLiteral("Bob")}; },
         QStringLiteral("Removed 1 item from person Ada"), QStringLiteral("Remove Person")},
        {text(SidebarFacet::Kind::hierarchicalKeyword, "Places|Europe"),
         [](BrowserItem &item) { item.hierarchicalKeywords = {QStringLiteral("Places|Europe|Rome")}; },
         [](const BrowserItem &item) { return item.hierarchicalKeywords.isEmpty(); },
         QStringLiteral("Removed 1 item from hierarchy Places|Europe"), QStringLiteral("Remove Hierarchy")},
        {text(SidebarFacet::Kind::place, "France"),
         [](BrowserItem &item) {
             // The place is stored in the loaded metadata, so this row has to supply it. The view
             // matches the country, yet the city is cleared as well, while the metadata object
             // itself stays.
             BrowserItemMetadata metadata;
             metadata.country = QStringLiteral("France");
             metadata.city = QStringLiteral("Paris");
             item.metadata = metadata;
         },
         [](const BrowserItem &item) { return item.metadata && !item.metadata->country && !item.metadata->city; },
         QStringLiteral("Removed 1 item from place France"), QStringLiteral("Clear Place")},
    };
    // A new window for each row keeps undo steps and filters from carrying over to the next.
    for (const Case &c : cases) {
        EditFixture window(2);
        window.changeWithoutUndo(0, c.give);
        // Taken after the value was given without undo, so this is the state that the single undo
        // below must return to.
        const BrowserItem before = window.item(0);
        window.browser().filters().setActiveSidebarFacet(c.facet);
        window.edit().removal().removeSelectedFromCurrentView(window.idsOf({0}));
        // The status text doubles as the row's name in a failure message.
        EXPECT_TRUE(c.cleared(window.item(0))) << c.status.toStdString();
        EXPECT_EQ(window.statusText(), c.status);
        EXPECT_EQ(window.undo.undoActionName(), c.actionName);
        window.undo.undo();
        BrowserItem restored = window.item(0);
        // The modification time and sync status are copied from before, so the comparison covers
        // the item's other fields whether or not undo puts these two back.
        restored.metadataModifiedAt = before.metadataModifiedAt;
        restored.metadataSyncStatus = before.metadataSyncStatus;
        EXPECT_EQ(restored, before) << c.status.toStdString();
    }
}

// With no metadata there is no country to compare, so the item is treated as lacking the value.
// The status therefore speaks of the current view instead of "place France", and there is no undo
// step.
TEST(ViewRemoval, APlaceWithoutLoadedMetadataIsLeftAndHidden)
{
    EditFixture window(1);
    window.browser().filters().setActiveSidebarFacet(
        SidebarFacet::withText(SidebarFacet::Kind::place, QStringLiteral("France")));
    window.edit().removal().removeSelectedFromCurrentView(window.idsOf({0}));
    EXPECT_EQ(window.statusText(), QStringLiteral("Removed 1 item from current view"));
    EXPECT_FALSE(window.undo.canUndo());
}

TEST(ViewRemoval, ItemsWithoutTheValueAreHiddenOrUnhidden)
{
    EditFixture window(3);
    // Neither selected item carries this keyword, so the command falls back to hiding them.
    window.browser().filters().setActiveSidebarFacet(
        SidebarFacet::withText(SidebarFacet::Kind::keyword, QStringLiteral("None")));
    window.edit().removal().removeSelectedFromCurrentView(window.idsOf({0, 1}));
    EXPECT_EQ(window.browser().filters().hiddenItemIDs(),
              (std::unordered_set<Uuid>{window.item(0).id, window.item(1).id}));
    // Hiding items leaves the visibility mode as it was.
    EXPECT_EQ(window.browser().filters().visibilityMode(), CatalogVisibilityMode::visible);
    EXPECT_EQ(window.statusText(), QStringLiteral("Removed 2 items from current view"));
    EXPECT_FALSE(window.undo.canUndo());

    // While hidden items are shown, the same command works the other way round: of the hidden
    // items 0 and 1, item 0 is released and item 1 remains.
    window.browser().filters().setVisibilityMode(CatalogVisibilityMode::hidden);
    window.edit().removal().removeSelectedFromCurrentView(window.idsOf({0}));
    EXPECT_EQ(window.browser().filters().hiddenItemIDs(), std::unordered_set<Uuid>{window.item(1).id});
    EXPECT_EQ(window.statusText(), QStringLiteral("Removed 1 item from hidden items"));

    // In the whole catalog, three items of which one is hidden already still count three.
    window.browser().filters().setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::catalog));
    // In this mode the command hides again and doesn't toggle: item 1 stays hidden and items 0 and
    // 2 join it, which makes three.
    window.browser().filters().setVisibilityMode(CatalogVisibilityMode::all);
    window.edit().removal().removeSelectedFromCurrentView(window.idsOf({0, 1, 2}));
    EXPECT_EQ(window.statusText(), QStringLiteral("Removed 3 items from current view"));
    EXPECT_EQ(window.browser().filters().hiddenItemIDs().size(), 3u);
}

TEST(ViewRemoval, RefusalsAndThePresentationsOwnRemoval)
{
    EditFixture window(2);
    window.edit().removal().removeSelectedFromCurrentView({});
    EXPECT_EQ(window.statusText(), QStringLiteral("Select items before removing them from this view"));
    window.browser().filters().setActiveSidebarFacet(SidebarFacet::rating(2));
    // A selection that is not empty but matches no item gets its own message, distinct from the
    // one for an empty selection.
    window.edit().removal().removeSelectedFromCurrentView({Uuid::random()});
    EXPECT_EQ(window.statusText(), QStringLiteral("Selected items are not in this view"));

    QList<Uuid> handed;
    // The command hands the ids to this callback and leaves the removal to it; here they are
    // merely recorded.
    window.edit().removal().removeItemIDsFromActiveSlideshowHandler = [&](const QList<Uuid> &ids) {
        handed = ids;
    };
    // The rating facet from above stays set, so two removals are possible, and the active
    // slideshow has to win.
    window.browser().filters().setActiveSavedSlideshowID(Uuid::random());
    // Gives the item the facet's value, so that taking the facet's path by mistake would clear the
    // rating and be noticed.
    window.changeWithoutUndo(0, [](BrowserItem &item) { item.rating = 2; });
    window.edit().removal().removeSelectedFromCurrentView(window.idsOf({0}));
    EXPECT_EQ(handed, window.idsOf({0}));
    EXPECT_EQ(window.item(0).rating, 2) << "the presentation's entries go, not the facet's value";
    EXPECT_TRUE(window.browser().filters().hiddenItemIDs().empty());
}

TEST(ViewRemoval, ACatalogSetViewTakesTheItemsOutOfTheSetWithoutUndo)
{
    EditFixture window(2);
    // Differs from the facet in case only and still has to match. Item 1 is selected too but isn't
    // in the set, so the status counts one item and uses the facet's spelling.
    window.changeWithoutUndo(0, [](BrowserItem &item) { item.catalogSets = {QStringLiteral("trips|italy")}; });
    window.browser().filters().setActiveSidebarFacet(
        SidebarFacet::withText(SidebarFacet::Kind::catalogSet, QStringLiteral("Trips|Italy")));
    window.edit().removal().removeSelectedFromCurrentView(window.idsOf({0, 1}));
    EXPECT_TRUE(window.item(0).catalogSets.isEmpty());
    EXPECT_EQ(window.statusText(), QStringLiteral("Removed 1 item from Trips|Italy"));
    // Unlike the keyword and rating removals above, leaving a set registers no undo step, so Undo
    // can't bring the membership back.
    EXPECT_FALSE(window.undo.canUndo());
}

} // namespace
} // namespace pondlark
