// The sidebar's writes and actions as the window hands them over: what its rows, menus and drop
// targets call.
#pragma once

#include "browser/SidebarFacet.h"
#include "presentations/SavedSlideshow.h"
#include "records/Uuid.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace pondlark {

// The sidebar's writes and actions. An empty member does nothing (or answers false / none).
struct SidebarViewActions {
    using IDs = std::vector<Uuid>;
    // The bindings' writes.
    std::function<void(bool)> setIncludesItemsInSubfolders;
    // Each setter here hands over a complete new value, which comes back to the sidebar as the
    // matching field of SidebarViewInputs on a later evaluation.
    std::function<void(const SidebarFacet &)> setActiveFacet;
    // An empty optional means that no slideshow is active.
    std::function<void(const std::optional<Uuid> &)> setActiveSlideshowID;
    // Takes the whole set, not the one type that was toggled, so a caller starts from the current
    // disabledFileTypes and adds or removes one entry.
    std::function<void(const QSet<QString> &)> setDisabledFileTypes;
    // The same comma-separated form as SidebarViewInputs::collapsedSectionsPayload; the text
    // replaces the whole list.
    std::function<void(const QString &)> setCollapsedSectionsPayload;
    // Presentations.
    std::function<void()> onCreateSlideshowFromSelection;
    // The counterpart for an empty selection: a new presentation takes the visible items when
    // nothing is selected.
    std::function<void()> onCreateSlideshowFromVisibleItems;
    std::function<void(const Uuid &)> onSelectSlideshow;
    std::function<void(const Uuid &)> onPlaySlideshow;
    std::function<void(const Uuid &)> onReplaceSlideshowWithSelection;
    std::function<void(const Uuid &)> onReplaceSlideshowWithVisibleItems;
    // Members that answer a value need their own check for being set: callIfSet drops the result,
    // and calling an empty std::function throws std::bad_function_call.
    std::function<bool(const IDs &, const Uuid &)> onAddItemIDsToSlideshow;
    std::function<void(const Uuid &)> onDuplicateSlideshow;
    std::function<void(const Uuid &, SavedSlideshowLayout)> onConvertSlideshowLayout;
    std::function<void(const Uuid &)> onRenameSlideshow;
    std::function<void(const Uuid &)> onSetSlideshowGroupPath;
    std::function<void(const Uuid &)> onCreateCatalogSetFromSlideshow;
    std::function<void(const Uuid &)> onExportSlideshowCatalog;
    std::function<void(const Uuid &)> onCopySlideshowOrderAsText;
    std::function<void(const Uuid &)> onExportSlideshowOrderList;
    std::function<void(const Uuid &)> onExportSlideshowAsPowerPoint;
    std::function<void(const Uuid &)> onRemoveSlideshow;
    std::function<void(const SidebarFacet &)> onExportFacetCatalog;
    // Catalog sets ("set": levels joined with '|').
    std::function<void()> onCreateCatalogSet;
    std::function<void(const QString &)> onCreateChildCatalogSet;
    std::function<void(const QString &)> onRenameCatalogSet;
    std::function<void(const QString &)> onDeleteCatalogSet;
    std::function<void(const QString &)> onCreateSlideshowFromCatalogSet;
    std::function<void(const QString &)> onAddSelectedToCatalogSet;
    std::function<void(const QString &)> onRemoveSelectedFromCatalogSet;
    std::function<bool(const IDs &, const QString &)> onAssignItemIDsToCatalogSet;
    // Both arguments are plain strings in the '|' form, so swapping them still compiles; the moved
    // set comes first.
    std::function<bool(const QString &set, const QString &newParent)> onMoveCatalogSet;
    // Folders.
    std::function<bool(const IDs &, const QString &)> onMoveItemIDsToFolder;
    // Same signature as the move above, so the compiler cannot tell when the two are connected the
    // wrong way round.
    std::function<bool(const IDs &, const QString &)> onCopyItemIDsToFolder;
    std::function<void(const QString &)> onSyncFolder;
    std::function<void(const QString &)> onResetFolderPath;
    // A question rather than a command; no value means that no folder is being synced.
    std::function<std::optional<QString>()> syncingFolderPath;
    std::function<QString(const QString &)> folderDisplayName;
    std::function<void(const QString &)> onStopFolderSync;
    std::function<bool(const QString &)> isFolderWatched;
    std::function<void(const QString &)> onToggleFolderWatch;
    std::function<void(const QString &)> onCreateFolder;
    std::function<void(const QString &)> onRenameFolder;
    std::function<void(const QString &)> onPasteItemsIntoFolder;
    std::function<void(const QString &)> onRemoveFolderFromCatalog;
    std::function<void(const QString &)> onMoveFolderToTrash;
    // Drops and labels.
    std::function<bool(const QList<QUrl> &, const QString &)> onImportFileURLsToCatalogSet;
    // Items already in the catalog travel as identifiers, files dropped from outside as URLs,
    // hence the pairs of members for one target.
    std::function<bool(const IDs &, const QString &)> onAssignItemIDsToLabel;
    std::function<bool(const QList<QUrl> &, const QString &)> onImportFileURLsToLabel;
    // Gets only the facet to flip, unlike setDisabledFileTypes, which gets the resulting set.
    std::function<void(const SidebarFacet &)> onToggleExcludedFacet;
};

} // namespace pondlark
