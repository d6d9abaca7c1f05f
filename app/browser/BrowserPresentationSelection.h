// The selection among a presentation's entries while the browser shows one, its rows and the
// item the browser returns to when leaving it. One part of CatalogBrowserModel, which owns it;
// main thread only.
#pragma once

#include "browser/BrowserModelPart.h"
#include "browser/MatrixNavigationCell.h"
#include "presentations/PresentationBrowserItem.h"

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

class BrowserPresentationSelection : public BrowserModelPart {
    // The model starts, resets and ends the part it owns.
    friend class CatalogBrowserModel;
    // Keyboard navigation moves the entry selection along with the items.
    friend class BrowserSelection;

public:
    // MARK: presentation entry selection and rows
    struct PresentationRows {
        // A struct returned by value carries the rows and the count together, so a caller cannot
        // pair the rows of one slideshow with the count of another.
        std::vector<PresentationBrowserItem> rows;
        std::int64_t missingCount = 0;
    };
    // One set of rows stored beside the session, items revision and slideshow it belongs to. The
    // slideshow is held by value, so a later edit to the caller's object does not reach the copy
    // kept here.
    struct PresentationRowsCache {
        Uuid sessionID;
        std::int64_t itemsRevision = 0;
        SavedSlideshow slideshow;
        // Shared and const: whoever holds this pointer keeps its rows alive and unchanged even
        // after the cache entry is replaced.
        std::shared_ptr<const PresentationRows> rows;
    };
    explicit BrowserPresentationSelection(CatalogBrowserModel &model);
    void setSavedSlideshowReturnItemID(std::optional<Uuid> id) { assign(savedSlideshowReturnItemID_, std::move(id)); }
    // Gives the caller rows of its own, whereas sharedPresentationRows hands out a pointer that
    // several holders can keep without copying the vector.
    PresentationRows presentationBrowserItems(const SavedSlideshow &slideshow) const;
    std::unordered_set<Uuid> activeSlideshowItemIDs() const;
    std::optional<SavedSlideshowItem> presentationEntryForItem(const Uuid &itemID) const;
    std::unordered_set<Uuid> effectiveSelectedPresentationEntryIDs() const;
    void selectPresentationEntry(const PresentationBrowserItem *row);
    void clearPresentationSelection();
    bool selectionIsInActivePresentation() const;
    void rememberSavedSlideshowReturnItem();
    void returnFromSavedSlideshow();
    // These getters return references to the fields themselves, so a kept reference shows later
    // changes. Copy the value first if it must outlast a call to a setter.
    const std::optional<Uuid> &selectedPresentationEntryID() const { return selectedPresentationEntryID_; }
    const std::unordered_set<Uuid> &selectedPresentationEntryIDs() const { return selectedPresentationEntryIDs_; }
    const std::optional<Uuid> &presentationSelectionAnchorEntryID() const
    {
        return presentationSelectionAnchorEntryID_;
    }
    const std::optional<Uuid> &presentationScrollTargetEntryID() const { return presentationScrollTargetEntryID_; }
    const std::optional<Uuid> &presentationScrollAnchorEntryID() const { return presentationScrollAnchorEntryID_; }
    void setPresentationScrollAnchorEntryID(std::optional<Uuid> id);
    // The presentation views' bindings.
    void setSelectedPresentationEntryID(std::optional<Uuid> id) { assign(selectedPresentationEntryID_, std::move(id)); }
    // Replaces the set alone. The single selected entry and the anchor have setters of their own,
    // and none of these touches another field, so a caller that needs the three to agree must set
    // each of them.
    void setSelectedPresentationEntryIDs(std::unordered_set<Uuid> ids)
    {
        assign(selectedPresentationEntryIDs_, std::move(ids));
    }
    void setPresentationSelectionAnchorEntryID(std::optional<Uuid> id)
    {
        assign(presentationSelectionAnchorEntryID_, std::move(id));
    }
    void setPresentationScrollTargetEntryID(std::optional<Uuid> id)
    {
        assign(presentationScrollTargetEntryID_, std::move(id));
    }
    const std::optional<Uuid> &savedSlideshowReturnItemID() const { return savedSlideshowReturnItemID_; }
    void navigateToPresentationEntry(const PresentationBrowserItem &row,
                                     const std::vector<PresentationBrowserItem> &rows, bool extend);
    void extendPresentationSelection(const PresentationBrowserItem &target,
                                     const std::vector<PresentationBrowserItem> &rows);
    // Static, so the cells come from the slideshow and rows passed in and cannot depend on the
    // current selection.
    static std::vector<MatrixNavigationCell> presentationMatrixCells(const SavedSlideshow &slideshow,
                                                                     const std::vector<PresentationBrowserItem> &rows);
    void selectEntriesOfRows(const std::vector<PresentationBrowserItem> &rows,
                             const std::unordered_set<Uuid> &entryIDs);
    const PresentationBrowserItem *rowOfEntry(const std::vector<PresentationBrowserItem> &rows,
                                              const Uuid &entryID) const;
    std::shared_ptr<const PresentationRows> sharedPresentationRows(const SavedSlideshow &slideshow) const;

private:
    // Entry IDs and item IDs share the type Uuid, so the compiler will not catch a mix-up. An
    // empty optional means that there is no such entry.
    std::optional<Uuid> selectedPresentationEntryID_;
    std::unordered_set<Uuid> selectedPresentationEntryIDs_;
    std::optional<Uuid> presentationSelectionAnchorEntryID_;
    std::optional<Uuid> presentationScrollTargetEntryID_;
    std::optional<Uuid> presentationScrollAnchorEntryID_;
    std::optional<Uuid> savedSlideshowReturnItemID_;
    // Mutable so that const methods can fill it. It holds at most one entry, so rows stored for a
    // second slideshow push out those of the first.
    mutable std::optional<PresentationRowsCache> presentationRowsCache_;
};

} // namespace pondlark
