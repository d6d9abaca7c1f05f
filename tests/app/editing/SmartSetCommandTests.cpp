// Smart-set definitions from the editor and Delete, with undo keeping each set's position; and
// Save Results, which freezes the displayed items in display order into a new catalog set.
#include "EditFixture.h"

#include "items/SmartCatalogSetEditingError.h"
#include "support/RecordingAlertPresenter.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::EditFixture;

// A valid set that the editor accepts: one rating rule, by default equal to 3. The id is random,
// so two calls with the same name give two different sets, which the name clash test relies on.
CatalogSmartSet ratedSet(const char *name, std::int64_t stars = 3)
{
    CatalogSmartSet set;
    set.id = Uuid::random();
    set.name = name;
    set.rules = {CatalogSmartSetRule{CatalogSmartSetRule::Rating{CatalogSmartSetComparison::equal, stars}}};
    return set;
}

// Keeps the stored order, so one comparison against a list checks which sets exist and where they
// stand.
std::vector<std::string> namesOf(const std::vector<CatalogSmartSet> &sets)
{
    std::vector<std::string> names;
    for (const CatalogSmartSet &set : sets)
        names.push_back(set.name);
    return names;
}

// Turns a refusal into a value that can be compared. A save that goes through gives an empty
// string, which equals QString(); an exception of another type is not caught and fails the test.
QString invalidMessage(const std::function<void()> &save)
{
    try {
        save();
    } catch (const SmartCatalogSetEditing::Invalid &invalid) {
        return invalid.message();
    }
    return {};
}

TEST(SmartSetCommands, ANewDraftIsSavedAtTheEndAndShown)
{
    EditFixture window(2);
    window.edit().smartSets().beginSmartSetEditing(std::nullopt);
    // Asserted rather than expected, because the next line dereferences the optional.
    ASSERT_TRUE(window.edit().smartSets().smartEditorDraft());
    // A copy: the changes made to it below reach the session only through showSmartSet.
    CatalogSmartSet draft = *window.edit().smartSets().smartEditorDraft();
    EXPECT_TRUE(draft.name.empty());
    EXPECT_EQ(draft.matchMode, CatalogSmartSetMatchMode::all());
    EXPECT_TRUE(draft.rules.empty());
    EXPECT_EQ(window.edit().smartSets().smartEditorSessionID(), window.session().id());

    // Committed after the draft was opened, so saving has to append to the list as it is now. One
    // undo then leaves "First" in place instead of an empty list.
    window.session().commitSmartSets({ratedSet("First")});
    // The padding is there to be trimmed: the set is stored as "Best".
    draft.name = "  Best  ";
    // The new draft has no rules, and a set without a valid rule is refused, so the rules are
    // borrowed from a throwaway set.
    draft.rules = ratedSet("").rules;
    window.edit().smartSets().showSmartSet(draft, window.edit().smartSets().smartEditorSessionID());
    EXPECT_EQ(namesOf(window.session().smartSets()), (std::vector<std::string>{"First", "Best"}));
    // The saved set keeps the draft's id, so the facet can be built from the local copy.
    EXPECT_EQ(window.browser().filters().activeSidebarFacet(), SidebarFacet::smartCatalogSet(draft.id));
    EXPECT_EQ(window.statusText(), QStringLiteral("Showing Smart Set"));
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Edit Smart Set"));
    window.undo.undo();
    EXPECT_EQ(namesOf(window.session().smartSets()), std::vector<std::string>{"First"});
}

TEST(SmartSetCommands, EditingAndDeletingKeepThePositionThroughUndoAndRedo)
{
    EditFixture window(2);
    window.session().commitSmartSets({ratedSet("One"), ratedSet("Two"), ratedSet("Three")});
    // The middle set is edited because a save that removed and appended it would give One, Three,
    // Second and be caught.
    CatalogSmartSet edited = window.session().smartSets()[1];
    edited.name = "Second";
    window.edit().smartSets().showSmartSet(edited, window.session().id());
    EXPECT_EQ(namesOf(window.session().smartSets()), (std::vector<std::string>{"One", "Second", "Three"}));
    window.undo.undo();
    EXPECT_EQ(namesOf(window.session().smartSets()), (std::vector<std::string>{"One", "Two", "Three"}));
    window.undo.redo();
    EXPECT_EQ(namesOf(window.session().smartSets()), (std::vector<std::string>{"One", "Second", "Three"}));

    RecordingAlerts alerts;
    window.edit().smartSets().deleteSmartSet(window.session().smartSets()[0]);
    // Deleting first asks; the set goes when the alert is answered. The assertion also guards the
    // access to shown[0].
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].content.messageText, QStringLiteral("Delete Smart Set \u2018One\u2019?"));
    alerts->answer(alertFirstButtonReturn);
    EXPECT_EQ(namesOf(window.session().smartSets()), (std::vector<std::string>{"Second", "Three"}));
    // The first set was deleted, so undo has to insert it at index 0; appending it would give
    // Second, Three, One.
    window.undo.undo();
    EXPECT_EQ(namesOf(window.session().smartSets()), (std::vector<std::string>{"One", "Second", "Three"}));

    window.edit().smartSets().deleteSmartSet(window.session().smartSets()[2]);
    // The second button is Cancel.
    alerts->answer(alertFirstButtonReturn + 1);
    EXPECT_EQ(window.session().smartSets().size(), 3u) << "Cancel keeps the set";
}

TEST(SmartSetCommands, TheEditorsRefusals)
{
    EditFixture window(2);
    window.session().commitSmartSets({ratedSet("Best")});
    const Uuid session = window.session().id();
    // Has its own random id, so "BEST" counts as another set that clashes with "Best" despite the
    // different case.
    CatalogSmartSet other = ratedSet("BEST");
    EXPECT_EQ(invalidMessage([&] { window.edit().smartSets().showSmartSet(other, session); }),
              QStringLiteral("A Smart Set already uses this name (names are case-insensitive)."));
    // Carries the id of the stored set, so the name comparison has to leave that set out;
    // otherwise changing only the case of a name would be refused.
    CatalogSmartSet itself = window.session().smartSets()[0];
    itself.name = "best";
    EXPECT_EQ(invalidMessage([&] { window.edit().smartSets().showSmartSet(itself, session); }), QString())
        << "the set being edited may keep its name";
    // The name is free, so the refusal can come only from the rule.
    CatalogSmartSet unknown = ratedSet("Strange");
    unknown.rules = {CatalogSmartSetRule{CatalogSmartSetRule::Unknown{}}};
    EXPECT_EQ(invalidMessage([&] { window.edit().smartSets().showSmartSet(unknown, session); }),
              QStringLiteral(
                  "Add at least one valid rule. Ratings must be 0\u20135, keywords nonempty, and date ranges "
                  "ordered. Unsupported rules cannot be edited."));

    window.edit().smartSets().beginSmartSetEditing(ratedSet("Later"));
    // Copied before the catalog is replaced. Afterwards it no longer matches the current session,
    // which is how a late save from the open editor is recognised.
    const Uuid opened = window.edit().smartSets().smartEditorSessionID();
    window.controllers.document().resetToNewCatalog(QStringLiteral("New catalog"));
    EXPECT_EQ(invalidMessage([&] { window.edit().smartSets().showSmartSet(ratedSet("Later"), opened); }),
              QStringLiteral("The catalog changed. Close this editor and try again."));
    EXPECT_TRUE(window.session().smartSets().empty());
    // Unlike showSmartSet, this call drops the stale change without throwing. It runs outside
    // invalidMessage, so an exception here would fail the test.
    window.edit().smartSets().replaceSmartSet(Uuid::random(), ratedSet("Late"), opened);
    EXPECT_TRUE(window.session().smartSets().empty()) << "a change for another catalog is ignored";
}

// Five items and an alert recorder for the prompt. The count of five reappears in the prompt's
// text and in the frozen positions.
class SaveResults : public ::testing::Test {
protected:
    SaveResults() : window(5) {}
    // Returns the ids by value, so a list taken before the prompt keeps its order when items leave
    // later.
    std::vector<Uuid> displayedIDs() { return window.browser().displayed().displayedSnapshot().itemIDs; }

    // Declared before the window, so it is constructed first and outlives it.
    RecordingAlerts alerts;
    EditFixture window;
};

TEST_F(SaveResults, TheDisplayedOrderIsFrozenWithUndoAndRedo)
{
    // An unrelated set shows that saving adds to the library and that undo returns to this state,
    // not to an empty one.
    window.session().commitCatalogSetLibrary({QStringLiteral("Other")});
    // Set before the ids are read, so the expected positions follow the display order after the
    // change, not the order of window.items().
    window.browser().displayed().setSortAscending(false);
    const std::vector<Uuid> shown = displayedIDs();
    ASSERT_EQ(shown.size(), 5u);
    window.edit().smartSets().saveResultsAsCatalogSet();
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].content.informativeText,
              QStringLiteral("Freeze these 5 displayed records in their current order. This static set will not "
                             "follow later rule or availability changes. Use | for nested paths."));
    EXPECT_EQ(alerts->shown[0].content.textField->width, 320);
    EXPECT_TRUE(alerts->shown[0].content.textField->text.isEmpty());
    // An item leaves while the prompt is up: it is skipped, the others keep their positions.
    const Uuid gone = shown[1];
    // The removal takes indexes into window.items(), while shown is in display order, so index 1
    // of shown can't be passed on; the item is looked up by its id first.
    window.edit().context().removeItemsWithUndo(
        {std::size_t(std::ranges::find(window.items(), gone, &BrowserItem::id) - window.items().begin())},
        QStringLiteral("Remove"), false);
    // Spaces around the name and the separator are dropped, giving "Picks|Best". The parent
    // "Picks" is not in the library yet and is added with it.
    alerts->answer(alertFirstButtonReturn, QStringLiteral(" Picks | Best "));
    EXPECT_EQ(window.statusText(), QStringLiteral("Saved 4 records as Picks|Best; 1 removed records skipped"));
    EXPECT_EQ(window.session().catalogSetLibrary(),
              (QStringList{QStringLiteral("Other"), QStringLiteral("Picks"), QStringLiteral("Picks|Best")}));
    // Reads the stored positions in the order of the frozen list. Items that are gone or don't
    // belong to the set are passed over, so after undo the result is empty.
    const auto positions = [&] {
        std::vector<std::int64_t> found;
        for (const Uuid &id : shown) {
            const auto item = std::ranges::find(window.items(), id, &BrowserItem::id);
            if (item != window.items().end() && item->catalogSetSortIndexes.contains(QStringLiteral("Picks|Best")))
                found.push_back(item->catalogSetSortIndexes.at(QStringLiteral("Picks|Best")));
        }
        return found;
    };
    // Positions come from the frozen list of five: shown[1] is gone, so 1 stays unused.
    // Renumbering the four that remain would give 0, 1, 2, 3.
    EXPECT_EQ(positions(), (std::vector<std::int64_t>{0, 2, 3, 4}));
    // Joining a set this way is not a metadata edit, so no modification time may appear.
    for (const BrowserItem &item : window.items())
        EXPECT_FALSE(item.metadataModifiedAt.has_value()) << "not marked changed";

    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Save Results as Catalog Set"));
    // A single undo takes back the memberships and both library entries, "Picks" and "Picks|Best".
    // The item removed under the prompt was a separate, earlier step and stays away, so redo gives
    // the same four positions.
    window.undo.undo();
    EXPECT_EQ(window.session().catalogSetLibrary(), QStringList{QStringLiteral("Other")});
    EXPECT_TRUE(positions().empty());
    for (const BrowserItem &item : window.items())
        EXPECT_TRUE(item.catalogSets.isEmpty());
    window.undo.redo();
    EXPECT_EQ(positions(), (std::vector<std::int64_t>{0, 2, 3, 4}));
}

TEST_F(SaveResults, UndoKeepsAParentThatExistedBefore)
{
    // Here the parent is in the library before saving, so undo may take away only "Picks|Best". In
    // the test above, the save itself created "Picks" and undo removed it.
    window.session().commitCatalogSetLibrary({QStringLiteral("Picks")});
    window.edit().smartSets().saveResultsAsCatalogSet();
    alerts->answer(alertFirstButtonReturn, QStringLiteral("Picks|Best"));
    EXPECT_EQ(window.session().catalogSetLibrary(), (QStringList{QStringLiteral("Picks"), QStringLiteral("Picks|Best")}));
    window.undo.undo();
    EXPECT_EQ(window.session().catalogSetLibrary(), QStringList{QStringLiteral("Picks")});
}

TEST_F(SaveResults, RefusalsChangeNothing)
{
    // The set exists only as an item's membership and isn't committed to the library here, yet its
    // name has to count as taken.
    window.changeWithoutUndo(0, [](BrowserItem &item) { item.catalogSets = {QStringLiteral("Trips|Italy")}; });
    const std::vector<BrowserItem> before = window.items();
    // The first name differs from the existing set only in case, the second is its parent, and the
    // third has nothing left once the blanks are trimmed.
    for (const QString &name : {QStringLiteral("trips|ITALY"), QStringLiteral("Trips"), QStringLiteral(" | ")}) {
        window.edit().smartSets().saveResultsAsCatalogSet();
        alerts->answer(alertFirstButtonReturn, name);
        EXPECT_EQ(window.statusText(), name == QStringLiteral(" | ")
                                           ? QStringLiteral("Enter a Catalog Set name.")
                                           : QStringLiteral("Choose a new Catalog Set name; snapshots do not merge "
                                                            "into existing sets."));
        EXPECT_EQ(window.items(), before);
    }
    // A known text, so that a cancelled prompt writing any status would show.
    window.setStatus(QStringLiteral("before"));
    window.edit().smartSets().saveResultsAsCatalogSet();
    alerts->answer(alertFirstButtonReturn + 1, QStringLiteral("Cancelled"));
    EXPECT_EQ(window.statusText(), QStringLiteral("before"));
    // Covers the three refused names as well as the cancelled prompt, since nothing before this
    // line may register an undo step.
    EXPECT_FALSE(window.undo.canUndo());

    window.browser().setBulkImporting(true);
    // The refusal must come before the prompt, so the number of alerts is compared across the
    // call.
    const std::size_t shown = alerts->shown.size();
    window.edit().smartSets().saveResultsAsCatalogSet();
    EXPECT_EQ(window.statusText(),
              QStringLiteral("Wait for import, search and availability evaluation before saving results."));
    EXPECT_EQ(alerts->shown.size(), shown) << "no prompt";
    // Cleared again, so that the next refusal is about the Smart Set and not about the import.
    window.browser().setBulkImporting(false);

    CatalogSmartSet unknown = ratedSet("Strange");
    unknown.rules = {CatalogSmartSetRule{CatalogSmartSetRule::Unknown{}}};
    // Committed straight to the session, because the editor refuses a set with an unknown rule.
    window.session().commitSmartSets({unknown});
    window.browser().filters().setActiveSidebarFacet(SidebarFacet::smartCatalogSet(unknown.id));
    window.edit().smartSets().saveResultsAsCatalogSet();
    EXPECT_EQ(window.statusText(), QStringLiteral("This Smart Set is unsupported and has no evaluated results to save."));
}

TEST_F(SaveResults, TheLastImportViewSuggestsTheImportsDateAndACatalogReplacedUnderThePromptIsLeft)
{
    LastImportMembership membership;
    membership.record({window.item(0).id}, std::nullopt, 0);
    window.browser().setLastImportMembership(membership);
    window.browser().filters().setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::lastImport));
    window.edit().smartSets().saveResultsAsCatalogSet();
    ASSERT_EQ(alerts->shown.size(), 1u);
    // The suggestion depends on the import's date, so it is compared with the membership's own
    // answer; just the ending is checked literally.
    EXPECT_EQ(alerts->shown[0].content.textField->text, membership.suggestedCatalogSetName());
    EXPECT_TRUE(alerts->shown[0].content.textField->text.endsWith(QStringLiteral(" import")));

    // Replaced while the prompt is still open. The answer that follows must neither add a set to
    // the new catalog nor overwrite its status text.
    window.controllers.document().resetToNewCatalog(QStringLiteral("New catalog"));
    alerts->answer(alertFirstButtonReturn);
    EXPECT_EQ(window.statusText(), QStringLiteral("New catalog"));
    EXPECT_TRUE(window.session().catalogSetLibrary().isEmpty());
}

} // namespace
} // namespace pondlark
