// The catalog side of written rotation: once an original carries its turn, the record that
// carried it drops its own rotation and flips, or the picture would be turned twice. Only records
// that still hold exactly the state the run was planned from are reset. Main thread.
#pragma once

#include "maintenance/WriteRotationRecords.h"

#include <memory>
#include <vector>

namespace pondlark {

class CatalogBrowserModel;
class CatalogDocumentSession;
class CatalogUndoCoordinator;
class WindowStatusModel;

// A run's written files: rotation and flips reset, the new hash, dates, size and thumbnail kept,
// in one commit. Its undo puts back from their backups the originals that still hold what the run
// wrote, then gives their records their turn again; a file changed since is left alone and
// named, and its record keeps no turn. The number of records changed.
int applyWrittenRotationToCatalog(const std::vector<WriteRotationWrittenFile> &written, const Uuid &runJournal,
                                  CatalogBrowserModel &browser, const std::shared_ptr<CatalogDocumentSession> &session,
                                  CatalogUndoCoordinator *undo, WindowStatusModel &status);

// Recovery's smaller reset of the items in place (no hash of the new file, no undo). The number
// of records changed.
int applyCompletedRotationToCatalog(const std::vector<WriteRotationCompletedEntry> &completed,
                                    std::vector<BrowserItem> &items);

// The records of originals an undo put back take their turn again, when they still show none. The
// number of records changed.
int applyUndoneRotationToCatalog(const std::vector<WriteRotationCompletedEntry> &undone, std::vector<BrowserItem> &items);

inline const QString writeRotationCatalogActionName = QStringLiteral("Write Rotation to Originals");

} // namespace pondlark
