// Window minimum width and the subfolder default.
#include "window/MainWindowLayout.h"

#include <algorithm>

namespace pondlark {

// Adds up the visible columns for the window's smallest width and reads the stored subfolder
// setting.
double mainWindowMinimumWidth(bool isNavigationSidebarVisible, bool isMetadataVisible,
                              double leftSidebarWidth, double metadataInspectorWidth)
{
    constexpr double panelDivider = 13;
    constexpr double browserWidth = 320;
    const double sidebar = std::clamp(leftSidebarWidth, 200.0, 840.0);
    const double inspector = std::clamp(metadataInspectorWidth, 240.0, 1240.0);
    const double sidebarColumn = isNavigationSidebarVisible ? sidebar + panelDivider : 0;
    const double inspectorColumn = isMetadataVisible ? inspector + panelDivider : 0;
    // With a sidebar of 300 and an inspector of 400, 313 + 320 + 413 is 1046, so 1080 holds; an
    // inspector of 500 gives 1146.
    return std::max(1080.0, sidebarColumn + browserWidth + inspectorColumn);
}

bool includesItemsInSubfolders(const UserDefaults &defaults)
{
    return defaults.boolValue(QStringLiteral("includesItemsInSubfolders"), true);
}

} // namespace pondlark
