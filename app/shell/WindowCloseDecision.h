// What a catalog window answers when it is asked to close, by the user or by quitting: not while
// the question about unsaved changes is up or a save runs, and otherwise only after that question.
#pragma once

#include "shell/CatalogWindowCoordinator.h"

#include <functional>

namespace pondlark {

class CatalogDocumentController;

// The close handler of the window's coordinator. Save in the question saves through saveCatalog
// and answers with its outcome; without one the window stays open.
CatalogWindowCoordinator::CloseHandler
windowCloseDecision(CatalogDocumentController &document,
                    std::function<void(std::function<void(bool saved)>)> saveCatalog = {});
// Whether quitting must first settle this window's running work: a save, an open, or work the
// status model reports.
bool windowHasBusyWorkForQuit(const CatalogDocumentController &document);

} // namespace pondlark
