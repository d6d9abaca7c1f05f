// What the browser content region hands the views it hosts: the inputs of the item views (the
// collection grid, the row grid, the list), of the presentation editors and of the single-item
// view, their callbacks, and the factory that makes the views. The views come from their own
// areas; without a factory (or where it makes nothing) the region leaves their place empty in
// the window's colours. Inputs point at the model's own lists: they are valid during the call
// that hands them over and must be copied by a view that keeps them.
#pragma once

#include "browser/BrowserDisplayedItemsSnapshot.h"
#include "browser/BrowserMetadataDateFormat.h"
#include "browser/BrowserMetadataField.h"
#include "browser/BrowserSortKey.h"
#include "metadata/SelectedMetadataSync.h"
#include "presentations/PresentationBrowserItem.h"
#include "presentations/PresentationOrderMove.h"
#include "presentations/SavedSlideshow.h"
#include "preview/PreviewCenterInputs.h"
#include "settings/HelperApplication.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace pondlark {


// The child views of the grid and list layers.
enum class ContentChildKind { collectionGrid, legacyGrid, list, matrixEditor, gridEditor, listEditor };

// The callbacks every hosted view may call; each forwards to one operation of the window.
struct ContentViewCallbacks {
    using IDs = QList<Uuid>;
    // Two-way bindings to the browser model.
    std::function<void(std::optional<Uuid>)> setSelectedItemID;
    std::function<void(std::unordered_set<Uuid>)> setSelectedItemIDs;
    std::function<void(std::optional<Uuid>)> setSelectionAnchorItemID;
    std::function<void(std::optional<Uuid>)> setScrollTargetItemID;
    // The read side of that binding: the target as the window holds it now.
    std::function<std::optional<Uuid>()> scrollTargetItemID;
    std::function<void(std::optional<Uuid>)> setVisibleAnchorItemID;
    // A thumbnail load found no picture in the item's readable original.
    std::function<void(const Uuid &)> onImageUnreadable;
    std::function<void(BrowserSortKey)> setSortKey;
    std::function<void(bool)> setSortAscending;
    std::function<void(std::optional<Uuid>)> setSelectedEntryID;
    std::function<void(std::unordered_set<Uuid>)> setSelectedEntryIDs;
    std::function<void(std::optional<Uuid>)> setSelectionAnchorEntryID;
    std::function<void(std::optional<Uuid>)> setScrollTargetEntryID;
    std::function<void(std::optional<Uuid>)> setVisibleAnchorEntryID;

    std::function<void(const IDs &, const QString &setPath)> onAddItemsToCatalogSet;
    std::function<void(const IDs &, const QString &setPath)> onRemoveItemsFromCatalogSet;
    std::function<void(const IDs &, const Uuid &slideshowID)> onAddItemsToSlideshow;
    std::function<void(const IDs &)> onRevealItemsInFinder;
    std::function<void(const IDs &)> onOpenItems;
    std::function<void(const IDs &)> onExportMedia;
    std::function<void(const IDs &)> onCopyPathnames;
    std::function<void(const IDs &)> onCopyImages;
    std::function<void(const Uuid &)> onFindSimilarImages;
    // Item views: catalog item identifiers; editors: entry identifiers.
    std::function<void(const IDs &)> onRemoveItemsFromSlideshow;
    std::function<void(const IDs &)> onRemoveItemsFromCurrentView;
    std::function<void(const IDs &)> onRemoveItemsFromCatalog;
    std::function<void(const IDs &)> onMoveItemsToTrash;
    std::function<void(const IDs &, const HelperApplication &)> onOpenItemsWithHelperApp;
    std::function<void(const IDs &)> onOpenItemsWithOtherApplication;
    std::function<void(bool)> onSetShowsFileNames;
    std::function<void(const std::vector<BrowserMetadataField> &)> onSetVisibleMetadataFields;
    std::function<void()> onRotateLeft;
    std::function<void()> onRotateRight;
    std::function<void()> onFlipHorizontal;
    std::function<void()> onFlipVertical;
    std::function<void(const BrowserItem &)> onOpenPreview;
    std::function<bool(const IDs &entryIDs)> onCommitOrder;
    std::function<bool(const std::vector<SavedSlideshowItem> &)> onCommitLayout;
    std::function<void(PresentationOrderMove, const IDs &entryIDs)> onMoveEntries;
};

// The inputs of the three item views; a field a view does not take is absent (or false).
struct ContentItemViewInputs {
    ContentChildKind kind = ContentChildKind::collectionGrid;
    // The displayed snapshot: items, revision and (except for the list) the index.
    const BrowserDisplayedItemsSnapshot *snapshot = nullptr;
    // The same snapshot, for a view that keeps it between updates; none where the caller has none.
    std::shared_ptr<const BrowserDisplayedItemsSnapshot> sharedSnapshot;
    bool providesIndex = true;
    std::optional<Uuid> selectedItemID;
    const std::unordered_set<Uuid> *selectedItemIDs = nullptr;
    std::optional<Uuid> selectionAnchorItemID;
    std::optional<Uuid> scrollTargetItemID;
    std::optional<std::int64_t> scrollTargetSerial;
    std::optional<Uuid> visibleAnchorItemID;
    std::optional<BrowserSortKey> sortKey;
    std::optional<bool> sortAscending;
    std::optional<bool> canSort;
    std::optional<double> thumbnailSize;
    bool showsFileNames = true;
    std::vector<BrowserMetadataField> visibleMetadataFields;
    BrowserMetadataDateFormat metadataDateFormat;
    std::vector<HelperApplication> helperApps;
    std::shared_ptr<const std::unordered_set<Uuid>> originalAccessibleItemIDs;
    std::shared_ptr<const std::unordered_set<Uuid>> missingOriginalItemIDs;
    // As MediaGridState::originalsChecked.
    bool originalsChecked = false;
    // As MediaGridState::unreadableImageItemIDs.
    std::shared_ptr<const std::unordered_set<Uuid>> unreadableImageItemIDs;
    const QStringList *catalogSetPaths = nullptr;
    const std::vector<SavedSlideshow> *savedSlideshows = nullptr;
    std::optional<Uuid> activeSlideshowID;
    std::shared_ptr<const std::unordered_set<Uuid>> activeSlideshowItemIDs;
    std::optional<QString> currentViewRemovalLabel;
    bool usesHelperAppAvailability = false;
    std::optional<double> gridPadding;
    std::optional<double> gridSpacing;
    std::optional<double> visibleAnchorUpdateInterval;
    // False while the media view covers the layer: no clicks, not announced to accessibility.
    bool isInteractive = true;
};

struct PresentationEditorInputs {
    ContentChildKind kind = ContentChildKind::gridEditor;
    const std::vector<PresentationBrowserItem> *rows = nullptr;
    // Matrix editor only: the catalog's items with their revision, and each row's entry.
    const std::vector<BrowserItem> *catalogItems = nullptr;
    std::int64_t catalogItemsRevision = 0;
    std::vector<SavedSlideshowItem> slideshowItems;
    std::optional<Uuid> selectedEntryID;
    const std::unordered_set<Uuid> *selectedEntryIDs = nullptr;
    std::optional<Uuid> selectionAnchorEntryID;
    std::optional<Uuid> scrollTargetEntryID;
    std::optional<Uuid> visibleAnchorEntryID;
    std::optional<Uuid> selectedCatalogItemID;
    const std::unordered_set<Uuid> *selectedCatalogItemIDs = nullptr;
    std::optional<double> thumbnailSize;
    bool showsFileNames = true;
    std::vector<HelperApplication> helperApps;
    std::shared_ptr<const std::unordered_set<Uuid>> originalAccessibleItemIDs;
    bool isInteractive = true;
};

class ContentItemView : public QWidget {
public:
    using QWidget::QWidget;
    virtual void apply(const ContentItemViewInputs &inputs, const ContentViewCallbacks &callbacks) = 0;
};

class PresentationEditorView : public QWidget {
public:
    using QWidget::QWidget;
    virtual void apply(const PresentationEditorInputs &inputs, const ContentViewCallbacks &callbacks) = 0;
};

// The Sync Selected review as the metadata area makes it, and the fields its dialog returns; the
// region only holds the review and hands both back.
using SelectedSyncReview = std::any;
using SelectedSyncFields = SelectedMetadataSync::Fields;

struct MainBrowserContentViewFactory {
    std::function<ContentItemView *(ContentChildKind, QWidget *parent)> makeItemView;
    std::function<PresentationEditorView *(ContentChildKind, QWidget *parent)> makePresentationEditor;
    std::function<PreviewCenterHost *(QWidget *parent)> makePreviewCenter;
    // The smart-set progress cover, laid centred over the region.
    std::function<QWidget *(QWidget *parent)> makeSmartResultsProgressCover;
    // Shows the Sync Selected sheet for a review; apply returns whether the fields were written,
    // dismissed is called once when the sheet goes away.
    std::function<void(const SelectedSyncReview &, std::function<bool(const SelectedSyncFields &)> apply,
                       std::function<void()> dismissed)>
        presentSelectedSyncSheet;
};

} // namespace pondlark
