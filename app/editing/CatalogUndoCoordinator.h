// Where a window's catalog edits register their undo: the window's undo manager, held weakly
// because the window owns it, and the one target object of every registration.
#pragma once

#include "platform/UndoManager.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <utility>

namespace pondlark {

// The target of a window's catalog undo and redo registrations; it carries no state.
class CatalogUndoProxy : public QObject {
    Q_OBJECT
};

class CatalogUndoCoordinator : public QObject {
    Q_OBJECT

public:
    explicit CatalogUndoCoordinator(QObject *parent = nullptr)
        : QObject(parent), undoProxy(std::make_unique<CatalogUndoProxy>())
    {
    }

    // Empty until the window's main view first shows, and again once the window's manager is
    // gone: edits then apply without undo.
    QPointer<QObject> undoManager;
    const std::unique_ptr<CatalogUndoProxy> undoProxy;

    UndoManager *manager() const { return qobject_cast<UndoManager *>(undoManager.data()); }
};

// Registers the handler as the inverse of the current edit of the session under the action name.
// It runs with the browser, the session and the coordinator only while all three are still there;
// without an undo manager nothing is registered.
template <class Browser, class Session, class Handler>
void registerSessionUndo(Browser &browser, const std::shared_ptr<Session> &session, CatalogUndoCoordinator &undo,
                         const QString &actionName, Handler handler)
{
    UndoManager *manager = undo.manager();
    if (!manager)
        return;
    manager->registerUndo(undo.undoProxy.get(),
                          [browser = QPointer<Browser>(&browser), session = std::weak_ptr<Session>(session),
                           coordinator = QPointer<CatalogUndoCoordinator>(&undo), handler = std::move(handler)] {
                              const std::shared_ptr<Session> edited = session.lock();
                              if (browser && edited && coordinator)
                                  handler(*browser, edited, *coordinator);
                          });
    manager->setActionName(actionName);
}

} // namespace pondlark
