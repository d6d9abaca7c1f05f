// The package save. What makes it safe: nothing the new database names is written anywhere but the
// private staging folder until it has been synced; the database commit is the one moment the save
// becomes real, and "committed" means the commit returned done; before it every installed file is
// removed again, after it only warnings are possible.
#include "catalog/PondlarkCatalogSave.h"

#include "catalog/CatalogSaveArtifacts.h"
#include "catalog/PondlarkCatalogStore.h"

#include "database/CatalogBulkWriter.h"
#include "database/CatalogConnection.h"
#include "database/CatalogItemFileReferences.h"
#include "database/CatalogPackageError.h"
#include "database/CatalogPackageLayout.h"
#include "database/CatalogPaths.h"
#include "database/ParallelFor.h"
#include "items/BrowserText.h"
#include "items/CatalogRecordConversions.h"
#include "items/FolderPaths.h"
#include "platform/CancellationError.h"
#include "platform/ConcurrentChunks.h"
#include "platform/ConcurrentResult.h"
#include "platform/FileMoves.h"
#include "platform/ImageThumbnailSource.h"
#include "platform/RegularFile.h"
#include "presentations/PresentationAssetBuilder.h"
#include "presentations/PresentationRecordConversions.h"
#include "thumbnails/IndexWorkerPool.h"
#include "thumbnails/ThumbnailDecoding.h"
#include "thumbnails/ThumbnailImageLoader.h"
#include "thumbnails/ThumbnailPreviewBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pondlark::PondlarkCatalogStore {

namespace {

// Items converted or examined per parallel job of a save.
constexpr std::size_t conversionChunkSize = 2048;
// Up to this many staged thumbnails each is synced by its worker; more are synced together by one
// sync of the file system, which costs about what a few file syncs do.
constexpr std::size_t perFileSyncLimit = 128;

QString pathOf(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdString());
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

bool isPlainName(const std::string &name)
{
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

void pass(const CatalogSaveCheckpointHandler &checkpoint, CatalogSaveCheckpoint point)
{
    if (checkpoint)
        checkpoint(point);
}

void report(const PondlarkCatalogWriteProgressHandler &progress, PondlarkCatalogWriteProgress value)
{
    if (progress)
        progress(value);
}

// Written and closed, and synced unless the save syncs its file system as a whole: a staged
// thumbnail is durable before anything names it.
void writeStagedFile(const QString &path, const QByteArray &bytes, bool sync)
{
    const QByteArray name = QFile::encodeName(path);
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
    int descriptor = ::open(name.constData(), flags, 0644);
    // Another item with the same id staged first: this file takes the name, and the bytes under
    // the old one, which may be a package's own file, are never written.
    if (descriptor < 0 && errno == EEXIST && ::unlink(name.constData()) == 0)
        descriptor = ::open(name.constData(), flags, 0644);
    if (descriptor < 0)
        throw CatalogFileSystemError(errno, errorNumberDescription(errno));
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(descriptor, bytes.constData() + written,
                                       static_cast<std::size_t>(bytes.size() - written));
        if (result < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(descriptor);
            throw CatalogFileSystemError(error, errorNumberDescription(error));
        }
        written += result;
    }
    if (sync && ::fsync(descriptor) != 0) {
        const int error = errno;
        ::close(descriptor);
        throw CatalogFileSystemError(error, errorNumberDescription(error));
    }
    if (::close(descriptor) != 0)
        throw CatalogFileSystemError(errno, errorNumberDescription(errno));
}

void syncOrThrow(const QString &path)
{
    if (const auto failure = syncToStableStorage(path))
        throw CatalogFileSystemError(failure->errorNumber, failure->description);
}

// Whether a folder is the thumbnails folder of a package (a real folder, not a link to one beside
// a database), asked once per folder in a row.
class PackageThumbnailFolders {
public:
    bool contains(QStringView folder)
    {
        if (folder != lastFolder_) {
            lastFolder_ = folder.toString();
            const qsizetype slash = lastFolder_.lastIndexOf(u'/');
            struct stat status {};
            lastIsPackage_ = slash > 0 &&
                             QStringView(lastFolder_).mid(slash + 1) ==
                                 QLatin1StringView(CatalogPackageLayout::thumbnailsDirectoryName) &&
                             ::lstat(QFile::encodeName(lastFolder_).constData(), &status) == 0 &&
                             S_ISDIR(status.st_mode) &&
                             CatalogSaveArtifacts::fileIdentity(
                                 lastFolder_.left(slash + 1) +
                                 QLatin1StringView(CatalogPackageLayout::databaseFilename))
                                 .has_value();
        }
        return lastIsPackage_;
    }

private:
    QString lastFolder_;
    bool lastIsPackage_ = false;
};

// A package's thumbnail file is never written again once it is in its folder: saves bring new ones
// in under new names and remove superseded ones, and a staged file only ever takes a name, never
// the bytes under it. A second name for it therefore reads as a copy would, and costs no read, no
// write and no new file. The byte count of the staged file, or none when the file is not such a
// file or cannot be linked (another file system, a link, a missing file): then it is copied.
std::optional<std::int64_t> linkPackageThumbnail(const QString &source, const QString &staged,
                                                 PackageThumbnailFolders &folders)
{
    const qsizetype slash = source.lastIndexOf(u'/');
    if (slash <= 0 || !CatalogSaveArtifacts::isArtifactFileName(source.mid(slash + 1)) ||
        !folders.contains(QStringView(source).left(slash)))
        return std::nullopt;
    const QByteArray stagedName = QFile::encodeName(staged);
    if (::link(QFile::encodeName(source).constData(), stagedName.constData()) != 0)
        return std::nullopt;
    const auto identity = CatalogSaveArtifacts::fileIdentity(staged);
    if (!identity) {
        ::unlink(stagedName.constData());
        return std::nullopt;
    }
    return identity->size;
}

// The item's preview at the catalog's size as the preview builder and the grid ask for it, so that
// what they put in the loader's caches is found under the same keys.
ThumbnailImageRequest cachedPreviewRequest(const BrowserItem &item)
{
    return ThumbnailPreviewBuilder::previewRequest(item, catalogThumbnailPixelSize);
}

// The same preview made from the original itself. Unturned, as every catalog thumbnail is stored:
// whoever shows it applies the item's rotation and flips.
ThumbnailImageRequest originalPreviewRequest(const BrowserItem &item)
{
    ThumbnailImageRequest request = cachedPreviewRequest(item);
    request.prefersOriginalFile = true;
    request.rotationDegrees = 0;
    request.isFlippedHorizontally = false;
    request.isFlippedVertically = false;
    return request;
}

// Video frames and vector artwork are not made here yet: such items keep what they have.
bool generatesFromOriginal(const BrowserItem &item)
{
    return item.fileURL.has_value() && item.isImage();
}

QString roleFolder(PresentationAssetRole role)
{
    return QStringLiteral("presentation-assets/") + QString::fromUtf8(presentationAssetFolderName(role));
}

// The device and inode of a path with links followed; none when it cannot be examined.
std::optional<std::pair<dev_t, ino_t>> followedIdentity(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return std::pair{status.st_dev, status.st_ino};
}

} // namespace

// ---- Previous references ----

PreviousSaveReferences readPreviousSaveReferences(const QUrl &packageURL)
{
    PreviousSaveReferences references;
    const std::filesystem::path package = fsPath(standardizedPath(packageURL));
    const std::filesystem::path database = CatalogPaths::databaseURL(package);
    std::error_code error;
    // A save in place writes into this file: through a link it would write wherever that leads.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(database, error)))
        throw CatalogSaveArtifactsError::unsafeArtifactPath(QString::fromStdString(database.string()));
    if (!std::filesystem::exists(database, error))
        return references;
    references.databaseExisted = true;
    const QString thumbnailsFolder = pathOf(CatalogPaths::thumbnailsDirectoryURL(package));
    CatalogConnection::open(database, [&](const CatalogReadHandle &catalog) {
        std::vector<CatalogItemFileReferences::Row> rows = CatalogItemFileReferences::read(catalog);
        references.originalReferences.reserve(rows.size());
        references.thumbnails.reserve(rows.size());
        for (CatalogItemFileReferences::Row &row : rows) {
            references.originalReferences.push_back(
                {std::move(row.originalRelativePath), std::move(row.filePath)});
            if (!row.thumbnailFilename || !isPlainName(*row.thumbnailFilename))
                continue;
            QString thumbnail = thumbnailsFolder + u'/' + qtText(*row.thumbnailFilename);
            const auto id = Uuid::parse(row.id);
            if (!id) {
                references.otherNamedThumbnails.push_back(std::move(thumbnail));
                continue;
            }
            // The last row of an id gives its thumbnail, as when rows are read into items.
            const auto [entry, added] = references.thumbnails.try_emplace(*id, thumbnail);
            if (!added)
                references.otherNamedThumbnails.push_back(std::exchange(entry->second, std::move(thumbnail)));
        }
        for (PresentationAssetRecord &record : readPresentationAssetRecords(catalog)) {
            if (isPlainName(record.filename.toStdString()))
                references.assets.push_back(std::move(record));
        }
    });
    return references;
}

std::vector<QString> PreviousSaveReferences::originals(const QUrl &packageURL) const
{
    const std::filesystem::path package = fsPath(standardizedPath(packageURL));
    std::vector<QString> resolved;
    resolved.reserve(originalReferences.size());
    for (const OriginalReference &reference : originalReferences) {
        if (const auto original = CatalogPaths::originalFileURL(reference.relativePath, reference.absolutePath, package))
            resolved.push_back(pathOf(*original));
    }
    return resolved;
}

namespace {

// The path of file relative to the package, with the links of its folder resolved once per folder.
class RelativePaths {
public:
    explicit RelativePaths(const std::filesystem::path &package) : package_(package) {}

    std::string of(const QString &file)
    {
        const qsizetype slash = file.lastIndexOf(u'/');
        const QString folder = slash <= 0 ? QStringLiteral("/") : file.left(slash);
        auto found = folders_.find(folder);
        if (found == folders_.end())
            found = folders_.emplace(folder, CatalogPaths::relativePath(fsPath(folder), package_)).first;
        const std::string name = file.mid(slash + 1).toStdString();
        if (found->second.empty())
            return name;
        return found->second + '/' + name;
    }

private:
    std::filesystem::path package_;
    std::unordered_map<QString, std::string> folders_;
};

// A catalog saved to a new place keeps finding its originals.
void relativiseOriginal(CatalogItem &stored, const BrowserItem &item, RelativePaths &relativePaths)
{
    if (stored.originalRelativePath && item.fileURL)
        stored.originalRelativePath = relativePaths.of(item.fileURL->toLocalFile());
}

// Every item's original, in runs, each with its own folders resolved, as every item's path is
// taken apart.
void relativiseOriginals(std::vector<CatalogItem> &catalogItems, const std::vector<BrowserItem> &items,
                         const std::filesystem::path &package)
{
    const std::size_t relativeCount = std::min(catalogItems.size(), items.size());
    const std::size_t relativeRuns = (relativeCount + conversionChunkSize - 1) / conversionChunkSize;
    parallelFor(relativeRuns, std::min<unsigned>(workerCountOrDefault(0), static_cast<unsigned>(relativeRuns)),
                [&](std::size_t run) {
                    RelativePaths relativePaths(package);
                    const std::size_t end = std::min(relativeCount, (run + 1) * conversionChunkSize);
                    for (std::size_t index = run * conversionChunkSize; index < end; ++index)
                        relativiseOriginal(catalogItems[index], items[index], relativePaths);
                });
}

// What the database of a save holds besides its presentation assets.
CatalogDocument documentToSave(const SaveContent &content, const QString &packagePath,
                               std::vector<CatalogItem> catalogItems)
{
    CatalogDocument document;
    document.name = QFileInfo(packagePath).completeBaseName().toStdString();
    document.items = std::move(catalogItems);
    document.catalogSetPaths = utf8Texts(content.catalogSetPaths);
    document.catalogFolderPaths = utf8Texts(content.catalogFolderPaths);
    document.smartSets = content.smartSets;
    document.slideshowSettings = catalogSlideshowSettings(content.slideshowSettings);
    for (const SavedSlideshow &slideshow : content.savedSlideshows)
        document.savedSlideshows.push_back(catalogSlideshow(slideshow));
    for (const OriginalFolderAccessGrant &grant : content.originalFolderAccessGrants)
        document.folderAccessGrants.push_back(catalogFolderAccessGrant(grant));
    return document;
}

using DatabaseWrite = CatalogWriteResult<CatalogBulkWriter::WriteResult>;

// The writer prepares itself, knowing from the rows as read whether any holds notes: the entry's
// own preparation would look through every row for them.
CatalogConnectionOptions databaseWriteConnection(bool gatherJournalWrites = true)
{
    CatalogConnectionOptions connection;
    connection.workPreparesWriter = true;
    connection.gatherJournalWrites = gatherJournalWrites;
    return connection;
}

struct WriteSetAside {};

} // namespace

// ---- The database of a new package, beside the thumbnails ----

// A new package's rows depend on its thumbnails only through the names they get, and an item with
// a thumbnail of its own to copy gets the name its staged file bears: when every item has one (and
// no presentation asset is to be built), the staged database is written while the thumbnails are
// staged. Nothing of it is in the package before the save installs it as it always does. It stands
// only while no item changes: the first change waits for the write, sets it aside and the save
// writes its database itself.
class EarlyDatabaseWrite {
public:
    EarlyDatabaseWrite(const SaveContent &content, QString packagePath, std::filesystem::path database,
                       CatalogSaveCheckpointHandler checkpoint)
        : content_(content), packagePath_(std::move(packagePath)), database_(std::move(database)),
          checkpoint_(std::move(checkpoint))
    {
    }
    ~EarlyDatabaseWrite()
    {
        setAside_ = true;
        wait();
    }
    EarlyDatabaseWrite(const EarlyDatabaseWrite &) = delete;
    EarlyDatabaseWrite &operator=(const EarlyDatabaseWrite &) = delete;

    bool started() const { return started_; }
    bool stands() const { return started_ && !setAside_; }
    const QString &packagePath() const { return packagePath_; }
    // The items with their originals from the package and the names their staged thumbnails get;
    // the write reads them until it ends.
    void start(std::vector<CatalogItem> catalogItems)
    {
        document_ = documentToSave(content_, packagePath_, std::move(catalogItems));
        started_ = true;
        handedOver_.store(true, std::memory_order_release);
        written_ = QtConcurrent::run([this, savedAt = catalogNow()] {
            (void)handedOver_.load(std::memory_order_acquire);
            const struct Ended {
                std::atomic<bool> &ended;
                ~Ended() { ended.store(true, std::memory_order_release); }
            } ended{ended_};
            return CatalogConnection::openQueue(
                database_,
                [&](const CatalogWriteHandle &catalog) {
                    if (setAside_)
                        throw WriteSetAside{};
                    CatalogBulkWriter::WriteResult result =
                        CatalogBulkWriter::writeChanges(document_, {}, savedAt, catalog, CatalogRowDigest{});
                    pass(checkpoint_, CatalogSaveCheckpoint::earlyDatabaseWritten);
                    // Rolled back instead of committed when nothing will stand on it.
                    if (setAside_)
                        throw WriteSetAside{};
                    return result;
                },
                databaseWriteConnection());
        });
    }
    CatalogDocument &document() { return document_; }
    // Before the first change to an item: the staged database goes, and the save writes its own.
    void setAside()
    {
        if (!started_ || setAside_)
            return;
        setAside_ = true;
        wait();
        for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
            std::filesystem::path file = database_;
            file += suffix;
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        }
    }
    // The write's result, or its error, once it ended.
    DatabaseWrite result()
    {
        wait();
        if (error_)
            std::rethrow_exception(error_);
        return std::move(*result_);
    }

private:
    void wait()
    {
        if (!written_)
            return;
        QFuture<DatabaseWrite> written = *std::exchange(written_, std::nullopt);
        try {
            result_.emplace(takeConcurrentResult(written));
        } catch (...) {
            error_ = std::current_exception();
        }
        (void)ended_.load(std::memory_order_acquire);
    }

    const SaveContent &content_;
    QString packagePath_;
    std::filesystem::path database_;
    const CatalogSaveCheckpointHandler checkpoint_;
    CatalogDocument document_;
    bool started_ = false;
    std::atomic<bool> setAside_{false};
    // Qt's pool hands the write its document, and its end back, through futexes the thread
    // sanitizer cannot see, even from the threads the write starts itself; these say the same
    // in a way it can, at no cost.
    std::atomic<bool> handedOver_{false};
    std::atomic<bool> ended_{false};
    std::optional<QFuture<DatabaseWrite>> written_;
    std::optional<DatabaseWrite> result_;
    std::exception_ptr error_;
};

namespace {

// Gives an item its stored thumbnail name. The early write took the name the item was expected
// to get; the first name that differs sets it aside.
void nameThumbnail(EarlyDatabaseWrite *early, CatalogItem &stored, std::optional<std::string> name)
{
    if (stored.thumbnailFilename == name)
        return;
    if (early)
        early->setAside();
    stored.thumbnailFilename = std::move(name);
}

} // namespace

// ---- Thumbnails ----

std::optional<QByteArray> makeThumbnailJPEG(const BrowserItem &item)
{
    if (!item.fileURL)
        return std::nullopt;
    const auto source = ImageThumbnailSource::fromFile(item.fileURL->toLocalFile());
    if (!source)
        return std::nullopt;
    const auto image = source->thumbnail(catalogThumbnailPixelSize, ImageThumbnailSource::Creation::fromImageAlways);
    if (!image)
        return std::nullopt;
    return encodeThumbnailJPEG(*image);
}

std::optional<QByteArray> thumbnailData(const BrowserItem &item, const std::optional<QString> &existingThumbnailPath,
                                        bool generateMissingThumbnails)
{
    if (item.thumbnailData)
        return item.thumbnailData;
    bool triesExisting = true;
    if (item.thumbnailFileURL) {
        const QString path = item.thumbnailFileURL->toLocalFile();
        if (item.thumbnailByteRange) {
            const auto bytes = readThumbnailByteRange(
                path, ThumbnailByteRange{item.thumbnailByteRange->lowerBound, item.thumbnailByteRange->upperBound});
            if (bytes)
                return bytes;
            triesExisting = false;
        } else if (auto bytes = RegularFile::readWhole(path)) {
            return bytes;
        }
    }
    if (triesExisting && existingThumbnailPath) {
        if (auto bytes = RegularFile::readWhole(*existingThumbnailPath))
            return bytes;
    }
    if (!item.fileURL)
        return std::nullopt;
    ThumbnailImageLoader &loader = ThumbnailImageLoader::shared();
    const ThumbnailImageRequest preview = cachedPreviewRequest(item);
    if (auto cached = loader.cachedJPEGData(preview, false))
        return cached;
    if (generateMissingThumbnails && generatesFromOriginal(item)) {
        if (auto decoded = loader.jpegData(originalPreviewRequest(item), false))
            return decoded;
        if (auto made = makeThumbnailJPEG(item))
            return made;
    }
    // Where the original cannot give the catalog's size, a smaller preview the program has built
    // is kept rather than none.
    return ThumbnailPreviewBuilder::cachedPreviewJPEGData(item, catalogThumbnailPixelSize);
}

namespace {

// The package file stays when it is still a regular file and the item's own thumbnail is that very
// file: one lstat, two when the item names it by another path; nothing is read.
std::optional<ThumbnailPayload> keptInPlace(const BrowserItem &item, const std::optional<QString> &existingThumbnailPath)
{
    if (!existingThumbnailPath || item.thumbnailData || item.thumbnailByteRange)
        return std::nullopt;
    const auto packageFile = CatalogSaveArtifacts::fileIdentity(*existingThumbnailPath);
    if (!packageFile)
        return std::nullopt;
    const QString itemPath = item.thumbnailFileURL ? item.thumbnailFileURL->toLocalFile() : *existingThumbnailPath;
    if (itemPath != *existingThumbnailPath) {
        const auto own = CatalogSaveArtifacts::fileIdentity(itemPath);
        if (!own || own->device != packageFile->device || own->inode != packageFile->inode)
            return std::nullopt;
    }
    ThumbnailPayload payload;
    payload.kind = ThumbnailPayload::Kind::existing;
    payload.packagePath = *existingThumbnailPath;
    payload.itemPath = itemPath;
    payload.byteCount = packageFile->size;
    return payload;
}

} // namespace

ThumbnailPayload thumbnailPayload(const BrowserItem &item, const std::optional<QString> &existingThumbnailPath,
                                  bool generateMissingThumbnails)
{
    if (auto kept = keptInPlace(item, existingThumbnailPath))
        return std::move(*kept);
    ThumbnailPayload payload;
    if (auto bytes = thumbnailData(item, existingThumbnailPath, generateMissingThumbnails)) {
        payload.kind = ThumbnailPayload::Kind::data;
        payload.byteCount = bytes->size();
        payload.bytes = std::move(*bytes);
    }
    return payload;
}

namespace {

// One item's outcome as the save applies it; bytes never travel further than the worker that
// wrote them into the staging folder.
struct ThumbnailOutcome {
    ThumbnailPayload::Kind kind = ThumbnailPayload::Kind::none;
    QString packagePath;
    QString itemPath;
    std::int64_t byteCount = 0;
    // The thumbnail_filename the item's row names, worked out where the outcome is.
    std::string storedName;
    bool decided = false;
};

// The name a row gives the package file an item keeps.
std::string keptFileName(const QString &packagePath)
{
    return QStringView(packagePath).mid(packagePath.lastIndexOf(u'/') + 1).toUtf8().toStdString();
}

// A run of items for one worker: handing items over one at a time would make the hand-over,
// not the files, the cost of a save that writes every thumbnail.
struct ThumbnailJob {
    std::vector<std::size_t> indexes;
};

struct ThumbnailJobResult {
    std::exception_ptr error;
};

} // namespace

namespace {

std::atomic<bool> preparesBesideReferences{true};

// Every item as stored, converted in parallel chunks.
std::vector<CatalogItem> convertedItems(const std::vector<BrowserItem> &items)
{
    std::vector<CatalogItem> converted(items.size());
    forEachChunkOnPool(items.size(), conversionChunkSize, [&](std::size_t begin, std::size_t end) {
        for (std::size_t index = begin; index < end; ++index)
            converted[index] = catalogItem(items[index], static_cast<std::int64_t>(index));
    });
    return converted;
}

// What needs none of the package's references, started once the package is locked so that it runs
// while they are read and recorded: the items' conversion and the listing of files under save
// names. Waited for on every path, since it reads the caller's items and the artifacts.
class WorkBesideReferences {
public:
    WorkBesideReferences(const std::vector<BrowserItem> &items, const CatalogSaveArtifacts &artifacts)
        : artifacts_(artifacts)
    {
        if (!preparesBesideReferences.load(std::memory_order_relaxed))
            return;
        if (!items.empty())
            converted_ = QtConcurrent::run([&items] { return convertedItems(items); });
        listed_ = QtConcurrent::run([&artifacts] { return artifacts.filesUnderSaveNames(); });
    }
    ~WorkBesideReferences()
    {
        if (converted_.isValid())
            converted_.waitForFinished();
        if (listed_.isValid())
            listed_.waitForFinished();
    }
    WorkBesideReferences(const WorkBesideReferences &) = delete;
    WorkBesideReferences &operator=(const WorkBesideReferences &) = delete;

    // Empty when the items are converted as the thumbnails are prepared.
    std::vector<CatalogItem> takeConvertedItems()
    {
        if (!converted_.isValid())
            return {};
        return takeConcurrentResult(converted_);
    }
    std::vector<QString> takeFilesUnderSaveNames()
    {
        if (!listed_.isValid())
            return artifacts_.filesUnderSaveNames();
        return takeConcurrentResult(listed_);
    }

private:
    const CatalogSaveArtifacts &artifacts_;
    QFuture<std::vector<CatalogItem>> converted_;
    QFuture<std::vector<QString>> listed_;
};

// With an early write, the items are converted, given the names they are expected to get and handed
// to it before any thumbnail is read; from then on an item changes only once it was set aside.
// converted: the items as stored already, or empty to convert them here.
ThumbnailPreparation prepareThumbnails(const std::vector<BrowserItem> &items, const QString &stagingThumbnailsFolder,
                                       const std::unordered_map<Uuid, QString> &previousThumbnails,
                                       const ThumbnailPreparationOptions &options, EarlyDatabaseWrite *early,
                                       std::vector<CatalogItem> converted = {})
{
    pass(options.checkpoint, CatalogSaveCheckpoint::preparingThumbnails);
    const auto total = static_cast<std::int64_t>(items.size());
    report(options.progress, {QStringLiteral("Preparing thumbnails"), 0, total});
    ThumbnailPreparation preparation;
    if (items.empty())
        return preparation;

    const auto existingFor = [&](const BrowserItem &item) -> std::optional<QString> {
        if (const auto found = previousThumbnails.find(item.id); found != previousThumbnails.end())
            return found->second;
        return std::nullopt;
    };

    const std::string stagedNamePrefix = options.stagedNamePrefix.toStdString();
    const auto stagedName = [&](const BrowserItem &item) {
        return stagedNamePrefix + CatalogPaths::thumbnailFilename(item.id);
    };
    // First, every item converted unless it was already; then, in parallel chunks, every thumbnail
    // that stays in place found by its identity alone. Only the rest needs a worker job. For an
    // early write, also each item's originals from the package and the name it is expected to get:
    // whichever source a thumbnail of its own comes from, the item gets a staged file under that
    // name.
    preparation.catalogItems = converted.size() == items.size() ? std::move(converted) : convertedItems(items);
    std::vector<ThumbnailOutcome> outcomes(items.size());
    std::atomic<bool> namesAreUnknown{false};
    const std::filesystem::path package = early ? fsPath(early->packagePath()) : std::filesystem::path();
    forEachChunkOnPool(items.size(), conversionChunkSize, [&](std::size_t begin, std::size_t end) {
        std::optional<RelativePaths> relativePaths;
        if (early)
            relativePaths.emplace(package);
        for (std::size_t index = begin; index < end; ++index) {
            const BrowserItem &item = items[index];
            CatalogItem &stored = preparation.catalogItems[index];
            // Only what cannot stay in place goes on to a worker job.
            if (const auto kept = keptInPlace(item, existingFor(item)))
                outcomes[index] = {kept->kind, kept->packagePath, kept->itemPath, kept->byteCount,
                                   keptFileName(kept->packagePath), true};
            if (!early)
                continue;
            relativiseOriginal(stored, item, *relativePaths);
            if (outcomes[index].decided)
                stored.thumbnailFilename = outcomes[index].storedName;
            else if (item.thumbnailData || item.thumbnailFileURL)
                stored.thumbnailFilename = stagedName(item);
            else
                namesAreUnknown.store(true, std::memory_order_relaxed);
        }
    });
    if (early && !namesAreUnknown.load(std::memory_order_relaxed)) {
        early->start(std::move(preparation.catalogItems));
        preparation.catalogItems.clear();
    }

    pass(options.checkpoint, CatalogSaveCheckpoint::preparingThumbnails);
    const auto jobCount = static_cast<std::size_t>(
        std::count_if(outcomes.begin(), outcomes.end(), [](const ThumbnailOutcome &outcome) { return !outcome.decided; }));
    std::vector<CatalogItem> &catalogItems =
        early && early->started() ? early->document().items : preparation.catalogItems;
    const bool syncEachFile = jobCount <= perFileSyncLimit;
    preparation.stagedFilesSynced = syncEachFile;
    std::size_t nextIndex = 0;
    std::exception_ptr firstError;
    bool cancelled = false;
    const auto isStopped = [&] {
        if (firstError || cancelled)
            return true;
        try {
            pass(options.checkpoint, CatalogSaveCheckpoint::preparingThumbnails);
        } catch (...) {
            firstError = std::current_exception();
            cancelled = true;
        }
        return cancelled;
    };
    const int workers = std::max(1, options.workerCount);
    const std::size_t batchSize =
        std::clamp<std::size_t>(jobCount / (static_cast<std::size_t>(workers) * 16), 1, 64);
    const std::function<std::optional<ThumbnailJob>()> nextJob = [&]() -> std::optional<ThumbnailJob> {
        ThumbnailJob job;
        while (nextIndex < items.size() && job.indexes.size() < batchSize) {
            if (!outcomes[nextIndex].decided)
                job.indexes.push_back(nextIndex);
            ++nextIndex;
        }
        if (job.indexes.empty())
            return std::nullopt;
        return job;
    };
    const bool generate = options.generateMissingThumbnails;
    // Each job writes only the outcomes of its own items; the runner's hand-back orders those
    // writes before the reads below. At most one payload per worker is held at a time.
    std::function<ThumbnailJobResult(ThumbnailJob)> work = [&, generate, syncEachFile](ThumbnailJob job) {
        ThumbnailJobResult result;
        PackageThumbnailFolders packageFolders;
        try {
            for (const std::size_t index : job.indexes) {
                const BrowserItem &item = items[index];
                ThumbnailOutcome &outcome = outcomes[index];
                // The file its bytes would be read from, linked instead when it is a package's own.
                // Only where the file system is synced as a whole: a linked file has no sync of its own.
                if (!syncEachFile && !item.thumbnailData && item.thumbnailFileURL && !item.thumbnailByteRange) {
                    std::string name = stagedName(item);
                    const QString staged = stagingThumbnailsFolder + u'/' + QString::fromStdString(name);
                    if (const auto byteCount =
                            linkPackageThumbnail(item.thumbnailFileURL->toLocalFile(), staged, packageFolders)) {
                        outcome.kind = ThumbnailPayload::Kind::data;
                        outcome.decided = true;
                        outcome.storedName = std::move(name);
                        outcome.itemPath = staged;
                        outcome.byteCount = *byteCount;
                        continue;
                    }
                }
                ThumbnailPayload payload = thumbnailPayload(item, existingFor(item), generate);
                outcome.kind = payload.kind;
                outcome.decided = true;
                if (payload.kind == ThumbnailPayload::Kind::data) {
                    outcome.storedName = stagedName(item);
                    const QString staged =
                        stagingThumbnailsFolder + u'/' + QString::fromStdString(outcome.storedName);
                    writeStagedFile(staged, payload.bytes, syncEachFile);
                    outcome.itemPath = staged;
                    outcome.byteCount = payload.bytes.size();
                } else if (payload.kind == ThumbnailPayload::Kind::existing) {
                    outcome.packagePath = payload.packagePath;
                    outcome.itemPath = payload.itemPath;
                    outcome.byteCount = payload.byteCount;
                    outcome.storedName = keptFileName(payload.packagePath);
                }
            }
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    };
    const std::function<void(ThumbnailJobResult &)> onResult = [&](ThumbnailJobResult &result) {
        if (result.error && !firstError)
            firstError = result.error;
    };
    runIndexWorkerJobs<ThumbnailJob, ThumbnailJobResult>(nextJob, workers, options.priority,
                                                         std::move(work), onResult, isStopped);
    if (firstError)
        std::rethrow_exception(firstError);
    pass(options.checkpoint, CatalogSaveCheckpoint::preparingThumbnails);

    // Applied in item order, so counters, names and progress read as one pass over the items.
    preparation.thumbnailFilePathByItemID.reserve(items.size());
    preparation.reusedInPlace.resize(items.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        const BrowserItem &item = items[index];
        CatalogItem &stored = catalogItems[index];
        ThumbnailOutcome &outcome = outcomes[index];
        switch (outcome.kind) {
        case ThumbnailPayload::Kind::data:
            ++preparation.thumbnailCount;
            preparation.thumbnailByteCount += outcome.byteCount;
            preparation.thumbnailBytesWritten += outcome.byteCount;
            preparation.thumbnailFilePathByItemID.insert_or_assign(item.id, std::move(outcome.itemPath));
            nameThumbnail(early, stored, std::move(outcome.storedName));
            break;
        case ThumbnailPayload::Kind::existing:
            ++preparation.thumbnailCount;
            ++preparation.reusedInPlaceCount;
            preparation.thumbnailByteCount += outcome.byteCount;
            preparation.thumbnailFilePathByItemID.insert_or_assign(item.id, outcome.itemPath);
            preparation.reusedInPlace[index] = ThumbnailPreparation::ReusedInPlace{
                std::move(outcome.packagePath), std::move(outcome.itemPath)};
            nameThumbnail(early, stored, std::move(outcome.storedName));
            break;
        case ThumbnailPayload::Kind::none:
            nameThumbnail(early, stored, std::nullopt);
            break;
        }
        const auto done = static_cast<std::int64_t>(index + 1);
        if (done == total || done % 10 == 0)
            report(options.progress, {QStringLiteral("Building thumbnails"), done, total,
                                      preparation.thumbnailCount, preparation.thumbnailByteCount});
    }
    return preparation;
}

} // namespace

ThumbnailPreparation prepareThumbnails(const std::vector<BrowserItem> &items, const QString &stagingThumbnailsFolder,
                                       const std::unordered_map<Uuid, QString> &previousThumbnails,
                                       const ThumbnailPreparationOptions &options)
{
    return prepareThumbnails(items, stagingThumbnailsFolder, previousThumbnails, options, nullptr);
}

// ---- Presentation assets ----

std::vector<Uuid> presentationItemIDs(const std::vector<SavedSlideshow> &savedSlideshows)
{
    std::vector<Uuid> ids;
    std::unordered_set<Uuid> seen;
    for (const SavedSlideshow &slideshow : savedSlideshows) {
        const SavedSlideshow normalised = savedSlideshow(catalogSlideshow(slideshow));
        for (const SavedSlideshowItem &entry : normalised.items) {
            if (seen.insert(entry.itemID).second)
                ids.push_back(entry.itemID);
        }
    }
    return ids;
}

namespace {

// The package that holds an item's asset file: root/presentation-assets/<images|videos>/<name>.
std::optional<QString> packageHoldingAsset(const BrowserItem &item)
{
    if (!item.presentationAssetFileURL)
        return std::nullopt;
    const QStringList parts = standardizedPath(*item.presentationAssetFileURL).split(u'/');
    if (parts.size() < 4 || parts[parts.size() - 3] != QString::fromUtf8(CatalogPackageLayout::presentationAssetsDirectoryName))
        return std::nullopt;
    const QString folder = parts[parts.size() - 2];
    if (folder != QString::fromUtf8(presentationAssetFolderName(PresentationAssetRole::stillImage)) &&
        folder != QString::fromUtf8(presentationAssetFolderName(PresentationAssetRole::video)))
        return std::nullopt;
    return parts.mid(0, parts.size() - 3).join(u'/');
}

} // namespace

PresentationAssetBuild buildPresentationAssets(const std::vector<BrowserItem> &items,
                                               const std::vector<SavedSlideshow> &savedSlideshows,
                                               const std::vector<PresentationAssetRecord> &previousAssets,
                                               const QString &stagingPath, const QUrl &packageURL,
                                               bool forceRebuildPresentationAssets,
                                               const PondlarkCatalogWriteProgressHandler &progress,
                                               const CatalogSaveCheckpointHandler &checkpoint)
{
    PresentationAssetBuild build;
    const std::vector<Uuid> ids = presentationItemIDs(savedSlideshows);
    if (ids.empty()) {
        report(progress, {QStringLiteral("No presentation assets")});
        return build;
    }
    std::unordered_map<Uuid, const BrowserItem *> itemsByID;
    for (const BrowserItem &item : items)
        itemsByID.try_emplace(item.id, &item);
    const auto previousByItem = presentationAssetsByItemID(previousAssets);
    // After Save As an item's asset lies in the package the catalog came from, which this one does
    // not know: that package's records stand in for its previous ones, so a still made from an
    // original that is now offline travels along instead of being made again from the thumbnail.
    const QString packagePath = standardizedPath(packageURL);
    std::map<QString, std::unordered_map<Uuid, std::vector<PresentationAssetRecord>>> otherPackages;
    const auto recordsElsewhere = [&](const QString &root) -> const auto & {
        auto [found, added] = otherPackages.try_emplace(root);
        if (added) {
            try {
                found->second = presentationAssetsByItemID(readPreviousSaveReferences(QUrl::fromLocalFile(root)).assets);
            } catch (const std::exception &) {
                // A package that cannot be read gives no records; the item is built as new.
            }
        }
        return found->second;
    };
    const auto total = static_cast<std::int64_t>(ids.size());
    const auto reportBuild = [&](std::int64_t processed) {
        report(progress, {QStringLiteral("Building presentation assets"), processed, total, 0, 0,
                          static_cast<std::int64_t>(build.records.size()), build.byteCount, build.generated,
                          build.reused, build.skipped});
    };
    report(progress, {QStringLiteral("Preparing presentation assets"), 0, total});
    const QUrl stagingURL = QUrl::fromLocalFile(stagingPath);
    for (std::size_t position = 0; position < ids.size(); ++position) {
        pass(checkpoint, CatalogSaveCheckpoint::buildingPresentationAssets);
        const auto found = itemsByID.find(ids[position]);
        if (found == itemsByID.end()) {
            ++build.skipped;
            continue;
        }
        const BrowserItem &item = *found->second;
        std::map<PresentationAssetRole, PresentationAssetRecord> previousByRole;
        QUrl recordsRoot = packageURL;
        const auto *previous = [&]() -> const std::vector<PresentationAssetRecord> * {
            if (const auto found = previousByItem.find(item.id); found != previousByItem.end())
                return &found->second;
            const auto root = packageHoldingAsset(item);
            if (!root || *root == packagePath)
                return nullptr;
            const auto &elsewhere = recordsElsewhere(*root);
            const auto found = elsewhere.find(item.id);
            if (found == elsewhere.end())
                return nullptr;
            recordsRoot = QUrl::fromLocalFile(*root);
            return &found->second;
        }();
        if (previous) {
            for (const PresentationAssetRecord &record : *previous)
                previousByRole.try_emplace(record.role, record);
        }
        PresentationAssetSource source;
        source.itemID = item.id;
        source.title = item.title;
        source.originalURL = item.fileURL;
        source.thumbnailData = thumbnailData(item, std::nullopt, false);
        PresentationAssetBuildResult result = buildPresentationAsset(
            source, previousByRole, stagingURL, forceRebuildPresentationAssets, std::optional<QUrl>(recordsRoot), catalogNow());
        if (result.disposition == PresentationAssetBuildDisposition::reused && recordsRoot != packageURL) {
            // Staged under the bare name, so the install gives it this save's name like a new file.
            PresentationAssetRecord &record = *result.record;
            const QString from = record.fileURL(recordsRoot).toLocalFile();
            record.filename = QString::fromStdString(item.id.uuidString()) + u'.' + QFileInfo(record.filename).suffix();
            if (!QFile::copy(from, record.fileURL(stagingURL).toLocalFile()))
                throw CatalogFileSystemError(EIO, QStringLiteral("The presentation asset \"%1\" could not be copied.")
                                                      .arg(record.filename));
        }
        switch (result.disposition) {
        case PresentationAssetBuildDisposition::generated:
            ++build.generated;
            break;
        case PresentationAssetBuildDisposition::reused:
            ++build.reused;
            break;
        case PresentationAssetBuildDisposition::skipped:
            ++build.skipped;
            break;
        }
        if (result.record) {
            build.records.push_back(*result.record);
            build.byteCount += result.record->byteCount;
            build.filePathByItemID.insert_or_assign(item.id, result.record->fileURL(stagingURL).toLocalFile());
            build.roleByItemID.insert_or_assign(item.id, result.record->role);
        }
        const auto processed = static_cast<std::int64_t>(position + 1);
        if (processed == total || processed % 5 == 0)
            reportBuild(processed);
    }
    return build;
}

// ---- The save ----

void setPreparesBesideReferences(bool on)
{
    preparesBesideReferences.store(on, std::memory_order_relaxed);
}

void updateModificationDate(const QUrl &packageURL)
{
    const QByteArray path = QFile::encodeName(standardizedPath(packageURL));
    if (::utimensat(AT_FDCWD, path.constData(), nullptr, 0) != 0)
        throw CatalogFileSystemError(errno, errorNumberDescription(errno));
}

namespace {

QString describe(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

namespace {

// What a save has finished with: as large as the catalog, and freed without the caller waiting.
struct SaveLeftovers {
    CatalogDocument document;
    ThumbnailPreparation preparation;
    std::unordered_set<QString> keep;
};

} // namespace

PondlarkCatalogWriteSummary save(const SaveContent &content, const QUrl &packageURL, ThumbnailPreparation preparation,
                                 CatalogSaveArtifacts &artifacts, const PreviousSaveReferences &previous,
                                 const SaveOptions &options)
{
    const auto &checkpoint = options.checkpoint;
    const QString packagePath = standardizedPath(packageURL);
    const std::filesystem::path package = fsPath(packagePath);
    PondlarkCatalogWriteSummary summary;
    EarlyDatabaseWrite *const early =
        options.earlyDatabaseWrite && options.earlyDatabaseWrite->started() ? options.earlyDatabaseWrite : nullptr;
    std::vector<CatalogItem> &catalogItems = early ? early->document().items : preparation.catalogItems;

    // 1. Done in the preparation for an early write.
    if (!options.earlyDatabaseWrite)
        relativiseOriginals(catalogItems, content.items, package);

    // 2-3. Presentation assets into staging.
    const auto withThumbnails = [&](PondlarkCatalogWriteProgress value) {
        value.thumbnailCount = preparation.thumbnailCount;
        value.thumbnailByteCount = preparation.thumbnailByteCount;
        report(options.progress, value);
    };
    PresentationAssetBuild build = buildPresentationAssets(
        content.items, content.savedSlideshows, previous.assets, artifacts.stagingPath(), packageURL,
        options.forceRebuildPresentationAssets, withThumbnails, checkpoint);
    pass(checkpoint, CatalogSaveCheckpoint::afterPresentationAssets);

    // 4. Thumbnails into the package.
    const QString thumbnailsFolder = pathOf(CatalogPaths::thumbnailsDirectoryURL(package));
    const QString stagingThumbnails = artifacts.stagingPath() + QStringLiteral("/thumbnails");
    // The preparation already maps every kept thumbnail to its item path; installs put theirs in.
    summary.thumbnailFilePathByItemID = std::move(preparation.thumbnailFilePathByItemID);
    // A package without a thumbnails folder (a new one, as a rule) takes the staged folder whole, in
    // one move instead of one per file: nothing is there to be replaced or reused.
    const bool installsFolderWhole = preparation.thumbnailCount > 0 && preparation.reusedInPlaceCount == 0 &&
                                     !CatalogSaveArtifacts::entryExists(thumbnailsFolder);
    if (installsFolderWhole)
        artifacts.installFolder(stagingThumbnails, thumbnailsFolder);
    for (std::size_t index = 0; index < catalogItems.size(); ++index) {
        CatalogItem &stored = catalogItems[index];
        if (!stored.thumbnailFilename)
            continue;
        pass(checkpoint, CatalogSaveCheckpoint::installingThumbnail);
        if (index < preparation.reusedInPlace.size() && preparation.reusedInPlace[index])
            continue;
        if (installsFolderWhole) {
            summary.thumbnailFilePathByItemID.insert_or_assign(
                stored.id, thumbnailsFolder + u'/' + qtText(*stored.thumbnailFilename));
            continue;
        }
        std::optional<QString> previousFile;
        if (const auto found = previous.thumbnails.find(stored.id); found != previous.thumbnails.end())
            previousFile = found->second;
        const QString installed = artifacts.installFile(
            stagingThumbnails + u'/' + qtText(*stored.thumbnailFilename), thumbnailsFolder, previousFile);
        nameThumbnail(early, stored, lastComponent(installed).toStdString());
        summary.thumbnailFilePathByItemID.insert_or_assign(stored.id, installed);
    }

    // 5. Presentation assets into the package.
    const auto previousAssetsByItem = presentationAssetsByItemID(previous.assets);
    std::unordered_map<Uuid, QString> assetPackagePaths;
    for (PresentationAssetRecord &record : build.records) {
        pass(checkpoint, CatalogSaveCheckpoint::installingPresentationAsset);
        const QString folder = roleFolder(record.role);
        const QString staged = artifacts.stagingPath() + u'/' + folder + u'/' + record.filename;
        const QString packageFolder = packagePath + u'/' + folder;
        const QString stem = record.filename.left(record.filename.lastIndexOf(u'.'));
        if (Uuid::parse(stem.toStdString()) && !CatalogSaveArtifacts::fileIdentity(staged)) {
            QDir().mkpath(artifacts.stagingPath() + u'/' + folder);
            const QString current = record.fileURL(QUrl::fromLocalFile(packagePath)).toLocalFile();
            if (!QFile::copy(current, staged))
                throw CatalogFileSystemError(EIO, QStringLiteral("The presentation asset \"%1\" could not be copied.")
                                                      .arg(record.filename));
        }
        if (CatalogSaveArtifacts::fileIdentity(staged)) {
            std::optional<QString> previousFile;
            if (const auto found = previousAssetsByItem.find(record.itemID); found != previousAssetsByItem.end()) {
                for (const PresentationAssetRecord &earlier : found->second) {
                    if (earlier.role == record.role) {
                        previousFile = earlier.fileURL(QUrl::fromLocalFile(packagePath)).toLocalFile();
                        break;
                    }
                }
            }
            syncOrThrow(staged);
            record.filename = lastComponent(artifacts.installFile(staged, packageFolder, previousFile));
        }
        assetPackagePaths.insert_or_assign(record.itemID, packageFolder + u'/' + record.filename);
    }
    // The new files and names reach the disk before the database that names them.
    if (preparation.stagedFilesSynced)
        artifacts.syncInstalledFolders();
    else
        artifacts.syncFileSystem();

    // 6. The document.
    CatalogDocument ownDocument;
    if (!early)
        ownDocument = documentToSave(content, packagePath, std::move(catalogItems));
    CatalogDocument &document = early ? early->document() : ownDocument;
    std::vector<CatalogPresentationAsset> assets;
    assets.reserve(build.records.size());
    for (const PresentationAssetRecord &record : build.records)
        assets.push_back(catalogPresentationAsset(record));

    const auto itemCount = static_cast<std::int64_t>(document.items.size());
    const auto stepReport = [&](const QString &phase) {
        withThumbnails({phase, itemCount, itemCount});
    };
    // 7-8.
    stepReport(QStringLiteral("Writing catalog database"));
    pass(checkpoint, CatalogSaveCheckpoint::beforeDatabaseWrite);

    // 9.
    const std::filesystem::path packageDatabase = CatalogPaths::databaseURL(package);
    std::error_code existsError;
    if (options.writeDatabaseInPlace && !std::filesystem::exists(packageDatabase, existsError))
        throw CatalogPackageError::missingDatabase(packageDatabase);
    const std::filesystem::path database =
        options.writeDatabaseInPlace
            ? packageDatabase
            : fsPath(artifacts.stagingPath()) / std::string(CatalogPackageLayout::databaseFilename);

    // 10-11. The write returns only once COMMIT returned done: a throw before that is a failed save,
    // and whatever it reports after it is a warning.
    const auto writeDatabase = [&]() -> DatabaseWrite {
        // Staged and not in the package yet: a stop now undoes it as a stop inside it would.
        if (early && early->stands() && !options.writeDatabaseInPlace) {
            DatabaseWrite result = early->result();
            pass(checkpoint, CatalogSaveCheckpoint::insideDatabaseWrite);
            pass(checkpoint, CatalogSaveCheckpoint::insideDatabaseWrite);
            return result;
        }
        if (early)
            early->setAside();
        const CatalogTime savedAt = catalogNow();
        return CatalogConnection::openQueue(
            database,
            [&](const CatalogWriteHandle &catalog) {
                pass(checkpoint, CatalogSaveCheckpoint::insideDatabaseWrite);
                CatalogBulkWriter::WriteOptions writeOptions;
                writeOptions.writeChangesOnly = options.writeDatabaseChangesOnly;
                CatalogBulkWriter::WriteResult result = CatalogBulkWriter::writeChanges(
                    document, assets, savedAt, catalog,
                    options.writeDatabaseInPlace ? options.previousRows : CatalogRowDigest{}, writeOptions);
                pass(checkpoint, CatalogSaveCheckpoint::insideDatabaseWrite);
                return result;
            },
            databaseWriteConnection(options.gatherJournalWrites));
    };
    DatabaseWrite written = writeDatabase();
    summary.rows = std::move(written.value.rows);
    summary.databaseChangesOnly = written.value.changesOnly;
    if (options.writeDatabaseInPlace) {
        artifacts.setDatabaseCommitted();
        if (written.warning)
            summary.warnings.push_back(QString::fromStdString(*written.warning));
    } else {
        // A staged database that could not be folded back into one closed file would lose what its
        // log holds when moved alone; it never goes into place.
        if (written.warning)
            throw CatalogFileSystemError(EIO, QString::fromStdString(*written.warning));
        // 12.
        stepReport(QStringLiteral("Installing catalog database"));
        pass(checkpoint, CatalogSaveCheckpoint::installingDatabase);
        syncOrThrow(pathOf(database));
        // Side files without their database are stale, and SQLite would apply them to the new one.
        // A new package, built beside its name, has none.
        for (const char *suffix : {"-wal", "-shm", "-journal"}) {
            std::filesystem::path side = packageDatabase;
            side += suffix;
            const QByteArray sidePath = QFile::encodeName(pathOf(side));
            if (::unlink(sidePath.constData()) != 0 && errno != ENOENT)
                throw CatalogFileSystemError(errno, errorNumberDescription(errno));
        }
        artifacts.commitStagedDatabase(pathOf(database));
        // The move is durable only with the package folder's entries, and a new package only with
        // its parent's.
        auto failure = syncToStableStorage(packagePath);
        if (!failure && artifacts.createdPackage())
            failure = syncToStableStorage(QFileInfo(packagePath).path());
        if (failure)
            summary.warnings.push_back(QStringLiteral("Catalog saved, but it could not be forced to disk: ") +
                                       failure->description);
    }
    try {
        pass(checkpoint, CatalogSaveCheckpoint::afterDatabaseCommit);
    } catch (const std::exception &error) {
        summary.warnings.push_back(QStringLiteral("Catalog saved, but database cleanup failed: ") + describe(error));
    }

    // 13. The files the package had that the new catalog no longer names, in the standard form
    // they were recorded in. Nearly every item of a save in place keeps its own previous thumbnail,
    // found by its id: only the other files are looked for among the paths the catalog names (which
    // this save made standard, all but an item's own way to a file it keeps).
    std::unordered_set<QString> keep;
    std::vector<QString> candidates;
    if (!artifacts.previousFiles().empty()) {
        std::unordered_set<Uuid> keptOwnFile;
        keptOwnFile.reserve(static_cast<std::size_t>(preparation.reusedInPlaceCount));
        for (std::size_t index = 0; index < document.items.size(); ++index) {
            const CatalogItem &stored = document.items[index];
            if (index < preparation.reusedInPlace.size() && preparation.reusedInPlace[index]) {
                const ThumbnailPreparation::ReusedInPlace &reused = *preparation.reusedInPlace[index];
                keptOwnFile.insert(stored.id);
                if (reused.itemPath != reused.packagePath)
                    keep.insert(standardizedPath(reused.itemPath));
            } else if (stored.thumbnailFilename) {
                if (const auto found = summary.thumbnailFilePathByItemID.find(stored.id);
                    found != summary.thumbnailFilePathByItemID.end())
                    keep.insert(standardizedPath(found->second));
            }
        }
        for (const auto &[id, path] : assetPackagePaths)
            keep.insert(standardizedPath(path));
        std::unordered_set<QString> unnamed;
        for (const auto &[id, path] : previous.thumbnails) {
            if (!keptOwnFile.contains(id) && !keep.contains(path))
                unnamed.insert(path);
        }
        const QUrl packageFolderURL = QUrl::fromLocalFile(packagePath);
        for (const PresentationAssetRecord &record : previous.assets) {
            QString path = standardizedPath(record.fileURL(packageFolderURL).toLocalFile());
            if (!keep.contains(path))
                unnamed.insert(std::move(path));
        }
        for (const QString &path : artifacts.filesOfUnfinishedSaves()) {
            if (!keep.contains(path))
                unnamed.insert(path);
        }
        // A file one item kept in place may have been another's too.
        for (std::size_t index = 0; !unnamed.empty() && index < preparation.reusedInPlace.size(); ++index) {
            if (preparation.reusedInPlace[index])
                unnamed.erase(preparation.reusedInPlace[index]->packagePath);
        }
        // Only files found as they were recorded can go.
        for (const QString &path : unnamed) {
            if (artifacts.previousFiles().contains(path))
                candidates.push_back(path);
        }
    }
    // Originals can only matter when one of them is a file about to go; they are compared by
    // what they lead to, so a link or a second name of the same file keeps it too.
    if (!candidates.empty()) {
        std::map<std::pair<dev_t, ino_t>, QString> candidateByIdentity;
        for (const QString &path : candidates) {
            if (const auto identity = followedIdentity(path))
                candidateByIdentity.emplace(*identity, path);
        }
        const auto keepOriginal = [&](const QString &original) {
            if (const auto identity = followedIdentity(original)) {
                if (const auto found = candidateByIdentity.find(*identity); found != candidateByIdentity.end())
                    keep.insert(found->second);
            }
        };
        for (const QString &original : previous.originals(packageURL))
            keepOriginal(original);
        for (const BrowserItem &item : content.items) {
            if (item.fileURL)
                keepOriginal(item.fileURL->toLocalFile());
        }
        std::erase_if(candidates, [&](const QString &path) { return keep.contains(path); });
    }

    // 14-15.
    stepReport(QStringLiteral("Finishing catalog save"));
    if (summary.warnings.isEmpty())
        artifacts.removePreviousFiles(candidates);

    // 16.
    try {
        pass(checkpoint, CatalogSaveCheckpoint::updatingModificationDate);
        updateModificationDate(packageURL);
    } catch (const std::exception &error) {
        summary.warnings.push_back(QStringLiteral("Catalog saved, but its modification date could not be updated: ") +
                                   describe(error));
    }

    // 17.
    summary.itemCount = itemCount;
    summary.thumbnailCount = preparation.thumbnailCount;
    summary.thumbnailByteCount = preparation.thumbnailByteCount;
    summary.thumbnailsReusedInPlace = preparation.reusedInPlaceCount;
    summary.thumbnailBytesWritten = preparation.thumbnailBytesWritten;
    summary.presentationAssetCount = static_cast<std::int64_t>(build.records.size());
    summary.presentationAssetByteCount = build.byteCount;
    summary.presentationAssetsGenerated = build.generated;
    summary.presentationAssetsReused = build.reused;
    summary.presentationAssetsSkipped = build.skipped;
    summary.presentationAssetFilePathByItemID = std::move(build.filePathByItemID);
    for (const auto &[id, path] : assetPackagePaths)
        summary.presentationAssetFilePathByItemID.insert_or_assign(id, path);
    summary.presentationAssetRoleByItemID = std::move(build.roleByItemID);
    releaseInBackground(std::make_shared<SaveLeftovers>(
        SaveLeftovers{std::move(document), std::move(preparation), std::move(keep)}));
    return summary;
}

PondlarkCatalogWriteSummary savePackage(const SaveContent &content, const QUrl &packageURL,
                                        const PackageSaveOptions &options)
{
    // finish() runs on every path, also when the save throws: the destructor calls it.
    CatalogSaveArtifacts artifacts(packageURL);
    WorkBesideReferences beside(content.items, artifacts);
    const auto previous = std::make_shared<PreviousSaveReferences>(readPreviousSaveReferences(packageURL));
    std::vector<QString> previousFiles;
    previousFiles.reserve(previous->thumbnails.size() + previous->assets.size());
    for (const auto &[id, path] : previous->thumbnails)
        previousFiles.push_back(path);
    const QUrl package = QUrl::fromLocalFile(artifacts.packagePath());
    for (const PresentationAssetRecord &record : previous->assets)
        previousFiles.push_back(record.fileURL(package).toLocalFile());
    artifacts.recordPreviousFiles(previousFiles);
    artifacts.recordFilesOfUnfinishedSaves(previous->otherNamedThumbnails, beside.takeFilesUnderSaveNames());
    const QString stagingThumbnails = artifacts.stagingPath() + QStringLiteral("/thumbnails");
    if (!QDir().mkdir(stagingThumbnails))
        throw CatalogSaveArtifactsError::unsafeArtifactPath(stagingThumbnails);

    ThumbnailPreparationOptions thumbnailOptions;
    thumbnailOptions.workerCount = options.workerCount;
    thumbnailOptions.generateMissingThumbnails = options.generateMissingThumbnails;
    thumbnailOptions.stagedNamePrefix = artifacts.token() + u'-';
    thumbnailOptions.progress = options.progress;
    thumbnailOptions.checkpoint = options.checkpoint;
    if (options.willPrepareThumbnails)
        options.willPrepareThumbnails();
    // Declared after the artifacts, so that it has ended before their clean-up removes its folder.
    std::unique_ptr<EarlyDatabaseWrite> early;
    if (!previous->databaseExisted && presentationItemIDs(content.savedSlideshows).empty())
        early = std::make_unique<EarlyDatabaseWrite>(content, artifacts.packagePath(),
                                                     fsPath(artifacts.stagingPath()) /
                                                         std::string(CatalogPackageLayout::databaseFilename),
                                                     options.checkpoint);
    ThumbnailPreparation preparation =
        prepareThumbnails(content.items, stagingThumbnails, previous->thumbnails, thumbnailOptions, early.get(),
                          beside.takeConvertedItems());

    SaveOptions saveOptions;
    saveOptions.forceRebuildPresentationAssets = options.forceRebuildPresentationAssets;
    saveOptions.writeDatabaseInPlace = previous->databaseExisted;
    saveOptions.previousRows = options.previousRows;
    saveOptions.gatherJournalWrites = options.gatherJournalWrites;
    saveOptions.writeDatabaseChangesOnly = options.writeDatabaseChangesOnly;
    saveOptions.progress = options.progress;
    saveOptions.checkpoint = options.checkpoint;
    saveOptions.earlyDatabaseWrite = early.get();
    PondlarkCatalogWriteSummary summary =
        save(content, packageURL, std::move(preparation), artifacts, *previous, saveOptions);
    artifacts.finish();
    releaseInBackground(previous);
    return summary;
}

} // namespace pondlark::PondlarkCatalogStore
