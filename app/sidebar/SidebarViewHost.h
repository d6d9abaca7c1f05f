// The sidebar as a window hosts it: what the window hands the sidebar on every evaluation, and
// the one call that hands it over.
#pragma once

#include "browser/BrowserStateSnapshot.h"
#include "browser/SidebarFacet.h"
#include "items/BrowserItem.h"
#include "originals/SmartOriginalObservation.h"
#include "presentations/SavedSlideshow.h"
#include "records/Uuid.h"
#include "sidebar/SidebarViewActions.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QWidget;

namespace pondlark {

// What the sidebar shows. The collections point into the window's models and are valid during the
// call that hands them over; a view that keeps them copies them.
struct SidebarViewInputs {
    const std::vector<BrowserItem> *items = nullptr;
    std::int64_t itemsRevision = 0;
    // The items as the copy their owner hands its background work, for a build to share; none:
    // each build copies items.
    std::function<std::shared_ptr<const std::vector<BrowserItem>>()> itemsCopy;
    const QStringList *catalogSetPaths = nullptr;
    const QStringList *catalogFolderPaths = nullptr;
    std::shared_ptr<const std::unordered_set<Uuid>> missingOriginalItemIDs;
    const std::unordered_map<Uuid, SmartOriginalObservation> *originalObservations = nullptr;
    std::int64_t availabilityRevision = 0;
    const std::vector<SavedSlideshow> *savedSlideshows = nullptr;
    std::int64_t sidebarRevision = 0;
    Uuid catalogSessionID;
    // The saved catalog's path; none for an unsaved catalog.
    std::optional<QString> catalogIdentityKey;
    bool facetsDeferred = false;
    std::int64_t selectedItemCount = 0;
    std::unordered_set<Uuid> selectedItemIDs;
    std::optional<QString> selectedImageFolderPath;
    bool includesItemsInSubfolders = true;
    SidebarFacet activeFacet;
    std::optional<Uuid> activeSlideshowID;
    QSet<QString> disabledFileTypes;
    const SidebarFacetSet *excludedFacets = nullptr;
    // Comma-separated section identifiers, kept under "sidebarCollapsedSections".
    QString collapsedSectionsPayload;
};

// The sidebar as the region hosts it.
class SidebarViewHost {
public:
    virtual ~SidebarViewHost() = default;
    virtual QWidget *widget() = 0;
    // On every evaluation; the actions stay valid for as long as the region lives.
    virtual void show(const SidebarViewInputs &inputs, const SidebarViewActions &actions) = 0;
};

} // namespace pondlark
