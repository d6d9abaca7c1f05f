// The row menus: their items in order, with the conditions read when the menu is built.
#include "sidebar/SidebarRowMenus.h"

#include "browser/drag/ItemPasteboardFormats.h"
#include "platform/LazyMimeData.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace pondlark {

namespace {

// Builds the sidebar's menus from the callbacks in SidebarViewActions, each item tying a title to
// one callback and the row's path, facet or id. Callbacks and arguments are copied into the items,
// so choosing one needs neither the row nor the actions it was built from. addAction gives the
// common rule, that an empty callback shows as a disabled item, and whileListed adds a fresh
// lookup of the presentation before a command runs. What the titles and ticks say is settled
// during building, so a menu kept open does not follow later changes. The drag data for a catalog
// set is made here too.
template <class Function, class... Arguments>
void addAction(QMenu &menu, const QString &title, Function function, Arguments... arguments)
{
    QAction *action = menu.addAction(title);
    // A command the window has not connected yet is shown, but cannot be chosen.
    action->setEnabled(static_cast<bool>(function));
    // The function is moved into the lambda, so its emptiness has to be read before this line.
    // With the menu as context, the connection ends when the menu is destroyed.
    QObject::connect(action, &QAction::triggered, &menu, [function = std::move(function), arguments...] {
        if (function)
            function(arguments...);
    });
}

// The command, run only while the presentation is still there; empty stays empty, so that the
// item shows disabled.
std::function<void(const Uuid &)> whileListed(const std::function<void(const Uuid &)> &command,
                                              const std::function<const SavedSlideshow *(const Uuid &)> &current)
{
    // A std::function around the lambda below would test true even with an empty command inside,
    // and addAction would then enable the item.
    if (!command)
        return {};
    // The lookup happens when the item is chosen. With no lookup given, the command runs
    // unchecked.
    return [command, current](const Uuid &id) {
        if (!current || current(id))
            command(id);
    };
}

// Expects an empty menu, since the loop over the menu's actions below takes in whatever was added
// before it.
void addCatalogSetItems(QMenu &menu, const SidebarFacetRow &row, const SidebarRowMenuState &state,
                        const SidebarViewActions &actions)
{
    const QString path = row.facet.text();
    addAction(menu, QStringLiteral("Add Selected to Catalog Set"), actions.onAddSelectedToCatalogSet, path);
    addAction(menu, QStringLiteral("Remove Selected from Catalog Set"),
              actions.onRemoveSelectedFromCatalogSet, path);
    // Only the two selection items exist at this point, so only they depend on the selection; an
    // item added above this loop would too. The present enabled state is kept in the condition, so
    // with 3 items selected an unconnected command still stays disabled.
    for (QAction *selectionAction : menu.actions())
        selectionAction->setEnabled(selectionAction->isEnabled() && state.selectedItemCount > 0);
    menu.addSeparator();
    addAction(menu, QStringLiteral("New Child Catalog Set..."), actions.onCreateChildCatalogSet, path);
    addAction(menu, QStringLiteral("Rename Catalog Set..."), actions.onRenameCatalogSet, path);
    addAction(menu, QStringLiteral("Create Presentation from Catalog Set..."),
              actions.onCreateSlideshowFromCatalogSet, path);
    addAction(menu, QStringLiteral("Export\u2026"), actions.onExportFacetCatalog, row.facet);
    menu.addSeparator();
    addAction(menu, QStringLiteral("Delete Catalog Set..."), actions.onDeleteCatalogSet, path);
}

// Names the folder being synced, which need not be the row's own: with A syncing and the menu
// opened on B, the item reads "Stop Syncing" with A's name and passes A's path. Without a naming
// callback, the title of a folder facet made from the path serves.
QString displayNameOfFolder(const QString &path, const SidebarViewActions &actions)
{
    if (actions.folderDisplayName)
        return actions.folderDisplayName(path);
    return SidebarFacet::withText(SidebarFacet::Kind::folder, path).title();
}

// Asks about syncing, watching and emptiness while building, so these queries run each time the
// menu is opened; the commands themselves wait until an item is chosen.
void addFolderItems(QMenu &menu, const SidebarFacetRow &row, const SidebarRowMenuState &state,
                    const SidebarViewActions &actions)
{
    const QString path = row.facet.text();
    // Not made through addAction, because the item is checkable and its callback takes the new
    // state rather than a fixed argument.
    QAction *subfolders = menu.addAction(QStringLiteral("Include Items in Subfolders"));
    subfolders->setCheckable(true);
    subfolders->setChecked(state.includesItemsInSubfolders);
    subfolders->setEnabled(static_cast<bool>(actions.setIncludesItemsInSubfolders));
    // The signal carries the state after the click: an item shown ticked passes false. setChecked
    // does not emit triggered, so building the menu never calls the setter.
    QObject::connect(subfolders, &QAction::triggered, &menu,
                     [set = actions.setIncludesItemsInSubfolders](bool on) {
                         if (set)
                             set(on);
                     });
    menu.addSeparator();
    // One sync runs at a time, whichever folder it is for.
    if (const std::optional<QString> syncing =
            actions.syncingFolderPath ? actions.syncingFolderPath() : std::nullopt)
        addAction(menu, QStringLiteral("Stop Syncing ") + displayNameOfFolder(*syncing, actions),
                  actions.onStopFolderSync, *syncing);
    else
        addAction(menu, QStringLiteral("Sync Folder..."), actions.onSyncFolder, path);
    // Without a way to ask, the folder counts as not watched. Only the title depends on the
    // answer; both titles run the same toggle.
    const bool watched = actions.isFolderWatched && actions.isFolderWatched(path);
    addAction(menu,
              watched ? QStringLiteral("Stop Watching Folder") : QStringLiteral("Watch Folder for New Items"),
              actions.onToggleFolderWatch, path);
    addAction(menu, QStringLiteral("New Folder..."), actions.onCreateFolder, path);
    addAction(menu, QStringLiteral("Reset Folder Path\u2026"), actions.onResetFolderPath, path);
    addAction(menu, QStringLiteral("Rename Folder..."), actions.onRenameFolder, path);
    // Left out altogether when there is nothing to paste, unlike unconnected commands, which stay
    // visible but disabled.
    if (state.clipboardHoldsItemIDs)
        addAction(menu, QStringLiteral("Paste Items Into Folder"), actions.onPasteItemsIntoFolder, path);
    addAction(menu, QStringLiteral("Export\u2026"), actions.onExportFacetCatalog, row.facet);
    menu.addSeparator();
    addAction(menu, QStringLiteral("Remove Folder from Catalog..."), actions.onRemoveFolderFromCatalog, path);
    menu.addSeparator();
    // Both titles lead to the same callback, which receives the path alone and not which title was
    // shown.
    addAction(menu,
              folderIsEmptyForDeletion(path, state) ? QStringLiteral("Delete Empty Folder...")
                                                    : QStringLiteral("Move Folder to Trash..."),
              actions.onMoveFolderToTrash, path);
}

} // namespace

std::unique_ptr<QMenu> makePresentationRowMenu(const SavedSlideshow &presentation,
                                               std::function<const SavedSlideshow *(const Uuid &)> current,
                                               const SidebarViewActions &actions, QWidget *parent)
{
    // A parent widget deletes its child menus, so the returned pointer must be destroyed or
    // released before the parent goes.
    auto menu = std::make_unique<QMenu>(parent);
    const Uuid id = presentation.id;
    // Titles are decoded as UTF-8 because some hold an ellipsis. The references captured here last
    // only while the menu is being built; the items get their own copies of the command, the
    // lookup and the id.
    const auto add = [&](const char *title, const std::function<void(const Uuid &)> &command) {
        addAction(*menu, QString::fromUtf8(title), whileListed(command, current), id);
    };
    add("Play", actions.onPlaySlideshow);
    add("Duplicate Presentation", actions.onDuplicateSlideshow);
    const bool matrix = presentation.layout == SavedSlideshowLayout::matrix;
    // Stays empty when there is no command, so that the item is disabled. whileListed does not
    // fit, since this command also takes the layout to convert to.
    std::function<void(const Uuid &)> convert;
    if (actions.onConvertSlideshowLayout) {
        // The layout it has when chosen, which another window may have changed.
        convert = [command = actions.onConvertSlideshowLayout, current, matrix](const Uuid &target) {
            const SavedSlideshow *now = current ? current(target) : nullptr;
            // A lookup that finds nothing means the presentation is gone; no lookup at all falls
            // through to the layout known at building.
            if (current && !now)
                return;
            const bool isMatrix = now ? now->layout == SavedSlideshowLayout::matrix : matrix;
            command(target, isMatrix ? SavedSlideshowLayout::linear : SavedSlideshowLayout::matrix);
        };
    }
    addAction(*menu, matrix ? QStringLiteral("Convert to Linear Presentation") : QStringLiteral("Convert to Matrix Presentation"),
              convert, id);
    menu->addSeparator();
    add("Replace Items from Selection", actions.onReplaceSlideshowWithSelection);
    add("Replace Items from Visible Items", actions.onReplaceSlideshowWithVisibleItems);
    menu->addSeparator();
    add("Rename...", actions.onRenameSlideshow);
    add("Set Group Path...", actions.onSetSlideshowGroupPath);
    add("Create Catalog Set from Presentation...", actions.onCreateCatalogSetFromSlideshow);
    add("Export\u2026", actions.onExportSlideshowCatalog);
    add("Copy Order as Text", actions.onCopySlideshowOrderAsText);
    add("Export Order List\u2026", actions.onExportSlideshowOrderList);
    add("Export as PowerPoint\u2026", actions.onExportSlideshowAsPowerPoint);
    menu->addSeparator();
    add("Remove Presentation...", actions.onRemoveSlideshow);
    return menu;
}

// These commands take no arguments and concern no existing presentation, so they need no lookup.
std::unique_ptr<QMenu> makePresentationOptionsMenu(const SidebarViewActions &actions, QWidget *parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    addAction(*menu, QStringLiteral("From Selection..."), actions.onCreateSlideshowFromSelection);
    addAction(*menu, QStringLiteral("From Visible Items..."), actions.onCreateSlideshowFromVisibleItems);
    return menu;
}

// The catalog is asked first, and the disk is read only when it reports no items.
bool folderIsEmptyForDeletion(const QString &folderPath, const SidebarRowMenuState &state)
{
    // Without a way to ask the catalog, the folder is taken to hold items.
    if (!state.folderHoldsCatalogItems || state.folderHoldsCatalogItems(folderPath))
        return false;
    const QFileInfo info(folderPath);
    // isDir follows links, so a link to an empty folder would pass without the second test; a
    // missing path fails the first. Hidden and system entries are counted, so a folder with just a
    // dot file in it is not empty.
    return info.isDir() && !info.isSymLink() &&
           QDir(folderPath).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

std::unique_ptr<QMenu> makeSidebarRowMenu(const SidebarFacetRow &row, const SidebarRowMenuState &state,
                                          const SidebarViewActions &actions, QWidget *parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    switch (row.facet.kind) {
    case SidebarFacet::Kind::catalogSet:
        addCatalogSetItems(*menu, row, state, actions);
        break;
    case SidebarFacet::Kind::folder:
        addFolderItems(*menu, row, state, actions);
        break;
    default:
        // Export takes the facet itself instead of its text, so one callback serves every kind of
        // row.
        addAction(*menu, QStringLiteral("Export\u2026"), actions.onExportFacetCatalog, row.facet);
        break;
    }
    return menu;
}

// The object is created without an owner, and the caller must take it over, for instance by giving
// it to a QDrag.
LazyMimeData *makeCatalogSetDragData(const QString &setPath)
{
    auto *data = new LazyMimeData;
    // Each provider holds its own copy of the path, since it may run long after this function has
    // returned.
    data->setProvider(catalogSetPathMimeType(), [setPath] { return std::optional(setPath.toUtf8()); });
    const auto text = [setPath] { return std::optional(catalogSetPathPasteboardText(setPath).toUtf8()); };
    data->setProvider(QStringLiteral("text/plain;charset=utf-8"), text);
    data->setProvider(QStringLiteral("text/plain"), text);
    data->setProperty("suggestedName", setPath);
    return data;
}

} // namespace pondlark
