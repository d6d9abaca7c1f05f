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

class Collector {
public:
    Collector(const ImportPathExclusion &exclusion, const ImportCountCallback &onProgress,
              const ImportIsCancelled &isCancelled)
        : exclusion_(exclusion), onProgress_(onProgress), isCancelled_(isCancelled)
    {
    }

    // Paths as the walk met them (UTF-8 bytes), with their dates; made into URLs at the end.
    std::vector<std::string> paths;
    std::vector<FilesystemDateValues> dates;
    QStringList folderPaths;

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
                paths.push_back(entry.path());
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
        paths.push_back(QFile::encodeName(path).toStdString());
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
    const std::size_t count = collector.paths.size();
    if (onCollected)
        onCollected(std::int64_t(count));
    std::vector<CollectedMediaURL> files(count);
    if (!parallelForUnlessStopped(count, 256, isCancelled, [&](std::size_t index) {
            files[index] = {QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(collector.paths[index]))),
                            collector.dates[index]};
        }))
        return std::nullopt;
    std::optional<std::vector<CollectedMediaURL>> ordered =
        ImportDiscoveryOrdering::ordered(std::move(files), collector.paths, isCancelled);
    if (!ordered)
        return std::nullopt;
    return CollectedMedia{std::move(*ordered), std::move(collector.folderPaths)};
}

BrowserItem browserItemForCollectedURL(const QUrl &url, const FilesystemDateValues &dates)
{
    BrowserItem item;
    item.id = Uuid::random();
    const QString path = url.toLocalFile();
    const qsizetype slash = path.lastIndexOf(u'/');
    item.title = path.sliced(slash + 1);
    item.subtitle = slash <= 0 ? QStringLiteral("/") : path.first(slash);
    // The first component after the root ("Users" of /Users/Shared/a.jpg).
    if (path.startsWith(u'/') && path.size() > 1) {
        const qsizetype next = path.indexOf(u'/', 1);
        item.volumeName = next < 0 ? path.sliced(1) : path.sliced(1, next - 1);
    }
    item.fileURL = url;
    item.previewStatus = BrowserItemPreviewStatus::importedOriginal;
    item.originalStatus = BrowserItemOriginalStatus::available;
    item.source = BrowserItemSource::folderImport();
    item.metadataSyncStatus = MetadataSyncStatus::inSync;
    item.filesystemCreatedAt = dates.createdAt;
    item.filesystemModifiedAt = dates.modifiedAt;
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
