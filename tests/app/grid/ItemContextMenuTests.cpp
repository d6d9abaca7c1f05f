/*
 * Builds item context menus from small fixtures, compares their entries as lines of text, then
 * triggers entries and reads back which callback ran and with which ids. Row menus get their
 * inputs gathered up front, while collection grid menus keep a source that they ask again when a
 * submenu opens or a selecting entry runs. A shared recorder stands behind most of the menus; its
 * callbacks point back at it, so it has to stay in place for as long as a menu can call them. The
 * last test goes through the real grid controller and its menu provider.
 */
#include "grid/ItemContextMenu.h"

#include "BrowserRowTestItems.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

using namespace pondlark;
using namespace pondlark::testing;

namespace {

// "Title", "---" for a separator, "(Title)" when disabled, "Title>" for a submenu, "*Title" checked.
QStringList describe(QMenu *menu)
{
    QStringList lines;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            lines << QStringLiteral("---");
            continue;
        }
        // Marks are added from the inside out, so a disabled, checked submenu would read
        // "(*Title>)". The text is taken raw, which means an ampersand escaped for the menu
        // appears as "&&" in the expected lines.
        QString line = action->text();
        if (action->menu())
            line += QLatin1Char('>');
        if (action->isChecked())
            line.prepend(QLatin1Char('*'));
        if (!action->isEnabled())
            line = QLatin1Char('(') + line + QLatin1Char(')');
        lines << line;
    }
    return lines;
}

// Finds the first entry whose raw text equals the title, so an escaped ampersand has to be written
// "&&" here. Null means the entry is absent, and several tests assert just that. Submenus are not
// searched.
QAction *entry(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// Null covers both a missing entry and an entry that has no submenu.
QMenu *submenu(QMenu *menu, const QString &title)
{
    QAction *action = entry(menu, title);
    return action ? action->menu() : nullptr;
}

// What the callbacks received, and the selection a row host wrote.
struct Recorder {
    // The id-list commands add to calls and targets together, but preview, similar, rotate and set
    // removal add to calls alone. The two lists can differ in length, so tests look at the last
    // element and don't pair them by index.
    std::vector<std::string> calls;
    std::vector<std::vector<Uuid>> targets;
    std::vector<BrowserMetadataField> fields;
    MediaGridActions actions;

    // The callbacks capture this, so a copied recorder would still write into the first one.
    Recorder()
    {
        // Makes one callback per command name. Only the pointer to the name is kept, so it must be
        // a string literal or something that lives as long.
        const auto items = [this](const char *name) {
            return [this, name](const std::vector<Uuid> &ids) {
                calls.push_back(name);
                targets.push_back(ids);
            };
        };
        actions.openItems = items("open");
        actions.moveItemsToTrash = items("trash");
        actions.removeItemsFromSlideshow = items("removeFromPresentation");
        actions.openItemsWithOtherApplication = items("openWithOther");
        actions.openPreview = [this](const BrowserItem &) { calls.push_back("preview"); };
        actions.findSimilarImages = [this](const Uuid &) { calls.push_back("similar"); };
        actions.rotateSelectedLeft = [this] { calls.push_back("rotateLeft"); };
        // Stores the reported fields and leaves calls alone; each report replaces the one before.
        actions.setVisibleMetadataFields = [this](const std::vector<BrowserMetadataField> &f) { fields = f; };
        actions.addItemsToSlideshow = [this](const std::vector<Uuid> &ids, const Uuid &) {
            calls.push_back("addToPresentation");
            targets.push_back(ids);
        };
        actions.removeItemsFromCatalogSet = [this](const std::vector<Uuid> &, const QString &path) {
            // The path is joined to the name so that a test can see the stored path arrive
            // unchanged.
            calls.push_back("removeFromSet:" + path.toStdString());
        };
    }
};

// A row host's menu over items 0 to 4, item 4 a trashable original.
struct RowMenu {
    std::vector<BrowserItem> items = rowTestItems(5);
    std::unordered_set<Uuid> selected;
    MediaGridState options;
    Recorder recorder;
    // Counts how often a menu asked its host to select the clicked item. It runs on across all
    // menus opened from the same fixture.
    int selections = 0;

    RowMenu()
    {
        // The path deliberately leads nowhere while the status says available. That separates the
        // entries that go by status, such as moving to the trash, from Open With, which wants a
        // file on disk.
        items[4].fileURL = QUrl::fromLocalFile(QStringLiteral("/nonexistent/item-4.jpg"));
        items[4].originalStatus = BrowserItemOriginalStatus::available;
        options.showsFileNames = true;
    }
    // Facts and inputs are worked out anew on each call, so a test changes selected, options or
    // items first and then opens another menu to see the effect. The menu calls back into this
    // fixture and must not outlive it.
    std::unique_ptr<QMenu> open(const BrowserItem &clicked, ItemContextMenuHost host = ItemContextMenuHost::rowGrid())
    {
        const auto facts = MenuSelectionFacts::make(items, selected, options.activeSlideshowItemIDs);
        auto inputs = ItemContextMenuInputs::forRows(clicked, selected, facts, options, [this] { ++selections; });
        return std::unique_ptr<QMenu>(makeItemContextMenu(inputs, recorder.actions, host));
    }
};

TEST(ItemContextMenu, AnUnselectedItemIsTheOnlyTargetAndOpeningSelectsNothing)
{
    RowMenu host;
    // Items 0 to 2 are selected but item 4 is clicked, so the selection must play no part: the
    // labels stay singular and Open receives id 4 alone.
    host.selected = {rowTestID(0), rowTestID(1), rowTestID(2)};
    auto menu = host.open(host.items[4]);
    EXPECT_EQ(describe(menu.get()),
              (QStringList{"Open", "Reveal in File Manager", "Export Media\u2026", "Copy Pathname", "Copy Image",
                           "Find Similar Images", "Open With>", "---", "Rotate Left", "Rotate Right",
                           "Flip Horizontal", "Flip Vertical", "---", "Hide File Names", "Metadata Fields>", "---",
                           "(No Catalog Sets)", "Remove from Catalog Set>", "---", "Remove from Catalog",
                           "Move Original to Trash"}));
    // Checked before any trigger, because a later entry does select.
    EXPECT_EQ(host.selections, 0);
    entry(menu.get(), QStringLiteral("Open"))->trigger();
    EXPECT_EQ(host.recorder.targets.back(), std::vector<Uuid>{rowTestID(4)});

    // Rotating an unselected item makes it the selection first.
    entry(menu.get(), QStringLiteral("Rotate Left"))->trigger();
    EXPECT_EQ(host.selections, 1);
    EXPECT_EQ(host.recorder.calls.back(), "rotateLeft");
}

// A command the window does not offer (an empty action) is shown disabled and runs nothing; the
// entries that change only the display stay enabled.
TEST(ItemContextMenu, ACommandWithoutItsActionIsDisabled)
{
    RowMenu host;
    host.options.catalogSetPaths = {QStringLiteral("Trips")};
    MediaGridActions &actions = host.recorder.actions;
    // The callbacks are cleared in three steps because their signatures differ, and a braced list
    // in a range loop needs pointers of one type.
    for (auto *items : {&actions.openItems, &actions.revealItemsInFinder, &actions.exportMedia, &actions.copyPathnames,
                        &actions.copyImages, &actions.removeItemsFromCurrentView, &actions.removeItemsFromCatalog,
                        &actions.moveItemsToTrash, &actions.openItemsWithOtherApplication})
        *items = nullptr;
    for (auto *plain : {&actions.rotateSelectedLeft, &actions.rotateSelectedRight, &actions.flipSelectedHorizontal,
                        &actions.flipSelectedVertical})
        *plain = nullptr;
    actions.addItemsToCatalogSet = nullptr;
    auto menu = host.open(host.items[4]);
    EXPECT_EQ(describe(menu.get()),
              (QStringList{"(Open)", "(Reveal in File Manager)", "(Export Media\u2026)", "(Copy Pathname)",
                           "(Copy Image)", "Find Similar Images", "Open With>", "---", "(Rotate Left)",
                           "(Rotate Right)", "(Flip Horizontal)", "(Flip Vertical)", "---", "Hide File Names",
                           "Metadata Fields>", "---", "Add to Catalog Set>", "Remove from Catalog Set>", "---",
                           "(Remove from Catalog)", "(Move Original to Trash)"}));
    // The submenu itself stays enabled and can be opened; only the set inside it is disabled.
    EXPECT_EQ(describe(submenu(menu.get(), QStringLiteral("Add to Catalog Set"))), QStringList{"(Trips)"});
    EXPECT_EQ(describe(submenu(menu.get(), QStringLiteral("Open With"))).last(), "(Open With Other...)");
    // QAction ignores a trigger while it is disabled, so neither a command nor a selection may be
    // recorded. The loop reaches top-level entries only.
    for (QAction *each : menu->actions())
        if (!each->isEnabled())
            each->trigger();
    EXPECT_TRUE(host.recorder.calls.empty());
    EXPECT_EQ(host.selections, 0);
}

TEST(ItemContextMenu, ASelectedItemActsOnTheWholeSelection)
{
    RowMenu host;
    // Item 1 becomes a PDF, so the plural image label below can't come from the clicked item's own
    // type.
    host.items[1] = rowTestItem(1, QStringLiteral("pdf"));
    // Id 77 belongs to none of the five items and stands for a selected item that the view doesn't
    // show. It still counts as a target, which makes three ids for Open.
    host.selected = {rowTestID(1), rowTestID(4), rowTestID(77)};
    auto menu = host.open(host.items[1]);
    const QStringList lines = describe(menu.get());
    EXPECT_TRUE(lines.contains("Copy Pathnames"));
    EXPECT_TRUE(lines.contains("Copy Images")) << "N > 1 even when the clicked item is no image";
    EXPECT_TRUE(lines.contains("Move Originals to Trash")) << "another selected item is trashable";
    entry(menu.get(), QStringLiteral("Rotate Left"))->trigger();
    EXPECT_EQ(host.selections, 0) << "a selected item keeps the selection";
    entry(menu.get(), QStringLiteral("Open"))->trigger();
    EXPECT_EQ(host.recorder.targets.back().size(), 3u) << "hidden selected ids are targets too";
}

TEST(ItemContextMenu, AudioPlaysAndOffersNoImageCommands)
{
    RowMenu host;
    // The fixture goes by the file extension in the title, as the item has no file URL.
    host.items[2] = rowTestItem(2, QStringLiteral("mp3"));
    auto menu = host.open(host.items[2]);
    const QStringList lines = describe(menu.get());
    EXPECT_EQ(lines.front(), "Play Audio");
    EXPECT_FALSE(lines.contains("Find Similar Images"));
    EXPECT_FALSE(lines.contains("Copy Image"));
    // Playing goes through openPreview and not openItems, and the unselected item is selected
    // first.
    entry(menu.get(), QStringLiteral("Play Audio"))->trigger();
    EXPECT_EQ(host.selections, 1);
    EXPECT_EQ(host.recorder.calls.back(), "preview");

    // The counter goes from 1 to 2 because both menus share the fixture.
    auto image = host.open(host.items[0]);
    entry(image.get(), QStringLiteral("Find Similar Images"))->trigger();
    EXPECT_EQ(host.selections, 2);
    EXPECT_EQ(host.recorder.calls.back(), "similar");
}

TEST(ItemContextMenu, CatalogSetTitlesAreShownAsStored)
{
    RowMenu host;
    // One path contains the "|" and the other an ampersand. The first must be shown whole, without
    // being split into levels, and the second doubled so that the menu doesn't take it for a
    // mnemonic.
    host.options.catalogSetPaths = {QStringLiteral("Trips|Rome"), QStringLiteral("R&D")};
    host.items[0].catalogSets = {QStringLiteral("Trips|Rome")};
    auto menu = host.open(host.items[0]);
    EXPECT_EQ(describe(submenu(menu.get(), QStringLiteral("Add to Catalog Set"))),
              (QStringList{"Trips|Rome", "R&&D"}));
    QMenu *remove = submenu(menu.get(), QStringLiteral("Remove from Catalog Set"));
    EXPECT_EQ(describe(remove), QStringList{"Trips|Rome"});
    // The callback must receive the stored path, not the text prepared for display.
    remove->actions().front()->trigger();
    EXPECT_EQ(host.recorder.calls.back(), "removeFromSet:Trips|Rome");

    // Item 1 is in no set, so the submenu holds one disabled line of explanation instead of being
    // empty.
    auto unassigned = host.open(host.items[1]);
    EXPECT_EQ(describe(submenu(unassigned.get(), QStringLiteral("Remove from Catalog Set"))),
              QStringList{"(No Assigned Catalog Sets)"});
}

SavedSlideshow presentation(int n, const QString &title, std::optional<QString> group = std::nullopt)
{
    SavedSlideshow slideshow;
    // Starting at 1000 keeps these ids apart from the item ids, so presentation 1 has
    // rowTestID(1001).
    slideshow.id = rowTestID(1000 + n);
    slideshow.title = title;
    slideshow.groupPath = group;
    return slideshow;
}

TEST(ItemContextMenu, PresentationsAreNamedByGroupAndTheActiveOneComesFirst)
{
    RowMenu host;
    // The group " Travel /" loses its spaces and trailing slash and gives "Travel/Rome", and a
    // title of blanks becomes "Untitled Presentation". The expected list is ordered by these
    // display names, not by the order given here.
    host.options.savedSlideshows = {presentation(1, QStringLiteral("Rome"), QStringLiteral(" Travel /")),
                                    presentation(2, QStringLiteral("  ")), presentation(3, QStringLiteral("A & B"))};
    host.options.activeSlideshowID = rowTestID(1001);
    auto menu = host.open(host.items[0]);
    QMenu *add = submenu(menu.get(), QStringLiteral("Add to Presentation"));
    // The active presentation stands above the separator and again at its place in the ordered
    // list.
    EXPECT_EQ(describe(add), (QStringList{"Current: Travel/Rome", "---", "A && B", "Travel/Rome",
                                          "Untitled Presentation"}));
    add->actions().front()->trigger();
    EXPECT_EQ(host.recorder.calls.back(), "addToPresentation");

    // No saved presentation has this id, so there must be no "Current" line at all.
    host.options.activeSlideshowID = rowTestID(5555);
    auto unknownActive = host.open(host.items[0]);
    EXPECT_FALSE(describe(submenu(unknownActive.get(), QStringLiteral("Add to Presentation"))).front().startsWith("Current"));

    // With nothing saved the whole entry is left out, not shown disabled.
    host.options.savedSlideshows.clear();
    auto none = host.open(host.items[0]);
    EXPECT_EQ(entry(none.get(), QStringLiteral("Add to Presentation")), nullptr);
}

TEST(ItemContextMenu, TheRemovalLabelGivesWayToRemoveFromPresentation)
{
    RowMenu host;
    // The label is plain text from the window; the menu doubles its ampersand, hence the "&&" in
    // the lookups.
    host.options.currentViewRemovalLabel = QStringLiteral("Remove from Set \"A&B\"");
    auto plain = host.open(host.items[0]);
    EXPECT_NE(entry(plain.get(), QStringLiteral("Remove from Set \"A&&B\"")), nullptr);
    EXPECT_EQ(entry(plain.get(), QStringLiteral("Remove from Presentation")), nullptr);

    // The clicked item is now part of the active presentation. Both removal entries could apply,
    // but only the one for the presentation may appear.
    host.options.activeSlideshowID = rowTestID(1001);
    host.options.activeSlideshowItemIDs = std::unordered_set<Uuid>{rowTestID(0)};
    auto inPresentation = host.open(host.items[0]);
    EXPECT_NE(entry(inPresentation.get(), QStringLiteral("Remove from Presentation")), nullptr);
    EXPECT_EQ(entry(inPresentation.get(), QStringLiteral("Remove from Set \"A&&B\"")), nullptr);
}

TEST(ItemContextMenu, MetadataFieldsToggleInDeclarationOrder)
{
    RowMenu host;
    // The fields are given in the wrong order on purpose. Adding Rating must report Date, Rating,
    // Keywords, so the result is put in order and not just extended at the end.
    host.options.visibleMetadataFields = {BrowserMetadataField::keywords, BrowserMetadataField::date};
    auto menu = host.open(host.items[0]);
    QMenu *fields = submenu(menu.get(), QStringLiteral("Metadata Fields"));
    const QStringList lines = describe(fields);
    // With two fields shown the submenu has 19 lines, ending in the entry that hides them all;
    // with none shown, as below, it has 17. A new metadata field changes both counts and may move
    // the indexes checked here.
    EXPECT_EQ(lines.size(), 19);
    EXPECT_EQ(lines[0], "*Date");
    EXPECT_EQ(lines[8], "*Keywords");
    EXPECT_EQ(lines.back(), "Hide All Metadata Fields");
    entry(fields, QStringLiteral("Rating"))->trigger();
    EXPECT_EQ(host.recorder.fields, (std::vector<BrowserMetadataField>{BrowserMetadataField::date,
                                                                       BrowserMetadataField::rating,
                                                                       BrowserMetadataField::keywords}));

    // Cleared by hand, because the recorder only notes the reported fields and never writes them
    // back to the options.
    host.options.visibleMetadataFields.clear();
    auto none = host.open(host.items[0]);
    EXPECT_EQ(describe(submenu(none.get(), QStringLiteral("Metadata Fields"))).size(), 17);
}

TEST(ItemContextMenu, OpenWithNeedsAFileOnDisk)
{
    RowMenu host;
    // The item has a file URL, but no file exists there, so "Open With Other..." is disabled even
    // though its callback is set.
    auto menu = host.open(host.items[4]);
    EXPECT_EQ(describe(submenu(menu.get(), QStringLiteral("Open With"))),
              (QStringList{"(No Helper Apps)", "(Open With Other...)"}));

    host.options.helperApps = {{QStringLiteral("Viewer & Co"), QStringLiteral("/usr/bin/viewer")}};
    ItemContextMenuHost list = ItemContextMenuHost::list();
    // The list starts with a dummy entry so that finding it empty later proves the hook ran and
    // was given no files. An empty start would pass even if the hook were never called.
    QList<QUrl> offered{QUrl(QStringLiteral("sentinel:"))};
    list.helperEntries = [&](const std::vector<HelperApplication> &apps, const QList<QUrl> &urls) {
        offered = urls;
        // The hook returns its name unescaped; doubling the ampersand is left to the menu.
        return std::vector<HelperMenuEntry>{{apps.front().name + QStringLiteral(" (not registered)"), apps.front()}};
    };
    auto withApps = host.open(host.items[4], list);
    EXPECT_EQ(describe(submenu(withApps.get(), QStringLiteral("Open With"))),
              (QStringList{"Viewer && Co (not registered)", "---", "(Open With Other...)"}));
    EXPECT_TRUE(offered.isEmpty()) << "no target file exists on disk";
    EXPECT_EQ(entry(withApps.get(), QStringLiteral("Export Media\u2026")), nullptr) << "the list has no export";
}

TEST(ItemContextMenu, OpenWithTakesTheCountsOnceTheAvailabilityLookupEnds)
{
    RowMenu host;
    host.options.helperApps = {{QStringLiteral("Viewer"), QStringLiteral("/usr/bin/viewer")}};
    for (ItemContextMenuHost kind : {ItemContextMenuHost::list(), ItemContextMenuHost::collectionGrid()}) {
        // Captured by reference, so a later change shows up the next time the menu calls the hook.
        // It is declared before the menu and therefore outlives it.
        QString title = QStringLiteral("Viewer");
        kind.helperEntries = [&title](const std::vector<HelperApplication> &apps, const QList<QUrl> &) {
            return std::vector<HelperMenuEntry>{{title, apps.front()}};
        };
        auto menu = host.open(host.items[0], kind);
        QMenu *openWith = submenu(menu.get(), QStringLiteral("Open With"));
        ASSERT_TRUE(openWith);
        // The menu is never shown on screen, so the signal that fills the submenu is sent by hand.
        Q_EMIT openWith->aboutToShow();
        EXPECT_EQ(describe(openWith).first(), "Viewer");
        title = QStringLiteral("Viewer (1 of 2)");
        // The submenu must refill while this signal is being delivered, since the next line reads
        // it without running the event loop. The collection grid's row menu and the list both have
        // to do so.
        Q_EMIT HelperAppAvailabilityCache::shared().willChange();
        EXPECT_EQ(describe(openWith).first(), "Viewer (1 of 2)");
    }
}

// A stand-in for the collection grid's controller.
struct GridController : QObject {
    MediaGridState state;
    std::vector<std::int64_t> selectedSingles;
    CollectionGridMenuSource source()
    {
        // The functions read the controller's present state on each call, so a menu that is
        // already open sees later changes. They capture this, and the owner lets the menu notice
        // that the controller is gone before it calls them. Actions are left for the test to fill
        // in.
        CollectionGridMenuSource source;
        source.owner = this;
        source.state = [this]() -> const MediaGridState & { return state; };
        source.indexOfItem = [this](const Uuid &id) -> std::optional<std::int64_t> {
            const auto &items = state.itemsInput.items();
            for (std::size_t i = 0; i < items.size(); ++i)
                if (items[i].id == id)
                    return static_cast<std::int64_t>(i);
            // An item that has left the grid has no index, and the menu then skips selecting it.
            return std::nullopt;
        };
        source.selectSingle = [this](std::int64_t index) { selectedSingles.push_back(index); };
        return source;
    }
    void show(std::vector<BrowserItem> items, std::int64_t revision)
    {
        // Puts in a whole new list. Callers pass a new revision each time, as item inputs compare
        // by revision and count alone.
        state.itemsInput =
            BrowserItemsInput(std::make_shared<const std::vector<BrowserItem>>(std::move(items)), revision);
    }
};

TEST(LazyGridMenu, FillsTheExpensiveSubmenusOnlyWhenTheyOpen)
{
    // Held by pointer so that it can be destroyed while the menu is still there.
    auto controller = std::make_unique<GridController>();
    std::vector<BrowserItem> items = rowTestItems(3);
    items[1].catalogSets = {QStringLiteral("First")};
    controller->show(items, 1);
    controller->state.selectedItemIDs = std::unordered_set<Uuid>{rowTestID(1)};
    Recorder recorder;
    CollectionGridMenuSource source = controller->source();
    source.actions = recorder.actions;

    // Valid indexes for three items are 0 to 2, so one below and one above must give no menu.
    EXPECT_EQ(makeCollectionGridItemMenu(-1, source), nullptr);
    EXPECT_EQ(makeCollectionGridItemMenu(3, source), nullptr);
    std::unique_ptr<QMenu> menu(makeCollectionGridItemMenu(1, source));
    ASSERT_NE(menu, nullptr);
    QMenu *remove = submenu(menu.get(), QStringLiteral("Remove from Catalog Set"));
    EXPECT_TRUE(remove->actions().isEmpty());

    // The set changes while the menu is open; the submenu reads it when it opens.
    items[1].catalogSets = {QStringLiteral("Second")};
    controller->show(items, 2);
    Q_EMIT remove->aboutToShow();
    EXPECT_EQ(describe(remove), QStringList{"Second"});
    Q_EMIT remove->aboutToShow();
    EXPECT_EQ(describe(remove), QStringList{"Second"}) << "emptied and filled again";

    QMenu *openWith = submenu(menu.get(), QStringLiteral("Open With"));
    // The controller goes before the submenu is first opened. Filling it now would need the
    // source's functions, so it has to stay empty.
    controller.reset();
    Q_EMIT openWith->aboutToShow();
    EXPECT_TRUE(openWith->actions().isEmpty()) << "the controller is gone";
}

TEST(LazyGridMenu, SelectingEntriesFindTheClickedItemAgain)
{
    GridController controller;
    controller.show(rowTestItems(5), 1);
    Recorder recorder;
    CollectionGridMenuSource source = controller.source();
    source.actions = recorder.actions;
    std::unique_ptr<QMenu> menu(makeCollectionGridItemMenu(3, source));

    std::vector<BrowserItem> moved = rowTestItems(5);
    // Moves the first item to the end: 0 1 2 3 4 becomes 1 2 3 4 0. The menu was built for index
    // 3, where item 4 now stands, so reusing the old index would select the wrong item.
    std::rotate(moved.begin(), moved.begin() + 1, moved.end());
    controller.show(moved, 2);
    entry(menu.get(), QStringLiteral("Find Similar Images"))->trigger();
    EXPECT_EQ(controller.selectedSingles, std::vector<std::int64_t>{2}) << "item 3 now stands at index 2";

    // Only ids 0 to 2 remain, so the lookup for item 3 fails.
    std::vector<BrowserItem> without = rowTestItems(3);
    controller.show(without, 3);
    entry(menu.get(), QStringLiteral("Rotate Left"))->trigger();
    EXPECT_EQ(controller.selectedSingles.size(), 1u) << "no longer shown: nothing is selected";
    EXPECT_EQ(recorder.calls.back(), "rotateLeft") << "the command still runs";
}

} // namespace

#include "grid/MediaGridItemMenu.h"

namespace {

TEST(LazyGridMenu, TheCollectionGridControllerBuildsItThroughTheProvider)
{
    auto controller = std::make_unique<MediaGridController>();
    controller->setContextMenuProvider(mediaGridItemMenuProvider());
    MediaGridState state;
    state.itemsInput = BrowserItemsInput(std::make_shared<const std::vector<BrowserItem>>(rowTestItems(4)), 1);
    state.selectedItemIDs = std::unordered_set<Uuid>{rowTestID(0), rowTestID(1)};
    std::vector<std::vector<Uuid>> opened;
    std::vector<std::unordered_set<Uuid>> selections;
    MediaGridActions actions;
    actions.openItems = [&](const std::vector<Uuid> &ids) { opened.push_back(ids); };
    actions.setSelection = [&](const std::optional<Uuid> &, const std::unordered_set<Uuid> &ids,
                               const std::optional<Uuid> &) { selections.push_back(ids); };
    // The controller takes items, selection and callbacks from this call, so it must come before
    // the menu is requested.
    controller->update(state, actions);

    std::unique_ptr<QMenu> menu(controller->menuForIndex(1));
    ASSERT_NE(menu, nullptr);
    entry(menu.get(), QStringLiteral("Open"))->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].size(), 2u);
    EXPECT_TRUE(selections.empty()) << "opening and Open select nothing";
    // Item 1 was already selected together with item 0, yet this entry narrows the selection to
    // item 1 alone.
    entry(menu.get(), QStringLiteral("Find Similar Images"))->trigger();
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0], std::unordered_set<Uuid>{rowTestID(1)});

    QMenu *remove = submenu(menu.get(), QStringLiteral("Remove from Catalog Set"));
    // A widget is deleted along with its parent. Detaching the menu before the controller goes
    // leaves the unique_ptr as its only owner and keeps the submenu pointer valid for the last
    // check.
    menu->setParent(nullptr);
    controller.reset();
    Q_EMIT remove->aboutToShow();
    EXPECT_TRUE(remove->actions().isEmpty());
}

} // namespace
