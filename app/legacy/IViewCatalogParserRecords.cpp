// One record area of an indexed catalog, read whole: header path, short name, fixed block,
// thumbnail, tagged fields with their path copies, and the dataset blocks behind them.
#include "legacy/IViewCatalogParser.h"

#include "items/BrowserText.h"
#include "legacy/IViewDatasetTextOracle.h"

namespace pondlark {

namespace {

// The head of a creation date field, tag 16 with an eight-byte payload. The length is given
// because the bytes contain zeros, at which a plain C string would end.
const QByteArrayView tlvStartMarker("\x00\x10\x00\x08", 4);

} // namespace

// Same layout as looseFieldHeader, but the length must also suit the tag and tags not listed are
// refused. This lets readRecordTLVFields search byte by byte for the next field with fewer false
// hits.
std::optional<detail::IViewCatalogParserSteps::FieldHeader> detail::IViewCatalogParserSteps::strictFieldHeader(std::int64_t position,
                                                                                   std::int64_t limit) const
{
    limit = std::min(limit, size());
    if (position < 0 || position + 4 > limit || byteAt(position) != 0 || byteAt(position + 2) != 0)
        return std::nullopt;
    const std::uint8_t tag = byteAt(position + 1);
    const std::int64_t length = byteAt(position + 3);
    const std::int64_t payloadEnd = position + 4 + length;
    if (payloadEnd > limit)
        return std::nullopt;
    bool fits = false;
    switch (tag) {
    case 1:
        fits = length >= 1;
        break;
    case 2:
    case 18:
        fits = length >= 2;
        break;
    case 14:
    case 15:
        // The payload is a two-byte count of UTF-16 units followed by the units: a count of 5
        // needs 2 * 5 + 2 = 12 bytes. The test for at least two bytes comes first so that the
        // count can be read.
        fits = length >= 2 && length == 2 * std::int64_t(readUInt16BE(slice(position + 4, payloadEnd))) + 2;
        break;
    case 16:
    case 17:
        fits = length == 4 || length == 8;
        break;
    case 19:
        fits = length == 1;
        break;
    case 20:
        // The exact length is what lets readRecordTLVFields take two four-byte numbers without
        // testing the size again.
        fits = length == 8;
        break;
    case 21:
        fits = length == 2;
        break;
    default:
        break;
    }
    if (!fits)
        return std::nullopt;
    return FieldHeader{tag, position + 4, payloadEnd};
}

// Block offsets are relative to start. The steps depend on each other: the thumbnail bounds the
// field walk, the walk or the thumbnail tells where the datasets begin, and the names are settled
// last. An empty or negative range gives an empty record.
IViewCatalogRecord detail::IViewCatalogParserSteps::readRecord(std::int64_t start, std::int64_t end, Diagnostics &diagnostics) const
{
    IViewCatalogRecord record;
    end = std::min(end, size());
    const std::int64_t n = end - start;
    if (start < 0 || n <= 0)
        return record;

    const std::int64_t headerLength = byteAt(start);
    std::int64_t a = start + 1;
    // A zero length, or one running past the record, is passed over without a note, and the search
    // position stays right behind the length byte.
    if (headerLength > 0 && start + 1 + headerLength <= end) {
        const std::optional<QString> text = decodePathText(slice(start + 1, start + 1 + headerLength));
        if (text && looksLikeHFSPath(*text))
            applyHFSPath(*text, record);
        else
            addDiagnostic(diagnostics, start,
                          QStringLiteral("Record header path is not readable; falling back to TLV copies"));
        // Moved past the path bytes even if they could not be read, so that they are not searched
        // for a thumbnail or fields.
        a = start + 1 + headerLength;
    }

    std::optional<QString> shortName;
    // 258 bytes are the least that hold the length byte at 256 and one character behind it.
    if (n >= 258) {
        const std::int64_t length = byteAt(start + 256);
        if (length >= 1 && length <= 63 && start + 257 + length <= end)
            if (const std::optional<QString> text = decodePathText(slice(start + 257, start + 257 + length));
                text && isPlausibleShortName(*text, false))
                shortName = text;
    }

    if (n >= 368) {
        // The numbers further on are used only if bytes 320 to 331 are all zero and bytes 332 to
        // 335 are all printable ASCII; a single mismatch leaves size and dimensions unset.
        bool counts = true;
        for (std::int64_t i = 320; i < 332 && counts; ++i)
            counts = byteAt(start + i) == 0;
        for (std::int64_t i = 332; i < 336 && counts; ++i)
            counts = byteAt(start + i) >= 32 && byteAt(start + i) <= 126;
        if (counts) {
            const std::int64_t fileSize = readUInt32BE(slice(start + 352, start + 356));
            const std::int64_t width = readUInt32BE(slice(start + 356, start + 360));
            const std::int64_t height = readUInt32BE(slice(start + 360, start + 364));
            // Zero leaves the size unset instead of recording an empty file.
            if (fileSize != 0)
                record.fileSizeBytes = fileSize;
            // Both sides must be within 1 to 200000 or neither is taken; 4000 by 0 sets nothing,
            // and a tag 20 field can then still supply the pair.
            if (width >= 1 && width <= 200000 && height >= 1 && height <= 200000) {
                record.width = width;
                record.height = height;
            }
        }
    }

    std::optional<ByteRange> thumbnail;
    // Leaves at least five bytes from offset 1238 on. If no JPEG starts exactly there, the first
    // one behind the header path is taken.
    if (n >= 1243) {
        thumbnail = jpegCandidate(start + 1238, end);
        if (!thumbnail)
            thumbnail = firstJPEGCandidate(a, end);
    }
    // The field walk ends where the JPEG begins, so image bytes are not read as fields.
    const std::int64_t fieldLimit = thumbnail ? thumbnail->lowerBound : end;

    // Without a marker the walk starts right behind the header path and has to find the first
    // field by itself.
    std::int64_t walkStart = a;
    const std::int64_t s = std::max(start + 320, a);
    if (s < fieldLimit)
        if (const std::optional<std::int64_t> marker = find(tlvStartMarker, s, fieldLimit))
            walkStart = *marker;
    const RecordTLVFields fields = readRecordTLVFields(walkStart, fieldLimit, start, record, diagnostics);

    std::int64_t datasetStart = fields.end;
    if (thumbnail) {
        attachEmbeddedThumbnail(*thumbnail, record);
        // With a thumbnail, datasets are looked for only behind it; otherwise they are looked for
        // from the end of the last field.
        datasetStart = thumbnail->upperBound;
    }
    readDatasets(datasetStart, end, record);
    // Has to come after the field walk, which may have set the HFS path from a tag 2 copy; that
    // decides whether names are repaired or filled in.
    applyTLVFields(fields, shortName, record);
    return record;
}

// Dates, flags and dimensions go straight into the record, while the names are gathered for
// applyTLVFields to weigh once all are known. A path copy is applied at once if the header gave no
// path.
detail::IViewCatalogParserSteps::RecordTLVFields detail::IViewCatalogParserSteps::readRecordTLVFields(std::int64_t walkStart, std::int64_t limit,
                                                                          std::int64_t recordStart,
                                                                          IViewCatalogRecord &record,
                                                                          Diagnostics &diagnostics) const
{
    RecordTLVFields fields;
    // If no field is read, the dataset search begins at the start of the walk.
    fields.end = walkStart;
    limit = std::min(limit, size());
    if (limit < walkStart + 4)
        return fields;
    const QString recordAt = QString::number(recordStart);
    bool resynchronizationReported = false;
    bool posixCopyAccepted = false;
    std::int64_t p = walkStart;
    while (p + 4 <= limit) {
        const std::optional<FieldHeader> head = strictFieldHeader(p, limit);
        if (!head) {
            std::int64_t q = p + 1;
            while (q + 4 <= limit && !strictFieldHeader(q, limit))
                ++q;
            // No further field fits, and fields.end stays behind the last good one.
            if (q + 4 > limit)
                break;
            // Skipping at the very start is normal, since the walk may begin ahead of the first
            // field. Later gaps are noted once per record.
            if (p != walkStart && !resynchronizationReported) {
                addDiagnostic(diagnostics, p,
                              QStringLiteral("Resynchronized malformed iView field inside record at ") + recordAt);
                resynchronizationReported = true;
            }
            p = q;
            continue;
        }
        const QByteArrayView payload = slice(head->payloadStart, head->payloadEnd);
        // Dates and flags read as in every mode; the rest by this mode's rules.
        const bool common = applyDateOrFlagsField(head->tag, payload, record);
        // Zero matches no case, so a field already handled goes to default and still reaches the
        // advance below.
        switch (common ? 0 : head->tag) {
        case 2: {
            const std::optional<QString> text = decodePathText(payload);
            if (!text || !looksLikeHFSPath(*text)) {
                addDiagnostic(diagnostics, head->payloadStart,
                              QStringLiteral("Corrupt TLV path copy in record at ") + recordAt +
                                  QStringLiteral("; using the header path"));
                break;
            }
            fields.pathCopy = text;
            if (!record.hfsPath) {
                applyHFSPath(*text, record);
            } else if (record.volumeName) {
                // Only the volumes are compared, ignoring case. A difference is noted but the
                // header path stays in force.
                const QString copyVolume = splitHFSPath(*text).first.value_or(QString());
                if (!equalIgnoringCase(copyVolume, *record.volumeName))
                    addDiagnostic(diagnostics, head->payloadStart,
                                  QStringLiteral("Stale TLV path copy on volume '") + copyVolume +
                                      QStringLiteral("'; header volume '") + *record.volumeName +
                                      QStringLiteral("' is canonical"));
            }
            break;
        }
        case 14:
            if (const std::optional<QString> name = decodeCountedUTF16BE(payload);
                name && !name->isEmpty() && scalarCount(*name) <= 512 && !name->contains(u'/') &&
                !name->contains(u':') && !containsControlOrReplacement(*name))
                fields.fullFilename = name;
            break;
        case 15:
            if (const std::optional<QString> name = decodeCountedUTF16BE(payload);
                name && !name->isEmpty() && name->front().unicode() < 128 && name->front().isLetterOrNumber() &&
                !containsNonPrintableASCII(*name))
                fields.volumeName = name;
            break;
        case 18:
            // The first plausible copy is kept; a corrupt one is noted and does not keep a later
            // one from being accepted.
            if (!posixCopyAccepted) {
                const QString text = lenientUTF8Text(payload);
                QString slashless = text;
                // isPlausibleShortName refuses slashes, so it is given a copy with underscores.
                // The length is unchanged, and the 512-character limit therefore covers the whole
                // path; the stored text keeps its slashes.
                slashless.replace(u'/', u'_');
                if (isPlausibleShortName(slashless, true)) {
                    fields.posixPath = text;
                    posixCopyAccepted = true;
                } else {
                    addDiagnostic(diagnostics, head->payloadStart,
                                  QStringLiteral("Corrupt TLV POSIX path copy in record at ") + recordAt);
                }
            }
            break;
        case 20:
            // Dimensions from the fixed block take precedence over the field.
            if (!record.width) {
                record.width = readUInt32BE(payload.first(4));
                record.height = readUInt32BE(payload.sliced(4, 4));
            }
            break;
        default:
            break;
        }
        // Fields start at even distances here: a five-byte payload ending at 25 puts the next head
        // at 26. The near-path walk has no such padding.
        p = head->payloadEnd + (head->payloadEnd - head->payloadStart) % 2;
        fields.end = p;
        // The flags field closes the list, so whatever follows is left to the dataset search.
        if (head->tag == 21)
            break;
    }
    return fields;
}

// A block is 1D 02, a number, a two-byte big-endian length and the payload. Anything that does not
// fit moves the search on by one byte only, so a mark inside a refused block is still found.
void detail::IViewCatalogParserSteps::readDatasets(std::int64_t start, std::int64_t limit, IViewCatalogRecord &record) const
{
    limit = std::min(limit, size());
    DatasetTextOracle oracle(bytes_, limit);
    std::int64_t p = std::max<std::int64_t>(start, 0);
    while (p + 5 <= limit) {
        if (byteAt(p) != 0x1D || byteAt(p + 1) != 0x02 || !isDatasetNumber(byteAt(p + 2))) {
            ++p;
            continue;
        }
        const int number = byteAt(p + 2);
        const std::int64_t length = readUInt16BE(slice(p + 3, p + 5));
        const std::int64_t payloadEnd = p + 5 + length;
        if (length < 1 || length > 4096 || payloadEnd > limit) {
            ++p;
            continue;
        }
        const QByteArrayView payload = slice(p + 5, payloadEnd);
        if (number == 10) {
            // Block 10 is taken as a digit without asking the oracle, and the search moves on past
            // it whatever the digit decodes to.
            record.labelIndex = decodeDatasetDigit(payload);
        } else {
            if (!oracle.decodes(p + 5, payloadEnd)) {
                ++p;
                continue;
            }
            const std::optional<QString> text = decodeDatasetText(payload);
            if (!text) {
                ++p;
                continue;
            }
            applyDataset(number, *text, record);
        }
        // An accepted payload is skipped whole, so a mark within its text does not start another
        // block.
        p = payloadEnd;
    }
}

} // namespace pondlark
