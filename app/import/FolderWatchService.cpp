// Each watching period is a detached thread with its own shared state: stopping only asks it to
// end and clears its callback under the period's lock, so a stop never waits for a long scan, and
// a scan that ends after the stop finds no one to report to. Because a thread can outlive its
// service, the watches still running when the application object goes are stopped and waited for
// then, before the statics they use (the folder-access registry, the extension set) are destroyed.
#include "import/FolderWatchService.h"

#include "items/FolderPaths.h"
#include "items/ImportableFileExtensions.h"
#include "platform/DirectoryWalker.h"
#include "platform/SecurityScopedBookmark.h"

#include <QCoreApplication>
#include <QFile>

#include <condition_variable>
#include <list>

namespace pondlark {

namespace {

struct LiveWatches {
    std::mutex lock;
    std::condition_variable ended;
    std::list<std::stop_source> running;
};

// Never destroyed: a watch thread may still reach it while the statics are torn down.
LiveWatches &liveWatches()
{
    static LiveWatches *const watches = new LiveWatches;
    return *watches;
}

void stopLiveWatchesAtExit()
{
    FolderWatchService::stopAllAndWait(std::chrono::seconds(5));
}

} // namespace

bool FolderWatchService::stopAllAndWait(std::chrono::milliseconds timeout)
{
    LiveWatches &watches = liveWatches();
    std::unique_lock guard(watches.lock);
    for (std::stop_source &source : watches.running)
        source.request_stop();
    return watches.ended.wait_for(guard, timeout, [&] { return watches.running.empty(); });
}

std::vector<QString> FolderWatchStabilityTracker::settledFiles(const FolderWatchScan &current, Clock::time_point now,
                                                               std::chrono::milliseconds interval)
{
    for (const auto &[path, observation] : previous_) {
        if (!current.contains(path))
            emitted_.erase(path);
    }
    std::erase_if(stableSince_, [&](const auto &entry) { return !current.contains(entry.first); });
    std::vector<QString> result;
    for (const auto &[path, observation] : current) {
        const auto before = previous_.find(path);
        if (before != previous_.end() && before->second == observation)
            stableSince_.try_emplace(path, now);
        else
            stableSince_.insert_or_assign(path, now);
        if (now - stableSince_.at(path) >= interval && emitted_.insert(path).second)
            result.push_back(path);
    }
    previous_ = current;
    // The scan is ordered by path already; the result follows it.
    return result;
}

struct FolderWatchService::Period {
    QUrl folderURL;
    ImportPathExclusion exclusion{std::nullopt};
    Options options;
    std::mutex lock;
    std::condition_variable_any wake;
    std::stop_source stop;
    Callback callback;
    FolderWatchStabilityTracker tracker;
    // Its entry among the watches still running.
    std::list<std::stop_source>::iterator live;
};

FolderWatchService::FolderWatchService(const QUrl &folderURL, ImportPathExclusion exclusion, Options options)
    : folderURL_(standardizedFileURL(folderURL)), exclusion_(std::move(exclusion)), options_(std::move(options))
{
}

FolderWatchService::~FolderWatchService()
{
    stop();
}

void FolderWatchService::start(Callback callback)
{
    stop();
    auto period = std::make_shared<Period>();
    period->folderURL = folderURL_;
    period->exclusion = exclusion_;
    period->options = options_;
    period->callback = std::move(callback);
    period_ = period;
    static std::once_flag registered;
    std::call_once(registered, [] { qAddPostRoutine(stopLiveWatchesAtExit); });
    const std::lock_guard guard(period->lock);
    LiveWatches &watches = liveWatches();
    const std::lock_guard live(watches.lock);
    std::jthread thread(&FolderWatchService::watch, period);
    // The thread owns its period and ends on its own once asked through the period's stop source.
    period->stop = thread.get_stop_source();
    period->live = watches.running.insert(watches.running.end(), period->stop);
    thread.detach();
}

void FolderWatchService::stop()
{
    if (!period_)
        return;
    const std::shared_ptr<Period> period = std::exchange(period_, {});
    const std::lock_guard guard(period->lock);
    period->callback = nullptr;
    period->stop.request_stop();
    period->wake.notify_all();
}

bool FolderWatchService::isWatching() const
{
    return period_ != nullptr;
}

void FolderWatchService::watch(std::stop_token stop, std::shared_ptr<Period> period)
{
    watchUntilStopped(stop, *period);
    // The last step that may touch anything shared: from here on the program may end.
    LiveWatches &watches = liveWatches();
    {
        const std::lock_guard live(watches.lock);
        watches.running.erase(period->live);
    }
    watches.ended.notify_all();
}

void FolderWatchService::watchUntilStopped(std::stop_token stop, Period &watched)
{
    Period *const period = &watched;
    const QString path = period->folderURL.toLocalFile();
    const bool accessGranted = SecurityScopedBookmark::startAccessing(path);
    while (!stop.stop_requested()) {
        const Clock::time_point now = period->options.now();
        const FolderWatchScan scan = scanFiles(period->folderURL, period->exclusion, stop);
        {
            std::unique_lock guard(period->lock);
            if (stop.stop_requested())
                break;
            const std::vector<QString> settled = period->tracker.settledFiles(scan, now, period->options.interval);
            if (!settled.empty() && period->callback) {
                QList<QUrl> urls;
                for (const QString &file : settled)
                    urls.append(QUrl::fromLocalFile(file));
                period->callback(urls);
            }
            period->wake.wait_for(guard, stop, period->options.interval, [] { return false; });
        }
    }
    if (accessGranted)
        SecurityScopedBookmark::stopAccessing(path);
}

FolderWatchScan FolderWatchService::scanFiles(const QUrl &folderURL, const ImportPathExclusion &exclusion,
                                              const std::stop_token &stop)
{
    FolderWatchScan scan;
    if (!folderURL.isLocalFile())
        return scan;
    const QSet<QString> &extensions = importableFileExtensions();
    const std::string root = QFile::encodeName(standardizedPath(folderURL)).toStdString();
    DirectoryWalker::walk(root, [&](const DirectoryWalker::Entry &entry) {
        // A stopped watch uses nothing of its scan.
        if (stop.stop_requested())
            return DirectoryWalker::Visit::stop;
        // The import passes such names by; a watch would report a path that names no file.
        if (!isTextName(entry.name()))
            return DirectoryWalker::Visit::skip;
        const QString path = QFile::decodeName(QByteArray::fromStdString(entry.path()));
        if (entry.isDirectory())
            return exclusion.shouldSkipDirectory(QUrl::fromLocalFile(path)) ? DirectoryWalker::Visit::skip
                                                                            : DirectoryWalker::Visit::descend;
        const qsizetype dot = path.lastIndexOf(u'.');
        const qsizetype slash = path.lastIndexOf(u'/');
        if (dot <= slash + 1 || !extensions.contains(path.sliced(dot + 1).toLower()))
            return DirectoryWalker::Visit::skip;
        const QString standardized = standardizedPath(path);
        if (exclusion.excludesPath(standardized))
            return DirectoryWalker::Visit::skip;
        const std::optional<FileEntryValues> &values = entry.values();
        if (!values || values->kind != FileKind::regularFile || !values->values.sizeBytes)
            return DirectoryWalker::Visit::skip;
        scan.insert_or_assign(standardized, FolderWatchFileObservation{*values->values.sizeBytes,
                                                                      values->values.modifiedAt});
        return DirectoryWalker::Visit::skip;
    });
    return scan;
}

} // namespace pondlark
