// Grants to live access: Base64, bookmark resolution, scoped access, one entry per folder.
#include "catalog/OriginalFolderAccessManager.h"

#include "items/FolderPaths.h"
#include "originals/OriginalFolderAccessGrant.h"
#include "platform/SecurityScopedBookmark.h"

#include <QByteArray>

namespace pondlark {

OriginalFolderAccessManager::OriginalFolderAccessManager(QObject *parent) : QObject(parent) {}

// Closes the folders without emitting activeFolderPathsChanged, unlike stopAccessingAll().
OriginalFolderAccessManager::~OriginalFolderAccessManager()
{
    endAccess();
}

// Leaves activeFolderPaths_ untouched, so callers that go on living must refresh it and notify.
// Clearing the entries makes a second call harmless.
void OriginalFolderAccessManager::endAccess()
{
    for (const auto &[path, entry] : activeEntries_) {
        if (entry.didAccess)
            SecurityScopedBookmark::stopAccessing(entry.url.toLocalFile());
    }
    activeEntries_.clear();
}

void OriginalFolderAccessManager::stopAccessingAll()
{
    endAccess();
    activeFolderPaths_.clear();
    Q_EMIT activeFolderPathsChanged();
}

// Listeners are notified once, after the new set is complete; an empty list of grants simply
// closes everything. Failed and stale count grants while active counts folders: two stale grants
// of one folder plus one with malformed Base64 give active 1, stale 2, failed 1.
OriginalFolderAccessCounts OriginalFolderAccessManager::activate(const std::vector<OriginalFolderAccessGrant> &grants)
{
    endAccess();
    OriginalFolderAccessCounts counts;
    for (const OriginalFolderAccessGrant &grant : grants) {
        // Malformed text yields no data here instead of being decoded with the bad characters
        // skipped.
        const auto decoded = QByteArray::fromBase64Encoding(grant.bookmarkDataBase64.toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        const auto resolution = decoded ? SecurityScopedBookmark::resolve(*decoded) : std::nullopt;
        if (!resolution) {
            ++counts.failed;
            continue;
        }
        // Start and stop both take their path from this standardized URL, so they name the same
        // folder.
        const QUrl url = standardizedFileURL(QUrl::fromLocalFile(resolution->path));
        if (!SecurityScopedBookmark::startAccessing(url.toLocalFile())) {
            ++counts.failed;
            continue;
        }
        if (resolution->isStale)
            ++counts.stale;
        // The standardized path is the key, so differently written paths that standardize alike
        // share one entry.
        const QString key = standardizedPath(url);
        // Two grants of one folder: the access the earlier one started ends here, so every start
        // has its stop.
        if (const auto replaced = activeEntries_.find(key);
            replaced != activeEntries_.end() && replaced->second.didAccess)
            SecurityScopedBookmark::stopAccessing(replaced->second.url.toLocalFile());
        activeEntries_.insert_or_assign(key, Entry{url, true});
    }
    activeFolderPaths_.clear();
    for (const auto &[path, entry] : activeEntries_)
        activeFolderPaths_.insert(path);
    // Folders, not grants: two grants of one folder open it once.
    counts.active = int(activeFolderPaths_.size());
    Q_EMIT activeFolderPathsChanged();
    return counts;
}

} // namespace pondlark
