// Whether an item belongs to a sidebar facet, and which side panels of a window are visible.
#pragma once

#include "browser/SidebarFacet.h"
#include "items/BrowserItem.h"

#include <QString>
#include <QStringList>

namespace pondlark {

// Smart sets and the last import are evaluated elsewhere and never match here.
bool matches(const SidebarFacet &facet, const BrowserItem &item);

bool containsCaseInsensitive(const QString &text, const QStringList &list);
// Equal, or below the facet path ("|" separated), ignoring case.
bool hierarchicalPathMatches(const QString &path, const QString &facetPath);

struct SidePanelsVisibility {
    bool sidebar = true;
    bool inspector = true;
    friend bool operator==(const SidePanelsVisibility &, const SidePanelsVisibility &) = default;
};

} // namespace pondlark
