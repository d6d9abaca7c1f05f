// The overlay, not the items, takes the metadata, so a flush costs one merge of a dictionary
// however large the catalog is; the items take it at finalisation.
#include "import/ImportMetadataBatcher.h"

#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"

namespace pondlark {

// Gathers metadata batches in memory and moves them into the session's overlay together. receive
// merges a batch into the pending map and arms a single-shot timer; when it fires, the callback
// given here runs. flush then takes the whole map and writes it out if the session it is handed is
// still the one the batches belong to.
ImportMetadataBatcher::ImportMetadataBatcher(std::function<void()> flush, QObject *parent)
    : QObject(parent), flush_(std::move(flush))
{
    timer_.setSingleShot(true);
    timer_.setInterval(flushDelay);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (flush_)
            flush_();
    });
}

void ImportMetadataBatcher::receive(ImportEnrichmentRunner::Batch batch,
                                    std::unordered_map<Uuid, std::int64_t> positions, const Uuid &sessionID,
                                    const Uuid &currentSessionID)
{
    if (currentSessionID != sessionID || batch.empty())
        return;
    // The positions replace the previous map whole, while metadata merges below: a later batch's
    // entry for the same id wins.
    indexByID_ = std::move(positions);
    sessionID_ = sessionID;
    for (auto &[id, metadata] : batch)
        pending_.insert_or_assign(id, std::move(metadata));
    // A running timer is not restarted, so batches arriving at 0 s and 9 s both go out at 10 s.
    if (!timer_.isActive())
        timer_.start();
}

std::int64_t ImportMetadataBatcher::flush(CatalogDocumentSession *currentSession, CatalogBrowserModel &browser)
{
    timer_.stop();
    if (pending_.empty())
        return 0;
    // Emptied before the session check, so entries of another session cannot return at a later
    // flush.
    ImportEnrichmentRunner::Batch taken = std::exchange(pending_, {});
    if (!currentSession || !sessionID_ || currentSession->id() != *sessionID_)
        return 0;
    const auto count = std::int64_t(taken.size());
    MetadataOverlay &overlay = currentSession->metadataOverlay();
    for (auto &[id, metadata] : taken)
        overlay.insert_or_assign(id, std::move(metadata));
    currentSession->setHasUnsavedChanges(true);
    browser.sessionItems().clearSearchCacheSourceKey();
    browser.sessionItems().scheduleImportViewSync(10'000'000'000);
    return count;
}

} // namespace pondlark
