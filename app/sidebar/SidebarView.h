// The sidebar of a catalog window: one widget that lives as long as the window, takes the window's
// inputs on every evaluation and keeps its own state between them: collapsed sections, the built
// sections and their key, the folder tree with its find draft, and the row a drag hovers over.
// Every command leaves through the window's actions; the sidebar edits nothing itself.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "items/ImplicitlyShared.h"
#include "sidebar/FolderNavigationState.h"
#include "sidebar/SidebarFacetBuildGate.h"
#include "sidebar/SidebarRowModel.h"
#include "sidebar/SidebarViewHost.h"
#endif

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>

class QLabel;
class QListView;
class QDropEvent;
class QMenu;
class QThreadPool;

namespace pondlark {

class SidebarFolderTools;
class SidebarListView;
class SidebarRowDelegate;
class UserDefaults;

class SidebarView : public QWidget, public SidebarViewHost {
    Q_OBJECT

public:
    // defaults: the settings the collapsed folders are kept in (the shared ones when none);
    // buildPool: where section builds run (the build gate's own thread when none).
    explicit SidebarView(UserDefaults *defaults = nullptr, QThreadPool *buildPool = nullptr,
                         QWidget *parent = nullptr);
    ~SidebarView() override;

    using QWidget::show;
    QWidget *widget() override { return this; }
    void show(const SidebarViewInputs &inputs, const SidebarViewActions &actions) override;

    // Section collapse (kept in this window; the setting is read only when the sidebar appears).
    const std::unordered_set<SidebarFacetSectionID> &collapsedSections() const { return collapsedSections_; }
    void toggleSectionCollapsed(SidebarFacetSectionID id);

    // The folder tree and its tools.
    const FolderNavigationState &folderNavigation() const { return folders_; }
    const QString &folderFindDraft() const { return folderFindDraft_; }
    void setFolderFindDraft(const QString &draft);
    void applyFolderFilter();
    void clearFolderFilter();
    void collapseAllFolders();
    void revealSelectedImageFolder();
    void toggleFolderExpansion(const QString &path);
    void toggleFolderOnDoubleClick(const QString &path);
    const std::optional<QString> &folderScrollTarget() const { return folderScrollTarget_; }

    // The built sections and what is shown of them.
    const SidebarSectionsState &sections() const { return sections_; }
    SidebarSectionsCacheKey currentKey() const;
    SidebarSectionsDisplayState displayState() const { return sections_.displayState(currentKey()); }
    // The completion of a build, on the main thread: the sections of the key and session it was
    // requested for, and the folder tree over their folders with the user's wishes and filter kept.
    void applyBuiltSections(std::vector<SidebarFacetSection> sections, const SidebarSectionsCacheKey &key,
                            const std::optional<Uuid> &sessionID);
    const SidebarFolderCountCache &folderCountCache() const { return folderCountCache_; }

    // The Presentations section: what it lists, its header's commands and the drag hover.
    const std::vector<SavedSlideshow> &displayedPresentations() const { return displayedPresentations_; }
    // Opens a collapsed section, then starts a presentation from the selection, or from the visible
    // items when nothing is selected.
    void newPresentation();
    std::unique_ptr<QMenu> presentationOptionsMenu(QWidget *parent = nullptr) const;
    void setPresentationDropTargeted(bool targeted, const Uuid &slideshowID);
    const std::optional<Uuid> &targetedDropSlideshowID() const { return targetedDropSlideshowID_; }
    // The listed presentation of the identifier as last handed in; none when it is gone.
    const SavedSlideshow *listedPresentation(const Uuid &id) const;

    // Rows and their actions, as the list's clicks reach them.
    void activateFacetRow(const SidebarFacetRow &row);
    void toggleFileTypeVisibility(const QString &fileType);
    void setFacetDropTargeted(bool targeted, const SidebarFacet &facet);
    const std::optional<SidebarFacet> &targetedDropFacet() const { return targetedDropFacet_; }
    // The context menu of a list row; none for rows without one.
    std::unique_ptr<QMenu> menuForRow(int listRow, QWidget *parent = nullptr) const;

    // Whether a drag came from this program; tests stand in for the drag manager here.
    std::function<bool(const QDropEvent &)> dragStartedInThisProcess;

    QListView *list() const;
    SidebarRowModel &rowModel() const { return *model_; }
    SidebarRowDelegate &rowDelegate() const { return *delegate_; }
    SidebarFolderTools &folderTools() const { return *tools_; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class SidebarListView;

    struct Inputs {
        std::int64_t itemCount = 0;
        QStringList catalogSetPaths;
        QStringList catalogFolderPaths;
        std::int64_t sidebarRevision = 0;
        std::int64_t availabilityRevision = 0;
        std::optional<Uuid> catalogSessionID;
        std::optional<QString> catalogIdentityKey;
        bool facetsDeferred = false;
        std::int64_t selectedItemCount = 0;
        std::optional<QString> selectedImageFolderPath;
        bool includesItemsInSubfolders = true;
        SidebarFacet activeFacet;
        std::optional<Uuid> activeSlideshowID;
        QSet<QString> disabledFileTypes;
        SidebarFacetSet excludedFacets;
        QString collapsedSectionsPayload;
    };

    // The handlers of the sidebar's body.
    void restoreSidebarState();
    void resetFolderNavigationForSession();
    void saveCollapsedFolderPaths();
    void catalogIdentityKeyChanged();
    void requestSections(const SidebarSectionsCacheKey &key, const SidebarViewInputs &inputs);
    QSet<QString> loadPreferredCollapsedFolderPaths() const;
    // Saves when the user's collapse wishes changed since the revision given, then redraws.
    void folderStateChanged(std::int64_t revisionBefore);
    void scrollToFolderTarget(int attemptsLeft);

    // Rows: rebuilt when what exists changes, repainted when only their looks change.
    std::vector<SidebarListRow> buildRows() const;
    void refreshRows();
    void refreshLooks();
    void placeFolderTools(const QRect &rect);
    void placeFolderToolsAfterReset();
    void folderToolsHeightChanged();
    void rowClicked(int listRow, int part);
    void rowDoubleClicked(int listRow);
    void applyColors();

    const SidebarViewActions &actions() const;

    UserDefaults &defaults_;
    SidebarFacetBuildGate gate_;
    SidebarSectionsState sections_;
    std::int64_t sectionsVersion_ = 0;
    std::int64_t shownSectionsVersion_ = -1;
    SidebarFolderCountCache folderCountCache_;
    const std::unordered_map<QString, std::int64_t> *folderCounts_ = nullptr;
    std::int64_t shownCountVersion_ = -1;
    FolderNavigationState folders_;
    QString folderFindDraft_;
    std::optional<QString> folderScrollTarget_;
    std::unordered_set<SidebarFacetSectionID> collapsedSections_;
    std::optional<SidebarFacet> targetedDropFacet_;
    std::optional<Uuid> targetedDropSlideshowID_;
    // The presentations as handed in, to see whether they changed, and as listed.
    std::vector<SavedSlideshow> savedSlideshows_;
    std::vector<SavedSlideshow> displayedPresentations_;
    Inputs inputs_;
    // The missing originals, held as one shared value that is replaced only when it changes.
    ImplicitlyShared<std::unordered_set<Uuid>> missingOriginalItemIDs_;
    bool hasInputs_ = false;
    const SidebarViewActions *actions_ = nullptr;

    QLabel *title_;
    QWidget *divider_;
    SidebarListView *list_;
    SidebarRowModel *model_;
    SidebarRowDelegate *delegate_;
    SidebarFolderTools *tools_;
};

} // namespace pondlark
