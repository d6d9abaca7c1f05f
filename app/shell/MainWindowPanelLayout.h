// Widths of the catalog window's side panels: the stored widths kept within their ranges and
// shrunk to fit the screen (the inspector before the sidebar), and the largest width a divider may
// reach in the window as it is now.
#pragma once

#include <limits>

namespace pondlark {

class UserDefaults;

struct MainWindowPanelSettings {
    static constexpr double defaultSidebarWidth = 216;
    static constexpr double defaultInspectorWidth = 280;

    double leftSidebarWidth = defaultSidebarWidth;
    double metadataInspectorWidth = defaultInspectorWidth;
    bool isNavigationSidebarVisible = true;
    bool isMetadataVisible = true;

    // "leftSidebarWidth", "metadataInspectorWidth", "pondlarkNavigationSidebarVisible",
    // "pondlarkMetadataInspectorVisible".
    static MainWindowPanelSettings read(const UserDefaults &defaults);
};

struct MainWindowPanelWidths {
    double sidebar = 0;
    double inspector = 0;
    friend bool operator==(const MainWindowPanelWidths &, const MainWindowPanelWidths &) = default;
};

namespace MainWindowPanelLayout {

inline constexpr double sidebarMinimumWidth = 200;
inline constexpr double sidebarMaximumWidth = 840;
inline constexpr double inspectorMinimumWidth = 240;
inline constexpr double inspectorMaximumWidth = 1240;
inline constexpr double browserMinimumWidth = 320;
inline constexpr double dividerWidth = 13;
inline constexpr double snapStep = 24;
inline constexpr double unbounded = std::numeric_limits<double>::infinity();

// The panel widths for a screen whose visible frame is availableWidth wide (unbounded without one).
MainWindowPanelWidths resolvedWidths(const MainWindowPanelSettings &settings, double availableWidth);
// The largest sidebar width with the inspector as it is now, in a content area contentWidth wide.
double maximumSidebarWidth(double contentWidth, bool isMetadataVisible, double inspectorWidth);
double maximumInspectorWidth(double contentWidth, bool isNavigationSidebarVisible, double sidebarWidth);

} // namespace MainWindowPanelLayout

} // namespace pondlark
