// The smart-sets section, its availability controls and the progress cover: the rows and captions,
// unsupported sets, the enabling of every command, the editor opened on the draft, and a real
// browser model's availability check stopped from either view.
#include "sidebar/SmartSetsSidebarSection.h"

#include "app/browser/BrowserCommandsFixture.h"
#include "items/SmartCatalogSetEditingError.h"
#include "sidebar/SmartCatalogSetEditor.h"

#include <QAction>
#include <QListView>
#include <QSignalSpy>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// A set this program can read in full. Its id is random, so two sets with the same name are still
// different rows.
CatalogSmartSet setNamed(const char *name)
{
    CatalogSmartSet set;
    set.id = Uuid::random();
    set.name = name;
    set.rules = {CatalogSmartSetRule{CatalogSmartSetRule::Rating{CatalogSmartSetComparison::atLeast, 4}}};
    return set;
}

// A set this program cannot fully read: another version, an unknown mode or an unknown rule.
CatalogSmartSet unsupported(const char *name, int how)
{
    // The three ways differ in one thing each from a readable set: 0 changes the version, 1 the
    // match mode, and any other value adds an unknown rule after the readable one.
    CatalogSmartSet set = setNamed(name);
    if (how == 0)
        set.version = 2;
    else if (how == 1)
        set.matchMode = CatalogSmartSetMatchMode::unknown("most");
    else
        set.rules.push_back(CatalogSmartSetRule{CatalogSmartSetRule::Unknown{}});
    return set;
}

// Maps the text of each menu entry to whether it is enabled. Entries with the same text would
// share one place, the last one winning. Callers read it with at(), which throws on a missing
// text, where operator[] would quietly add it as disabled.
std::map<QString, bool> enabling(const QMenu &menu)
{
    std::map<QString, bool> items;
    for (const QAction *action : menu.actions())
        items[action->text()] = action->isEnabled();
    return items;
}

// The region a widget was asked to paint.
class PaintedRegion : public QObject {
public:
    // Grows with every paint event and is never cleared, so the filter has to be installed after
    // any painting that should not count.
    QRegion region;

protected:
    // Returning false lets the event go on to the widget, which still paints as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

class SmartSetsSectionTests : public ::testing::Test {
protected:
    // Connects every command to a line in the log, in the order of the calls. The note helper is
    // copied into each action because it is local to this method. The two editing actions also
    // change editorDraft, as the owner of the state would, but the section learns of that only at
    // the next push().
    void SetUp() override
    {
        const auto note = [this](QString line) { log.push_back(std::move(line)); };
        actions.showMissingOriginals = [note] { note(QStringLiteral("showMissingOriginals")); };
        actions.showLastImport = [note] { note(QStringLiteral("showLastImport")); };
        actions.showSmartSet = [note](const Uuid &) { note(QStringLiteral("showSmartSet")); };
        actions.availability.refreshOriginalAvailability = [note](bool sizes) {
            note(QStringLiteral("refresh sizes=%1").arg(sizes));
        };
        actions.availability.stopAvailabilityRefresh = [note] { note(QStringLiteral("stop")); };
        // A new set arrives here as a draft with an empty name, not as an empty optional, so its
        // line reads "begin " with nothing after it.
        actions.beginSmartSetEditing = [this, note](std::optional<CatalogSmartSet> set) {
            note(QStringLiteral("begin ") + QString::fromStdString(set->name));
            state.editorDraft = set;
        };
        actions.endSmartSetEditing = [this, note] {
            note(QStringLiteral("end"));
            state.editorDraft.reset();
        };
        // Refuses a save whose session is not the current one. The throw comes before the note, so
        // a refused save leaves no line in the log.
        actions.saveSmartSet = [this, note](const CatalogSmartSet &set, const Uuid &sessionID) {
            if (sessionID != state.editorSessionID)
                throw SmartCatalogSetEditing::Invalid(QStringLiteral("The catalog changed. Close this editor and try again."));
            note(QStringLiteral("save ") + QString::fromStdString(set.name));
        };
        actions.deleteSmartSet = [note](const CatalogSmartSet &set) { note(QStringLiteral("delete ") + QString::fromStdString(set.name)); };
        actions.saveResultsAsCatalogSet = [note] { note(QStringLiteral("saveResults")); };
        state.editorSessionID = Uuid::random();
    }

    // The section does not watch the fixture's state. Every change to it needs a push() before the
    // widgets are checked.
    void push() { section.show(state, actions); }
    void activate(const CatalogSmartSet &set) { state.progress.activeFacet = SidebarFacet::smartCatalogSet(set.id); }
    // Hands over the log and leaves it empty, so each expectation covers only the calls since the
    // one before.
    std::vector<QString> takeLog() { return std::exchange(log, {}); }

    std::vector<QString> log;
    SmartSetsSectionState state;
    SmartSetsSectionActions actions;
    // Declared last and so destroyed first, while the log and the state that the actions reach
    // through the fixture still exist.
    SmartSetsSidebarSection section;
};

TEST_F(SmartSetsSectionTests, AnEmptyCatalogShowsTheBuiltInRowsAndTheLastImportCaptions)
{
    push();
    EXPECT_EQ(section.lastImportButton()->text(), QStringLiteral("Last Import (0)"));
    // The section has not been shown, so isVisible() would be false for all its widgets.
    // isHidden() tells whether a widget itself was hidden.
    EXPECT_FALSE(section.lastImportCaption()->isHidden());
    EXPECT_EQ(section.lastImportCaption()->text(),
              QStringLiteral("Items added by the next import or folder sync in this window appear here."));
    EXPECT_FALSE(section.lastImportMenu()->actions().at(0)->isEnabled());
    EXPECT_TRUE(section.evaluatingRow()->isHidden());
    EXPECT_FALSE(section.availabilityControls()->refreshButton()->isHidden());
    EXPECT_TRUE(section.availabilityControls()->stopButton()->isHidden());
    EXPECT_EQ(section.smartSetRows().rowCount(), 0);

    // An import whose items are all gone again.
    state.lastImport.record({Uuid::random()}, LastImportMembership::Source::drop(), 1000);
    // The import stays recorded but none of its items is present. That is what separates this
    // caption from the one for no import yet.
    state.lastImport.presentIDs.clear();
    push();
    EXPECT_EQ(section.lastImportCaption()->text(),
              QStringLiteral("The last import or sync added no items that are still in the catalog."));

    // Items present: no caption, the menu enabled unless a bulk import runs.
    const Uuid present = Uuid::random();
    // This id is not the one recorded above. The number in the button's text follows presentIDs,
    // not the size of the import.
    state.lastImport.presentIDs = {present};
    push();
    EXPECT_EQ(section.lastImportButton()->text(), QStringLiteral("Last Import (1)"));
    EXPECT_TRUE(section.lastImportCaption()->isHidden());
    // The order matters: the last import is shown first and the results are saved after that, so
    // the saved set is meant to hold the import and not the view from before.
    section.lastImportMenu()->actions().at(0)->trigger();
    EXPECT_EQ(takeLog(), (std::vector<QString>{QStringLiteral("showLastImport"), QStringLiteral("saveResults")}));
    state.isBulkImporting = true;
    push();
    EXPECT_FALSE(section.lastImportMenu()->actions().at(0)->isEnabled());
}

TEST_F(SmartSetsSectionTests, RowsShowTheirNamesCountsAndEnablingAsTheStateSays)
{
    // The name contains markup on purpose: the row's title has to keep it letter by letter.
    const CatalogSmartSet good = setNamed("<b>Best</b>");
    state.smartSets = {good, unsupported("Later", 0), unsupported("Mode", 1), unsupported("Rule", 2)};
    activate(good);
    state.resultsAreCurrent = true;
    state.evaluationKeyCurrent = true;
    // Zero is a real count and gets its text, "0 matching items". A missing count is an empty
    // text, as the cases below show.
    state.membershipCount = 0;
    push();
    EXPECT_EQ(section.smartSetRow(good.id)->title, QStringLiteral("<b>Best</b>"));
    EXPECT_TRUE(section.smartSetRow(good.id)->active);
    EXPECT_EQ(section.smartSetRow(good.id)->countText, QStringLiteral("0 matching items"));

    const auto row = enabling(*section.smartSetMenu(good.id));
    EXPECT_TRUE(row.at(QStringLiteral("Edit Smart Set\u2026")));
    EXPECT_TRUE(row.at(QStringLiteral("Save Results as Catalog Set\u2026")));
    EXPECT_TRUE(row.at(QStringLiteral("Delete Smart Set\u2026")));
    EXPECT_TRUE(section.saveResultsButton()->isEnabled());

    // Starts at 1 because index 0 is the readable set. An unsupported set can still be deleted,
    // but not edited or saved as results.
    for (std::size_t index = 1; index < state.smartSets.size(); ++index) {
        const CatalogSmartSet &set = state.smartSets[index];
        EXPECT_EQ(section.smartSetRow(set.id)->title, QString::fromStdString(set.name) + QStringLiteral(" (unsupported)"));
        EXPECT_FALSE(section.smartSetRow(set.id)->active);
        const auto items = enabling(*section.smartSetMenu(set.id));
        EXPECT_FALSE(items.at(QStringLiteral("Edit Smart Set\u2026"))) << set.name;
        EXPECT_FALSE(items.at(QStringLiteral("Save Results as Catalog Set\u2026"))) << set.name;
        EXPECT_TRUE(items.at(QStringLiteral("Delete Smart Set\u2026"))) << set.name;
    }
    // The active unsupported set: no count, nothing to save.
    activate(state.smartSets[3]);
    push();
    // The count of 0 and the current results are still in the state, so the text is empty because
    // of the set and not for lack of a count.
    EXPECT_TRUE(section.smartSetRow(state.smartSets[3].id)->countText.isEmpty());
    EXPECT_FALSE(section.saveResultsButton()->isEnabled());

    // While the active set is evaluated: the progress line, no count, nothing to save.
    activate(good);
    // A pending evaluation means the results still belong to an earlier state, so saving them
    // under this set would freeze the wrong items.
    state.progress.evaluationPending = true;
    state.resultsAreCurrent = false;
    push();
    EXPECT_FALSE(section.evaluatingRow()->isHidden());
    EXPECT_TRUE(section.smartSetRow(good.id)->countText.isEmpty());
    EXPECT_FALSE(enabling(*section.smartSetMenu(good.id)).at(QStringLiteral("Save Results as Catalog Set\u2026")));
    EXPECT_FALSE(section.saveResultsButton()->isEnabled());

    // Another facet: the bottom button freezes whatever the browser shows.
    state.progress = {};
    state.progress.activeFacet = SidebarFacet::withText(SidebarFacet::Kind::folder, QStringLiteral("/p"));
    state.resultsAreCurrent = true;
    push();
    EXPECT_TRUE(section.saveResultsButton()->isEnabled());
    // The command in a row's menu works only while that row's set is the active one. The button
    // below the list has no such tie.
    EXPECT_FALSE(enabling(*section.smartSetMenu(good.id)).at(QStringLiteral("Save Results as Catalog Set\u2026")));
}

TEST_F(SmartSetsSectionTests, ACountChangeKeepsTheRowsAndTouchesOnlyTheActiveOne)
{
    const CatalogSmartSet first = setNamed("First");
    const CatalogSmartSet second = setNamed("Second");
    state.smartSets = {first, second};
    activate(second);
    state.evaluationKeyCurrent = true;
    state.membershipCount = 12;
    push();
    EXPECT_EQ(section.smartSetRow(second.id)->countText, QStringLiteral("12 matching items"));
    section.show();
    // Lets the first painting of the list finish before the filter is installed. Otherwise the
    // whole viewport would be counted as painted.
    QCoreApplication::processEvents();
    // What the list paints after the count changed: that row and nothing more.
    PaintedRegion painted;
    section.smartSetList()->viewport()->installEventFilter(&painted);
    QSignalSpy resets(&section.smartSetRows(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(&section.smartSetRows(), &QAbstractItemModel::dataChanged);
    state.membershipCount = 13;
    push();
    EXPECT_EQ(resets.size(), 0) << "the rows stay";
    ASSERT_EQ(changes.size(), 1);
    // The first argument of dataChanged is the top left index. Second is at row 1.
    EXPECT_EQ(changes[0][0].value<QModelIndex>().row(), 1) << "only the active row";
    EXPECT_EQ(section.smartSetRow(second.id)->countText, QStringLiteral("13 matching items"));
    EXPECT_TRUE(section.smartSetRow(first.id)->countText.isEmpty());
    // Painting happens later, from the event loop, so the test has to wait for it. The bounding
    // rectangle must then equal that of the one row; a repaint of the whole list would make it
    // larger.
    ASSERT_TRUE(testing::waitUntil([&] { return !painted.region.isEmpty(); }));
    EXPECT_EQ(painted.region.boundingRect(), section.smartSetList()->visualRect(section.smartSetRows().index(1)));
    section.smartSetList()->viewport()->removeEventFilter(&painted);
    // Two rows, but the height of one count line only, since only the active row shows a count.
    EXPECT_EQ(section.smartSetList()->height(), SmartSetRowDelegate::rowHeight * 2 + SmartSetRowDelegate::countHeight);
    // A renamed set rebuilds the list in the new order.
    state.smartSets = {second, first};
    state.smartSets[0].name = "Renamed";
    push();
    // A new name and a new order arrive in the same push and cost one reset. The spy has been
    // counting since before the count change, so this is also the only reset in all.
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(section.smartSetRows().rows()[0].title, QStringLiteral("Renamed"));
}

TEST_F(SmartSetsSectionTests, TheCommandsReachTheirActions)
{
    const CatalogSmartSet set = setNamed("Stars");
    state.smartSets = {set};
    // Sorting by file size makes the check ask for sizes too. The flag is logged as a number, so
    // true reads "sizes=1" and false "sizes=0".
    state.progress.sortedByFileSize = true;
    push();
    section.missingOriginalsButton()->click();
    EXPECT_EQ(takeLog(), (std::vector<QString>{QStringLiteral("showMissingOriginals"), QStringLiteral("refresh sizes=1")}));
    state.progress.sortedByFileSize = false;
    push();
    section.availabilityControls()->refreshButton()->click();
    // The list has to be on screen before its row has a place that can be clicked.
    section.show();
    QTest::mouseClick(section.smartSetList()->viewport(), Qt::LeftButton, {},
                      section.smartSetList()->visualRect(section.smartSetRows().index(0)).center());
    section.lastImportButton()->click();
    // Entry 2 of a row's menu is the deletion and entry 0, used below, is the editing.
    section.smartSetMenu(set.id)->actions().at(2)->trigger();
    EXPECT_EQ(takeLog(), (std::vector<QString>{QStringLiteral("refresh sizes=0"), QStringLiteral("showSmartSet"),
                                               QStringLiteral("showLastImport"), QStringLiteral("delete Stars")}));
    // Commands the window has not connected are disabled.
    section.show(state, SmartSetsSectionActions());
    // Default actions hold no functions. The state is the same as before, so these two commands
    // are disabled by the missing actions alone.
    EXPECT_FALSE(section.newSetButton()->isEnabled());
    EXPECT_FALSE(section.smartSetMenu(set.id)->actions().at(0)->isEnabled());
    EXPECT_FALSE(section.saveResultsButton()->isEnabled());
}

TEST_F(SmartSetsSectionTests, TheEditorOpensOnTheDraftAndSavesWithTheSessionOfThatMoment)
{
    QWidget window;
    // Gives the section a window for its window-modal editor to belong to. The parent would delete
    // the section with it, hence the setParent(nullptr) at the end.
    section.setParent(&window);
    window.show();
    const CatalogSmartSet set = setNamed("Stars");
    state.smartSets = {set};
    push();

    section.newSetButton()->click();
    // The click only calls the action, which puts the draft into the state. The editor opens when
    // the section is shown that state.
    push();
    ASSERT_TRUE(section.editor());
    EXPECT_TRUE(section.editor()->draft().rules.empty());
    EXPECT_EQ(section.editor()->draft().matchMode, CatalogSmartSetMatchMode::all());
    EXPECT_EQ(section.editor()->draft().version, 1);
    QTest::keyClick(section.editor(), Qt::Key_Escape);
    // Escape ends the editing at once, without a push: the section drops its editor and calls the
    // end action, which clears the draft.
    EXPECT_FALSE(section.editor());
    EXPECT_EQ(takeLog(), (std::vector<QString>{QStringLiteral("begin "), QStringLiteral("end")}));
    push();

    section.smartSetMenu(set.id)->actions().at(0)->trigger();
    push();
    ASSERT_TRUE(section.editor());
    // The draft is equal to the stored set, so an edit keeps its id and saving replaces the set
    // instead of adding one.
    EXPECT_EQ(section.editor()->draft(), set);
    EXPECT_EQ(section.editor()->windowModality(), Qt::WindowModal);
    // Another catalog session since the editor opened: refused in the editor, which stays.
    state.editorSessionID = Uuid::random();
    push();
    // Changed once more, this time without a push, so the section still holds an older session
    // than the action compares with, and the save is refused.
    state.editorSessionID = Uuid::random();
    section.editor()->save();
    ASSERT_TRUE(section.editor());
    EXPECT_EQ(section.editor()->error(), QStringLiteral("The catalog changed. Close this editor and try again."));
    // The section now learns the current session, and the same editor can save. The session sent
    // is therefore the one from the latest push and not the one from when the editor opened.
    push();
    section.editor()->save();
    EXPECT_FALSE(section.editor());
    // Only one save line: the refused attempt threw before it was logged. The end action follows
    // the successful save.
    EXPECT_EQ(takeLog(), (std::vector<QString>{QStringLiteral("begin Stars"), QStringLiteral("save Stars"), QStringLiteral("end")}));
    // The section is a member of the fixture. If it were still a child of the local window, the
    // window would delete it on leaving this test and the fixture would destroy it a second time.
    section.setParent(nullptr);
}

TEST(SmartResultsProgressTests, TheCoverFollowsEvaluationAndTheMissingOriginalsCheck)
{
    QWidget region;
    region.resize(800, 600);
    SmartResultsProgressCover cover(&region);
    cover.resize(region.size());
    // isVisible() is true only when the parents are visible as well, so the region has to be on
    // screen.
    region.show();
    const SidebarFacet folder = SidebarFacet::withText(SidebarFacet::Kind::folder, QStringLiteral("/p"));
    const SidebarFacet missing = SidebarFacet::of(SidebarFacet::Kind::offlineMedia);
    const QString checking = QStringLiteral("Checking originals 1,200 of 5,000");
    // A check of the originals covers the browser only in the missing-originals view; over a
    // folder it shows nothing. A pending evaluation covers any view and its text wins over that of
    // the check, but the stop button stays as long as a check runs. In the second row the last two
    // values are not tested, since the cover is hidden there.
    const struct {
        bool pending;
        SidebarFacet facet;
        std::optional<QString> progress;
        bool shown;
        QString text;
        bool stop;
    } cases[] = {
        {false, folder, std::nullopt, false, {}, false},
        {false, folder, checking, false, {}, true},
        {false, missing, checking, true, checking, true},
        {true, folder, std::nullopt, true, QStringLiteral("Evaluating Smart Set\u2026"), false},
        {true, missing, checking, true, QStringLiteral("Evaluating Smart Set\u2026"), true},
    };
    for (const auto &test : cases) {
        SmartResultsProgressState state;
        state.evaluationPending = test.pending;
        state.activeFacet = test.facet;
        state.availabilityProgress = test.progress;
        cover.show(state, SmartAvailabilityActions());
        EXPECT_EQ(cover.isVisible(), test.shown) << test.text.toStdString();
        if (!test.shown)
            continue;
        EXPECT_EQ(cover.textLabel()->text(), test.text);
        EXPECT_EQ(cover.stopButton()->isVisibleTo(&cover), test.stop);
        EXPECT_EQ(cover.card()->geometry().center(), QRect(QPoint(), region.size()).center()) << "centred";
        // A widget gets no mouse events outside its mask. The point (2, 2) is in the corner, far
        // from the centred card, so a click there goes to what lies below.
        EXPECT_FALSE(cover.mask().contains(QPoint(2, 2))) << "clicks outside the card reach the browser";
    }
}

class SmartResultsWithBrowserTests : public testing::BrowserCommandsTest {};

TEST_F(SmartResultsWithBrowserTests, StopInEitherViewClearsBoth)
{
    QWidget region;
    region.resize(800, 600);
    SmartResultsProgressCover *cover = SmartResultsProgressCover::following(*model, &region);
    cover->resize(region.size());
    // Declared after the region and so destroyed before it, which takes the controls out of their
    // parent's children before the region deletes those.
    SmartAvailabilityControls controls(&region);
    // Reads the model afresh on each refresh, so the controls hold no state of their own about the
    // check. Refreshes are coalesced and may come after the change, which is why the loop below
    // waits instead of checking at once.
    CoalescedRefresh follow(&controls, [&] {
        controls.show(SmartResultsProgressState::read(*model), SmartAvailabilityActions::of(*model));
    });
    follow.follow(*model);
    region.show();

    // Runs once for each stop button. The first round leaves the text cleared, so the second has
    // to set it again and also shows that both views come back after a stop.
    for (const bool fromCover : {true, false}) {
        model->filters().setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::offlineMedia));
        // The text alone stands for a running check here: both views take their stop buttons from
        // it.
        model->scans().setAvailabilityProgressText(QStringLiteral("Checking originals 1 of 5"));
        waitFor([&] { return cover->isVisible() && controls.stopButton()->isVisibleTo(&region); });
        EXPECT_EQ(controls.progressLabel()->text(), QStringLiteral("Checking originals 1 of 5"));
        (fromCover ? cover->stopButton() : controls.stopButton())->click();
        // Whichever button was clicked, the cover must go and the controls must offer the refresh
        // again. Both follow from the one text that the model clears.
        waitFor([&] { return !cover->isVisible() && controls.refreshButton()->isVisibleTo(&region); });
        EXPECT_FALSE(model->scans().availabilityProgressText());
        EXPECT_TRUE(controls.progressLabel()->isHidden());
    }
}

TEST_F(SmartResultsWithBrowserTests, AWindowsSectionFollowsItsSessionAndShowsTheViewsWithHistory)
{
    // Without a parent widget the section belongs to the unique_ptr alone.
    std::unique_ptr<SmartSetsSidebarSection> section(
        SmartSetsSidebarSection::following(*model, nullptr, SmartSetsSectionActions::ofBrowser(*model), {}));
    const CatalogSmartSet set = setNamed("Four Stars");
    session.commitSmartSets({set});
    // The commit goes to the session, and the section follows later. Until then smartSetRow()
    // gives null for the id.
    waitFor([&] { return section->smartSetRow(set.id) != nullptr; });

    section->show();
    QListView *list = section->smartSetList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(section->smartSetRows().index(0)).center());
    EXPECT_EQ(model->filters().activeSidebarFacet(), SidebarFacet::smartCatalogSet(set.id));
    EXPECT_EQ(statusText(), QStringLiteral("Showing Smart Set"));
    // Showing a set from the sidebar leaves an entry to go back to.
    EXPECT_FALSE(model->history().browserStateBackStack.empty());
    // The filter changes with the click, but the row is marked active only at the section's next
    // refresh.
    waitFor([&] { return section->smartSetRow(set.id)->active; });

    section->missingOriginalsButton()->click();
    EXPECT_EQ(model->filters().activeSidebarFacet(), SidebarFacet::of(SidebarFacet::Kind::offlineMedia));
    // Commands of the edit controller are the window's to connect: until then they are disabled.
    EXPECT_FALSE(section->newSetButton()->isEnabled());
    // Ends any availability check that the click on missing originals began, so that none is left
    // running when the fixture goes away.
    model->scans().stopAvailabilityRefresh();
}

} // namespace
} // namespace pondlark
