// Weak tables of sessions, cleaned lazily.
#include "catalog/CatalogDocumentSessionRegistry.h"

#include "items/FolderPaths.h"

#include <algorithm>
#include <iterator>

namespace pondlark {

namespace {

// Two tables, by id and by standardized path, hold weak pointers to the same sessions, and a third
// lists the windows per session id. registerSession sweeps both weak tables before it writes,
// while a lookup drops just the dead entry it hits, so ended sessions can still be counted until
// one or the other reaches them. The window table is kept apart: noteShown and noteLeft alone
// change it, so unregistering a session leaves its windows listed.
template <class Map> void keepLiveOthers(Map &map, const CatalogDocumentSession *session)
{
    for (auto entry = map.begin(); entry != map.end();) {
        const auto live = entry->second.lock();
        if (!live || live.get() == session)
            entry = map.erase(entry);
        else
            ++entry;
    }
}

template <class Map, class Key> std::shared_ptr<CatalogDocumentSession> lookUp(Map &map, const Key &key)
{
    const auto entry = map.find(key);
    if (entry == map.end())
        return nullptr;
    // Locking both tests the session and holds it, so it cannot end between the check and the
    // return.
    if (auto live = entry->second.lock())
        return live;
    map.erase(entry);
    return nullptr;
}

} // namespace

CatalogDocumentSessionRegistry &CatalogDocumentSessionRegistry::shared()
{
    static CatalogDocumentSessionRegistry registry;
    return registry;
}

void CatalogDocumentSessionRegistry::registerSession(const std::shared_ptr<CatalogDocumentSession> &session,
                                                     const QUrl &catalogURL)
{
    // The sweep goes first: after the inserts it would erase the entries just written, since it
    // matches by session pointer.
    unregisterSession(session.get());
    sessionsByID_.insert_or_assign(session->id(), WeakSession(session));
    // An entry that another session holds under this path is replaced: the latest registration
    // wins.
    sessionsByCatalogPath_.insert_or_assign(standardizedPath(catalogURL), WeakSession(session));
}

void CatalogDocumentSessionRegistry::unregisterSession(const CatalogDocumentSession *session)
{
    keepLiveOthers(sessionsByID_, session);
    keepLiveOthers(sessionsByCatalogPath_, session);
}

std::shared_ptr<CatalogDocumentSession> CatalogDocumentSessionRegistry::sessionForPath(const QUrl &catalogURL)
{
    return lookUp(sessionsByCatalogPath_, standardizedPath(catalogURL));
}

std::shared_ptr<CatalogDocumentSession> CatalogDocumentSessionRegistry::sessionForID(const Uuid &id)
{
    return lookUp(sessionsByID_, id);
}

void CatalogDocumentSessionRegistry::noteShown(const Uuid &sessionID, CatalogDocumentController *window)
{
    auto &windows = windowsBySession_[sessionID];
    if (std::find(windows.begin(), windows.end(), window) == windows.end())
        windows.push_back(window);
}

void CatalogDocumentSessionRegistry::noteLeft(const Uuid &sessionID, CatalogDocumentController *window)
{
    const auto found = windowsBySession_.find(sessionID);
    if (found == windowsBySession_.end())
        return;
    std::erase(found->second, window);
    // An id without windows is not kept in the map.
    if (found->second.empty())
        windowsBySession_.erase(found);
}

std::vector<CatalogDocumentController *> CatalogDocumentSessionRegistry::windowsShowing(const Uuid &sessionID) const
{
    const auto found = windowsBySession_.find(sessionID);
    return found == windowsBySession_.end() ? std::vector<CatalogDocumentController *>{} : found->second;
}

} // namespace pondlark
