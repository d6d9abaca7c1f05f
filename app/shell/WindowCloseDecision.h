// What a catalog window answers when it is asked to close, by the user or by quitting: the
// document controller's close, which waits for running work and asks about unsaved changes.
#pragma once

#include "shell/CatalogWindowCoordinator.h"

#include <functional>

namespace pondlark {

class CatalogDocumentController;

// The close handler of the window's coordinator; a controller gone answers no.
CatalogWindowCoordinator::CloseHandler windowCloseDecision(CatalogDocumentController &document);
// The same close asked again while it waits for the work: the busy-close question comes back.
std::function<void(QWidget *window)> repeatedWindowCloseRequest(CatalogDocumentController &document);
// Whether quitting must first settle this window's running work: a save, or any work the
// busy-close question would name.
bool windowHasBusyWorkForQuit(const CatalogDocumentController &document);

} // namespace pondlark
