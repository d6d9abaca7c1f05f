// A read-only ZIP reader for 3D packages: the central directory, and stored or deflated entries.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pondlark {

class MinimalZIPArchive {
public:
    struct Entry {
        QString name;
        std::uint16_t flags = 0;
        std::uint16_t compressionMethod = 0;
        std::int64_t compressedSize = 0;
        std::int64_t uncompressedSize = 0;
        std::int64_t localHeaderOffset = 0;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    // Larger archives and entries are refused as invalid rather than held in memory.
    static constexpr std::int64_t maximumSize = std::int64_t(256) << 20;
    // Deflate cannot expand beyond about 1032:1; a larger declared ratio is a lie.
    static constexpr std::int64_t maximumExpansion = 1032;

    // Throws ThreeMFReaderError::invalidZIP.
    explicit MinimalZIPArchive(QByteArray data);

    const QByteArray &bytes() const { return bytes_; }
    const std::vector<Entry> &entries() const { return entries_; }

    // Throws ThreeMFReaderError::unsupportedZIPFeature or invalidZIP, the latter also for an entry
    // larger than maximumEntrySize, before any of it is copied or inflated.
    QByteArray extract(const Entry &entry, std::int64_t maximumEntrySize = maximumSize) const;

    std::optional<std::uint16_t> readUInt16(std::int64_t offset) const;
    std::optional<std::uint32_t> readUInt32(std::int64_t offset) const;

private:
    QByteArray bytes_;
    std::vector<Entry> entries_;
};

} // namespace pondlark
