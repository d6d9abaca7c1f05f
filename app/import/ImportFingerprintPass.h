// The last stage of an import: the window's pass that fingerprints the originals the import
// added, writes the results into the session in batches, shows throttled progress while no
// preview build does, and reports the outcome in the log and the status line. Main thread only.
#pragma once

#include "originals/OriginalFingerprinting.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pondlark {

class CatalogDocumentSession;
class WindowStatusModel;

// What the pass needs of its window.
class ImportFingerprintHost {
public:
    virtual ~ImportFingerprintHost() = default;
    // None when the window shows no session.
    virtual CatalogDocumentSession *currentSession() = 0;
    virtual std::optional<Uuid> importPreparationOwnerID() const = 0;
    virtual bool hasPreviewBuild() const = 0;
    virtual void setPreviewBuildProgressText(std::optional<QString> text) = 0;
    virtual WindowStatusModel &status() = 0;
    // Runs a write of the session as the window browser's own edit.
    virtual void writeLocally(const std::function<void()> &write) = 0;
};

struct ImportFingerprintPassRequest {
    std::vector<BrowserItem> items; // the added items as they stand after the flush
    Uuid jobID;
    Uuid sessionID;
    QString catalogName;
    int requestedWorkers = 2;
};

// Starts the pass. hostObject bounds the host's life: once it is gone, results and progress are
// dropped. done runs on the main thread when the pass has ended (at once, with no log lines, when
// no item is a candidate). The returned action stops the pass; it is what a cancellation of the
// surrounding work calls, from any thread.
std::function<void()> fingerprintImportedOriginals(ImportFingerprintHost &host, QObject *hostObject,
                                                   ImportFingerprintPassRequest request,
                                                   std::function<void(const OriginalFingerprintStats &)> done);

// One flushed batch into the current session, when it is still the pass's.
void applyFingerprintBatch(ImportFingerprintHost &host, const OriginalFingerprintBatch &batch, const Uuid &sessionID);

} // namespace pondlark
