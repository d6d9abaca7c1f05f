// Metadata an import read, waiting on the main thread until it is written into the session's
// overlay: batches merge here, and the first batch that finds no timer armed starts a 10 s one,
// so the session is touched at most every 10 s and never item by item. Main thread only.
#pragma once

#include "import/ImportEnrichmentRunner.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

namespace pondlark {

class CatalogBrowserModel;
class CatalogDocumentSession;

class ImportMetadataBatcher : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds flushDelay{10'000};

    // flush runs when the delay has passed; the owner points it at its own flush.
    explicit ImportMetadataBatcher(std::function<void()> flush, QObject *parent = nullptr);

    // A batch of the run that showed sessionID, now the current session; an empty batch or one of
    // another session changes nothing. Arms the delayed flush when none is armed.
    void receive(ImportEnrichmentRunner::Batch batch, std::unordered_map<Uuid, std::int64_t> positions,
                 const Uuid &sessionID, const Uuid &currentSessionID);

    // Disarms the delayed flush and moves everything pending into the current session's overlay
    // when it is the batches' session (marking it unsaved, resetting the search texts and asking
    // for the delayed view sync); pending metadata of another session is dropped. Returns how
    // many entries reached the session.
    std::int64_t flush(CatalogDocumentSession *currentSession, CatalogBrowserModel &browser);

    bool isFlushArmed() const { return timer_.isActive(); }
    const ImportEnrichmentRunner::Batch &pending() const { return pending_; }
    const std::unordered_map<Uuid, std::int64_t> &indexByID() const { return indexByID_; }
    const std::optional<Uuid> &sessionID() const { return sessionID_; }

private:
    std::function<void()> flush_;
    ImportEnrichmentRunner::Batch pending_;
    std::unordered_map<Uuid, std::int64_t> indexByID_;
    std::optional<Uuid> sessionID_;
    QTimer timer_;
};

} // namespace pondlark
