// Stored feature prints come from catalogs, some made by other programs: any bytes must decode to
// nothing or to a print that encodes back to exactly those bytes, and a scan handed such a stored
// print must either reuse it or make a new one, never trust a damaged one; measured straight from
// the bytes, it must give what the decoded print gives. A stored source fingerprint is read too:
// for a thumbnail a save installed, any version text after its path must either let the print be
// reused unread from the disk or leave the item to be looked at (here: gone, so skipped); and a
// scan measuring from a row an earlier scan remembered must give what the earlier scan gave.
//
// Input: the bytes of a stored print, also read as the version part of a stored fingerprint.
#include "comparison/VisualSimilarityScanner.h"
#include "platform/SHA256.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace pondlark;

class ConstantGenerator : public FeaturePrintGenerator {
public:
    std::optional<FeaturePrint> featurePrint(const FeaturePrintInput &) const override
    {
        return FeaturePrint{{1.0f, 2.0f}};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const std::optional<FeaturePrint> print = decodeFeaturePrint(bytes);
    if (print) {
        if (encodeFeaturePrint(*print) != std::vector<std::uint8_t>(bytes.begin(), bytes.end()))
            std::abort();
        const std::optional<float> self = featurePrintDistance(*print, *print);
        if (!self || *self != 0.0f)
            std::abort();
    }

    if (const std::optional<StoredFeaturePrint> stored = storedFeaturePrint(bytes)) {
        const FeaturePrint probe{std::vector<float>(stored->count(), 0.5f)};
        const StoredPrintDistance fromBytes = featurePrintDistance(probe, *stored);
        if (fromBytes.isDamaged != !print.has_value())
            std::abort();
        if (print && fromBytes.distance != featurePrintDistance(probe, *print))
            std::abort();
    } else if (print) {
        std::abort();
    }

    BrowserItem target;
    target.id = Uuid::random();
    target.title = QStringLiteral("target");
    target.thumbnailData = QByteArray("target image");
    BrowserItem other = target;
    other.id = Uuid::random();
    other.thumbnailData = QByteArray("other image");
    const std::string fingerprint = "thumbnailData:" + sha256Hex(*target.thumbnailData).toStdString();
    const std::string otherFingerprint = "thumbnailData:" + sha256Hex(*other.thumbnailData).toStdString();
    std::unordered_map<Uuid, VisualFeaturePrintCacheRecord> cache{
        {target.id, {target.id, fingerprint, 1, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), 0}},
        {other.id, {other.id, otherFingerprint, 1, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), 0}}};
    const ConstantGenerator generator;
    const VisualSimilarityScanResult result =
        VisualSimilarityScanner::scan(target, {target, other}, cache, std::nullopt, &generator);
    if (result.reusedCount + result.generatedCount != 2 || (result.reusedCount == 2) != print.has_value())
        std::abort();
    if (!print && (result.recordsToCache.empty() || result.recordsToCache.front().itemID != target.id))
        std::abort();
    if (result.checkedCount != 1)
        std::abort();

    BrowserItem installed;
    installed.id = Uuid::random();
    installed.title = QStringLiteral("installed");
    const OptionalText folder(QStringLiteral("/nonexistent-pondlark-fuzz/Thumbnails"));
    const QString name =
        QString::fromStdString(Uuid::random().uuidString() + "-" + installed.id.uuidString()) + QStringLiteral(".jpg");
    const QString path = *folder + u'/' + name;
    installed.thumbnailFileURL = QUrl::fromLocalFile(path);
    const std::string version(reinterpret_cast<const char *>(data), size);
    const std::unordered_map<Uuid, VisualFeaturePrintCacheRecord> installedCache{
        {target.id, {target.id, fingerprint, 1, encodeFeaturePrint({{1.0f, 2.0f}}), 0}},
        {installed.id,
         {installed.id, "thumbnailFile:" + path.toStdString() + "|" + version, 1, encodeFeaturePrint({{4.0f, 6.0f}}),
          0}}};
    const VisualSimilarityScanResult trusted =
        VisualSimilarityScanner::scan(target, {target, installed}, installedCache, std::nullopt, &generator);
    if (trusted.checkedCount + trusted.skippedCount != 1 || trusted.generatedCount != 0)
        std::abort();
    if (trusted.checkedCount == 1 && trusted.distanceByItemID.at(installed.id) != 5.0f)
        std::abort();

    // A window's cache outlives its scans: the first remembers the installed row, the next
    // measures from it, and whatever print the row holds, the two give what the lookups give.
    BrowserItem remembered = installed;
    remembered.thumbnailFileURL = OptionalFileURL::fromLocalFile(folder, name);
    FeaturePrintTable table;
    table.insertOrAssign({remembered.id, "thumbnailFile:" + path.toStdString() + "|10|100", 1,
                          std::vector<std::uint8_t>(bytes.begin(), bytes.end()), 0});
    table.insertOrAssign({target.id, fingerprint, 1, encodeFeaturePrint({{1.0f, 2.0f}}), 0});
    const std::vector<BrowserItem> items{remembered, target};
    VisualSimilarityScanner::setRemembersCheckedThumbnailNames(false);
    const VisualSimilarityScanResult looked = VisualSimilarityScanner::scan(target, items, table, std::nullopt, &generator);
    VisualSimilarityScanner::setRemembersCheckedThumbnailNames(true);
    const VisualSimilarityScanResult first = VisualSimilarityScanner::scan(target, items, table, std::nullopt, &generator);
    const VisualSimilarityScanResult again = VisualSimilarityScanner::scan(target, items, table, std::nullopt, &generator);
    for (const VisualSimilarityScanResult *scan : {&first, &again}) {
        if (scan->distanceByItemID != looked.distanceByItemID || scan->checkedCount != looked.checkedCount ||
            scan->skippedCount != looked.skippedCount || scan->reusedCount != looked.reusedCount ||
            scan->generatedCount != looked.generatedCount ||
            scan->recordsToCache.size() != looked.recordsToCache.size())
            std::abort();
    }
    return 0;
}
