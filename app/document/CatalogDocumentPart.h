// What each part the document controller owns starts from: the controller, and the browser and
// status model it shares with its other parts. A part is a QObject so that its background work
// can hold it weakly and hand results back to it on the main thread.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace pondlark {

class CatalogBrowserModel;
class CatalogDocumentController;
class CatalogDocumentSession;
class WindowStatusModel;

class CatalogDocumentPart : public QObject {
protected:
    explicit CatalogDocumentPart(CatalogDocumentController &owner);

    const std::shared_ptr<CatalogDocumentSession> &session() const;
    // While a save runs, says "Finish saving before <doing>" and answers yes.
    bool refusesWhileSaving(const QString &doing) const;

    CatalogDocumentController &owner_;
    CatalogBrowserModel &browser_;
    WindowStatusModel &status_;
};

} // namespace pondlark
