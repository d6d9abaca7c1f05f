// The table's rows and their blocks of prints and fingerprints.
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
    std::size_t printBytes = 0;
    std::size_t fingerprintBytes = 0;
    for (const auto &[id, record] : records) {
        printBytes += record.featureData.size();
        fingerprintBytes += record.sourceFingerprint.size();
    }
    prints_.reserve(printBytes);
    fingerprints_.reserve(fingerprintBytes);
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
    const auto *text = reinterpret_cast<const char *>(fingerprints_.data() + entry.fingerprintOffset);
    const std::string_view fingerprint(text, entry.fingerprintSize);
    return {entry.itemID, entry.requestRevision, fingerprint,
            std::span(prints_.data() + entry.printOffset, entry.featureSize),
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
    if (record.sourceFingerprint.size() <= entry.fingerprintSize && record.featureData.size() <= entry.featureSize) {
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
    entry.checked.reset();
    erasedBytes_ += entry.fingerprintSize + entry.featureSize;
    rowByItemID_.erase(found);
    if (erasedBytes_ > (prints_.size() + fingerprints_.size()) / 2 + 4096 ||
        entries_.size() > 2 * rowByItemID_.size() + 1024)
        compact();
}

namespace {

// Room at the end of a block for `more` bytes, where it starts; a window's prints are most of its
// cache's memory, so a block grows by a quarter, not twice over.
std::size_t grow(std::vector<std::uint8_t> &block, std::size_t more)
{
    const std::size_t at = block.size();
    const std::size_t needed = at + more;
    if (needed > block.capacity())
        block.reserve(std::max(needed, block.capacity() + block.capacity() / 4));
    block.resize(needed);
    return at;
}

} // namespace

void FeaturePrintTable::place(Entry &entry, std::size_t printSize, std::size_t fingerprintSize)
{
    // A print's values start on a 16-byte boundary (after its 10-byte header), so that none of
    // them straddles two cache lines.
    grow(prints_, (22 - prints_.size() % 16) % 16);
    entry.printOffset = grow(prints_, printSize);
    entry.fingerprintOffset = grow(fingerprints_, fingerprintSize);
}

void FeaturePrintTable::append(const VisualFeaturePrintCacheRecord &record)
{
    // Sizes are held in 32 bits; a record past them is not kept, and is made again.
    constexpr std::size_t limit = std::numeric_limits<std::uint32_t>::max();
    if (record.sourceFingerprint.size() > limit || record.featureData.size() > limit)
        return;
    Entry entry;
    place(entry, record.featureData.size(), record.sourceFingerprint.size());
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
    entry.checked.reset();
    // Checked once here rather than by every scan that measures a distance from it.
    const std::optional<StoredFeaturePrint> stored = storedFeaturePrint(record.featureData);
    entry.hasFinitePrint = stored && !featurePrintDistance(FeaturePrint{}, *stored).isDamaged;
    std::copy(record.sourceFingerprint.begin(), record.sourceFingerprint.end(),
              fingerprints_.begin() + std::ptrdiff_t(entry.fingerprintOffset));
    std::copy(record.featureData.begin(), record.featureData.end(), prints_.begin() + std::ptrdiff_t(entry.printOffset));
}

void FeaturePrintTable::compact()
{
    FeaturePrintTable packed;
    packed.entries_.reserve(rowByItemID_.size());
    // Every row left is in it already; only their places change.
    packed.rowByItemID_ = std::move(rowByItemID_);
    packed.prints_.reserve(prints_.size());
    packed.fingerprints_.reserve(fingerprints_.size());
    for (Entry entry : entries_) {
        if (entry.isErased)
            continue;
        const std::size_t printOffset = entry.printOffset;
        const std::size_t fingerprintOffset = entry.fingerprintOffset;
        packed.place(entry, entry.featureSize, entry.fingerprintSize);
        std::copy_n(prints_.begin() + std::ptrdiff_t(printOffset), entry.featureSize,
                    packed.prints_.begin() + std::ptrdiff_t(entry.printOffset));
        std::copy_n(fingerprints_.begin() + std::ptrdiff_t(fingerprintOffset), entry.fingerprintSize,
                    packed.fingerprints_.begin() + std::ptrdiff_t(entry.fingerprintOffset));
        packed.rowByItemID_[entry.itemID] = packed.entries_.size();
        packed.entries_.push_back(entry);
    }
    *this = std::move(packed);
}

} // namespace pondlark
