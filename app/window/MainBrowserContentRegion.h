// The centre of a catalog window: the view of the displayed items for the browser's mode (the
// collection grid, the row grid, the list, or a presentation editor), the single-item view laid
// over it in media mode, the empty states, the selection action bar along its top edge, the drop
// target for files, the change observers, the Sync Selected sheet and the covers laid over it.
// It keeps only the drop highlight and the sync review; everything else it reads from the
// window's models, and every action of its views goes to one operation.
#pragma once

#ifndef Q_MOC_RUN
#include "browser/BrowserMetadataDateFormat.h"
#include "browser/BrowserMetadataField.h"
#include "window/ContentRegionOperations.h"
#include "window/MainBrowserContentViews.h"
#include "window/MainBrowserEventObserver.h"
#endif
#include "window/WindowRegion.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pondlark {

class BrowserEmptyStateView;
class CatalogOpeningPanel;
class MainWindowControllers;
class SelectionActionBar;
class UserDefaults;

class MainBrowserContentRegion : public WindowRegion {
    Q_OBJECT

public:
    static constexpr double gridPadding = 16;
    static constexpr double gridSpacing = 16;
    static constexpr double visibleAnchorUpdateInterval = 0.08;
    static constexpr int dropHighlightInset = 6;
    static constexpr int dropHighlightRadius = 6;
    static constexpr int dropHighlightLineWidth = 3;

    // The main window's view settings and the callbacks that store them.
    struct Settings {
        int thumbnailSize = 160;
        bool showsFileNames = true;
        std::vector<BrowserMetadataField> visibleMetadataFields;
        BrowserMetadataDateFormat metadataDateFormat;
        std::vector<HelperApplication> helperApps;
        std::optional<Uuid> browserScrollAnchorItemID;
        std::function<void(bool)> setShowsFileNames;
        std::function<void(const std::vector<BrowserMetadataField> &)> setVisibleBrowserMetadataFields;
        std::function<void(std::optional<Uuid>)> setBrowserScrollAnchorItemID;
    };

    MainBrowserContentRegion(MainWindowControllers &controllers, ContentRegionOperations operations,
                             MainBrowserContentViewFactory views, UserDefaults &defaults, QWidget *parent = nullptr);
    ~MainBrowserContentRegion() override;

    void setSettings(Settings settings);
    const Settings &settings() const { return settings_; }

    // What shows now, for the window and for tests.
    std::optional<ContentChildKind> childKind() const { return childKind_; }
    // The hosted view of the grid or list layer; none while its factory made nothing.
    ContentItemView *itemView() const;
    PresentationEditorView *presentationEditor() const;
    PreviewCenterHost *previewCenter() const { return previewCenter_; }
    QWidget *browserLayer() const { return browserLayer_; }
    QWidget *mediaLayer() const { return mediaLayer_; }
    BrowserEmptyStateView *noImagesState() const { return noImages_; }
    BrowserEmptyStateView *noMediaState() const { return noMedia_; }
    QWidget *noMediaBackground() const { return noMediaBackground_; }
    SelectionActionBar *actionBar() const { return actionBar_; }
    CatalogOpeningPanel *openingPanel() const { return openingPanel_; }
    QWidget *dropHighlight() const { return dropHighlight_; }
    bool isBrowserDropTargeted() const { return isBrowserDropTargeted_; }
    const std::optional<SelectedSyncReview> &selectedSyncReview() const { return selectedSyncReview_; }
    const ContentViewCallbacks &callbacks() const { return callbacks_; }

    // The region's drop: logged, local files imported, accepted when any arrived.
    bool performDrop(const QList<QUrl> &urls);
    // The action bar's "Sync Selected…".
    void syncSelected();

    // The value of "mediaGridEngine" that picks the row grid; anything else picks the collection grid.
    static constexpr const char *legacyEngineValue = "legacy";

protected:
    void evaluate() override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The empty grid's texts: no catalog yet, no missing original, or a view that shows none.
    void showWhyNothingShows();
    void buildCallbacks();
    void setDropTargeted(bool targeted);
    void applyColors();
    void showChild(std::optional<ContentChildKind> kind);
    ContentItemViewInputs itemViewInputs(ContentChildKind kind, const BrowserDisplayedItemsSnapshot &snapshot,
                                         bool isInteractive);
    PresentationEditorInputs editorInputs(ContentChildKind kind, const SavedSlideshow &slideshow, bool isInteractive);
    void evaluateMediaLayer(const BrowserDisplayedItemsSnapshot &snapshot);
    void evaluateActionBar(const BrowserDisplayedItemsSnapshot &snapshot);
    std::shared_ptr<const std::unordered_set<Uuid>> originalAccessibility(const BrowserDisplayedItemsSnapshot &snapshot);
    QList<Uuid> onlyShownItem() const;

    MainWindowControllers &controllers_;
    ContentRegionOperations operations_;
    MainBrowserContentViewFactory views_;
    UserDefaults &defaults_;
    Settings settings_;
    ContentViewCallbacks callbacks_;
    MainBrowserEventObserver observer_;

    QWidget *layers_ = nullptr;
    QWidget *browserLayer_ = nullptr;
    QWidget *child_ = nullptr;
    std::optional<ContentChildKind> childKind_;
    QWidget *noImagesHolder_ = nullptr;
    BrowserEmptyStateView *noImages_ = nullptr;
    QWidget *mediaLayer_ = nullptr;
    QWidget *noMediaBackground_ = nullptr;
    BrowserEmptyStateView *noMedia_ = nullptr;
    PreviewCenterHost *previewCenter_ = nullptr;
    std::optional<BrowserItem> shownMediaItem_;
    std::vector<PresentationBrowserItem> presentationRows_;
    QWidget *dropHighlight_ = nullptr;
    SelectionActionBar *actionBar_ = nullptr;
    QWidget *smartResultsCover_ = nullptr;
    CatalogOpeningPanel *openingPanel_ = nullptr;

    bool isBrowserDropTargeted_ = false;
    std::optional<SelectedSyncReview> selectedSyncReview_;

    // The accessible originals of the displayed items, kept while nothing they depend on moves.
    struct AccessibilityKey {
        std::int64_t snapshotRevision = -1;
        std::int64_t missingRevision = -1;
        std::int64_t availabilityRevision = -1;
        Uuid sessionID;
        friend bool operator==(const AccessibilityKey &, const AccessibilityKey &) = default;
    };
    std::optional<AccessibilityKey> accessibilityKey_;
    std::shared_ptr<const std::unordered_set<Uuid>> accessibility_;
};

} // namespace pondlark
