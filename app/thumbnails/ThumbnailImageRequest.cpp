// Keys, delays and sizes derived from a thumbnail request.
#include "thumbnails/ThumbnailImageRequest.h"

#include <QHashFunctions>
#include <QStringList>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace pondlark {

namespace {

const QString absent = QStringLiteral("-");

QString optionalText(const std::optional<QString> &value)
{
    return value ? *value : absent;
}

// Hashes an optional as a "none" marker or as a marker followed by the value, so that an absent
// value and a present empty one differ.
template <typename T> std::size_t hashOptional(std::size_t seed, const std::optional<T> &value)
{
    seed = qHashMulti(seed, value.has_value());
    if (value)
        seed = qHashMulti(seed, *value);
    return seed;
}

} // namespace

QString shortestDoubleText(double value)
{
    // Plain digits for the magnitudes of dates and sizes, exponent form beyond them, as the
    // format these keys were first written in does.
    const double magnitude = std::fabs(value);
    const bool fixed = std::isfinite(value) && (magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16));
    std::array<char, 400> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            fixed ? std::chars_format::fixed : std::chars_format::scientific);
    if (error != std::errc())
        return QString::number(value, 'g', 17);
    QString text = QString::fromLatin1(buffer.data(), int(end - buffer.data()));
    if (fixed && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString ThumbnailImageRequest::sourceCacheKey() const
{
    const QString range = thumbnailRange ? QString::number(thumbnailRange->lowerBound) + QLatin1Char('-') +
                                               QString::number(thumbnailRange->upperBound)
                                         : absent;
    const QStringList parts{
        id.toString(QUuid::WithoutBraces).toUpper(),
        optionalText(thumbnailFilePath),
        range,
        optionalText(filePath),
        originalFileIsAvailable ? QStringLiteral("online") : QStringLiteral("offline"),
        originalFileModifiedAt ? shortestDoubleText(*originalFileModifiedAt) : absent,
        originalFileByteCount ? QString::number(*originalFileByteCount) : absent,
        prefersOriginalFile ? QStringLiteral("original-first") : QStringLiteral("preview-first"),
        QString::number(thumbnailData ? thumbnailData->size() : 0),
        QString::number(rotationDegrees),
        isFlippedHorizontally ? QStringLiteral("fh") : absent,
        isFlippedVertically ? QStringLiteral("fv") : absent,
    };
    return parts.join(QLatin1Char('|'));
}

QString ThumbnailImageRequest::memoryCacheKey() const
{
    QString key = sourceCacheKey() + QLatin1Char('|') + QString::number(maxPixelSize);
    if (enforcesPixelLimit)
        key += QStringLiteral("|strict-pixel-limit");
    return key;
}

std::uint64_t ThumbnailImageRequest::loadDelayNanoseconds() const
{
    return thumbnailData || thumbnailFilePath ? 8'000'000 : 80'000'000;
}

QString ThumbnailImageRequest::sourceDescription() const
{
    QString phrase;
    if (prefersOriginalFile && filePath && originalFileIsAvailable)
        phrase = QStringLiteral("original preferred, ");
    else if (thumbnailData)
        phrase = QStringLiteral("embedded data, ");
    else if (thumbnailFilePath)
        phrase = QStringLiteral("catalog thumbnail, ");
    else if (filePath && originalFileIsAvailable)
        phrase = QStringLiteral("original, ");
    else
        phrase = QStringLiteral("missing source, ");
    return phrase + QString::number(maxPixelSize) + QStringLiteral(" px, ") + sourceDisplayName;
}

std::size_t qHash(const ThumbnailImageRequest &request, std::size_t seed) noexcept
{
    seed = qHashMulti(seed, request.id);
    seed = hashOptional(seed, request.thumbnailData);
    seed = hashOptional(seed, request.thumbnailFilePath);
    seed = qHashMulti(seed, request.thumbnailRange.has_value());
    if (request.thumbnailRange)
        seed = qHashMulti(seed, request.thumbnailRange->lowerBound, request.thumbnailRange->upperBound);
    seed = hashOptional(seed, request.filePath);
    seed = qHashMulti(seed, request.originalFileIsAvailable);
    seed = hashOptional(seed, request.originalFileModifiedAt);
    seed = hashOptional(seed, request.originalFileByteCount);
    return qHashMulti(seed, request.prefersOriginalFile, request.allowsOriginalFileFallback,
                      request.sourceDisplayName, request.rotationDegrees, request.isFlippedHorizontally,
                      request.isFlippedVertically, request.maxPixelSize, request.enforcesPixelLimit);
}

namespace ThumbnailImageLoadPriorities {

QThread::Priority taskPriority(ThumbnailImageLoadPriority priority)
{
    switch (priority) {
    case ThumbnailImageLoadPriority::grid:
        return QThread::NormalPriority;
    case ThumbnailImageLoadPriority::preview:
        return QThread::HighPriority;
    case ThumbnailImageLoadPriority::backgroundPreview:
    case ThumbnailImageLoadPriority::presentationPreheat:
        return QThread::LowPriority;
    }
    return QThread::NormalPriority;
}

int decodeRank(ThumbnailImageLoadPriority priority)
{
    switch (priority) {
    case ThumbnailImageLoadPriority::grid:
        return 2;
    case ThumbnailImageLoadPriority::preview:
        return 3;
    case ThumbnailImageLoadPriority::backgroundPreview:
        return 1;
    case ThumbnailImageLoadPriority::presentationPreheat:
        return 0;
    }
    return 0;
}

} // namespace ThumbnailImageLoadPriorities

int thumbnailPixelSizeBucket(double points)
{
    const double scaled = std::ceil(points * 1.35);
    if (std::isnan(scaled) || scaled >= 960)
        return 960;
    const double clamped = std::max(scaled, 180.0);
    for (const int bucket : thumbnailPixelSizeBuckets) {
        if (bucket >= clamped)
            return bucket;
    }
    return 960;
}

std::vector<int> largerThumbnailPixelSizeBuckets(int size)
{
    std::vector<int> sizes;
    for (const int bucket : thumbnailPixelSizeBuckets) {
        if (bucket > size)
            sizes.push_back(bucket);
    }
    return sizes;
}

std::vector<int> smallerThumbnailPixelSizeBuckets(int size)
{
    std::vector<int> sizes;
    for (auto bucket = std::rbegin(thumbnailPixelSizeBuckets); bucket != std::rend(thumbnailPixelSizeBuckets);
         ++bucket) {
        if (*bucket < size)
            sizes.push_back(*bucket);
    }
    return sizes;
}

} // namespace pondlark
