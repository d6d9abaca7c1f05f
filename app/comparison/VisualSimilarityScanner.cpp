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
#include <type_traits>
#include <utility>


namespace pondlark {

namespace {

constexpr std::uint8_t printMagic[] = {'P', 'L', 'K', 'F', 'P', '1'};
constexpr std::size_t printHeaderBytes = sizeof printMagic + 4;
static_assert(printHeaderBytes == FeaturePrintTable::ourPrintHeaderBytes);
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

// The sum a distance is the root of, from stored values known to be finite, in the order every
// distance keeps. Most of a scan's time is this loop; a function of its own on a cache line of its
// own, it runs the same wherever the code around it is laid out.
[[gnu::noinline, gnu::aligned(64)]] double squaredDistance(const float *values, const std::uint8_t *bytes, std::size_t count)
{
    double sum = 0;
    for (std::size_t index = 0; index < count; ++index) {
        const double difference =
            double(values[index]) - double(std::bit_cast<float>(readLittleEndian(bytes + index * 4)));
        sum += difference * difference;
    }
    return sum;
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
    const FeaturePrintTable &caller;
    const FeaturePrintTable &stored;
    // The generator's, asked once for the whole scan.
    std::optional<std::size_t> printLength;
};

// An item's record, and where it is held.
struct FoundRecord : FeaturePrintTable::Row {
    const FeaturePrintTable *table = nullptr;
    std::size_t index = 0;
};

// Where a walk through the items in their order expects each table's next row: a window's
// records are added in the order of its items, so the next item's row mostly follows the last.
struct RecordCursor {
    std::size_t caller = 0;
    std::size_t stored = 0;

    std::optional<FoundRecord> find(const RecordLookup &records, const Uuid &id)
    {
        if (const std::optional<std::size_t> row = records.caller.find(id, caller)) {
            caller = *row + 1;
            return FoundRecord{records.caller.row(*row), &records.caller, *row};
        }
        if (const std::optional<std::size_t> row = records.stored.find(id, stored)) {
            stored = *row + 1;
            return FoundRecord{records.stored.row(*row), &records.stored, *row};
        }
        return std::nullopt;
    }
};

// The record's print when it is in our format and of the length the generator makes.
std::optional<StoredFeaturePrint> ourStoredPrint(const FeaturePrintTable::Row &record,
                                                 const std::optional<std::size_t> &length)
{
    std::optional<StoredFeaturePrint> stored = storedFeaturePrint(record.featureData);
    if (!stored || (length && stored->count() != *length))
        return std::nullopt;
    stored->isKnownFinite = record.hasFinitePrint;
    return stored;
}

// The record's print when it was made from this very source by the request revision we make, in
// our format and of the length the generator makes; a print stored by another program or another
// generator is made again.
std::optional<StoredFeaturePrint> reusablePrint(const FeaturePrintInput &input,
                                                const std::optional<FoundRecord> &record,
                                                const RecordLookup &records)
{
    if (!record || record->requestRevision != VisualSimilarityScanner::requestRevision ||
        !QAnyStringView::equal(QUtf8StringView(record->sourceFingerprint), input.sourceFingerprint))
        return std::nullopt;
    return ourStoredPrint(*record, records.printLength);
}

std::atomic<bool> trustsInstalledThumbnailNames{true};
std::atomic<bool> remembersCheckedThumbnailNames{true};

// The folder of the last thumbnail a worker compared, spelt as fingerprints spell it: the items
// of a catalog share their thumbnails' folder, so it is mostly the next item's too.
struct ThumbnailFolder {
    QAnyStringView folder;
    std::string utf8;
    bool isClean = false;
    bool isKnown = false;
};

// Whether ASCII bytes spell the name, compared without decoding either.
bool isSameASCIIName(std::string_view ascii, QAnyStringView name)
{
    if (std::size_t(name.size()) != ascii.size())
        return false;
    return name.visit([&](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>)
            return std::equal(ascii.begin(), ascii.end(), view.utf16(),
                              [](char a, char16_t b) { return char16_t(a) == b; });
        else
            return std::memcmp(ascii.data(), view.data(), ascii.size()) == 0;
    });
}

// Whether a thumbnail URL's path, cleaned as a version key spells it, is the given UTF-8 path
// of a name in ASCII; the usual thumbnail (its folder clean, its name plain) is compared in place.
bool isThumbnailPath(const OptionalFileURL &url, std::string_view path, ThumbnailFolder &known)
{
    QString cleaned;
    if (const std::optional<LocalPathParts> parts = url.localPathParts();
        parts && !parts->folder.isEmpty() && !parts->name.isEmpty()) {
        const QAnyStringView folder = parts->folder;
        // The items' folder is one shared text, so the same characters in the same place are it.
        const bool sameFolder = known.isKnown && ((folder.data() == known.folder.data() &&
                                                   folder.size_bytes() == known.folder.size_bytes() &&
                                                   folder.size() == known.folder.size()) ||
                                                  QAnyStringView::equal(folder, known.folder));
        if (!sameFolder) {
            const QString text = folder.toString();
            known = {folder, text.toStdString(),
                     QDir::cleanPath(text + QStringLiteral("/x")) == text + QStringLiteral("/x"), true};
        }
        const QAnyStringView name = parts->name;
        if (known.isClean && !QAnyStringView::equal(name, u".") && !QAnyStringView::equal(name, u"..")) {
            const std::size_t folderSize = known.utf8.size();
            return path.size() > folderSize && path[folderSize] == '/' && path.starts_with(known.utf8) &&
                   isSameASCIIName(path.substr(folderSize + 1), name);
        }
        cleaned = QDir::cleanPath(folder.toString() + u'/' + name.toString());
    } else {
        cleaned = QDir::cleanPath(url.toLocalFile());
    }
    return QAnyStringView::equal(QUtf8StringView(path), cleaned);
}

// Whether the row's installed thumbnail is the item's: remembered so for the item's very texts, or
// found so now by reading both paths and remembered for the scans that follow.
bool isRememberedThumbnailPath(const FeaturePrintTable &table, std::size_t index, const BrowserItem &item,
                               const LocalPathTexts &texts, ThumbnailFolder &folder)
{
    if (table.wasCheckedAgainst(index, texts.folder, texts.name))
        return true;
    if (!isThumbnailPath(item.thumbnailFileURL, table.row(index).installedThumbnailPath, folder))
        return false;
    table.rememberCheckedAgainst(index, texts.folder, texts.name);
    return true;
}

// Whether the item's print comes from its thumbnail file: no original or presentation asset to
// look at first, and a thumbnail of its own file rather than a range of another.
bool isInstalledThumbnailSource(const BrowserItem &item)
{
    return !(item.fileURL && !item.is3DModel() &&
             item.originalStatus == BrowserItemOriginalStatus::available) &&
           !item.presentationAssetFileURL && item.thumbnailFileURL && !item.thumbnailByteRange &&
           item.thumbnailFileURL.isLocalFile();
}

// The stored print of an item whose print comes from a thumbnail a save installed (no original
// or presentation asset to look at first), when the record was made from that very file. A save
// never puts other content under an installed name, so the record's path says the print is
// current and the file need not be looked at; a changed thumbnail has another name (or inline
// bytes until the save) and is examined and made again as ever. A scan remembers in the row
// which texts of folder and name were found to spell its path, so that the scans after it
// compare two pointers instead of reading both paths again.
std::optional<StoredFeaturePrint> installedThumbnailPrint(const BrowserItem &item,
                                                          const std::optional<FoundRecord> &record,
                                                          const RecordLookup &records, ThumbnailFolder &folder)
{
    if (!trustsInstalledThumbnailNames.load(std::memory_order_relaxed) || !isInstalledThumbnailSource(item))
        return std::nullopt;
    if (!record || record->requestRevision != VisualSimilarityScanner::requestRevision ||
        record->installedThumbnailPath.empty())
        return std::nullopt;
    const std::optional<LocalPathTexts> texts = item.thumbnailFileURL.localPathTexts();
    const bool isItems =
        texts && remembersCheckedThumbnailNames.load(std::memory_order_relaxed)
            ? isRememberedThumbnailPath(*record->table, record->index, item, *texts, folder)
            : isThumbnailPath(item.thumbnailFileURL, record->installedThumbnailPath, folder);
    if (!isItems)
        return std::nullopt;
    return ourStoredPrint(*record, records.printLength);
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

// What one compared item gave.
struct Comparison {
    enum class Outcome : std::uint8_t { passedOver, skipped, compared, comparedUnranked };
    Outcome outcome = Outcome::passedOver;
    bool wasReused = false;
    float distance = 0;
};

// An item ranked by its distance, then its title; among items equal in both, the earlier first,
// so that the ranking is one whichever worker met them.
struct RankedCandidate {
    const BrowserItem *item;
    float distance;
    std::size_t index;
};

bool isRankedBefore(const RankedCandidate &a, const RankedCandidate &b)
{
    if (a.distance != b.distance)
        return a.distance < b.distance;
    if (const int order = text::naturalCompare(a.item->title.toStdString(), b.item->title.toStdString()); order != 0)
        return order < 0;
    return a.index < b.index;
}

// What one worker's run of items gave: its counts, the records it made in item order, and its
// best items (no more than are ranked, held as a heap whose front is the last of them).
struct RunOutcome {
    std::int64_t checkedCount = 0;
    std::int64_t reusedCount = 0;
    std::int64_t generatedCount = 0;
    std::int64_t skippedCount = 0;
    bool wasStopped = false;
    std::vector<VisualFeaturePrintCacheRecord> recordsMade;
    std::vector<RankedCandidate> best;

    void add(const Comparison &comparison, const BrowserItem &item, std::size_t index)
    {
        switch (comparison.outcome) {
        case Comparison::Outcome::passedOver:
            return;
        case Comparison::Outcome::skipped:
            ++skippedCount;
            return;
        case Comparison::Outcome::compared:
        case Comparison::Outcome::comparedUnranked:
            break;
        }
        ++checkedCount;
        ++(comparison.wasReused ? reusedCount : generatedCount);
        // A distance that is not finite counts the item as checked and skipped.
        if (comparison.outcome == Comparison::Outcome::comparedUnranked) {
            ++skippedCount;
            return;
        }
        const RankedCandidate candidate{&item, comparison.distance, index};
        if (best.size() < VisualSimilarityScanner::maximumRankedCount) {
            best.push_back(candidate);
            std::push_heap(best.begin(), best.end(), isRankedBefore);
        } else if (isRankedBefore(candidate, best.front())) {
            std::pop_heap(best.begin(), best.end(), isRankedBefore);
            best.back() = candidate;
            std::push_heap(best.begin(), best.end(), isRankedBefore);
        }
    }
};

// What one worker keeps while it walks its items.
struct WalkState {
    RecordCursor cursor;
    ThumbnailFolder folder;
    std::vector<VisualFeaturePrintCacheRecord> recordsMade;
};

Comparison compare(const BrowserItem &item, const Uuid &targetID, const FeaturePrint &targetPrint,
                   const RecordLookup &records, const FeaturePrintGenerator *generator, WalkState &walk);

// What compare() gives for the usual item of a window's cache, in the few reads a walk over every
// item affords: the window's row where the walk expects it, made from the item's installed
// thumbnail. A row that a scan found to be that thumbnail for the item's very texts is measured
// at once; any other has its path read once, as compare() reads it, and remembers the texts for
// the scans that follow. False, with nothing changed, when compare() must decide.
bool measureRemembered(const BrowserItem &item, const Uuid &targetID, const FeaturePrint &targetPrint,
                       const RecordLookup &records, WalkState &walk, Comparison &comparison)
{
    const std::size_t count = targetPrint.values.size();
    if (item.id == targetID || (records.printLength && *records.printLength != count) ||
        !isInstalledThumbnailSource(item))
        return false;
    const std::optional<LocalPathTexts> texts = item.thumbnailFileURL.localPathTexts();
    if (!texts)
        return false;
    const FeaturePrintTable &table = records.caller;
    const std::size_t row = walk.cursor.caller;
    const std::uint8_t *values =
        table.installedThumbnailPrintValues(row, item.id, VisualSimilarityScanner::requestRevision, count);
    if (!values)
        return false;
    if (!isRememberedThumbnailPath(table, row, item, *texts, walk.folder))
        return false;
    ++walk.cursor.caller;
    const auto distance = float(std::sqrt(squaredDistance(targetPrint.values.data(), values, count)));
    const bool isFinite = std::isfinite(distance);
    comparison.outcome = isFinite ? Comparison::Outcome::compared : Comparison::Outcome::comparedUnranked;
    comparison.wasReused = true;
    comparison.distance = isFinite ? distance : 0;
    return true;
}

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
    if (sameLength && b.isKnownFinite) {
        sum = squaredDistance(a.values.data(), bytes, count);
    } else if (sameLength) {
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

void setRemembersCheckedThumbnailNames(bool on)
{
    remembersCheckedThumbnailNames.store(on, std::memory_order_relaxed);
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
                                const FeaturePrintTable &cache, const std::optional<QUrl> &catalogURL,
                                const FeaturePrintGenerator *generator, const VisualSimilarityScanControl &control)
{
    FeaturePrintTable stored;
    if (catalogURL) {
        std::vector<Uuid> ids;
        ids.reserve(items.size());
        for (const BrowserItem &item : items) {
            if (!cache.contains(item.id))
                ids.push_back(item.id);
        }
        try {
            stored = FeaturePrintTable(PackageSideRows::readVisualFeaturePrints(ids, *catalogURL), items);
        } catch (const std::exception &) {
            // Stored prints only save work; without them every print is made again.
        }
    }
    const RecordLookup records{cache, stored, generator ? generator->printLength() : std::nullopt};

    const std::optional<FeaturePrintInput> targetInput = featureInput(target);
    if (!targetInput)
        throw VisualSimilarityError::noReadableSource(target.title);
    Observation targetObservation;
    const std::optional<FoundRecord> targetRecord = RecordCursor().find(records, target.id);
    if (reusablePrint(*targetInput, targetRecord, records)) {
        // Decoded once, as every distance is measured from it.
        if (std::optional<FeaturePrint> print = decodeFeaturePrint(targetRecord->featureData))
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

    // Sources are examined, prints made and distances measured for many items at once, each
    // worker walking one run of items; a reused print is measured from its record's bytes. Each
    // worker counts its items and keeps the best of its own, so that nothing is gathered for
    // every item afterwards.
    const auto total = std::int64_t(items.size());
    // A cache line of its own: the workers' other reads must not share the line they all write.
    struct alignas(64) {
        std::atomic<std::int64_t> count = 0;
    } finished;
    constexpr std::int64_t progressStride = 64;
    // A worker adds its items done to the shared count a few at a time: one count that every
    // worker changes for every item costs more than comparing a cached print. Each multiple of
    // the stride the count passes is reported as it is passed.
    constexpr std::int64_t countedTogether = progressStride;
    const auto addDone = [&](std::int64_t count) {
        const std::int64_t done = finished.count.fetch_add(count) + count;
        if (!control.progress)
            return;
        for (std::int64_t passed = (done - count) / progressStride + 1; passed <= done / progressStride; ++passed)
            control.progress(passed * progressStride, total);
        if (done == total && total % progressStride != 0)
            control.progress(done, total);
    };
    const bool readsRemembered = trustsInstalledThumbnailNames.load(std::memory_order_relaxed) &&
                                 remembersCheckedThumbnailNames.load(std::memory_order_relaxed);
    const std::size_t runs = std::min<std::size_t>(items.size(), physicalCoreCount());
    std::vector<RunOutcome> outcomes(runs);
    parallelFor(runs, unsigned(runs), [&](std::size_t run) {
        // On the worker's own stack: states side by side would share cache lines between workers.
        WalkState walk;
        RunOutcome outcome;
        const std::size_t begin = items.size() * run / runs;
        const std::size_t end = items.size() * (run + 1) / runs;
        std::int64_t uncounted = 0;
        for (std::size_t index = begin; index < end; ++index) {
            if (control.stop.stop_requested()) {
                outcome.wasStopped = true;
                break;
            }
            const BrowserItem &item = items[index];
            Comparison comparison;
            if (!readsRemembered ||
                !measureRemembered(item, target.id, targetObservation.print, records, walk, comparison))
                comparison = compare(item, target.id, targetObservation.print, records, generator, walk);
            outcome.add(comparison, item, index);
            if (++uncounted == countedTogether)
                addDone(std::exchange(uncounted, 0));
        }
        if (uncounted != 0)
            addDone(uncounted);
        outcome.recordsMade = std::move(walk.recordsMade);
        outcomes[run] = std::move(outcome);
    });

    // The runs are in item order, and so are the records each made.
    std::vector<RankedCandidate> candidates;
    for (RunOutcome &outcome : outcomes) {
        result.wasStopped = result.wasStopped || outcome.wasStopped;
        result.checkedCount += outcome.checkedCount;
        result.reusedCount += outcome.reusedCount;
        result.generatedCount += outcome.generatedCount;
        result.skippedCount += outcome.skippedCount;
        for (VisualFeaturePrintCacheRecord &record : outcome.recordsMade)
            result.recordsToCache.push_back(std::move(record));
        candidates.insert(candidates.end(), outcome.best.begin(), outcome.best.end());
    }
    const std::size_t kept = std::min(candidates.size(), maximumRankedCount);
    std::partial_sort(candidates.begin(), candidates.begin() + std::ptrdiff_t(kept), candidates.end(),
                      isRankedBefore);
    result.rankedItemIDs.reserve(kept);
    for (std::size_t index = 0; index < kept; ++index) {
        result.rankedItemIDs.push_back(candidates[index].item->id);
        result.distanceByItemID.emplace(candidates[index].item->id, candidates[index].distance);
    }
    return result;
}

} // namespace VisualSimilarityScanner

namespace {

Comparison compare(const BrowserItem &item, const Uuid &targetID, const FeaturePrint &targetPrint,
                   const RecordLookup &records, const FeaturePrintGenerator *generator, WalkState &walk)
{
    Comparison comparison;
    if (item.id == targetID)
        return comparison;
    const std::optional<FoundRecord> record = walk.cursor.find(records, item.id);
    if (const std::optional<StoredFeaturePrint> stored = installedThumbnailPrint(item, record, records, walk.folder)) {
        const StoredPrintDistance fromBytes = featurePrintDistance(targetPrint, *stored);
        if (!fromBytes.isDamaged) {
            comparison.wasReused = true;
            comparison.outcome =
                fromBytes.distance ? Comparison::Outcome::compared : Comparison::Outcome::comparedUnranked;
            comparison.distance = fromBytes.distance.value_or(0);
            return comparison;
        }
    }
    const std::optional<FeaturePrintInput> input = VisualSimilarityScanner::featureInput(item);
    if (!input) {
        comparison.outcome = Comparison::Outcome::skipped;
        return comparison;
    }
    std::optional<float> distance;
    bool measured = false;
    if (const std::optional<StoredFeaturePrint> stored = reusablePrint(*input, record, records)) {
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
            if (observation.cacheRecord)
                walk.recordsMade.push_back(std::move(*observation.cacheRecord));
            distance = featurePrintDistance(targetPrint, observation.print);
        } catch (const VisualSimilarityError &) {
            comparison.outcome = Comparison::Outcome::skipped;
            return comparison;
        }
    }
    comparison.outcome = distance ? Comparison::Outcome::compared : Comparison::Outcome::comparedUnranked;
    comparison.distance = distance.value_or(0);
    return comparison;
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
