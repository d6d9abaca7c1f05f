// Feature prints reused while their source is unchanged, the ranking by distance, and the
// exact-duplicate groups.
#include "comparison/VisualSimilarityScanner.h"

#include "database/ParallelFor.h"
#include "items/PackageFileNames.h"
#include "originals/FileVersions.h"
#include "platform/FileValues.h"
#include "platform/SHA256.h"
#include "platform/SecurityScopedBookmark.h"
#include "records/UnicodeText.h"
#include "search/PackageSideRows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>


namespace pondlark {

namespace {

constexpr std::uint8_t printMagic[] = {'P', 'L', 'K', 'F', 'P', '1'};
constexpr std::size_t printHeaderBytes = sizeof printMagic + 4;
// Far above any real print, low enough that a damaged count cannot ask for much memory.
constexpr std::uint32_t maximumPrintValues = 1 << 16;

void appendLittleEndian(std::vector<std::uint8_t> &bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(std::uint8_t(value >> shift));
}

std::uint32_t readLittleEndian(const std::uint8_t *bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

// A FIFO or device put in an image's place would block whoever reads it, so only regular files
// (or links to them) are image sources; one look at each path gives its kind and its version key.
template <class URL> std::optional<RegularFileVersion> regularSource(const URL &url, const QString &tag)
{
    if (!url || !url->isLocalFile())
        return std::nullopt;
    return regularFileVersion(url->toLocalFile(), tag);
}

// A print made now with its record to store, or the reference's print decoded from its record.
struct Observation {
    FeaturePrint print;
    std::optional<VisualFeaturePrintCacheRecord> cacheRecord;
    bool wasReused = false;
};

// The caller's records over those stored in the catalog; neither is copied.
struct RecordLookup {
    const std::unordered_map<Uuid, VisualFeaturePrintCacheRecord> &caller;
    const std::unordered_map<Uuid, VisualFeaturePrintCacheRecord> &stored;

    const VisualFeaturePrintCacheRecord *find(const Uuid &id) const
    {
        if (const auto found = caller.find(id); found != caller.end())
            return &found->second;
        if (const auto found = stored.find(id); found != stored.end())
            return &found->second;
        return nullptr;
    }
};

// The record's print when it is in our format and of the length the generator makes.
std::optional<StoredFeaturePrint> ourStoredPrint(const VisualFeaturePrintCacheRecord &record,
                                                 const FeaturePrintGenerator *generator)
{
    std::optional<StoredFeaturePrint> stored = storedFeaturePrint(record.featureData);
    const std::optional<std::size_t> length = generator ? generator->printLength() : std::nullopt;
    if (!stored || (length && stored->count() != *length))
        return std::nullopt;
    return stored;
}

// The record's print when it was made from this very source by the request revision we make, in
// our format and of the length the generator makes; a print stored by another program or another
// generator is made again.
std::optional<StoredFeaturePrint> reusablePrint(const FeaturePrintInput &input, const RecordLookup &records,
                                                const FeaturePrintGenerator *generator)
{
    const VisualFeaturePrintCacheRecord *record = records.find(input.itemID);
    if (!record || record->requestRevision != VisualSimilarityScanner::requestRevision ||
        !QAnyStringView::equal(QUtf8StringView(record->sourceFingerprint), input.sourceFingerprint))
        return std::nullopt;
    return ourStoredPrint(*record, generator);
}

std::atomic<bool> trustsInstalledThumbnailNames{true};

// The version-key prefix "thumbnailFile:<path>|" of a thumbnail URL, its path cleaned as the key
// spells it, and the file's name. The items of a catalog share their thumbnails' folder, so each
// thread keeps the folder's part of the prefix for the next item.
struct ThumbnailKeyPrefix {
    std::string prefix;
    QString name;
};
ThumbnailKeyPrefix thumbnailKeyPrefix(const OptionalFileURL &url)
{
    const std::optional<LocalPathParts> parts = url.localPathParts();
    if (!parts || parts->folder.isEmpty() || parts->name.isEmpty()) {
        const QString path = QDir::cleanPath(url.toLocalFile());
        return {"thumbnailFile:" + path.toStdString() + '|', path.sliced(path.lastIndexOf(u'/') + 1)};
    }
    thread_local QString folder;
    thread_local std::string folderPrefix;
    thread_local bool folderIsClean = false;
    if (folder.isNull() || parts->folder != folder) {
        folder = parts->folder.toString();
        folderIsClean = QDir::cleanPath(folder + QStringLiteral("/x")) == folder + QStringLiteral("/x");
        folderPrefix = "thumbnailFile:" + folder.toStdString() + '/';
    }
    QString name = parts->name.toString();
    if (!folderIsClean || name == u"." || name == u"..") {
        const QString path = QDir::cleanPath(folder + u'/' + name);
        return {"thumbnailFile:" + path.toStdString() + '|', path.sliced(path.lastIndexOf(u'/') + 1)};
    }
    return {folderPrefix + name.toStdString() + '|', std::move(name)};
}

// The stored print of an item whose print comes from a thumbnail a save installed (no original
// or presentation asset to look at first), when the record was made from that very file. A save
// never puts other content under an installed name, so the record's path says the print is
// current and the file need not be looked at; a changed thumbnail has another name (or inline
// bytes until the save) and is examined and made again as ever.
std::optional<StoredFeaturePrint> installedThumbnailPrint(const BrowserItem &item, const RecordLookup &records,
                                                          const FeaturePrintGenerator *generator)
{
    if (!trustsInstalledThumbnailNames.load(std::memory_order_relaxed))
        return std::nullopt;
    if ((item.fileURL && !item.is3DModel() && item.originalStatus == BrowserItemOriginalStatus::available) ||
        item.presentationAssetFileURL || !item.thumbnailFileURL || item.thumbnailByteRange ||
        !item.thumbnailFileURL.isLocalFile())
        return std::nullopt;
    const VisualFeaturePrintCacheRecord *record = records.find(item.id);
    if (!record || record->requestRevision != VisualSimilarityScanner::requestRevision)
        return std::nullopt;
    const ThumbnailKeyPrefix key = thumbnailKeyPrefix(item.thumbnailFileURL);
    if (!PackageFileNames::isSaveInstalledName(key.name))
        return std::nullopt;
    // "thumbnailFile:<path>|<size>|<time>" of a version that could be read.
    const std::string_view fingerprint = record->sourceFingerprint;
    if (!fingerprint.starts_with(key.prefix))
        return std::nullopt;
    const std::string_view version = fingerprint.substr(key.prefix.size());
    if (std::count(version.begin(), version.end(), '|') != 1 || version.starts_with("-1|"))
        return std::nullopt;
    return ourStoredPrint(*record, generator);
}

Observation generatedObservation(const FeaturePrintInput &input, const FeaturePrintGenerator *generator)
{
    if (!input.url && !input.data)
        throw VisualSimilarityError::noReadableSource(QStringLiteral("image"));
    std::optional<FeaturePrint> print = generator ? generator->featurePrint(input) : std::nullopt;
    if (!print || print->values.empty() || print->values.size() > maximumPrintValues)
        throw VisualSimilarityError::noFeaturePrint();
    VisualFeaturePrintCacheRecord record{input.itemID, input.sourceFingerprint.toStdString(),
                                         VisualSimilarityScanner::requestRevision, encodeFeaturePrint(*print),
                                         catalogNow()};
    return {std::move(*print), std::move(record), false};
}

// What one compared item gave, kept in item order so that the counts and records come out as a
// sequential scan would give them.
struct Comparison {
    enum class Outcome { passedOver, skipped, compared, comparedUnranked, stopped } outcome = Outcome::passedOver;
    bool wasReused = false;
    std::optional<VisualFeaturePrintCacheRecord> record;
    float distance = 0;
};

void compare(const BrowserItem &item, const Uuid &targetID, const FeaturePrint &targetPrint,
             const RecordLookup &records, const FeaturePrintGenerator *generator, Comparison &comparison);

} // namespace

std::vector<std::uint8_t> encodeFeaturePrint(const FeaturePrint &print)
{
    std::vector<std::uint8_t> bytes(std::begin(printMagic), std::end(printMagic));
    bytes.reserve(printHeaderBytes + print.values.size() * 4);
    appendLittleEndian(bytes, std::uint32_t(print.values.size()));
    for (const float value : print.values)
        appendLittleEndian(bytes, std::bit_cast<std::uint32_t>(value));
    return bytes;
}

std::optional<StoredFeaturePrint> storedFeaturePrint(std::span<const std::uint8_t> data)
{
    if (data.size() < printHeaderBytes || !std::equal(std::begin(printMagic), std::end(printMagic), data.begin()))
        return std::nullopt;
    const std::uint32_t count = readLittleEndian(data.data() + sizeof printMagic);
    if (count == 0 || count > maximumPrintValues || data.size() != printHeaderBytes + std::size_t(count) * 4)
        return std::nullopt;
    return StoredFeaturePrint{data.subspan(printHeaderBytes)};
}

std::optional<FeaturePrint> decodeFeaturePrint(std::span<const std::uint8_t> data)
{
    const std::optional<StoredFeaturePrint> stored = storedFeaturePrint(data);
    if (!stored)
        return std::nullopt;
    FeaturePrint print;
    print.values.resize(stored->count());
    for (std::size_t index = 0; index < stored->count(); ++index) {
        const float value = std::bit_cast<float>(readLittleEndian(stored->values.data() + index * 4));
        if (!std::isfinite(value))
            return std::nullopt;
        print.values[index] = value;
    }
    return print;
}

std::optional<float> featurePrintDistance(const FeaturePrint &a, const FeaturePrint &b)
{
    if (a.values.size() != b.values.size() || a.values.empty())
        return std::nullopt;
    double sum = 0;
    for (std::size_t index = 0; index < a.values.size(); ++index) {
        const double difference = double(a.values[index]) - double(b.values[index]);
        sum += difference * difference;
    }
    const auto distance = float(std::sqrt(sum));
    if (!std::isfinite(distance))
        return std::nullopt;
    return distance;
}

StoredPrintDistance featurePrintDistance(const FeaturePrint &a, const StoredFeaturePrint &b)
{
    StoredPrintDistance result;
    const std::size_t count = b.count();
    const std::uint8_t *bytes = b.values.data();
    double sum = 0;
    bool finite = true;
    // The same sum as for two decoded prints, in the same order; the check adds no pass and no
    // branch (a value is not finite when its exponent bits are all set).
    const bool sameLength = count == a.values.size() && count > 0;
    std::uint32_t notFinite = 0;
    if (sameLength) {
        const float *values = a.values.data();
        for (std::size_t index = 0; index < count; ++index) {
            const std::uint32_t bits = readLittleEndian(bytes + index * 4);
            notFinite |= std::uint32_t((bits & 0x7f800000U) == 0x7f800000U);
            const double difference = double(values[index]) - double(std::bit_cast<float>(bits));
            sum += difference * difference;
        }
    } else {
        for (std::size_t index = 0; index < count; ++index)
            notFinite |= std::uint32_t((readLittleEndian(bytes + index * 4) & 0x7f800000U) == 0x7f800000U);
    }
    finite = notFinite == 0;
    result.isDamaged = !finite;
    if (finite && sameLength) {
        const auto distance = float(std::sqrt(sum));
        if (std::isfinite(distance))
            result.distance = distance;
    }
    return result;
}

namespace VisualSimilarityScanner {

void setTrustsInstalledThumbnailNames(bool on)
{
    trustsInstalledThumbnailNames.store(on, std::memory_order_relaxed);
}

std::vector<QUrl> equivalentExtensionURLs(const QUrl &url)
{
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    const QString extension = info.suffix().toLower();
    QString other;
    if (extension == QLatin1String("tif"))
        other = QStringLiteral("tiff");
    else if (extension == QLatin1String("tiff"))
        other = QStringLiteral("tif");
    else if (extension == QLatin1String("jpg"))
        other = QStringLiteral("jpeg");
    else if (extension == QLatin1String("jpeg"))
        other = QStringLiteral("jpg");
    else
        return {};
    const QString stem = path.left(path.size() - info.suffix().size());
    return {QUrl::fromLocalFile(QDir::cleanPath(stem + other))};
}

std::optional<QUrl> existingOriginalURL(const QUrl &url)
{
    if (std::optional<QUrl> found = existingRegularFileURL(url))
        return found;
    for (const QUrl &candidate : equivalentExtensionURLs(url)) {
        if (std::optional<QUrl> found = existingRegularFileURL(candidate))
            return found;
    }
    return std::nullopt;
}

std::optional<FeaturePrintInput> featureInput(const BrowserItem &item)
{
    const auto fromFile = [&](const RegularFileVersion &version) {
        return FeaturePrintInput{item.id, version.key, QUrl::fromLocalFile(version.path), std::nullopt};
    };
    if (item.fileURL && !item.is3DModel() && item.originalStatus == BrowserItemOriginalStatus::available) {
        if (std::optional<RegularFileVersion> version = regularSource(item.fileURL, QStringLiteral("original")))
            return fromFile(*version);
        for (const QUrl &candidate : equivalentExtensionURLs(*item.fileURL)) {
            if (std::optional<RegularFileVersion> version =
                    regularFileVersion(candidate.toLocalFile(), QStringLiteral("original")))
                return fromFile(*version);
        }
    }
    if (std::optional<RegularFileVersion> version =
            regularSource(item.presentationAssetFileURL, QStringLiteral("presentationAsset")))
        return fromFile(*version);
    if (std::optional<RegularFileVersion> version =
            regularSource(item.thumbnailFileURL, QStringLiteral("thumbnailFile")))
        return fromFile(*version);
    if (item.thumbnailData && !item.thumbnailData->isEmpty())
        return FeaturePrintInput{item.id, QStringLiteral("thumbnailData:") + sha256Hex(*item.thumbnailData),
                                 std::nullopt, *item.thumbnailData};
    return std::nullopt;
}

VisualSimilarityScanResult scan(const BrowserItem &target, const std::vector<BrowserItem> &items,
                                const std::unordered_map<Uuid, VisualFeaturePrintCacheRecord> &cache,
                                const std::optional<QUrl> &catalogURL, const FeaturePrintGenerator *generator,
                                const VisualSimilarityScanControl &control)
{
    std::unordered_map<Uuid, VisualFeaturePrintCacheRecord> stored;
    if (catalogURL) {
        std::vector<Uuid> ids;
        ids.reserve(items.size());
        for (const BrowserItem &item : items) {
            if (!cache.contains(item.id))
                ids.push_back(item.id);
        }
        try {
            stored = PackageSideRows::readVisualFeaturePrints(ids, *catalogURL);
        } catch (const std::exception &) {
            // Stored prints only save work; without them every print is made again.
        }
    }
    const RecordLookup records{cache, stored};

    const std::optional<FeaturePrintInput> targetInput = featureInput(target);
    if (!targetInput)
        throw VisualSimilarityError::noReadableSource(target.title);
    Observation targetObservation;
    if (const std::optional<StoredFeaturePrint> stored = reusablePrint(*targetInput, records, generator)) {
        // Decoded once, as every distance is measured from it.
        const VisualFeaturePrintCacheRecord &record = *records.find(target.id);
        if (std::optional<FeaturePrint> print = decodeFeaturePrint(record.featureData))
            targetObservation = {std::move(*print), std::nullopt, true};
    }
    if (!targetObservation.wasReused)
        targetObservation = generatedObservation(*targetInput, generator);

    VisualSimilarityScanResult result;
    result.targetItemID = target.id;
    result.targetTitle = target.title;
    if (targetObservation.cacheRecord)
        result.recordsToCache.push_back(std::move(*targetObservation.cacheRecord));
    (targetObservation.wasReused ? result.reusedCount : result.generatedCount) = 1;

    // Sources are examined, prints made and distances measured for many items at once; a reused
    // print is measured from its record's bytes.
    std::vector<Comparison> comparisons(items.size());
    const auto total = std::int64_t(items.size());
    std::atomic<std::int64_t> finished = 0;
    constexpr std::int64_t progressStride = 64;
    parallelFor(items.size(), physicalCoreCount(), [&](std::size_t index) {
        const BrowserItem &item = items[index];
        Comparison &comparison = comparisons[index];
        if (control.stop.stop_requested()) {
            comparison.outcome = Comparison::Outcome::stopped;
            return;
        }
        const auto reportDone = [&] {
            const std::int64_t done = ++finished;
            if (control.progress && (done % progressStride == 0 || done == total))
                control.progress(done, total);
        };
        compare(item, target.id, targetObservation.print, records, generator, comparison);
        reportDone();
    });

    struct Candidate {
        const BrowserItem *item;
        float distance;
    };
    std::vector<Candidate> candidates;
    for (std::size_t index = 0; index < items.size(); ++index) {
        Comparison &comparison = comparisons[index];
        switch (comparison.outcome) {
        case Comparison::Outcome::stopped:
            result.wasStopped = true;
            continue;
        case Comparison::Outcome::passedOver:
            continue;
        case Comparison::Outcome::skipped:
            ++result.skippedCount;
            continue;
        case Comparison::Outcome::compared:
        case Comparison::Outcome::comparedUnranked:
            break;
        }
        ++result.checkedCount;
        ++(comparison.wasReused ? result.reusedCount : result.generatedCount);
        if (comparison.record)
            result.recordsToCache.push_back(std::move(*comparison.record));
        // A distance that is not finite counts the item as checked and skipped.
        if (comparison.outcome == Comparison::Outcome::comparedUnranked)
            ++result.skippedCount;
        else
            candidates.push_back({&items[index], comparison.distance});
    }

    const std::size_t kept = std::min(candidates.size(), maximumRankedCount);
    const auto before = [&](const Candidate &a, const Candidate &b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        return text::naturalCompare(a.item->title.toStdString(), b.item->title.toStdString()) < 0;
    };
    std::partial_sort(candidates.begin(), candidates.begin() + std::ptrdiff_t(kept), candidates.end(), before);
    result.rankedItemIDs.reserve(kept);
    for (std::size_t index = 0; index < kept; ++index) {
        result.rankedItemIDs.push_back(candidates[index].item->id);
        result.distanceByItemID.emplace(candidates[index].item->id, candidates[index].distance);
    }
    return result;
}

} // namespace VisualSimilarityScanner

namespace {

void compare(const BrowserItem &item, const Uuid &targetID, const FeaturePrint &targetPrint,
             const RecordLookup &records, const FeaturePrintGenerator *generator, Comparison &comparison)
{
    if (item.id == targetID)
        return;
    if (const std::optional<StoredFeaturePrint> stored = installedThumbnailPrint(item, records, generator)) {
        const StoredPrintDistance fromBytes = featurePrintDistance(targetPrint, *stored);
        if (!fromBytes.isDamaged) {
            comparison.wasReused = true;
            comparison.outcome =
                fromBytes.distance ? Comparison::Outcome::compared : Comparison::Outcome::comparedUnranked;
            comparison.distance = fromBytes.distance.value_or(0);
            return;
        }
    }
    const std::optional<FeaturePrintInput> input = VisualSimilarityScanner::featureInput(item);
    if (!input) {
        comparison.outcome = Comparison::Outcome::skipped;
        return;
    }
    std::optional<float> distance;
    bool measured = false;
    if (const std::optional<StoredFeaturePrint> stored = reusablePrint(*input, records, generator)) {
        const StoredPrintDistance fromBytes = featurePrintDistance(targetPrint, *stored);
        // A damaged value in a stored print of our header is made again like any foreign print.
        if (!fromBytes.isDamaged) {
            comparison.wasReused = true;
            distance = fromBytes.distance;
            measured = true;
        }
    }
    if (!measured) {
        try {
            Observation observation = generatedObservation(*input, generator);
            comparison.record = std::move(observation.cacheRecord);
            distance = featurePrintDistance(targetPrint, observation.print);
        } catch (const VisualSimilarityError &) {
            comparison.outcome = Comparison::Outcome::skipped;
            return;
        }
    }
    comparison.outcome = distance ? Comparison::Outcome::compared : Comparison::Outcome::comparedUnranked;
    comparison.distance = distance.value_or(0);
}

} // namespace

namespace VisualSimilarityScanner {

ExactDuplicateScanResult exactDuplicateScan(const std::vector<BrowserItem> &items)
{
    ExactDuplicateScanResult result;
    std::unordered_map<QString, std::vector<Uuid>> groups;
    std::vector<QString> keysInOrder;
    for (const BrowserItem &item : items) {
        if (!item.fileURL || !item.fileURL->isLocalFile()) {
            ++result.skippedCount;
            continue;
        }
        const QString path = item.fileURL->toLocalFile();
        std::optional<RegularFileDigest> digest;
        {
            const SecurityScopedBookmark::ScopedAccess access(path);
            digest = regularFileSHA256(path, hashChunkBytes);
        }
        if (!digest) {
            ++result.skippedCount;
            continue;
        }
        const QString key = QString::number(digest->sizeBytes) + u'|' + digest->sha256Hex;
        auto [found, inserted] = groups.try_emplace(key);
        if (inserted)
            keysInOrder.push_back(key);
        found->second.push_back(item.id);
        ++result.hashedCount;
    }
    for (const QString &key : keysInOrder) {
        const std::vector<Uuid> &ids = groups[key];
        if (ids.size() < 2)
            continue;
        ++result.groupCount;
        for (const Uuid &id : ids) {
            result.duplicateItemIDs.insert(id);
            result.groupKeyByItemID.emplace(id, key);
        }
    }
    return result;
}

} // namespace VisualSimilarityScanner
} // namespace pondlark
