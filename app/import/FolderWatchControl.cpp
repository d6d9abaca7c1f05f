// Folder identity is exact here: two paths name the same folder when their standardized NFC forms
// are equal, because Linux file systems keep letter case apart.
#include "import/FolderWatchControl.h"

#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "import/FolderWatchConfiguration.h"
#include "items/FolderPaths.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

#include <QPointer>
#include <QTimer>

namespace pondlark {

// Keeps one running service per watched folder, keyed by its watchPath form, and a matching set of
// paths that the signal announces. Restarting loads the stored configuration and starts its
// folders; toggling starts or stops one folder and saves the changed list. Files a service reports
// come from its own thread, are posted to the main thread, and reach the host's import through
// handleSettledFiles, which checks that they still belong to the current session and a watched
// folder.
FolderWatchControl::FolderWatchControl(FolderWatchHost &host, FolderWatchOptions options, QObject *parent)
    : QObject(parent), host_(host), options_(std::move(options))
{
}

FolderWatchControl::~FolderWatchControl()
{
    stopFolderWatches();
}

QString FolderWatchControl::unavailableText()
{
    return QStringLiteral("Watch is available for existing catalog folders only");
}

QString FolderWatchControl::watchPath(const QString &path)
{
    // Normalizing makes both spellings of an accented letter one key: "e" followed by U+0301
    // becomes the single U+00E9.
    return standardizedPath(QUrl::fromLocalFile(path)).normalized(QString::NormalizationForm_C);
}

void FolderWatchControl::setWatchedFolderPaths(QSet<QString> paths)
{
    // Replacing the set with an equal one emits nothing, so stopping when no folder is watched
    // stays silent.
    if (paths == watchedFolderPaths_)
        return;
    watchedFolderPaths_ = std::move(paths);
    Q_EMIT watchedFolderPathsChanged();
}

void FolderWatchControl::stopFolderWatches()
{
    for (auto &[path, service] : folderWatchServices_)
        service->stop();
    folderWatchServices_.clear();
    setWatchedFolderPaths({});
}

void FolderWatchControl::restartFolderWatches()
{
    // Stopping comes before the early returns, so a window whose new catalog is unsaved or has
    // watching disabled keeps no watch of the previous one.
    stopFolderWatches();
    CatalogDocumentSession *session = host_.currentSession();
    if (!session || !session->savedCatalogURL())
        return;
    const FolderWatchConfiguration configuration =
        FolderWatchConfiguration::load(*session->savedCatalogURL(), host_.defaults());
    if (!configuration.enabled)
        return;
    for (const QString &path : configuration.folderPaths)
        startFolderWatch(path);
}

void FolderWatchControl::startFolderWatch(const QString &folderPath)
{
    CatalogDocumentSession *session = host_.currentSession();
    if (!session)
        return;
    const QString path = watchPath(folderPath);
    std::optional<QUrl> catalogURL;
    if (session->savedCatalogURL())
        catalogURL = standardizedFileURL(*session->savedCatalogURL());
    auto service = std::make_unique<FolderWatchService>(QUrl::fromLocalFile(path), ImportPathExclusion(catalogURL),
                                                        options_);
    // The callback holds the session's id, not its pointer, because the session may be gone by the
    // time files settle.
    const Uuid sessionID = session->id();
    const QPointer<FolderWatchControl> guard(this);
    // Runs on the watch's thread while the period's lock is held, so it only posts. The guard
    // drops the delivery if this object is destroyed first.
    service->start([guard, sessionID, path](const QList<QUrl> &urls) {
        postToMainThread(guard, [sessionID, path, urls](FolderWatchControl &control) {
            control.handleSettledFiles(urls, sessionID, path);
        });
    });
    // A path already watched gets a fresh service with an empty tracker, so files already in the
    // folder are reported again once they have stayed unchanged for the interval.
    if (const auto found = folderWatchServices_.find(path); found != folderWatchServices_.end())
        found->second->stop();
    folderWatchServices_.insert_or_assign(path, std::move(service));
    QSet<QString> watched = watchedFolderPaths_;
    watched.insert(path);
    setWatchedFolderPaths(std::move(watched));
}

void FolderWatchControl::toggleFolderWatch(const QString &folderPath)
{
    const QString path = watchPath(folderPath);
    CatalogDocumentSession *session = host_.currentSession();
    bool isCatalogFolder = false;
    for (const QString &catalogFolder : host_.catalogFolderPaths()) {
        if (watchPath(catalogFolder) == path) {
            isCatalogFolder = true;
            break;
        }
    }
    if (!session || !session->savedCatalogURL() || !isCatalogFolder) {
        host_.status().setStatusText(unavailableText());
        return;
    }
    const QUrl catalogURL = *session->savedCatalogURL();
    FolderWatchConfiguration configuration = FolderWatchConfiguration::load(catalogURL, host_.defaults());
    // The running watch decides the direction, not the stored list: a folder that is stored but
    // not running is turned on.
    if (const auto found = folderWatchServices_.find(path); found != folderWatchServices_.end()) {
        found->second->stop();
        folderWatchServices_.erase(found);
        QSet<QString> watched = watchedFolderPaths_;
        watched.remove(path);
        setWatchedFolderPaths(std::move(watched));
        // Entries are compared in watchPath form, since the stored text may spell the same folder
        // differently; duplicates go as well.
        configuration.folderPaths.removeIf([&](const QString &stored) { return watchPath(stored) == path; });
    } else {
        startFolderWatch(path);
        const bool stored = std::any_of(configuration.folderPaths.begin(), configuration.folderPaths.end(),
                                        [&](const QString &entry) { return watchPath(entry) == path; });
        if (!stored)
            configuration.folderPaths.append(path);
    }
    // The switch follows the list: with two folders stored, removing one saves true, and removing
    // the second saves false with an empty list.
    FolderWatchConfiguration::save(catalogURL, host_.defaults(), configuration.folderPaths,
                                   !configuration.folderPaths.isEmpty());
}

void FolderWatchControl::handleSettledFiles(const QList<QUrl> &urls, const Uuid &sessionID, const QString &folderPath)
{
    CatalogDocumentSession *session = host_.currentSession();
    // Each retry passes through here again, so files waiting for a busy window are dropped if the
    // catalog changes or the folder is no longer watched in the meantime.
    if (!session || session->id() != sessionID || !watchedFolderPaths_.contains(watchPath(folderPath)))
        return;
    // A save holds files back in every case, but a working status counts only when it is not the
    // import's own, so new files can be handed over while an import runs.
    const bool busy = host_.isSavingCatalog() || (host_.status().isWorking() && !host_.importOwnsBusyStatus());
    if (busy) {
        // A timer, never a wait on the main thread; it goes with this object.
        QTimer::singleShot(busyRetryInterval, this,
                           [this, urls, sessionID, folderPath] { handleSettledFiles(urls, sessionID, folderPath); });
        return;
    }
    if (!urls.isEmpty())
        host_.importMedia(urls);
}

} // namespace pondlark
