// Telling candidate files apart by picture: a 64-bit difference hash of an image reduced to 9 × 8
// grey pixels, a per-window cache of candidates' hashes, and the ranking of candidates by their
// distance to an offline item's catalog thumbnail.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace pondlark {

struct RelinkThumbnailFingerprint {
    // Row by row from the top, most significant byte first; within a row the leftmost pair is the
    // highest bit, set when the left pixel is darker than its right neighbour.
    std::uint64_t bits = 0;

    // None when the image is empty or cannot be reduced.
    static std::optional<RelinkThumbnailFingerprint> fromImage(const QImage &image);
    // The file's or the bytes' picture at most 64 pixels on its longer side, its orientation
    // applied; failing that a full decode as stored, within the pixel limit. None when neither
    // decodes.
    static std::optional<RelinkThumbnailFingerprint> fromFile(const QString &path);
    static std::optional<RelinkThumbnailFingerprint> fromData(const QByteArray &bytes);

    // Differing bits, 0 to 64.
    int distance(RelinkThumbnailFingerprint other) const;

    friend bool operator==(const RelinkThumbnailFingerprint &, const RelinkThumbnailFingerprint &) = default;
};

// One per relink window, shared by its background work. The lock is never held while decoding.
class RelinkThumbnailFingerprintCache {
public:
    // The remembered outcome, a failure included; otherwise computed and remembered.
    std::optional<RelinkThumbnailFingerprint> fingerprint(const QUrl &fileURL);

private:
    std::mutex lock_;
    QHash<QUrl, std::optional<RelinkThumbnailFingerprint>> prints_;
};

struct RelinkThumbnailRanking {
    struct Scored {
        QUrl url;
        int distance = 0;
        friend bool operator==(const Scored &, const Scored &) = default;
    };

    // Nearest first, equal distances in natural path order.
    std::vector<Scored> scored;
    // In candidate order.
    std::vector<QUrl> unreadable;
    // The nearest, when within the limit and ahead of the next by at least the margin.
    std::optional<QUrl> preselected;

    RelinkThumbnailRanking() = default;
    // Candidates are decoded in parallel; a cached failure is tried again from the file (without
    // storing the new outcome).
    RelinkThumbnailRanking(const QByteArray &referenceImage, const std::vector<QUrl> &candidates,
                           RelinkThumbnailFingerprintCache *cache, int distanceLimit, int minimumMargin);

    friend bool operator==(const RelinkThumbnailRanking &, const RelinkThumbnailRanking &) = default;
};

} // namespace pondlark
