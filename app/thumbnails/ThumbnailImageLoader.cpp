// The shared loader (memory cache, shared loads, failure records), choosing a thumbnail's source,
// and the JPEG disk cache of thumbnails made from originals.
#include "thumbnails/ThumbnailImageLoader.h"

#include "diagnostics/PerformanceDiagnostics.h"
#include "platform/RegularFile.h"
#include "platform/SHA256.h"
#include "platform/StandardLocations.h"
#include "platform/UtilityPriority.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QStringList>
#include <QThreadPool>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {

namespace {

// Cache files of images longer than this are written after the image is handed back.
constexpr int largeImageCacheWriteSide = 2048;

// For thumbnail bytes carried by the item or cut out of a catalog file. The picture is made from
// the full image, without looking for a smaller one embedded in the bytes.
std::optional<QImage> decodeBytes(const QByteArray &bytes, int maxPixelSize)
{
    const auto source = ImageThumbnailSource::fromData(bytes);
    if (!source)
        return std::nullopt;
    return decodeThumbnailImage(*source, maxPixelSize, ImageThumbnailSource::Creation::fromImageAlways);
}

// The source steps shared by both decode entries; the image comes back unturned.
std::optional<QImage> decodeUnturned(const ThumbnailImageRequest &request,
                                     const ThumbnailCancellationTest &isCancelled)
{
    // A request that prefers the original doesn't fall back to its thumbnail data or thumbnail
    // file: with the original unavailable, it fails.
    if (request.prefersOriginalFile) {
        if (!request.originalFileIsAvailable)
            return std::nullopt;
        return ThumbnailImageLoader::decodeOriginal(request, isCancelled);
    }
    // Bytes the item carries are its picture: when they do not decode, the original is not tried.
    if (request.thumbnailData)
        return decodeBytes(*request.thumbnailData, request.maxPixelSize);
    if (request.thumbnailFilePath) {
        // Once the range has been read, its bytes are final, decodable or not. When the range is
        // refused or unreadable, the thumbnail file is tried as a whole, and after that the
        // original.
        if (request.thumbnailRange) {
            if (const auto bytes =
                    readThumbnailByteRange(*request.thumbnailFilePath, *request.thumbnailRange))
                return decodeBytes(*bytes, request.maxPixelSize);
        }
        if (auto image = decodeFileThumbnail(*request.thumbnailFilePath, request.maxPixelSize, {}))
            return image;
        if (request.originalFileIsAvailable)
            return ThumbnailImageLoader::decodeOriginal(request, isCancelled);
        return std::nullopt;
    }
    if (request.originalFileIsAvailable)
        return ThumbnailImageLoader::decodeOriginal(request, isCancelled);
    return std::nullopt;
}

bool cancelled(const ThumbnailCancellationTest &isCancelled)
{
    return isCancelled && isCancelled();
}

// Reading just checks the folders and refuses unsuitable ones; writing may also create them and
// narrow their permissions.
enum class FolderUse { read, write };

// The cache holds thumbnails of private photos: each of its two folders must be a real folder of
// this user (never a symbolic link or someone else's folder, which could send the files
// elsewhere), and the inner one is readable by this user alone.
bool isUsableFolder(const QByteArray &path, bool mustBePrivate, FolderUse use)
{
    // An existing entry is no failure here, since the checks below decide whether it will do. The
    // mode applies to a folder made by this call alone.
    if (use == FolderUse::write && ::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status {};
    // lstat reports on the link itself, so a symbolic link to a folder fails S_ISDIR. The owner is
    // compared with the effective user.
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return false;
    // 077 selects the permission bits of group and others: 0755 leaves 055 and isn't private, 0700
    // leaves 0.
    if (!mustBePrivate || (status.st_mode & 077) == 0)
        return true;
    if (use == FolderUse::read)
        return false;
    // The mode is changed through a descriptor and not through the path, so the change lands on
    // the folder that was opened. O_NOFOLLOW makes the open fail if a link has taken its place
    // since lstat.
    const int folder = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool narrowed = ::fchmod(folder, 0700) == 0;
    ::close(folder);
    return narrowed;
}

bool diskCacheFolderIsUsable(FolderUse use)
{
    const auto directory = ThumbnailImageLoader::diskCacheDirectory();
    if (!directory)
        return false;
    const QByteArray inner = QFile::encodeName(*directory);
    const QByteArray outer = QFile::encodeName(QFileInfo(*directory).absolutePath());
    // Creates what lies above the outer folder; isUsableFolder makes the last two levels itself,
    // one mkdir each.
    if (use == FolderUse::write)
        QDir().mkpath(QFileInfo(QString::fromLocal8Bit(outer)).absolutePath());
    // The outer folder goes first, because the inner one can't be made without it, and a refusal
    // of the outer one leaves the inner untouched.
    return isUsableFolder(outer, false, use) && isUsableFolder(inner, true, use);
}

// The write lands under a temporary name in the cache folder and is renamed into place, so a
// reader never meets half a file and two workers writing the same file leave the last one whole.
void writeCacheFile(const QString &path, const QByteArray &bytes)
{
    // Failures to write are dropped silently throughout: the cache saves work, and a thumbnail
    // without a cache file is simply decoded again.
    if (!diskCacheFolderIsUsable(FolderUse::write))
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // A short write, as on a full disk, discards the temporary file, and an earlier file under the
    // final name stays.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return;
    }
    (void)file.commit();
}

// A cache file as an image; none when it is missing, not a regular file or does not decode.
std::optional<QImage> readCacheImage(const QString &path)
{
    auto file = RegularFile::open(path);
    QFile device;
    // The reader gets the file that was already opened and checked, so the path isn't looked up a
    // second time.
    if (!file || !file->moveInto(device))
        return std::nullopt;
    QImageReader reader(&device, "jpeg");
    QImage image;
    if (!reader.read(&image))
        return std::nullopt;
    return image;
}

// The candidates of a lookup in order: the request's own size, then unless it is strict the larger
// ladder sizes, then when allowed the smaller ones from the nearest down.
std::vector<int> candidateSizes(const ThumbnailImageRequest &request, bool allowingSmallerSizes)
{
    std::vector<int> sizes{request.maxPixelSize};
    if (!request.enforcesPixelLimit) {
        for (const int larger : largerThumbnailPixelSizeBuckets(request.maxPixelSize))
            sizes.push_back(larger);
    }
    if (allowingSmallerSizes) {
        for (const int smaller : smallerThumbnailPixelSizeBuckets(request.maxPixelSize))
            sizes.push_back(smaller);
    }
    return sizes;
}

// Everything but the size is kept, so the copy's cache keys differ from the request's by size
// alone.
ThumbnailImageRequest resized(const ThumbnailImageRequest &request, int size)
{
    ThumbnailImageRequest copy = request;
    copy.maxPixelSize = size;
    return copy;
}

// A cache file's bytes as they are on disk; cache files are small JPEGs.
std::optional<QByteArray> readCacheBytes(const QString &path)
{
    constexpr qint64 largestCacheFile = 64 * 1024 * 1024;
    const auto file = RegularFile::open(path);
    // An empty or oversized file counts as missing, and the lookup goes on to the next size.
    if (!file || file->size() <= 0 || file->size() > largestCacheFile)
        return std::nullopt;
    return file->read(0, file->size());
}

// Returns the first candidate that can be read, without decoding it, so the bytes may hold a
// larger picture than was asked for. Requests that diskCacheURL gives no file for end with none.
std::optional<QByteArray> diskCachedJPEGData(const ThumbnailImageRequest &request, bool allowingSmallerSizes)
{
    if (!diskCacheFolderIsUsable(FolderUse::read))
        return std::nullopt;
    for (const int size : candidateSizes(request, allowingSmallerSizes)) {
        if (const auto file = ThumbnailImageLoader::diskCacheURL(resized(request, size))) {
            if (auto bytes = readCacheBytes(*file))
                return bytes;
        }
    }
    return std::nullopt;
}

// The bytes are a thumbnail as the disk cache and the catalog hold it, before rotation and flips,
// which whoever shows it applies; an image in memory was turned by its request, so it is turned
// back (the rotation undone, then the flips, which undo themselves) before it is encoded.
std::optional<QByteArray> unturnedJPEG(const QImage &image, const ThumbnailImageRequest &request)
{
    // A rotation of 360 counts as none and saves two passes through the painter.
    if (request.rotationDegrees % 360 == 0 && !request.isFlippedHorizontally && !request.isFlippedVertically)
        return encodeThumbnailJPEG(image);
    // For a request turned by 90 and flipped horizontally, the image was mirrored and then turned;
    // so it is turned by -90 first and mirrored second. The other order would give a different
    // picture.
    const QImage unrotated = applyThumbnailOrientation(-request.rotationDegrees, false, false, image);
    return encodeThumbnailJPEG(applyThumbnailOrientation(0, request.isFlippedHorizontally,
                                                         request.isFlippedVertically, unrotated));
}

std::mutex gridThumbnailDecodeLock;
// Guarded by gridThumbnailDecodeLock and shared by every loader in the process.
int gridDecodes = 0;

std::uint64_t physicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a value it can't tell. The 0 returned then leads
    // thumbnailMemoryCacheCostLimit to its lowest limit.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return std::uint64_t(pages) * std::uint64_t(pageSize);
}

// Decoders may throw (allocation failures among them); one request's failure is its own.
template <typename Decode> std::optional<QImage> guarded(Decode &&decode)
{
    // The empty result makes a throwing decoder look like an undecodable file, so callers have one
    // kind of failure to handle.
    try {
        return decode();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

// The number of grid decodes running at this moment, not a running total.
int gridThumbnailDecodeCount()
{
    const std::lock_guard guard(gridThumbnailDecodeLock);
    return gridDecodes;
}

// An eighth of the memory, held between 1 and 1.5 GiB: 4 and 8 GiB both give 1 GiB, 10 GiB gives
// 1.25, and from 12 GiB on it stays at 1.5.
std::int64_t thumbnailMemoryCacheCostLimit(std::uint64_t physicalMemoryBytes)
{
    constexpr std::uint64_t gibibyte = 1024ull * 1024 * 1024;
    if (physicalMemoryBytes < 8 * gibibyte)
        return std::int64_t(gibibyte);
    return std::int64_t(std::min(physicalMemoryBytes / 8, gibibyte * 3 / 2));
}

std::int64_t thumbnailImageCost(const QImage &image)
{
    // Counts 4 bytes a pixel whatever the format, so 1000 × 500 costs 2,000,000. Widening the
    // first factor keeps the product from overflowing int, and even a null image costs 1.
    return std::max<std::int64_t>(1, std::int64_t(image.width()) * image.height() * 4);
}

// The completion runs exactly once if the load finishes: later, on the thread that calls finish,
// or at once on this thread when the result is already there.
void ThumbnailImageLoad::onFinished(Completion completion)
{
    std::unique_lock guard(lock_);
    if (!done_) {
        waiting_.push_back(std::move(completion));
        return;
    }
    // Released before the call, so that a completion may use this load again without a deadlock.
    guard.unlock();
    completion(result_);
}

// None means that stop was requested before the load finished. A load that finished without a
// picture gives a LoadedThumbnailImage whose image is empty.
std::optional<LoadedThumbnailImage> ThumbnailImageLoad::wait(std::stop_token stop)
{
    std::unique_lock guard(lock_);
    if (!finished_.wait(guard, stop, [this] { return done_; }))
        return std::nullopt;
    return result_;
}

// The first result stands and later calls do nothing. The completions are taken out under the lock
// and run after it is released, so they may call back into the load; one added after done_ is set
// runs in onFinished instead.
void ThumbnailImageLoad::finish(LoadedThumbnailImage result)
{
    std::vector<Completion> waiting;
    {
        const std::lock_guard guard(lock_);
        if (done_)
            return;
        result_ = std::move(result);
        done_ = true;
        waiting.swap(waiting_);
    }
    finished_.notify_all();
    // result_ no longer changes once done_ is set, so the waiters read it without the lock.
    for (const Completion &completion : waiting)
        completion(result_);
}

// Empty arguments get working defaults: defaultDecodeImage, the steady clock and the machine's own
// memory size. A worker count below 1 becomes 1, as without workers no load would finish.
ThumbnailImageLoader::ThumbnailImageLoader(int workerCount, ThumbnailViewportPriority &viewport,
                                           DecodeImage decodeImage, Clock clock,
                                           std::optional<std::uint64_t> physicalMemoryBytes)
    : cache_(memoryCacheCountLimit, thumbnailMemoryCacheCostLimit(physicalMemoryBytes.value_or(physicalMemory()))),
      failedRequests_(failureCacheCountLimit, 0),
      decodeImage_(decodeImage ? std::move(decodeImage) : DecodeImage(&ThumbnailImageLoader::defaultDecodeImage)),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      decoder_(std::max(1, workerCount), viewport)
{
}

ThumbnailImageLoader &ThumbnailImageLoader::shared()
{
    // Never destroyed, since a caller may still ask for an image while the process exits; its
    // decodes end with the application object, before the globals they read are destroyed.
    static ThumbnailImageLoader *const loader = [] {
        auto *made = new ThumbnailImageLoader(4, ThumbnailViewportPriority::shared());
        // The routine runs when the application object goes, after this initialiser has returned,
        // so its call of shared() doesn't re-enter the initialisation.
        qAddPostRoutine([] { shared().decoder_.shutdown(); });
        return made;
    }();
    return *loader;
}

std::optional<QImage> ThumbnailImageLoader::cachedImage(const ThumbnailImageRequest &request,
                                                        bool allowingSmallerSizes) const
{
    // The source key is worked out once here and reused for each size that is looked up.
    return cachedImage(request, allowingSmallerSizes, request.sourceCacheKey());
}

// Tries the exact size, then larger ones, and smaller ones last and by permission, since a larger
// picture can be scaled down without looking blurred. Strict requests skip the larger sizes, which
// would break their limit.
std::optional<QImage> ThumbnailImageLoader::cachedImage(const ThumbnailImageRequest &request,
                                                        bool allowingSmallerSizes, const QString &sourceKey) const
{
    const auto keyOfSize = [&](int size) {
        return ThumbnailImageRequest::memoryCacheKey(sourceKey, size, request.enforcesPixelLimit);
    };
    if (auto image = cache_.value(keyOfSize(request.maxPixelSize)))
        return image;
    if (!request.enforcesPixelLimit) {
        // Larger sizes are keyed without the strict suffix, which a non-strict request lacks anyway.
        for (const int larger : largerThumbnailPixelSizeBuckets(request.maxPixelSize)) {
            if (auto image = cache_.value(keyOfSize(larger)))
                return image;
        }
    }
    if (allowingSmallerSizes) {
        for (const int smaller : smallerThumbnailPixelSizeBuckets(request.maxPixelSize)) {
            if (auto image = cache_.value(keyOfSize(smaller)))
                return image;
        }
    }
    return std::nullopt;
}

std::optional<QImage> ThumbnailImageLoader::cachedNearbyImage(const ThumbnailImageRequest &request) const
{
    return cachedNearbyImage(request, request.sourceCacheKey());
}

std::optional<QImage> ThumbnailImageLoader::cachedNearbyImage(const ThumbnailImageRequest &request,
                                                              const QString &sourceKey) const
{
    // Anything found here is larger than the request, which a strict request doesn't allow.
    if (request.enforcesPixelLimit)
        return std::nullopt;
    const int size = request.maxPixelSize;
    // How much larger an image may be: for size 256 the limit is 768, from 256 + 512; for 2048 it
    // is 3072, from the factor 1.5. The two meet at 1024.
    const int limit = std::max(int(std::ceil(1.5 * size)), size + 512);
    std::vector<int> sizes;
    {
        const std::lock_guard guard(lock_);
        const auto recorded = cachedPixelSizesBySourceKey_.constFind(sourceKey);
        if (recorded == cachedPixelSizesBySourceKey_.constEnd())
            return std::nullopt;
        // upper_bound leaves out the request's own size, and the ascending order puts the nearest
        // size first. The sizes are copied so that the cache is searched without holding lock_.
        for (auto at = recorded->upper_bound(size); at != recorded->end() && *at <= limit; ++at)
            sizes.push_back(*at);
    }
    // A recorded size is a hint: its image may have left the cache, or been stored for a strict
    // request under another key. A miss moves on to the next size.
    for (const int recordedSize : sizes) {
        if (auto image = cache_.value(ThumbnailImageRequest::memoryCacheKey(sourceKey, recordedSize, false)))
            return image;
    }
    return std::nullopt;
}

std::optional<QByteArray> ThumbnailImageLoader::cachedJPEGData(const ThumbnailImageRequest &request,
                                                               bool allowingSmallerSizes) const
{
    // Disk comes first because its bytes are already encoded and unturned. An image from memory
    // has to be turned back and compressed again.
    if (auto bytes = diskCachedJPEGData(request, allowingSmallerSizes))
        return bytes;
    if (const auto image = cachedImage(request, allowingSmallerSizes))
        return unturnedJPEG(*image, request);
    return std::nullopt;
}

std::optional<QByteArray> ThumbnailImageLoader::jpegData(const ThumbnailImageRequest &request,
                                                         bool allowingSmallerSizes)
{
    if (auto bytes = cachedJPEGData(request, allowingSmallerSizes))
        return bytes;
    // Decodes on the calling thread with defaultDecodeImage, even if the loader was given another
    // decoder. It neither joins a load in flight nor records a failure.
    const auto image = guarded([&] { return defaultDecodeImage(request); });
    if (!image)
        return std::nullopt;
    // Memory keeps the turned image, while the caller gets it unturned.
    cache_.insert(request.memoryCacheKey(), *image, thumbnailImageCost(*image));
    return unturnedJPEG(*image, request);
}

// True means that the image is in memory, or was put there by this call. The work runs on the
// calling thread, and a failure leaves no record that would hold back a later load.
bool ThumbnailImageLoader::preloadImage(const ThumbnailImageRequest &request,
                                        const ThumbnailCancellationTest &isCancelled)
{
    if (cachedImage(request, false))
        return true;
    const auto cancelled = [&] { return isCancelled && isCancelled(); };
    if (cancelled())
        return false;
    const auto image = guarded([&] { return decodeImageUnlessCancelled(request, isCancelled); });
    // Asked again after the decode, so a picture finished too late isn't stored.
    if (!image || cancelled())
        return false;
    cache_.insert(request.memoryCacheKey(), *image, thumbnailImageCost(*image));
    return true;
}

// The two levels of optional tell three answers apart: an empty outer one means a load is needed,
// an outer one holding an image is a cache hit, and an outer one holding an empty image is a
// recent failure.
std::optional<std::optional<QImage>> ThumbnailImageLoader::answerWithoutLoading(const ThumbnailImageRequest &request)
{
    const QString sourceKey = request.sourceCacheKey();
    const QString key = ThumbnailImageRequest::memoryCacheKey(sourceKey, request.maxPixelSize, request.enforcesPixelLimit);
    if (auto image = cache_.value(key))
        return image;
    // Goes before the lookup by ladder sizes, so a recorded image slightly larger than the request
    // is taken ahead of a ladder size.
    if (!request.enforcesPixelLimit) {
        if (auto image = cachedNearbyImage(request, sourceKey))
            return image;
    }
    if (auto image = cachedImage(request, false, sourceKey))
        return image;
    // Comes after the cache lookups, so a usable image of another size wins over a failure at this
    // size. Past its time the record no longer counts and the request loads again.
    if (const auto until = failedRequests_.value(key); until && *until > clock_())
        return std::optional<QImage>();
    return std::nullopt;
}

void ThumbnailImageLoader::forgetFailure(const ThumbnailImageRequest &request)
{
    // Clears the record of this size and strictness alone; the same source at another size keeps
    // its own.
    failedRequests_.remove(request.memoryCacheKey());
}

// The completion may run before this returns, on the calling thread, when the answer is known;
// otherwise it usually runs on a decode worker. After a stop it may not run at all, so a caller
// mustn't depend on it for cleanup.
void ThumbnailImageLoader::image(const ThumbnailImageRequest &request, ThumbnailImageLoadPriority priority,
                                 ImageCompletion completion, std::stop_token stop)
{
    if (stop.stop_requested())
        return;
    if (auto answer = answerWithoutLoading(request))
        return completion(std::move(*answer));
    inFlightTask(request, priority)->onFinished(
        [completion = std::move(completion), stop](const LoadedThumbnailImage &loaded) {
            // A stop silences this caller alone. The load goes on, since others may be waiting for
            // it and its image still goes into the cache.
            if (!stop.stop_requested())
                completion(loaded.image);
        });
}

// Blocks the calling thread until the shared load finishes or stop is requested. The empty result
// doesn't tell a stop from a failed decode.
std::optional<QImage> ThumbnailImageLoader::image(const ThumbnailImageRequest &request,
                                                  ThumbnailImageLoadPriority priority, std::stop_token stop)
{
    if (stop.stop_requested())
        return std::nullopt;
    if (auto answer = answerWithoutLoading(request))
        return *answer;
    const auto loaded = inFlightTask(request, priority)->wait(stop);
    if (!loaded)
        return std::nullopt;
    return loaded->image;
}

// Joins the load already running for the same memory key or starts one, so that many requests for
// one picture cost one decode.
std::shared_ptr<ThumbnailImageLoad> ThumbnailImageLoader::inFlightTask(const ThumbnailImageRequest &request,
                                                                       ThumbnailImageLoadPriority priority)
{
    const QString key = request.memoryCacheKey();
    const int rank = ThumbnailImageLoadPriorities::decodeRank(priority);
    // The decoder's lock is taken inside the loader's, never the other way round; the job is
    // queued under the loader's lock, so that a raise that follows the record always finds it.
    const std::lock_guard guard(lock_);
    if (const auto entry = inFlightTasks_.find(key); entry != inFlightTasks_.end()) {
        // Priority moves upwards only: a less urgent request joining later doesn't slow down the
        // one already waiting.
        if (rank > ThumbnailImageLoadPriorities::decodeRank(entry->priority)) {
            entry->priority = priority;
            decoder_.promote(key, rank);
        }
        return entry->task;
    }
    const ThumbnailImageInFlightTask started{QUuid::createUuid(), priority, std::make_shared<ThumbnailImageLoad>()};
    inFlightTasks_.insert(key, started);
    // The completion runs on a decode worker, never inside this call.
    loadImage(request, priority,
              [this, key, token = started.token, task = started.task](LoadedThumbnailImage loaded) {
                  // By now loadImage has stored any image. Recording a failure before the entry is
                  // removed means that a request arriving in between finds the entry, the image or
                  // the failure, and doesn't start the same decode again.
                  if (!loaded.image)
                      failedRequests_.insert(key, clock_() + failureRetryDelay, 1);
                  // Removed before the waiters are told, so a completion that asks again isn't
                  // handed this finished load.
                  finishInFlightTask(key, token);
                  task->finish(std::move(loaded));
              });
    return started.task;
}

// The highest priority requested so far for this load; none when no load with the request's key is
// in flight.
std::optional<ThumbnailImageLoadPriority>
ThumbnailImageLoader::inFlightPriority(const ThumbnailImageRequest &request) const
{
    const std::lock_guard guard(lock_);
    const auto entry = inFlightTasks_.constFind(request.memoryCacheKey());
    if (entry == inFlightTasks_.constEnd())
        return std::nullopt;
    return entry->priority;
}

void ThumbnailImageLoader::finishInFlightTask(const QString &key, const QUuid &token)
{
    const std::lock_guard guard(lock_);
    // The key alone isn't enough, as a newer load may have taken its place; the token makes sure
    // that a load removes its own entry and no other.
    if (const auto entry = inFlightTasks_.find(key); entry != inFlightTasks_.end() && entry->token == token)
        inFlightTasks_.erase(entry);
}

// Hands the decoder two steps: the decode itself, and then the storing of the image followed by
// the completion. Both capture the request by value, because they run after this call has
// returned.
void ThumbnailImageLoader::loadImage(const ThumbnailImageRequest &request, ThumbnailImageLoadPriority priority,
                                     std::function<void(LoadedThumbnailImage)> completion)
{
    decoder_.decode(
        request.memoryCacheKey(), request.id, ThumbnailImageLoadPriorities::decodeRank(priority),
        [this, request, priority] { return LoadedThumbnailImage{runDecode(request, priority)}; },
        [this, request, completion = std::move(completion)](LoadedThumbnailImage loaded) {
            // Stored before the completion runs, so whoever it wakes finds the image in the cache.
            if (loaded.image)
                storeImage(*loaded.image, request);
            completion(std::move(loaded));
        });
}

void ThumbnailImageLoader::storeImage(const QImage &image, const ThumbnailImageRequest &request)
{
    QString sourceKey = request.sourceCacheKey();
    // The image goes in before its size is recorded, so cachedNearbyImage doesn't learn of a size
    // whose image is still on its way. The key is used here first, since the record below moves it
    // away.
    cache_.insert(ThumbnailImageRequest::memoryCacheKey(sourceKey, request.maxPixelSize, request.enforcesPixelLimit),
                  image, thumbnailImageCost(image));
    const std::lock_guard guard(lock_);
    cachedPixelSizesBySourceKey_[std::move(sourceKey)].insert(request.maxPixelSize);
}

std::optional<QImage> ThumbnailImageLoader::runDecode(const ThumbnailImageRequest &request,
                                                      ThumbnailImageLoadPriority priority)
{
    // Another load may have finished meanwhile.
    if (auto image = cachedImage(request, false))
        return image;
    const bool counted = priority == ThumbnailImageLoadPriority::grid;
    if (counted) {
        const std::lock_guard guard(gridThumbnailDecodeLock);
        ++gridDecodes;
    }
    auto &diagnostics = PerformanceDiagnostics::shared();
    // Read once, so switching diagnostics on during a decode can't record it with a start of 0.
    const bool timed = diagnostics.isEnabled();
    const double start = timed ? PerformanceDiagnostics::currentUptime() : 0;
    // Because guarded turns exceptions into an empty result, the count below is lowered after a
    // failed decode too.
    auto image = guarded([&] { return decodeImage_(request); });
    if (timed)
        diagnostics.record(QStringLiteral("thumbnail.decode"), request.sourceDescription(), start, 0.04);
    if (counted) {
        const std::lock_guard guard(gridThumbnailDecodeLock);
        gridDecodes = std::max(0, gridDecodes - 1);
    }
    return image;
}

// Runs without a cancellation test. The source steps deliver an unturned image, and turning comes
// last, so the disk cache can hold the picture before orientation.
std::optional<QImage> ThumbnailImageLoader::defaultDecodeImage(const ThumbnailImageRequest &request)
{
    const auto image = guarded([&] { return decodeUnturned(request, {}); });
    if (!image)
        return std::nullopt;
    return applyThumbnailOrientation(request.rotationDegrees, request.isFlippedHorizontally,
                                     request.isFlippedVertically, *image);
}

std::optional<QImage>
ThumbnailImageLoader::decodeImageUnlessCancelled(const ThumbnailImageRequest &request,
                                                 const ThumbnailCancellationTest &isCancelled)
{
    if (cancelled(isCancelled))
        return std::nullopt;
    const auto image = guarded([&] { return decodeUnturned(request, isCancelled); });
    // A cancelled request drops an image that is already decoded, though decodeOriginal may have
    // written its cache file by then.
    if (!image || cancelled(isCancelled))
        return std::nullopt;
    return applyThumbnailOrientation(request.rotationDegrees, request.isFlippedHorizontally,
                                     request.isFlippedVertically, *image);
}

// Looks in the disk cache, decodes the original if nothing is there, and leaves a cache file for
// next time. The image is unturned in both cases.
std::optional<QImage> ThumbnailImageLoader::decodeOriginal(const ThumbnailImageRequest &request,
                                                           const ThumbnailCancellationTest &isCancelled)
{
    if (!request.filePath)
        return std::nullopt;
    if (auto cached = diskCachedImage(request))
        return cached;
    if (cancelled(isCancelled))
        return std::nullopt;
    auto image = decodeFileThumbnail(*request.filePath, request.maxPixelSize, isCancelled);
    if (!image)
        return std::nullopt;
    // A request that came here because its own thumbnail file failed has no cache file, unless it
    // prefers the original; it decodes the original each time it isn't in memory.
    if (const auto cacheFile = diskCacheURL(request)) {
        // Captures copies because the pool may run it after this function has returned. Copying a
        // QImage shares its pixels, so this costs little.
        const auto write = [file = *cacheFile, kept = *image] {
            if (const auto bytes = encodeThumbnailJPEG(kept))
                writeCacheFile(file, *bytes);
        };
        // Encoding an image of the single-item view's size takes about as long as decoding it:
        // the viewer gets its image first, and the next session its cache file.
        if (std::max(image->width(), image->height()) > largeImageCacheWriteSide)
            startOnPool(*QThreadPool::globalInstance(), write);
        else
            write();
    }
    return image;
}

// Fills the disk cache at two sizes from a single decode of the original. True means done or
// nothing to do, and it doesn't promise that the files could be written; false means cancelled or
// undecodable.
bool ThumbnailImageLoader::cacheOriginalAlsoAt(const ThumbnailImageRequest &request, int keptSize,
                                               const ThumbnailCancellationTest &isCancelled)
{
    if (request.maxPixelSize >= keptSize || !request.filePath || !request.originalFileIsAvailable)
        return true;
    const auto ownFile = diskCacheURL(request);
    const auto keptFile = diskCacheURL(resized(request, keptSize));
    if (!ownFile || !keptFile || QFileInfo::exists(*ownFile))
        return true;
    // A kept file from earlier saves the decode of the original; one that doesn't decode is made
    // anew and replaced.
    std::optional<QImage> kept = readCacheImage(*keptFile);
    if (!kept) {
        if (cancelled(isCancelled))
            return false;
        kept = decodeFileThumbnail(*request.filePath, keptSize, isCancelled);
        if (!kept)
            return false;
        if (const auto bytes = encodeThumbnailJPEG(*kept))
            writeCacheFile(*keptFile, *bytes);
    }
    if (cancelled(isCancelled))
        return false;
    const int longSide = std::max(kept->width(), kept->height());
    // Shrinks but doesn't enlarge: for a request of 256, a kept 1024 × 768 becomes 256 × 192,
    // while a 200 × 150 original is stored as it is.
    const QImage own = longSide <= request.maxPixelSize
                           ? *kept
                           : kept->scaled(QSize(request.maxPixelSize, request.maxPixelSize), Qt::KeepAspectRatio,
                                          Qt::SmoothTransformation);
    if (const auto bytes = encodeThumbnailJPEG(own))
        writeCacheFile(*ownFile, *bytes);
    return true;
}

std::optional<QString> ThumbnailImageLoader::diskCacheDirectory()
{
    const QString caches = StandardLocations::cachesFolder();
    if (caches.isEmpty())
        return std::nullopt;
    return caches + QStringLiteral("/OriginalThumbnailCache");
}

// A file that changes in length or modification time gets a new key, so its old thumbnail is no
// longer found. For /a.jpg with 1000 bytes, no known date and size 256 the key is
// /a.jpg|1000|-|0|-|-|256. Strictness isn't part of it, so strict and other requests share files.
QString ThumbnailImageLoader::diskCacheKey(const ThumbnailImageRequest &request)
{
    const QString absent = QStringLiteral("-");
    const QStringList parts{
        request.filePath.value_or(QString()),
        request.originalFileByteCount ? QString::number(*request.originalFileByteCount) : absent,
        request.originalFileModifiedAt ? shortestDoubleText(*request.originalFileModifiedAt) : absent,
        QString::number(request.rotationDegrees),
        request.isFlippedHorizontally ? QStringLiteral("fh") : absent,
        request.isFlippedVertically ? QStringLiteral("fv") : absent,
        QString::number(request.maxPixelSize),
    };
    return parts.join(QLatin1Char('|'));
}

std::optional<QString> ThumbnailImageLoader::diskCacheURL(const ThumbnailImageRequest &request)
{
    // The disk cache is for pictures made from originals. A request that carries its own thumbnail
    // gets no file unless it prefers the original.
    if (!request.prefersOriginalFile && (request.thumbnailData || request.thumbnailFilePath))
        return std::nullopt;
    if (!request.filePath)
        return std::nullopt;
    const auto directory = diskCacheDirectory();
    if (!directory)
        return std::nullopt;
    // The name is a digest, so no path the catalog holds can lead outside the cache folder.
    return *directory + QLatin1Char('/') + sha256Hex(diskCacheKey(request).toUtf8()) + QStringLiteral(".jpg");
}

// The image may be larger than the request, because the larger ladder sizes are tried as well and
// the result isn't scaled here. Strict requests look for their own size alone.
std::optional<QImage> ThumbnailImageLoader::diskCachedImage(const ThumbnailImageRequest &request)
{
    if (!diskCacheFolderIsUsable(FolderUse::read))
        return std::nullopt;
    const std::vector<int> sizes = candidateSizes(request, false);
    auto &diagnostics = PerformanceDiagnostics::shared();
    for (const int size : sizes) {
        ThumbnailImageRequest candidate = request;
        candidate.maxPixelSize = size;
        const auto file = diskCacheURL(candidate);
        if (!file)
            continue;
        const bool timed = diagnostics.isEnabled();
        const double start = timed ? PerformanceDiagnostics::currentUptime() : 0;
        // A damaged file reads as none, and the loop goes on to the next size.
        auto image = readCacheImage(*file);
        // Misses aren't recorded, so the timings describe successful reads.
        if (timed && image) {
            diagnostics.record(QStringLiteral("thumbnail.diskCache"),
                               QString::number(request.maxPixelSize) + QStringLiteral(" px from ") +
                                   QString::number(size) + QStringLiteral(" px"),
                               start, 0.04);
        }
        if (image)
            return image;
    }
    return std::nullopt;
}

} // namespace pondlark
