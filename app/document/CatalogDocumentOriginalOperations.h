// The document's ends of the operations on originals (renames and written rotation), which tell
// the window's rename part what they did: the one reconciliation at each package open or reload,
// whose renames and rotation journals of this catalog are settled in one background call, with the
// pending rename's texts and the rotation recoveries handed to the rotation's catalog side, and
// the journals set aside that no window has shown yet told after them until one has; and the one
// finish after each completed save, which finalizes the pending rename and removes the journals of
// the rotation runs the save recorded. Main thread; the file work runs at utility priority.
#pragma once

#include "document/CatalogDocumentPart.h"
#include "maintenance/OriginalFileWork.h"
#include "maintenance/OriginalOperations.h"
#include "records/Uuid.h"

#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pondlark {

class CatalogMaintenanceRenames;

class CatalogDocumentOriginalOperations : public CatalogDocumentPart {
public:
    explicit CatalogDocumentOriginalOperations(CatalogDocumentController &owner);

    // The window's rename part, which lives as long as the window; until it is set, an open and a
    // save settle the journals without it.
    void setRenames(CatalogMaintenanceRenames &renames);
    // Absent paths mean the session's items. Settled runs once the files are settled and the
    // outcome is on the status line, whatever it was.
    void reconcileAtOpen(const QUrl &catalogURL, std::optional<std::unordered_map<Uuid, QUrl>> recordedPaths,
                         std::function<void()> settled = {});
    void finishAfterSave(const QUrl &savedURL);

private:
    void reportReconciliation(const QUrl &catalogURL, const Uuid &sessionID,
                              const OriginalFileWorkOutcome<OriginalOperations::OpenReconciliation> &outcome);
    // After the open's own report: the journals set aside that no window has shown yet, and the
    // watch that marks each told once the window draws it.
    void tellUntold(const QString &before, const OriginalOperations::OpenReconciliation &reconciled);

    QPointer<CatalogMaintenanceRenames> renames_;
    QMetaObject::Connection untoldShown_;
};

} // namespace pondlark
