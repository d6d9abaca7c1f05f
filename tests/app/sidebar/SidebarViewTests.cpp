// The sidebar view as a user meets it: every action reached from its row, button, menu or drop;
// headers that collapse per window; the folder tree's find, collapse and reveal with its stored
// state; the refresh of sections by key; and what each row shows.
#include "app/sidebar/SidebarViewTestSupport.h"

#include "browser/drag/ItemPasteboardFormats.h"
#include "platform/LazyMimeData.h"
#include "platform/PlainHelpText.h"
#include "sidebar/FolderExpansionStore.h"
#include "sidebar/SidebarRowMenus.h"
#include "sidebar/SidebarFolderTools.h"
#include "support/LogTail.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace pondlark {
namespace {

using namespace testing;

// The expected text comes from the same description method as the logged one, so the tests do not
// depend on its exact wording.
QString facet(SidebarFacet::Kind kind, const QString &text)
{
    return SidebarFacet::withText(kind, text).description();
}

// Rows without a facet, such as headers, yield a null pointer and are skipped. The result is -1
// when no row passes the test.
int firstRowWhere(const SidebarRowModel &model, const std::function<bool(const SidebarFacetRow &)> &test)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (const SidebarFacetRow *facetRow = model.facetRow(row); facetRow && test(*facetRow))
            return row;
    }
    return -1;
}

void trigger(QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions()) {
        // A prefix is enough, so "Export" finds an entry with a longer title. The first match in
        // menu order wins, and submenus are not searched.
        if (action->text().startsWith(title)) {
            action->trigger();
            return;
        }
    }
    // Records a failure without stopping, so the caller's remaining menu entries are still tried.
    ADD_FAILURE() << "no menu item " << title.toStdString();
}

class SidebarViewTests : public SidebarViewFixture {};

TEST_F(SidebarViewTests, EveryActionIsReachedFromItsRowButtonOrMenu)
{
    // One item is selected for the menu commands that work on the selection. The drops further
    // down carry two other items, which keeps the two sources apart.
    selected = {items[0].id};
    open();
    const SidebarRowModel &model = view->rowModel();
    // Rows are found by what they hold rather than by number, so sections may move without
    // breaking the test.
    const int label = firstRowWhere(model, [](const SidebarFacetRow &r) { return r.colorLabel.has_value(); });
    const int set = firstRowWhere(model, [](const SidebarFacetRow &r) { return r.facet.kind == SidebarFacet::Kind::catalogSet; });
    const int folder = folderRow(QStringLiteral("/p/2024"));
    // The header's title is read from the section of a row already found, which ties each header
    // to its own rows.
    const int catalogHeader = rowTitled(model.section(set)->title, SidebarListRowKind::header);
    const int labelHeader = rowTitled(model.section(label)->title, SidebarListRowKind::header);
    ASSERT_GE(label, 0);
    ASSERT_GE(folder, 0);

    click(label);
    // Choosing a facet first leaves any active presentation, and the log keeps that order.
    EXPECT_EQ(takeLog(), (std::vector<QString>{QStringLiteral("setActiveSlideshowID none"),
                                               QStringLiteral("setActiveFacet ") + model.facetRow(label)->facet.description()}));
    click(label, SidebarRowPart::eye);
    // The eye only toggles the exclusion. The exact match also proves that the click did not
    // activate the row.
    EXPECT_EQ(takeLog(), std::vector<QString>{QStringLiteral("onToggleExcludedFacet ") +
                                              model.facetRow(label)->facet.description()});
    click(catalogHeader, SidebarRowPart::headerPlus);
    EXPECT_EQ(takeLog(), std::vector<QString>{QStringLiteral("onCreateCatalogSet")});

    // The menus, each item with the row's set, folder or facet.
    const struct {
        int row;
        const char *title;
        // The full log line. Comparing the whole log with it also catches an entry that triggers a
        // second action.
        QString expected;
    } menuItems[] = {
        {set, "Add Selected to Catalog Set", QStringLiteral("onAddSelectedToCatalogSet Trips")},
        {set, "Remove Selected from Catalog Set", QStringLiteral("onRemoveSelectedFromCatalogSet Trips")},
        {set, "New Child Catalog Set", QStringLiteral("onCreateChildCatalogSet Trips")},
        {set, "Rename Catalog Set", QStringLiteral("onRenameCatalogSet Trips")},
        {set, "Create Presentation from Catalog Set", QStringLiteral("onCreateSlideshowFromCatalogSet Trips")},
        {set, "Delete Catalog Set", QStringLiteral("onDeleteCatalogSet Trips")},
        {set, "Export", QStringLiteral("onExportFacetCatalog ") + facet(SidebarFacet::Kind::catalogSet, QStringLiteral("Trips"))},
        {folder, "Include Items in Subfolders", QStringLiteral("setIncludesItemsInSubfolders 0")},
        {folder, "Sync Folder", QStringLiteral("onSyncFolder /p/2024")},
        {folder, "Watch Folder", QStringLiteral("onToggleFolderWatch /p/2024")},
        {folder, "New Folder", QStringLiteral("onCreateFolder /p/2024")},
        {folder, "Reset Folder Path", QStringLiteral("onResetFolderPath /p/2024")},
        {folder, "Rename Folder", QStringLiteral("onRenameFolder /p/2024")},
        {folder, "Remove Folder from Catalog", QStringLiteral("onRemoveFolderFromCatalog /p/2024")},
        {folder, "Move Folder to Trash", QStringLiteral("onMoveFolderToTrash /p/2024")},
        {folder, "Export", QStringLiteral("onExportFacetCatalog ") + facet(SidebarFacet::Kind::folder, QStringLiteral("/p/2024"))},
        {label, "Export", QStringLiteral("onExportFacetCatalog ") + model.facetRow(label)->facet.description()},
    };
    for (const auto &item : menuItems) {
        // A new menu for each entry, so no entry depends on what an earlier one did to its menu.
        std::unique_ptr<QMenu> menu = view->menuForRow(item.row);
        ASSERT_TRUE(menu);
        trigger(*menu, QString::fromLatin1(item.title));
        EXPECT_EQ(takeLog(), std::vector<QString>{item.expected}) << item.title;
    }
    EXPECT_FALSE(view->menuForRow(catalogHeader)) << "a header has no menu";

    // Drops: items, files and a catalog set, each to the target of the row it lands on.
    auto itemData = [&] {
        auto data = std::make_unique<QMimeData>();
        // Two items that are not selected: "2 items" in the log shows that the ids come from the
        // drag, since the selection would give one.
        data->setData(itemIDsMimeType(), itemIDsPasteboardData({items[1].id, items[2].id}));
        return data;
    };
    auto fileData = [] {
        auto data = std::make_unique<QMimeData>();
        // No file is created at this path; the log shows the number of URLs and the target only.
        data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.jpg"))});
        return data;
    };
    const struct {
        int row;
        // A function rather than the data itself, so that each drop gets mime data of its own.
        std::function<std::unique_ptr<QMimeData>()> data;
        // Control is what separates the two folder drops: the same items are moved without it and
        // copied with it.
        Qt::KeyboardModifiers modifiers;
        QString expected;
    } drops[] = {
        {folder, itemData, {}, QStringLiteral("onMoveItemIDsToFolder 2 items /p/2024")},
        {folder, itemData, Qt::ControlModifier, QStringLiteral("onCopyItemIDsToFolder 2 items /p/2024")},
        {set, itemData, {}, QStringLiteral("onAssignItemIDsToCatalogSet 2 items Trips")},
        {set, fileData, {}, QStringLiteral("onImportFileURLsToCatalogSet 1 files Trips")},
        {label, itemData, {}, QStringLiteral("onAssignItemIDsToLabel 2 items ") + model.facetRow(label)->facet.text()},
        {label, fileData, {}, QStringLiteral("onImportFileURLsToLabel 1 files ") + model.facetRow(label)->facet.text()},
    };
    for (const auto &item : drops) {
        std::unique_ptr<QMimeData> data = item.data();
        EXPECT_TRUE(drop(item.row, *data, item.modifiers));
        EXPECT_EQ(takeLog(), std::vector<QString>{item.expected});
        // The hover mark is set while the drag moves over the row, so the drop must take it away
        // as no leave event follows.
        EXPECT_FALSE(view->targetedDropFacet()) << "a drop clears the hover";
    }
    std::unique_ptr<QMimeData> setDrag(makeCatalogSetDragData(QStringLiteral("Other")));
    // The dragged set is not among the catalog's set paths; its name travels in the drag data and
    // arrives as the first argument.
    EXPECT_TRUE(drop(set, *setDrag));
    EXPECT_EQ(takeLog(), std::vector<QString>{QStringLiteral("onMoveCatalogSet Other -> Trips")});

    // Collapsing the labels removes rows, so row numbers found at the top of the test may no
    // longer hold after this click.
    click(labelHeader, SidebarRowPart::headerToggle);
    EXPECT_EQ(takeLog(), std::vector<QString>{QStringLiteral("setCollapsedSectionsPayload dateFinder,labels")});
}

TEST_F(SidebarViewTests, HoverMarksOneRowAndMovesStraightToTheNext)
{
    open();
    const SidebarRowModel &model = view->rowModel();
    const int label = firstRowWhere(model, [](const SidebarFacetRow &r) { return r.colorLabel.has_value(); });
    const int set = firstRowWhere(model, [](const SidebarFacetRow &r) { return r.facet.kind == SidebarFacet::Kind::catalogSet; });
    QMimeData data;
    data.setData(itemIDsMimeType(), itemIDsPasteboardData({items[0].id}));
    // The first row is a header, so the drag enters the list without getting a target.
    enterDrag(data, rowRect(0).center());
    EXPECT_FALSE(view->targetedDropFacet()) << "a header takes no drop";
    // No leave event is sent between the two rows. The second move alone must shift the target
    // from the label to the set.
    for (const int row : {label, set}) {
        QDragMoveEvent move(rowRect(row).center(), Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view->list()->viewport(), &move);
        ASSERT_TRUE(view->targetedDropFacet());
        EXPECT_EQ(*view->targetedDropFacet(), model.facetRow(row)->facet);
        // The target is checked twice, as the view reports it and as the row is told to look,
        // because the two could drift apart.
        EXPECT_TRUE(model.look(row).dropTargeted);
    }
    QDragLeaveEvent leave;
    // A drag that leaves without dropping must clear the mark as well.
    QCoreApplication::sendEvent(view->list()->viewport(), &leave);
    EXPECT_FALSE(view->targetedDropFacet());
}

TEST(SidebarCollapseCodecTests, StoredTextsReadAsThePartSays)
{
    const struct {
        const char *stored;
        std::unordered_set<SidebarFacetSectionID> expected;
    } cases[] = {
        {"", {}},
        {"folders,,Labels,bogus", {SidebarFacetSectionID::folders}},
        {"labels,dateFinder,labels", {SidebarFacetSectionID::labels, SidebarFacetSectionID::dateFinder}},
        {" folders", {}},
    };
    // Empty parts and unknown words are dropped, and repeats count once. Names must match exactly:
    // "Labels" fails on its capital and " folders" on its space, so the latter leaves nothing
    // collapsed.
    for (const auto &item : cases)
        EXPECT_EQ(decodeCollapsedSections(QString::fromLatin1(item.stored)), item.expected) << item.stored;

    std::unordered_set<SidebarFacetSectionID> all;
    // Filled from the table of section names, so a section added there is put through the round
    // trip as well.
    for (const auto &[id, text] : sidebarFacetSectionIDs)
        all.insert(id);
    const QString every = encodeCollapsedSections(all);
    EXPECT_TRUE(every.startsWith(QStringLiteral("catalogSets,dateFinder,fileTypes,"))) << every.toStdString();
    // Eleven commas separate twelve names. Adding a section to the table changes this number.
    EXPECT_EQ(every.count(QLatin1Char(',')), 11);
    EXPECT_EQ(decodeCollapsedSections(every), all);
    EXPECT_EQ(encodeCollapsedSections({}), QString());
    // The sections are given with labels first, yet dateFinder leads the text: the stored order
    // does not depend on the order in a set, so equal states give equal text.
    EXPECT_EQ(encodeCollapsedSections({SidebarFacetSectionID::labels, SidebarFacetSectionID::dateFinder}),
              QStringLiteral("dateFinder,labels"));
}

TEST_F(SidebarViewTests, ACollapsedSectionShowsItsHeaderOnlyAndAToggleStaysInItsWindow)
{
    payload = QStringLiteral("folders,dateFinder");
    open();
    // The second window gets the same inputs, and so starts with the same two sections collapsed.
    std::unique_ptr<SidebarView> other = makeView();
    open(*other);
    EXPECT_LT(folderRow(QStringLiteral("/p")), 0);
    const int header = rowTitled(QStringLiteral("Catalog Folders"), SidebarListRowKind::header);
    ASSERT_GE(header, 0);
    // The tools row has an empty title, so it is looked up by its kind with an empty string.
    EXPECT_EQ(rowTitled(QString(), SidebarListRowKind::folderTools), -1) << "no tools under a collapsed header";
    // While the section is collapsed, its header offers no plus button either.
    EXPECT_TRUE(view->rowDelegate().parts(view->rowModel(), header, rowRect(header)).headerPlus.isEmpty());

    click(header, SidebarRowPart::headerToggle);
    // Taking folders out of "folders,dateFinder" leaves "dateFinder" as the payload to store.
    EXPECT_EQ(takeLog(), std::vector<QString>{QStringLiteral("setCollapsedSectionsPayload dateFinder")});
    // The rows are back although no new payload was pushed: the view applies its own toggle at
    // once and does not wait for the setting to return.
    EXPECT_GE(folderRow(QStringLiteral("/p")), 0);
    // The other window keeps its sections until it comes on screen again.
    payload = QStringLiteral("dateFinder");
    // The other window is on screen and receives the new payload, but its folders must not spring
    // open because of a click made elsewhere.
    push(*other);
    EXPECT_TRUE(other->collapsedSections().contains(SidebarFacetSectionID::folders));
    // Hiding and showing is enough to take up the payload it was pushed last; no further push is
    // needed.
    other->hide();
    other->QWidget::show();
    EXPECT_FALSE(other->collapsedSections().contains(SidebarFacetSectionID::folders));
}

TEST_F(SidebarViewTests, TheFindFieldFiltersOnlyOnReturnAndOpensTheSection)
{
    payload = QStringLiteral("folders");
    open();
    // The folders section is collapsed, so this list is empty; while typing it must stay that way.
    const QStringList before = visibleFolders();
    SidebarFolderTools &tools = view->folderTools();
    // Spaces alone are not a search term, so the button stays disabled although the field is not
    // empty.
    QTest::keyClicks(tools.findField(), QStringLiteral("   "));
    EXPECT_FALSE(tools.findButton()->isEnabled()) << "a blank find is disabled";
    tools.findField()->clear();
    QTest::keyClicks(tools.findField(), QStringLiteral("RAW"));
    // Typing changes the draft only. The applied filter is a separate value and is still empty
    // here.
    EXPECT_EQ(view->folderFindDraft(), QStringLiteral("RAW"));
    EXPECT_EQ(view->folderNavigation().filter, QString());
    EXPECT_EQ(visibleFolders(), before);
    EXPECT_TRUE(tools.findButton()->isEnabled());
    // Return turns the draft into the filter. "RAW" finds the folder raw, so case does not matter.
    QTest::keyClick(tools.findField(), Qt::Key_Return);

    // The match, its ancestors and everything below it; the section opens without a new setting.
    EXPECT_EQ(visibleFolders(), (QStringList{QStringLiteral("/p"), QStringLiteral("/p/2024"), QStringLiteral("/p/2024/raw")}));
    EXPECT_FALSE(view->collapsedSections().contains(SidebarFacetSectionID::folders));
    // The section was opened by the search and not by the user's toggle, so no payload is sent for
    // storing.
    EXPECT_TRUE(takeLog().empty());
    // The count covers matches, not rows: three folders are listed, but only raw matches, the
    // other two being its ancestors.
    EXPECT_EQ(tools.matchLine()->text(), QStringLiteral("1 matching folders \u00b7 showing paths and descendants"));
    EXPECT_TRUE(tools.matchLine()->isVisibleTo(&tools));

    // Under a filter the disclosures, double-clicks and Collapse All leave the rows alone.
    const int parent = folderRow(QStringLiteral("/p/2024"));
    click(parent, SidebarRowPart::disclosure);
    doubleClick(folderRow(QStringLiteral("/p")));
    // The rows stay as they are while the filter shows them, but the collapsed state is still
    // recorded and takes effect once the filter is gone.
    QTest::mouseClick(tools.collapseAllButton(), Qt::LeftButton);
    EXPECT_EQ(visibleFolders().size(), 3);
    // Emptying the field changes the draft and leaves the filter applied, which is why the clear
    // button must remain.
    tools.findField()->clear();
    EXPECT_TRUE(tools.clearButton()->isVisibleTo(&tools)) << "clearable while a filter is applied";
    QTest::mouseClick(tools.clearButton(), Qt::LeftButton);
    EXPECT_EQ(view->folderNavigation().filter, QString());
    // What Collapse All did shows now: only the top folder, collapsed.
    EXPECT_EQ(visibleFolders(), QStringList{QStringLiteral("/p")});

    view->setFolderFindDraft(QStringLiteral("nothing-like-it"));
    view->applyFolderFilter();
    // With no match there are no folder rows at all; a row with a message stands in their place.
    EXPECT_TRUE(visibleFolders().isEmpty());
    EXPECT_GE(rowTitled(QStringLiteral("No matching folders"), SidebarListRowKind::noMatchingFolders), 0);
}

TEST_F(SidebarViewTests, DisclosureAndDoubleClickToggleAFolderAndTheStateIsKeptPerCatalog)
{
    // An identity gives the catalog a key under which its collapsed folders can be stored.
    identity = QStringLiteral("/cat/a.pondlark");
    open();
    const int parent = folderRow(QStringLiteral("/p/2024"));
    click(parent, SidebarRowPart::disclosure);
    EXPECT_LT(folderRow(QStringLiteral("/p/2024/raw")), 0);
    // The state is written with the click itself, not when the view closes, and it lists the
    // collapsed folders rather than the open ones.
    EXPECT_EQ(FolderExpansionStore::load(*settings, identity), QSet<QString>{QStringLiteral("/p/2024")});
    // The row is looked up again before each action, because collapsing and expanding shifts the
    // rows below.
    doubleClick(folderRow(QStringLiteral("/p/2024")));
    EXPECT_GE(folderRow(QStringLiteral("/p/2024/raw")), 0);
    // The folder raw has no subfolders, so the double-click has nothing to toggle and its row
    // stays.
    doubleClick(folderRow(QStringLiteral("/p/2024/raw")));
    EXPECT_GE(folderRow(QStringLiteral("/p/2024/raw")), 0) << "a folder without children does not toggle";
    // Collapsed once more, so that there is a state to find after reopening.
    click(folderRow(QStringLiteral("/p/2024")), SidebarRowPart::disclosure);

    // Reopening the catalog restores its collapsed folders.
    view.reset();
    view = makeView();
    // The session is new while the identity stays the same, which shows that the stored state
    // belongs to the catalog and not to the session.
    session = Uuid::random();
    open();
    EXPECT_LT(folderRow(QStringLiteral("/p/2024/raw")), 0);
    EXPECT_GE(folderRow(QStringLiteral("/p/2024")), 0);
}

TEST_F(SidebarViewTests, TheFirstSaveAsTakesTheCollapseStateAndAnotherCatalogDoesNot)
{
    open();
    view->collapseAllFolders();
    // Without an identity there is no key to store under, so collapsing must leave the settings
    // untouched.
    EXPECT_FALSE(settings->contains(QString::fromLatin1(FolderExpansionStore::userDefaultsKey)));
    identity = QStringLiteral("/cat/new.pondlark");
    push();
    // The session is unchanged, so the new identity means the same catalog was saved, and the
    // state in memory goes with it. Only /p and /p/2024 are listed, as the other two folders have
    // no children.
    EXPECT_EQ(FolderExpansionStore::load(*settings, identity), (QSet<QString>{QStringLiteral("/p"), QStringLiteral("/p/2024")}));

    // Another catalog in the same window: its key appears with its session, before its sections.
    identity = QStringLiteral("/cat/other.pondlark");
    session = Uuid::random();
    // Builds are held so that the check falls in the gap where the new identity is known but its
    // sections are not, and the old folder state is still at hand.
    builds.hold();
    push();
    // Identity and session changed together, so this is a different catalog, and the collapsed
    // folders of the one before must not be stored for it.
    EXPECT_TRUE(FolderExpansionStore::load(*settings, identity).isEmpty());
    builds.release();
}

TEST_F(SidebarViewTests, RevealOpensOnlyTheAncestorsAndCentresTheRow)
{
    // Gives raw a child, since a folder without one could not be collapsed.
    folderPaths << QStringLiteral("/p/2024/raw/edits");
    // Sixty more folders, day00 to day59, make the list far longer than the low window, so
    // revealing a row takes real scrolling.
    for (int n = 0; n < 60; ++n)
        folderPaths << QStringLiteral("/p/2025/day%1").arg(n, 2, 10, QLatin1Char('0'));
    view->resize(320, 400);
    open();
    // All three levels are collapsed, which hides the target twice over and gives the target a
    // collapsed state of its own.
    view->toggleFolderExpansion(QStringLiteral("/p/2024/raw"));
    view->toggleFolderExpansion(QStringLiteral("/p/2024"));
    view->toggleFolderExpansion(QStringLiteral("/p"));
    EXPECT_FALSE(view->folderTools().revealButton()->isEnabled()) << "no image selected";
    // This filter matches the day folders and not raw, so the reveal has to drop it before the row
    // can appear.
    view->setFolderFindDraft(QStringLiteral("day"));
    view->applyFolderFilter();

    // Only case and a trailing slash differ from the tree's spelling.
    selectedFolder = QStringLiteral("/P/2024/RAW/");
    // The button becomes enabled although the spelling differs, so the path is matched loosely
    // against the tree.
    push();
    ASSERT_TRUE(view->folderTools().revealButton()->isEnabled());
    QTest::mouseClick(view->folderTools().revealButton(), Qt::LeftButton);
    EXPECT_EQ(view->folderNavigation().filter, QString());
    EXPECT_EQ(view->folderFindDraft(), QString());
    // Of the three collapsed folders, the ancestors /p and /p/2024 are opened and leave the set,
    // while raw stays in it.
    EXPECT_EQ(view->folderNavigation().preferredCollapsedPaths, QSet<QString>{QStringLiteral("/p/2024/raw")})
        << "the folder's own state is kept";
    // The target is held in the tree's spelling and not in the selection's, so that it names an
    // existing row.
    EXPECT_EQ(view->folderScrollTarget(), std::optional<QString>(QStringLiteral("/p/2024/raw")));
    // The target is cleared once the list has scrolled; positions read before that would be those
    // of the old scroll state.
    ASSERT_TRUE(waitUntil([&] { return !view->folderScrollTarget(); }));
    const QRect shown = view->list()->visualRect(view->rowModel().index(folderRow(QStringLiteral("/p/2024/raw"))));
    const int viewportMiddle = view->list()->viewport()->height() / 2;
    EXPECT_TRUE(view->list()->viewport()->rect().contains(shown));
    // One row height of tolerance, as the list need not be able to put a row exactly in the
    // middle.
    EXPECT_LE(std::abs(shown.center().y() - viewportMiddle), SidebarMetrics::rowHeight);

    selectedFolder = QStringLiteral("/elsewhere");
    push();
    // A selected folder outside the tree has no row to show, so the button is disabled again.
    EXPECT_FALSE(view->folderTools().revealButton()->isEnabled());
}

TEST_F(SidebarViewTests, ChangesDuringABuildGiveOneMoreBuildOfTheNewestKey)
{
    // Held before the first push, so the first build is still waiting while all the changes
    // arrive.
    builds.hold();
    // Started before anything is pushed, so the line of the very first build is counted too.
    const LogTail log;
    push();
    view->QWidget::show();
    EXPECT_EQ(view->displayState(), SidebarSectionsDisplayState::preparing);
    EXPECT_GE(rowTitled(QStringLiteral("Preparing counts\u2026"), SidebarListRowKind::preparingCounts), 0);
    // Ten changes take the revision from 1 to 11, each with a push of its own.
    for (int change = 0; change < 10; ++change) {
        ++revision;
        push();
    }
    builds.release();
    ASSERT_TRUE(fresh(*view));
    // Fresh sections could still be followed by a needless extra build. Waiting for an idle pool
    // lets such a build show up in the count.
    ASSERT_TRUE(waitUntil([&] { return !builds.pool.activeThreadCount(); }));
    EXPECT_EQ(view->sections().cachedSectionsKey->revision, 11);
    // Eleven pushes lead to two builds: changes that arrive while one is pending are merged into a
    // single later build.
    EXPECT_EQ(log.matching(QStringLiteral("SIDEBAR-FACETS")).size(), 2) << "the first and the newest";
}

TEST_F(SidebarViewTests, DeferredInputsBuildNothingUntilReleasedAndTheFilterSurvives)
{
    open();
    view->setFolderFindDraft(QStringLiteral("2025"));
    view->applyFolderFilter();
    // Started after the view is open, so the build for the first sections is not counted.
    const LogTail log;
    deferred = true;
    // The revision and the items both change, which would normally call for a build; only the
    // deferral holds it back.
    ++revision;
    items.push_back(itemAt(QStringLiteral("/p/2025/e.jpg")));
    push();
    // Gives queued work a chance to run, so that an empty log means nothing was started and not
    // merely that nothing had run yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.matching(QStringLiteral("SIDEBAR-FACETS")).isEmpty());
    // The state tells old sections of the same catalog, which may stay on screen, from those of
    // another catalog, which may not.
    EXPECT_EQ(view->displayState(), SidebarSectionsDisplayState::sameCatalog) << "the sections from before stay";
    EXPECT_GE(folderRow(QStringLiteral("/p/2025")), 0);

    deferred = false;
    push();
    ASSERT_TRUE(fresh(*view));
    // Ending the deferral brings the one build that was due, without any further change to the
    // revision.
    EXPECT_EQ(log.matching(QStringLiteral("SIDEBAR-FACETS")).size(), 1);
    EXPECT_EQ(view->folderNavigation().filter, QStringLiteral("2025"));
    // The filter outlives the new sections and is applied to them: /p/2025 matches, and /p is
    // listed as its ancestor.
    EXPECT_EQ(visibleFolders(), (QStringList{QStringLiteral("/p"), QStringLiteral("/p/2025")}));
}

TEST_F(SidebarViewTests, ALateResultOfThePreviousCatalogIsNeverDrawn)
{
    open();
    // Held only after the view is fresh, so the old catalog has sections on screen when the change
    // comes.
    builds.hold();
    // Asks for a build of the old catalog, which is then stuck behind the gate when the new
    // catalog arrives.
    ++revision;
    push();
    session = Uuid::random();
    items = {itemAt(QStringLiteral("/q/x.jpg"))};
    folderPaths = {QStringLiteral("/q")};
    push();
    // Unlike a deferred change within one catalog, a new session drops the old rows at once, even
    // though nothing is ready to replace them.
    EXPECT_EQ(view->displayState(), SidebarSectionsDisplayState::preparing);
    EXPECT_LT(folderRow(QStringLiteral("/p")), 0);
    EXPECT_GE(rowTitled(QStringLiteral("Preparing counts\u2026"), SidebarListRowKind::preparingCounts), 0);
    // From here on the held work can finish, including a result for the catalog that is no longer
    // shown.
    builds.release();
    ASSERT_TRUE(fresh(*view));
    EXPECT_LT(folderRow(QStringLiteral("/p")), 0);
    // Together with the line above, this shows that the folders come from the newer build and that
    // none of the old ones were mixed in.
    EXPECT_GE(folderRow(QStringLiteral("/q")), 0);
}

TEST_F(SidebarViewTests, FileTypeRowsToggleAndActivateAsThePartSays)
{
    open();
    const SidebarRowModel &model = view->rowModel();
    const int type = firstRowWhere(model, [](const SidebarFacetRow &r) { return r.fileType.has_value(); });
    const int reset = firstRowWhere(model, [](const SidebarFacetRow &r) { return r.isFileTypeReset; });
    ASSERT_GE(type, 0);
    ASSERT_GE(reset, 0);
    // A copy, because the pointer leads into the model and the row is still needed after several
    // pushes.
    const SidebarFacetRow row = *model.facetRow(type);
    const QString name = *row.fileType;

    // Hiding the active type returns the browser to the whole catalog.
    activeFacet = row.facet;
    push();
    // The row is the active filter at this point, so hiding it would leave the browser filtering
    // by a hidden type.
    click(type, SidebarRowPart::eye);
    EXPECT_EQ(takeLog(), (std::vector<QString>{QStringLiteral("setDisabledFileTypes [") + name + QLatin1Char(']'),
                                               QStringLiteral("setActiveFacet catalog")}));
    activeFacet = SidebarFacet::of(SidebarFacet::Kind::catalog);
    disabledFileTypes = {name};
    push();
    EXPECT_EQ(model.look(type).opacity, 0.45);
    // The reset row counts as active only while nothing is hidden, even though the whole catalog
    // is the active facet.
    EXPECT_FALSE(model.look(reset).active);
    EXPECT_EQ(view->rowDelegate().toolTip(model, type, SidebarRowPart::eye), QStringLiteral("Show ") + row.title);

    // A click on a hidden type shows it and makes it the filter; a second click goes back.
    click(type);
    // The type is taken out of the hidden ones before it becomes the filter, and the empty
    // brackets show that it was the only one.
    EXPECT_EQ(takeLog(), (std::vector<QString>{QStringLiteral("setActiveSlideshowID none"), QStringLiteral("setDisabledFileTypes []"),
                                               QStringLiteral("setActiveFacet ") + row.facet.description()}));
    // The actions only write to the log, so the test makes the change itself and pushes it before
    // the second click.
    disabledFileTypes.clear();
    activeFacet = row.facet;
    push();
    EXPECT_TRUE(model.look(type).active);
    click(type);
    // Only the last line is compared here: the second click ends by returning to the whole
    // catalog.
    EXPECT_EQ(takeLog().back(), QStringLiteral("setActiveFacet catalog"));
    // The reset undoes both kinds of choice, the active facet and the hidden types.
    click(reset);
    EXPECT_EQ(takeLog(), (std::vector<QString>{QStringLiteral("setActiveSlideshowID none"), QStringLiteral("setActiveFacet catalog"),
                                               QStringLiteral("setDisabledFileTypes []")}));
}

TEST_F(SidebarViewTests, RowsShowTheirEyeExclusionAndFolderMarker)
{
    // Items 0 and 1 lie directly in /p/2024 and item 2 in its subfolder raw, which gives the
    // marker counts further down.
    selected = {items[0].id, items[1].id, items[2].id};
    open();
    const SidebarRowModel &model = view->rowModel();
    const int label = firstRowWhere(model, [](const SidebarFacetRow &r) { return r.colorLabel.has_value(); });
    const SidebarFacetRow labelRow = *model.facetRow(label);

    // Which rows carry the eye.
    const struct {
        SidebarFacet facet;
        bool fileType;
        bool eye;
    } eyes[] = {
        {SidebarFacet::of(SidebarFacet::Kind::catalog), false, false},
        {SidebarFacet::of(SidebarFacet::Kind::lastImport), false, false},
        {SidebarFacet::smartCatalogSet(Uuid::random()), false, false},
        {SidebarFacet::withText(SidebarFacet::Kind::fileType, QStringLiteral("JPEG")), true, true},
        {SidebarFacet::withText(SidebarFacet::Kind::keyword, QStringLiteral("Sea")), false, true},
        {SidebarFacet::of(SidebarFacet::Kind::offlineMedia), false, true},
        {SidebarFacet::rating(3), false, true},
    };
    for (const auto &item : eyes) {
        // The rows are built by hand, as the rule reads nothing but the row; some of these facets
        // have no row in the small catalog.
        SidebarFacetRow row;
        row.facet = item.facet;
        if (item.fileType)
            row.fileType = QStringLiteral("JPEG");
        EXPECT_EQ(hasVisibilityButton(row), item.eye) << item.facet.description().toStdString();
    }

    // An excluded row is dimmed and never active, even as the browser's facet.
    excluded = {labelRow.facet};
    activeFacet = labelRow.facet;
    push();
    // The facet is excluded and active at the same time, and the exclusion wins: the row is drawn
    // dimmed and not highlighted.
    EXPECT_TRUE(model.look(label).excluded);
    EXPECT_FALSE(model.look(label).active);
    EXPECT_EQ(model.look(label).opacity, 0.45);
    EXPECT_EQ(view->rowDelegate().toolTip(model, label, SidebarRowPart::eye), QStringLiteral("Show ") + labelRow.title);

    // The folder marker: three selected below /p/2024, one in raw.
    const int parent = folderRow(QStringLiteral("/p/2024"));
    const int raw = folderRow(QStringLiteral("/p/2024/raw"));
    // Subfolders count towards their parents: two items in the folder itself and one in raw make
    // three.
    EXPECT_EQ(model.look(parent).folderSelectionCount, 3);
    EXPECT_EQ(view->rowDelegate().toolTip(model, parent, SidebarRowPart::marker), QStringLiteral("3 selected items in 2024"));
    // One item gets a sentence without a number, where several items get the count in front.
    EXPECT_EQ(view->rowDelegate().toolTip(model, raw, SidebarRowPart::marker), QStringLiteral("Selected item in raw"));
    // Away from the marker and the eye, a folder row shows its full path, which the title leaves
    // out.
    EXPECT_EQ(view->rowDelegate().toolTip(model, raw, SidebarRowPart::row), QStringLiteral("/p/2024/raw"));
    EXPECT_FALSE(view->rowDelegate().parts(model, raw, rowRect(raw)).marker.isEmpty());
    selected.clear();
    push();
    EXPECT_EQ(model.look(parent).folderSelectionCount, 0);
    // With nothing selected the marker has an empty rectangle, so it takes no room from the title.
    EXPECT_TRUE(view->rowDelegate().parts(model, parent, rowRect(parent)).marker.isEmpty());
}

TEST_F(SidebarViewTests, ANestedFolderKeepsRoomForItsNameAtTheSidebarsFirstWidth)
{
    open();
    const SidebarRowModel &model = view->rowModel();
    const int raw = folderRow(QStringLiteral("/p/2024/raw"));
    // The sidebar's first width less a scroll bar.
    const QRect narrow(0, 0, 200, SidebarMetrics::rowHeight);
    // The parts are worked out for whatever rectangle is passed, so a width can be tried without
    // resizing the view.
    const SidebarRowParts shown = view->rowDelegate().parts(model, raw, narrow);
    EXPECT_TRUE(shown.eye.isEmpty());
    // Wide enough, or hidden, the row has its eye; hidden and narrow, its name is the shorter.
    EXPECT_FALSE(view->rowDelegate().parts(model, raw, QRect(0, 0, 400, SidebarMetrics::rowHeight)).eye.isEmpty());
    excluded = {model.facetRow(raw)->facet};
    push();
    const SidebarRowParts hidden = view->rowDelegate().parts(model, raw, narrow);
    // An excluded row keeps its eye even when narrow, since the eye is the control that shows it
    // again.
    EXPECT_FALSE(hidden.eye.isEmpty());
    // Room for eight characters or so, where the eye left about four.
    EXPECT_GE(shown.title.width(), 56);
    // The title gains at least the full width of the eye when the eye is left out.
    EXPECT_GE(shown.title.width(), hidden.title.width() + SidebarMetrics::eyeWidth);
}

// At the sidebar's first width every name reads in full: one too long for its line takes a second
// and its row grows, a tree deeper than the width indents each level by less, and the marker of a
// folder holding the selection sits on its glyph where it would cost the name its room; only a
// name longer than both lines is cut, at its end. A wide sidebar draws every row as before.
TEST_F(SidebarViewTests, NamesReadInFullAtTheSidebarsFirstWidth)
{
    const QString twoLines = QStringLiteral("Harbour lights at dusk");
    const QString tooLong =
        QStringLiteral("Sunrise over the northern harbour wall, the old lighthouse and the pier");
    items[1].keywords = {twoLines, tooLong};
    // The folder Harbour Walk is not added to the folder paths; its row comes from the item's path
    // alone.
    items.push_back(itemAt(QStringLiteral("/p/2024/raw/Harbour Walk/e.jpg")));
    // Selecting the item in the deepest folder gives that row a marker, so marker and name compete
    // for the narrow width.
    selected = {items.back().id};
    open();
    const SidebarRowModel &model = view->rowModel();
    const SidebarRowDelegate &rows = view->rowDelegate();
    // Joins the drawn lines with a space, so a name that was wrapped but not cut compares equal to
    // the original.
    const auto drawn = [&](int row) { return rows.shownTitle(model, row, rowRect(row)).lines.join(u' '); };
    const int keyword = rowTitled(twoLines, SidebarListRowKind::facet);
    const int cut = rowTitled(tooLong, SidebarListRowKind::facet);
    const QStringList chain{QStringLiteral("/p"), QStringLiteral("/p/2024"), QStringLiteral("/p/2024/raw"),
                            QStringLiteral("/p/2024/raw/Harbour Walk")};
    const int walk = folderRow(chain.back());
    ASSERT_TRUE(keyword >= 0 && cut >= 0 && walk >= 0);

    // The first width, 216, less the list's scroll bar.
    view->resize(216, 1400);
    // Row heights follow the resize with a delay. The name needs two lines at this width, so a
    // taller row shows that the new layout is in place.
    ASSERT_TRUE(waitUntil([&] { return rowRect(keyword).height() > SidebarMetrics::rowHeight; }));
    EXPECT_EQ(drawn(keyword).toStdString(), twoLines.toStdString());
    EXPECT_EQ(drawn(walk).toStdString(), "Harbour Walk");
    EXPECT_TRUE(rows.parts(model, walk, rowRect(walk)).markerOnGlyph);
    EXPECT_FALSE(rows.parts(model, walk, rowRect(walk)).marker.isEmpty());
    // Starts at the second level and compares each title with its parent's. Only the direction is
    // checked, because the step may shrink at this width.
    for (qsizetype level = 1; level < chain.size(); ++level)
        EXPECT_GT(
            rows.parts(model, folderRow(chain[level]), rowRect(folderRow(chain[level]))).title.left(),
            rows.parts(model, folderRow(chain[level - 1]), rowRect(folderRow(chain[level - 1]))).title.left())
            << chain[level].toStdString();
    EXPECT_GE(rows.parts(model, walk, rowRect(walk)).title.width(), SidebarMetrics::minimumTitleWidth);
    const WrappedLines shortened = rows.shownTitle(model, cut, rowRect(cut));
    // Checked with an assertion because the lines are read by position below.
    ASSERT_EQ(shortened.lines.size(), 2);
    EXPECT_FALSE(shortened.whole);
    EXPECT_TRUE(shortened.lines.back().endsWith(u'…')) << shortened.lines.back().toStdString();
    // The first line is an untouched beginning of the name, so the cut is confined to the end of
    // the second.
    EXPECT_TRUE(tooLong.startsWith(shortened.lines.front())) << shortened.lines.front().toStdString();

    // Wide, the shorter name on one line and the longer whole on two, each level 14 in, and the
    // marker in its own place.
    view->resize(400, 1400);
    // The reverse of the wait above: the same name fits on one line again, so its row is back to
    // the normal height.
    ASSERT_TRUE(waitUntil([&] { return rowRect(keyword).height() == SidebarMetrics::rowHeight; }));
    EXPECT_EQ(drawn(cut).toStdString(), tooLong.toStdString());
    const SidebarRowParts wide = rows.parts(model, walk, rowRect(walk));
    EXPECT_FALSE(wide.markerOnGlyph);
    // Name, eye, marker and badge, left to right, each in a place of its own.
    EXPECT_LT(wide.title.right(), wide.eye.left());
    EXPECT_LT(wide.eye.right(), wide.marker.left());
    EXPECT_LT(wide.marker.right(), wide.badge.left());
    // The third entry of the chain is the parent of Harbour Walk, so the two titles are exactly
    // one full indent apart.
    EXPECT_EQ(rows.parts(model, walk, rowRect(walk)).title.left() -
                  rows.parts(model, folderRow(chain[2]), rowRect(folderRow(chain[2]))).title.left(),
              SidebarMetrics::depthIndent);
}

TEST_F(SidebarViewTests, ANewSelectionLooksUpOnlyTheSelectedItems)
{
    open();
    // Opening may already have built the index, so the test compares with the number at this point
    // rather than with zero.
    const std::int64_t walks = view->folderCountCache().indexCount();
    // Four different selections are pushed while the revision stays the same, and the index is
    // reused for every one of them.
    for (const BrowserItem &item : items) {
        selected = {item.id};
        push();
    }
    EXPECT_EQ(view->folderCountCache().indexCount(), walks);
    // A new revision stands for changed items, so the index is built again, and just once,
    // although the items are in fact the same.
    ++revision;
    push();
    EXPECT_EQ(view->folderCountCache().indexCount(), walks + 1);
}

TEST_F(SidebarViewTests, CatalogNamesAreDrawnAndShownAsPlainText)
{
    // A valid folder name that a rich-text label or tooltip would read as formatting.
    folderPaths << QStringLiteral("/p/<i>x");
    open();
    const int row = folderRow(QStringLiteral("/p/<i>x"));
    ASSERT_GE(row, 0);
    // The delegate returns the path unchanged, brackets included; the escaping is a separate step.
    EXPECT_EQ(view->rowDelegate().toolTip(view->rowModel(), row, SidebarRowPart::row), QStringLiteral("/p/<i>x"));
    // The help text escapes the brackets, so a tooltip that interprets rich text still shows them
    // as typed.
    EXPECT_EQ(plainHelpText(QStringLiteral("/p/<i>x")).contains(QStringLiteral("&lt;i&gt;")), true);
}

} // namespace
} // namespace pondlark
