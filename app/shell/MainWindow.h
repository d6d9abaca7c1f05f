// A catalog browser window: its controllers, the three columns (sidebar, browser, inspector) with
// their snapping dividers, the layout and view settings every window shares, the single-key
// shortcuts, the close and quit rules, the command-actions record the menus read, and the claim of
// commands posted on the application's dispatcher.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "browser/BrowserMetadataField.h"
#include "document/PondlarkWindowCommand.h"
#include "records/Uuid.h"
#include "shell/MainWindowKeyHandling.h"
#include "shell/MainWindowPanelLayout.h"
#include "window/MainBrowserContentViews.h"
#include "window/WindowCommandActionsHost.h"
#endif

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QTimer;
class QVBoxLayout;

namespace pondlark {

class CatalogWindowChromeHost;

class CatalogWindowCoordinator;
class CommandActionsPublication;
class MainBrowserContentRegion;
class MainWindowControllers;
class SplitResizeHandle;
class UndoManager;
class UserDefaults;
struct PondlarkCommandActions;
struct SavedSlideshow;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int defaultWidth = 1180;
    static constexpr int defaultHeight = 760;
    static constexpr int minimumThumbnailSize = 120;
    static constexpr int maximumThumbnailSize = 640;

    struct Context {
        // Where files opened from outside are posted; none: the window claims nothing.
        PondlarkWindowCommandDispatcher *dispatcher = nullptr;
        // Where the window's commands open further windows.
        WindowOpener *opener = nullptr;
        // Run once, when the window first comes on screen.
        std::optional<PondlarkWindowCommandDispatcher::Command> initialCommand;
        // The settings the window reads and writes; none: the program's own.
        UserDefaults *defaults = nullptr;
        // The views the browser content shows; without them their places stay empty.
        MainBrowserContentViewFactory contentViews;
    };

    explicit MainWindow(QWidget *parent = nullptr);
    explicit MainWindow(Context context, QWidget *parent = nullptr);
    ~MainWindow() override;

    MainWindowControllers &controllers() const { return *controllers_; }
    CommandActionsPublication &commandActions() const { return *publication_; }
    CatalogWindowCoordinator &closeCoordinator() const { return *closeCoordinator_; }
    // The window's undo and redo; emptied whenever another catalog takes the window.
    UndoManager &undoManager() const { return *undoManager_; }
    // The line in the middle of the window: the window's status text.
    QString emptyStateText() const;

    // Claims the dispatcher's pending command and runs it here when this window is the first to
    // claim it.
    void offerPendingCommand();
    // The record as the window's state is now, published when it differs.
    void publishCommandActions();

    // Settings shared by every window.
    void setShowsFileNames(bool shows);
    void setIncludesItemsInSubfolders(bool includes);
    void setVisibleBrowserMetadataFields(const std::vector<BrowserMetadataField> &fields);
    void setThumbnailSize(int size);
    void toggleMetadataInspector();
    void toggleNavigationSidebar();
    void toggleSidePanels();
    // The Presentation Options sheet over the open catalog's playback settings.
    void showSlideshowOptions();
    bool isSlideshowOptionsPresented() const { return isSlideshowOptionsPresented_; }

    // Bulk removals of catalog entries; the files stay where they are.
    void removeMissingItems();
    void removeItemsInsideCatalogPackage();

    // Layout: the panel widths shown now (a dragged width while a drag runs).
    MainWindowPanelWidths panelWidths() const;
    bool isNavigationSidebarVisible() const;
    bool isMetadataVisible() const;
    SplitResizeHandle *sidebarHandle() const { return sidebarHandle_; }
    SplitResizeHandle *inspectorHandle() const { return inspectorHandle_; }
    QWidget *sidebarColumn() const { return sidebarColumn_; }
    QWidget *inspectorColumn() const { return inspectorColumn_; }
    QWidget *browserColumn() const { return browserColumn_; }
    MainBrowserContentRegion *contentRegion() const { return contentRegion_; }
    // Where the toolbar, the browser content and the status bar go.
    QVBoxLayout *toolbarSlot() const { return toolbarSlot_; }
    QVBoxLayout *statusBarSlot() const { return statusBarSlot_; }
    // The width of the screen's visible frame; tests fix it.
    void setAvailableWidthForTesting(std::optional<double> width);

    // The item at the top of the browser's visible area, told by the grid and the list.
    void setBrowserScrollAnchorItemID(std::optional<Uuid> id) { browserScrollAnchorItemID_ = std::move(id); }
    // The toolbar's search field tells when it gains and loses the focus.
    void setSearchEditorFocused(bool focused) { isSearchEditorFocused_ = focused; }
    // Keys the slideshow's own handling takes first during a presenter session on a second display.
    void setSlideshowKeyHandler(std::function<bool(QKeyEvent *)> handler) { slideshowKeyHandler_ = std::move(handler); }
    // What the shortcuts do: by default the window's own operations; tests watch them.
    void setKeyPerformer(std::function<void(const MainWindowKeyDecision &)> perform) { keyPerformer_ = std::move(perform); }
    void performKey(const MainWindowKeyDecision &decision);
    bool isKeyFilterInstalled() const;

Q_SIGNALS:
    // The window accepted its close and goes away.
    void windowClosed();
    // The columns follow the settings as they are now (panel visibility, widths).
    void layoutApplied();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void schedulePublish();
    WindowCommandActionsHost::WindowState commandWindowState() const;
    void buildColumns();
    void applyLayout();
    void applyColors();
    void followSettings();
    double availableWidth() const;
    double contentWidth() const;
    std::optional<Uuid> captureScrollAnchor() const;
    void restoreScrollAnchor(std::optional<Uuid> anchor);
    void changeLayout(const std::function<void()> &change);
    void commitPanelWidth(bool sidebar, double width);
    void disappear();
    void buildContentRegion();
    void applyContentSettings();
    UserDefaults &defaults() const;

    Context context_;
    std::unique_ptr<MainWindowControllers> controllers_;
    std::shared_ptr<CatalogWindowCoordinator> closeCoordinator_;
    CatalogWindowChromeHost *chromeHost_ = nullptr;
    CommandActionsPublication *publication_ = nullptr;
    UndoManager *undoManager_ = nullptr;
    MainWindowKeyFilter *keyFilter_ = nullptr;
    QLabel *statusLine_ = nullptr;
    WindowCommandActionsHost *commandActionsHost_ = nullptr;
    QWidget *sidebarColumn_ = nullptr;
    QWidget *browserColumn_ = nullptr;
    QWidget *inspectorColumn_ = nullptr;
    SplitResizeHandle *sidebarHandle_ = nullptr;
    SplitResizeHandle *inspectorHandle_ = nullptr;
    QVBoxLayout *toolbarSlot_ = nullptr;
    QVBoxLayout *statusBarSlot_ = nullptr;
    MainBrowserContentRegion *contentRegion_ = nullptr;
    std::shared_ptr<void> contentSettingsObservation_;
    std::shared_ptr<void> settingsObservation_;
    bool hasAppeared_ = false;
    bool hasDisappeared_ = false;
    bool isSlideshowOptionsPresented_ = false;
    bool isSearchEditorFocused_ = false;
    std::optional<double> liveSidebarWidth_;
    std::optional<double> liveInspectorWidth_;
    std::optional<double> availableWidthOverride_;
    std::optional<Uuid> browserScrollAnchorItemID_;
    std::function<bool(QKeyEvent *)> slideshowKeyHandler_;
    std::function<void(const MainWindowKeyDecision &)> keyPerformer_;
};

} // namespace pondlark
