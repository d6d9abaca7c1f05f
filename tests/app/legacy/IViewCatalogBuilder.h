// Writes iView catalogs from the format's byte layouts, for the tests and the fuzzer's seeds:
// the header, record areas with their fixed block, thumbnail at +1238, padded tagged fields and
// dataset blocks, loose fields, the "CELL" and "CMRS" chunks behind "FSM!".
#pragma once

#include "app/catalog/CatalogPackageFixture.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pondlark::testing {

inline QByteArray u32(std::uint32_t value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

inline QByteArray u16(std::uint16_t value)
{
    return QByteArray(1, static_cast<char>(value >> 8)) + QByteArray(1, static_cast<char>(value & 0xFF));
}

inline QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

// A length byte and the text.
inline QByteArray pascal(const QByteArray &text)
{
    return QByteArray(1, static_cast<char>(text.size())) + text;
}

// A tagged field; record areas pad odd payloads, the loose walks do not.
inline QByteArray tlv(int tag, const QByteArray &payload, bool padded = true)
{
    QByteArray field = bytesOf({0, tag, 0, static_cast<int>(payload.size())}) + payload;
    if (padded && payload.size() % 2 == 1)
        field.append('\0');
    return field;
}

// A count of UTF-16 units, then the units big-endian: tags 14 and 15.
inline QByteArray countedUTF16BE(const QString &text)
{
    QByteArray bytes = u16(static_cast<std::uint16_t>(text.size()));
    for (const QChar c : text)
        bytes += u16(c.unicode());
    return bytes;
}

inline QByteArray dataset(int number, const QByteArray &payload)
{
    return bytesOf({0x1D, 0x02, number}) + u16(static_cast<std::uint16_t>(payload.size())) + payload;
}

// Seconds since 1904 for a time since 1970.
inline QByteArray hfsDate(std::int64_t unixSeconds)
{
    return u32(static_cast<std::uint32_t>(unixSeconds + 2082844800));
}

inline QByteArray jpeg(int width = 16, int height = 12, QColor color = Qt::red)
{
    return jpegBytes(width, height, color);
}

struct RecordArea {
    QByteArray headerPath;
    std::optional<QByteArray> shortName;
    // File size, width and height of the fixed block at +320; without them the area may stay short.
    std::optional<std::array<std::uint32_t, 3>> fixedBlock;
    // Tagged fields behind the fixed block (or the header path), without the start marker.
    QByteArray fields;
    bool startMarker = true;
    std::optional<QByteArray> thumbnail;
    QByteArray datasets;

    QByteArray bytes() const
    {
        QByteArray area = pascal(headerPath);
        const bool full = shortName || fixedBlock || thumbnail;
        if (full) {
            area = area.leftJustified(256, '\0', true);
            if (shortName)
                area += pascal(*shortName);
            area = area.leftJustified(320, '\0', true);
            area += QByteArray(12, '\0') + QByteArray("JPEG") + QByteArray(16, '\0');
            const auto block = fixedBlock.value_or(std::array<std::uint32_t, 3>{0, 0, 0});
            area += u32(block[0]) + u32(block[1]) + u32(block[2]) + QByteArray(4, '\0');
        }
        if (startMarker)
            area += tlv(16, u16(0) + hfsDate(1000000000) + u16(0));
        area += fields;
        if (thumbnail) {
            area = area.leftJustified(1238, '\0', true);
            area += *thumbnail;
        }
        return area + datasets;
    }
};

// One term of a vocabulary chunk: four unread bytes, the member count and identifiers, the name
// length, the FF FE mark and the name in UTF-16 little-endian.
inline QByteArray cmrsTerm(const std::vector<std::uint32_t> &members, const QString &name)
{
    QByteArray term = QByteArray(4, '\0') + u32(static_cast<std::uint32_t>(members.size()));
    for (const std::uint32_t member : members)
        term += u32(member);
    QByteArray utf16 = bytesOf({0xFF, 0xFE});
    for (const QChar c : name)
        utf16 += QByteArray(1, static_cast<char>(c.unicode() & 0xFF)) + QByteArray(1, static_cast<char>(c.unicode() >> 8));
    return term + u32(static_cast<std::uint32_t>(utf16.size())) + utf16;
}

// The header of a vocabulary chunk: a byte, then a field entry naming the vocabulary's field.
inline QByteArray cmrsHeader(std::optional<std::uint32_t> fieldID)
{
    QByteArray header(1, '\0');
    if (fieldID)
        header += u32(*fieldID) + bytesOf({1, 1}) + QByteArray(4, '\0');
    return header;
}

class IViewCatalogBuilder {
public:
    // The header path at offset 8; an empty one writes a zero length byte.
    explicit IViewCatalogBuilder(const QByteArray &headerPath = {}, const QByteArray &version = "025i")
    {
        bytes_ = QByteArray(4, '\0') + version;
        if (!headerPath.isEmpty())
            bytes_ += pascal(headerPath);
    }

    std::int64_t size() const { return bytes_.size(); }
    void append(const QByteArray &bytes) { bytes_ += bytes; }

    // A record area indexed by a row of the "CELL" chunk; its offset.
    std::int64_t addRecord(const QByteArray &area, std::uint32_t itemID, std::uint32_t cellWord = 0)
    {
        const std::int64_t offset = bytes_.size();
        bytes_ += area;
        rows_.push_back({static_cast<std::uint32_t>(offset), itemID, cellWord});
        return offset;
    }
    void addRow(std::uint32_t offset, std::uint32_t itemID, std::uint32_t cellWord = 0)
    {
        rows_.push_back({offset, itemID, cellWord});
    }
    void setVocabularies(const QByteArray &payload) { cmrs_ = payload; }

    // The trailer: "FSM!" with an empty payload, then "CELL" with the rows (when there are any or
    // asked for) and "CMRS".
    QByteArray finished(bool withTrailer = true, bool withCell = true) const
    {
        QByteArray file = bytes_;
        if (!withTrailer)
            return file;
        file += QByteArray("FSM!") + u32(0);
        if (withCell) {
            QByteArray cell;
            for (const Row &row : rows_)
                cell += u32(row.offset) + u32(row.itemID) + u32(row.cellWord);
            file += QByteArray("CELL") + u32(static_cast<std::uint32_t>(cell.size())) + cell;
        }
        if (cmrs_)
            file += QByteArray("CMRS") + u32(static_cast<std::uint32_t>(cmrs_->size())) + *cmrs_;
        return file;
    }

private:
    struct Row {
        std::uint32_t offset;
        std::uint32_t itemID;
        std::uint32_t cellWord;
    };
    QByteArray bytes_;
    std::vector<Row> rows_;
    std::optional<QByteArray> cmrs_;
};

} // namespace pondlark::testing
