// The record through which the focused browser window hands its commands to the menu bar: the
// window's state that enables and checks the items, and the closures the items call. The two are
// kept apart, so that records compare by their state alone and a rebuild copies no closures.
#pragma once

#include "browser/BrowserViewMode.h"
#include "browser/SidebarFacetMatching.h"
#include "document/PondlarkWindowCommand.h"
#include "presentations/PresentationOrderMove.h"
#include "presentations/SavedSlideshow.h"
#include "preview/MediaImageZoom.h"
#include "records/Uuid.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace pondlark {

// A catalog's presentations as the menus list them: shared with the window that made the list,
// so an unchanged list costs one pointer comparison.
class SavedSlideshowList {
public:
    // Holds no vector; slideshows() then returns an empty one, so callers need no null check.
    SavedSlideshowList() = default;
    // Takes a share of the vector, not a copy of its elements; a null pointer is allowed and reads
    // as empty.
    explicit SavedSlideshowList(std::shared_ptr<const std::vector<SavedSlideshow>> slideshows)
        : slideshows_(std::move(slideshows))
    {
    }

    // The reference is good only while some owner keeps the vector alive, so hold the list as long
    // as the reference is used.
    const std::vector<SavedSlideshow> &slideshows() const;
    // Element by element, in order.
    friend bool operator==(const SavedSlideshowList &left, const SavedSlideshowList &right);

private:
    // The same pointer counts as the same content without a look at the elements. A changed list
    // therefore needs a new vector: editing one in place through a non-const pointer would leave
    // old and new records equal.
    std::shared_ptr<const std::vector<SavedSlideshow>> slideshows_;
};

// A set of presentation moves.
class PresentationOrderMoves {
public:
    PresentationOrderMoves() = default;
    // Order and repeats do not matter: each move only sets its own bit, so sets built from the
    // same moves in another order are equal.
    PresentationOrderMoves(std::initializer_list<PresentationOrderMove> moves)
    {
        for (const PresentationOrderMove move : moves)
            insert(move);
    }
    void insert(PresentationOrderMove move) { bits_ |= bit(move); }
    bool contains(PresentationOrderMove move) const { return (bits_ & bit(move)) != 0; }
    bool isEmpty() const { return bits_ == 0; }
    friend bool operator==(const PresentationOrderMoves &, const PresentationOrderMoves &) = default;

private:
    // One bit for each enumerator, by its numeric value: value 2 gives 1 << 2 = 4. Only values 0
    // to 7 fit. Value 8 would give 256, which the cast to eight bits turns into 0, so insert would
    // do nothing and contains would answer false.
    static std::uint8_t bit(PresentationOrderMove move) { return std::uint8_t(1u << static_cast<unsigned>(move)); }
    std::uint8_t bits_ = 0;
};

// A default record has every State flag off and a null actions pointer, so the pointer must be
// checked or set before an action is called. Copying a record copies the State and one shared
// pointer.
struct PondlarkCommandActions {
    // A snapshot by value: a later change in the window shows only once a new record is made.
    // Everything here takes part in the comparison, so a value that changes constantly would make
    // every new record differ from the last.
    struct State {
        bool canExportSelection = false;
        bool canSaveCatalog = false;
        bool canCloseCatalog = false;
        bool canOpenCatalogInCurrentWindow = false;
        bool canSelectAllVisibleItems = false;
        bool canDeleteSelectedItems = false;
        bool canPasteItems = false;
        bool showsFileNames = false;
        bool includesItemsInSubfolders = false;
        bool isMetadataInspectorVisible = false;
        SidePanelsVisibility sidePanelsVisibility{};
        SavedSlideshowList savedSlideshows{};
        // None is a state of its own and differs from any id.
        std::optional<Uuid> activeSavedSlideshowID{};
        bool canRemoveSelectedItemsFromActiveSlideshow = false;
        // A start time, not an elapsed one, so the State stays equal while the session runs; an
        // elapsed time has to be worked out from it by the reader.
        std::optional<QDateTime> presenterSessionStartedAt{};
        bool canExportCurrentOrder = false;
        bool canExportCurrentPresentationAsPowerPoint = false;
        bool canShuffleActiveSlideshowOrder = false;
        // One set in place of a flag for each move; empty means that no move is available.
        PresentationOrderMoves availablePresentationOrderMoves{};
        bool canRenameSelectedOriginals = false;
        bool canLocateMissingOriginals = false;
        bool canResetOriginalPaths = false;
        bool canRotateSelected = false;
        bool canUseBrowserState = false;
        bool canHideSelectedItems = false;
        bool canGoBackBrowserState = false;
        bool canGoForwardBrowserState = false;
        bool canFindSimilarImages = false;
        bool canUseSelectedFileAction = false;
        bool canExtractMetadata = false;
        bool canEstimateAIOriginExperimental = false;
        bool canCancelAIOriginEstimate = false;
        bool canSyncMetadata = false;
        bool canVerifyC2PA = false;
        bool c2paVerificationInProgress = false;
        bool canBackfillFileDates = false;
        bool canBuildCatalogThumbnailCache = false;
        bool canRebuildPresentationAssets = false;
        bool canBuildSemanticIndex = false;
        bool canEditSmartSet = false;
        bool canDeleteSmartSet = false;
        bool canSnapshotSmartResults = false;
        bool isAutoRotateRunning = false;
        bool canWriteRotationToOriginals = false;
        bool canZoomMediaImage = false;
        bool canActualSizeMediaImage = false;
        // The window's undo manager: whether each way has a step, and that step's name.
        bool canUndo = false;
        bool canRedo = false;
        // The names are compared too, so a new step with another name makes the records differ
        // even when both flags stay true.
        QString undoActionName{};
        QString redoActionName{};

        // Compares member by member in the order of declaration and stops at the first difference.
        // A new member joins by itself, but its type needs an operator== or this one is deleted
        // and comparing records no longer compiles.
        friend bool operator==(const State &, const State &) = default;
    };

    // Each closure starts empty, and calling an empty std::function throws std::bad_function_call,
    // so whoever makes the Actions must fill in each one that can be called. Records share them as
    // const: they can be called through the pointer but not replaced.
    struct Actions {
        // One of the two closures that answer with a bool, along with openCatalogIfAvailable; a
        // caller can tell from it whether to go on.
        std::function<bool()> newCatalog;
        std::function<void()> openSavedCatalog;
        std::function<void()> openIViewCatalog;
        std::function<void(const QUrl &)> openRecentCatalog;
        std::function<bool(const QUrl &)> openCatalogIfAvailable;
        std::function<void()> importImages;
        std::function<void()> saveCatalog;
        std::function<void()> saveCatalogAs;
        std::function<void()> exportCollection;
        std::function<void()> exportSelection;
        std::function<void()> exportMedia;
        std::function<void()> closeCatalog;
        // Hands a command back to the caller instead of returning nothing like most of the others;
        // the result may be none and must be checked before use. It is the same command type that
        // a window request carries at start-up.
        std::function<std::optional<PondlarkWindowCommandDispatcher::Command>()> sameCatalogWindowCommand;
        std::function<void()> selectAllVisibleItems;
        std::function<void()> deleteSelectedItems;
        std::function<void()> pasteItems;
        // The mode is an argument, so one closure serves every entry of a mode menu.
        std::function<void(BrowserViewMode)> setBrowserViewMode;
        // Takes the wanted value instead of flipping the current one, so a repeated call with the
        // same value asks for the same result. The current value is showsFileNames in State.
        std::function<void(bool)> setShowsFileNames;
        std::function<void(bool)> setIncludesItemsInSubfolders;
        std::function<void()> runSlideshow;
        std::function<void()> showSlideshowOptions;
        std::function<void()> createSlideshowFromSelection;
        std::function<void()> createSlideshowFromVisibleItems;
        std::function<void()> createMatrixSlideshowFromSelection;
        std::function<void()> createMatrixSlideshowFromVisibleItems;
        // The slideshow closures that take a Uuid get the id alone, not the entry from the menu's
        // list. That list is a snapshot, so the id may name a slideshow that has since been
        // removed.
        std::function<void(const Uuid &)> showSavedSlideshow;
        std::function<void(const Uuid &)> playSavedSlideshow;
        std::function<void(const Uuid &)> replaceSavedSlideshowWithSelection;
        std::function<void(const Uuid &)> replaceSavedSlideshowWithVisibleItems;
        std::function<void()> removeSelectedItemsFromActiveSlideshow;
        std::function<void()> endPresentation;
        std::function<void()> showPresenterControls;
        std::function<void()> copyCurrentOrderAsText;
        std::function<void()> exportCurrentOrderList;
        std::function<void()> exportCurrentPresentationAsPowerPoint;
        std::function<void()> shuffleActiveSlideshowOrder;
        // The moves on offer are in State's availablePresentationOrderMoves; this signature does
        // not itself restrict the argument to them.
        std::function<void(PresentationOrderMove)> moveSelectedPresentationEntries;
        std::function<void(const Uuid &)> duplicateSavedSlideshow;
        std::function<void(const Uuid &)> renameSavedSlideshow;
        std::function<void(const Uuid &)> setSavedSlideshowGroupPath;
        std::function<void(const Uuid &)> removeSavedSlideshow;
        std::function<void()> grantOriginalFolderAccess;
        std::function<void()> relinkOriginalFolder;
        std::function<void()> relinkOfflineOriginals;
        std::function<void()> renameSelectedOriginals;
        std::function<void()> rotateSelectedLeft;
        std::function<void()> rotateSelectedRight;
        std::function<void()> flipSelectedHorizontal;
        std::function<void()> flipSelectedVertical;
        std::function<void()> resetSelectedOrientation;
        // Takes no value, unlike setShowsFileNames, so calling it twice is not the same as calling
        // it once.
        std::function<void()> toggleMetadataInspector;
        std::function<void()> toggleSidePanels;
        std::function<void()> previousBrowserState;
        std::function<void()> nextBrowserState;
        std::function<void()> showAllItems;
        std::function<void()> showVisibleItems;
        std::function<void()> showHiddenItems;
        std::function<void()> showSelectedItems;
        std::function<void()> hideSelectedItems;
        std::function<void()> showRatedItems;
        std::function<void()> showLabeledItems;
        std::function<void()> findMissingItems;
        std::function<void()> removeMissingItems;
        std::function<void()> removeItemsInsideCatalogPackage;
        std::function<void()> findDuplicateItems;
        std::function<void()> findSimilarImages;
        std::function<void()> showMediaFile;
        std::function<void()> openSelectedMedia;
        std::function<void()> openSelectedMediaWithApplication;
        std::function<void()> extractMetadataForTargetItems;
        std::function<void()> estimateAIOriginExperimental;
        std::function<void()> cancelAIOriginEstimate;
        std::function<void()> verifyC2PA;
        std::function<void()> cancelC2PA;
        std::function<void()> readMetadataFromSidecars;
        std::function<void()> writeMetadataToSidecars;
        std::function<void()> showMetadataConflicts;
        std::function<void()> backfillFileDates;
        std::function<void()> buildCatalogThumbnailCache;
        std::function<void()> rebuildPresentationAssets;
        std::function<void()> buildSemanticIndex;
        std::function<void()> buildVisionTags;
        std::function<void()> clearSemanticIndexes;
        std::function<void()> rebuildAllSemanticIndexes;
        std::function<void()> newSmartSet;
        std::function<void()> editSmartSet;
        std::function<void()> deleteSmartSet;
        std::function<void()> snapshotSmartResults;
        std::function<void()> autoRotateSelected;
        std::function<void()> cancelAutoRotate;
        std::function<void()> writeRotationToOriginals;
        // One closure takes every zoom command, while State keeps separate flags for zooming and
        // for actual size.
        std::function<void(MediaImageZoomCommand)> zoomMediaImage;
        // The step is not passed along: the name in State is from when the record was made, and
        // the closure acts on whatever is current when it runs.
        std::function<void()> undo;
        std::function<void()> redo;
    };

    State state;
    // Made once per window; the closures hold the window's controllers.
    std::shared_ptr<const Actions> actions;

    // The actions are never compared.
    friend bool operator==(const PondlarkCommandActions &left, const PondlarkCommandActions &right)
    {
        // Equal records can still hold different actions, for instance from two windows in the
        // same state. Equality alone therefore does not tell whose closures a record carries.
        return left.state == right.state;
    }
};

} // namespace pondlark
