// What a view asks the thumbnail loader for: an item's image at one pixel size, with where its
// pixels may come from and how they are turned, plus the keys and size ladder derived from it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>
#include <QUuid>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pondlark {

// A half-open byte range [lowerBound, upperBound) inside a catalog thumbnail file.
struct ThumbnailByteRange {
    std::int64_t lowerBound = 0;
    std::int64_t upperBound = 0;

    friend bool operator==(const ThumbnailByteRange &, const ThumbnailByteRange &) = default;
};

struct ThumbnailImageRequest {
    QUuid id;
    std::optional<QByteArray> thumbnailData;
    std::optional<QString> thumbnailFilePath;
    std::optional<ThumbnailByteRange> thumbnailRange;
    std::optional<QString> filePath;
    bool originalFileIsAvailable = false;
    // Seconds since 1970.
    std::optional<double> originalFileModifiedAt;
    std::optional<std::int64_t> originalFileByteCount;
    bool prefersOriginalFile = false;
    // Compared and hashed, but the loader and the decode never consult it.
    bool allowsOriginalFileFallback = false;
    QString sourceDisplayName;
    int rotationDegrees = 0;
    bool isFlippedHorizontally = false;
    bool isFlippedVertically = false;
    int maxPixelSize = 0;
    // A cached image of a larger size must not stand in for this one.
    bool enforcesPixelLimit = false;

    friend bool operator==(const ThumbnailImageRequest &, const ThumbnailImageRequest &) = default;

    // The source pixels independently of the size: twelve parts joined with "|".
    QString sourceCacheKey() const;
    // The source key and the size; names memory-cache entries, in-flight loads and decode jobs.
    QString memoryCacheKey() const;
    // The memory key of the request of this source key at a size: what memoryCacheKey() gives,
    // for callers that look up several sizes of one source.
    static QString memoryCacheKey(const QString &sourceKey, int maxPixelSize, bool enforcesPixelLimit);
    // How long a tile's load task sleeps before asking: short when a catalog thumbnail can serve.
    std::uint64_t loadDelayNanoseconds() const;
    // The label of the decode timing record.
    QString sourceDescription() const;

private:
    // The source key in a buffer with room for extraCapacity more characters.
    QString sourceCacheKey(qsizetype extraCapacity) const;
};

std::size_t qHash(const ThumbnailImageRequest &request, std::size_t seed = 0) noexcept;

// The shortest decimal text that reads back to the same double; a whole number keeps ".0". The
// source key and the disk-cache key write dates this way.
QString shortestDoubleText(double value);

enum class ThumbnailImageLoadPriority { grid, preview, backgroundPreview, presentationPreheat };

namespace ThumbnailImageLoadPriorities {
// The thread priority that stands for the task priority of each case.
QThread::Priority taskPriority(ThumbnailImageLoadPriority priority);
// Higher is more urgent; ranks above 2 are foreground work for the decoder.
int decodeRank(ThumbnailImageLoadPriority priority);
} // namespace ThumbnailImageLoadPriorities

// The long side of the thumbnails a catalog package holds.
inline constexpr int catalogThumbnailPixelSize = 480;

// The fixed decode sizes, ascending.
inline constexpr int thumbnailPixelSizeBuckets[] = {180, 240, 320, 480, 640, 800, 960};

// The ladder size for a display size in points: ceiling(points × 1.35), clamped to the ladder.
int thumbnailPixelSizeBucket(double points);
// Ladder sizes strictly larger than size, ascending.
std::vector<int> largerThumbnailPixelSizeBuckets(int size);
// Ladder sizes strictly smaller than size, nearest first.
std::vector<int> smallerThumbnailPixelSizeBuckets(int size);

} // namespace pondlark
