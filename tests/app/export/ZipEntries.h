// Reads a finished ZIP archive back through its central directory, independently of the writer:
// little-endian fields, raw inflation, entries in directory order.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace pondlark::testing {

// Decodes a ZIP archive from memory for tests that need its entries as values. readZipEntries
// finds the end record, follows it to the central directory, and for each header there jumps to
// the local header to fetch the data, inflating it where the method is 8. The field readers do no
// bounds checks, so callers must keep the offset and the bytes after it inside the array. Problems
// are reported as test failures, so callers may still receive an empty or partly wrong result.
inline std::uint32_t u16(const QByteArray &bytes, qsizetype at)
{
    // The cast to an unsigned byte comes first because char may be signed: 0xCB would otherwise
    // widen to 0xFFFFFFCB and overwrite the upper bits.
    return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8;
}

inline std::uint32_t u32(const QByteArray &bytes, qsizetype at)
{
    // The bytes 50 4B 03 04 give 0x4B50 and 0x0403, which combine to 0x04034B50.
    return u16(bytes, at) | u16(bytes, at + 2) << 16;
}

// The expected size must be the exact uncompressed size, since the output is allocated once and
// never resized. With too little room a single Z_FINISH call cannot reach Z_STREAM_END, and the
// expectation fails.
inline QByteArray inflateRaw(const QByteArray &deflated, qsizetype expected)
{
    QByteArray output(expected, Qt::Uninitialized);
    z_stream stream{};
    // Negative window bits select raw deflate, without the zlib header and checksum, which is how
    // ZIP stores its data.
    inflateInit2(&stream, -MAX_WBITS);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(deflated.data()));
    stream.avail_in = uInt(deflated.size());
    stream.next_out = reinterpret_cast<Bytef *>(output.data());
    stream.avail_out = uInt(output.size());
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    EXPECT_EQ(result, Z_STREAM_END);
    return output;
}

struct ZipEntry {
    QString name;
    QByteArray data;
    std::uint32_t method = 0;
    std::uint32_t versionMadeBy = 0;
    std::uint32_t externalAttributes = 0;
    QByteArray localExtraField;
};

inline std::vector<ZipEntry> readZipEntries(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return {};
    }
    const QByteArray bytes = file.readAll();
    const qsizetype end = bytes.size() - 22;
    // The size test comes first so that a file shorter than 22 bytes is never indexed. An archive
    // with a trailing comment is also rejected, as its end record does not start here.
    if (end < 0 || u32(bytes, end) != 0x06054B50u) {
        ADD_FAILURE() << "no end record in " << path.toStdString();
        return {};
    }
    const std::uint32_t count = u16(bytes, end + 10);
    qsizetype at = u32(bytes, end + 16);
    std::vector<ZipEntry> entries;
    for (std::uint32_t index = 0; index < count; ++index) {
        EXPECT_EQ(u32(bytes, at), 0x02014B50u);
        const std::uint32_t method = u16(bytes, at + 10);
        const std::uint32_t compressed = u32(bytes, at + 20);
        const std::uint32_t uncompressed = u32(bytes, at + 24);
        const std::uint32_t nameLength = u16(bytes, at + 28);
        const qsizetype local = u32(bytes, at + 42);
        ZipEntry entry{QString::fromUtf8(bytes.mid(at + 46, nameLength)), {}, method, u16(bytes, at + 4),
                       u32(bytes, at + 38), bytes.mid(local + 30 + u16(bytes, local + 26), u16(bytes, local + 28))};
        // Name and extra lengths come from the local header, since its extra field may differ in
        // length from the directory's. The compressed size comes from the directory.
        const QByteArray stored = bytes.mid(local + 30 + u16(bytes, local + 26) + u16(bytes, local + 28), compressed);
        entry.data = method == 8 ? inflateRaw(stored, uncompressed) : stored;
        entries.push_back(std::move(entry));
        at += 46 + nameLength + u16(bytes, at + 30) + u16(bytes, at + 32);
    }
    return entries;
}

} // namespace pondlark::testing
