// The table's rows and their one block of bytes.
#include "comparison/FeaturePrintTable.h"

#include "comparison/VisualSimilarityScanner.h"
#include "items/PackageFileNames.h"

#include <QString>

#include <algorithm>
#include <limits>
#include <string_view>

namespace pondlark {

namespace {

constexpr std::string_view thumbnailTag = "thumbnailFile:";

// The size of the path in "thumbnailFile:<path>|<size>|<time>" (the path may hold "|" itself),
// when the version could be read and the path's name is one a save installs, in ASCII as a save
// names it; else 0.
std::uint32_t installedThumbnailPathSize(std::string_view fingerprint)
{
    if (!fingerprint.starts_with(thumbnailTag))
        return 0;
    const std::size_t lastBar = fingerprint.rfind('|');
    if (lastBar == std::string_view::npos || lastBar <= thumbnailTag.size())
        return 0;
    const std::size_t versionBar = fingerprint.rfind('|', lastBar - 1);
    if (versionBar == std::string_view::npos || versionBar < thumbnailTag.size())
        return 0;
    // An unreadable version is recorded with a size of -1.
    if (fingerprint.substr(versionBar + 1).starts_with("-1|"))
        return 0;
    const std::string_view path = fingerprint.substr(thumbnailTag.size(), versionBar - thumbnailTag.size());
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || slash == std::string_view::npos ||
        std::any_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; }) ||
        !PackageFileNames::isSaveInstalledName(QString::fromUtf8(name.data(), qsizetype(name.size()))))
        return 0;
    return std::uint32_t(path.size());
}

} // namespace

FeaturePrintTable::FeaturePrintTable(const std::unordered_map<Uuid, VisualFeaturePrintCacheRecord> &records,
                                     const std::vector<BrowserItem> &order)
{
    entries_.reserve(records.size());
    rowByItemID_.reserve(records.size());
    std::size_t bytes = 0;
    for (const auto &[id, record] : records)
        bytes += record.sourceFingerprint.size() + record.featureData.size();
    bytes_.reserve(bytes);
    for (const BrowserItem &item : order) {
        if (const auto found = records.find(item.id); found != records.end() && !rowByItemID_.contains(item.id))
            append(found->second);
    }
    for (const auto &[id, record] : records) {
        if (!rowByItemID_.contains(id))
            append(record);
    }
}

FeaturePrintTable::Row FeaturePrintTable::row(std::size_t index) const
{
    const Entry &entry = entries_[index];
    const auto *text = reinterpret_cast<const char *>(bytes_.data() + entry.offset);
    const std::string_view fingerprint(text, entry.fingerprintSize);
    return {entry.itemID, entry.requestRevision, fingerprint,
            std::span(bytes_.data() + entry.offset + entry.fingerprintSize, entry.featureSize),
            fingerprint.substr(entry.installedPathSize == 0 ? 0 : thumbnailTag.size(), entry.installedPathSize),
            entry.hasFinitePrint};
}

void FeaturePrintTable::insertOrAssign(const VisualFeaturePrintCacheRecord &record)
{
    const auto found = rowByItemID_.find(record.itemID);
    if (found == rowByItemID_.end()) {
        append(record);
        return;
    }
    Entry &entry = entries_[found->second];
    if (record.sourceFingerprint.size() + record.featureData.size() <= entry.fingerprintSize + entry.featureSize) {
        erasedBytes_ += entry.fingerprintSize + entry.featureSize - record.sourceFingerprint.size() -
                        record.featureData.size();
        write(entry, record);
        return;
    }
    erase(record.itemID);
    append(record);
}

void FeaturePrintTable::erase(const Uuid &itemID)
{
    const auto found = rowByItemID_.find(itemID);
    if (found == rowByItemID_.end())
        return;
    Entry &entry = entries_[found->second];
    entry.isErased = true;
    erasedBytes_ += entry.fingerprintSize + entry.featureSize;
    rowByItemID_.erase(found);
    if (erasedBytes_ > bytes_.size() / 2 + 4096 || entries_.size() > 2 * rowByItemID_.size() + 1024)
        compact();
}

void FeaturePrintTable::append(const VisualFeaturePrintCacheRecord &record)
{
    // Offsets and sizes are held in 32 bits; a record past them is not kept, and is made again.
    constexpr std::size_t limit = std::numeric_limits<std::uint32_t>::max();
    if (record.sourceFingerprint.size() > limit || record.featureData.size() > limit)
        return;
    Entry entry;
    entry.offset = bytes_.size();
    // A window's prints are most of its cache's memory: the block grows by a quarter, not twice over.
    const std::size_t needed = bytes_.size() + record.sourceFingerprint.size() + record.featureData.size();
    if (needed > bytes_.capacity())
        bytes_.reserve(std::max(needed, bytes_.capacity() + bytes_.capacity() / 4));
    bytes_.resize(needed);
    write(entry, record);
    rowByItemID_.emplace(record.itemID, entries_.size());
    entries_.push_back(entry);
}

void FeaturePrintTable::write(Entry &entry, const VisualFeaturePrintCacheRecord &record)
{
    entry.itemID = record.itemID;
    entry.requestRevision = record.requestRevision;
    entry.fingerprintSize = std::uint32_t(record.sourceFingerprint.size());
    entry.featureSize = std::uint32_t(record.featureData.size());
    entry.installedPathSize = installedThumbnailPathSize(record.sourceFingerprint);
    // Checked once here rather than by every scan that measures a distance from it.
    const std::optional<StoredFeaturePrint> stored = storedFeaturePrint(record.featureData);
    entry.hasFinitePrint = stored && !featurePrintDistance(FeaturePrint{}, *stored).isDamaged;
    std::uint8_t *at = bytes_.data() + entry.offset;
    at = std::copy(record.sourceFingerprint.begin(), record.sourceFingerprint.end(), at);
    std::copy(record.featureData.begin(), record.featureData.end(), at);
}

void FeaturePrintTable::compact()
{
    std::vector<Entry> entries;
    entries.reserve(rowByItemID_.size());
    std::vector<std::uint8_t> bytes;
    bytes.reserve(bytes_.size() - erasedBytes_);
    for (Entry entry : entries_) {
        if (entry.isErased)
            continue;
        const auto begin = bytes_.begin() + std::ptrdiff_t(entry.offset);
        entry.offset = bytes.size();
        bytes.insert(bytes.end(), begin, begin + std::ptrdiff_t(entry.fingerprintSize + entry.featureSize));
        rowByItemID_[entry.itemID] = entries.size();
        entries.push_back(entry);
    }
    entries_ = std::move(entries);
    bytes_ = std::move(bytes);
    erasedBytes_ = 0;
}

} // namespace pondlark
