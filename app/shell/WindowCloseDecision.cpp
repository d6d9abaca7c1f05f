// The close decision of a catalog window.
#include "shell/WindowCloseDecision.h"

#include "catalog/CatalogDocumentController.h"
#include "catalog/CatalogDocumentSession.h"
#include "platform/Alert.h"
#include "shell/WindowStatusModel.h"

#include <QPointer>

namespace pondlark {

CatalogWindowCoordinator::CloseHandler
windowCloseDecision(CatalogDocumentController &document, std::function<void(std::function<void(bool)>)> saveCatalog)
{
    QPointer<CatalogDocumentController> weak(&document);
    // Shared by every request of the window: the question is asked once at a time.
    auto questionShown = std::make_shared<bool>(false);
    return [weak, questionShown, saveCatalog = std::move(saveCatalog)](
               QWidget *window, CatalogWindowCoordinator::Origin, bool skipsUnsavedPrompt,
               std::function<void(bool)> completion) {
        if (!weak || *questionShown) {
            completion(false);
            return;
        }
        // No save operation to wait on is known here: a close during a save is refused.
        if (weak->isSavingCatalog()) {
            completion(false);
            return;
        }
        const std::shared_ptr<CatalogDocumentSession> session = weak->session();
        if (skipsUnsavedPrompt || !session->hasUnsavedChanges()) {
            completion(true);
            return;
        }
        AlertContent content;
        content.style = AlertStyle::warning;
        content.messageText = QStringLiteral("Save changes to %1?").arg(weak->catalogDisplayName());
        content.informativeText = QStringLiteral("Your changes will be lost if you close this window without saving.");
        content.buttonTitles = {QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Don't Save")};
        *questionShown = true;
        if (window) {
            window->show();
            window->raise();
            window->activateWindow();
        }
        std::weak_ptr<CatalogDocumentSession> asked = session;
        Alert::show(content, window,
                    [weak, questionShown, asked, saveCatalog, completion = std::move(completion)](int response) {
                        *questionShown = false;
                        // The window shows another catalog now: this answer no longer applies.
                        if (!weak || asked.lock() != weak->session()) {
                            completion(false);
                            return;
                        }
                        if (response == alertFirstButtonReturn) {
                            if (saveCatalog)
                                saveCatalog(completion);
                            else
                                completion(false);
                            return;
                        }
                        if (response == alertFirstButtonReturn + 2) {
                            completion(true);
                            return;
                        }
                        weak->status().setStatusText(QStringLiteral("Close canceled"));
                        completion(false);
                    });
    };
}

bool windowHasBusyWorkForQuit(const CatalogDocumentController &document)
{
    if (document.isSavingCatalog())
        return true;
    return document.openingCatalog().has_value() || document.status().isWorking();
}

} // namespace pondlark
