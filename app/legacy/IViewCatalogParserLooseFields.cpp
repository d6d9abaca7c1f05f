// Reading records without an index: whether a path found by the scan stands in a record rather
// than in free text, the fields behind an accepted path, and the fields of header mode.
#include "legacy/IViewCatalogParser.h"

namespace pondlark {

namespace {

// Counted in bytes from the end of the path text and cut at the end of the catalog. scanRecords
// passes the same distance to readFieldsNearPath, so a change to one calls for a change to the
// other.
constexpr std::int64_t nearPathWindow = 512;

bool isLooseTag(std::uint8_t tag)
{
    return tag == 2 || (tag >= 14 && tag <= 21);
}

// Width comes first, then height, four big-endian bytes each: 00 00 0F A0 00 00 0B B8 gives 4000
// by 3000. A shorter payload clears both values, even those an earlier field had set.
void applyWidthAndHeight(QByteArrayView payload, IViewCatalogRecord &record)
{
    if (payload.size() >= 8) {
        record.width = detail::IViewCatalogParserSteps::readUInt32BE(payload.first(4));
        record.height = detail::IViewCatalogParserSteps::readUInt32BE(payload.sliced(4, 4));
    } else {
        record.width.reset();
        record.height.reset();
    }
}

// "/Photos/a.jpg/" becomes "Photos/a.jpg". A text of slashes alone becomes empty, because the
// second loop stops where the first one ended.
QString withoutOuterSlashes(QString text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u'/')
        ++begin;
    while (end > begin && text[end - 1] == u'/')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

// True means that the tag was one of these three, whatever the payload decoded to.
// readRecordTLVFields calls this as well, so a change here also reaches indexed records.
bool detail::IViewCatalogParserSteps::applyDateOrFlagsField(std::uint8_t tag, QByteArrayView payload, IViewCatalogRecord &record)
{
    switch (tag) {
    case 16:
        record.createdAt = decodeFieldDate(payload);
        return true;
    case 17:
        record.modifiedAt = decodeFieldDate(payload);
        return true;
    case 21:
        record.flags = payload.toByteArray();
        return true;
    default:
        return false;
    }
}

// The fields the near-path walk and header mode read alike; tags 2 and 19 change nothing here.
void detail::IViewCatalogParserSteps::applyLooseField(std::uint8_t tag, QByteArrayView payload, IViewCatalogRecord &record)
{
    if (applyDateOrFlagsField(tag, payload, record))
        return;
    switch (tag) {
    case 14:
        applyFilenameField(payload, record);
        break;
    case 15:
        applyVolumeNameField(payload, record);
        break;
    case 18:
        applyPOSIXPath(lenientUTF8Text(payload), record);
        break;
    case 20:
        applyWidthAndHeight(payload, record);
        break;
    default:
        break;
    }
}

// A length byte right behind printable ASCII may just be a character of running text, so
// hfsPathCandidate accepts no path there. Offset 8, where the scan begins, passes whatever stands
// before it. An offset equal to size() is allowed, since only the byte before it is read.
bool detail::IViewCatalogParserSteps::followsNonTextByte(std::int64_t offset) const
{
    if (offset == 8)
        return true;
    if (offset <= 0 || offset > size())
        return false;
    const std::uint8_t before = byteAt(offset - 1);
    return before < 32 || before > 126;
}

// A field is 00, tag, 00, length, payload. With 00 14 00 08 at position 100 the tag is 20 and the
// payload runs from 104 up to, but not including, 112. Length 0 is accepted; the length is not
// checked against the tag as strictFieldHeader does.
std::optional<detail::IViewCatalogParserSteps::FieldHeader> detail::IViewCatalogParserSteps::looseFieldHeader(std::int64_t position,
                                                                                  std::int64_t limit) const
{
    limit = std::min(limit, size());
    if (position < 0 || position + 4 > limit || byteAt(position) != 0 || byteAt(position + 2) != 0)
        return std::nullopt;
    const std::uint8_t tag = byteAt(position + 1);
    const std::int64_t payloadEnd = position + 4 + byteAt(position + 3);
    if (!isLooseTag(tag) || payloadEnd > limit)
        return std::nullopt;
    return FieldHeader{tag, position + 4, payloadEnd};
}

bool detail::IViewCatalogParserSteps::hasRecordContext(std::int64_t offset, std::int64_t textEnd, const QString &text) const
{
    if (offset == 8)
        return true;
    const std::int64_t windowEnd = std::min(textEnd + nearPathWindow, size());
    // One head directly behind the text is enough, whichever loose tag it has, as long as its
    // payload ends inside the window.
    if (looseFieldHeader(textEnd, windowEnd))
        return true;
    return hasMatchingPOSIXCopy(textEnd, windowEnd, text);
}

bool detail::IViewCatalogParserSteps::hasMatchingPOSIXCopy(std::int64_t start, std::int64_t limit, const QString &text) const
{
    limit = std::min(limit, size());
    // No tag-18 head in the window, no copy: most candidates end here without a walk.
    if (!find(QByteArrayView("\x00\x12\x00", 3), std::max<std::int64_t>(start, 0), limit))
        return false;
    // The volume is left out of the comparison: "Disk:Photos:a.jpg" matches a copy reading
    // "/Photos/a.jpg". Case must agree.
    const QString want = withoutOuterSlashes(splitHFSPath(text).second);
    for (std::int64_t p = std::max<std::int64_t>(start, 0); p + 4 <= limit;) {
        const std::optional<FieldHeader> head = looseFieldHeader(p, limit);
        if (!head) {
            ++p;
            continue;
        }
        if (head->tag == 18 && withoutOuterSlashes(lenientUTF8Text(slice(head->payloadStart, head->payloadEnd))) == want)
            return true;
        // Jumping over the whole payload keeps bytes inside one field from being taken for the
        // head of another.
        p = head->payloadEnd;
    }
    return false;
}

// The head must fit below searchLimit, its payload only below payloadLimit. readFieldsNearPath
// passes p + 16 for the first, so the next head may start at most 12 bytes further on while its
// payload may reach the end of the window.
std::optional<std::int64_t> detail::IViewCatalogParserSteps::resynchronizeLooseField(std::int64_t position, std::int64_t searchLimit,
                                                                        std::int64_t payloadLimit) const
{
    searchLimit = std::min(searchLimit, size());
    payloadLimit = std::min(payloadLimit, size());
    for (std::int64_t q = position + 1; q + 4 <= searchLimit; ++q) {
        if (byteAt(q) != 0 || byteAt(q + 2) != 0)
            continue;
        const std::uint8_t tag = byteAt(q + 1);
        if (isLooseTag(tag) && q + 4 + byteAt(q + 3) <= payloadLimit)
            return q;
    }
    return std::nullopt;
}

void detail::IViewCatalogParserSteps::readFieldsNearPath(std::int64_t start, std::int64_t limit, IViewCatalogRecord &record,
                                            Diagnostics &diagnostics) const
{
    limit = std::min(limit, size());
    std::int64_t p = start;
    while (p + 4 <= limit) {
        const std::optional<FieldHeader> head = looseFieldHeader(p, limit);
        if (!head) {
            const std::optional<std::int64_t> next = resynchronizeLooseField(p, std::min(limit, p + 16), limit);
            // Too wide a gap ends the walk without a note; the fields applied so far stay in the
            // record.
            if (!next)
                return;
            addDiagnostic(diagnostics, p, QStringLiteral("Resynchronized malformed iView field near accepted path"));
            p = *next;
            continue;
        }
        applyLooseField(head->tag, slice(head->payloadStart, head->payloadEnd), record);
        p = head->payloadEnd;
    }
}

void detail::IViewCatalogParserSteps::applyHeaderModeField(std::uint8_t tag, QByteArrayView payload, IViewCatalogRecord &current,
                                              std::vector<IViewCatalogRecord> &records,
                                              const std::vector<JPEGCandidate> &jpegs, std::size_t &jpegIndex) const
{
    switch (tag) {
    case 2:
        // A path field closes the record before it. The last record is not pushed here: it is
        // still in current when the fields run out.
        if (!current.isEmpty()) {
            records.push_back(std::move(current));
            // The move leaves the old contents unspecified, so current is replaced before anything
            // is written to it.
            current = IViewCatalogRecord::empty();
            if (jpegIndex < jpegs.size()) {
                // The next unused JPEG goes to the record that begins here, not to the one just
                // stored.
                const JPEGCandidate &jpeg = jpegs[jpegIndex++];
                current.embeddedThumbnail = slice(jpeg.startOffset, jpeg.endOffset).toByteArray();
            }
        }
        applyHFSPath(lenientUTF8Text(payload), current);
        break;
    default:
        applyLooseField(tag, payload, current);
        break;
    }
}

} // namespace pondlark
