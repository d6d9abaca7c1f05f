// The live state of one open catalog as its windows show and edit it: items, presentations, sets,
// grants, saved location and the revision counters and commit signals its observers follow.
#pragma once

#include "database/CatalogRowDigest.h"
#include "items/BrowserItem.h"
#include "items/MetadataOverlay.h"
#include "items/SharedItemsCopy.h"
#include "originals/AdaptiveRelinkLearning.h"
#include "originals/OriginalFolderAccessGrant.h"
#include "originals/SmartOriginalObservation.h"
#include "presentations/SavedSlideshow.h"
#include "records/CatalogSmartSet.h"
#include "records/Uuid.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pondlark {

// Main thread only. Every write of an observable property emits objectWillChange before the value
// changes; a writer of a collection then emits that collection's commit signal once the write is
// whole, which objectWillChange cannot tell.
class CatalogDocumentSession : public QObject {
    Q_OBJECT

public:
    explicit CatalogDocumentSession(QObject *parent = nullptr);

    const Uuid &id() const { return id_; }

    const std::vector<BrowserItem> &items() const { return items_; }
    std::int64_t itemsRevision() const { return itemsRevision_; }
    // The items as they are now, for background work to read while the session moves on; work
    // started before the next change shares the copy.
    std::shared_ptr<const std::vector<BrowserItem>> itemsCopy() const
    {
        return itemsCopy_.of(items_, id_, itemsRevision_);
    }
    // The same copy only while some work holds it; none otherwise.
    std::shared_ptr<const std::vector<BrowserItem>> heldItemsCopy() const
    {
        return itemsCopy_.held(id_, itemsRevision_);
    }
    void setItems(std::vector<BrowserItem> items);
    // An in-place change of the items, announced exactly like a whole new array.
    template <class Change> void changeItems(Change &&change)
    {
        Q_EMIT objectWillChange();
        std::forward<Change>(change)(items_);
        finishItemsWrite();
    }
    bool suppressesItemsCommit() const { return suppressesItemsCommit_; }
    void setSuppressesItemsCommit(bool suppresses) { suppressesItemsCommit_ = suppresses; }

    AdaptiveRelinkLearning &adaptiveRelinkLearning() { return adaptiveRelinkLearning_; }

    const std::optional<QUrl> &savedCatalogURL() const { return savedCatalogURL_; }
    void setSavedCatalogURL(std::optional<QUrl> url);
    // The rows of a package's database as this session last read or saved them, which let the next
    // save in place write only what changed; empty for any other package. Not observable.
    CatalogRowDigest storedRows(const QUrl &packageURL) const;
    void setStoredRows(const QUrl &packageURL, CatalogRowDigest rows);
    bool hasUnsavedChanges() const { return hasUnsavedChanges_; }
    void setHasUnsavedChanges(bool hasUnsavedChanges);
    // Raised by every mark as unsaved, also by one that leaves changeRevision alone, so that a
    // save can tell whether anything was marked after it captured the count.
    std::int64_t unsavedChangeMarks() const { return unsavedChangeMarks_; }
    std::int64_t changeRevision() const { return changeRevision_; }
    void setChangeRevision(std::int64_t revision);
    const SlideshowSettings &slideshowSettings() const { return slideshowSettings_; }
    void setSlideshowSettings(SlideshowSettings settings);
    const std::vector<SavedSlideshow> &savedSlideshows() const { return savedSlideshows_; }
    void setSavedSlideshows(std::vector<SavedSlideshow> slideshows);
    // An in-place change of the presentations, announced and committed exactly like a whole new
    // list: a change of one presentation then costs that one, not a copy of every other.
    template <class Change> void changeSavedSlideshows(Change &&change)
    {
        Q_EMIT objectWillChange();
        std::forward<Change>(change)(savedSlideshows_);
        Q_EMIT savedSlideshowsDidCommit();
    }
    const std::vector<CatalogSmartSet> &smartSets() const { return smartSets_; }
    // Also raises smartSetsRevision, which the evaluation caches key on.
    void setSmartSets(std::vector<CatalogSmartSet> smartSets);
    std::uint64_t smartSetsRevision() const { return smartSetsRevision_; }
    const std::vector<OriginalFolderAccessGrant> &originalFolderAccessGrants() const { return grants_; }
    void setOriginalFolderAccessGrants(std::vector<OriginalFolderAccessGrant> grants);
    const QStringList &catalogSetLibrary() const { return catalogSetLibrary_; }
    void setCatalogSetLibrary(QStringList paths);
    const QStringList &catalogFolderLibrary() const { return catalogFolderLibrary_; }
    void setCatalogFolderLibrary(QStringList paths);

    // A whole write of one collection as every writer makes it: the value, its revision where it
    // has one, then its commit signal.
    void commitSmartSets(std::vector<CatalogSmartSet> smartSets);
    void commitSavedSlideshows(std::vector<SavedSlideshow> slideshows);
    void commitOriginalFolderAccessGrants(std::vector<OriginalFolderAccessGrant> grants);
    void commitCatalogSetLibrary(QStringList paths);
    void commitCatalogFolderLibrary(QStringList paths);

    std::vector<Uuid> &pendingWriteRotationJournalIDs() { return pendingWriteRotationJournalIDs_; }

    const std::unordered_map<Uuid, SmartOriginalObservation> &originalObservations() const
    {
        return originalObservations_;
    }
    std::int64_t availabilityRevision() const { return availabilityRevision_; }
    // Holds, for each given copy whose item still points at the same original, that the original
    // was found missing; copies of items changed since they were taken are dropped.
    void recordMissingOriginals(const std::vector<BrowserItem> &copies);
    std::unordered_set<Uuid> observedMissingOriginalItemIDs() const;
    // Replaces every observation with those of a finished availability check, raises
    // availabilityRevision and commits.
    void commitOriginalObservations(std::unordered_map<Uuid, SmartOriginalObservation> observations);

    MetadataOverlay &metadataOverlay() { return metadataOverlay_; }
    // Merges the overlay into items without metadata; raises itemsRevision but leaves the
    // itemsDidCommit to the caller. Returns the count of items that took metadata.
    std::int64_t applyMetadataOverlay();

    // Items, a saved location, sets, folders, presentations or smart sets; grants do not count.
    bool hasContent() const;

Q_SIGNALS:
    void objectWillChange();
    void itemsDidCommit();
    void smartSetsDidCommit();
    void availabilityDidCommit();
    void savedSlideshowsDidCommit();
    void catalogSetLibraryDidCommit();
    void catalogFolderLibraryDidCommit();
    void originalFolderAccessGrantsDidCommit();

private:
    void finishItemsWrite();

    Uuid id_;
    AdaptiveRelinkLearning adaptiveRelinkLearning_;
    std::int64_t itemsRevision_ = 0;
    std::vector<BrowserItem> items_;
    mutable SharedItemsCopy itemsCopy_;
    std::optional<QUrl> savedCatalogURL_;
    QUrl storedRowsURL_;
    CatalogRowDigest storedRows_;
    std::vector<Uuid> pendingWriteRotationJournalIDs_;
    bool hasUnsavedChanges_ = false;
    std::int64_t unsavedChangeMarks_ = 0;
    std::int64_t changeRevision_ = 0;
    SlideshowSettings slideshowSettings_;
    std::vector<SavedSlideshow> savedSlideshows_;
    std::vector<CatalogSmartSet> smartSets_;
    std::uint64_t smartSetsRevision_ = 0;
    std::unordered_map<Uuid, SmartOriginalObservation> originalObservations_;
    std::int64_t availabilityRevision_ = 0;
    std::vector<OriginalFolderAccessGrant> grants_;
    QStringList catalogSetLibrary_;
    QStringList catalogFolderLibrary_;
    bool suppressesItemsCommit_ = false;
    MetadataOverlay metadataOverlay_;
};

} // namespace pondlark
