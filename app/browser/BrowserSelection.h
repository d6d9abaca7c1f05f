// What a window's browser has selected: the selected items and anchor, the keyboard navigation
// over the shown items, the previewed item, the item a view returns to and the selected item's
// loaded metadata. One part of CatalogBrowserModel, which owns it; main thread only.
#pragma once

#include "browser/BrowserDisplayedItemsSnapshot.h"
#include "browser/BrowserModelPart.h"
#include "browser/BrowserStateSnapshot.h"
#include "browser/MatrixNavigationCell.h"
#include "browser/SelectedItemResolver.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

class CatalogDocumentSession;
class UserDefaults;
class WindowStatusModel;
struct BrowserSearchPlan;
struct SearchRequest;

class BrowserSelection : public BrowserModelPart {
    // The model starts, resets and ends the part it owns.
    friend class CatalogBrowserModel;

public:
    explicit BrowserSelection(CatalogBrowserModel &model);
    // Selection and navigation.
    std::int64_t selectionGeneration() const { return selectionGeneration_; }
    const std::optional<Uuid> &selectedItemID() const { return selectedItemID_; }
    void setSelectedItemID(std::optional<Uuid> id);
    const std::unordered_set<Uuid> &selectedItemIDs() const { return selectedItemIDs_; }
    void setSelectedItemIDs(std::unordered_set<Uuid> ids);
    const std::optional<Uuid> &selectionAnchorItemID() const { return selectionAnchorItemID_; }
    void setSelectionAnchorItemID(std::optional<Uuid> id);
    const std::optional<Uuid> &scrollTargetItemID() const { return scrollTargetItemID_; }
    // A present value always raises scrollTargetSerial.
    void setScrollTargetItemID(std::optional<Uuid> id);
    std::int64_t scrollTargetSerial() const { return scrollTargetSerial_; }
    std::unordered_set<Uuid> effectiveSelectedItemIDs() const;
    void updateSelectionForFilters();
    void loadSelectedItemMetadata();
    const std::optional<Uuid> &transientMetadataItemID() const { return transientMetadataItemID_; }
    const std::optional<BrowserItemMetadata> &transientSelectedMetadata() const
    {
        return transientSelectedMetadata_;
    }
    // The item whose embedded metadata is being loaded, while a load runs.
    const std::optional<Uuid> &metadataLoadingItemID() const { return metadataLoadingItemID_; }
    void setTransientMetadata(std::optional<Uuid> itemID, std::optional<BrowserItemMetadata> metadata,
                              std::optional<QString> loadError);
    void clearTransientMetadata();
    // MARK: item selection
    void selectItem(std::optional<Uuid> id);
    void addItemToSelection(const Uuid &id);
    bool hasSelection() const;
    // The set when it is not empty, else the single id; a non-empty set wins even without the id.
    template <class ID>
    static std::unordered_set<ID> selectedItemIDSet(const std::unordered_set<ID> &set, const std::optional<ID> &id)
    {
        if (!set.empty())
            return set;
        if (id)
            return {*id};
        return {};
    }
    std::int64_t selectionCount() const;
    std::vector<std::size_t> selectedItemStorageIndices() const;
    std::optional<BrowserItem> resolveSelectedItem();
    std::optional<BrowserItem> previewedItem() const;
    std::optional<BrowserItem> mediaViewItem(const std::vector<BrowserItem> &displayedItems);
    std::optional<BrowserItem> applyTransientMetadata(std::optional<BrowserItem> item) const;
    void selectAllVisible();
    std::optional<Uuid> selectionCandidateAfterRemoval(const std::unordered_set<Uuid> &removedIDs);
    void requestScroll(const Uuid &id);
    // Asks for the scroll on the next turn of the event loop, once the current update is done.
    void requestScrollLater(const Uuid &id);
    // The displayed identifiers and their positions, kept as the displayed snapshot holds them
    // rather than copied; the newest snapshot is kept even when its identifiers are the ones held,
    // so that an older one's items are not kept alive beside it.
    void setVisibleNavigationItems(std::shared_ptr<const BrowserDisplayedItemsSnapshot> shown);
    void setVisibleNavigationItems(std::vector<Uuid> ids, ItemPositionIndex indexByID);
    const std::vector<Uuid> &visibleNavigationItemIDs() const { return visibleNavigation_->itemIDs; }
    const ItemPositionIndex &visibleNavigationIndexByItemID() const
    {
        return visibleNavigation_->indexByItemID;
    }
    std::optional<QString> currentViewRemovalLabel() const;
    const std::optional<Uuid> &browserReturnItemID() const { return browserReturnItemID_; }
    const std::optional<Uuid> &previewItemID() const { return previewItemID_; }
    void setPreviewItemID(std::optional<Uuid> id);
    // A newly installed catalog starts from these; nothing else sets them directly.
    void setBrowserReturnItemID(std::optional<Uuid> id) { assign(browserReturnItemID_, std::move(id)); }
    const std::optional<QString> &transientMetadataLoadError() const { return transientMetadataLoadError_; }
    // MARK: keyboard navigation
    static constexpr std::int64_t pageStep = 36;
    void moveSelection(std::int64_t step, bool extend);
    bool moveMatrixSelection(MatrixDirection direction, bool extend);
    void moveSelectionToEdge(bool toStart);
    void navigateToItem(const Uuid &id, bool extend);
    std::optional<Uuid> visibleNavigationNeighbor(std::int64_t step) const;
    std::vector<MatrixNavigationCell> matrixNavigationCells() const;
    static std::optional<MatrixNavigationCell> matrixNeighbor(MatrixDirection direction,
                                                              const MatrixNavigationCell &current,
                                                              const std::vector<MatrixNavigationCell> &cells);
    void extendMatrixSelection(const MatrixNavigationCell &target, const std::vector<MatrixNavigationCell> &cells);

private:
    void pruneSelectionToDisplayedItems();
    // What makes the displayed items another list: the catalog, the narrowing, and the search text
    // the meaning-based ranks were made for.
    struct DisplayedListKey {
        Uuid sessionID;
        BrowserStateSnapshot narrowing;
        std::optional<QString> rankedFor;
    };
    // Whether the displayed items are another list than at the last prune; remembers this one.
    bool isNewDisplayedList();
    std::int64_t selectionGeneration_ = 0;
    // The status message that counts the selection it made ("Selected 30 visible items"): it
    // describes that selection, so it goes when the selection changes.
    std::optional<QString> selectionStatusText_;
    void setSelectionStatusText(QString text);
    std::optional<Uuid> selectedItemID_;
    std::unordered_set<Uuid> selectedItemIDs_;
    std::optional<Uuid> selectionAnchorItemID_;
    std::optional<Uuid> scrollTargetItemID_;
    std::int64_t scrollTargetSerial_ = 0;
    SelectedItemResolver selectedItemResolver_;
    std::optional<Uuid> metadataLoadingItemID_;
    std::optional<Uuid> transientMetadataItemID_;
    std::optional<BrowserItemMetadata> transientSelectedMetadata_;
    std::optional<QString> transientMetadataLoadError_;
    // Selection, presentation entries and view modes of the browser commands.
    std::optional<Uuid> browserReturnItemID_;
    std::optional<Uuid> previewItemID_;
    std::shared_ptr<const BrowserDisplayedItemsSnapshot> visibleNavigation_ =
        std::make_shared<const BrowserDisplayedItemsSnapshot>();
    // The displayed revision and selection generation at which every selected item was displayed.
    std::optional<std::pair<std::int64_t, std::int64_t>> selectionKnownDisplayed_;
    std::optional<DisplayedListKey> prunedDisplayedList_;
};

} // namespace pondlark
