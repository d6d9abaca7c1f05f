// The close decision of a catalog window.
#include "shell/WindowCloseDecision.h"

#include "document/CatalogDocumentController.h"

#include <QPointer>

namespace pondlark {

CatalogWindowCoordinator::CloseHandler windowCloseDecision(CatalogDocumentController &document)
{
    // The handler can be kept longer than the controller lives, so it holds a QPointer, which
    // turns null when the controller is deleted.
    QPointer<CatalogDocumentController> weak(&document);
    return [weak](QWidget *window, CatalogWindowCoordinator::Origin origin, bool skipsUnsavedPrompt,
                  std::function<void(bool)> completion) {
        if (!weak) {
            // The completion is called even without a controller, so the caller is not left
            // waiting for an answer.
            completion(false);
            return;
        }
        weak->closing().requestWindowClose(window, origin, skipsUnsavedPrompt, std::move(completion));
    };
}

std::function<void(QWidget *window)> repeatedWindowCloseRequest(CatalogDocumentController &document)
{
    QPointer<CatalogDocumentController> weak(&document);
    // There is no completion to answer here, so with the controller gone the repeated request does
    // nothing.
    return [weak](QWidget *window) {
        if (weak)
            weak->closing().repeatWindowCloseRequest(window);
    };
}

bool windowHasBusyWorkForQuit(const CatalogDocumentController &document)
{
    // A running save is enough on its own; the snapshot is taken only when no save is running.
    return document.saving().isSavingCatalog() ||
           document.closing().busyCloseWorkSnapshot().activityDescription().has_value();
}

} // namespace pondlark
