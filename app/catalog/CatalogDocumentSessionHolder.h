// The session a window shows now: repeats each change of that session as its own, so views that
// follow the holder redraw both when the session changes and when the window takes another one.
#pragma once

#include "catalog/CatalogDocumentSession.h"

#include <QMetaObject>
#include <QObject>

#include <memory>

namespace pondlark {

class CatalogDocumentSessionHolder : public QObject {
    Q_OBJECT

public:
    explicit CatalogDocumentSessionHolder(std::shared_ptr<CatalogDocumentSession> session,
                                          QObject *parent = nullptr);
    ~CatalogDocumentSessionHolder() override;

    const std::shared_ptr<CatalogDocumentSession> &session() const { return session_; }
    // Nothing happens for the session already held.
    void setSession(std::shared_ptr<CatalogDocumentSession> session);

Q_SIGNALS:
    void objectWillChange();

private:
    void observeSession();

    std::shared_ptr<CatalogDocumentSession> session_;
    QMetaObject::Connection sessionConnection_;
};

} // namespace pondlark
