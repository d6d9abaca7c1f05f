// The context menu of the entries of a linear presentation editor: for the selection, or for
// one clicked entry (which first becomes the only selection when it was not selected). Every
// command only calls one of the editor's callbacks, with identifiers fixed when the menu was
// built; when it runs, those that have left the presentation meanwhile are dropped.
#pragma once

#include "grid/ItemContextMenu.h"
#include "presentations/PresentationBrowserItem.h"
#include "settings/HelperApplication.h"
#include "window/MainBrowserContentViews.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class QMenu;
class QWidget;

namespace pondlark {

// What the editor lends its menus. The menu reaches the editor only while owner lives.
struct PresentationEntryMenuSource {
    QPointer<QObject> owner;
    // The entries shown now, read again when a command runs.
    std::function<std::shared_ptr<const std::vector<PresentationBrowserItem>>()> entries;
    std::function<std::unordered_set<Uuid>()> selectedEntryIDs;
    // Makes the entry at the position the only selected one.
    std::function<void(int position)> selectAlone;
    bool showsFileNames = true;
    std::vector<HelperApplication> helperApps;
    HelperMenuEntries helperEntries;
    ContentViewCallbacks callbacks;
};

// None when no shown entry is selected.
QMenu *makePresentationSelectionMenu(const PresentationEntryMenuSource &source, QWidget *parent = nullptr);
// None when the position lies outside the entries.
QMenu *makePresentationEntryMenu(int position, const PresentationEntryMenuSource &source,
                                 QWidget *parent = nullptr);

} // namespace pondlark
