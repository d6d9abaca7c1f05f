// Difference hashes of pictures, decoded as the thumbnails decode them.
#include "originals/RelinkThumbnailFingerprint.h"

#include "items/BrowserText.h"
#include "database/ParallelFor.h"
#include "platform/ImageThumbnailSource.h"
#include "platform/RegularFile.h"
#include "records/UnicodeText.h"
#include "thumbnails/ThumbnailDecoding.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <bit>
#include <limits>

namespace pondlark {

namespace {

// Pictures are first decoded near this size and then reduced to 9 by 8 grey pixels, so a small
// thumbnail is enough for a fingerprint.
constexpr int fingerprintThumbnailSize = 64;

// The whole first image as stored, orientation not applied, refused beyond the pixel limit.
std::optional<QImage> fullDecode(QIODevice &device)
{
    QImageReader reader(&device);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    // Tests the announced size before decoding, so an oversized picture costs no pixel memory. The
    // product is taken in 64 bits because two int sides can overflow an int.
    if (size.isValid() && qint64(size.width()) * size.height() > ImageThumbnailSource::maximumPixelCount)
        return std::nullopt;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    // Repeated on the decoded image, because a reader that cannot announce a size gets past the
    // first test.
    if (qint64(image.width()) * image.height() > ImageThumbnailSource::maximumPixelCount)
        return std::nullopt;
    return image;
}

// The fallback runs only when there is no source or its thumbnail cannot be decoded, so the full
// picture is not read needlessly.
std::optional<RelinkThumbnailFingerprint> fromSource(const std::optional<ImageThumbnailSource> &source,
                                                     const std::function<std::optional<QImage>()> &fallback)
{
    if (source) {
        if (const std::optional<QImage> thumbnail = decodeThumbnailImage(
                *source, fingerprintThumbnailSize, ImageThumbnailSource::Creation::fromImageAlways))
            return RelinkThumbnailFingerprint::fromImage(*thumbnail);
    }
    if (const std::optional<QImage> image = fallback())
        return RelinkThumbnailFingerprint::fromImage(*image);
    return std::nullopt;
}

} // namespace

// Each of the 8 rows has 9 pixels and so 8 neighbouring pairs, which gives 64 bits. A bit says
// only whether brightness rises to the right, so an even change in brightness leaves most of the
// print alone.
std::optional<RelinkThumbnailFingerprint> RelinkThumbnailFingerprint::fromImage(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8)
                      .scaled(9, 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Smooth scaling may return another format, while the loop below reads one byte per pixel.
    if (grey.format() != QImage::Format_Grayscale8)
        grey = grey.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull() || grey.width() != 9 || grey.height() != 8)
        return std::nullopt;
    std::uint64_t bits = 0;
    // Rows are padded to four bytes, so each is read through its own line.
    for (int row = 0; row < 8; ++row) {
        const uchar *line = grey.constScanLine(row);
        // The first pair ends up in the highest bit. A row of 10 20 20 5 5 6 7 7 8 adds 10001101;
        // equal neighbours give 0.
        for (int column = 0; column < 8; ++column)
            bits = (bits << 1) | (line[column] < line[column + 1] ? 1U : 0U);
    }
    return RelinkThumbnailFingerprint{bits};
}

std::optional<RelinkThumbnailFingerprint> RelinkThumbnailFingerprint::fromFile(const QString &path)
{
    const std::optional<ImageThumbnailSource> source = ImageThumbnailSource::fromFile(path);
    return fromSource(source, [&]() -> std::optional<QImage> {
        // Opened without blocking: a FIFO under an image's name cannot hold a worker.
        QFile file;
        if (!RegularFile::openInto(path, file))
            return std::nullopt;
        return fullDecode(file);
    });
}

std::optional<RelinkThumbnailFingerprint> RelinkThumbnailFingerprint::fromData(const QByteArray &bytes)
{
    return fromSource(ImageThumbnailSource::fromData(bytes), [&]() -> std::optional<QImage> {
        QBuffer buffer;
        buffer.setData(bytes);
        if (!buffer.open(QIODevice::ReadOnly))
            return std::nullopt;
        return fullDecode(buffer);
    });
}

int RelinkThumbnailFingerprint::distance(RelinkThumbnailFingerprint other) const
{
    // Counts the pairs on which the two prints disagree, from 0 to 64: 1010 and 0110 differ in 2
    // bits.
    return std::popcount(bits ^ other.bits);
}

// The lock is not held while the file is decoded, so threads do not wait for each other's
// pictures. Two threads may then decode the same file, and the later insert replaces the earlier.
// Failures are stored as empty prints.
std::optional<RelinkThumbnailFingerprint> RelinkThumbnailFingerprintCache::fingerprint(const QUrl &fileURL)
{
    {
        std::lock_guard guard(lock_);
        const auto found = prints_.constFind(fileURL);
        if (found != prints_.cend())
            return *found;
    }
    const std::optional<RelinkThumbnailFingerprint> print =
        fileURL.isLocalFile() ? RelinkThumbnailFingerprint::fromFile(fileURL.toLocalFile()) : std::nullopt;
    std::lock_guard guard(lock_);
    prints_.insert(fileURL, print);
    return print;
}

RelinkThumbnailRanking::RelinkThumbnailRanking(const QByteArray &referenceImage, const std::vector<QUrl> &candidates,
                                               RelinkThumbnailFingerprintCache *cache, int distanceLimit,
                                               int minimumMargin)
{
    const std::optional<RelinkThumbnailFingerprint> reference = RelinkThumbnailFingerprint::fromData(referenceImage);
    // Without a reference nothing can be compared, so every candidate is listed as unreadable and
    // none is scored or preselected.
    if (!reference) {
        unreadable = candidates;
        return;
    }
    std::vector<std::optional<RelinkThumbnailFingerprint>> prints(candidates.size());
    // Each call writes only the slot of its own index, so the workers need no lock for prints, and
    // the candidates' order is kept.
    parallelFor(candidates.size(), physicalCoreCount(), [&](std::size_t at) {
        const QUrl &url = candidates[at];
        if (cache)
            prints[at] = cache->fingerprint(url);
        // Serves the case without a cache, and also gives a file with an empty cached print
        // another try.
        if (!prints[at] && url.isLocalFile())
            prints[at] = RelinkThumbnailFingerprint::fromFile(url.toLocalFile());
    });
    struct Keyed {
        Scored scored;
        std::string text;
        std::string key;
    };
    std::vector<Keyed> keyed;
    for (std::size_t at = 0; at < candidates.size(); ++at) {
        if (!prints[at]) {
            unreadable.push_back(candidates[at]);
            continue;
        }
        std::string text = utf8Text(candidates[at].path());
        std::string key = text::naturalSortKey(text);
        keyed.push_back({{candidates[at], reference->distance(*prints[at])}, std::move(text), std::move(key)});
    }
    // Smallest distance first; equal distances fall back to natural path order, so the ranking
    // does not depend on which worker finished first.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.scored.distance != b.scored.distance)
            return a.scored.distance < b.scored.distance;
        return text::naturalCompareKeyed(a.key, a.text, b.key, b.text) < 0;
    });
    for (Keyed &entry : keyed)
        scored.push_back(std::move(entry.scored));
    if (scored.empty())
        return;
    const int best = scored[0].distance;
    // A lone candidate has no rival, so the largest int stands in as the second distance and
    // leaves a very wide margin.
    const long long second = scored.size() > 1 ? scored[1].distance : std::numeric_limits<int>::max();
    // The best must be both close and clearly ahead. With a limit of 10 and a margin of 4,
    // distances 6 and 12 preselect the first, while 6 and 9 preselect nothing.
    if (best <= distanceLimit && second - best >= minimumMargin)
        preselected = scored[0].url;
}

} // namespace pondlark
