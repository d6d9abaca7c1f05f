// Forwarding of the held session's changes.
#include "catalog/CatalogDocumentSessionHolder.h"

#include <cassert>

namespace pondlark {

CatalogDocumentSessionHolder::CatalogDocumentSessionHolder(std::shared_ptr<CatalogDocumentSession> session,
                                                           QObject *parent)
    : QObject(parent), session_(std::move(session))
{
    assert(session_);
    observeSession();
}

CatalogDocumentSessionHolder::~CatalogDocumentSessionHolder()
{
    disconnect(sessionConnection_);
}

void CatalogDocumentSessionHolder::setSession(std::shared_ptr<CatalogDocumentSession> session)
{
    assert(session);
    if (session == session_)
        return;
    Q_EMIT objectWillChange();
    session_ = std::move(session);
    observeSession();
}

void CatalogDocumentSessionHolder::observeSession()
{
    disconnect(sessionConnection_);
    // The holder is the connection's context: a holder that ends takes the connection with it.
    sessionConnection_ = connect(session_.get(), &CatalogDocumentSession::objectWillChange, this,
                                 &CatalogDocumentSessionHolder::objectWillChange, Qt::DirectConnection);
}

} // namespace pondlark
