// The toolbar strip of a catalog window: it hosts the toolbar, computes every enabled state and
// text the toolbar shows from the window's models, binds its controls to the browser model and
// turns its buttons into operations of the window. It owns what the toolbar opens: the window's one
// Compare Images window and the image-family review.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "families/ImageComparisonState.h"
#include "items/BrowserItem.h"
#include "records/Uuid.h"
#include "window/DocumentBuildProgress.h"
#include "window/PondlarkToolbar.h"
#endif

#include "window/WindowRegion.h"

#include <QList>
#include <QUrl>

#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

namespace pondlark {

class CatalogBrowserModel;
class CatalogDocumentController;
class ImageComparisonWindowPresenter;
class UndoManager;
class WindowStatusModel;

// The comparison of the two selected items, when both are displayed images; its candidates are the
// displayed images in display order, by their catalog item identifiers.
std::optional<ImageComparisonState> imageComparisonStateForSelection(const std::vector<BrowserItem> &displayedItems,
                                                                     const std::unordered_set<Uuid> &selection,
                                                                     const std::optional<Uuid> &focusedID);

// The items an image-family review covers; a fresh identifier for every opening.
struct FamilyReviewScope {
    Uuid id;
    std::unordered_set<Uuid> itemIDs;
};

// The window's side of the toolbar: its settings, and the operations behind its buttons. Empty
// operations do nothing, or run the ones the window's controllers have.
struct ToolbarRegionOperations {
    bool isMetadataVisible = true;
    bool isSidebarVisible = true;
    qint64 thumbnailSize = 200;
    std::function<void(qint64)> onThumbnailSizeChange;
    std::function<void()> onToggleMetadata;
    std::function<void()> onToggleSidebar;
    std::function<void()> onSearchSubmitted;
    std::function<void(bool)> onSearchFocusChange;

    std::function<void()> chooseIViewCatalog;
    // Asks for the files to import, on a panel attached to the window.
    std::function<void()> chooseMediaToImport;
    std::function<void()> saveCatalog;
    std::function<void()> runPresentation;
    std::function<void()> locateMissingOriginals;
    std::function<void(int degrees)> rotateSelected;
    std::function<void(bool horizontal)> flipSelected;
    std::function<void()> resetOrientation;
    // The comparison window's content for a comparison; none leaves it empty.
    std::function<QWidget *(const ImageComparisonState &, UndoManager *)> makeComparisonView;
    UndoManager *undoManager = nullptr;
    // Shows the family review of the scope; onClose ends it.
    std::function<void(const FamilyReviewScope &, std::function<void()> onClose)> presentFamilyReview;
};

class MainToolbarRegion : public WindowRegion {
    Q_OBJECT

public:
    MainToolbarRegion(CatalogBrowserModel &browser, CatalogDocumentController &document,
                      WindowStatusModel &status, DocumentBuildProgressSource builds,
                      ToolbarRegionOperations operations, QWidget *parent = nullptr);
    ~MainToolbarRegion() override;

    // The main window's panel and size settings, as they change.
    void setPanelVisibility(bool isMetadataVisible, bool isSidebarVisible);
    void setThumbnailSize(qint64 size);

    ToolbarInputs currentInputs();
    std::optional<ImageComparisonState> comparisonState();
    // Whether comparisonState would give one, without listing the candidates.
    bool canCompare();
    void openComparison();
    void openFamilyReview();
    const std::optional<FamilyReviewScope> &familyReviewScope() const { return familyReviewScope_; }
    PondlarkToolbar *toolbar() const { return toolbar_; }
    ImageComparisonWindowPresenter &comparisonWindow() const { return *comparisonWindow_; }

protected:
    void evaluate() override;

private:
    ToolbarActions makeActions();

    CatalogBrowserModel &browser_;
    CatalogDocumentController &document_;
    WindowStatusModel &status_;
    DocumentBuildProgressSource builds_;
    ToolbarRegionOperations operations_;
    PondlarkToolbar *toolbar_ = nullptr;
    ImageComparisonWindowPresenter *comparisonWindow_ = nullptr;
    std::optional<FamilyReviewScope> familyReviewScope_;
    // The answer for a selection whose items the displayed index could not settle.
    struct CompareAnswer {
        std::int64_t displayedRevision = 0;
        // An import extends the displayed items without a new revision.
        std::size_t displayedCount = 0;
        std::unordered_set<Uuid> selection;
        bool canCompare = false;
    };
    std::optional<CompareAnswer> compareAnswer_;
};

} // namespace pondlark
