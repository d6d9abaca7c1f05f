// The smallest width of a catalog window, from its side panels, and whether choosing a folder
// also shows the items of its subfolders.
#pragma once

#include "platform/UserDefaults.h"

namespace pondlark {

inline constexpr double mainWindowMinimumHeight = 680;

double mainWindowMinimumWidth(bool isNavigationSidebarVisible, bool isMetadataVisible,
                              double leftSidebarWidth, double metadataInspectorWidth);
// "includesItemsInSubfolders"; true unless it holds false.
bool includesItemsInSubfolders(const UserDefaults &defaults = UserDefaults::shared());

} // namespace pondlark
