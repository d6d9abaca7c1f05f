// The left column of a catalog window: the smart-set section above the sidebar, fed from the
// window's models, with every sidebar action wired to one operation of the window. The region's
// own rules: the folder of the selected item (memoised), the choice of the active facet ("Missing
// Originals" clears the view with history and refreshes availability), hiding and showing a facet,
// the order actions of a presentation that may be gone, and drops onto a catalog set.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "browser/BrowserStateSnapshot.h"
#include "browser/SidebarFacet.h"
#include "items/BrowserItem.h"
#include "originals/SmartOriginalObservation.h"
#include "presentations/PresentationOrderExporter.h"
#include "presentations/SavedSlideshow.h"
#include "records/Uuid.h"
#include "sidebar/SidebarFacetSection.h"
#include "sidebar/SidebarViewActions.h"
#include "sidebar/SidebarViewHost.h"
#include "window/SelectedFolderPathCache.h"
#endif

#include "window/WindowRegion.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

class CatalogBrowserModel;
class CatalogDocumentController;
class UserDefaults;

// The window's operations behind the region's own rules; empty members do nothing.
struct SidebarRegionOperations {
    // The sidebar actions that go straight to an operation of the window's controllers.
    SidebarViewActions direct;
    std::function<void(bool includingFileSizes)> refreshOriginalAvailability;
    // None when no presentation of the session has the identifier.
    std::function<std::optional<PresentationOrderSource>(const Uuid &)> presentationOrder;
    std::function<void(const PresentationOrderSource &)> copyPresentationOrder;
    std::function<void(const PresentationOrderSource &)> exportPresentationOrderList;
    // The collection export of a presentation's items; false when there is nothing to export.
    std::function<bool(const Uuid &)> exportPresentationCatalog;
    // An import of files, into a normalised catalog set when one is given.
    std::function<void(const QList<QUrl> &, const std::optional<QString> &catalogSetPath)> importMedia;
    std::function<void(const QList<QUrl> &, const QString &label)> importMediaWithLabel;
    std::function<QStringList()> watchedFolderPaths;
    std::function<void()> cancelFolderSync;
    // Whether the window can show a sync's review; without one no sync can be offered.
    std::function<bool()> canSyncFolder;
};

// The facet choice of the sidebar. "Missing Originals" clears the view with a history entry and
// starts an availability refresh, reading file sizes too when the view is sorted by them.
void chooseSidebarFacet(CatalogBrowserModel &browser, const SidebarFacet &facet,
                        const std::function<void(bool includingFileSizes)> &refreshOriginalAvailability);
// Hides a shown facet or shows a hidden one, with a history entry; the smart set, file type,
// whole-catalog and last-import facets are never hidden.
void toggleExcludedSidebarFacet(CatalogBrowserModel &browser, const SidebarFacet &facet);
// Starts an import into the set; false, importing nothing, without files or without a set left
// after normalising its path.
bool importFilesIntoCatalogSet(const QList<QUrl> &urls, const QString &setPath,
                               const std::function<void(const QList<QUrl> &, const std::optional<QString> &)> &import);

class MainSidebarRegion : public WindowRegion {
    Q_OBJECT

public:
    static constexpr const char *collapsedSectionsKey = "sidebarCollapsedSections";
    static constexpr const char *defaultCollapsedSections = "dateFinder";
    static constexpr int smartSetsMaximumHeight = 240;

    // smartSets, sidebar: none leaves their place empty in the sidebar's colour.
    MainSidebarRegion(CatalogBrowserModel &browser, CatalogDocumentController &document,
                      SidebarRegionOperations operations, QWidget *smartSets,
                      std::unique_ptr<SidebarViewHost> sidebar, UserDefaults *defaults = nullptr,
                      QWidget *parent = nullptr);
    ~MainSidebarRegion() override;

    // The main window's subfolder setting and its writer.
    void setIncludesItemsInSubfolders(bool includes, std::function<void(bool)> write);
    // The opening cover, laid centred over the whole column.
    void setCover(QWidget *cover);

    SidebarViewInputs currentInputs();
    const SidebarViewActions &actions() const { return actions_; }
    SidebarViewHost *sidebar() const { return sidebar_.get(); }
    const SelectedFolderPathCache &selectedFolderCache() const { return selectedFolderCache_; }

protected:
    void evaluate() override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildActions();
    void runPresentationOrder(const Uuid &id, const std::function<void(const PresentationOrderSource &)> &action);
    void applyColors();
    UserDefaults &defaults() const;

    CatalogBrowserModel &browser_;
    CatalogDocumentController &document_;
    SidebarRegionOperations operations_;
    std::unique_ptr<SidebarViewHost> sidebar_;
    UserDefaults *defaults_;
    SidebarViewActions actions_;
    SelectedFolderPathCache selectedFolderCache_;
    bool includesItemsInSubfolders_ = true;
    std::function<void(bool)> writeIncludesItemsInSubfolders_;
    QWidget *cover_ = nullptr;
    QWidget *divider_ = nullptr;
};

} // namespace pondlark
