// The engine of the similar-images and exact-duplicates commands: feature prints of image
// sources, reused from cached records while their source is unchanged, ranked by distance to a
// reference; and groups of originals with equal size and SHA-256. Pure functions over copies, for
// background tasks.
#pragma once

#include "database/CatalogFeaturePrintStore.h"
#include "items/BrowserItem.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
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
        return VisualSimilarityError(QStringLiteral("Vision could not generate a feature print for this image"));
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
std::optional<QUrl> existingOriginalURL(const QUrl &url);
std::vector<QUrl> equivalentExtensionURLs(const QUrl &url);

// The caller's records win over stored ones; a catalog URL adds the prints stored in its
// database. Items are compared on several threads, so the generator is shared between them.
// Throws VisualSimilarityError when the target has no source or no print.
VisualSimilarityScanResult scan(const BrowserItem &target, const std::vector<BrowserItem> &items,
                                const std::unordered_map<Uuid, VisualFeaturePrintCacheRecord> &cache,
                                const std::optional<QUrl> &catalogURL, const FeaturePrintGenerator *generator);

// Groups items whose originals have the same size and SHA-256; each original is read inside
// scoped access to its folder.
ExactDuplicateScanResult exactDuplicateScan(const std::vector<BrowserItem> &items);

} // namespace VisualSimilarityScanner
} // namespace pondlark
