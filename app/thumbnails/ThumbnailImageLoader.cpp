// Choosing a thumbnail's source, and the JPEG disk cache of thumbnails made from originals.
#include "thumbnails/ThumbnailImageLoader.h"

#include "diagnostics/PerformanceDiagnostics.h"
#include "platform/RegularFile.h"
#include "platform/SHA256.h"
#include "platform/StandardLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {

namespace {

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
    if (request.prefersOriginalFile) {
        if (!request.originalFileIsAvailable)
            return std::nullopt;
        return ThumbnailImageLoader::decodeOriginal(request, isCancelled);
    }
    // Bytes the item carries are its picture: when they do not decode, the original is not tried.
    if (request.thumbnailData)
        return decodeBytes(*request.thumbnailData, request.maxPixelSize);
    if (request.thumbnailFilePath) {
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

enum class FolderUse { read, write };

// The cache holds thumbnails of private photos: each of its two folders must be a real folder of
// this user (never a symbolic link or someone else's folder, which could send the files
// elsewhere), and the inner one is readable by this user alone.
bool isUsableFolder(const QByteArray &path, bool mustBePrivate, FolderUse use)
{
    if (use == FolderUse::write && ::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return false;
    if (!mustBePrivate || (status.st_mode & 077) == 0)
        return true;
    if (use == FolderUse::read)
        return false;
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
    if (use == FolderUse::write)
        QDir().mkpath(QFileInfo(QString::fromLocal8Bit(outer)).absolutePath());
    return isUsableFolder(outer, false, use) && isUsableFolder(inner, true, use);
}

// The write lands under a temporary name in the cache folder and is renamed into place, so a
// reader never meets half a file and two workers writing the same file leave the last one whole.
void writeCacheFile(const QString &path, const QByteArray &bytes)
{
    if (!diskCacheFolderIsUsable(FolderUse::write))
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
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
    if (!file || !file->moveInto(device))
        return std::nullopt;
    QImageReader reader(&device, "jpeg");
    QImage image;
    if (!reader.read(&image))
        return std::nullopt;
    return image;
}

} // namespace

std::optional<QImage> ThumbnailImageLoader::defaultDecodeImage(const ThumbnailImageRequest &request)
{
    const auto image = decodeUnturned(request, {});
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
    const auto image = decodeUnturned(request, isCancelled);
    if (!image || cancelled(isCancelled))
        return std::nullopt;
    return applyThumbnailOrientation(request.rotationDegrees, request.isFlippedHorizontally,
                                     request.isFlippedVertically, *image);
}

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
    if (const auto cacheFile = diskCacheURL(request)) {
        if (const auto bytes = encodeThumbnailJPEG(*image))
            writeCacheFile(*cacheFile, *bytes);
    }
    return image;
}

std::optional<QString> ThumbnailImageLoader::diskCacheDirectory()
{
    const QString caches = StandardLocations::cachesFolder();
    if (caches.isEmpty())
        return std::nullopt;
    return caches + QStringLiteral("/quelbrook.mirefold/OriginalThumbnailCache");
}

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

std::optional<QImage> ThumbnailImageLoader::diskCachedImage(const ThumbnailImageRequest &request)
{
    std::vector<int> sizes{request.maxPixelSize};
    if (!request.enforcesPixelLimit) {
        for (const int larger : largerThumbnailPixelSizeBuckets(request.maxPixelSize))
            sizes.push_back(larger);
    }
    if (!diskCacheFolderIsUsable(FolderUse::read))
        return std::nullopt;
    auto &diagnostics = PerformanceDiagnostics::shared();
    for (const int size : sizes) {
        ThumbnailImageRequest candidate = request;
        candidate.maxPixelSize = size;
        const auto file = diskCacheURL(candidate);
        if (!file)
            continue;
        const bool timed = diagnostics.isEnabled();
        const double start = timed ? PerformanceDiagnostics::currentUptime() : 0;
        auto image = readCacheImage(*file);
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
