// The boxes read are the top level (ftyp, meta, and whether an image sequence's moov is there) and
// the meta box whole, which is small; the coded picture data is never read, only moved when the
// meta box grows. The structure has a fixed depth (meta > iprp > ipco > property), so nothing here
// recurses on what the file says.
#include "platform/HEIFOrientation.h"

#include "platform/FileMoves.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace pondlark::HEIFOrientation {
namespace {

// A real meta box holds a few kilobytes (an Exif or XMP block in idat at most some hundred).
constexpr qint64 maximumMetaBytes = 32 * 1024 * 1024;
// Each top-level box costs a read of its header, so a file packed with 8-byte boxes would
// otherwise cause one read for every eight bytes of its length.
constexpr int maximumTopLevelBoxes = 4096;
// Counted for one container at a time. A 32 MiB meta box filled with 8-byte boxes would otherwise
// yield some four million Box records.
constexpr qint64 maximumChildBoxes = 65536;
// The limit for one Exif item's extents added together, since they are joined in memory. An item
// above it is passed over, and the rewrite goes on without it.
constexpr qint64 maximumExifBytes = 4 * 1024 * 1024;
constexpr qint64 moveChunkBytes = 1024 * 1024;

// Being constexpr, the result can serve as a case label in readMeta. The casts to quint8 come
// first because char may be signed, and a negative value would spill ones into the higher bytes.
// "meta" becomes 0x6D657461.
constexpr quint32 fourCC(const char *text)
{
    return quint32(quint8(text[0])) << 24 | quint32(quint8(text[1])) << 16 | quint32(quint8(text[2])) << 8 |
           quint32(quint8(text[3]));
}

bool isHEIFBrand(quint32 brand)
{
    static constexpr std::array<quint32, 8> brands{fourCC("mif1"), fourCC("msf1"), fourCC("heic"), fourCC("heix"),
                                                   fourCC("heim"), fourCC("heis"), fourCC("hevc"), fourCC("hevx")};
    return std::find(brands.begin(), brands.end(), brand) != brands.end();
}

// Holds at most eight bytes; with more, the first ones would be shifted out. The caller must have
// checked that count bytes are there.
quint64 bigEndian(const char *bytes, int count)
{
    quint64 value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | quint8(bytes[i]);
    return value;
}

// Fills from the last byte backwards, taking the low eight bits each time: 300 in two bytes is
// written as 0x01 0x2C. Bits above the field are dropped, so the callers make sure beforehand that
// a size or offset fits.
void putBigEndian(QByteArray &bytes, qint64 at, quint64 value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        bytes[at + i] = char(value & 0xFF);
        value >>= 8;
    }
}

QByteArray bigEndianBytes(quint64 value, int count)
{
    QByteArray bytes(count, '\0');
    putBigEndian(bytes, 0, value, count);
    return bytes;
}

// The whole-file reads this code does, each of exactly the length asked for: of an open file, or
// of a file's bytes already read.
class FileSource {
public:
    // The descriptor is borrowed: it is neither closed here nor has its file position moved, since
    // the reads use pread.
    explicit FileSource(int descriptor) : descriptor_(descriptor)
    {
        // Something that is not a regular file, or that fstat refuses, keeps the size -1. read
        // then refuses it at its range check, and readLayout rejects it as shorter than 16 bytes.
        struct stat status {};
        if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
            size_ = status.st_size;
    }
    // The view does not own its bytes, so the caller's buffer must outlive this object. The
    // descriptor -1 is what makes read slice the view instead of calling pread.
    explicit FileSource(QByteArrayView bytes) : descriptor_(-1), size_(bytes.size()), bytes_(bytes) {}

    qint64 size() const { return size_; }

    std::optional<QByteArray> read(qint64 offset, qint64 length) const
    {
        // The length is compared with what is left after the offset. Adding offset and length
        // first could overflow when both come from the file's own fields.
        if (offset < 0 || length < 0 || offset > size_ || length > size_ - offset)
            return std::nullopt;
        if (descriptor_ < 0)
            return bytes_.sliced(offset, length).toByteArray();
        QByteArray bytes(length, Qt::Uninitialized);
        qint64 done = 0;
        while (done < length) {
            // pread may deliver less than asked, so the loop goes on from the bytes already held.
            const ssize_t got = ::pread(descriptor_, bytes.data() + done, size_t(length - done), off_t(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            // An end of file before the full length means the file shrank after its size was
            // taken. That fails the whole read, so a caller never receives a short block.
            if (got <= 0)
                return std::nullopt;
            done += got;
        }
        return bytes;
    }

private:
    int descriptor_;
    qint64 size_ = -1;
    QByteArrayView bytes_;
};

// Reads fields of a byte range; any read past its end leaves it failed and gives 0.
class Cursor {
public:
    // Keeps a reference to the bytes, not a copy, so they must outlive the cursor. begin and end
    // are positions in the whole array, which lets position() be stored as an edit position later.
    Cursor(const QByteArray &bytes, qint64 begin, qint64 end) : bytes_(bytes), position_(begin), end_(end) {}

    // A failed cursor stays failed and keeps giving 0, so a parser can read several fields in a
    // row and ask ok() once, before it relies on them. A count of 0 succeeds and gives 0, which is
    // how fields of size 0 in the item locations read as absent.
    quint64 number(int count)
    {
        if (!take(count))
            return 0;
        return bigEndian(bytes_.constData() + position_ - count, count);
    }
    void skip(qint64 count) { take(count); }
    qint64 position() const { return position_; }
    bool ok() const { return ok_; }
    bool atEnd() const { return position_ >= end_; }

private:
    bool take(qint64 count)
    {
        // Compares with the remaining length, so a huge count cannot overflow the position. The
        // position does not move on failure.
        if (!ok_ || count < 0 || count > end_ - position_) {
            ok_ = false;
            return false;
        }
        position_ += count;
        return true;
    }

    const QByteArray &bytes_;
    qint64 position_;
    qint64 end_;
    bool ok_ = true;
};

// start and end are positions in whatever is being parsed: the file for top-level boxes, the meta
// box's own bytes for those inside it. end is one past the last byte.
struct Box {
    quint32 type = 0;
    qint64 start = 0;
    // 8 for the plain size and type, 16 with a 64-bit size, and 16 more for a uuid box.
    qint64 headerSize = 8;
    qint64 end = 0;
    // The size field says 0 (to the end of what holds it), or 1 (a 64-bit size follows).
    bool sizeToEnd = false;
    bool largeSize = false;
    qint64 contentStart() const { return start + headerSize; }
};

// The box header at pos in bytes, which end at limit; none when it does not fit.
std::optional<Box> boxIn(const char *header, qint64 available, qint64 pos, qint64 limit)
{
    if (available < 8)
        return std::nullopt;
    Box box;
    // The header is judged by two lengths: available says how many bytes may be read from the
    // buffer, limit how far the box may reach. At the top level only 32 bytes are loaded while the
    // limit is the whole file.
    box.start = pos;
    box.type = quint32(bigEndian(header + 4, 4));
    const quint64 size32 = bigEndian(header, 4);
    quint64 size = size32;
    if (size32 == 1) {
        if (available < 16)
            return std::nullopt;
        size = bigEndian(header + 8, 8);
        box.headerSize = 16;
        box.largeSize = true;
    } else if (size32 == 0) {
        // The size is resolved to a real one here, so code using end need not know about the open
        // form. Only code that rewrites size fields looks at sizeToEnd.
        size = quint64(limit - pos);
        box.sizeToEnd = true;
    }
    if (box.type == fourCC("uuid"))
        box.headerSize += 16;
    // A size below the header's own would let a box end inside its header. As a box is at least 8
    // bytes long, the loops that continue at box.end always advance. Comparing with limit - pos,
    // still unsigned, keeps a 64-bit size from overflowing when it is turned into a position.
    if (size < quint64(box.headerSize) || size > quint64(limit - pos))
        return std::nullopt;
    box.end = pos + qint64(size);
    return box;
}

// Lists the boxes lying end to end in the range without looking into them. One that does not fit
// spoils the whole list, since the place of the next is then unknown; an empty range gives an
// empty list.
std::optional<std::vector<Box>> childBoxes(const QByteArray &bytes, qint64 begin, qint64 end)
{
    std::vector<Box> boxes;
    qint64 pos = begin;
    while (pos < end) {
        if (qint64(boxes.size()) >= maximumChildBoxes)
            return std::nullopt;
        const std::optional<Box> box = boxIn(bytes.constData() + pos, end - pos, pos, end);
        if (!box)
            return std::nullopt;
        boxes.push_back(*box);
        pos = box->end;
    }
    return boxes;
}

// property is an index counted from 1 into the property container, with 0 for none. Property n is
// therefore meta.properties[n - 1].
struct Association {
    quint32 property = 0;
    bool essential = false;
};

struct IpmaEntry {
    quint32 item = 0;
    std::vector<Association> associations;
};

// Kept with its version and flags because both decide the field widths, and serializedIpma must
// write the same form that was read or a deliberately widened one.
struct Ipma {
    Box box;
    int version = 0;
    quint32 flags = 0;
    std::vector<IpmaEntry> entries;
};

// offset is added to the item's base offset. A length of 0 is taken as reaching to the end of the
// file or of the idat content.
struct Extent {
    quint64 offset = 0;
    quint64 length = 0;
    // Where the offset field is in the meta box; -1 when the box leaves it out (size 0).
    qint64 offsetField = -1;
};

// method 0 places the data in the file and 1 in the idat box; other methods are not followed. A
// dataReference other than 0 means the data is in another file. baseField is the position of the
// base offset in the meta box, or -1 when that field has size 0.
struct IlocItem {
    quint32 id = 0;
    int method = 0;
    quint32 dataReference = 0;
    quint64 baseOffset = 0;
    qint64 baseField = -1;
    std::vector<Extent> extents;
};

// The three widths are each 0, 4 or 8 bytes and hold for every item in the box, so a moved offset
// must fit the width already there.
struct Iloc {
    int offsetSize = 0;
    int lengthSize = 0;
    int baseSize = 0;
    std::vector<IlocItem> items;
};

struct Reference {
    quint32 type = 0;
    quint32 from = 0;
    std::vector<quint32> to;
};

// The meta box, its positions counted from its own first byte.
struct Meta {
    QByteArray bytes;
    Box box;
    quint32 primary = 0;
    // Item id to item type. Items whose entry gives no type are missing here, so a lookup has to
    // allow for that.
    std::map<quint32, quint32> itemTypes;
    std::vector<Reference> references;
    Box iprp;
    Box ipco;
    // In file order, because the associations name them by position. Removing or reordering one
    // would change what other items refer to, which is why the rewrite only appends or overwrites
    // a value.
    std::vector<Box> properties;
    std::vector<Ipma> ipmas;
    std::optional<Iloc> iloc;
    std::optional<Box> idat;
};

struct Layout {
    qint64 fileSize = 0;
    Box meta;
    // An image sequence's track holds file offsets this code does not shift.
    bool hasTrack = false;
};

Failure unreadable(const char *why)
{
    return {Failure::Kind::unreadable, QString::fromLatin1(why)};
}

Failure unsupported(const char *why)
{
    return {Failure::Kind::unsupported, QString::fromLatin1(why)};
}

// Walks from box to box by reading headers alone, so large picture data costs nothing. The walk
// goes on after meta is found, because a second meta box or a moov further on changes the outcome.
std::variant<Layout, Failure> readLayout(const FileSource &source)
{
    Layout layout;
    layout.fileSize = source.size();
    if (layout.fileSize < 16)
        return unreadable("not a HEIF file");
    qint64 pos = 0;
    int count = 0;
    bool haveMeta = false;
    while (pos < layout.fileSize) {
        if (++count > maximumTopLevelBoxes)
            return unreadable("too many top-level boxes");
        // 32 bytes cover the longest header, a 64-bit size with a uuid type. Near the end of the
        // file fewer are left, and boxIn decides whether they suffice.
        const qint64 available = std::min<qint64>(32, layout.fileSize - pos);
        const std::optional<QByteArray> header = source.read(pos, available);
        if (!header)
            return unreadable("the file could not be read");
        const std::optional<Box> box = boxIn(header->constData(), available, pos, layout.fileSize);
        if (!box)
            return unreadable("a top-level box does not fit in the file");
        // The file type box must come first and hold at least the major brand and the minor
        // version, eight bytes, so the first brand can be read below without another check.
        if (count == 1) {
            if (box->type != fourCC("ftyp") || box->end - box->contentStart() < 8)
                return unreadable("not a HEIF file");
            // Limits the brand list to its first 4096 bytes, so an oversized box is not loaded
            // whole.
            const std::optional<QByteArray> brands =
                source.read(box->contentStart(), std::min<qint64>(box->end - box->contentStart(), 4096));
            if (!brands)
                return unreadable("the file could not be read");
            bool heif = isHEIFBrand(quint32(bigEndian(brands->constData(), 4)));
            // Starts at 8 to step over the major brand, tested just before, and the minor version,
            // which is a number and not a brand.
            for (qint64 at = 8; at + 4 <= brands->size() && !heif; at += 4)
                heif = isHEIFBrand(quint32(bigEndian(brands->constData() + at, 4)));
            if (!heif)
                return unreadable("not a HEIF file");
        } else if (box->type == fourCC("meta")) {
            if (haveMeta)
                return unreadable("more than one meta box");
            // The positions saved here are file positions; readMeta makes its own copy that starts
            // at 0.
            haveMeta = true;
            layout.meta = *box;
        } else if (box->type == fourCC("moov") || box->type == fourCC("moof")) {
            layout.hasTrack = true;
        }
        pos = box->end;
    }
    if (!haveMeta)
        return unreadable("no meta box");
    if (layout.meta.end - layout.meta.start > maximumMetaBytes)
        return unreadable("the meta box is too large");
    return layout;
}

// Reads one association box in full, because a changed one is written out again from these
// records. As an example, version 0 with flags 0 and the entry bytes 00 01 02 81 03 gives item 1
// two associations: property 1, essential, and property 3, not essential.
bool parseIpma(const QByteArray &bytes, const Box &box, Ipma &ipma)
{
    Cursor cursor(bytes, box.contentStart(), box.end);
    ipma.box = box;
    ipma.version = int(cursor.number(1));
    ipma.flags = quint32(cursor.number(3));
    const quint64 entryCount = cursor.number(4);
    // Each entry takes at least three bytes, so the count is bounded by the box.
    if (!cursor.ok() || entryCount > quint64(box.end - cursor.position()) / 3)
        return false;
    for (quint64 i = 0; i < entryCount; ++i) {
        IpmaEntry entry;
        entry.item = quint32(cursor.number(ipma.version < 1 ? 2 : 4));
        const quint64 associationCount = cursor.number(1);
        for (quint64 a = 0; a < associationCount; ++a) {
            Association association;
            // Bit 0 of the flags selects two-byte associations with 15 bits for the index.
            // Otherwise one byte leaves 7 bits, so the index ends at 127. The top bit is the
            // essential mark in both forms.
            if (ipma.flags & 1) {
                const quint64 value = cursor.number(2);
                association.essential = value & 0x8000;
                association.property = quint32(value & 0x7FFF);
            } else {
                const quint64 value = cursor.number(1);
                association.essential = value & 0x80;
                association.property = quint32(value & 0x7F);
            }
            entry.associations.push_back(association);
        }
        // Checked for each entry because a failed cursor goes on giving zeros, which would
        // otherwise pile up as entries for item 0.
        if (!cursor.ok())
            return false;
        ipma.entries.push_back(std::move(entry));
    }
    return cursor.ok();
}

bool validFieldSize(quint64 size)
{
    return size == 0 || size == 4 || size == 8;
}

// Records the values and also the places of the offset fields, so that shiftLocations can
// overwrite single fields without writing the whole box again.
bool parseIloc(const QByteArray &bytes, const Box &box, Iloc &iloc)
{
    Cursor cursor(bytes, box.contentStart(), box.end);
    const int version = int(cursor.number(1));
    cursor.skip(3);
    if (version > 2)
        return false;
    // Four widths packed into 16 bits, four bits each: 0x4440 means 4-byte offsets, 4-byte
    // lengths, 4-byte base offsets and no extent index.
    const quint64 sizes = cursor.number(2);
    iloc.offsetSize = int(sizes >> 12 & 0xF);
    iloc.lengthSize = int(sizes >> 8 & 0xF);
    iloc.baseSize = int(sizes >> 4 & 0xF);
    // Version 0 has no index width, and its low four bits are ignored so that they cannot make a
    // valid box fail the size test.
    const int indexSize = version >= 1 ? int(sizes & 0xF) : 0;
    if (!validFieldSize(iloc.offsetSize) || !validFieldSize(iloc.lengthSize) || !validFieldSize(iloc.baseSize) ||
        !validFieldSize(indexSize))
        return false;
    const quint64 itemCount = cursor.number(version < 2 ? 2 : 4);
    // An item takes at least four bytes.
    if (!cursor.ok() || itemCount > quint64(box.end - cursor.position()) / 4)
        return false;
    for (quint64 i = 0; i < itemCount; ++i) {
        IlocItem item;
        item.id = quint32(cursor.number(version < 2 ? 2 : 4));
        // Version 0 has no method field, and the item then keeps method 0, data in the file.
        if (version >= 1)
            item.method = int(cursor.number(2) & 0xF);
        item.dataReference = quint32(cursor.number(2));
        // The position has to be taken before number() moves past the field.
        item.baseField = iloc.baseSize ? cursor.position() : -1;
        item.baseOffset = cursor.number(iloc.baseSize);
        const quint64 extentCount = cursor.number(2);
        // Extents of no bytes at all (every field size 0) would otherwise be counted out without
        // end, a list of them made for each item: one such extent already says the whole file.
        const quint64 extentBytes = quint64(indexSize + iloc.offsetSize + iloc.lengthSize);
        if (!cursor.ok() ||
            (extentBytes == 0 ? extentCount > 1 : extentCount > quint64(box.end - cursor.position()) / extentBytes))
            return false;
        for (quint64 e = 0; e < extentCount; ++e) {
            Extent extent;
            cursor.skip(indexSize);
            extent.offsetField = iloc.offsetSize ? cursor.position() : -1;
            extent.offset = cursor.number(iloc.offsetSize);
            extent.length = cursor.number(iloc.lengthSize);
            if (!cursor.ok())
                return false;
            item.extents.push_back(extent);
        }
        iloc.items.push_back(std::move(item));
    }
    return cursor.ok();
}

// Fills the item types that the search for Exif blocks depends on. The entries are found by
// walking the boxes to the end of the list, so the stated entry count is skipped and not relied
// on.
bool parseIinf(const QByteArray &bytes, const Box &box, Meta &meta)
{
    Cursor cursor(bytes, box.contentStart(), box.end);
    const int version = int(cursor.number(1));
    cursor.skip(3);
    cursor.skip(version == 0 ? 2 : 4);
    if (!cursor.ok())
        return false;
    const auto entries = childBoxes(bytes, cursor.position(), box.end);
    if (!entries)
        return false;
    for (const Box &entry : *entries) {
        if (entry.type != fourCC("infe"))
            continue;
        Cursor fields(bytes, entry.contentStart(), entry.end);
        const int entryVersion = int(fields.number(1));
        fields.skip(3);
        // Versions 0 and 1 name no item type; such an item is none of the kinds looked for.
        if (entryVersion < 2)
            continue;
        // Version 2 has 16-bit ids and later ones 32-bit. The two bytes skipped after the id lie
        // between it and the type.
        const quint32 id = quint32(fields.number(entryVersion == 2 ? 2 : 4));
        fields.skip(2);
        const quint32 type = quint32(fields.number(4));
        if (!fields.ok())
            return false;
        meta.itemTypes[id] = type;
    }
    return true;
}

bool parseIref(const QByteArray &bytes, const Box &box, Meta &meta)
{
    Cursor cursor(bytes, box.contentStart(), box.end);
    const int version = int(cursor.number(1));
    cursor.skip(3);
    if (!cursor.ok())
        return false;
    // The width of the item ids is set once by the box's version and holds for the from and to ids
    // of all its references.
    const int idSize = version == 0 ? 2 : 4;
    const auto entries = childBoxes(bytes, cursor.position(), box.end);
    if (!entries)
        return false;
    for (const Box &entry : *entries) {
        Cursor fields(bytes, entry.contentStart(), entry.end);
        Reference reference;
        reference.type = entry.type;
        reference.from = quint32(fields.number(idSize));
        // The count is checked against the bytes left before the list is built, so a false one is
        // refused without filling the vector with zeros.
        const quint64 count = fields.number(2);
        if (!fields.ok() || count > quint64(entry.end - fields.position()) / quint64(idSize))
            return false;
        for (quint64 i = 0; i < count; ++i)
            reference.to.push_back(quint32(fields.number(idSize)));
        meta.references.push_back(std::move(reference));
    }
    return true;
}

std::variant<Meta, Failure> readMeta(const FileSource &source, const Layout &layout)
{
    Meta meta;
    const std::optional<QByteArray> bytes = source.read(layout.meta.start, layout.meta.end - layout.meta.start);
    if (!bytes)
        return unreadable("the file could not be read");
    meta.bytes = *bytes;
    meta.box = layout.meta;
    // The end is made relative first, while start still holds the file position; in the other
    // order the length would be lost. From here on positions count from the meta box's first byte,
    // and adding layout.meta.start leads back to the file.
    meta.box.end -= meta.box.start;
    meta.box.start = 0;
    Cursor header(meta.bytes, meta.box.contentStart(), meta.box.end);
    // Steps over the meta box's version and flags, four bytes that stand before its first child.
    header.skip(4);
    if (!header.ok())
        return unreadable("the meta box is cut short");
    const auto children = childBoxes(meta.bytes, header.position(), meta.box.end);
    if (!children)
        return unreadable("a box in the meta box does not fit");
    bool picture = false;
    bool havePrimary = false;
    bool haveIprp = false;
    for (const Box &child : *children) {
        Cursor fields(meta.bytes, child.contentStart(), child.end);
        switch (child.type) {
        case fourCC("hdlr"):
            fields.skip(8);
            // The handler type follows four bytes of version and flags and four more. Unless it is
            // "pict" the meta box does not describe a still picture, and the check after the loop
            // refuses the file.
            picture = fields.number(4) == fourCC("pict") && fields.ok();
            break;
        case fourCC("pitm"): {
            const int version = int(fields.number(1));
            fields.skip(3);
            meta.primary = quint32(fields.number(version == 0 ? 2 : 4));
            // A second primary item box is refused, as it would be unclear which picture's
            // orientation is meant.
            if (!fields.ok() || havePrimary)
                return unreadable("the primary item is not named once");
            havePrimary = true;
            break;
        }
        case fourCC("iinf"):
            if (!parseIinf(meta.bytes, child, meta))
                return unreadable("the item list is damaged");
            break;
        case fourCC("iref"):
            if (!parseIref(meta.bytes, child, meta))
                return unreadable("the item references are damaged");
            break;
        case fourCC("iloc"):
            if (meta.iloc)
                return unreadable("more than one item location box");
            // Put in place before parsing, so a second location box is noticed above.
            meta.iloc.emplace();
            if (!parseIloc(meta.bytes, child, *meta.iloc))
                return unreadable("the item locations are damaged");
            break;
        case fourCC("idat"):
            meta.idat = child;
            break;
        case fourCC("iprp"): {
            if (haveIprp)
                return unreadable("more than one item property box");
            haveIprp = true;
            meta.iprp = child;
            const auto parts = childBoxes(meta.bytes, child.contentStart(), child.end);
            if (!parts)
                return unreadable("the item properties are damaged");
            bool haveIpco = false;
            for (const Box &part : *parts) {
                if (part.type == fourCC("ipco")) {
                    if (haveIpco)
                        return unreadable("more than one property container");
                    haveIpco = true;
                    meta.ipco = part;
                    const auto properties = childBoxes(meta.bytes, part.contentStart(), part.end);
                    if (!properties)
                        return unreadable("the item properties are damaged");
                    meta.properties = *properties;
                } else if (part.type == fourCC("ipma")) {
                    Ipma ipma;
                    if (!parseIpma(meta.bytes, part, ipma))
                        return unreadable("the property associations are damaged");
                    meta.ipmas.push_back(std::move(ipma));
                }
            }
            // Both parts are required, because associateTurn needs a container to append to and
            // relies on ipmas[0] being there.
            if (!haveIpco || meta.ipmas.empty())
                return unreadable("the item properties are incomplete");
            break;
        }
        default:
            break;
        }
    }
    // Checked after the loop because the children may come in any order.
    if (!picture || !havePrimary || !haveIprp)
        return unreadable("not a HEIF image file");
    // An item listed twice would leave it to each reader which list counts.
    std::set<quint32> associated;
    for (const Ipma &ipma : meta.ipmas) {
        for (const IpmaEntry &entry : ipma.entries) {
            if (!associated.insert(entry.item).second)
                return unreadable("an item's properties are listed twice");
            // With this check passed, the code after it may index properties[property - 1] for
            // every nonzero association. An index of 0 passes, so users have to test for it, as
            // isTransformation does.
            for (const Association &association : entry.associations)
                if (association.property > meta.properties.size())
                    return unreadable("a property association names no property");
        }
    }
    return meta;
}

// A clockwise turn after an optional left-right mirror, as the EXIF values 1 to 8 name them.
struct Turn {
    int rotation = 0;
    bool mirrored = false;
    friend bool operator==(const Turn &, const Turn &) = default;
};

// Entry i is the turn for the EXIF value i + 1. Value 6 is entry 5, a quarter turn clockwise, and
// value 5 is entry 4, a mirror followed by 270 degrees clockwise.
constexpr std::array<Turn, 8> exifTurns{{{0, false}, {0, true}, {180, false}, {180, true},
                                          {270, true}, {90, false}, {90, true}, {270, false}}};

// The inverse of the table lookup. It needs the rotation normalised to 0, 90, 180 or 270, since
// the entries are compared exactly; followedBy sees to that.
int exifValueOf(Turn turn)
{
    const auto found = std::find(exifTurns.begin(), exifTurns.end(), turn);
    return found == exifTurns.end() ? 1 : int(found - exifTurns.begin()) + 1;
}

// The turn that results when adjustment follows current: a mirror reverses the rotation beneath it.
Turn followedBy(Turn current, Turn adjustment)
{
    // With current a 90 degree turn and adjustment a plain mirror, beneath is -90, and the result
    // is 270 mirrored, EXIF value 5. Adding 360 before the second remainder is needed because %
    // keeps the sign of a negative number. Two mirrors cancel, hence the comparison of the two
    // flags.
    const int beneath = adjustment.mirrored ? -current.rotation : current.rotation;
    return {((adjustment.rotation + beneath) % 360 + 360) % 360, adjustment.mirrored != current.mirrored};
}

// Tells the turning properties from the others, which must survive a rewrite. The index has to be
// one of the properties read from the file, since a newly appended one has no entry in the list.
bool isTransformation(const Meta &meta, quint32 property)
{
    if (property == 0)
        return false;
    const quint32 type = meta.properties[property - 1].type;
    return type == fourCC("irot") || type == fourCC("imir");
}

// Applies the primary item's turning properties in the order they are listed, because a turn
// followed by a mirror differs from a mirror followed by a turn. An item without such properties
// keeps the starting turn and gives 1. None means that a property is too short to hold its value.
std::optional<int> orientationOf(const Meta &meta)
{
    Turn turn;
    for (const Ipma &ipma : meta.ipmas) {
        for (const IpmaEntry &entry : ipma.entries) {
            if (entry.item != meta.primary)
                continue;
            for (const Association &association : entry.associations) {
                if (!isTransformation(meta, association.property))
                    continue;
                const Box &property = meta.properties[association.property - 1];
                if (property.end - property.contentStart() < 1)
                    return std::nullopt;
                const int value = quint8(meta.bytes[property.contentStart()]);
                // irot counts quarter turns anticlockwise in its low two bits, so 3 becomes 360 -
                // 270 = 90 degrees clockwise. The outer remainder turns the 360 that 0 would give
                // back into 0.
                if (property.type == fourCC("irot"))
                    turn = followedBy(turn, {(360 - 90 * (value & 3)) % 360, false});
                else
                    // Axis 1 exchanges left and right; axis 0 top and bottom, a mirror and a half turn.
                    turn = followedBy(turn, (value & 1) ? Turn{0, true} : Turn{180, true});
            }
        }
    }
    return exifValueOf(turn);
}

// Replaces removed bytes at position by inserted. Positions refer to the meta box as it was read,
// whatever other edits do, so edits can be collected in any order and applied together.
struct Edit {
    qint64 position = 0;
    qint64 removed = 0;
    QByteArray inserted;
};

// Nine bytes: a 4-byte size, the 4-byte type and one byte of value. associateTurn depends on that
// length when it numbers appended boxes and overwrites byte 8.
QByteArray propertyBox(const char *type, quint8 value)
{
    QByteArray box = bigEndianBytes(9, 4);
    box.append(type, 4);
    box.append(char(value));
    return box;
}

// Writes the box from its records in the widths that version and flags call for. The caller must
// have raised both to fit the ids and indices and kept each entry to 255 associations, as the
// count is one byte. One version 0 entry with two one-byte associations makes 13 bytes of content
// and a box of 21.
QByteArray serializedIpma(const Ipma &ipma, bool largeSize)
{
    QByteArray content;
    content.append(char(ipma.version));
    content.append(bigEndianBytes(ipma.flags, 3));
    content.append(bigEndianBytes(ipma.entries.size(), 4));
    for (const IpmaEntry &entry : ipma.entries) {
        content.append(bigEndianBytes(entry.item, ipma.version < 1 ? 2 : 4));
        content.append(char(entry.associations.size()));
        for (const Association &association : entry.associations) {
            if (ipma.flags & 1)
                content.append(bigEndianBytes((association.essential ? 0x8000 : 0) | association.property, 2));
            else
                content.append(char((association.essential ? 0x80 : 0) | association.property));
        }
    }
    QByteArray box;
    if (largeSize) {
        // The 64-bit form is kept where the box had it: size 1, the type, then a size that counts
        // the 16-byte header.
        box = bigEndianBytes(1, 4);
        box.append("ipma", 4);
        box.append(bigEndianBytes(quint64(content.size()) + 16, 8));
    } else {
        box = bigEndianBytes(quint64(content.size()) + 8, 4);
        box.append("ipma", 4);
    }
    return box + content;
}

// Growth of the meta box before meta-relative position p; none when p lies inside a span an edit
// replaces, whose bytes have no place afterwards.
std::optional<qint64> growthBefore(const std::vector<Edit> &edits, qint64 p)
{
    qint64 growth = 0;
    for (const Edit &edit : edits) {
        // An edit that keeps its length moves nothing, and bytes within it keep their places, so
        // it neither adds growth nor blocks a position.
        if (edit.inserted.size() == edit.removed)
            continue;
        // An insertion exactly at p counts as before it, so that byte moves. With 9 bytes inserted
        // at 100, position 99 has growth 0 and position 100 has growth 9.
        if (edit.position + edit.removed <= p)
            growth += edit.inserted.size() - edit.removed;
        else if (edit.position < p)
            return std::nullopt;
    }
    return growth;
}

struct Plan {
    Layout layout;
    // The complete box with its header, ready to be written at the old start.
    QByteArray newMeta;
    // Same-length changes to bytes outside the meta box, at their places before the move.
    std::vector<std::pair<qint64, QByteArray>> filePatches;
};

// One stretch of an item's data and where it lies: in the file (method 0) or in the idat
// content (method 1).
struct DataSpan {
    bool inIdat = false;
    qint64 start = 0;
    qint64 length = 0;
};

// Lists where an item's data lies, in the order its extents are joined. None means the data is
// elsewhere, is made in another way, does not fit or is too large, and the Exif update then leaves
// that item alone.
std::optional<std::vector<DataSpan>> spansOf(const IlocItem &item, const Meta &meta, qint64 fileSize)
{
    if (item.dataReference != 0 || (item.method != 0 && item.method != 1))
        return std::nullopt;
    if (item.method == 1 && !meta.idat)
        return std::nullopt;
    // idat offsets count from the start of its content, so its content length is the bound, while
    // file offsets are bounded by the file size.
    const qint64 limit = item.method == 0 ? fileSize : meta.idat->end - meta.idat->contentStart();
    std::vector<DataSpan> spans;
    qint64 total = 0;
    for (const Extent &extent : item.extents) {
        // The base is tested first, so that the subtraction in the second test cannot wrap below
        // zero; the sum on the next line then fits as well.
        if (item.baseOffset > quint64(limit) || extent.offset > quint64(limit) - item.baseOffset)
            return std::nullopt;
        const qint64 start = qint64(item.baseOffset + extent.offset);
        const qint64 length = extent.length == 0 ? limit - start : qint64(std::min<quint64>(extent.length, quint64(limit)));
        if (length > limit - start)
            return std::nullopt;
        total += length;
        if (total > maximumExifBytes)
            return std::nullopt;
        // An idat span is stored relative to the meta box's bytes and a file span relative to the
        // file. inIdat tells which, and code using start must look at it.
        spans.push_back({item.method == 1, item.method == 1 ? meta.idat->contentStart() + start : start, length});
    }
    return spans;
}

// The position of the orientation value in an Exif block (a 4-byte offset to the TIFF header, then
// the header), with the byte order; none when IFD0 has no orientation SHORT.
std::optional<std::pair<qint64, bool>> exifOrientationField(const QByteArray &exif)
{
    if (exif.size() < 4)
        return std::nullopt;
    // The leading four bytes give the distance from just after them to the TIFF header. With 0 the
    // header begins at byte 4, with 6 at byte 10.
    const quint64 headerOffset = bigEndian(exif.constData(), 4);
    if (headerOffset > quint64(exif.size()) || quint64(exif.size()) - headerOffset < 12)
        return std::nullopt;
    const qint64 tiff = 4 + qint64(headerOffset);
    if (tiff + 8 > exif.size())
        return std::nullopt;
    // The header's first four bytes show the byte order, which then holds for the fields read
    // through number below. Anything else is not a TIFF header and ends the search.
    const bool little = exif.mid(tiff, 4) == QByteArray("II*\0", 4);
    if (!little && exif.mid(tiff, 4) != QByteArray("MM\0*", 4))
        return std::nullopt;
    // Does no bounds check of its own; the tests before each use guarantee that the bytes exist.
    const auto number = [&](qint64 at, int count) -> quint64 {
        quint64 value = 0;
        for (int i = 0; i < count; ++i) {
            const quint64 byte = quint8(exif[at + i]);
            value |= little ? byte << (8 * i) : byte << (8 * (count - 1 - i));
        }
        return value;
    };
    // The directory's offset counts from the TIFF header, not from the block's start. At least two
    // bytes must remain there for the entry count.
    const quint64 ifd = number(tiff + 4, 4);
    if (ifd > quint64(exif.size() - tiff) || quint64(exif.size() - tiff) - ifd < 2)
        return std::nullopt;
    const qint64 entries = tiff + qint64(ifd);
    const quint64 count = number(entries, 2);
    // Each entry takes 12 bytes, so this one test covers the reads in the loop.
    if (count > quint64(exif.size() - entries - 2) / 12)
        return std::nullopt;
    for (quint64 i = 0; i < count; ++i) {
        const qint64 entry = entries + 2 + qint64(i) * 12;
        // Tag, type and count must all match, because only then do the first two bytes of the
        // value field, at entry + 8, hold the orientation itself. With the header at 4 and the
        // directory at offset 8, the first entry is at 14 and its value at 22.
        if (number(entry, 2) == 0x0112 && number(entry + 2, 2) == 3 && number(entry + 4, 4) == 1)
            return std::pair(entry + 8, little);
    }
    return std::nullopt;
}

// The Exif items that describe the primary image, or that describe nothing named.
std::vector<const IlocItem *> exifItemsOf(const Meta &meta)
{
    std::vector<const IlocItem *> items;
    if (!meta.iloc)
        return items;
    for (const IlocItem &item : meta.iloc->items) {
        const auto type = meta.itemTypes.find(item.id);
        if (type == meta.itemTypes.end() || type->second != fourCC("Exif"))
            continue;
        // An Exif block that describes some other item is left out, so turning the primary image
        // does not alter that item's metadata. A block with no description reference is taken to
        // belong to the picture.
        bool describes = false;
        bool describesAny = false;
        for (const Reference &reference : meta.references) {
            if (reference.type != fourCC("cdsc") || reference.from != item.id)
                continue;
            describesAny = true;
            describes = describes || std::count(reference.to.begin(), reference.to.end(), meta.primary) > 0;
        }
        if (describes || !describesAny)
            items.push_back(&item);
    }
    return items;
}

// The primary image and its thumbnails take the turn; a grid's tiles are left as they are, the
// grid being what is turned.
std::set<quint32> turnedItems(const Meta &meta)
{
    // A thumbnail reference runs from the thumbnail to its picture, so the item to add is the
    // reference's from. A set keeps an item referenced twice from being counted twice.
    std::set<quint32> items{meta.primary};
    for (const Reference &reference : meta.references)
        if (reference.type == fourCC("thmb") && std::count(reference.to.begin(), reference.to.end(), meta.primary) > 0)
            items.insert(reference.from);
    return items;
}

// The rewrite of the meta box being planned: same-length changes go into bytes at once, the rest
// are edits applied at the end.
struct MetaRewrite {
    // Keeps the length of the box as read until applied runs, so positions from parsing stay valid
    // in it.
    QByteArray bytes;
    std::vector<Edit> edits;
};

// Mirror first, then the clockwise turn written as the anticlockwise angle irot holds, as the last
// properties of each turned item, in place of the ones it had. A property box already there with
// the same value is used again, else one that only the turned items used takes the new value, so
// that rewriting does not pile up boxes.
std::optional<Failure> associateTurn(Meta &meta, const std::set<quint32> &items, Turn wanted, MetaRewrite &rewrite)
{
    // Properties that an item outside the turned set uses. Their values must not be overwritten,
    // or that item would turn too; sharing one that already has the wanted value does no harm.
    std::set<quint32> keptByOthers;
    for (const Ipma &ipma : meta.ipmas)
        for (const IpmaEntry &entry : ipma.entries)
            if (!items.count(entry.item))
                for (const Association &association : entry.associations)
                    keptByOthers.insert(association.property);
    QByteArray appended;
    std::vector<quint32> wantedProperties;
    const auto propertyIndex = [&](const QByteArray &box) {
        const auto sized = [&](const Box &existing) { return existing.end - existing.start == box.size(); };
        // First choice is a box equal in size, type and value, which needs no change even when
        // other items share it.
        for (std::size_t i = 0; i < meta.properties.size(); ++i)
            if (sized(meta.properties[i]) && rewrite.bytes.mid(meta.properties[i].start, box.size()) == box)
                return quint32(i + 1);
        for (std::size_t i = 0; i < meta.properties.size(); ++i) {
            const Box &existing = meta.properties[i];
            const quint32 index = quint32(i + 1);
            // Second choice is a box of the same type with another value, whose single value byte
            // can be replaced without changing a length. One already picked for this turn is
            // excluded, so its value is not overwritten again.
            if (sized(existing) && rewrite.bytes.mid(existing.start, 8) == box.left(8) && !keptByOthers.count(index) &&
                std::find(wantedProperties.begin(), wantedProperties.end(), index) == wantedProperties.end()) {
                rewrite.bytes[existing.start + 8] = box[8];
                return index;
            }
        }
        // Appended boxes are nine bytes each and come after the existing ones. With three
        // properties in the file, a new imir gets index 4 and an irot after it index 5.
        const quint32 index = quint32(meta.properties.size()) + quint32(appended.size() / 9) + 1;
        appended.append(box);
        return index;
    };
    // The order of the two calls sets the order of the associations, and orientationOf applies
    // them in that order. Value 7 gives imir 1 and then irot (360 - 90) / 90 = 3. For value 1
    // neither is added, and the old turning properties are simply taken away.
    if (wanted.mirrored)
        wantedProperties.push_back(propertyIndex(propertyBox("imir", 1)));
    if (wanted.rotation != 0)
        wantedProperties.push_back(propertyIndex(propertyBox("irot", quint8((360 - wanted.rotation) / 90 % 4))));
    if (!appended.isEmpty()) {
        // A last property whose size says "to the end" would swallow the boxes added after it.
        if (!meta.properties.empty() && meta.properties.back().sizeToEnd) {
            // Writes the box's real size over the 0 in its first four bytes. The length stays the
            // same, so nothing moves.
            const Box &last = meta.properties.back();
            rewrite.edits.push_back({last.start, 4, bigEndianBytes(quint64(last.end - last.start), 4)});
        }
        rewrite.edits.push_back({meta.ipco.end, 0, appended});
    }

    const auto turned = [&](IpmaEntry &entry) {
        // The old associations go before the new ones are added, since isTransformation can look
        // up only properties from the file and not an appended index. This holds because readMeta
        // refuses an item listed twice, so each entry comes here once.
        std::erase_if(entry.associations,
                      [&](const Association &association) { return isTransformation(meta, association.property); });
        // Marked essential, so that a reader that does not understand the turn is told not to
        // ignore it.
        for (quint32 property : wantedProperties)
            entry.associations.push_back({property, true});
    };
    std::set<quint32> unlisted = items;
    std::vector<bool> changed(meta.ipmas.size(), false);
    for (std::size_t i = 0; i < meta.ipmas.size(); ++i) {
        for (IpmaEntry &entry : meta.ipmas[i].entries) {
            if (!items.count(entry.item))
                continue;
            unlisted.erase(entry.item);
            const std::vector<Association> before = entry.associations;
            turned(entry);
            // Comparing before and after means a box whose entries come out the same is not
            // written again and keeps its bytes and length.
            changed[i] = changed[i] || !std::equal(before.begin(), before.end(), entry.associations.begin(),
                                                   entry.associations.end(), [](const auto &a, const auto &b) {
                                                       return a.property == b.property && a.essential == b.essential;
                                                   });
        }
    }
    // An item without an entry has no turn, which is already right when none is wanted. Otherwise
    // it gets an entry of its own.
    if (!wantedProperties.empty()) {
        std::vector<IpmaEntry> &entries = meta.ipmas[0].entries;
        for (quint32 item : unlisted) {
            IpmaEntry entry{item, {}};
            turned(entry);
            // Inserted before the first larger id, so a list sorted by item id stays sorted.
            entries.insert(std::find_if(entries.begin(), entries.end(),
                                        [&](const IpmaEntry &listed) { return listed.item > item; }),
                           entry);
            changed[0] = true;
        }
    }
    for (std::size_t i = 0; i < meta.ipmas.size(); ++i) {
        if (!changed[i])
            continue;
        Ipma &ipma = meta.ipmas[i];
        for (const IpmaEntry &entry : ipma.entries) {
            if (entry.associations.size() > 255)
                return unsupported("an item has too many properties");
            // Version 0 has room for 16-bit ids only. The version is raised where needed and never
            // lowered, so a newer box keeps its form.
            if (entry.item > 0xFFFF)
                ipma.version = std::max(ipma.version, 1);
            for (const Association &association : entry.associations) {
                if (association.property > 0x7FFF)
                    return unsupported("too many item properties");
                // The flag covers the whole box, so a single index above 127 gives every
                // association in it two bytes. The box can then grow by more than the associations
                // added.
                if (association.property > 0x7F)
                    ipma.flags |= 1;
            }
        }
        rewrite.edits.push_back(
            {ipma.box.start, ipma.box.end - ipma.box.start, serializedIpma(ipma, ipma.box.largeSize)});
    }
    return std::nullopt;
}

// The sizes of the boxes that hold what grew; one whose size says "to the end" needs none.
std::optional<Failure> resizeHolders(const Meta &meta, MetaRewrite &rewrite)
{
    std::vector<Edit> sizeEdits;
    // Growth is added up for each box separately. If ipco gains 9 bytes and an ipma beside it 1,
    // ipco grows by 9, while iprp and meta, which hold both, grow by 10.
    for (const Box *box : {&meta.ipco, &meta.iprp, &meta.box}) {
        qint64 growth = 0;
        // An insertion at ipco's end counts as inside it, while an ipma replaced from that same
        // position does not, because its old bytes reach past ipco's end.
        for (const Edit &edit : rewrite.edits)
            if (edit.position >= box->start && edit.position + edit.removed <= box->end)
                growth += edit.inserted.size() - edit.removed;
        if (growth == 0 || box->sizeToEnd)
            continue;
        const quint64 size = quint64(box->end - box->start + growth);
        if (box->largeSize) {
            // The 64-bit size stands after the 4-byte size and the type, hence the 8. The first
            // field keeps its 1.
            sizeEdits.push_back({box->start + 8, 8, bigEndianBytes(size, 8)});
        } else {
            if (size > 0xFFFFFFFFu)
                return unsupported("a box would grow past its size field");
            sizeEdits.push_back({box->start, 4, bigEndianBytes(size, 4)});
        }
    }
    // Added after the loop so that the growth is worked out from the content edits alone. The size
    // edits keep their lengths and so move nothing themselves.
    rewrite.edits.insert(rewrite.edits.end(), sizeEdits.begin(), sizeEdits.end());
    return std::nullopt;
}

// Where a byte of the original file is after the rewrite; none for a byte in a part of the meta
// box that is replaced.
std::optional<qint64> movedPosition(const Layout &layout, const std::vector<Edit> &edits, qint64 delta,
                                    qint64 position)
{
    // Three cases: bytes before the meta box stay, bytes after it move by the whole growth, and
    // bytes within it move by the growth of the edits ahead of them.
    if (position < layout.meta.start)
        return position;
    if (position >= layout.meta.end)
        return position + delta;
    const std::optional<qint64> growth = growthBefore(edits, position - layout.meta.start);
    if (!growth)
        return std::nullopt;
    return position + *growth;
}

bool fitsField(qint64 value, int size)
{
    // Size 0 accepts nothing, so an item without a base offset field falls through to its extents.
    return value >= 0 && (size == 8 || (size == 4 && value <= qint64(0xFFFFFFFFu)));
}

// The file offsets of the item locations shifted with the bytes they name: an item whose extents
// all move alike by its base offset where it has one, else extent by extent. Locations in idat or
// another file do not move.
std::optional<Failure> shiftLocations(const Meta &meta, const Layout &layout, qint64 delta, MetaRewrite &rewrite)
{
    if (!meta.iloc || delta == 0)
        return std::nullopt;
    const Iloc &iloc = *meta.iloc;
    std::vector<Edit> fieldEdits;
    for (const IlocItem &item : iloc.items) {
        if (item.method != 0 || item.dataReference != 0)
            continue;
        // One shift per extent, in the same order, so that shifts[e] belongs to extents[e] below.
        std::vector<qint64> shifts;
        for (const Extent &extent : item.extents) {
            if (item.baseOffset > quint64(layout.fileSize) || extent.offset > quint64(layout.fileSize) - item.baseOffset)
                return unreadable("an item lies past the end of the file");
            const qint64 absolute = qint64(item.baseOffset + extent.offset);
            const std::optional<qint64> after = movedPosition(layout, rewrite.edits, delta, absolute);
            if (!after)
                return unsupported("an item's data lies in a part of the meta box that is rewritten");
            shifts.push_back(*after - absolute);
        }
        // True when no two neighbouring shifts differ, which also holds for a single extent. An
        // item with extents on both sides of the meta box comes out unlike, and each extent is
        // then handled by itself.
        const bool alike = std::adjacent_find(shifts.begin(), shifts.end(), std::not_equal_to<>()) == shifts.end();
        if (shifts.empty() || (alike && shifts.front() == 0))
            continue;
        // Say the meta box grows by 10 and both extents lie after it. A base offset of 0 then
        // becomes 10, the extent offsets stay as they are, and one field is written instead of
        // two.
        const qint64 base = qint64(item.baseOffset) + shifts.front();
        if (alike && item.baseField >= 0 && fitsField(base, iloc.baseSize)) {
            fieldEdits.push_back({item.baseField, iloc.baseSize, bigEndianBytes(quint64(base), iloc.baseSize)});
            continue;
        }
        for (std::size_t e = 0; e < item.extents.size(); ++e) {
            if (shifts[e] == 0)
                continue;
            const Extent &extent = item.extents[e];
            const qint64 offset = qint64(extent.offset) + shifts[e];
            // An offset with no field, or one that would pass 4 GiB in a 4-byte field, cannot be
            // expressed without changing the box's layout. The rewrite is then refused while still
            // being planned.
            if (extent.offsetField < 0 || !fitsField(offset, iloc.offsetSize))
                return unsupported("an item location does not fit its field once moved");
            fieldEdits.push_back({extent.offsetField, iloc.offsetSize, bigEndianBytes(quint64(offset), iloc.offsetSize)});
        }
    }
    rewrite.edits.insert(rewrite.edits.end(), fieldEdits.begin(), fieldEdits.end());
    return std::nullopt;
}

// The orientation value of an Exif block about the primary image, rewritten where it lies (idat,
// the meta box, or the file beyond it); the block keeps its size, and one without the tag is left.
std::optional<Failure> keepExifInStep(const FileSource &source, const Meta &meta, const Layout &layout,
                                      int exifValue, MetaRewrite &rewrite,
                                      std::vector<std::pair<qint64, QByteArray>> &filePatches)
{
    // A file may hold several such blocks, and each is brought to the same value. A block that
    // cannot be followed, or has no orientation entry, is passed over without failing the rewrite.
    for (const IlocItem *item : exifItemsOf(meta)) {
        const std::optional<std::vector<DataSpan>> spans = spansOf(*item, meta, layout.fileSize);
        if (!spans)
            continue;
        QByteArray exif;
        // The extents are joined first, since the TIFF fields may run across from one to the next.
        for (const DataSpan &span : *spans) {
            if (span.inIdat) {
                exif.append(meta.bytes.mid(span.start, span.length));
            } else {
                const std::optional<QByteArray> read = source.read(span.start, span.length);
                if (!read)
                    return unreadable("the file could not be read");
                exif.append(*read);
            }
        }
        const auto field = exifOrientationField(exif);
        if (!field)
            continue;
        const char value = char(exifValue);
        // The value is a 16-bit number in the block's own byte order: 6 is written as 06 00 when
        // little-endian and as 00 06 otherwise.
        const std::array<char, 2> bytes =
            field->second ? std::array<char, 2>{value, 0} : std::array<char, 2>{0, value};
        // Each byte is placed separately, because the two may lie in different extents. With spans
        // of 10 and 20 bytes, logical position 12 is byte 2 of the second.
        for (std::size_t b = 0; b < 2; ++b) {
            qint64 logical = field->first + qint64(b);
            for (const DataSpan &span : *spans) {
                if (logical >= span.length) {
                    logical -= span.length;
                    continue;
                }
                const qint64 at = span.start + logical;
                if (span.inIdat) {
                    rewrite.bytes[at] = bytes[b];
                } else if (at >= layout.meta.start && at < layout.meta.end) {
                    // The Exif data is addressed by file offset but lies within the meta box, so
                    // it must be changed in the planned bytes; a patch to the file would be
                    // overwritten when the new meta box is written.
                    const qint64 inMeta = at - layout.meta.start;
                    // growthBefore still gives a result for the first byte of a replaced span, as
                    // it tests for positions strictly inside. Asking about the next byte as well
                    // catches that case: for a span from 50 to 70, byte 50 passes and 51 does not.
                    if (!growthBefore(rewrite.edits, inMeta) || !growthBefore(rewrite.edits, inMeta + 1))
                        return unsupported("the Exif block lies in a part of the meta box that is rewritten");
                    rewrite.bytes[inMeta] = bytes[b];
                } else {
                    // The position is the one before any move. rewrite() applies these patches
                    // first, and the bytes are then carried along.
                    filePatches.emplace_back(at, QByteArray(1, bytes[b]));
                }
                break;
            }
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> applied(MetaRewrite rewrite)
{
    // At equal positions the edit that removes less goes first. Properties inserted at ipco's end
    // therefore come before the ipma that begins at the same place, which keeps them inside ipco.
    std::sort(rewrite.edits.begin(), rewrite.edits.end(), [](const Edit &a, const Edit &b) {
        return a.position != b.position ? a.position < b.position : a.removed < b.removed;
    });
    QByteArray result;
    qint64 at = 0;
    for (const Edit &edit : rewrite.edits) {
        // The edit begins within bytes already replaced by the one before it, and no result could
        // honour both.
        if (edit.position < at)
            return std::nullopt;
        result.append(rewrite.bytes.mid(at, edit.position - at));
        result.append(edit.inserted);
        at = edit.position + edit.removed;
    }
    result.append(rewrite.bytes.mid(at));
    return result;
}

// Works out the whole change using reads alone, so a refusal here leaves the file as it was. The
// order matters: resizing needs the content edits, the shift needs the final growth, and the Exif
// step needs to know which spans are replaced.
std::variant<Plan, Failure> planRewrite(const FileSource &source, int exifValue)
{
    auto layoutRead = readLayout(source);
    if (auto *failure = std::get_if<Failure>(&layoutRead))
        return *failure;
    Plan plan;
    plan.layout = std::get<Layout>(layoutRead);
    auto metaRead = readMeta(source, plan.layout);
    if (auto *failure = std::get_if<Failure>(&metaRead))
        return *failure;
    Meta &meta = std::get<Meta>(metaRead);
    const Turn wanted = exifTurns[std::size_t(std::clamp(exifValue, 1, 8) - 1)];

    MetaRewrite rewrite{meta.bytes, {}};
    if (auto failure = associateTurn(meta, turnedItems(meta), wanted, rewrite))
        return *failure;
    if (auto failure = resizeHolders(meta, rewrite))
        return *failure;
    // Every edit lies within the meta box, so the growth before its end is the total by which the
    // rest of the file moves.
    const std::optional<qint64> delta = growthBefore(rewrite.edits, meta.box.end);
    if (!delta)
        return unsupported("the meta box could not be rewritten");
    // A change that keeps the meta box's length moves nothing behind it, so a file with tracks can
    // still take that one.
    if (*delta != 0 && plan.layout.hasTrack)
        return unsupported("image sequences are not rewritten");
    if (auto failure = shiftLocations(meta, plan.layout, *delta, rewrite))
        return *failure;
    if (auto failure = keepExifInStep(source, meta, plan.layout, exifValue, rewrite, plan.filePatches))
        return *failure;
    std::optional<QByteArray> newMeta = applied(std::move(rewrite));
    if (!newMeta)
        return unsupported("the meta box could not be rewritten");
    plan.newMeta = std::move(*newMeta);
    return plan;
}

std::optional<Failure> writeFailure()
{
    // Reads errno, so it has to be called straight after the failing call, before anything else
    // can change it.
    return Failure{Failure::Kind::writeFailed, errorNumberDescription(errno)};
}

bool writeAll(int descriptor, const char *data, qint64 length, qint64 offset)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t wrote = ::pwrite(descriptor, data + done, size_t(length - done), off_t(offset + done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // pwrite sets no errno when it writes nothing, so one is given here for writeFailure
            // to describe.
            if (wrote == 0)
                errno = EIO;
            return false;
        }
        done += wrote;
    }
    return true;
}

} // namespace

// Judges by the first bytes alone, with no check that the boxes are sound, so a true answer does
// not mean that read will succeed. It needs 12 bytes: size, type and major brand.
bool looksLikeHEIF(const QByteArray &head)
{
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    const qint64 size = qint64(bigEndian(head.constData(), 4));
    if (isHEIFBrand(quint32(bigEndian(head.constData() + 8, 4))))
        return true;
    // The compatible brands start at 16, after the box header, the major brand and the minor
    // version. The loop stops at the shorter of the box and the bytes given, so a short head may
    // miss a later brand.
    for (qint64 at = 16; at + 4 <= std::min<qint64>(head.size(), size); at += 4)
        if (isHEIFBrand(quint32(bigEndian(head.constData() + at, 4))))
            return true;
    return false;
}

// None covers both a file that cannot be parsed and a turning property too short to read, while a
// picture without turning properties gives 1.
std::optional<int> read(int descriptor)
{
    const FileSource source(descriptor);
    const auto layout = readLayout(source);
    if (!std::holds_alternative<Layout>(layout))
        return std::nullopt;
    const auto meta = readMeta(source, std::get<Layout>(layout));
    if (!std::holds_alternative<Meta>(meta))
        return std::nullopt;
    return orientationOf(std::get<Meta>(meta));
}

// Gives the position just past the meta box, or the reason as text, once the boxes parse and the
// data named by the locations fits within these bytes. A file cut short after its meta box is
// caught by this, or earlier when a top-level box no longer fits.
std::variant<qint64, QString> wholeFileMetaEnd(QByteArrayView bytes)
{
    const FileSource source(bytes);
    const auto layout = readLayout(source);
    if (const auto *failure = std::get_if<Failure>(&layout))
        return failure->message;
    const auto read = readMeta(source, std::get<Layout>(layout));
    if (const auto *failure = std::get_if<Failure>(&read))
        return failure->message;
    const Meta &meta = std::get<Meta>(read);
    if (!meta.iloc)
        return QStringLiteral("no item locations");
    for (const IlocItem &item : meta.iloc->items) {
        // Data in another file, or made of other items, is no byte of this one.
        if (item.dataReference != 0 || (item.method != 0 && item.method != 1))
            continue;
        if (item.method == 1 && !meta.idat)
            return QStringLiteral("an item lies in a data box the meta box lacks");
        // As in spansOf, idat locations are measured against its content and the others against
        // the whole input.
        const quint64 limit = quint64(item.method == 0 ? source.size() : meta.idat->end - meta.idat->contentStart());
        for (const Extent &extent : item.extents) {
            // The tests run in this order so that each subtraction is known not to wrap. With a
            // limit of 1000, a base of 600 and an offset of 300, a length of 100 passes and 101
            // fails.
            if (item.baseOffset > limit || extent.offset > limit - item.baseOffset ||
                extent.length > limit - item.baseOffset - extent.offset)
                return QStringLiteral("an item's data lies past the end of the file");
        }
    }
    return std::get<Layout>(layout).meta.end;
}

// Changes the open file in place, so the descriptor must allow both reading and writing. Failures
// of the kinds unreadable and unsupported come back before the first write; after writeFailed the
// file may already be partly changed.
std::optional<Failure> rewrite(int descriptor, int exifValue)
{
    if (exifValue < 1 || exifValue > 8)
        return Failure{Failure::Kind::unsupported, QStringLiteral("%1 is no orientation").arg(exifValue)};
    const FileSource source(descriptor);
    auto planned = planRewrite(source, exifValue);
    if (auto *failure = std::get_if<Failure>(&planned))
        return *failure;
    const Plan &plan = std::get<Plan>(planned);
    // Must come before the move below: the positions are the old ones, and the move reads the
    // patched bytes and takes them along.
    for (const auto &[position, bytes] : plan.filePatches)
        if (!writeAll(descriptor, bytes.constData(), bytes.size(), position))
            return writeFailure();
    const qint64 metaEnd = plan.layout.meta.end;
    const qint64 fileSize = plan.layout.fileSize;
    // The old box length subtracted from the new. When it is 0 neither loop runs, and only the
    // patches and the meta box are written.
    const qint64 delta = plan.newMeta.size() - (metaEnd - plan.layout.meta.start);
    // The bytes after the meta box move by delta: from the end when they move up, from the front
    // when they move down, a chunk at a time.
    QByteArray chunk;
    if (delta > 0) {
        // Moving up, a chunk is written over bytes that were already copied, because the work goes
        // from the end down. Started at the front, it would overwrite data not yet read. The first
        // write also extends the file.
        for (qint64 end = fileSize; end > metaEnd;) {
            const qint64 start = std::max(metaEnd, end - moveChunkBytes);
            const std::optional<QByteArray> bytes = source.read(start, end - start);
            if (!bytes) {
                // The read may have failed through a short file, which sets no errno, so one is
                // set for the message.
                errno = EIO;
                return writeFailure();
            }
            if (!writeAll(descriptor, bytes->constData(), bytes->size(), start + delta))
                return writeFailure();
            end = start;
        }
    } else if (delta < 0) {
        // Moving down, the target lies before the chunk's own start or overlaps it, so working
        // upwards leaves the unread bytes intact.
        for (qint64 start = metaEnd; start < fileSize;) {
            const qint64 end = std::min(fileSize, start + moveChunkBytes);
            const std::optional<QByteArray> bytes = source.read(start, end - start);
            if (!bytes) {
                errno = EIO;
                return writeFailure();
            }
            if (!writeAll(descriptor, bytes->constData(), bytes->size(), start + delta))
                return writeFailure();
            start = end;
        }
        // Cuts off the last -delta bytes, which are leftovers of data now standing further
        // forward. It must wait until the loop has read them.
        if (::ftruncate(descriptor, off_t(fileSize + delta)) != 0)
            return writeFailure();
    }
    // Written last, because a larger meta box reaches into the place of the bytes after it, which
    // have been moved away by now.
    if (!writeAll(descriptor, plan.newMeta.constData(), plan.newMeta.size(), plan.layout.meta.start))
        return writeFailure();
    return std::nullopt;
}

} // namespace pondlark::HEIFOrientation
