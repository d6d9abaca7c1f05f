// The walk goes through the platform's directory walker: links are never followed, hidden
// entries (a leading ".") never visited, packages never entered.
#include "import/CollectedMediaURL.h"

#include "browser/ImportableFileExtensions.h"
#include "browser/PondlarkError.h"
#include "database/ParallelFor.h"
#include "import/ImportDiscoveryOrdering.h"
#include "platform/DirectoryWalker.h"
#include "platform/FileValues.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <iterator>
#include <mutex>


namespace pondlark {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto progressInterval = std::chrono::milliseconds(250);

// The lower-cased extension of a file name, ASCII folding being all any listed extension needs.
QString lowercaseExtension(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.sliced(dot + 1).toString().toLower();
}

bool isImportableName(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.size() - dot - 1 > 8)
        return false;
    QString extension;
    extension.reserve(qsizetype(name.size() - dot - 1));
    for (const char character : name.substr(dot + 1))
        extension.append(QLatin1Char(character >= 'A' && character <= 'Z' ? char(character + 32) : character));
    return importableFileExtensions().contains(extension);
}

FilesystemDateValues datesOf(const FileValues &values)
{
    return {values.createdAt, values.modifiedAt};
}

constexpr std::size_t batchSize = 4096;
constexpr std::size_t stride = 256;

// What one batch of walked paths (UTF-8 bytes, as the walk met them) becomes: each path as text,
// its URL and its sort key.
struct MadeBatch {
    std::vector<QString> localPaths;
    std::vector<QUrl> urls;
    std::vector<std::string> keys;
};

MadeBatch makeBatch(std::vector<std::string> paths, const ImportIsCancelled &isCancelled)
{
    MadeBatch made;
    made.localPaths.reserve(paths.size());
    made.urls.reserve(paths.size());
    made.keys.reserve(paths.size());
    for (std::size_t index = 0; index < paths.size(); ++index) {
        if (index % stride == 0 && isCancelled())
            return {};
        QString path = QFile::decodeName(QByteArray::fromStdString(paths[index]));
        made.urls.push_back(QUrl::fromLocalFile(path));
        made.localPaths.push_back(std::move(path));
        made.keys.push_back(ImportDiscoveryOrdering::sortKey(paths[index]));
    }
    return made;
}

// The walk's paths, made into URLs and sort keys on workers while the walk goes on: the walk
// itself waits on the file system, one entry at a time, and would otherwise leave the collation
// of a large import to after it. A walk of fewer than one batch makes its paths on its own thread.
class PathBatches {
public:
    explicit PathBatches(const ImportIsCancelled &isCancelled) : isCancelled_(isCancelled) {}
    PathBatches(const PathBatches &) = delete;
    PathBatches &operator=(const PathBatches &) = delete;
    // The workers are waited for, also when the walk ends by an exception.
    ~PathBatches() { close(); }

    std::size_t count() const { return count_; }

    void add(std::string path)
    {
        if (current_.empty())
            current_.reserve(batchSize);
        current_.push_back(std::move(path));
        ++count_;
        if (current_.size() < batchSize)
            return;
        if (!made_.valid())
            made_ = std::async(std::launch::async, [this] {
                return parallelTransform(std::min(8U, physicalCoreCount()), [this] { return next(); },
                                         [this](std::vector<std::string> paths) {
                                             return makeBatch(std::move(paths), isCancelled_);
                                         });
            });
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::exchange(current_, {}));
        changed_.notify_all();
    }

    // Every batch in walk order, once the walk is over; empty ones where a stop came first.
    std::vector<MadeBatch> finish()
    {
        if (!made_.valid()) {
            std::vector<MadeBatch> made;
            made.push_back(makeBatch(std::exchange(current_, {}), isCancelled_));
            return made;
        }
        {
            std::lock_guard lock(mutex_);
            if (!current_.empty())
                waiting_.push_back(std::exchange(current_, {}));
        }
        close();
        return made_.get();
    }

private:
    std::optional<std::vector<std::string>> next()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !waiting_.empty() || closed_; });
        if (waiting_.empty())
            return std::nullopt;
        std::vector<std::string> batch = std::move(waiting_.front());
        waiting_.pop_front();
        return batch;
    }

    void close()
    {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
        if (made_.valid())
            made_.wait();
    }

    const ImportIsCancelled &isCancelled_;
    std::vector<std::string> current_;
    std::size_t count_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<std::string>> waiting_;
    bool closed_ = false;
    std::future<std::vector<MadeBatch>> made_;
};

class Collector {
public:
    Collector(const ImportPathExclusion &exclusion, const ImportCountCallback &onProgress,
              const ImportIsCancelled &isCancelled)
        : batches(isCancelled), exclusion_(exclusion), onProgress_(onProgress), isCancelled_(isCancelled)
    {
    }

    // The dates of the files in the order the walk met them; their paths go to the batches.
    std::vector<FilesystemDateValues> dates;
    QStringList folderPaths;
    PathBatches batches;

    void recordFolder(const QString &path)
    {
        if (seenFolders_.contains(path))
            return;
        seenFolders_.insert(path);
        folderPaths.append(path);
    }

    void countOne()
    {
        ++count_;
        if (!onProgress_)
            return;
        const Clock::time_point now = Clock::now();
        if (!lastReport_ || now - *lastReport_ >= progressInterval) {
            onProgress_(count_);
            lastReport_ = now;
        }
    }

    // False when cancelled.
    bool walkFolder(const QString &folder)
    {
        if (isCancelled_())
            return false;
        recordFolder(folder);
        if (isCancelled_())
            return false;
        const DirectoryWalker::Result result = DirectoryWalker::walk(
            QFile::encodeName(folder).toStdString(), [&](const DirectoryWalker::Entry &entry) {
                using Visit = DirectoryWalker::Visit;
                if (entry.isDirectory()) {
                    const QString path = QFile::decodeName(QByteArray::fromStdString(entry.path()));
                    if (exclusion_.shouldSkipDirectory(QUrl::fromLocalFile(path)))
                        return isCancelled_() ? Visit::stop : Visit::skip;
                    recordFolder(path);
                    return isCancelled_() ? Visit::stop : Visit::descend;
                }
                if (entry.kind() != FileKind::regularFile || !isImportableName(entry.name()))
                    return isCancelled_() ? Visit::stop : Visit::skip;
                if (isCancelled_())
                    return Visit::stop;
                const std::optional<FileEntryValues> &values = entry.values();
                if (!values || values->kind != FileKind::regularFile)
                    return isCancelled_() ? Visit::stop : Visit::skip;
                batches.add(entry.path());
                dates.push_back(datesOf(values->values));
                countOne();
                return isCancelled_() ? Visit::stop : Visit::skip;
            });
        return !result.wasStopped;
    }

    // False when cancelled.
    bool takeFile(const QString &path)
    {
        if (!importableFileExtensions().contains(lowercaseExtension(QStringView(path).sliced(path.lastIndexOf(u'/') + 1))))
            return true;
        if (exclusion_.excludesPath(path))
            return true;
        if (isCancelled_())
            return false;
        countOne();
        // A chosen file keeps its place even when its values cannot be read; whoever reads it
        // later opens it as a regular file or not at all.
        batches.add(QFile::encodeName(path).toStdString());
        dates.push_back(datesOf(readFileValues(path)));
        return true;
    }

private:
    const ImportPathExclusion &exclusion_;
    const ImportCountCallback &onProgress_;
    const ImportIsCancelled &isCancelled_;
    QSet<QString> seenFolders_;
    std::int64_t count_ = 0;
    std::optional<Clock::time_point> lastReport_;
};

} // namespace

std::optional<CollectedMedia> collectMediaURLs(const QList<QUrl> &urls, const ImportPathExclusion &exclusion,
                                               const ImportCountCallback &onProgress,
                                               const ImportCountCallback &onCollected,
                                               const ImportIsCancelled &isCancelled)
{
    Collector collector(exclusion, onProgress, isCancelled);
    for (const QUrl &url : urls) {
        if (isCancelled())
            return std::nullopt;
        const QString path = standardizedPath(url);
        const bool isFolder = QFileInfo(path).isDir();
        if (isFolder ? !collector.walkFolder(path) : !collector.takeFile(path))
            return std::nullopt;
    }
    const std::size_t count = collector.batches.count();
    if (onCollected)
        onCollected(std::int64_t(count));
    std::vector<MadeBatch> batches = collector.batches.finish();
    if (isCancelled())
        return std::nullopt;
    CollectedMedia media;
    std::vector<std::string> keys;
    keys.reserve(count);
    std::vector<QUrl> fileURLs;
    fileURLs.reserve(count);
    std::vector<QString> localPaths;
    localPaths.reserve(count);
    for (MadeBatch &batch : batches) {
        std::move(batch.keys.begin(), batch.keys.end(), std::back_inserter(keys));
        std::move(batch.urls.begin(), batch.urls.end(), std::back_inserter(fileURLs));
        std::move(batch.localPaths.begin(), batch.localPaths.end(), std::back_inserter(localPaths));
    }
    batches.clear();
    const std::optional<std::vector<std::size_t>> order = ImportDiscoveryOrdering::order(keys, isCancelled);
    if (!order)
        return std::nullopt;
    media.files.reserve(count);
    media.localPaths.reserve(count);
    for (std::size_t position = 0; position < count; ++position) {
        if (position % stride == 0 && isCancelled())
            return std::nullopt;
        const std::size_t index = (*order)[position];
        media.files.push_back({std::move(fileURLs[index]), collector.dates[index]});
        media.localPaths.push_back(std::move(localPaths[index]));
    }
    if (isCancelled())
        return std::nullopt;
    media.folderPaths = std::move(collector.folderPaths);
    return media;
}

namespace {

BrowserItem itemForLocalPath(const QString &path, const FilesystemDateValues &dates)
{
    BrowserItem item;
    item.id = Uuid::random();
    const qsizetype slash = path.lastIndexOf(u'/');
    item.title = path.sliced(slash + 1);
    item.subtitle = slash <= 0 ? QStringLiteral("/") : path.first(slash);
    // The first component after the root ("Users" of /Users/Shared/a.jpg).
    if (path.startsWith(u'/') && path.size() > 1) {
        const qsizetype next = path.indexOf(u'/', 1);
        item.volumeName = next < 0 ? path.sliced(1) : path.sliced(1, next - 1);
    }
    item.previewStatus = BrowserItemPreviewStatus::importedOriginal;
    item.originalStatus = BrowserItemOriginalStatus::available;
    item.source = BrowserItemSource::folderImport();
    item.metadataSyncStatus = MetadataSyncStatus::inSync;
    item.filesystemCreatedAt = dates.createdAt;
    item.filesystemModifiedAt = dates.modifiedAt;
    return item;
}

} // namespace

BrowserItem browserItemForCollectedURL(const QUrl &url, const FilesystemDateValues &dates)
{
    BrowserItem item = itemForLocalPath(url.toLocalFile(), dates);
    item.fileURL = url;
    return item;
}

BrowserItem browserItemForCollectedURL(const CollectedMedia &media, std::size_t index)
{
    // The very URL the file's is (QUrl::fromLocalFile of this path), without comparing it as text;
    // it gives back the URL's local path without taking the URL apart again.
    OptionalFileURL url = OptionalFileURL::fromLocalFile(media.localPaths[index]);
    BrowserItem item = itemForLocalPath(url.toLocalFile(), media.files[index].dates);
    item.fileURL = std::move(url);
    return item;
}

std::optional<QString> importVisibilityNote(std::int64_t newItemCount, std::int64_t shownNewItemCount)
{
    const std::int64_t hidden = newItemCount - shownNewItemCount;
    if (hidden < 1)
        return std::nullopt;
    const QString total = QString::number(newItemCount);
    if (shownNewItemCount == 0)
        return QStringLiteral("none of the ") + total +
               (newItemCount == 1 ? QStringLiteral(" new item is") : QStringLiteral(" new items are")) +
               QStringLiteral(" shown in the current view; Last Import shows all of them");
    return QString::number(hidden) + QStringLiteral(" of ") + total + QStringLiteral(" new items ") +
           (hidden == 1 ? QStringLiteral("is") : QStringLiteral("are")) +
           QStringLiteral(" hidden by the current view; Last Import shows all of them");
}

} // namespace pondlark
