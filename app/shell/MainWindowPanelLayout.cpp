// Panel widths of the catalog window.
#include "shell/MainWindowPanelLayout.h"

#include "platform/UserDefaults.h"

#include <algorithm>

namespace pondlark {

// Hands on the stored widths without clamping them; resolvedWidths does that, so code using these
// numbers directly has to keep them in range itself.
MainWindowPanelSettings MainWindowPanelSettings::read(const UserDefaults &defaults)
{
    MainWindowPanelSettings settings;
    settings.leftSidebarWidth = defaults.doubleValue(QStringLiteral("leftSidebarWidth"), defaultSidebarWidth);
    settings.metadataInspectorWidth =
        defaults.doubleValue(QStringLiteral("metadataInspectorWidth"), defaultInspectorWidth);
    settings.isNavigationSidebarVisible = defaults.boolValue(QStringLiteral("pondlarkNavigationSidebarVisible"), true);
    settings.isMetadataVisible = defaults.boolValue(QStringLiteral("pondlarkMetadataInspectorVisible"), true);
    return settings;
}

namespace MainWindowPanelLayout {

MainWindowPanelWidths resolvedWidths(const MainWindowPanelSettings &settings, double availableWidth)
{
    double sidebar = std::clamp(settings.leftSidebarWidth, sidebarMinimumWidth, sidebarMaximumWidth);
    double inspector = std::clamp(settings.metadataInspectorWidth, inspectorMinimumWidth, inspectorMaximumWidth);
    // With widths 216 and 280 and 800 available, the need is 13 + 280 + 229 + 320 = 842, an
    // overflow of 42. The inspector gives up 40 down to its minimum of 240, and the sidebar the
    // last 2, ending at 214. An unbounded width makes the overflow negative infinity, so nothing
    // shrinks.
    const double sidebarPart = settings.isNavigationSidebarVisible ? sidebar + dividerWidth : 0;
    double overflow = settings.isMetadataVisible
                          ? dividerWidth + inspector + sidebarPart + browserMinimumWidth - availableWidth
                          : sidebarPart + browserMinimumWidth - availableWidth;
    if (overflow > 0 && settings.isMetadataVisible) {
        const double shrink = std::min(inspector - inspectorMinimumWidth, overflow);
        inspector -= shrink;
        overflow -= shrink;
    }
    if (overflow > 0 && settings.isNavigationSidebarVisible)
        sidebar -= std::min(sidebar - sidebarMinimumWidth, overflow);
    // A hidden panel still gets its clamped width here, not zero.
    return {sidebar, inspector};
}

double maximumSidebarWidth(double contentWidth, bool isMetadataVisible, double inspectorWidth)
{
    const double inspectorPart = isMetadataVisible ? inspectorWidth + dividerWidth : 0;
    // A content width of 1000 with an inspector of 280 leaves 1000 - 320 - 13 - 293 = 374. At 700
    // the rest is 74, and the clamp lifts it to the minimum of 200, so the result never falls
    // below the sidebar's range.
    return std::clamp(contentWidth - browserMinimumWidth - dividerWidth - inspectorPart, sidebarMinimumWidth,
                      sidebarMaximumWidth);
}

double maximumInspectorWidth(double contentWidth, bool isNavigationSidebarVisible, double sidebarWidth)
{
    const double sidebarPart = isNavigationSidebarVisible ? sidebarWidth + dividerWidth : 0;
    return std::clamp(contentWidth - browserMinimumWidth - dividerWidth - sidebarPart, inspectorMinimumWidth,
                      inspectorMaximumWidth);
}

} // namespace MainWindowPanelLayout

} // namespace pondlark
