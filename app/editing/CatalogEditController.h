// A window's catalog edits: the objects they work on, and the handlers through which edits reach
// the window's presentations and its import.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "metadata/CommunityForensicsDetector.h"
#include "metadata/SelectedMetadataSync.h"
#include "records/AIOriginAssessment.h"
#include "records/CatalogSmartSet.h"
#include "records/Uuid.h"
#include "slideshow/SlideshowAnnotationAction.h"
#endif

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_set>
#include <vector>

namespace pondlark {

struct BrowserItem;
struct CatalogDiskChange;
class CatalogBrowserModel;
class ItemClipboardCommands;
class ItemEditSnapshots;
class DistinctItemIDs;
class CatalogDocumentSession;
class CatalogUndoCoordinator;
class WindowStatusModel;

class CatalogEditController : public QObject {
    Q_OBJECT

public:
    using ImportCompletion = std::function<void(std::vector<BrowserItem>)>;

    CatalogEditController(CatalogBrowserModel &browser, WindowStatusModel &status, CatalogUndoCoordinator &undo,
                          std::shared_ptr<CatalogDocumentSession> session);
    ~CatalogEditController() override;

    CatalogBrowserModel &browser;
    WindowStatusModel &status;
    CatalogUndoCoordinator &undo;
    std::shared_ptr<CatalogDocumentSession> session;

    std::function<void(const QList<Uuid> &itemIDs)> removeItemIDsFromActiveSlideshowHandler =
        [](const QList<Uuid> &) {};
    std::function<void(const QList<QUrl> &urls, ImportCompletion completion)> importCopiedFileURLsHandler =
        [](const QList<QUrl> &, ImportCompletion) {};
    // Told of every command that moved originals on disk, so that a saved catalog's package agrees
    // with the disk before the command returns (CatalogDiskChangeRows).
    std::function<void(const CatalogDiskChange &)> recordDiskChangeHandler = [](const CatalogDiskChange &) {};

    // The edit every field command of the selection runs: the change on each selected item of
    // the session, in one write of the session's items (one revision, one commit), each item
    // marked changed unless marksChanged is false, one undo step under the action name and one
    // catalog-changed call. Returns how many items it changed; with none selected, nothing
    // happens at all.
    std::int64_t applySelectionEdit(const std::function<void(BrowserItem &)> &change, const QString &actionName,
                                    bool marksChanged = true);
    // The write, marks, undo step and hook of one edit of the items at the session positions,
    // changed in the order given; every position passed counts as edited, so callers pass only
    // those the change alters.
    std::int64_t editItems(const std::vector<std::size_t> &indexes, const std::function<void(BrowserItem &)> &change,
                           const QString &actionName, bool marksChanged);
    // The undo and redo of every such edit: registers its own inverse first (when any item is
    // still there), then puts the kept fields back and says "Restored <n> item<s>".
    void restoreItemSnapshots(const std::shared_ptr<const ItemEditSnapshots> &snapshots, const QString &actionName);
    // Stamps the item at the session position as changed; a position outside the items does nothing.
    void markItemChanged(std::int64_t itemIndex);
    // The same for many items in one write of the items.
    void markItemsChanged(const std::vector<std::int64_t> &itemIndexes);
    // Adds the normalised set path and the sets it is nested in to the catalog's set list, unless
    // an entry equal ignoring case is there, then keeps the list in natural order.
    void addCatalogSetLibraryPath(const QString &path);
    // Adds the standardized folder paths not yet listed (ignoring case) and keeps the list sorted.
    void addCatalogFolderLibraryURLs(const QStringList &paths);
    // While the window works, says "Wait for the current operation to finish before <activity>"
    // and returns true: the command then does nothing.
    bool refusesWhileWorking(const QString &activity);

    // Field edits of the selection, each one undo step.
    void setRating(int rating);
    void setKeywords(const QStringList &keywords);
    void setHierarchicalKeywords(const QStringList &keywords);
    // Normalised, later duplicates ignoring case dropped, in natural order, each added to the
    // catalog's set list with the sets it is nested in.
    void setCatalogSets(const QStringList &paths);
    void setAIOriginOverride(std::optional<AIOriginAssessment::Kind> kind);
    // The label of the given items (drops, imports): a colour when the text names one. Returns
    // whether any item changed.
    bool assignLabel(const QList<Uuid> &itemIDs, const QString &labelText);
    void rateComparisonCandidate(int rating, const Uuid &itemID);
    // A rating or label key pressed during playback, for the item shown.
    void applyAnnotation(const Uuid &itemID, const SlideshowAnnotationAction &action);

    // Orientation of the selection, without marking the items changed: the originals stay as they are.
    enum class FlipAxis { horizontal, vertical };
    // A signed quarter turn: -90 rotates left, 90 right.
    void rotateSelected(int degrees);
    void flipSelected(FlipAxis axis);
    void resetOrientation();
    // Playback's report of a slide's orientation: no undo, no mark, no status.
    void updateItemOrientation(const Uuid &itemID, int rotationDegrees, bool flippedHorizontally,
                               bool flippedVertically);

    // Delete's modes: only the catalog entries, the available originals to the Trash with their
    // entries, or asking which (the Delete key; it also offers removal from a narrowed view).
    static constexpr int deleteModeEntriesOnly = 0;
    static constexpr int deleteModeTrash = 1;
    static constexpr int deleteModeKeyboard = 2;
    // Asks as the mode says, then deletes (ItemDeleteCommands).
    void deleteSelectedItems(const QList<Uuid> &itemIDs, int mode);
    // Copy Pathname and Copy Image, with the state of the running image copy.
    ItemClipboardCommands &itemClipboard() { return *itemClipboard_; }
    const ItemClipboardCommands &itemClipboard() const { return *itemClipboard_; }
    // Drops a running image copy: the window's catalog is replaced or the window closes.
    void cancelImageCopy();

    // The one way items leave the session: removes the items at the storage positions (others
    // and repeats ignored) in one write, hands the selection, focus and preview on to items that
    // stay, and with registersUndo registers one undo step under the action name that puts them
    // back where they were. Publishes no status; returns how many went.
    std::int64_t removeItemsWithUndo(const std::vector<std::size_t> &indexes, const QString &actionName,
                                     bool registersUndo);
    struct RemovedCatalogItem;
    // Puts back the records whose items are not in the session, at their former positions, and
    // selects them; with registersRedo, the redo removes them again.
    void restoreCatalogItems(const std::vector<RemovedCatalogItem> &records, const QString &actionName,
                             bool registersRedo);
    void removeItemIDsAgain(const std::vector<Uuid> &ids, const QString &actionName);

    // Catalog sets: New, New Child, Rename, moving under another set and Delete, each asked for
    // or confirmed in an alert and without undo. The move returns whether it moved.
    void newCatalogSet(const std::optional<QString> &parentPath);
    void renameCatalogSet(const QString &path);
    bool moveCatalogSet(const QString &path, const QString &destinationPath);
    void deleteCatalogSet(const QString &path);
    // Whether moving the tree of the old path to the new one lands a set on a known set outside it.
    bool catalogSetPathChangeCollides(const QString &oldPath, const QString &newPath) const;
    // Carries the change through the set list, every item's sets and manual order, the active and
    // the excluded facets, in one write of the items; no checks of its own.
    void applyCatalogSetPathChange(const QString &oldPath, const QString &newPath);

    // Membership. The items join after every position the set's tree holds, in session order, in
    // one write; returns how many joined. The path is listed even when none does.
    std::int64_t insertItemsIntoCatalogSet(const QList<Uuid> &itemIDs, const QString &path);
    // The same, timed for the diagnostics: drops and the import call it.
    std::int64_t addSelectedItemsToCatalogSet(const QList<Uuid> &itemIDs, const QString &path);
    void addItemsToCatalogSet(const QList<Uuid> &itemIDs, const QString &path);
    void addSelectionToCatalogSet(const QString &path);
    void removeSelectionFromCatalogSet(const QString &path);

    // Remove from the current view: from the open presentation, the facet's value (undoable), a
    // catalog set (returns how many left it) or, in any other view, hiding.
    void removeSelectedFromCurrentView(const QList<Uuid> &itemIDs);
    std::int64_t removeItemsFromView(const QList<Uuid> &itemIDs, const QString &path);
    void hideFromCurrentView(const std::unordered_set<Uuid> &itemIDs);

    // The commands of the window's menus. Those whose edits are not built yet change nothing; the
    // ones whose contracts name a refusal give it.
    // Which groups of those commands do their work. Every menu item, button and record flag of a
    // group that does not is disabled, and a key bound to it is left to whoever else takes it.
    struct Built {
        // The field edits: rating, label, keywords, hierarchy, sets, AI origin, notes.
        static constexpr bool rating = true;
        // deleteSelectedItems: removal from the catalog, with or without the originals.
        static constexpr bool removal = true;
        // Paste Items Into Folder.
        static constexpr bool paste = true;
        // Rotation, flips and orientation reset in the catalog.
        static constexpr bool orientation = true;
        // Auto-Rotate and writing rotation to originals.
        static constexpr bool orientationMaintenance = false;
        // Reveal in the file manager, open, open with the helper application.
        static constexpr bool originalFileActions = true;
        static constexpr bool metadataExtraction = true;
        // Reading and writing sidecars, and their conflicts.
        static constexpr bool sidecars = true;
        static constexpr bool aiOriginEstimate = true;
        // New and Edit Smart Set: they open the editor sheet of the sidebar's smart-set section.
        static constexpr bool smartSetEditor = true;
        // Delete Smart Set, and keeping the shown results as a catalog set.
        static constexpr bool smartSetDefinitions = true;
    };
    // Present while an Auto-Rotate scan or an AI-origin estimate runs; setting one announces it.
    const std::shared_ptr<std::stop_source> &autoRotateTask() const { return autoRotateTask_; }
    void setAutoRotateTask(std::shared_ptr<std::stop_source> task);
    const std::shared_ptr<std::stop_source> &communityForensicsTask() const { return communityForensicsTask_; }
    void setCommunityForensicsTask(std::shared_ptr<std::stop_source> task);
    // Whether the program carries the classifier; without it the estimate cannot run.
    std::function<bool()> isCommunityForensicsModelAvailable = [] { return CommunityForensicsDetector::isModelAvailable(); };
    // Loads the classifier on the estimate's worker; none, or a throw, when it cannot be loaded.
    std::function<std::optional<CommunityForensicsDetector>()> loadCommunityForensicsDetector = [] {
        return CommunityForensicsDetector::fromBundle();
    };

    // The items whose identifiers are on the clipboard, copied into the sidebar's folder and
    // imported (FolderFileCommands).
    void pasteItemsIntoFolder();
    // The active facet is a folder, the window is idle and the clipboard carries item identifiers
    // (a flag kept current as the clipboard changes, never read from it here).
    bool canPasteItemsIntoFolder() const;
    bool clipboardHoldsItemIDs() const { return clipboardHoldsItemIDs_; }
    void setClipboardHoldsItemIDs(bool holds);
    // The selected item resolves, has a file location and its original is available.
    bool hasAvailableSelectedOriginal() const;
    // The selected item's original shown in the file manager, or opened with its application.
    void revealInFinder();
    void openSelectedOriginal();
    // Open With for the selection: the originals of the selected items, or of the one selected
    // item, with an application the user picks.
    void openWithHelperApplication();
    // Reads the embedded metadata of the selected originals again, of all with none selected.
    void extractMetadata();
    // The sidecar commands (SidecarCommands) over the selection, or every item when none is selected.
    void readSidecars();
    void writeSidecars();
    void showMetadataConflicts();
    // Sync Selected's apply for the review window: true when applied; the window status says
    // which way it went.
    bool applySelectedMetadataSync(const SelectedMetadataSync::Review &review,
                                   const SelectedMetadataSync::Fields &fields);
    void runCommunityForensicsEstimate();
    void cancelCommunityForensicsEstimate();
    bool canEstimateAIOrigin() const;
    void runAutoRotate() {}
    void stopAutoRotate();
    void writeRotationToOriginals() {}
    // The smart set of the active sidebar facet while the session still holds it.
    std::optional<CatalogSmartSet> selectedSmartSet() const;
    // The smart-set editor: the definition it edits (none while closed) and the catalog it was
    // opened for, so that an editor left open over another catalog writes nothing.
    const std::optional<CatalogSmartSet> &smartEditorDraft() const { return smartEditorDraft_; }
    const Uuid &smartEditorSessionID() const { return smartEditorSessionID_; }
    // Opens the editor on the set, or on a new empty draft; the editor closes with none.
    void beginSmartSetEditing(std::optional<CatalogSmartSet> smartSet);
    void endSmartSetEditing();
    // The editor's save: throws SmartCatalogSetEditing::Invalid with the text the editor shows;
    // otherwise stores the definition as one undo step and shows it.
    void showSmartSet(const CatalogSmartSet &smartSet, const Uuid &sessionID);
    // Puts the replacement in place of the definition with the id (at the end when there is none),
    // or removes it, as one undo step "Edit Smart Set"; nothing for another catalog.
    void replaceSmartSet(const Uuid &smartSetID, const std::optional<CatalogSmartSet> &replacement,
                         const Uuid &sessionID);
    void deleteSmartSet(const CatalogSmartSet &smartSet);
    // Freezes the displayed items, in display order, into a new catalog set named in an alert.
    void saveResultsAsCatalogSet();
    // Adds the frozen set (or takes it away) with the opposite registered for undo; returns how
    // many of the items are in the catalog.
    std::size_t applySavedResultsSet(const QString &path, std::shared_ptr<const DistinctItemIDs> itemIDs,
                                     const QStringList &newPaths, bool adds, const Uuid &sessionID);

Q_SIGNALS:
    // Before a change of the state the window's commands read.
    void objectWillChange();
    // The smart-set editor opened, closed or took another definition.
    void smartEditorDraftChanged();

public:
    // Registers the handler as the inverse of the current edit under the action name; it runs only
    // while the window still shows the catalog it was registered for.
    void registerUndoForCatalog(const QString &actionName, std::function<void(CatalogEditController &)> handler);

private:
    void followClipboard();
    void registerRestore(std::shared_ptr<const ItemEditSnapshots> snapshots, const QString &actionName);
    void refreshSearchTexts(const ItemEditSnapshots &changes, const std::vector<std::size_t> &positions);
    // "<verb> <title>: <orientation>" for one item, else "<verb> <n> items".
    QString orientationStatusText(const QString &verb, const std::vector<std::size_t> &indexes) const;
    void orientSelected(const std::function<void(BrowserItem &)> &change, const QString &actionName,
                        const QString &verb, const QString &refusal);

    std::unique_ptr<ItemClipboardCommands> itemClipboard_;
    // The removal of a facet's value from items (a label, a rating, a keyword...) as one undo
    // step; selected items without the value are hidden instead when none carries it.
    void removeFacetValue(const std::unordered_set<Uuid> &itemIDs, const QString &actionName,
                          const QString &viewDescription, const std::function<bool(BrowserItem &)> &mutation);
    void replaceSmartSetAt(const Uuid &smartSetID, const std::optional<CatalogSmartSet> &replacement,
                           const Uuid &sessionID, std::optional<std::size_t> placeWhenAbsent);
    void createCatalogSet(const QString &path);
    void renameCatalogSetTo(const QString &path, const QString &typed);
    void deleteCatalogSetNow(const QString &path);
    // A known path (the window's derived list) that is the same set as the path.
    bool isKnownCatalogSet(const QString &path) const;
    // The normal form of a known set; otherwise none, having said that the set no longer exists
    // (silent for a path that names no set).
    std::optional<QString> existingCatalogSet(const QString &path);
    std::size_t writeSavedResultsSet(const QString &path, const DistinctItemIDs &itemIDs, const QStringList &newPaths,
                                     bool adds);
    void saveResultsNamed(const QString &typed, std::shared_ptr<const DistinctItemIDs> frozen);

    std::optional<CatalogSmartSet> smartEditorDraft_;
    Uuid smartEditorSessionID_;
    std::shared_ptr<std::stop_source> autoRotateTask_;
    std::shared_ptr<std::stop_source> communityForensicsTask_;
    bool clipboardHoldsItemIDs_ = false;
};

} // namespace pondlark
