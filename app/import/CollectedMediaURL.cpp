// The walk goes through the platform's directory walker: links are never followed, hidden
// entries (a leading ".") never visited, packages never entered.
#include "import/CollectedMediaURL.h"

#include "database/ParallelFor.h"
#include "import/ImportDiscoveryOrdering.h"
#include "items/FolderPaths.h"
#include "items/ImportableFileExtensions.h"
#include "platform/DirectoryWalker.h"
#include "platform/FileValues.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <mutex>
#include <thread>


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

constexpr std::size_t batchSize = 4096;
constexpr std::size_t stride = 256;
// A batch holds the folders its files were listed in open until it is made, so batches are cut
// at this many folders and the walk waits while this many are not made yet: at most their
// product of folders stay open, however the tree is shaped.
constexpr std::size_t foldersPerBatch = 16;
constexpr std::size_t unmadeBatchLimit = 16;

// A walked file as the walk met it: its path in UTF-8 bytes, and either the entry whose values
// are still to be read or, for a file chosen by itself, its dates already read.
struct WalkedFile {
    std::string path;
    std::optional<DirectoryWalker::LaterEntry> entry;
    FilesystemDateValues dates;
};

// What one batch of walked files becomes: for each regular file among them, its path as text,
// its URL, its sort key and its dates.
struct MadeBatch {
    std::vector<QString> localPaths;
    std::vector<QUrl> urls;
    std::vector<std::string> keys;
    std::vector<FilesystemDateValues> dates;
};

MadeBatch makeBatch(std::vector<WalkedFile> files, const ImportIsCancelled &isCancelled)
{
    MadeBatch made;
    made.localPaths.reserve(files.size());
    made.urls.reserve(files.size());
    made.keys.reserve(files.size());
    made.dates.reserve(files.size());
    for (std::size_t index = 0; index < files.size(); ++index) {
        if (index % stride == 0 && isCancelled())
            return {};
        WalkedFile &file = files[index];
        if (file.entry) {
            // A file that vanished or stopped being a regular file since it was listed is left out.
            const std::optional<FileEntryValues> values = file.entry->values();
            if (!values || values->kind != FileKind::regularFile)
                continue;
            file.dates = FilesystemDateValues::fromFileValues(values->values);
        }
        QString path = QFile::decodeName(QByteArray::fromStdString(file.path));
        made.urls.push_back(QUrl::fromLocalFile(path));
        made.localPaths.push_back(std::move(path));
        made.keys.push_back(ImportDiscoveryOrdering::sortKey(file.path));
        made.dates.push_back(file.dates);
    }
    return made;
}

// The walk's files, examined and made into URLs and sort keys on workers while the walk goes on:
// the walk itself waits on the file system one folder listing at a time, and reading each file's
// values there too, then collating a large import after it, would leave the other cores idle. A
// walk of fewer than one batch makes its files on its own thread.
class PathBatches {
public:
    explicit PathBatches(const ImportIsCancelled &isCancelled) : isCancelled_(isCancelled) {}
    PathBatches(const PathBatches &) = delete;
    PathBatches &operator=(const PathBatches &) = delete;
    // The workers are waited for, also when the walk ends by an exception.
    ~PathBatches() { close(); }

    void add(WalkedFile file)
    {
        if (current_.empty())
            current_.reserve(batchSize);
        // A walk lists a folder's files one after another, so a new folder is one the file before
        // was not listed in.
        if (file.entry && (current_.empty() || !current_.back().entry ||
                           !file.entry->inSameFolderAs(*current_.back().entry)))
            ++currentFolders_;
        current_.push_back(std::move(file));
        if (current_.size() >= batchSize || currentFolders_ >= foldersPerBatch)
            send();
    }

    // Every batch in walk order, once the walk is over; empty ones where a stop came first.
    std::vector<MadeBatch> finish()
    {
        if (!maker_.joinable()) {
            std::vector<MadeBatch> made;
            made.push_back(makeBatch(std::exchange(current_, {}), isCancelled_));
            return made;
        }
        if (!current_.empty())
            send();
        close();
        if (failure_)
            std::rethrow_exception(failure_);
        return std::move(made_);
    }

private:
    void send()
    {
        // A thread of its own for the walk's length, not a pool task: the walk waits for it to
        // take batches, and a task queued behind a busy pool would hold the walk still.
        if (!maker_.joinable())
            maker_ = std::jthread([this] {
                try {
                    made_ = parallelTransform(std::min(8U, physicalCoreCount()), [this] { return next(); },
                                              [this](std::vector<WalkedFile> files) {
                                                  const MadeOne counted(*this);
                                                  return makeBatch(std::move(files), isCancelled_);
                                              });
                } catch (...) {
                    failure_ = std::current_exception();
                }
            });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return unmade_ < unmadeBatchLimit; });
        waiting_.push_back(std::exchange(current_, {}));
        ++unmade_;
        currentFolders_ = 0;
        changed_.notify_all();
    }

    // Counts a batch as made once its files, and the folders they hold open, are let go of.
    class MadeOne {
    public:
        explicit MadeOne(PathBatches &batches) : batches_(batches) {}
        MadeOne(const MadeOne &) = delete;
        MadeOne &operator=(const MadeOne &) = delete;
        ~MadeOne()
        {
            std::lock_guard lock(batches_.mutex_);
            --batches_.unmade_;
            batches_.changed_.notify_all();
        }

    private:
        PathBatches &batches_;
    };

    std::optional<std::vector<WalkedFile>> next()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !waiting_.empty() || closed_; });
        if (waiting_.empty())
            return std::nullopt;
        std::vector<WalkedFile> batch = std::move(waiting_.front());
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
        if (maker_.joinable())
            maker_.join();
    }

    const ImportIsCancelled &isCancelled_;
    std::vector<WalkedFile> current_;
    std::size_t currentFolders_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<WalkedFile>> waiting_;
    std::size_t unmade_ = 0;
    bool closed_ = false;
    std::vector<MadeBatch> made_;
    std::exception_ptr failure_;
    // Last: it ends before the state it reads.
    std::jthread maker_;
};

class Collector {
public:
    Collector(const ImportPathExclusion &exclusion, const ImportCountCallback &onProgress,
              const ImportIsCancelled &isCancelled)
        : batches(isCancelled), exclusion_(exclusion), onProgress_(onProgress), isCancelled_(isCancelled)
    {
    }

    // The files go to the batches in the order the walk met them.
    QStringList folderPaths;
    PathBatches batches;
    std::int64_t undecodableNameCount = 0;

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
                // Made into text, such a name would name no file; a folder of that name is not
                // entered either, as every path below it would be the same.
                if (!isTextName(entry.name())) {
                    if (entry.isDirectory() || (entry.kind() == FileKind::regularFile && isImportableName(entry.name())))
                        ++undecodableNameCount;
                    return isCancelled_() ? Visit::stop : Visit::skip;
                }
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
                // Its values are read on a worker, which leaves it out if it is no regular file
                // by then.
                batches.add({entry.path(), entry.later(), {}});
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
        batches.add({QFile::encodeName(path).toStdString(), std::nullopt, FilesystemDateValues::fromFileValues(readFileValues(path))});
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
    std::vector<MadeBatch> batches = collector.batches.finish();
    if (isCancelled())
        return std::nullopt;
    std::size_t count = 0;
    for (const MadeBatch &batch : batches)
        count += batch.keys.size();
    if (onCollected)
        onCollected(std::int64_t(count));
    CollectedMedia media;
    std::vector<std::string> keys;
    keys.reserve(count);
    std::vector<QUrl> fileURLs;
    fileURLs.reserve(count);
    std::vector<QString> localPaths;
    localPaths.reserve(count);
    std::vector<FilesystemDateValues> dates;
    dates.reserve(count);
    for (MadeBatch &batch : batches) {
        std::move(batch.keys.begin(), batch.keys.end(), std::back_inserter(keys));
        std::move(batch.urls.begin(), batch.urls.end(), std::back_inserter(fileURLs));
        std::move(batch.localPaths.begin(), batch.localPaths.end(), std::back_inserter(localPaths));
        dates.insert(dates.end(), batch.dates.begin(), batch.dates.end());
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
        media.files.push_back({std::move(fileURLs[index]), dates[index]});
        media.localPaths.push_back(std::move(localPaths[index]));
    }
    if (isCancelled())
        return std::nullopt;
    media.folderPaths = std::move(collector.folderPaths);
    media.undecodableNameCount = collector.undecodableNameCount;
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
