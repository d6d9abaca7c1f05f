// The sort control: the groups of the menu, what each entry writes, the direction button, the
// help texts and the check marks.
#include "ToolbarTestWindow.h"

#include "window/ToolbarSortMenu.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <set>

namespace pondlark {
namespace {

// Inputs not named here keep their defaults, so a test's expectations rest on these three values
// alone.
ToolbarInputs sortedBy(BrowserSortKey key, bool ascending, bool canSort = true)
{
    ToolbarInputs inputs;
    inputs.sortKey = key;
    inputs.sortAscending = ascending;
    inputs.canSort = canSort;
    return inputs;
}

TEST(ToolbarSortMenu, ListsEveryKeyOnceUnderTheVisibleTitleOfItsGroup)
{
    // The set spans the groups, so a key listed under two titles fails at its second insert, where
    // the message names it.
    std::set<BrowserSortKey> seen;
    QStringList titles;
    for (const ToolbarSortGroup &group : ToolbarSortMenu::groups()) {
        titles << group.title;
        for (const BrowserSortKey key : group.keys)
            EXPECT_TRUE(seen.insert(key).second) << displayTitle(key).toStdString();
    }
    // A repeated key would not make the set grow, so 25 counts distinct keys. Adding a key to a
    // group changes this number and the sum at the end of the test.
    EXPECT_EQ(seen.size(), 25u);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Order"), QStringLiteral("File"), QStringLiteral("Dates"),
                                   QStringLiteral("Dimensions"), QStringLiteral("Catalog Fields"),
                                   QStringLiteral("Metadata")}));

    ToolbarTestWindow window;
    QStringList menu;
    // Titles are menu entries with a text of their own, and separators are flattened to a dash, so
    // the order, the headings and the breaks can be compared as one list.
    for (QAction *entry : window.bar->sortMenu()->menu()->actions())
        menu << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    // Twelve entries cover the first two groups: the Order title, 2 keys and a separator make 4,
    // and the File title, 6 keys and a separator make 8.
    EXPECT_EQ(menu.mid(0, 12), (QStringList{QStringLiteral("Order"), QStringLiteral("Catalog Order"),
                                            QStringLiteral("Random"), QStringLiteral("-"), QStringLiteral("File"),
                                            QStringLiteral("File Name"), QStringLiteral("Path"),
                                            QStringLiteral("Volume"), QStringLiteral("File Type"),
                                            QStringLiteral("File Size"), QStringLiteral("Original Status"),
                                            QStringLiteral("-")}));
    EXPECT_EQ(menu.mid(menu.size() - 3),
              (QStringList{QStringLiteral("-"), QStringLiteral("Ascending"), QStringLiteral("Descending")}));
    // 25 keys, 6 titles, 5 separators between the groups, 1 separator ahead of the directions and
    // the 2 directions: 39 entries.
    EXPECT_EQ(menu.size(), 25 + 6 + 5 + 1 + 2);
    EXPECT_EQ(window.bar->sortMenu()->menuButton()->popupMode(), QToolButton::InstantPopup);
}

TEST(ToolbarSortMenu, KeyEntriesFlipTheCurrentKeyAndSortAnotherAscending)
{
    ToolbarTestWindow window(1180, sortedBy(BrowserSortKey::fileName, true));
    ToolbarSortMenu &sort = *window.bar->sortMenu();
    // The key is already current, so triggering it writes a direction and no key. The test window
    // hands the new direction back at once, which is why the second trigger flips from 0 to 1
    // instead of writing 0 again.
    sort.keyAction(BrowserSortKey::fileName)->trigger();
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("setSortAscending:0")});
    sort.keyAction(BrowserSortKey::fileName)->trigger();
    EXPECT_EQ(window.calls, (QStringList{QStringLiteral("setSortAscending:0"), QStringLiteral("setSortAscending:1")}));

    // Changing the inputs directly records no command. Starting from descending matters: had the
    // direction still been ascending, a missing write of the direction could not be told from a
    // correct result.
    window.inputs.sortAscending = false;
    window.update();
    window.calls.clear();
    sort.keyAction(BrowserSortKey::captureDate)->trigger();
    // The key is written before the direction. Between the two writes the toolbar is updated once
    // with the new key and the old direction, so it has to accept that mixed state.
    EXPECT_EQ(window.calls,
              (QStringList{QStringLiteral("setSortKey:Capture Date"), QStringLiteral("setSortAscending:1")}));
    EXPECT_TRUE(sort.keyAction(BrowserSortKey::captureDate)->isChecked());
    EXPECT_FALSE(sort.keyAction(BrowserSortKey::fileName)->isChecked());
}

TEST(ToolbarSortMenu, RandomAsksForAShuffleAndWritesNothing)
{
    // The second round has random as the current key already. By the rule for other keys this
    // would flip the direction, but here it must ask for another shuffle.
    for (const BrowserSortKey current : {BrowserSortKey::date, BrowserSortKey::random}) {
        ToolbarTestWindow window(1180, sortedBy(current, false));
        ToolbarSortMenu &sort = *window.bar->sortMenu();
        sort.keyAction(BrowserSortKey::random)->trigger();
        EXPECT_EQ(window.calls, QStringList{QStringLiteral("onReshuffleRandomSort")});
        // The marks stay on what the bindings hold until the window's shuffle changes them.
        EXPECT_EQ(sort.keyAction(BrowserSortKey::random)->isChecked(), current == BrowserSortKey::random);
        // Qt changes the mark of a checkable action when it is triggered, so with Date current the
        // mark has to end up back on Date although no input changed.
        EXPECT_TRUE(sort.keyAction(current)->isChecked());
        EXPECT_TRUE(sort.descendingAction()->isChecked());
        EXPECT_FALSE(sort.keyAction(BrowserSortKey::random)->toolTip().isEmpty());
        EXPECT_EQ(sort.keyAction(BrowserSortKey::date)->toolTip(), QStringLiteral("Date"));
    }
}

TEST(ToolbarSortMenu, CatalogOrderDisablesOnlyTheDirectionButton)
{
    ToolbarTestWindow window(1180, sortedBy(BrowserSortKey::manual, true));
    ToolbarSortMenu &sort = *window.bar->sortMenu();
    // The button is off because of the key, not because sorting is impossible, so the menu and its
    // two direction entries stay usable.
    EXPECT_FALSE(sort.directionButton()->isEnabled());
    EXPECT_TRUE(sort.menuButton()->isEnabled());
    EXPECT_TRUE(sort.ascendingAction()->isEnabled());
    EXPECT_TRUE(sort.descendingAction()->isEnabled());
    // A disabled button ignores the click, so no write may reach the window.
    QTest::mouseClick(sort.directionButton(), Qt::LeftButton);
    EXPECT_TRUE(window.calls.isEmpty());
    // Catalog order follows the same flip rule as the other keys: it was ascending, so 0 is
    // written. The Ascending entry then brings the direction back without touching the key.
    sort.keyAction(BrowserSortKey::manual)->trigger();
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("setSortAscending:0")});
    sort.ascendingAction()->trigger();
    EXPECT_EQ(window.inputs.sortAscending, true);
    EXPECT_EQ(window.inputs.sortKey, BrowserSortKey::manual);

    window.inputs.sortKey = BrowserSortKey::rating;
    window.update();
    // Leaving catalog order turns the button on again through the update alone.
    EXPECT_TRUE(sort.directionButton()->isEnabled());
    window.calls.clear();
    QTest::mouseClick(sort.directionButton(), Qt::LeftButton);
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("setSortAscending:0")});
    // The tool tip names the direction now held, not the one the next click would give: the click
    // went from ascending to descending.
    EXPECT_EQ(sort.directionButton()->toolTip(), QStringLiteral("Sort Descending"));
}

TEST(ToolbarSortMenu, HelpTextsFollowTheKeyTheDirectionAndWhetherSortingIsPossible)
{
    ToolbarTestWindow window(1180, sortedBy(BrowserSortKey::captureDate, false));
    ToolbarSortMenu &sort = *window.bar->sortMenu();
    EXPECT_EQ(sort.menuButton()->toolTip(), QStringLiteral("Sort: Capture Date, descending"));
    EXPECT_EQ(sort.directionButton()->toolTip(), QStringLiteral("Sort Descending"));
    window.inputs.sortAscending = true;
    window.update();
    EXPECT_EQ(sort.menuButton()->toolTip(), QStringLiteral("Sort: Capture Date, ascending"));
    EXPECT_EQ(sort.directionButton()->toolTip(), QStringLiteral("Sort Ascending"));

    // A fixed order outranks the key and the direction: the tool tip drops both, and both buttons
    // go off.
    window.inputs.canSort = false;
    window.update();
    EXPECT_EQ(sort.menuButton()->toolTip(), QStringLiteral("Presentation order is fixed"));
    EXPECT_FALSE(sort.menuButton()->isEnabled());
    EXPECT_FALSE(sort.directionButton()->isEnabled());
}

TEST(ToolbarSortMenu, EachGroupOfChoicesCarriesExactlyOneCheckMark)
{
    ToolbarTestWindow window(1180, sortedBy(BrowserSortKey::keyword, false));
    ToolbarSortMenu &sort = *window.bar->sortMenu();
    // Counts the marks over the keys of the groups, so a stale mark left on an earlier key fails
    // twice: by its name and by the count.
    const auto check = [&sort](BrowserSortKey key, bool ascending) {
        int checkedKeys = 0;
        for (const ToolbarSortGroup &group : ToolbarSortMenu::groups())
            for (const BrowserSortKey entry : group.keys)
                if (sort.keyAction(entry)->isChecked()) {
                    ++checkedKeys;
                    EXPECT_EQ(entry, key);
                }
        EXPECT_EQ(checkedKeys, 1);
        // The two must differ, which rules out both directions being marked as well as neither.
        EXPECT_NE(sort.ascendingAction()->isChecked(), sort.descendingAction()->isChecked());
        EXPECT_EQ(sort.ascendingAction()->isChecked(), ascending);
    };
    check(BrowserSortKey::keyword, false);
    // The test began descending, yet true is expected next, since choosing another key also writes
    // ascending.
    sort.keyAction(BrowserSortKey::pixelWidth)->trigger();
    check(BrowserSortKey::pixelWidth, true);
    sort.descendingAction()->trigger();
    check(BrowserSortKey::pixelWidth, false);
    // This change comes from outside the menu, so the marks must follow the inputs and not just
    // the entry triggered last. The direction was left descending and must stay so.
    window.inputs.sortKey = BrowserSortKey::aiGenerator;
    window.update();
    check(BrowserSortKey::aiGenerator, false);
}

} // namespace
} // namespace pondlark
