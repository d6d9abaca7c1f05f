// Chunks are walked by their lengths, each checked against the file's size before it is read;
// the writer checks every chunk's checksum, the readers only those they decode. The Exif itself is
// a TIFF block whose first directory holds the orientation: the writer changes that one entry, or
// appends a copy of the directory with the entry added, so every other tag keeps its bytes.
#include "platform/PNGOrientation.h"

#include "platform/RegularFile.h"
#include "platform/ZlibData.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace pondlark::PNGOrientation {
namespace {

constexpr QByteArrayView signature("\x89PNG\r\n\x1a\n", 8);
constexpr QByteArrayView exifHeader("Exif\0\0", 6);
constexpr std::uint32_t maximumChunkLength = 0x7fffffff;
// The decoders read eXIf and text chunks up to this size, and look at this many chunks before
// the image data at most. The writer refuses to put an eXIf past either: a tag no decoder here
// reads would be a turn the catalog lets go of while the picture still shows unturned.
constexpr qint64 maximumMetadataChunkBytes = 1'048'576;
constexpr int maximumHeadChunks = 4'096;
constexpr qsizetype maximumKeywordBytes = 79;
constexpr std::uint16_t orientationTag = 0x0112;
constexpr std::uint16_t shortType = 3;
constexpr std::uint16_t longType = 4;

std::uint32_t bigEndian32(QByteArrayView bytes, qsizetype at)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data() + at);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

void appendBigEndian32(QByteArray &out, std::uint32_t value)
{
    const std::array<char, 4> bytes{char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes.data(), 4);
}

QByteArray chunk(QByteArrayView type, QByteArrayView data)
{
    QByteArray out;
    out.reserve(data.size() + 12);
    appendBigEndian32(out, std::uint32_t(data.size()));
    out.append(type);
    out.append(data);
    appendBigEndian32(out, crc32Of(type, data));
    return out;
}

bool isTextType(QByteArrayView type)
{
    return type == "tEXt" || type == "zTXt" || type == "iTXt";
}

bool isLegacyExifKeyword(QByteArrayView keyword)
{
    return keyword == "Raw profile type exif" || keyword == "Raw profile type APP1";
}

// ---- The TIFF block of the Exif

class TIFFBlock {
public:
    explicit TIFFBlock(QByteArrayView bytes) : bytes_(bytes) {}

    bool hasHeader() const
    {
        return bytes_.size() >= 8 && (bytes_.first(4) == QByteArrayView("II*\0", 4) ||
                                      bytes_.first(4) == QByteArrayView("MM\0*", 4));
    }
    bool littleEndian() const { return bytes_[0] == 'I'; }

    std::uint16_t u16(qsizetype at) const
    {
        const auto *b = reinterpret_cast<const unsigned char *>(bytes_.data() + at);
        return littleEndian() ? std::uint16_t(b[0] | (b[1] << 8)) : std::uint16_t((b[0] << 8) | b[1]);
    }
    std::uint32_t u32(qsizetype at) const
    {
        const auto *b = reinterpret_cast<const unsigned char *>(bytes_.data() + at);
        return littleEndian() ? std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
                                    (std::uint32_t(b[3]) << 24)
                              : bigEndian32(bytes_, at);
    }

    // Where the first directory starts and how many entries it has, when all of it and its
    // next-directory link lie inside the block.
    std::optional<std::pair<qsizetype, int>> firstDirectory() const
    {
        if (!hasHeader())
            return std::nullopt;
        const qint64 start = u32(4);
        if (start < 8 || start > bytes_.size() - 2)
            return std::nullopt;
        const int count = u16(qsizetype(start));
        if (start + 2 + qint64(count) * 12 + 4 > bytes_.size())
            return std::nullopt;
        return std::pair<qsizetype, int>(qsizetype(start), count);
    }

    // The position of the orientation entry in the first directory.
    std::optional<qsizetype> orientationEntry() const
    {
        const auto directory = firstDirectory();
        if (!directory)
            return std::nullopt;
        for (int index = 0; index < directory->second; ++index) {
            const qsizetype entry = directory->first + 2 + qsizetype(index) * 12;
            if (u16(entry) == orientationTag)
                return entry;
        }
        return std::nullopt;
    }

    // The orientation value: 1 without the entry, none when the directory cannot be read or the
    // entry holds no single number inline.
    std::optional<int> orientation() const
    {
        if (!firstDirectory())
            return std::nullopt;
        const auto entry = orientationEntry();
        if (!entry)
            return 1;
        const std::uint16_t type = u16(*entry + 2);
        const std::uint32_t count = u32(*entry + 4);
        if (type == shortType && count >= 1 && count <= 2)
            return u16(*entry + 8);
        if (type == longType && count == 1 && u32(*entry + 8) <= 0xffff)
            return int(u32(*entry + 8));
        return std::nullopt;
    }

    // The block with its orientation set: the entry rewritten in place as one SHORT, or, without
    // one, a copy of the first directory with it added appended to the block and named by the
    // header. Offsets count from the block's start, so every other value stays where it is.
    std::optional<QByteArray> withOrientation(int value) const
    {
        const auto directory = firstDirectory();
        if (!directory)
            return std::nullopt;
        QByteArray out = bytes_.toByteArray();
        if (const auto entry = orientationEntry()) {
            putEntryValue(out, *entry, value);
            return out;
        }
        if (directory->second >= 0xffff)
            return std::nullopt;
        if (out.size() % 2 != 0)
            out.append('\0');
        const qsizetype newStart = out.size();
        if (qint64(newStart) + 2 + (qint64(directory->second) + 1) * 12 + 4 > 0xffffffffLL)
            return std::nullopt;
        appendU16(out, std::uint16_t(directory->second + 1));
        bool added = false;
        for (int index = 0; index < directory->second; ++index) {
            const qsizetype entry = directory->first + 2 + qsizetype(index) * 12;
            if (!added && u16(entry) > orientationTag) {
                appendOrientationEntry(out, value);
                added = true;
            }
            out.append(bytes_.sliced(entry, 12));
        }
        if (!added)
            appendOrientationEntry(out, value);
        out.append(bytes_.sliced(directory->first + 2 + qsizetype(directory->second) * 12, 4));
        putU32(out, 4, std::uint32_t(newStart));
        return out;
    }

private:
    void appendU16(QByteArray &out, std::uint16_t value) const
    {
        out.append(littleEndian() ? char(value) : char(value >> 8));
        out.append(littleEndian() ? char(value >> 8) : char(value));
    }
    void putU16(QByteArray &out, qsizetype at, std::uint16_t value) const
    {
        out[at] = littleEndian() ? char(value) : char(value >> 8);
        out[at + 1] = littleEndian() ? char(value >> 8) : char(value);
    }
    void putU32(QByteArray &out, qsizetype at, std::uint32_t value) const
    {
        putU16(out, littleEndian() ? at : at + 2, std::uint16_t(value));
        putU16(out, littleEndian() ? at + 2 : at, std::uint16_t(value >> 16));
    }
    void putEntryValue(QByteArray &out, qsizetype entry, int value) const
    {
        putU16(out, entry + 2, shortType);
        putU32(out, entry + 4, 1);
        // A SHORT sits in the first two bytes of the value field in either byte order.
        putU16(out, entry + 8, std::uint16_t(value));
        putU16(out, entry + 10, 0);
    }
    void appendOrientationEntry(QByteArray &out, int value) const
    {
        const qsizetype entry = out.size();
        out.append(12, '\0');
        putU16(out, entry, orientationTag);
        putEntryValue(out, entry, value);
    }

    QByteArrayView bytes_;
};

QByteArray minimalTIFF(int value)
{
    QByteArray out("MM\0*\0\0\0\x08\0\x01", 10);
    out.append(QByteArrayView("\x01\x12\0\x03\0\0\0\x01", 8));
    out.append(char(value >> 8));
    out.append(char(value));
    out.append(6, '\0');
    return out;
}

// An eXIf chunk holds a bare TIFF block; some writers put an Exif header before it.
QByteArrayView tiffOfEXIf(QByteArrayView data)
{
    return data.startsWith(exifHeader) ? data.sliced(exifHeader.size()) : data;
}

// ---- Text chunks and the legacy raw profile in them

struct TextChunk {
    QByteArray keyword;
    // What stands between the keyword's terminator and the text: zTXt's compression method, iTXt's
    // flags, language and translated keyword.
    QByteArray between;
    bool compressed = false;
    QByteArray text;
};

std::optional<QByteArray> keywordOf(QByteArrayView data)
{
    const qsizetype end = data.first(std::min(data.size(), maximumKeywordBytes + 1)).indexOf('\0');
    if (end <= 0)
        return std::nullopt;
    return data.first(end).toByteArray();
}

std::optional<TextChunk> parseText(QByteArrayView type, QByteArrayView data)
{
    TextChunk text;
    const auto keyword = keywordOf(data);
    if (!keyword)
        return std::nullopt;
    text.keyword = *keyword;
    QByteArrayView rest = data.sliced(keyword->size() + 1);
    if (type == "zTXt") {
        if (rest.isEmpty() || rest[0] != 0)
            return std::nullopt;
        text.between = rest.first(1).toByteArray();
        text.compressed = true;
        rest = rest.sliced(1);
    } else if (type == "iTXt") {
        if (rest.size() < 2 || (rest[0] != 0 && rest[0] != 1) || rest[1] != 0)
            return std::nullopt;
        const qsizetype language = rest.sliced(2).indexOf('\0');
        if (language < 0)
            return std::nullopt;
        const qsizetype translated = rest.sliced(3 + language).indexOf('\0');
        if (translated < 0)
            return std::nullopt;
        const qsizetype textStart = 3 + language + translated + 1;
        text.between = rest.first(textStart).toByteArray();
        text.compressed = rest[0] == 1;
        rest = rest.sliced(textStart);
    }
    if (text.compressed) {
        auto inflated = inflateZlibData(rest);
        if (!inflated)
            return std::nullopt;
        text.text = std::move(*inflated);
    } else {
        text.text = rest.toByteArray();
    }
    return text;
}

std::optional<QByteArray> textChunkData(const TextChunk &text)
{
    QByteArray out = text.keyword;
    out.append('\0');
    out.append(text.between);
    if (!text.compressed) {
        out.append(text.text);
        return out;
    }
    const QByteArray compressed = deflateZlibData(text.text);
    if (compressed.isEmpty())
        return std::nullopt;
    out.append(compressed);
    return out;
}

bool isSpace(char c)
{
    return c == '\n' || c == '\r' || c == ' ' || c == '\t';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The legacy form: a line break, the profile's name, a line break, its byte count and the bytes as
// hexadecimal digits in lines.
struct RawProfile {
    QByteArray name;
    QByteArray payload;
};

std::optional<RawProfile> parseRawProfile(QByteArrayView text)
{
    qsizetype at = 0;
    const qsizetype size = text.size();
    while (at < size && isSpace(text[at]))
        ++at;
    const qsizetype nameStart = at;
    while (at < size && text[at] != '\n')
        ++at;
    if (at == size || at == nameStart)
        return std::nullopt;
    RawProfile profile;
    profile.name = text.sliced(nameStart, at - nameStart).toByteArray();
    while (at < size && isSpace(text[at]))
        ++at;
    qint64 length = 0;
    const qsizetype digitsStart = at;
    while (at < size && text[at] >= '0' && text[at] <= '9' && at - digitsStart < 10)
        length = length * 10 + (text[at++] - '0');
    if (at == digitsStart || length > (size - at) / 2)
        return std::nullopt;
    profile.payload.reserve(qsizetype(length));
    int high = -1;
    while (profile.payload.size() < length) {
        if (at == size)
            return std::nullopt;
        const char c = text[at++];
        if (isSpace(c))
            continue;
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            profile.payload.append(char((high << 4) | digit));
            high = -1;
        }
    }
    return profile;
}

QByteArray rawProfileText(const RawProfile &profile)
{
    static constexpr char digits[] = "0123456789abcdef";
    QByteArray out = "\n" + profile.name + "\n" + QByteArray::number(profile.payload.size()).rightJustified(8, ' ');
    for (qsizetype index = 0; index < profile.payload.size(); ++index) {
        if (index % 36 == 0)
            out.append('\n');
        const auto byte = static_cast<unsigned char>(profile.payload[index]);
        out.append(digits[byte >> 4]);
        out.append(digits[byte & 0x0f]);
    }
    out.append('\n');
    return out;
}

// Where a legacy payload's TIFF block begins: after its first Exif header, or at the start of a
// bare block.
std::optional<qsizetype> tiffStartOf(const QByteArray &payload)
{
    const qsizetype header = payload.indexOf(exifHeader);
    if (header >= 0)
        return header + exifHeader.size();
    if (TIFFBlock(payload).hasHeader())
        return 0;
    return std::nullopt;
}

struct LegacyExif {
    TextChunk text;
    RawProfile profile;
    qsizetype tiffStart = 0;
};

std::optional<LegacyExif> legacyExifOf(QByteArrayView type, QByteArrayView data)
{
    const auto keyword = keywordOf(data);
    if (!keyword || !isLegacyExifKeyword(*keyword))
        return std::nullopt;
    auto text = parseText(type, data);
    if (!text)
        return std::nullopt;
    auto profile = parseRawProfile(text->text);
    if (!profile)
        return std::nullopt;
    const auto start = tiffStartOf(profile->payload);
    if (!start)
        return std::nullopt;
    return LegacyExif{std::move(*text), std::move(*profile), *start};
}

// ---- Reading

using ReadAt = std::function<std::optional<QByteArray>(qint64 offset, qint64 length)>;

std::optional<int> readWith(qint64 size, const ReadAt &readAt)
{
    const auto head = readAt(0, 8);
    if (!head || !hasSignature(*head))
        return std::nullopt;
    qint64 position = 8;
    std::optional<int> exifValue;
    bool sawEXIf = false;
    std::optional<int> legacyValue;
    for (int index = 0; index < maximumHeadChunks; ++index) {
        const auto header = readAt(position, 8);
        if (!header || header->size() != 8)
            return std::nullopt;
        const qint64 length = bigEndian32(*header, 0);
        const QByteArrayView type = QByteArrayView(*header).sliced(4);
        if (length > maximumChunkLength || size - position - 12 < length)
            return std::nullopt;
        if (index == 0 && (type != "IHDR" || length != 13))
            return std::nullopt;
        if (type == "IDAT" || type == "IEND")
            break;
        const bool wanted = !sawEXIf && (type == "eXIf" || (isTextType(type) && !legacyValue));
        if (wanted && length <= maximumMetadataChunkBytes) {
            // A text chunk is read whole only when its keyword names the legacy Exif.
            std::optional<QByteArray> keyword;
            if (type != "eXIf") {
                if (const auto start = readAt(position + 8, std::min(length, qint64(maximumKeywordBytes) + 1)))
                    keyword = keywordOf(*start);
            }
            if (type == "eXIf" || (keyword && isLegacyExifKeyword(*keyword))) {
                const auto body = readAt(position + 8, length + 4);
                if (!body || body->size() != length + 4)
                    return std::nullopt;
                const QByteArrayView data = QByteArrayView(*body).first(qsizetype(length));
                // A chunk whose checksum fails is one the image decoder passes over too.
                if (crc32Of(type, data) == bigEndian32(*body, qsizetype(length))) {
                    if (type == "eXIf") {
                        const TIFFBlock tiff(tiffOfEXIf(data));
                        if (tiff.hasHeader()) {
                            sawEXIf = true;
                            exifValue = tiff.orientation();
                        }
                    } else if (const auto legacy = legacyExifOf(type, data)) {
                        legacyValue = TIFFBlock(QByteArrayView(legacy->profile.payload).sliced(legacy->tiffStart))
                                          .orientation()
                                          .value_or(1);
                    }
                }
            }
        }
        position += 12 + length;
    }
    if (sawEXIf)
        return exifValue.value_or(1);
    return legacyValue.value_or(1);
}

// ---- Writing

// A count in a refusal, grouped as the program's other counts are: "4,095".
QString groupedCount(qint64 count)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(count);
}

struct Chunk {
    qsizetype offset = 0;
    qsizetype length = 0;
};

} // namespace

bool hasSignature(QByteArrayView head)
{
    return head.startsWith(signature);
}

std::optional<int> read(const RegularFile &file)
{
    return readWith(file.size(), [&](qint64 offset, qint64 length) { return file.read(offset, length); });
}

std::optional<int> read(QByteArrayView png)
{
    return readWith(png.size(), [&](qint64 offset, qint64 length) -> std::optional<QByteArray> {
        if (offset < 0 || offset > png.size())
            return std::nullopt;
        return png.sliced(qsizetype(offset), qsizetype(std::min<qint64>(length, png.size() - offset))).toByteArray();
    });
}

Rewritten withOrientation(QByteArrayView png, int exifValue)
{
    Rewritten result;
    const auto damaged = [&] {
        result.damaged = true;
        return result;
    };
    const auto refused = [&](const QString &problem) {
        result.problem = problem;
        return result;
    };
    if (!hasSignature(png))
        return damaged();
    std::vector<Chunk> chunks;
    qsizetype position = signature.size();
    bool ended = false;
    std::optional<std::size_t> firstIDAT;
    std::optional<std::size_t> exifChunk;
    while (!ended) {
        if (png.size() - position < 12)
            return damaged();
        const qint64 length = bigEndian32(png, position);
        if (length > maximumChunkLength || png.size() - position - 12 < length)
            return damaged();
        const QByteArrayView type = png.sliced(position + 4, 4);
        const QByteArrayView data = png.sliced(position + 8, qsizetype(length));
        if (crc32Of(type, data) != bigEndian32(png, position + 8 + qsizetype(length)))
            return damaged();
        if (chunks.empty() && (type != "IHDR" || length != 13))
            return damaged();
        if (type == "IDAT" && !firstIDAT)
            firstIDAT = chunks.size();
        if (type == "eXIf") {
            if (exifChunk)
                return refused("the file holds more than one eXIf chunk");
            exifChunk = chunks.size();
        }
        ended = type == "IEND";
        chunks.push_back({position, qsizetype(length)});
        position += 12 + qsizetype(length);
    }
    if (!firstIDAT)
        return damaged();
    const auto dataOf = [&](std::size_t index) { return png.sliced(chunks[index].offset + 8, chunks[index].length); };
    const auto typeOf = [&](std::size_t index) { return png.sliced(chunks[index].offset + 4, 4); };

    std::vector<std::pair<std::size_t, LegacyExif>> legacy;
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        if (!isTextType(typeOf(index)))
            continue;
        const auto keyword = keywordOf(dataOf(index));
        if (!keyword || !isLegacyExifKeyword(*keyword))
            continue;
        // A legacy chunk this cannot decode could not be kept in step; one whose text holds no Exif
        // is nobody's Exif and is copied as it is.
        if (!parseText(typeOf(index), dataOf(index)))
            return refused("a legacy Exif text chunk could not be decoded");
        if (auto found = legacyExifOf(typeOf(index), dataOf(index)))
            legacy.emplace_back(index, std::move(*found));
    }

    // The new Exif: the eXIf chunk's own, else the legacy chunk's, else just the orientation.
    QByteArray newTIFF;
    const auto rewrittenTIFF = [&](QByteArrayView tiff) { return TIFFBlock(tiff).withOrientation(exifValue); };
    if (exifChunk && TIFFBlock(tiffOfEXIf(dataOf(*exifChunk))).hasHeader()) {
        const auto rewritten = rewrittenTIFF(tiffOfEXIf(dataOf(*exifChunk)));
        if (!rewritten)
            return refused("the Exif of the eXIf chunk could not be read");
        newTIFF = *rewritten;
    } else if (!exifChunk && !legacy.empty()) {
        const LegacyExif &first = legacy.front().second;
        const auto rewritten = rewrittenTIFF(QByteArrayView(first.profile.payload).sliced(first.tiffStart));
        if (!rewritten)
            return refused("the Exif of a legacy Exif text chunk could not be read");
        newTIFF = *rewritten;
    } else {
        newTIFF = minimalTIFF(exifValue);
    }

    // Each legacy chunk in step with it, or dropped when it would hold the same Exif and nothing more.
    std::vector<std::optional<QByteArray>> replacements(chunks.size());
    std::vector<bool> dropped(chunks.size(), false);
    for (auto &[index, found] : legacy) {
        const QByteArrayView payload(found.profile.payload);
        const auto rewritten = rewrittenTIFF(payload.sliced(found.tiffStart));
        if (!rewritten)
            return refused("the Exif of a legacy Exif text chunk could not be read");
        const QByteArrayView prefix = payload.first(found.tiffStart);
        if ((prefix.isEmpty() || prefix == exifHeader) && *rewritten == newTIFF) {
            dropped[index] = true;
            continue;
        }
        found.profile.payload = prefix.toByteArray() + *rewritten;
        found.text.text = rawProfileText(found.profile);
        const auto data = textChunkData(found.text);
        if (!data)
            return refused("a legacy Exif text chunk could not be compressed");
        replacements[index] = chunk(typeOf(index), *data);
    }

    // The eXIf stays where it stands when that is before the image data, which decoders read up to.
    const std::size_t exifPlace = exifChunk ? std::min(*exifChunk, *firstIDAT) : *firstIDAT;
    const auto droppedBefore = std::count(dropped.begin(), dropped.begin() + std::ptrdiff_t(exifPlace), true);
    if (exifPlace - std::size_t(droppedBefore) >= std::size_t(maximumHeadChunks))
        return refused(QStringLiteral("the image data comes after more than %1 other chunks, past what the "
                                      "orientation can be read from")
                           .arg(groupedCount(maximumHeadChunks - 1)));
    if (newTIFF.size() > maximumMetadataChunkBytes)
        return refused(QStringLiteral("the Exif would be larger than %1 bytes, more than the orientation can be "
                                      "read from")
                           .arg(groupedCount(maximumMetadataChunkBytes)));

    const QByteArray exif = chunk("eXIf", newTIFF);
    QByteArray out;
    out.reserve(png.size() + exif.size());
    out.append(signature);
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        if (index == exifPlace)
            out.append(exif);
        if (exifChunk && index == *exifChunk)
            continue;
        if (replacements[index])
            out.append(*replacements[index]);
        else if (!dropped[index])
            out.append(png.sliced(chunks[index].offset, chunks[index].length + 12));
    }
    // Whatever follows the end chunk is not the image's, but it is the file's.
    out.append(png.sliced(position));
    result.bytes = std::move(out);
    return result;
}

} // namespace pondlark::PNGOrientation
