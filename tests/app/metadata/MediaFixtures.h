// Small media files made by the tests: PNGs from hand-built chunks and little-endian TIFF
// structures (a tiny DNG among them) written byte by byte.
#pragma once

#include "support/GeneratedPictures.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <zlib.h>

#include <cstdint>
#include <map>
#include <vector>

namespace pondlark::fixtures {

inline QByteArray bigEndian(std::uint32_t value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// One chunk with its length and CRC; a wrong CRC on request.
inline QByteArray pngChunk(const QByteArray &type, const QByteArray &data, bool corruptCRC = false)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef *>(type.constData()), uInt(type.size()));
    crc = crc32(crc, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()));
    return bigEndian(std::uint32_t(data.size())) + type + data +
           bigEndian(std::uint32_t(crc) ^ (corruptCRC ? 1u : 0u));
}

inline QByteArray pngSignature()
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8);
}

inline QByteArray pngHeader(std::uint32_t width, std::uint32_t height)
{
    return pngChunk("IHDR", bigEndian(width) + bigEndian(height) + QByteArray("\x08\x02\x00\x00\x00", 5));
}

inline QByteArray zlibCompressed(const QByteArray &data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
             uLong(data.size()));
    out.truncate(qsizetype(size));
    return out;
}

// A 1x1 RGB image: header, one compressed scan line, end.
inline QByteArray pngImageData()
{
    return pngChunk("IDAT", zlibCompressed(QByteArray(4, '\0')));
}

inline QByteArray pngEnd()
{
    return pngChunk("IEND", {});
}

inline QByteArray textChunk(const QByteArray &keyword, const QByteArray &text)
{
    return pngChunk("tEXt", keyword + '\0' + text);
}

inline QByteArray minimalPNG(const QByteArray &chunksBeforeData = {})
{
    return pngSignature() + pngHeader(1, 1) + chunksBeforeData + pngImageData() + pngEnd();
}

// The drawn picture as Qt writes it, with small text chunks after its header so that its first
// image data chunk is the chunk of that index (at least where Qt put it).
inline QByteArray drawnPNGWithImageDataAt(std::size_t index)
{
    auto chunks = testing::pngChunks(testing::drawnPicture("PNG"));
    std::size_t firstData = 0;
    while (firstData < chunks.size() && chunks[firstData].first != "IDAT")
        ++firstData;
    if (index > firstData)
        chunks.insert(chunks.begin() + 1, index - firstData, {"tEXt", QByteArray("Comment\0x", 9)});
    QByteArray png = pngSignature();
    for (const auto &[type, data] : chunks)
        png += pngChunk(type, data);
    return png;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Little-endian TIFF writing, enough for baseline images and DNG raw data.
enum TiffType : std::uint16_t { tiffByte = 1, tiffAscii = 2, tiffShort = 3, tiffLong = 4, tiffRational = 5 };

struct TiffEntry {
    std::uint16_t type = tiffShort;
    std::uint32_t count = 0;
    QByteArray bytes;
};

struct TiffIFD {
    std::map<std::uint16_t, TiffEntry> entries;
    QByteArray imageData;
    std::vector<TiffIFD> subIFDs;

    void shorts(std::uint16_t tag, std::vector<std::uint16_t> values)
    {
        QByteArray bytes;
        for (std::uint16_t value : values)
            bytes.append(char(value & 0xff)).append(char(value >> 8));
        entries[tag] = {tiffShort, std::uint32_t(values.size()), bytes};
    }
    void longs(std::uint16_t tag, std::vector<std::uint32_t> values)
    {
        QByteArray bytes;
        for (std::uint32_t value : values) {
            char little[4];
            qToLittleEndian(value, little);
            bytes.append(little, 4);
        }
        entries[tag] = {tiffLong, std::uint32_t(values.size()), bytes};
    }
    void bytes(std::uint16_t tag, std::vector<std::uint8_t> values)
    {
        QByteArray data;
        for (std::uint8_t value : values)
            data.append(char(value));
        entries[tag] = {tiffByte, std::uint32_t(values.size()), data};
    }
    void ascii(std::uint16_t tag, const QByteArray &text)
    {
        entries[tag] = {tiffAscii, std::uint32_t(text.size() + 1), text + '\0'};
    }
};

namespace detail {

inline void putLong(QByteArray &out, qsizetype at, std::uint32_t value)
{
    qToLittleEndian(value, out.data() + at);
}

// Writes the IFD and its data at the end of `out`; returns its offset.
inline std::uint32_t writeIFD(QByteArray &out, TiffIFD ifd)
{
    std::vector<std::uint32_t> subOffsets;
    for (const TiffIFD &sub : ifd.subIFDs)
        subOffsets.push_back(writeIFD(out, sub));
    if (!subOffsets.empty())
        ifd.longs(330, subOffsets);
    if (out.size() % 2)
        out.append('\0');
    const std::uint32_t dataOffset = std::uint32_t(out.size());
    out.append(ifd.imageData);
    if (!ifd.imageData.isEmpty()) {
        ifd.longs(273, {dataOffset});
        ifd.longs(279, {std::uint32_t(ifd.imageData.size())});
    }
    if (out.size() % 2)
        out.append('\0');
    const std::uint32_t ifdOffset = std::uint32_t(out.size());
    const qsizetype tableSize = 2 + qsizetype(ifd.entries.size()) * 12 + 4;
    QByteArray table(tableSize, '\0');
    qToLittleEndian(std::uint16_t(ifd.entries.size()), table.data());
    QByteArray extra;
    qsizetype at = 2;
    for (const auto &[tag, entry] : ifd.entries) {
        qToLittleEndian(tag, table.data() + at);
        qToLittleEndian(entry.type, table.data() + at + 2);
        qToLittleEndian(entry.count, table.data() + at + 4);
        if (entry.bytes.size() <= 4) {
            std::memcpy(table.data() + at + 8, entry.bytes.constData(), size_t(entry.bytes.size()));
        } else {
            putLong(table, at + 8, std::uint32_t(ifdOffset + tableSize + extra.size()));
            extra.append(entry.bytes);
            if (extra.size() % 2)
                extra.append('\0');
        }
        at += 12;
    }
    out.append(table).append(extra);
    return ifdOffset;
}

} // namespace detail

inline QByteArray tiffFile(const TiffIFD &first)
{
    QByteArray out("II*\0\0\0\0\0", 8);
    const std::uint32_t offset = detail::writeIFD(out, first);
    detail::putLong(out, 4, offset);
    return out;
}

// A DNG whose first image is an uncompressed preview of one colour (rgb: three bytes) with an
// optional orientation, and whose raw image, in a sub-IFD, is 64x48 (unless given) with a Bayer
// pattern.
inline QByteArray dngWithPreview(std::uint32_t width, std::uint32_t height, const QByteArray &rgb,
                                 std::uint16_t orientation = 0, std::uint32_t rawWidth = 64,
                                 std::uint32_t rawHeight = 48)
{
    TiffIFD raw;
    raw.longs(254, {0});
    raw.longs(256, {rawWidth});
    raw.longs(257, {rawHeight});
    raw.shorts(258, {16});
    raw.shorts(259, {1});
    raw.shorts(262, {32803});
    raw.shorts(277, {1});
    raw.longs(278, {rawHeight});
    raw.shorts(284, {1});
    raw.shorts(33421, {2, 2});
    raw.bytes(33422, {0, 1, 1, 2});
    raw.imageData = QByteArray(qsizetype(rawWidth) * rawHeight * 2, '\x20');

    TiffIFD preview;
    preview.longs(254, {1});
    preview.longs(256, {width});
    preview.longs(257, {height});
    preview.shorts(258, {8, 8, 8});
    preview.shorts(259, {1});
    preview.shorts(262, {2});
    preview.ascii(271, "Pondlark");
    preview.ascii(272, "Test Camera");
    if (orientation)
        preview.shorts(274, {orientation});
    preview.shorts(277, {3});
    preview.longs(278, {height});
    preview.shorts(284, {1});
    preview.bytes(50706, {1, 4, 0, 0});
    preview.bytes(50707, {1, 1, 0, 0});
    preview.ascii(50708, "Pondlark Test Camera");
    preview.imageData = rgb.repeated(qsizetype(width) * height);
    preview.subIFDs.push_back(raw);
    return tiffFile(preview);
}

// A 16x12 grey preview over the 64x48 raw image: the raw size differs from the size a plain TIFF
// reader sees.
inline QByteArray tinyDNG()
{
    return dngWithPreview(16, 12, QByteArray(3, '\x40'));
}

} // namespace pondlark::fixtures
