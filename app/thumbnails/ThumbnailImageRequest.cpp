// Keys, delays and sizes derived from a thumbnail request.
#include "thumbnails/ThumbnailImageRequest.h"

#include <QHashFunctions>
#include <QLatin1StringView>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace pondlark {

namespace {

// Hashes an optional as a "none" marker or as a marker followed by the value, so that an absent
// value and a present empty one differ.
template <typename T> std::size_t hashOptional(std::size_t seed, const std::optional<T> &value)
{
    seed = qHashMulti(seed, value.has_value());
    if (value)
        seed = qHashMulti(seed, *value);
    return seed;
}

// Keys are made for every tile that scrolls into view: they are written into one buffer, without
// a list of parts or a text per number.
void appendLatin1(QString &key, const char *text, std::size_t length)
{
    key.append(QLatin1StringView(text, qsizetype(length)));
}

// The 24 characters hold any 64-bit value, whose longest text has 20 including the minus sign, so
// the conversion cannot run out of room. std::to_chars writes no terminating zero, hence the
// length taken from the end pointer.
void appendInteger(QString &key, std::int64_t value)
{
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    appendLatin1(key, buffer.data(), std::size_t(result.ptr - buffer.data()));
}

// As QUuid writes it without braces, in capitals.
void appendUpperUuid(QString &key, const QUuid &id)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::array<char, 36> text{};
    std::size_t at = 0;
    // Writes the highest digit first: put(0x1F, 2) shifts by 4 for '1', then by 0 for 'F'. Nothing
    // checks the bounds of text, so the widths below must add up to 32 digits, which with the four
    // hyphens fill its 36 places exactly.
    const auto put = [&](std::uint64_t value, int hexDigits) {
        for (int shift = (hexDigits - 1) * 4; shift >= 0; shift -= 4)
            text[at++] = digits[(value >> shift) & 0xF];
    };
    put(id.data1, 8);
    text[at++] = '-';
    put(id.data2, 4);
    text[at++] = '-';
    put(id.data3, 4);
    text[at++] = '-';
    // The fourth group is the first two bytes of data4 joined with the earlier byte on top: 0xA1
    // and 0x0B give A10B.
    put((std::uint64_t(id.data4[0]) << 8) | id.data4[1], 4);
    text[at++] = '-';
    for (int index = 2; index < 8; ++index)
        put(id.data4[index], 2);
    appendLatin1(key, text.data(), text.size());
}

void appendShortestDouble(QString &key, double value)
{
    // Plain digits for the magnitudes of dates and sizes, exponent form beyond them, as the
    // format these keys were first written in does.
    const double magnitude = std::fabs(value);
    // Zero needs its own test because it lies below 1e-4. Infinity and NaN take the scientific
    // branch, where std::to_chars spells them as words.
    const bool fixed = std::isfinite(value) && (magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16));
    std::array<char, 400> buffer{};
    // Without a precision argument this gives the shortest text that reads back as the same
    // double, so two different finite values never share a key part.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            fixed ? std::chars_format::fixed : std::chars_format::scientific);
    // A fallback for a full buffer; 17 significant digits still tell any two doubles apart.
    if (error != std::errc()) {
        key += QString::number(value, 'g', 17);
        return;
    }
    const auto length = std::size_t(end - buffer.data());
    appendLatin1(key, buffer.data(), length);
    // A whole number gets a fraction, so 12 becomes 12.0 while 0.25 stays as it is. Exponent forms
    // such as 1e+16 are left alone.
    if (fixed && std::find(buffer.data(), end, '.') == end)
        key += QLatin1StringView(".0");
}

void appendSeparator(QString &key)
{
    key += QLatin1Char('|');
}

// An absent value writes a hyphen and a present empty one writes nothing after the separator, so
// the two give different keys.
void appendOptional(QString &key, const std::optional<QString> &value)
{
    appendSeparator(key);
    if (value)
        key += *value;
    else
        key += QLatin1Char('-');
}

void appendFlag(QString &key, bool isSet, QLatin1StringView set, QLatin1StringView unset)
{
    appendSeparator(key);
    key += isSet ? set : unset;
}

// The size part of a memory key, after its source key.
void appendSizePart(QString &key, int maxPixelSize, bool enforcesPixelLimit)
{
    // A size of 320 adds "|320", or "|320|strict-pixel-limit" when the limit is enforced, so
    // strict and ordinary images of one size have separate entries.
    appendSeparator(key);
    appendInteger(key, maxPixelSize);
    if (enforcesPixelLimit)
        key += QLatin1StringView("|strict-pixel-limit");
}

// Room for a separator, a size of four digits and the 19 characters of the strict suffix. It is
// only a reservation: a longer size still fits, at the cost of another allocation.
constexpr qsizetype sizePartReserve = 24;

} // namespace

QString shortestDoubleText(double value)
{
    QString text;
    appendShortestDouble(text, value);
    return text;
}

QString ThumbnailImageRequest::sourceCacheKey() const
{
    return sourceCacheKey(0);
}

// Joins the parts in a fixed order; changing the order or a spelling changes every key. The pixel
// size and its limit are left out, so all sizes of one source share this text and a size part can
// be added to it.
QString ThumbnailImageRequest::sourceCacheKey(qsizetype extraCapacity) const
{
    const auto length = [](const std::optional<QString> &value) { return value ? value->size() : 1; };
    QString key;
    key.reserve(120 + length(thumbnailFilePath) + length(filePath) + extraCapacity);
    appendUpperUuid(key, id);
    appendOptional(key, thumbnailFilePath);
    appendSeparator(key);
    if (thumbnailRange) {
        appendInteger(key, thumbnailRange->lowerBound);
        key += QLatin1Char('-');
        appendInteger(key, thumbnailRange->upperBound);
    } else {
        key += QLatin1Char('-');
    }
    appendOptional(key, filePath);
    appendFlag(key, originalFileIsAvailable, QLatin1StringView("online"), QLatin1StringView("offline"));
    appendSeparator(key);
    // The modification time and, below, the byte count give a changed original a new key, so the
    // image cached for its earlier state no longer matches.
    if (originalFileModifiedAt)
        appendShortestDouble(key, *originalFileModifiedAt);
    else
        key += QLatin1Char('-');
    appendSeparator(key);
    if (originalFileByteCount)
        appendInteger(key, *originalFileByteCount);
    else
        key += QLatin1Char('-');
    appendFlag(key, prefersOriginalFile, QLatin1StringView("original-first"), QLatin1StringView("preview-first"));
    appendSeparator(key);
    // Only the length of the embedded data goes in, which keeps the key short; absent and empty
    // data both give 0.
    appendInteger(key, thumbnailData ? thumbnailData->size() : 0);
    appendSeparator(key);
    // Rotation and flips belong to the key because the cached image is already turned.
    appendInteger(key, rotationDegrees);
    appendFlag(key, isFlippedHorizontally, QLatin1StringView("fh"), QLatin1StringView("-"));
    appendFlag(key, isFlippedVertically, QLatin1StringView("fv"), QLatin1StringView("-"));
    return key;
}

QString ThumbnailImageRequest::memoryCacheKey() const
{
    QString key = sourceCacheKey(sizePartReserve);
    appendSizePart(key, maxPixelSize, enforcesPixelLimit);
    return key;
}

// Lets a caller try several sizes while building the source key once. It must give the same text
// as the member version, or lookups would miss stored images; both therefore use appendSizePart.
QString ThumbnailImageRequest::memoryCacheKey(const QString &sourceKey, int maxPixelSize, bool enforcesPixelLimit)
{
    QString key;
    key.reserve(sourceKey.size() + sizePartReserve);
    key += sourceKey;
    appendSizePart(key, maxPixelSize, enforcesPixelLimit);
    return key;
}

// 8 ms when embedded data or a thumbnail path is present, else 80 ms. Only presence is tested; no
// file is touched.
std::uint64_t ThumbnailImageRequest::loadDelayNanoseconds() const
{
    return thumbnailData || thumbnailFilePath ? 8'000'000 : 80'000'000;
}

QString ThumbnailImageRequest::sourceDescription() const
{
    QString phrase;
    // The first match wins. An original that is preferred but offline falls through to the
    // embedded data or catalog thumbnail.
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

// Covers more than the memory key does: the thumbnail data itself, the display name and the
// fallback flag. Any field hashed here must also count in equality, or equal requests could land
// in different hash buckets.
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
    // Reached only by a value outside the enumeration. With no default case, a compiler can warn
    // when a new priority is not handled.
    return QThread::NormalPriority;
}

// Gives each priority its own rank, so the two background kinds, which share a thread priority
// above, can still be ordered.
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

// Scales and rounds up, then picks the first bucket that is large enough. For 100 points, 135 is
// raised to 180; for 201 points, 272 is looked up; for 712 points, 962 is capped at 960.
int thumbnailPixelSizeBucket(double points)
{
    const double scaled = std::ceil(points * 1.35);
    // NaN would fail the size comparison, so it is tested by itself.
    if (std::isnan(scaled) || scaled >= 960)
        return 960;
    const double clamped = std::max(scaled, 180.0);
    // Returning the first match gives the smallest sufficient bucket only while the table is in
    // ascending order.
    for (const int bucket : thumbnailPixelSizeBuckets) {
        if (bucket >= clamped)
            return bucket;
    }
    return 960;
}

// Keeps the table's order and leaves out size itself, which need not be a bucket. The result is
// empty when nothing is larger.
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
    // Walks the ascending table backwards so that the nearest smaller size comes first, the order
    // in which the loader tries them.
    for (auto bucket = std::rbegin(thumbnailPixelSizeBuckets); bucket != std::rend(thumbnailPixelSizeBuckets);
         ++bucket) {
        if (*bucket < size)
            sizes.push_back(*bucket);
    }
    return sizes;
}

} // namespace pondlark
