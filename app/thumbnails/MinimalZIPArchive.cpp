// ZIP directory reading and entry extraction with every offset and size checked against the bytes.
#include "thumbnails/MinimalZIPArchive.h"

#include "thumbnails/ThreeMFReaderError.h"

#include <QStringDecoder>

#include <zlib.h>

#include <algorithm>

namespace pondlark {
namespace {

// Each size is the fixed part of its record, before any variable-length name, extra field or
// comment. A comment's length is a 16-bit field, so 65535 is the furthest the end record can sit
// from the end of the data.
constexpr std::int64_t endRecordSize = 22;
constexpr std::int64_t longestComment = 65535;
constexpr std::int64_t centralHeaderSize = 46;
constexpr std::int64_t localHeaderSize = 30;

// Raw DEFLATE into exactly size bytes; anything but a stream of exactly that length fails.
QByteArray inflateExactly(const char *data, std::int64_t length, std::int64_t size)
{
    // The buffer may start uninitialised only because the final outputLeft check throws unless
    // every byte of it was written.
    QByteArray output(qsizetype(size), Qt::Uninitialized);
    z_stream stream{};
    // Negative window bits select raw DEFLATE. ZIP entries carry no zlib header or trailer, and a
    // positive value would make inflate look for one.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        throw ThreeMFReaderError::invalidZIP();
    // Both pointers are set once, since inflate moves them forward itself; only the avail counts
    // are refilled on each turn.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    stream.next_out = reinterpret_cast<Bytef *>(output.data());
    std::int64_t inputLeft = length;
    std::int64_t outputLeft = size;
    int status = Z_OK;
    // zlib takes 32-bit counts, so feed it in slices; every turn must make progress.
    while (status == Z_OK) {
        const uInt inputSlice = uInt(std::min<std::int64_t>(inputLeft, 1 << 30));
        const uInt outputSlice = uInt(std::min<std::int64_t>(outputLeft, 1 << 30));
        stream.avail_in = inputSlice;
        stream.avail_out = outputSlice;
        status = inflate(&stream, Z_NO_FLUSH);
        const std::int64_t consumed = inputSlice - stream.avail_in;
        const std::int64_t produced = outputSlice - stream.avail_out;
        inputLeft -= consumed;
        outputLeft -= produced;
        // Leaving with Z_OK still fails below, because only Z_STREAM_END is accepted.
        if (status == Z_OK && consumed == 0 && produced == 0)
            break;
    }
    // Released before the check, so the zlib state is freed on the failing path too.
    inflateEnd(&stream);
    // A stream shorter than declared ends with outputLeft above 0. A longer one runs out of room
    // before it reaches Z_STREAM_END.
    if (status != Z_STREAM_END || outputLeft != 0)
        throw ThreeMFReaderError::invalidZIP();
    return output;
}

} // namespace

std::optional<std::uint16_t> MinimalZIPArchive::readUInt16(std::int64_t offset) const
{
    // The bound is subtracted from the size, not added to the offset, so a huge offset cannot
    // overflow. With 22 bytes the last valid offset is 20; with fewer than 2 bytes the bound is
    // negative and every offset fails.
    if (offset < 0 || offset > std::int64_t(bytes_.size()) - 2)
        return std::nullopt;
    const auto *at = reinterpret_cast<const unsigned char *>(bytes_.constData()) + offset;
    // Little-endian: the bytes 34 12 (hex) read as 0x1234.
    return std::uint16_t(at[0] | (at[1] << 8));
}

std::optional<std::uint32_t> MinimalZIPArchive::readUInt32(std::int64_t offset) const
{
    if (offset < 0 || offset > std::int64_t(bytes_.size()) - 4)
        return std::nullopt;
    const auto *at = reinterpret_cast<const unsigned char *>(bytes_.constData()) + offset;
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would not
    // fit once shifted by 24.
    return std::uint32_t(at[0]) | (std::uint32_t(at[1]) << 8) | (std::uint32_t(at[2]) << 16) |
           (std::uint32_t(at[3]) << 24);
}

MinimalZIPArchive::MinimalZIPArchive(QByteArray data) : bytes_(std::move(data))
{
    const std::int64_t count = bytes_.size();
    if (count < endRecordSize || count > maximumSize)
        throw ThreeMFReaderError::invalidZIP();
    std::optional<std::int64_t> endRecord;
    // The search covers every place a comment could push the record to. For 100000 bytes it runs
    // from 99978 down to 34443; for small files it stops at 0.
    const std::int64_t lowest = std::max<std::int64_t>(0, count - endRecordSize - longestComment);
    // Going backwards, an archive without a comment matches at the first candidate, and the
    // signature nearest the end wins.
    for (std::int64_t candidate = count - endRecordSize; candidate >= lowest; --candidate) {
        if (readUInt32(candidate) == 0x06054B50u) {
            endRecord = candidate;
            break;
        }
    }
    if (!endRecord)
        throw ThreeMFReaderError::invalidZIP();
    const auto entryCount = readUInt16(*endRecord + 10);
    const auto directoryOffset = readUInt32(*endRecord + 16);
    if (!entryCount || !directoryOffset)
        throw ThreeMFReaderError::invalidZIP();

    // These two turn a read outside the data into a throw, so the header fields below need no
    // check of their own.
    auto need16 = [this](std::int64_t offset) {
        const auto value = readUInt16(offset);
        if (!value)
            throw ThreeMFReaderError::invalidZIP();
        return *value;
    };
    auto need32 = [this](std::int64_t offset) {
        const auto value = readUInt32(offset);
        if (!value)
            throw ThreeMFReaderError::invalidZIP();
        return *value;
    };
    // Kept in 64 bits: a 32-bit offset plus the header size and three 16-bit lengths could wrap in
    // 32.
    std::int64_t header = *directoryOffset;
    // The count is a 16-bit field, so a false one reserves at most 65535 entries.
    entries_.reserve(*entryCount);
    for (unsigned index = 0; index < *entryCount; ++index) {
        // A count larger than the real directory ends here, on a wrong signature or a read past
        // the end.
        if (need32(header) != 0x02014B50u)
            throw ThreeMFReaderError::invalidZIP();
        Entry entry;
        entry.flags = need16(header + 8);
        entry.compressionMethod = need16(header + 10);
        entry.compressedSize = need32(header + 20);
        entry.uncompressedSize = need32(header + 24);
        const std::int64_t nameLength = need16(header + 28);
        const std::int64_t extraLength = need16(header + 30);
        const std::int64_t commentLength = need16(header + 32);
        entry.localHeaderOffset = need32(header + 42);
        const std::int64_t nameStart = header + centralHeaderSize;
        // Must come before the view is made, since the view itself checks nothing.
        if (nameStart + nameLength > count)
            throw ThreeMFReaderError::invalidZIP();
        const QByteArrayView rawName(bytes_.constData() + nameStart, qsizetype(nameLength));
        // Flag bit 11 marks the name as UTF-8. The assignment to entry.name is what runs the
        // decoder, so hasError means something only after it. Latin-1 maps every byte and cannot
        // fail.
        if (entry.flags & 0x0800) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            entry.name = decoder.decode(rawName);
            if (decoder.hasError())
                throw ThreeMFReaderError::invalidZIP();
        } else {
            entry.name = QString::fromLatin1(rawName);
        }
        // The extra field and comment are skipped unread. A header at 1000 with an 8-byte name and
        // neither of them puts the next at 1054. Equal to count is allowed, as nothing need follow
        // the last header.
        header = nameStart + nameLength + extraLength + commentLength;
        if (header > count)
            throw ThreeMFReaderError::invalidZIP();
        entries_.push_back(std::move(entry));
    }
}

QByteArray MinimalZIPArchive::extract(const Entry &entry, std::int64_t maximumEntrySize) const
{
    if (entry.flags & 0x0001)
        throw ThreeMFReaderError::unsupportedZIPFeature(QStringLiteral("encrypted entries"));
    // An empty optional never equals a value, so an offset outside the data fails here as well.
    if (readUInt32(entry.localHeaderOffset) != 0x04034B50u)
        throw ThreeMFReaderError::invalidZIP();
    // The local header's name and extra lengths can differ from the directory's, so they are read
    // again to find the data. The sizes still come from the directory entry.
    const auto nameLength = readUInt16(entry.localHeaderOffset + 26);
    const auto extraLength = readUInt16(entry.localHeaderOffset + 28);
    if (!nameLength || !extraLength)
        throw ThreeMFReaderError::invalidZIP();
    // For example, offset 0 with a 16-byte name and a 4-byte extra field puts the data at 50.
    const std::int64_t start = entry.localHeaderOffset + localHeaderSize + *nameLength + *extraLength;
    // The constructor never makes a negative size, but any caller can pass an Entry it built or
    // changed.
    if (entry.compressedSize < 0 || start + entry.compressedSize > std::int64_t(bytes_.size()))
        throw ThreeMFReaderError::invalidZIP();
    const char *data = bytes_.constData() + start;
    switch (entry.compressionMethod) {
    case 0:
        if (entry.compressedSize != entry.uncompressedSize || entry.uncompressedSize > maximumEntrySize)
            throw ThreeMFReaderError::invalidZIP();
        return QByteArray(data, qsizetype(entry.compressedSize));
    // The ratio check adds 1024 bytes of slack for tiny entries: 10 compressed bytes may declare
    // at most 10 × 1032 + 1024 = 11344.
    case 8:
        if (entry.uncompressedSize == 0)
            return {};
        // Checked before the buffer is allocated, so a forged size costs nothing.
        if (entry.uncompressedSize > std::min(maximumSize, maximumEntrySize) ||
            entry.uncompressedSize > entry.compressedSize * maximumExpansion + 1024)
            throw ThreeMFReaderError::invalidZIP();
        return inflateExactly(data, entry.compressedSize, entry.uncompressedSize);
    default:
        throw ThreeMFReaderError::unsupportedZIPFeature(
            QStringLiteral("compression method %1").arg(entry.compressionMethod));
    }
}

} // namespace pondlark
