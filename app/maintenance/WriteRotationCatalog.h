// The catalog side of written rotation: once an original carries its turn, the record that
// carried it drops its own rotation and flips, or the picture would be turned twice. Only records
// that still hold exactly the state the run was planned from are reset. Main thread.
#pragma once

#include "maintenance/OriginalOperations.h"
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

// Recovery's correction of the items in place, no undo: each record of a file found written that
// does not know it by its hash drops its turn and takes the file's hash, dates, size and
// thumbnail, so that the picture shows exactly the turn the file carries. Applying it again
// changes nothing. The number of records changed.
int applyCompletedRotationToCatalog(const std::vector<WriteRotationCompletedEntry> &completed,
                                    std::vector<BrowserItem> &items);

// The records of originals an undo put back take their turn again, when they still show none and
// do not know the file put back, with its facts. The number of records changed.
int applyUndoneRotationToCatalog(const std::vector<WriteRotationCompletedEntry> &undone, std::vector<BrowserItem> &items);

// What an open's recoveries settled, applied to the window's catalog: the records corrected in one
// write each, the settled journals whose corrections the session now holds kept pending until its
// save and the others removed, and the clauses of the status ("; restored …"). Main thread.
// The journals are in the folders given (the program's own unless a test gives others).
void applyWriteRotationRecoveries(const std::vector<WriteRotationRecovery> &recoveries, CatalogBrowserModel &browser,
                                  CatalogDocumentSession &session, WindowStatusModel &status,
                                  const OperationJournalFolders &folders = OperationJournalFolders::defaults());

inline const QString writeRotationCatalogActionName = QStringLiteral("Write Rotation to Originals");

} // namespace pondlark
