// What each part of a window's edit controller starts from: the edit context it shares with the
// other parts and the editing area's free-function commands. A part is a QObject so that prompts,
// undo steps and background work can hold it weakly and reach it only while it is there.
#pragma once

#include "editing/EditContext.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace pondlark {

class CatalogBrowserModel;
class CatalogDocumentSession;
class WindowStatusModel;

class CatalogEditPart : public QObject {
public:
    EditContext &context() const { return context_; }

protected:
    explicit CatalogEditPart(EditContext &context) : context_(context) {}

    CatalogBrowserModel &browser() const { return context_.browser(); }
    WindowStatusModel &status() const { return context_.status(); }
    const std::shared_ptr<CatalogDocumentSession> &session() const { return context_.session(); }
    void willChange() { Q_EMIT context_.objectWillChange(); }

    // Registers the handler as the inverse of the current edit under the action name: it runs on
    // the part while the part is there and the window still shows the catalog it was made for.
    template <class Part>
    void registerUndo(Part *part, const QString &actionName, std::function<void(Part &)> handler)
    {
        context_.registerUndoForCatalog(
            actionName, [part = QPointer<Part>(part), handler = std::move(handler)](EditContext &) {
                if (part)
                    handler(*part);
            });
    }

private:
    EditContext &context_;
};

} // namespace pondlark
