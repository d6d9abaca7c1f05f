// Each watching period is a detached thread with its own shared state: stopping only asks it to
// end and clears its callback under the period's lock, so a stop never waits for a long scan, and
// a scan that ends after the stop finds no one to report to.
#include "import/FolderWatchService.h"

#include "browser/ImportableFileExtensions.h"
#include "browser/PondlarkError.h"
#include "platform/DirectoryWalker.h"
#include "platform/SecurityScopedBookmark.h"

#include <QFile>

namespace pondlark {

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
    const std::lock_guard guard(period->lock);
    std::jthread thread(&FolderWatchService::watch, period);
    // The thread owns its period and ends on its own once asked through the period's stop source.
    period->stop = thread.get_stop_source();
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
    const QString path = period->folderURL.toLocalFile();
    const bool accessGranted = SecurityScopedBookmark::startAccessing(path);
    while (!stop.stop_requested()) {
        const Clock::time_point now = period->options.now();
        const FolderWatchScan scan = scanFiles(period->folderURL, period->exclusion);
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

FolderWatchScan FolderWatchService::scanFiles(const QUrl &folderURL, const ImportPathExclusion &exclusion)
{
    FolderWatchScan scan;
    if (!folderURL.isLocalFile())
        return scan;
    const QSet<QString> &extensions = importableFileExtensions();
    const std::string root = QFile::encodeName(standardizedPath(folderURL)).toStdString();
    DirectoryWalker::walk(root, [&](const DirectoryWalker::Entry &entry) {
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
