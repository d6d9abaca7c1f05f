// The process's index of open catalogs, by standardized catalog path and by session id, so that a
// catalog open in one window is shown there instead of being opened twice. Keeps no session alive.
#pragma once

#include "catalog/CatalogDocumentSession.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <unordered_map>
#include <vector>

namespace pondlark {

class CatalogDocumentController;

class CatalogDocumentSessionRegistry {
public:
    using WeakSession = std::weak_ptr<CatalogDocumentSession>;

    // Main thread only.
    static CatalogDocumentSessionRegistry &shared();

    // A move, not an addition: the session's earlier entries go first, so after Save As only the
    // new path finds it.
    void registerSession(const std::shared_ptr<CatalogDocumentSession> &session, const QUrl &catalogURL);
    // By id alone, for a catalog that has no path yet (a new window onto an unsaved catalog).
    void registerSessionID(const std::shared_ptr<CatalogDocumentSession> &session)
    {
        sessionsByID_.insert_or_assign(session->id(), WeakSession(session));
    }
    // Also drops every entry whose session has ended.
    void unregisterSession(const CatalogDocumentSession *session);
    // A key whose session has ended is removed by the lookup.
    std::shared_ptr<CatalogDocumentSession> sessionForPath(const QUrl &catalogURL);
    std::shared_ptr<CatalogDocumentSession> sessionForID(const Uuid &id);

    // The windows that show each session, so that a session leaves the tables only with the last
    // of them and a reload of its catalog reaches them all. A window is listed once per session.
    void noteShown(const Uuid &sessionID, CatalogDocumentController *window);
    void noteLeft(const Uuid &sessionID, CatalogDocumentController *window);
    std::vector<CatalogDocumentController *> windowsShowing(const Uuid &sessionID) const;

    std::size_t pathEntryCount() const { return sessionsByCatalogPath_.size(); }
    std::size_t idEntryCount() const { return sessionsByID_.size(); }

private:
    std::unordered_map<QString, WeakSession> sessionsByCatalogPath_;
    std::unordered_map<Uuid, WeakSession> sessionsByID_;
    std::unordered_map<Uuid, std::vector<CatalogDocumentController *>> windowsBySession_;
};

} // namespace pondlark
