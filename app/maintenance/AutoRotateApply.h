// Applying accepted proposals: only each item's catalog rotation changes, in one write with one
// undo step named "Auto-Rotate"; an item rotated since the analysis is left alone and counted as
// stale. Main thread only.
#pragma once

#include "maintenance/AutoRotateRecords.h"

#include <memory>

namespace pondlark {

class CatalogBrowserModel;
class CatalogDocumentSession;
class CatalogUndoCoordinator;

namespace AutoRotateApply {

struct Snapshot {
    Uuid id;
    std::int64_t rotation = 0;
    bool operator==(const Snapshot &) const = default;
};

struct Outcome {
    std::int64_t applied = 0;
    std::int64_t stale = 0;
    bool operator==(const Outcome &) const = default;
};

inline const QString actionName = QStringLiteral("Auto-Rotate");

Outcome apply(const std::vector<AutoRotateProposal> &proposals, CatalogBrowserModel &browser,
              const std::shared_ptr<CatalogDocumentSession> &session, CatalogUndoCoordinator &undo);
// The handler of undo and of redo: puts the snapshots' rotations back and registers its inverse.
// Does nothing once the window shows another catalog.
void restore(CatalogBrowserModel &browser, const std::shared_ptr<CatalogDocumentSession> &session,
             CatalogUndoCoordinator &undo, const std::vector<Snapshot> &snapshots);
void noteRotationsChanged(const std::vector<Snapshot> &snapshots, CatalogBrowserModel &browser);

} // namespace AutoRotateApply
} // namespace pondlark
