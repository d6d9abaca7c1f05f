// The catalog window's columns: widths from the settings kept within range and shrunk to the
// screen, the minimum window size, the side-panel toggles with their texts, divider commits that
// store once and keep the browser on its item, the shared view settings, the initial command run
// once, and the diagnostics records of compositions and thumbnail-size changes.
#include "shell/MainWindow.h"

#include "app/items/ItemFixtures.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "document/CatalogDocumentController.h"
#include "grid/SplitResizeHandle.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindowControllers.h"
#include "support/WaitUntil.h"
#include "window/MainStatusBarRegion.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::itemAt;
using testing::waitUntil;

// Builds real catalog windows over a settings file that lives as long as one test, then drives
// them through their setters, simulated mouse events or direct writes to the settings. Results are
// read back from the window's widths and minimum size, its status text, and the values stored in
// the settings. Windows made from the same fixture share those settings, so one write is expected
// to reach each open window without a further call. Layout and scrolling may settle later, which
// is why some checks wait while others read at once.
class MainWindowPanels : public ::testing::Test {
protected:
    // The window gets a pointer to the fixture's settings. Windows are locals of the test bodies,
    // so they are gone before the fixture destroys what they point at.
    MainWindow::Context context()
    {
        MainWindow::Context made;
        made.defaults = &defaults;
        return made;
    }
    QString status(MainWindow &window) { return window.controllers().status().statusText(); }

    QTemporaryDir folder;
    // Declared after the folder because its path comes from it; in reverse order of destruction,
    // the settings also go before the directory is removed.
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
};

TEST_F(MainWindowPanels, WidthExamples)
{
    struct Case {
        double sidebar, inspector;
        bool sidebarVisible, inspectorVisible;
        double available;
        MainWindowPanelWidths expected;
    };
    const double unbounded = MainWindowPanelLayout::unbounded;
    // The first two cases have no screen limit and show the clamping alone: 1000 comes down to 840
    // and 100 goes up to 240. In the last two, one panel is hidden, so it takes no room and keeps
    // its width, and the visible one gives up the whole excess: 840 + 13 + 320 - 1000 = 173 leaves
    // the sidebar 667, and 1240 + 13 + 320 - 1000 = 573 leaves the inspector 667.
    for (const Case &c : {
             Case{216, 280, true, true, unbounded, {216, 280}},
             Case{1000, 100, true, true, unbounded, {840, 240}},
             // 13 + 1240 + 853 + 320 - 1400 = 1026: the inspector gives 1000, the sidebar 26.
             Case{840, 1240, true, true, 1400, {814, 240}},
             Case{840, 1240, true, false, 1000, {667, 1240}},
             Case{840, 1240, false, true, 1000, {840, 667}},
         }) {
        MainWindowPanelSettings settings{c.sidebar, c.inspector, c.sidebarVisible, c.inspectorVisible};
        EXPECT_EQ(MainWindowPanelLayout::resolvedWidths(settings, c.available), c.expected) << c.available;
    }
}

TEST_F(MainWindowPanels, MinimumSizeFollowsTheSettingsInEveryWindow)
{
    MainWindow first(context());
    MainWindow second(context());
    // Fixes the room that widths are shrunk to, so the width checks on this window do not depend
    // on the screen the test runs on.
    first.setAvailableWidthForTesting(2560);
    // With the default widths the columns need 216 + 13 + 280 + 13 + 320 = 842, less than 1080, so
    // the fixed minimum decides.
    EXPECT_EQ(first.minimumSize(), QSize(1080, 680));
    EXPECT_EQ(first.panelWidths(), (MainWindowPanelWidths{216, 280}));
    // Written straight to the settings after both windows exist: the new minimum and widths can
    // only come from the windows following the change.
    defaults.setDouble(QStringLiteral("leftSidebarWidth"), 1000);
    defaults.setDouble(QStringLiteral("metadataInspectorWidth"), 100);
    // max(1080, 853 + 253 + 320)
    EXPECT_EQ(second.minimumSize(), QSize(1426, 680));
    EXPECT_EQ(first.panelWidths(), (MainWindowPanelWidths{840, 240}));
}

TEST_F(MainWindowPanels, TabTogglesBothPanelsWithItsTexts)
{
    MainWindow window(context());
    // Starts from a mixed state, sidebar hidden and inspector shown. One visible panel is enough
    // for the toggle to hide both; swapping each panel separately would bring the sidebar back
    // here.
    defaults.setBool(QStringLiteral("pondlarkNavigationSidebarVisible"), false);
    window.toggleSidePanels();
    EXPECT_FALSE(window.isNavigationSidebarVisible());
    EXPECT_FALSE(window.isMetadataVisible());
    EXPECT_EQ(status(window), QStringLiteral("Hiding side panels"));
    EXPECT_TRUE(window.inspectorColumn()->isHidden());
    // With both hidden the toggle shows both, including the sidebar that was hidden before the
    // first toggle.
    window.toggleSidePanels();
    EXPECT_TRUE(window.isNavigationSidebarVisible());
    EXPECT_TRUE(window.isMetadataVisible());
    EXPECT_EQ(status(window), QStringLiteral("Showing side panels"));
    EXPECT_EQ(window.minimumSize(), QSize(1080, 680));
}

TEST_F(MainWindowPanels, ADividerDragCommitsOnceClampedAndKeepsTheBrowserOnItsItem)
{
    // No item view, which would take the scroll target in and clear it: the target is the proof.
    MainWindow::Context viewless = context();
    viewless.contentViews.makeItemView = [](ContentChildKind, QWidget *) -> ContentItemView * { return nullptr; };
    MainWindow window(viewless);
    window.setAvailableWidthForTesting(2560);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const BrowserItem kept = itemAt(QStringLiteral("/Photos/kept.jpg"));
    // Only the identifier matters: the item is never put in the catalog, so the target seen at the
    // end must come from this anchor.
    window.setBrowserScrollAnchorItemID(kept.id);
    int stores = 0;
    // Observed only now, after the window has been built and shown, so settings written while it
    // opened are not counted as stores of the drag.
    const auto observation = defaults.observeChanges([&] { ++stores; });

    SplitResizeHandle *handle = window.sidebarHandle();
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(6, 100));
    QTest::mouseMove(handle, QPoint(6 + 30, 100));
    // Dragging changes the live width only.
    EXPECT_EQ(window.panelWidths().sidebar, 240);
    EXPECT_EQ(stores, 0);
    // Far more than the window has room for, so the stored width is decided by the limit and not
    // by the pointer's position.
    QTest::mouseMove(handle, QPoint(6 + 2000, 100));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(6 + 2000, 100));
    // 1180 - 320 - 13 - (280 + 13): the drag stops at the window's edge.
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("leftSidebarWidth")), 554);
    // The three drag events produce a single write, on release. A store for each move would notify
    // every observer of the settings throughout the drag.
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(window.sidebarColumn()->width() > 0, true);
    // The window puts the browser back on its item once the new layout has settled.
    EXPECT_TRUE(waitUntil([&] { return window.controllers().browser().selection().scrollTargetItemID() == kept.id; }));
    EXPECT_EQ(window.controllers().browser().selection().scrollTargetItemID(), kept.id);
}

// In the whole window, 1180 and 1920 pixels wide, the status line is drawn whole: the free room
// beside it is the line's to take.
TEST_F(MainWindowPanels, TheStatusLineIsWholeAt1180And1920Pixels)
{
    MainWindow window(context());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *bar = window.findChild<MainStatusBarRegion *>();
    ASSERT_TRUE(bar);
    for (const int width : {1180, 1920}) {
        window.resize(width, 800);
        for (const QString &line : {QStringLiteral("New Catalog"), QStringLiteral("Building Previews…"),
                                    QStringLiteral("All 3000 items are already in the catalog")}) {
            window.controllers().status().setStatusText(line);
            // Both conditions are needed, as a resize may take effect later: the right text at the
            // old width would prove nothing about the new one. The shown line must equal the full
            // text, so a shortened one fails.
            EXPECT_TRUE(waitUntil([&] { return window.width() == width && bar->shownStatusLine() == line; }))
                << width << " px: " << bar->shownStatusLine().toStdString() << " in " << bar->width();
        }
    }
}

TEST_F(MainWindowPanels, SharedViewSettingsChangeOnlyOnADifferentValue)
{
    MainWindow window(context());
    // A marker text: if it is still there after the next two calls, neither of them announced a
    // change, as both settings are already on by default.
    window.controllers().status().setStatusText(QStringLiteral("before"));
    window.setShowsFileNames(true);
    window.setIncludesItemsInSubfolders(true);
    EXPECT_EQ(status(window), QStringLiteral("before"));
    window.setShowsFileNames(false);
    EXPECT_EQ(status(window), QStringLiteral("Hiding file names"));
    window.setIncludesItemsInSubfolders(false);
    EXPECT_EQ(status(window), QStringLiteral("Showing only items directly in folders"));
    // The setting must also reach the browser's filters, not just the status text.
    EXPECT_FALSE(window.controllers().browser().filters().includesItemsInSubfolders());

    // Given out of order and with Path twice; the status text and the stored list both hold each
    // field once, with Date first.
    window.setVisibleBrowserMetadataFields({BrowserMetadataField::path, BrowserMetadataField::date,
                                            BrowserMetadataField::path});
    EXPECT_EQ(status(window), QStringLiteral("Showing Date, Path"));
    EXPECT_EQ(decodedMetadataFieldList(defaults.stringValue(QStringLiteral("browserVisibleMetadataFields"))),
              (std::vector<BrowserMetadataField>{BrowserMetadataField::date, BrowserMetadataField::path}));
    window.setVisibleBrowserMetadataFields({});
    EXPECT_EQ(status(window), QStringLiteral("Hiding browser metadata fields"));

    // Sizes are kept within 120 to 640 before they are stored: 50 becomes 120, 900 becomes 640,
    // and 200 passes unchanged.
    for (const auto &[asked, stored] : {std::pair{50, 120}, std::pair{900, 640}, std::pair{200, 200}}) {
        window.setThumbnailSize(asked);
        EXPECT_EQ(defaults.doubleValue(QStringLiteral("thumbnailSize")), stored);
    }
}

TEST_F(MainWindowPanels, DiagnosticsCountCompositionsAndTimeThumbnailSizeChanges)
{
    PerformanceDiagnostics::Sources sources;
    sources.userDefaults = &defaults;
    // No environment variables and no launch arguments, so the setting in this test's own file is
    // what turns recording on, whatever the test process was started with.
    sources.environment = [](const QString &) { return std::nullopt; };
    // Every record takes a second, so each one is kept with its details.
    sources.uptime = [] { return PerformanceDiagnostics::currentUptime() + 1.0; };
    sources.launchArguments = [] { return QStringList(); };
    PerformanceDiagnostics diagnostics(std::move(sources));
    // The window is not handed this object, so it has to be made the shared one before the window
    // does anything that is to be recorded.
    diagnostics.makeShared();
    // Collects the details of the entries with one name, in snapshot order; an entry without
    // details appears as "(none)", so it still counts and can be told from an empty text.
    const auto recorded = [&diagnostics](const QString &name) {
        QStringList found;
        for (const auto &entry : diagnostics.snapshot().recentEntries)
            if (entry.name == name)
                found << entry.details.value_or(QStringLiteral("(none)"));
        return found;
    };

    // Off: nothing is recorded.
    MainWindow window(context());
    // Besides proving that nothing is recorded while off, this sets the size that the first record
    // below starts from.
    window.setThumbnailSize(180);
    EXPECT_TRUE(diagnostics.snapshot().recentEntries.empty());

    // Switched on while the window is open, so the setting has to be picked up without building
    // the window again.
    defaults.setBool(PerformanceDiagnostics::enabledKey, true);
    window.toggleMetadataInspector();
    EXPECT_FALSE(recorded(QStringLiteral("render.root")).isEmpty());
    EXPECT_EQ(recorded(QStringLiteral("render.root")).front(), QStringLiteral("(none)"));
    // The records hold the clamped sizes, not the ones asked for: 900 gives 180 -> 640, the
    // following 640 changes nothing and leaves no record, and 50 gives 640 -> 120.
    window.setThumbnailSize(900);
    window.setThumbnailSize(640);
    window.setThumbnailSize(50);
    EXPECT_EQ(recorded(QStringLiteral("browser.thumbnailSizeChanged")),
              (QStringList{QStringLiteral("180 -> 640"), QStringLiteral("640 -> 120")}));
}

TEST_F(MainWindowPanels, TheInitialCommandRunsOnceEvenWhenShownAgain)
{
    auto made = context();
    made.initialCommand = PondlarkWindowCommandDispatcher::Command::importMediaURLs(
        {QUrl::fromLocalFile(QStringLiteral("/Photos/a.jpg"))});
    MainWindow window(std::move(made));
    int imports = 0;
    // Connected between construction and the first show. A command run by the constructor would be
    // missed and the count would stay 0, so the test also fixes that the command waits for the
    // window to appear.
    QObject::connect(&window.controllers().document(), &CatalogDocumentController::mediaImportRequested,
                     [&](const QList<QUrl> &) { ++imports; });
    window.show();
    window.hide();
    window.show();
    EXPECT_EQ(imports, 1);
}

} // namespace
} // namespace pondlark
