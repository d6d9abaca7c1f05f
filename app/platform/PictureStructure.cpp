// JPEG markers, PNG chunks and TIFF directories are walked here; a HEIF file's boxes by the HEIF
// box reader, the one that rewrites their orientation.
#include "platform/PictureStructure.h"

#include "platform/HEIFOrientation.h"

#include <QByteArray>

#include <cstdint>
#include <set>
#include <variant>

namespace pondlark {
namespace {

const QByteArrayView pngSignature("\x89PNG\r\n\x1A\n", 8);

// A classic TIFF header in either byte order; a BigTIFF's wider fields are not read here.
bool isTIFFHeader(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView("II*\0", 4)) || bytes.startsWith(QByteArrayView("MM\0*", 4));
}

PictureStructure failed(const char *why)
{
    return {QString::fromLatin1(why), std::nullopt};
}

quint32 bigEndian(QByteArrayView bytes, qint64 at, int count)
{
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

// The fields of a TIFF structure: a TIFF file's, or a JPEG's picture index (the one after "MPF\0"
// in an APP2 segment). Any read past its end leaves it failed.
class TIFFFields {
public:
    TIFFFields(QByteArrayView bytes, bool littleEndian) : bytes_(bytes), littleEndian_(littleEndian) {}

    quint32 number(qint64 at, int count)
    {
        if (at < 0 || at > bytes_.size() - count) {
            ok_ = false;
            return 0;
        }
        quint32 value = 0;
        for (int i = 0; i < count; ++i)
            value |= quint32(quint8(bytes_[at + (littleEndian_ ? i : count - 1 - i)])) << (8 * i);
        return value;
    }
    bool ok() const { return ok_; }

private:
    QByteArrayView bytes_;
    bool littleEndian_;
    bool ok_ = true;
};

// Why the pictures a JPEG's index declares do not all lie within the file. index is the TIFF
// structure, which begins at indexAt in a file of fileSize bytes; offsets count from its start.
std::optional<QString> indexedPicturesFailure(QByteArrayView index, qint64 indexAt, qint64 fileSize)
{
    const auto unreadable = QStringLiteral("its picture index cannot be read");
    if (index.size() < 8 || !isTIFFHeader(index))
        return unreadable;
    TIFFFields fields(index, index[0] == 'I');
    const qint64 directory = fields.number(4, 4);
    const quint32 count = fields.number(directory, 2);
    for (quint32 i = 0; i < count && fields.ok(); ++i) {
        const qint64 field = directory + 2 + 12 * qint64(i);
        if (fields.number(field, 2) != 0xB002)
            continue;
        // The entries of the pictures, 16 bytes each: attributes, size, offset, two dependents.
        const qint64 length = fields.number(field + 4, 4);
        const qint64 entries = fields.number(field + 8, 4);
        if (length % 16 != 0 || length <= 4)
            return unreadable;
        for (qint64 entry = entries; entry < entries + length && fields.ok(); entry += 16) {
            const quint64 size = fields.number(entry + 4, 4);
            const quint64 offset = fields.number(entry + 8, 4);
            // Offset 0 is the picture the index lies in.
            if (fields.ok() && offset != 0 && quint64(indexAt) + offset + size > quint64(fileSize))
                return QStringLiteral("a picture its index declares lies past the end of the file");
        }
    }
    if (!fields.ok())
        return unreadable;
    return std::nullopt;
}

PictureStructure jpegStructure(QByteArrayView bytes)
{
    const qint64 size = bytes.size();
    bool readIndex = false;
    std::optional<QString> indexFailure;
    qint64 pos = 2;
    while (pos < size) {
        if (quint8(bytes[pos]) != 0xFF)
            return failed("the picture's segments are broken");
        // Fill bytes may come before a marker.
        while (pos + 1 < size && quint8(bytes[pos + 1]) == 0xFF)
            ++pos;
        if (pos + 1 >= size)
            break;
        const quint8 marker = quint8(bytes[pos + 1]);
        if (marker == 0xD9) {
            if (indexFailure)
                return {indexFailure, std::nullopt};
            return {std::nullopt, pos + 2};
        }
        if (marker == 0xD8 || marker == 0x00)
            return failed("the picture's segments are broken");
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (pos + 4 > size)
            break;
        const qint64 length = bigEndian(bytes, pos + 2, 2);
        if (length < 2)
            return failed("the picture's segments are broken");
        const qint64 end = pos + 2 + length;
        if (end > size)
            return failed("a segment runs past the end of the file");
        const QByteArrayView content = bytes.sliced(pos + 4, length - 2);
        if (marker == 0xE2 && !readIndex && content.startsWith(QByteArrayView("MPF\0", 4))) {
            readIndex = true;
            indexFailure = indexedPicturesFailure(content.sliced(4), pos + 8, size);
        }
        pos = end;
        if (marker != 0xDA)
            continue;
        // The coded data of a scan runs to the next marker that is neither a stuffed byte nor a
        // restart.
        for (; pos + 1 < size; ++pos) {
            if (quint8(bytes[pos]) != 0xFF)
                continue;
            const quint8 next = quint8(bytes[pos + 1]);
            if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7))
                break;
        }
        if (pos + 1 >= size)
            break;
    }
    return failed("the file ends before its picture does");
}

// The bytes of one value of a TIFF field type; 0 for types a baseline reader does not know.
int tiffTypeSize(quint32 type)
{
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
    case 13:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 0;
    }
}

// A TIFF file's directories, each page's, chained from the header: every directory, every value
// a field keeps outside its directory, and every strip or tile of image data lie within the file.
// Its pages' data and directories interleave, so no first picture ends before the rest.
PictureStructure tiffStructure(QByteArrayView bytes)
{
    const qint64 size = bytes.size();
    TIFFFields fields(bytes, bytes[0] == 'I');
    const auto past = QStringLiteral("a block its directories declare lies past the end of the file");
    const auto broken = QStringLiteral("its directories are broken");
    // Each directory is read once; their fields and the data positions they name, in all, no more
    // often than the file has bytes for, whatever they say (directories may overlap).
    std::set<qint64> seen;
    qint64 budget = size / 2 + 4096;
    for (qint64 directory = fields.number(4, 4); directory != 0;) {
        if (!seen.insert(directory).second || seen.size() > 4096)
            return {broken, std::nullopt};
        const quint32 count = fields.number(directory, 2);
        if ((budget -= count) < 0)
            return {broken, std::nullopt};
        struct Array {
            qint64 at = 0;
            quint32 count = 0;
            int valueSize = 0;
        };
        std::optional<Array> offsets, lengths;
        for (quint32 i = 0; i < count && fields.ok(); ++i) {
            const qint64 field = directory + 2 + 12 * qint64(i);
            const quint32 tag = fields.number(field, 2);
            const int valueSize = tiffTypeSize(fields.number(field + 2, 2));
            const quint64 values = fields.number(field + 4, 4);
            if (valueSize == 0)
                continue;
            const quint64 total = values * quint64(valueSize);
            const qint64 at = total <= 4 ? field + 8 : qint64(fields.number(field + 8, 4));
            if (fields.ok() && quint64(at) + total > quint64(size))
                return {past, std::nullopt};
            const Array array{at, quint32(values), valueSize};
            if (tag == 273 || tag == 324)
                offsets = array;
            else if (tag == 279 || tag == 325)
                lengths = array;
        }
        const qint64 next = fields.number(directory + 2 + 12 * qint64(count), 4);
        if (!fields.ok())
            return {past, std::nullopt};
        if (offsets || lengths) {
            if (!offsets || !lengths || offsets->count != lengths->count || offsets->valueSize > 4 ||
                lengths->valueSize > 4 || (budget -= offsets->count) < 0)
                return {broken, std::nullopt};
            for (quint32 k = 0; k < offsets->count; ++k) {
                const quint64 start =
                    fields.number(offsets->at + qint64(k) * offsets->valueSize, offsets->valueSize);
                const quint64 length =
                    fields.number(lengths->at + qint64(k) * lengths->valueSize, lengths->valueSize);
                if (!fields.ok() || start + length > quint64(size))
                    return {past, std::nullopt};
            }
        }
        directory = next;
    }
    if (seen.empty())
        return {broken, std::nullopt};
    return {};
}

PictureStructure pngStructure(QByteArrayView bytes)
{
    const qint64 size = bytes.size();
    qint64 pos = pngSignature.size();
    while (pos + 8 <= size) {
        const qint64 length = bigEndian(bytes, pos, 4);
        if (length > 0x7FFFFFFF)
            return failed("a chunk declares an impossible length");
        // Length, type, data and checksum.
        const qint64 end = pos + 12 + length;
        if (end > size)
            return failed("a chunk runs past the end of the file");
        if (bytes.sliced(pos + 4, 4) == QByteArrayView("IEND"))
            return {std::nullopt, end};
        pos = end;
    }
    return failed("the file ends before its picture does");
}

} // namespace

PictureStructure PictureStructure::of(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xD8"))
        return jpegStructure(bytes);
    if (bytes.startsWith(pngSignature))
        return pngStructure(bytes);
    if (isTIFFHeader(bytes))
        return tiffStructure(bytes);
    if (HEIFOrientation::looksLikeHEIF(bytes.first(std::min<qsizetype>(bytes.size(), 64)).toByteArray())) {
        std::variant<qint64, QString> end = HEIFOrientation::wholeFileMetaEnd(bytes);
        if (const auto *why = std::get_if<QString>(&end))
            return {*why, std::nullopt};
        return {std::nullopt, std::get<qint64>(end)};
    }
    return {};
}

} // namespace pondlark
