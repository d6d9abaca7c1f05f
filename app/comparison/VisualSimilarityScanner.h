// The engine of the similar-images and exact-duplicates commands: feature prints of image
// sources, reused from cached records while their source is unchanged, ranked by distance to a
// reference; and groups of originals with equal size and SHA-256. Pure functions over copies, for
// background tasks.
#pragma once

#include "comparison/FeaturePrintTable.h"
#include "database/CatalogFeaturePrintStore.h"
#include "items/BrowserItem.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

// An image's feature vector; prints of one generator compare by Euclidean distance.
struct FeaturePrint {
    std::vector<float> values;
    friend bool operator==(const FeaturePrint &, const FeaturePrint &) = default;
};

// Our stored form: "PLKFP1", the count as 32-bit little-endian, then the values as 32-bit
// little-endian floats.
std::vector<std::uint8_t> encodeFeaturePrint(const FeaturePrint &print);
// None for anything else, such as a print stored by another program, which is then made again:
// a wrong magic, a length that disagrees with the count, no values, too many, or a value that is
// not finite.
std::optional<FeaturePrint> decodeFeaturePrint(std::span<const std::uint8_t> data);
// None when the prints differ in length or give no finite distance.
std::optional<float> featurePrintDistance(const FeaturePrint &a, const FeaturePrint &b);

// A stored print whose header is ours, its values still little-endian bytes; none for a wrong
// magic, a count of 0 or too many, or a length that disagrees with the count.
struct StoredFeaturePrint {
    std::span<const std::uint8_t> values;
    // Set by a reader that has checked every value already, so that a distance checks none.
    bool isKnownFinite = false;
    std::size_t count() const { return values.size() / 4; }
};
std::optional<StoredFeaturePrint> storedFeaturePrint(std::span<const std::uint8_t> data);
// The distance straight from the stored bytes, which are checked for finiteness in the same pass.
struct StoredPrintDistance {
    // A value that is not finite: the stored print is unusable.
    bool isDamaged = false;
    // None when the lengths differ or the distance is not finite.
    std::optional<float> distance;
};
StoredPrintDistance featurePrintDistance(const FeaturePrint &a, const StoredFeaturePrint &b);

// The image a print is made from: a file or inline bytes, exactly one of them.
struct FeaturePrintInput {
    Uuid itemID;
    QString sourceFingerprint;
    std::optional<QUrl> url;
    std::optional<QByteArray> data;
};

// Makes feature prints; called from background threads, so it must be safe to share.
class FeaturePrintGenerator {
public:
    virtual ~FeaturePrintGenerator() = default;
    // None when no print can be made of the input.
    virtual std::optional<FeaturePrint> featurePrint(const FeaturePrintInput &input) const = 0;
    // The length of every print it makes, when fixed: a stored print of any other length was made
    // by something else and is made again. None accepts stored prints of any length.
    virtual std::optional<std::size_t> printLength() const { return std::nullopt; }
};

class VisualSimilarityError : public std::runtime_error {
public:
    explicit VisualSimilarityError(const QString &description)
        : std::runtime_error(description.toStdString()), description_(description)
    {
    }
    static VisualSimilarityError noReadableSource(const QString &title)
    {
        return VisualSimilarityError(QStringLiteral("Could not read an image source for ") + title);
    }
    static VisualSimilarityError noFeaturePrint()
    {
        return VisualSimilarityError(QStringLiteral("Could not generate a feature print for this image"));
    }
    const QString &description() const { return description_; }

private:
    QString description_;
};

struct VisualSimilarityScanResult {
    Uuid targetItemID;
    QString targetTitle;
    std::vector<Uuid> rankedItemIDs;
    std::unordered_map<Uuid, float> distanceByItemID;
    std::int64_t checkedCount = 0;
    std::int64_t skippedCount = 0;
    std::int64_t generatedCount = 0;
    std::int64_t reusedCount = 0;
    std::vector<VisualFeaturePrintCacheRecord> recordsToCache;
    // A stop ended the scan early: the counts and records are those of the items done by then.
    bool wasStopped = false;
};

// What a caller may follow and end of a long scan. progress(done, total) is called from the
// scan's worker threads now and then, and once with done equal to total.
struct VisualSimilarityScanControl {
    std::function<void(std::int64_t done, std::int64_t total)> progress;
    std::stop_token stop;
};

// A scan's result, or the description of the error that ended it.
struct VisualSimilarityOutcome {
    std::optional<VisualSimilarityScanResult> result;
    QString errorDescription;
};

struct ExactDuplicateScanResult {
    std::unordered_set<Uuid> duplicateItemIDs;
    std::unordered_map<Uuid, QString> groupKeyByItemID;
    std::int64_t groupCount = 0;
    std::int64_t hashedCount = 0;
    std::int64_t skippedCount = 0;
};

namespace VisualSimilarityScanner {

inline constexpr std::size_t maximumRankedCount = 240;
inline constexpr std::int64_t requestRevision = 1;
inline constexpr std::size_t hashChunkBytes = 1 << 20;

std::optional<FeaturePrintInput> featureInput(const BrowserItem &item);
// Whether a print made from a thumbnail a save installed is known current by its record's path
// alone, without a look at the file (on by default; off only to measure what it saves).
void setTrustsInstalledThumbnailNames(bool on);
// Whether a scan remembers in a cache's rows the item texts their installed thumbnail paths were
// found to be, so that later scans of the same items read neither path and measure such an item
// straight from its row, in a few reads (on by default; off only to measure what it saves).
void setRemembersCheckedThumbnailNames(bool on);
std::optional<QUrl> existingOriginalURL(const QUrl &url);
std::vector<QUrl> equivalentExtensionURLs(const QUrl &url);

// The caller's records win over stored ones; a catalog URL adds the prints stored in its
// database. A cache whose rows follow the items' order is read in that order. Items are compared
// on several threads, so the generator is shared between them. Throws VisualSimilarityError when
// the target has no source or no print.
VisualSimilarityScanResult scan(const BrowserItem &target, const std::vector<BrowserItem> &items,
                                const FeaturePrintTable &cache, const std::optional<QUrl> &catalogURL,
                                const FeaturePrintGenerator *generator,
                                const VisualSimilarityScanControl &control = {});

// Groups items whose originals have the same size and SHA-256; each original is read inside
// scoped access to its folder.
ExactDuplicateScanResult exactDuplicateScan(const std::vector<BrowserItem> &items);

} // namespace VisualSimilarityScanner
} // namespace pondlark
