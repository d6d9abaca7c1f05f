// Where a window's catalog edits register their undo: the window's undo manager, held weakly
// because the window owns it, and the one target object of every registration.
#pragma once

#include "platform/UndoManager.h"

#include <QObject>
#include <QPointer>

#include <memory>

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

} // namespace pondlark
