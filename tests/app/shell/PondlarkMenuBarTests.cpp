// The whole menu bar walked offscreen: the menus in order, every title, key, separator and
// submenu, the enabling by each flag of the focused record, checkmarks and changing titles, the
// stored View settings, the Presentations lists and presenter block, the diagnostics switch, and
// the keys that a text field shares with the menus.
#include "commands/PondlarkAppCommands.h"

#include "browser/BrowserMetadataField.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "document/RecentCatalogStore.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsChanges.h"
#include "settings/views/ProblemReportCoordinator.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowKeyHandling.h"
#include "shell/WindowManager.h"
#include "slideshow/PresenterElapsedText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <map>
#include <ostream>

// Failures show the menu lines as text.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace pondlark {
namespace {

using Record = PondlarkCommandActions;
using State = Record::State;
using Actions = Record::Actions;

// Handling one event can post another, as when a change queues a refresh of the menus. Several
// rounds let such chains finish before the menus are read; a single round could return between the
// change and its refresh.
void settle()
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

// Takes the first key the platform binds, in the portable spelling that does not depend on the
// language. When the platform binds none, value(0) is an empty sequence and the result is an empty
// text.
QString keyText(QKeySequence::StandardKey key)
{
    return QKeySequence::keyBindings(key).value(0).toString(QKeySequence::PortableText);
}

// One line per shown item: "-" for a rule, the title, its first key in brackets, "(off)" when
// disabled, "(on)" when checked; a submenu's items follow it, indented.
void walk(const QMenu &menu, QStringList &lines, const QString &indent = {})
{
    for (const QAction *action : menu.actions()) {
        if (!action->isVisible())
            continue;
        // Handled before the title is read, since a rule is written as a dash whatever text or
        // state it carries.
        if (action->isSeparator()) {
            lines << indent + QStringLiteral("-");
            continue;
        }
        // The text is taken raw, with its ampersands, so an escaped "&&" in a title shows up
        // doubled in the expected lines.
        QString line = indent + action->text();
        if (!action->shortcut().isEmpty())
            line += QStringLiteral(" [%1]").arg(action->shortcut().toString(QKeySequence::PortableText));
        if (!action->isEnabled())
            line += QStringLiteral(" (off)");
        // Follows the enabled mark, so an item that is both disabled and checked ends in "(off)
        // (on)". Code that looks for lines ending in "(off)" passes over such items.
        if (action->isChecked())
            line += QStringLiteral(" (on)");
        lines << line;
        // Reads the submenu as it is filled at this moment; walking does not open it. A submenu
        // that fills on opening must get its aboutToShow signal first.
        if (action->menu())
            walk(*action->menu(), lines, indent + QStringLiteral("  "));
    }
}

// Starts without an indent, so a leading space in a line marks an item of a submenu. The flag test
// relies on this to tell the two apart.
QStringList walked(const QMenu &menu)
{
    QStringList lines;
    walk(menu, lines);
    return lines;
}

// Drives the real menu bar without a catalog window. A test hands a state to focus(), which
// publishes it as the record of a plain window and points the router at that window; the menus
// then refresh from the record. Triggered items call the closures made here, which write their
// names into ran, so a test compares both what the menus show and what they run.
class PondlarkMenuBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These settings are shared by the whole process. They are cleared before the commands are
        // built, or a choice made by an earlier test would change the checkmarks and lists
        // expected here.
        for (const QString &key : {RecentCatalogStore::defaultsKey, QStringLiteral("pondlarkSpacebarViewModes"),
                                   QStringLiteral("browserVisibleMetadataFields"),
                                   QStringLiteral("pondlarkAppearanceMode"), QString(PerformanceDiagnostics::enabledKey)})
            UserDefaults::shared().remove(key);
        commands = std::make_unique<PondlarkAppCommands>(windows, router, UserDefaultsChanges::shared());
        commands->installMenuBar(window);
        // The window has a publication but the router does not follow it yet, so a test that never
        // calls focus() sees the menus as they are without a record.
        publication = new CommandActionsPublication(&window);
        settle();
    }

    // An unknown title throws, which the test framework reports as a failure. Returning a
    // reference leaves callers without a null case to handle.
    QMenu &menu(const QString &title)
    {
        for (QMenu *each : commands->menus())
            if (each->title() == title)
                return *each;
        throw std::runtime_error("no menu " + title.toStdString());
    }

    // Matches the whole title among the direct items of one menu, not inside submenus, and takes
    // the first match. Because the title must fit exactly, a non-null result also proves that an
    // item now bears that title. Callers that dereference it without a check expect the item to
    // exist.
    QAction *item(const QString &menuTitle, const QString &title)
    {
        for (QAction *action : menu(menuTitle).actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }

    // Publishes the state with closures that note their names, and focuses the window.
    void focus(const State &state)
    {
        // A fresh record for each call: flags set by an earlier call do not carry over, while the
        // same closures are attached again.
        Record record;
        record.state = state;
        record.actions = actions;
        // The record is published before the router follows the window, so the state is already
        // there when the menus look it up; the settling below then lets the queued refresh run.
        publication->publish(record);
        router.follow(&window);
        settle();
    }

    // Every closure taking nothing notes its name when it runs.
    std::shared_ptr<Actions> makeActions()
    {
        auto made = std::make_shared<Actions>();
        // Pairs a name with a pointer to the member that holds the closure, so one loop can fill
        // them. A closure not listed here or set below stays empty; a test that wants to run such
        // an item must add it first.
        const std::map<std::string, std::function<void()> Actions::*> members{
            {"saveCatalog", &Actions::saveCatalog},
            {"saveCatalogAs", &Actions::saveCatalogAs},
            {"exportCollection", &Actions::exportCollection},
            {"exportSelection", &Actions::exportSelection},
            {"exportMedia", &Actions::exportMedia},
            {"closeCatalog", &Actions::closeCatalog},
            {"grantOriginalFolderAccess", &Actions::grantOriginalFolderAccess},
            {"relinkOriginalFolder", &Actions::relinkOriginalFolder},
            {"relinkOfflineOriginals", &Actions::relinkOfflineOriginals},
            {"renameSelectedOriginals", &Actions::renameSelectedOriginals},
            {"pasteItems", &Actions::pasteItems},
            {"selectAllVisibleItems", &Actions::selectAllVisibleItems},
            {"previousBrowserState", &Actions::previousBrowserState},
            {"nextBrowserState", &Actions::nextBrowserState},
            {"showAllItems", &Actions::showAllItems},
            {"hideSelectedItems", &Actions::hideSelectedItems},
            {"findSimilarImages", &Actions::findSimilarImages},
            {"newSmartSet", &Actions::newSmartSet},
            {"runSlideshow", &Actions::runSlideshow},
            {"rotateSelectedLeft", &Actions::rotateSelectedLeft},
            {"cancelAutoRotate", &Actions::cancelAutoRotate},
            {"writeRotationToOriginals", &Actions::writeRotationToOriginals},
            {"deleteSelectedItems", &Actions::deleteSelectedItems},
            {"showMediaFile", &Actions::showMediaFile},
            {"openSelectedMedia", &Actions::openSelectedMedia},
            {"extractMetadataForTargetItems", &Actions::extractMetadataForTargetItems},
            {"readMetadataFromSidecars", &Actions::readMetadataFromSidecars},
            {"cancelC2PA", &Actions::cancelC2PA},
            {"showMetadataConflicts", &Actions::showMetadataConflicts},
            {"buildVisionTags", &Actions::buildVisionTags},
            {"cancelAIOriginEstimate", &Actions::cancelAIOriginEstimate},
            {"toggleSidePanels", &Actions::toggleSidePanels},
            {"toggleMetadataInspector", &Actions::toggleMetadataInspector},
            {"showSlideshowOptions", &Actions::showSlideshowOptions},
            {"endPresentation", &Actions::endPresentation},
            {"shuffleActiveSlideshowOrder", &Actions::shuffleActiveSlideshowOrder},
            {"undo", &Actions::undo},
            {"importImages", &Actions::importImages},
        };
        // The name is copied into the closure because the map is gone when this function returns.
        // The fixture itself is captured by pointer, so the closures are valid no longer than the
        // test object.
        for (const auto &[name, member] : members)
            (*made).*member = [this, name = QString::fromStdString(name)] { ran << name; };
        // Closures with an argument note it as a number, which lets a test see the value an item
        // passes: choosing Grid leaves "view 1".
        made->setBrowserViewMode = [this](BrowserViewMode mode) { ran << QStringLiteral("view %1").arg(int(mode)); };
        made->zoomMediaImage = [this](MediaImageZoomCommand zoom) { ran << QStringLiteral("zoom %1").arg(int(zoom)); };
        made->setShowsFileNames = [this](bool on) { ran << QStringLiteral("fileNames %1").arg(on); };
        made->moveSelectedPresentationEntries = [this](PresentationOrderMove move) {
            ran << QStringLiteral("move %1").arg(int(move));
        };
        // Saved presentations are noted by identifier rather than title, since two of them may
        // share a title.
        made->showSavedSlideshow = [this](const Uuid &id) { ran << QStringLiteral("show ") + QString::fromStdString(id.uuidString()); };
        made->playSavedSlideshow = [this](const Uuid &id) { ran << QStringLiteral("play ") + QString::fromStdString(id.uuidString()); };
        made->renameSavedSlideshow = [this](const Uuid &id) { ran << QStringLiteral("rename ") + QString::fromStdString(id.uuidString()); };
        return made;
    }

    WindowManager windows;
    CommandRouter router;
    QMainWindow window;
    CommandActionsPublication *publication = nullptr;
    // Declared after the window manager, the router and the window, so it is destroyed before
    // them, while the objects handed to it still exist.
    std::unique_ptr<PondlarkAppCommands> commands;
    // The names of the closures that ran, in the order of the calls. It grows until a test clears
    // it, so an exact comparison also catches an item that ran twice.
    QStringList ran;
    // Made once with the fixture and shared by the records that focus() publishes, so calls from
    // several focuses end up in the same list.
    std::shared_ptr<Actions> actions = makeActions();
};

// The router follows no window here, so items that need a record must be off while those of the
// application stay on. The lists are compared whole: an item that is added, dropped, moved,
// renamed or given another key fails its menu.
TEST_F(PondlarkMenuBar, WithoutAFocusedWindowEveryMenuReadsAsTheTablesSay)
{
    QStringList bar;
    for (const QAction *each : window.menuBar()->actions())
        bar << each->text();
    EXPECT_EQ(bar, (QStringList{"File", "Edit", "View", "Find", "Image", "Presentations", "Action", "Metadata",
                                "Development", "Window", "Help"}));

    // Standard keys differ between platforms, so the expected texts are built from the platform's
    // own bindings.
    const QString close = keyText(QKeySequence::Close);
    // Some platforms bind no key to Quit or Preferences. The menu is then expected to carry a
    // fixed key, where keyText() alone would give empty brackets.
    const QString quit = QKeySequence::keyBindings(QKeySequence::Quit).isEmpty() ? "Ctrl+Q" : keyText(QKeySequence::Quit);
    const QString settings =
        QKeySequence::keyBindings(QKeySequence::Preferences).isEmpty() ? "Ctrl+," : keyText(QKeySequence::Preferences);
    EXPECT_EQ(walked(menu("File")),
              (QStringList{"New Catalog [" + keyText(QKeySequence::New) + "]", "-",
                           "Open Catalog... [" + keyText(QKeySequence::Open) + "]",
                           "Open iView Catalog... [Ctrl+Alt+O]", "Open Recent", "  No Recent Catalogs (off)",
                           "Import... [Ctrl+I]", "-", "Grant Original Folder Access... (off)",
                           "Relink Original Folder... [Ctrl+Alt+L] (off)", "Reset Paths… (off)",
                           "Rename Selected Originals… (off)", "-",
                           "Save Catalog [" + keyText(QKeySequence::Save) + "] (off)", "Export… (off)",
                           "Export Selection… (off)", "Export Media… [Ctrl+Alt+E] (off)",
                           "Save Catalog As… [Ctrl+Shift+S] (off)", "-",
                           "Close Window [" + close + "]", "Close Catalog (off)", "-", "Settings… [" + settings + "]",
                           "-", "Quit Pondlark [" + quit + "]"}));
    // Paste and Paste Items Into Folder show the same key. Which of them gets it depends on the
    // widget with the focus, as the key tests at the end check.
    EXPECT_EQ(walked(menu("Edit")),
              (QStringList{"Undo [" + keyText(QKeySequence::Undo) + "] (off)",
                           "Redo [" + keyText(QKeySequence::Redo) + "] (off)", "-",
                           "Cut [" + keyText(QKeySequence::Cut) + "] (off)",
                           "Copy [" + keyText(QKeySequence::Copy) + "] (off)",
                           "Paste [" + keyText(QKeySequence::Paste) + "] (off)",
                           "Select All [" + keyText(QKeySequence::SelectAll) + "] (off)", "-",
                           "Paste Items Into Folder [" + keyText(QKeySequence::Paste) + "] (off)", "-",
                           "Select All Items (off)"}));
    // The titles come from the table of fields, in its order, so the list need not be repeated
    // here. The first and last are also checked by name, so an empty or reversed table cannot
    // agree with itself unnoticed.
    QStringList fields;
    for (const auto &entry : StoredTexts<BrowserMetadataField>::table)
        fields << "  " + displayTitle(entry.first);
    EXPECT_EQ(fields.front(), "  Date");
    EXPECT_EQ(fields.back(), "  Path");
    // Without a record, file names and subfolders show as checked although disabled, whereas the
    // space bar and appearance choices come from stored settings and remain usable.
    EXPECT_EQ(walked(menu("View")),
              QStringList({"List [Ctrl+1] (off)", "Grid [Ctrl+2] (off)", "Media [Ctrl+3] (off)", "-",
                           "Zoom In [Ctrl+=] (off)", "Zoom Out [Ctrl+-] (off)", "Actual Size [Ctrl+Alt+0] (off)",
                           "Zoom to Fit [Ctrl+0] (off)", "Space Bar Cycles", "  List", "  Grid (on)", "  Media (on)",
                           "-", "Appearance", "  System (on)", "  Light", "  Dark", "-",
                           "Show File Names (off) (on)", "Include Items in Subfolders [Ctrl+Shift+F] (off) (on)",
                           "Show Metadata Inspector (off)", "Hide Side Panels [Tab] (off)", "Metadata Fields"}) +
                  fields);
    // In "[Ctrl+Alt+[]" the inner bracket is the key itself and the outer pair is added by the
    // walk.
    EXPECT_EQ(walked(menu("Find")),
              (QStringList{"Previous Browser State [Ctrl+Alt+[] (off)", "Next Browser State [Ctrl+Alt+]] (off)", "-",
                           "Show All [Ctrl+Alt+A] (off)", "Show Visible (off)", "Show Hidden (off)",
                           "Show Selected (off)", "Hide Selected [Ctrl+Alt+H] (off)", "-", "Show Rated (off)",
                           "Show Labeled (off)", "Find Missing Items (off)", "New Smart Set… (off)",
                           "Edit Smart Set… (off)", "Delete Smart Set… (off)", "Save Results as Catalog Set… (off)",
                           "Find Exact Duplicate Files (off)", "Find Similar Images (off)"}));
    EXPECT_EQ(walked(menu("Image")),
              (QStringList{"Run Presentation [Ctrl+R] (off)", "-", "Rotate Left [Ctrl+[] (off)",
                           "Rotate Right [Ctrl+]] (off)", "Flip Horizontal (off)", "Flip Vertical (off)",
                           "Reset Orientation (off)", "-", "Auto-Rotate Selected… (off)", "Stop Auto-Rotate (off)", "-",
                           "Write Rotation to Originals… (off)"}));
    EXPECT_EQ(walked(menu("Presentations")),
              (QStringList{"New Presentation from Selection... (off)", "New Presentation from Visible Items... (off)",
                           "New Matrix Presentation from Selection... (off)",
                           "New Matrix Presentation from Visible Items... (off)", "-", "No Saved Presentations (off)",
                           "-", "Play Current Presentation (off)", "Presentation Options... [Ctrl+Alt+R] (off)",
                           "Duplicate Current Presentation (off)", "Copy Order as Text (off)",
                           "Export Order List… (off)", "Export as PowerPoint… (off)",
                           "Replace Current Items from Selection (off)", "Replace Current Items from Visible Items (off)",
                           "Remove Selected Items from Current Presentation (off)", "-",
                           "Shuffle Order [Ctrl+Alt+S] (off)", "Move to Top [Ctrl+Alt+Up] (off)",
                           "Move Up [Ctrl+Shift+Up] (off)", "Move Down [Ctrl+Shift+Down] (off)",
                           "Move to Bottom [Ctrl+Alt+Down] (off)", "-", "Rename Current Presentation... (off)",
                           "Set Current Group Path... (off)", "Remove Current Presentation... (off)"}));
    EXPECT_EQ(walked(menu("Action")),
              (QStringList{"Delete Selected... [Ctrl+Backspace] (off)", "Remove Missing Items... (off)",
                           "Remove Items Inside the Catalog Package... (off)", "-",
                           "Reveal in File Manager [Ctrl+Shift+R] (off)", "Open [Ctrl+Return] (off)",
                           "Open With... (off)", "-", "Extract Metadata (off)"}));
    EXPECT_EQ(walked(menu("Metadata")),
              (QStringList{"Read Metadata From Sidecars (off)", "Write Metadata To Sidecars (off)",
                           "Verify C2PA Provenance (off)", "Cancel C2PA Verification (off)", "-",
                           "Show Metadata Conflicts (off)"}));
    EXPECT_EQ(walked(menu("Development")),
              (QStringList{"Backfill File Dates (off)", "Build/Rebuild Catalog Thumbnail Cache (off)",
                           "Rebuild Presentation Assets (off)", "Build Semantic Index (off)", "Build Vision Tags (off)",
                           "Clear Semantic Indexes… (off)", "Rebuild All Semantic Indexes… (off)", "-",
                           "Estimate AI Origin (Experimental)… (off)", "Cancel AI Origin Estimate (off)", "-",
                           "Performance Diagnostics Off", "Not Recording Slow Events (off)", "Show Performance Report",
                           "Copy Performance Report", "Clear Performance Report"}));
    EXPECT_EQ(walked(menu("Window")), (QStringList{"New Window [Ctrl+Shift+N]"}));
    // The test build names no sign-up endpoint: "Join the Mailing List…" is left out, not disabled.
    EXPECT_EQ(walked(menu("Help")), (QStringList{"Check for Updates…", "Report a Problem…", "-", "About Pondlark",
                                                 "Acknowledgements", "Privacy Policy"}));
    // With no window focused the problem report still opens, and only once.
    for (QAction *item : menu("Help").actions()) {
        if (item->text() == "Report a Problem…") {
            // Triggered twice on purpose: the single dismissal further down must leave no report
            // window behind.
            item->trigger();
            item->trigger();
        }
    }
    ProblemReportCoordinator &report = ProblemReportCoordinator::shared();
    // Stops the test here on failure, because the next line reads the window through this pointer.
    ASSERT_TRUE(report.window());
    EXPECT_EQ(report.window()->windowTitle(), "Report a Problem");
    // The coordinator is shared by the process, so a window left open would still be there for the
    // next test.
    report.dismissSheet();
    EXPECT_FALSE(report.window());
    // A QMenu does not show tooltips unless told to, so this has to be switched on for the menu.
    EXPECT_TRUE(menu("Presentations").toolTipsVisible());
}

// Works by difference. The items still disabled under a record with default flags form the
// baseline; then one flag at a time is raised, and the items that leave the baseline must be
// exactly those listed for it.
TEST_F(PondlarkMenuBar, EachFlagEnablesItsItemsAndTheyRunTheFocusedWindowsClosure)
{
    // The items that stay disabled with a focused record whose flags are all false.
    const auto flagBound = [this] {
        // Gathers the disabled direct items of the menus as "Menu/Title". The first cut drops the
        // key and the second the marks: "Save Catalog [Ctrl+S] (off)" in File becomes "File/Save
        // Catalog". The second cut also takes a title's own parenthesis, so the experimental
        // estimate appears as "Development/Estimate AI Origin". Items of submenus are left out by
        // their leading space.
        QStringList off;
        for (QMenu *each : commands->menus())
            for (const QString &line : walked(*each))
                if (line.endsWith(" (off)") && !line.startsWith(' '))
                    off << each->title() + "/" + line.section(" [", 0, 0).section(" (", 0, 0);
        return off;
    };
    focus(State{});
    // Taken with a window focused, so items that need nothing but a record are already enabled and
    // do not appear under the flags below.
    const QStringList dark = flagBound();
    // A focused window enables the record-only items.
    EXPECT_FALSE(dark.contains("Find/New Smart Set…"));
    EXPECT_FALSE(dark.contains("File/Grant Original Folder Access..."));
    EXPECT_FALSE(dark.contains("Metadata/Show Metadata Conflicts"));
    EXPECT_TRUE(dark.contains("File/Save Catalog"));

    // The flag is a pointer to a member, which lets a single loop raise any of them by name.
    struct Case {
        bool State::*flag;
        QStringList enabled;
    };
    // The titles of a case stand in menu order, because the loop collects them by walking the
    // baseline in that order. An empty list states that the flag alone enables nothing.
    const Case cases[] = {
        {&State::canSaveCatalog, {"File/Save Catalog", "File/Export…", "File/Save Catalog As…"}},
        // Export Selection needs both flags.
        {&State::canExportSelection, {}},
        {&State::canCloseCatalog, {"File/Export Media…", "File/Close Catalog"}},
        {&State::canRenameSelectedOriginals, {"File/Rename Selected Originals…"}},
        // Each repair command once its window is there to open.
        {&State::canLocateMissingOriginals, {"File/Relink Original Folder..."}},
        {&State::canResetOriginalPaths, {"File/Reset Paths…"}},
        {&State::canPasteItems, {"Edit/Paste Items Into Folder"}},
        {&State::canSelectAllVisibleItems, {"Edit/Select All", "Edit/Select All Items"}},
        {&State::canUseBrowserState,
         {"Find/Show All", "Find/Show Visible", "Find/Show Hidden", "Find/Show Rated", "Find/Show Labeled",
          "Find/Find Missing Items", "Find/Find Exact Duplicate Files", "Action/Remove Missing Items...",
          "Action/Remove Items Inside the Catalog Package..."}},
        {&State::canHideSelectedItems, {"Find/Show Selected", "Find/Hide Selected"}},
        {&State::canRotateSelected,
         {"Image/Rotate Left", "Image/Rotate Right", "Image/Flip Horizontal", "Image/Flip Vertical",
          "Image/Reset Orientation", "Image/Auto-Rotate Selected…"}},
        {&State::isAutoRotateRunning, {"Image/Stop Auto-Rotate"}},
        {&State::canUseSelectedFileAction, {"Action/Reveal in File Manager", "Action/Open", "Action/Open With..."}},
        {&State::canBuildSemanticIndex,
         {"Development/Build Semantic Index", "Development/Build Vision Tags", "Development/Clear Semantic Indexes…",
          "Development/Rebuild All Semantic Indexes…"}},
        {&State::c2paVerificationInProgress, {"Metadata/Cancel C2PA Verification"}},
        {&State::canZoomMediaImage, {"View/Zoom In", "View/Zoom Out", "View/Zoom to Fit"}},
        {&State::canShuffleActiveSlideshowOrder, {"Presentations/Shuffle Order"}},
    };
    for (const Case &c : cases) {
        // A new state for each case, so exactly one flag differs from the baseline.
        State state;
        state.*c.flag = true;
        focus(state);
        QStringList nowOn;
        const QStringList off = flagBound();
        for (const QString &each : dark)
            if (!off.contains(each))
                nowOn << each;
        // Equality in both directions: an item the flag fails to enable is reported, and so is one
        // it enables without being listed.
        EXPECT_EQ(nowOn, c.enabled) << c.enabled.join(", ").toStdString();
    }
    State both;
    // With canExportSelection alone the item stayed off in the cases above; with canSaveCatalog
    // added it must come on.
    both.canExportSelection = both.canSaveCatalog = true;
    focus(both);
    EXPECT_TRUE(item("File", "Export Selection…")->isEnabled());

    // Chosen, each item runs its own closure of the focused record.
    State all;
    // Raises the flags needed by the items below. The others in the list, such as New Smart Set
    // and Run Presentation, need just the focused record.
    all.canSaveCatalog = all.canCloseCatalog = all.canPasteItems = all.canRotateSelected = all.canUndo = true;
    all.canUseSelectedFileAction = all.c2paVerificationInProgress = all.canZoomMediaImage = true;
    all.canActualSizeMediaImage = all.canResetOriginalPaths = true;
    focus(all);
    // The title and the closure do not always share a name: Reset Paths runs
    // relinkOfflineOriginals. Items that pass a value are matched with it, so Actual Size must
    // send 2 and Zoom to Fit 3.
    const std::pair<const char *, const char *> runs[] = {
        {"File/Save Catalog", "saveCatalog"},           {"File/Export Media…", "exportMedia"},
        {"File/Close Catalog", "closeCatalog"},         {"File/Reset Paths…", "relinkOfflineOriginals"},
        {"Edit/Paste Items Into Folder", "pasteItems"}, {"Edit/Undo", "undo"},
        {"Find/New Smart Set…", "newSmartSet"},         {"Image/Run Presentation", "runSlideshow"},
        {"Image/Rotate Left", "rotateSelectedLeft"},    {"Action/Open", "openSelectedMedia"},
        {"Action/Reveal in File Manager", "showMediaFile"}, {"Metadata/Cancel C2PA Verification", "cancelC2PA"},
        {"Metadata/Show Metadata Conflicts", "showMetadataConflicts"},
        {"View/Grid", "view 1"},                        {"View/Actual Size", "zoom 2"},
        {"View/Zoom to Fit", "zoom 3"},                 {"View/Hide Side Panels", "toggleSidePanels"},
        {"Presentations/Presentation Options...", "showSlideshowOptions"},
    };
    for (const auto &[path, expected] : runs) {
        ran.clear();
        const QString where = QString::fromUtf8(path);
        // Splits at the first slash, and the second part keeps any further ones, so a title that
        // contains a slash would still be found whole.
        QAction *chosen = item(where.section('/', 0, 0), where.section('/', 1));
        ASSERT_TRUE(chosen) << path;
        // Triggering a disabled action does nothing, so an item that was wrongly off leaves ran
        // empty and fails the comparison that follows.
        chosen->trigger();
        EXPECT_EQ(ran, QStringList{QString::fromUtf8(expected)}) << path;
    }
}

TEST_F(PondlarkMenuBar, TheItemsFollowTheFocusedWindowAndADisabledItemDoesNothing)
{
    // A second window with a record of its own. It does have a save closure, so if the count stays
    // at zero, that is due to its flag and not to a missing closure.
    QMainWindow other;
    auto *otherPublication = new CommandActionsPublication(&other);
    Record busy;
    busy.state.canSaveCatalog = false;
    auto otherActions = std::make_shared<Actions>();
    int otherSaves = 0;
    otherActions->saveCatalog = [&otherSaves] { ++otherSaves; };
    busy.actions = otherActions;
    // Published but not followed, so this record has no effect on the menus until the router turns
    // to the window.
    otherPublication->publish(busy);

    State canSave;
    canSave.canSaveCatalog = true;
    focus(canSave);
    QAction *save = item("File", "Save Catalog");
    EXPECT_TRUE(save->isEnabled());
    // The focus moves before the coalesced refresh: the key of the stale item does nothing.
    router.follow(&other);
    // No events have run since the focus moved, so the item still looks enabled from the first
    // window. Running it must consult the record focused now, whose flag is false; neither that
    // window's closure nor the first window's may be called.
    save->trigger();
    EXPECT_EQ(otherSaves, 0);
    EXPECT_TRUE(ran.isEmpty());
    settle();
    // Now the queued refresh has run, and the look of the item agrees with the focused record
    // again.
    EXPECT_FALSE(save->isEnabled());
    router.follow(&window);
    settle();
    EXPECT_TRUE(save->isEnabled());
    // Back in the first window the same action object works again and runs that window's closure,
    // once.
    save->trigger();
    EXPECT_EQ(ran, QStringList{"saveCatalog"});
    // No record at all: the flag-bound items go dark at once.
    router.follow(nullptr);
    settle();
    EXPECT_FALSE(save->isEnabled());
    // Opening a catalog needs no record, so losing the focused window must not disable it.
    EXPECT_TRUE(item("File", "Open Catalog...")->isEnabled());
}

// One item with two paths: with a focused record it runs the closure of that window, without one
// it opens a file panel by itself. In neither case may a catalog window appear just because the
// item was chosen.
TEST_F(PondlarkMenuBar, ImportRunsInTheFocusedWindowElseShowsAFreeStandingPanel)
{
    focus(State{});
    commands->action(QStringLiteral("Import..."))->trigger();
    EXPECT_EQ(ran, QStringList{"importImages"});
    EXPECT_TRUE(windows.windows().isEmpty());

    router.follow(nullptr);
    settle();
    commands->action(QStringLiteral("Import..."))->trigger();
    settle();
    // The panel is not handed out by the commands, so it is searched for among the visible
    // top-level widgets of the application.
    QFileDialog *panel = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            panel = dialog;
    ASSERT_TRUE(panel);
    // Without a parent the panel belongs to no window, which is what makes it free-standing.
    EXPECT_EQ(panel->parentWidget(), nullptr);
    // Dismisses the panel as a cancel would. Nothing has been picked, so no window may open and no
    // closure may run.
    static_cast<QDialog *>(panel)->reject();
    settle();
    EXPECT_TRUE(windows.windows().isEmpty());
    // Still the single entry from the first half: the second choice did not reach the window that
    // had the focus before.
    EXPECT_EQ(ran, QStringList{"importImages"});
}

TEST_F(PondlarkMenuBar, OpenRecentShowsFileNamesAsWrittenWithTheirPathsAsTooltips)
{
    // Newest first: recorded last.
    for (const char *path : {"/photos/b/Salt & Pepper.plk", "/photos/a/Salt & Pepper.plk"})
        RecentCatalogStore::recordCatalogURL(QUrl::fromLocalFile(QString::fromUtf8(path)), UserDefaults::shared());
    // The store writes to the shared settings; the submenu follows in a refresh that has to run
    // before it is read.
    settle();
    QMenu *recent = item("File", "Open Recent")->menu();
    // An ampersand in a menu title marks a mnemonic and is not drawn, so a file name must have it
    // doubled to be shown as written: "Salt & Pepper.plk" is held as "Salt && Pepper.plk".
    EXPECT_EQ(walked(*recent), (QStringList{"Salt && Pepper.plk", "Salt && Pepper.plk", "-", "Clear Menu"}));
    // Both files have the same name, so the path in the tooltip tells them apart. It keeps the
    // single ampersand. Folder a was recorded last and therefore comes first.
    EXPECT_EQ(recent->actions().at(0)->toolTip(), "/photos/a/Salt & Pepper.plk");
    EXPECT_EQ(recent->actions().at(1)->toolTip(), "/photos/b/Salt & Pepper.plk");
    EXPECT_TRUE(recent->toolTipsVisible());
}

TEST_F(PondlarkMenuBar, ChecksAndTitlesFollowTheRecord)
{
    // The values for file names and the inspector are the opposite of what the menus show without
    // a record, so a checkmark that ignored the record would be noticed.
    State state;
    state.showsFileNames = false;
    state.includesItemsInSubfolders = true;
    state.isMetadataInspectorVisible = true;
    // One of the two panels is still showing, and that is enough for the title to offer hiding; it
    // changes to Show once both are gone, as checked further down.
    state.sidePanelsVisibility = {false, true};
    focus(state);
    EXPECT_FALSE(item("View", "Show File Names")->isChecked());
    EXPECT_TRUE(item("View", "Include Items in Subfolders")->isChecked());
    EXPECT_TRUE(item("View", "Show Metadata Inspector")->isChecked());
    EXPECT_TRUE(item("View", "Hide Side Panels"));
    item("View", "Show File Names")->trigger();
    // The item was unchecked, so choosing it checks it, and the closure receives the new value,
    // noted as 1.
    EXPECT_EQ(ran, QStringList{"fileNames 1"});

    // Asking for the state the window already has calls nothing; the opposite toggles.
    ran.clear();
    QAction *inspector = item("View", "Show Metadata Inspector");
    // Moves the checkmark without triggering the item. The record says the inspector is visible,
    // so the first trigger checks the item again and asks for what the window already has: no
    // call. The second unchecks it, differs from the record and toggles.
    inspector->setChecked(false);
    inspector->trigger();
    EXPECT_TRUE(ran.isEmpty());
    inspector->trigger();
    EXPECT_EQ(ran, QStringList{"toggleMetadataInspector"});

    state.sidePanelsVisibility = {false, false};
    focus(state);
    EXPECT_TRUE(item("View", "Show Side Panels"));

    // Position 5 of Action: Run Presentation while the window shows one, even with no selection.
    QAction *fifth = menu("Action").actions().at(5);
    // Counted from zero with the rule included: three removals at 0 to 2, the rule at 3, Reveal at
    // 4 and this item at 5. The same action is held through the changes below, so it must be
    // retitled and not replaced.
    EXPECT_EQ(fifth->text(), "Open");
    EXPECT_FALSE(fifth->isEnabled());
    // An active identifier is enough here, even though the record lists no saved presentations.
    state.activeSavedSlideshowID = Uuid::random();
    focus(state);
    EXPECT_EQ(fifth->text(), "Run Presentation");
    EXPECT_TRUE(fifth->isEnabled());
    // The key stays with the position: it runs whichever command the item currently stands for.
    EXPECT_EQ(fifth->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    ran.clear();
    fifth->trigger();
    EXPECT_EQ(ran, QStringList{"runSlideshow"});
    // Still nine entries, rules included, so the item changed its role in place and no second one
    // was added.
    EXPECT_EQ(menu("Action").actions().size(), 9);
}

TEST_F(PondlarkMenuBar, PresentationsListTheRecordsPresentationsAndThePresenterSession)
{
    SavedSlideshow first;
    first.id = Uuid::random();
    first.title = QStringLiteral("Salt & Pepper");
    // Parts of a group path are trimmed and empty ones dropped: " Trips / / 2024 " becomes
    // "Trips/2024", which is put before the title.
    first.groupPath = QStringLiteral(" Trips / / 2024 ");
    SavedSlideshow second;
    second.id = Uuid::random();
    second.title = QStringLiteral("Salt & Pepper");
    // Nothing is left of this path after trimming, so the presentation is listed by its title
    // alone, with no stray slash.
    second.groupPath = QStringLiteral(" / ");
    State state;
    state.savedSlideshows = SavedSlideshowList(std::make_shared<const std::vector<SavedSlideshow>>(
        std::vector<SavedSlideshow>{first, second}));
    // An identifier the list does not hold: no current presentation.
    state.activeSavedSlideshowID = Uuid::random();
    state.canExportCurrentOrder = true;
    // With a single move available, Move to Top must be enabled and Move Up must stay off.
    state.availablePresentationOrderMoves = {PresentationOrderMove::top};
    focus(state);
    QMenu &presentations = menu("Presentations");
    // The submenus are filled when they open.
    const auto open = [&presentations] {
        // The menu is never really shown in this test, so the signal that fills it is sent by
        // hand, first for the menu and then for the submenus at 5 and 6, Open and Play. They are
        // looked up anew at each call, after the menu has had its chance to change.
        Q_EMIT presentations.aboutToShow();
        Q_EMIT presentations.actions().at(5)->menu()->aboutToShow();
        Q_EMIT presentations.actions().at(6)->menu()->aboutToShow();
    };
    open();
    QStringList lines = walked(presentations);
    // Skips the four New items and takes eight lines: a rule, two submenu titles with two entries
    // under each, and the closing rule.
    EXPECT_EQ(lines.mid(4, 8),
              (QStringList{"-", "Open Presentation", "  Trips/2024/Salt && Pepper", "  Salt && Pepper",
                           "Play Presentation", "  Trips/2024/Salt && Pepper", "  Salt && Pepper", "-"}));
    // The active identifier matches neither presentation, so commands for a current presentation
    // are off, while copying the order depends on its own flag and is on.
    EXPECT_TRUE(lines.contains("Play Current Presentation (off)"));
    EXPECT_TRUE(lines.contains("Rename Current Presentation... (off)"));
    EXPECT_TRUE(lines.contains("Copy Order as Text"));
    EXPECT_TRUE(lines.contains("Move to Top [Ctrl+Alt+Up]"));
    EXPECT_TRUE(lines.contains("Move Up [Ctrl+Shift+Up] (off)"));
    EXPECT_FALSE(lines.join('\n').contains("End Presentation"));

    state.activeSavedSlideshowID = second.id;
    // 3599 seconds ago, one second before the text gains an hours part, so the test covers both
    // forms: "59:59" now and "1:00:00" a second later.
    const QDateTime startedAt = QDateTime::currentDateTime().addSecs(-(59 * 60 + 59));
    state.presenterSessionStartedAt = startedAt;
    focus(state);
    // The opening is bracketed by two readings of the clock, since the text is computed somewhere
    // between them.
    const QDateTime openedFrom = QDateTime::currentDateTime();
    open();
    lines = walked(presentations);
    const QDateTime openedUntil = QDateTime::currentDateTime();
    const qsizetype options = lines.indexOf("Presentation Options... [Ctrl+Alt+R]");
    // The lines after this one are read by position, so the test must stop if the title was not
    // found.
    ASSERT_GE(options, 0);
    EXPECT_EQ(lines.at(options + 1), "End Presentation [Ctrl+.]");
    // The time since the start at some moment of the opening, however long a loaded machine takes
    // over it: 59:59 on a quick one, then in hours.
    QStringList elapsedWhileOpening;
    for (QDateTime at = openedFrom; at < openedUntil; at = at.addSecs(1))
        elapsedWhileOpening << "Show Presenter Controls (elapsed " + presenterElapsedText(startedAt, at) +
                                   ")";
    // The loop stops short of the end, so the last moment is added separately. When the opening
    // takes less than a second this gives two candidates, the text at its start and the one at its
    // end.
    elapsedWhileOpening << "Show Presenter Controls (elapsed " +
                               presenterElapsedText(startedAt, openedUntil) + ")";
    EXPECT_TRUE(elapsedWhileOpening.contains(lines.at(options + 2)))
        << lines.at(options + 2).toStdString() << " not in " << elapsedWhileOpening.join('|').toStdString();
    // Four choices in a row, each aimed at a presentation by a different route: renaming uses the
    // active one, the second; the first entry of Open leads to the first, and the second entry of
    // Play to the second. Both bear the same title, so the noted identifiers are the proof. The
    // top move is noted as 0.
    ran.clear();
    item("Presentations", "Rename Current Presentation...")->trigger();
    item("Presentations", "Move to Top")->trigger();
    presentations.actions().at(5)->menu()->actions().at(0)->trigger();
    presentations.actions().at(6)->menu()->actions().at(1)->trigger();
    const auto text = [](const Uuid &id) { return QString::fromStdString(id.uuidString()); };
    EXPECT_EQ(ran, (QStringList{"rename " + text(second.id), "move 0", "show " + text(first.id),
                                "play " + text(second.id)}));
}

TEST_F(PondlarkMenuBar, ViewSettingsAreStoredInCanonicalOrderAndBadTextsFallBack)
{
    UserDefaults &defaults = UserDefaults::shared();
    const QString spacebar = QStringLiteral("pondlarkSpacebarViewModes");
    const QString fields = QStringLiteral("browserVisibleMetadataFields");
    // These submenus are kept and read again after several refreshes, so a refresh has to refill
    // them in place.
    QMenu *cycles = item("View", "Space Bar Cycles")->menu();
    QMenu *fieldMenu = item("View", "Metadata Fields")->menu();

    defaults.setString(spacebar, QStringLiteral("[\"media\"]"));
    settle();
    // The last mode left is checked and disabled: it cannot be unchecked, so the list never
    // becomes empty through the menu.
    EXPECT_EQ(walked(*cycles), (QStringList{"List", "Grid", "Media (off) (on)"}));
    // List is added after Media but stored before it; the order comes from the modes, not from the
    // order of the clicks.
    cycles->actions().at(0)->trigger();
    EXPECT_EQ(defaults.stringValue(spacebar), QStringLiteral("[\"list\",\"media\"]"));
    cycles->actions().at(1)->trigger();
    // Grid is stored under the raw value "thumbnails", so the title must not be used for reading
    // the setting.
    EXPECT_EQ(defaults.stringValue(spacebar), QStringLiteral("[\"list\",\"thumbnails\",\"media\"]"));

    // Unreadable texts read as the defaults and stay as they are until the user picks.
    defaults.setString(spacebar, QStringLiteral("{not json"));
    // The closing bracket is missing, so this is no JSON even though it starts like a list.
    defaults.setString(fields, QStringLiteral("[\"nonsense\""));
    settle();
    EXPECT_EQ(walked(*cycles), (QStringList{"List", "Grid (on)", "Media (on)"}));
    // The seventeen fields and nothing else: the rule and the entry that hides them appear once a
    // field is chosen.
    EXPECT_EQ(walked(*fieldMenu).size(), 17);
    // Reading must not write the defaults back over a text it cannot read.
    EXPECT_EQ(defaults.stringValue(spacebar), QStringLiteral("{not json"));
    EXPECT_EQ(defaults.stringValue(fields), QStringLiteral("[\"nonsense\""));

    // Path, the last of the fields at 16, is picked before Date at 0, so the stored text shows
    // whether the order of the fields or of the clicks is kept. The unreadable text counts as no
    // fields and is replaced by the first pick.
    item("View", "Metadata Fields")->menu()->actions().at(16)->trigger(); // Path
    item("View", "Metadata Fields")->menu()->actions().at(0)->trigger();  // Date
    EXPECT_EQ(defaults.stringValue(fields), QStringLiteral("[\"date\",\"path\"]"));
    settle();
    QStringList shown = walked(*fieldMenu);
    EXPECT_EQ(shown.mid(16), (QStringList{"Path (on)", "-", "Hide All Metadata Fields"}));
    EXPECT_EQ(shown.front(), "Date (on)");
    // With fields chosen, the last entry is the one that hides them.
    fieldMenu->actions().last()->trigger();
    // Hiding stores an empty list and does not remove the setting, so the choice of no fields is
    // itself recorded.
    EXPECT_EQ(defaults.stringValue(fields), QStringLiteral("[]"));
    settle();
    EXPECT_EQ(walked(*fieldMenu).size(), 17);

    // The appearance picker is exclusive and stored by its raw value.
    QMenu *appearance = item("View", "Appearance")->menu();
    // Entry 2 is Dark. The next walk shows that System lost its checkmark without being touched.
    appearance->actions().at(2)->trigger();
    EXPECT_EQ(defaults.stringValue(QStringLiteral("pondlarkAppearanceMode")), QStringLiteral("dark"));
    settle();
    EXPECT_EQ(walked(*appearance), (QStringList{"System", "Light", "Dark (on)"}));
}

TEST_F(PondlarkMenuBar, TheDiagnosticsSwitchIsTitledFromItsSetting)
{
    // Found by its title in the off state and then held by pointer, since the title changes with
    // the setting and a second search for it would find nothing.
    QAction *toggle = item("Development", "Performance Diagnostics Off");
    ASSERT_TRUE(toggle);
    toggle->trigger();
    settle();
    EXPECT_TRUE(UserDefaults::shared().boolValue(PerformanceDiagnostics::enabledKey));
    // Positions 11 and 12 of the menu, counted from zero with two rules before them. The second is
    // a status line: its text follows the switch, but it is disabled either way.
    EXPECT_EQ(walked(menu("Development")).mid(11, 2),
              (QStringList{"Performance Diagnostics On (on)", "Recording Slow Events (off)"}));
    // Checks the way back, and also leaves the shared diagnostics off for other tests.
    toggle->trigger();
    settle();
    EXPECT_FALSE(UserDefaults::shared().boolValue(PerformanceDiagnostics::enabledKey));
    EXPECT_EQ(toggle->text(), "Performance Diagnostics Off");
    EXPECT_FALSE(toggle->isChecked());

    // A known text is placed on the clipboard first, so a difference proves that something was
    // copied. The report itself varies from run to run and is not compared.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    item("Development", "Copy Performance Report")->trigger();
    EXPECT_NE(QGuiApplication::clipboard()->text(), QStringLiteral("something else"));
}

TEST(PresenterElapsedText, CountsWholeSecondsFromTheStart)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'000'000);
    // A start in the future counts as zero. The hours part appears at 3600 seconds, without a
    // leading zero: 12 * 3600 + 309 is twelve hours, five minutes and nine seconds, since 309 is 5
    // * 60 + 9.
    const std::pair<qint64, const char *> cases[] = {
        {-30, "00:00"}, {0, "00:00"}, {59, "00:59"}, {3599, "59:59"}, {3600, "1:00:00"}, {12 * 3600 + 309, "12:05:09"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(presenterElapsedText(start, start.addSecs(seconds)), QString::fromUtf8(text)) << seconds;
    // Parts of a second are cut off and not rounded, so 999 milliseconds are still zero.
    EXPECT_EQ(presenterElapsedText(start, start.addMSecs(999)), QStringLiteral("00:00"));
}

// A window with a text field and the menu bar: the keys the field shares with the menus.
class MenuKeys : public PondlarkMenuBar {
protected:
    void SetUp() override
    {
        // Comes first: focus() at the end of this method needs the commands and the publication
        // that it creates.
        PondlarkMenuBar::SetUp();
        field = new QLineEdit(&window);
        // The counterpart of the field: it can hold the keyboard focus but has no use for the
        // editing keys, so they are left to the menus.
        plain = new QWidget(&window);
        plain->setFocusPolicy(Qt::StrongFocus);
        auto *column = new QWidget(&window);
        field->setParent(column);
        plain->setParent(column);
        plain->move(0, 40);
        window.setCentralWidget(column);
        window.show();
        window.activateWindow();
        // Key presses find menu shortcuts only in an active window. If the window does not become
        // active, the fatal failure keeps the test body from running with keys that go nowhere.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        State state;
        // Both flags are on, so the items for the folder and the browser are enabled and could
        // take the keys from the field; with them off the tests would prove little.
        state.canPasteItems = true;
        state.canSelectAllVisibleItems = true;
        focus(state);
    }

    QLineEdit *field = nullptr;
    QWidget *plain = nullptr;
};

TEST_F(MenuKeys, ControlVPastesIntoTheFocusedFieldElseIntoTheFolder)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("typed"));
    field->setFocus();
    settle();
    // The folder item is enabled and has the same key, yet the text must land in the field and the
    // closure must not run.
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("typed"));
    EXPECT_TRUE(ran.isEmpty());

    plain->setFocus();
    settle();
    QTest::keyClick(plain, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ran, QStringList{"pasteItems"});
    // The second key press went to the folder alone; a field that had also received it would now
    // hold the text twice.
    EXPECT_EQ(field->text(), QStringLiteral("typed"));

    // A window that cannot paste items leaves the key unused.
    ran.clear();
    // Changes the record and not the keyboard focus, which stays on the plain widget. With the
    // flag off, neither the folder nor the field that lost the focus may react.
    focus(State{});
    QTest::keyClick(plain, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(ran.isEmpty());
}

TEST_F(MenuKeys, ControlABelongsToTheFocusedField)
{
    field->setText(QStringLiteral("words"));
    field->setFocus();
    // Drops any selection first, so the selected text below can come from nothing but the key.
    field->deselect();
    settle();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), QStringLiteral("words"));
    EXPECT_TRUE(ran.isEmpty());

    plain->setFocus();
    settle();
    QTest::keyClick(plain, Qt::Key_A, Qt::ControlModifier);
    // The same key, away from a field, selects the items of the browser instead.
    EXPECT_EQ(ran, QStringList{"selectAllVisibleItems"});
}

// In a catalog window with the bar, Tab toggles the panels once, and not from the search field.
TEST(MenuKeysInACatalogWindow, TabTogglesThePanelsOnceAndNeverFromAField)
{
    QTemporaryDir folder;
    // The window gets settings of its own in a temporary folder, so the state of its panels does
    // not depend on earlier runs.
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    WindowManager windows;
    CommandRouter router;
    PondlarkAppCommands commands(windows, router, UserDefaultsChanges::shared());
    MainWindow::Context context;
    context.defaults = &defaults;
    // A real catalog window, unlike the plain one of the fixture, so its own handling of keys
    // works alongside the shortcut of the menu item.
    MainWindow window(std::move(context));
    commands.installMenuBar(window);
    auto *search = new QLineEdit(&window);
    window.toolbarSlot()->addWidget(search);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    settle();
    // The checks below look for a change, so the sidebar must be showing at the start.
    ASSERT_TRUE(window.isNavigationSidebarVisible());

    search->setFocus();
    settle();
    QTest::keyClick(search, Qt::Key_Tab);
    settle();
    // In the search field Tab keeps its usual use for moving the focus, and the panels stay.
    EXPECT_TRUE(window.isNavigationSidebarVisible());

    window.centralWidget()->setFocus();
    settle();
    QTest::keyClick(window.centralWidget(), Qt::Key_Tab);
    settle();
    // Hidden after one key press. Had both the window and the menu item handled the key, the
    // second toggle would have brought the sidebar back.
    EXPECT_FALSE(window.isNavigationSidebarVisible());
    // Found by its new title, which shows that the item followed the window; its key is still Tab,
    // so the next press would bring the panels back.
    QAction *toggle = commands.action(QStringLiteral("Show Side Panels"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::Key_Tab));
}

} // namespace
} // namespace pondlark
