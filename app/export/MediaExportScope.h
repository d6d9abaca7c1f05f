// What the Export Media command exports: the clicked items, the selection or the current view,
// in display order, selected items the view hides after the displayed ones, each item once.
#pragma once

#include "items/BrowserItem.h"

#include <QList>
#include <QString>

#include <optional>
#include <unordered_set>
#include <vector>

namespace pondlark {

class CatalogBrowserModel;

struct MediaExportScope {
    std::vector<BrowserItem> items;
    QString sourceName; // "the clicked item", "the selection", "the current view (Title)"
};

struct MediaExportScopeInputs {
    const std::vector<BrowserItem> &displayed;
    bool hasSelection = false;
    std::unordered_set<Uuid> selectedIDs;
    const std::vector<BrowserItem> &sessionItems;
    QString currentViewTitle;
};

// itemIDs: those a context menu was opened for; none or empty for the menu bar's command.
MediaExportScope mediaExportScope(const MediaExportScopeInputs &inputs, const std::optional<QList<Uuid>> &itemIDs);
// The same over a window's browser.
MediaExportScope mediaExportScope(CatalogBrowserModel &browser, const std::optional<QList<Uuid>> &itemIDs,
                                  const QString &currentViewTitle);

} // namespace pondlark
