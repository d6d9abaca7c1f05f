// Writes local headers, data and a central directory the way ordinary ZIP tools do.
#include "app/thumbnails/ZIPFixtures.h"

#include <zlib.h>

namespace pondlark::test {
namespace {

// Appends the low byte first, as ZIP requires, and drops everything above 16 bits: 0x0800 becomes
// the bytes 00 08.
void put16(QByteArray &out, std::uint32_t value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// Low half first, so 0x04034B50 is written as 50 4B 03 04.
void put32(QByteArray &out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

} // namespace

QByteArray rawDeflate(const QByteArray &data)
{
    z_stream stream{};
    // Negative window bits give a bare deflate stream without the zlib header and checksum, which
    // is what ZIP's method 8 stores.
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound covers the worst case, so one call with Z_FINISH can write the whole stream; the
    // buffer is cut to the real length afterwards.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Headers and data go to the archive while the directory grows beside it and is appended last. A
// stored entry "a" of 3 bytes takes 30 + 1 + 3 = 34 bytes, its directory record 47 and the end
// record 22, 103 in all. Without entries only the end record remains.
QByteArray buildZIP(const std::vector<ZIPFixtureEntry> &entries)
{
    QByteArray archive;
    QByteArray directory;
    for (const ZIPFixtureEntry &entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        const QByteArray data = entry.deflate ? rawDeflate(entry.content) : entry.content;
        // An override changes the declared number only; how the data is encoded still depends on
        // the deflate flag.
        const std::uint16_t method = entry.method.value_or(entry.deflate ? 8 : 0);
        // A declared size goes into both the local header and the directory, while the compressed
        // size stays the real one.
        const std::uint32_t size = entry.declaredSize.value_or(std::uint32_t(entry.content.size()));
        // The checksum covers the uncompressed content, also for deflated entries.
        const std::uint32_t crc = std::uint32_t(
            crc32(0, reinterpret_cast<const Bytef *>(entry.content.constData()), uInt(entry.content.size())));
        // Taken before the header is written, because the directory must point at the header's
        // first byte.
        const auto offset = std::uint32_t(archive.size());
        put32(archive, 0x04034B50);
        put16(archive, 20);
        put16(archive, entry.flags);
        put16(archive, method);
        put32(archive, 0);
        put32(archive, crc);
        put32(archive, std::uint32_t(data.size()));
        put32(archive, size);
        // The length counts UTF-8 bytes, not characters.
        put16(archive, std::uint32_t(name.size()));
        put16(archive, 0);
        archive.append(name);
        archive.append(data);

        put32(directory, 0x02014B50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, entry.flags);
        put16(directory, method);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, std::uint32_t(data.size()));
        put32(directory, size);
        put16(directory, std::uint32_t(name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory.append(name);
    }
    // Must be read before the directory is appended, since the end record gives the place where
    // the directory starts.
    const auto directoryOffset = std::uint32_t(archive.size());
    archive.append(directory);
    put32(archive, 0x06054B50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, std::uint32_t(entries.size()));
    put16(archive, std::uint32_t(entries.size()));
    put32(archive, std::uint32_t(directory.size()));
    put32(archive, directoryOffset);
    put16(archive, 0);
    return archive;
}

} // namespace pondlark::test
