// The regions a catalog window places around its browser content: the toolbar above it, the status
// bar below it, the sidebar in the left column and the inspector in the right one, each wired to
// the window's controllers and settings.
#pragma once

namespace pondlark {

class MainMetadataRegion;
class MainSidebarRegion;
class MainStatusBarRegion;
class MainToolbarRegion;
class MainWindow;

struct MainWindowPanelRegions {
    MainToolbarRegion *toolbar = nullptr;
    MainStatusBarRegion *statusBar = nullptr;
    MainSidebarRegion *sidebar = nullptr;
    MainMetadataRegion *metadata = nullptr;
};

// Made once, while the window is being built; the regions are the window's children.
MainWindowPanelRegions installPanelRegions(MainWindow &window);

} // namespace pondlark
