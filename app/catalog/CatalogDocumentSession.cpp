// The session's writes in their fixed order of will-change, store and commit.
#include "catalog/CatalogDocumentSession.h"

namespace pondlark {

// Holds the session's state and announces its changes. Setters emit objectWillChange and then
// store, so a directly connected slot still reads the old value; the commit functions call the
// setter and then emit the collection's own signal, when the new value is in place. Where a
// collection has a revision counter, it is raised before the commit signal, so an observer can
// compare it at once. Findings about missing originals are kept beside the items, keyed by item
// id, and are checked against the item again when they are read.
CatalogDocumentSession::CatalogDocumentSession(QObject *parent) : QObject(parent), id_(Uuid::random()) {}

void CatalogDocumentSession::setItems(std::vector<BrowserItem> items)
{
    Q_EMIT objectWillChange();
    items_ = std::move(items);
    finishItemsWrite();
}

// Shared ending of setItems and changeItems. The learning and the revision are brought up to date
// before the signal, so its slots find both current. Suppression withholds the signal alone; the
// revision still rises.
void CatalogDocumentSession::finishItemsWrite()
{
    adaptiveRelinkLearning_.noteItemsChanged(items_);
    ++itemsRevision_;
    if (!suppressesItemsCommit_)
        Q_EMIT itemsDidCommit();
}

void CatalogDocumentSession::setSavedCatalogURL(std::optional<QUrl> url)
{
    Q_EMIT objectWillChange();
    savedCatalogURL_ = std::move(url);
}

CatalogRowDigest CatalogDocumentSession::storedRows(const QUrl &packageURL) const
{
    // Only for the very package they were read from: any other database would be written from a
    // comparison with rows it never held. A second spelling of the same place writes everything.
    return packageURL == storedRowsURL_ ? storedRows_ : CatalogRowDigest{};
}

void CatalogDocumentSession::setStoredRows(const QUrl &packageURL, CatalogRowDigest rows)
{
    // An empty digest also clears the location, so no package is left paired with rows that are
    // not there.
    storedRowsURL_ = rows.empty() ? QUrl() : packageURL;
    storedRows_ = std::move(rows);
}

void CatalogDocumentSession::setHasUnsavedChanges(bool hasUnsavedChanges)
{
    Q_EMIT objectWillChange();
    hasUnsavedChanges_ = hasUnsavedChanges;
    // Counts marks, not changes of the flag: marking twice in a row adds two, and clearing the
    // flag takes nothing back.
    if (hasUnsavedChanges)
        ++unsavedChangeMarks_;
}

void CatalogDocumentSession::setChangeRevision(std::int64_t revision)
{
    Q_EMIT objectWillChange();
    changeRevision_ = revision;
}

void CatalogDocumentSession::setSlideshowSettings(SlideshowSettings settings)
{
    Q_EMIT objectWillChange();
    slideshowSettings_ = std::move(settings);
}

void CatalogDocumentSession::setSavedSlideshows(std::vector<SavedSlideshow> slideshows)
{
    Q_EMIT objectWillChange();
    savedSlideshows_ = std::move(slideshows);
}

// Raises the revision but emits no commit signal; commitSmartSets adds that.
void CatalogDocumentSession::setSmartSets(std::vector<CatalogSmartSet> smartSets)
{
    Q_EMIT objectWillChange();
    smartSets_ = std::move(smartSets);
    ++smartSetsRevision_;
}

void CatalogDocumentSession::setOriginalFolderAccessGrants(std::vector<OriginalFolderAccessGrant> grants)
{
    Q_EMIT objectWillChange();
    grants_ = std::move(grants);
}

void CatalogDocumentSession::setCatalogSetLibrary(QStringList paths)
{
    Q_EMIT objectWillChange();
    catalogSetLibrary_ = std::move(paths);
}

void CatalogDocumentSession::setCatalogFolderLibrary(QStringList paths)
{
    Q_EMIT objectWillChange();
    catalogFolderLibrary_ = std::move(paths);
}

void CatalogDocumentSession::commitSmartSets(std::vector<CatalogSmartSet> smartSets)
{
    setSmartSets(std::move(smartSets));
    Q_EMIT smartSetsDidCommit();
}

void CatalogDocumentSession::commitSavedSlideshows(std::vector<SavedSlideshow> slideshows)
{
    setSavedSlideshows(std::move(slideshows));
    Q_EMIT savedSlideshowsDidCommit();
}

void CatalogDocumentSession::commitOriginalFolderAccessGrants(std::vector<OriginalFolderAccessGrant> grants)
{
    setOriginalFolderAccessGrants(std::move(grants));
    Q_EMIT originalFolderAccessGrantsDidCommit();
}

void CatalogDocumentSession::commitCatalogSetLibrary(QStringList paths)
{
    setCatalogSetLibrary(std::move(paths));
    Q_EMIT catalogSetLibraryDidCommit();
}

void CatalogDocumentSession::commitCatalogFolderLibrary(QStringList paths)
{
    setCatalogFolderLibrary(std::move(paths));
    Q_EMIT catalogFolderLibraryDidCommit();
}

std::int64_t CatalogDocumentSession::applyMetadataOverlay()
{
    // An empty overlay ends here with no signal and no new revision, so calling this before a save
    // costs nothing when no metadata waits.
    if (metadataOverlay_.empty())
        return 0;
    // Emptied before anything is announced: a slot of objectWillChange that calls back in finds
    // nothing to merge, and entries it adds stay for the next call instead of being lost.
    const MetadataOverlay overlay = std::exchange(metadataOverlay_, {});
    suppressesItemsCommit_ = true;
    Q_EMIT objectWillChange();
    const std::int64_t count = mergeMetadataOverlay(overlay, items_);
    // The steps of finishItemsWrite without its signal. The revision rises even if the merge took
    // nothing, when the count is 0.
    adaptiveRelinkLearning_.noteItemsChanged(items_);
    ++itemsRevision_;
    suppressesItemsCommit_ = false;
    return count;
}

bool CatalogDocumentSession::hasContent() const
{
    // A catalog whose items were all removed still counts while it has a saved location, so its
    // emptied state can be saved.
    return !items_.empty() || savedCatalogURL_.has_value() || !catalogSetLibrary_.isEmpty() ||
           !catalogFolderLibrary_.isEmpty() || !savedSlideshows_.empty() || !smartSets_.empty();
}

void CatalogDocumentSession::recordMissingOriginals(const std::vector<BrowserItem> &copies)
{
    if (copies.empty())
        return;
    std::unordered_map<Uuid, const BrowserItem *> copiesByID;
    // Points into the caller's copies, which is enough for this call. If an id occurs twice, the
    // first copy stands.
    for (const BrowserItem &copy : copies)
        copiesByID.emplace(copy.id, &copy);
    // Worked on as a copy and put in place only if something changed. Given three copies, one of
    // an item relinked since, one already known offline and one new finding, a single observation
    // is written and the revision goes from, say, 4 to 5.
    auto observations = originalObservations_;
    bool changed = false;
    for (const BrowserItem &item : items_) {
        const auto found = copiesByID.find(item.id);
        if (found == copiesByID.end())
            continue;
        const BrowserItem &copy = *found->second;
        // A finding about an item that was relinked, re-resolved or edited since the copy was
        // taken says nothing about the item as it is now.
        if (item.fileURL != copy.fileURL || item.originalStatus != copy.originalStatus ||
            item.originalRelativePath != copy.originalRelativePath)
            continue;
        // A finding that still applies and already says offline is left alone, so repeated reports
        // of the same missing original do not wake the observers.
        const auto existing = observations.find(item.id);
        if (existing != observations.end() && existing->second.applies(item) &&
            existing->second.status == BrowserItemOriginalStatus::offline)
            continue;
        // Replaces an observation that no longer applies or has another status; a plain insert
        // would keep the old one.
        observations.insert_or_assign(item.id, SmartOriginalObservation{item.fileURL, item.originalStatus,
                                                                        BrowserItemOriginalStatus::offline,
                                                                        std::nullopt});
        changed = true;
    }
    if (!changed)
        return;
    originalObservations_ = std::move(observations);
    ++availabilityRevision_;
    Q_EMIT availabilityDidCommit();
}

// Nothing is compared or merged: findings that recordMissingOriginals added and the new map lacks
// are gone, and an equal map raises the revision too.
void CatalogDocumentSession::commitOriginalObservations(
    std::unordered_map<Uuid, SmartOriginalObservation> observations)
{
    Q_EMIT objectWillChange();
    originalObservations_ = std::move(observations);
    ++availabilityRevision_;
    Q_EMIT availabilityDidCommit();
}

std::unordered_set<Uuid> CatalogDocumentSession::observedMissingOriginalItemIDs() const
{
    std::unordered_set<Uuid> ids;
    if (originalObservations_.empty())
        return ids;
    // Walks the items, not the observations, so one left over from a removed item yields no id,
    // and one that no longer applies to its item is passed over.
    for (const BrowserItem &item : items_) {
        const auto found = originalObservations_.find(item.id);
        if (found != originalObservations_.end() && found->second.applies(item) &&
            found->second.status == BrowserItemOriginalStatus::offline)
            ids.insert(item.id);
    }
    return ids;
}

} // namespace pondlark
