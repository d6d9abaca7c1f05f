// Catalogs without a usable index: the bytes are walked once, and paths (which open or select a
// record), JPEG streams (the current record's thumbnail) and dataset blocks (its fields) are
// recognised wherever they stand.
#include "legacy/IViewCatalogParser.h"

#include "legacy/IViewDatasetTextOracle.h"

#include <QStringDecoder>

#include <unordered_map>

namespace pondlark {

namespace {

// Covers the control characters, the space and DEL.
bool isASCIITrimmed(std::uint8_t byte)
{
    return byte <= 0x20 || byte == 0x7F;
}

bool isASCIILetterOrDigit(std::uint8_t byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
}

// Whether the non-ASCII byte at i can belong to a character that trimming removes: the Mac OS
// Roman no-break space, or a UTF-8 sequence of such a character that starts (forward) or ends
// (backward) at i.
bool mayBeTrimmedNonASCII(QByteArrayView text, qsizetype i, bool forward)
{
    const auto at = [&](qsizetype k) { return static_cast<std::uint8_t>(text[k]); };
    // This byte alone is enough, even where the text may be UTF-8: the answer is only "maybe", and
    // the full decoding decides.
    if (at(i) == 0xCA)
        return true;
    // Going backward, i is the last byte of a sequence, so at most three continuation bytes
    // (10xxxxxx) are stepped over to reach its first.
    qsizetype lead = i;
    if (!forward)
        while (lead > 0 && i - lead < 3 && (at(lead) & 0xC0) == 0x80)
            --lead;
    // Stateless, so an incomplete sequence from one trial length is not carried into the next.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    for (qsizetype length = 2; length <= 4; ++length) {
        if (forward ? i + length > text.size() : lead + length != i + 1)
            continue;
        const QString character = decoder.decode(text.sliced(forward ? i : lead, length));
        if (decoder.hasError() || character.isEmpty())
            continue;
        // Two UTF-16 units are a surrogate pair and are joined into one character before the test.
        const char32_t scalar = character.size() == 2 ? QChar::surrogateToUcs4(character[0], character[1])
                                                      : character[0].unicode();
        if (character.size() <= 2 && detail::IViewCatalogParserSteps::isTrimmedScalar(scalar))
            return true;
    }
    return false;
}

} // namespace

// A cheap test on the raw bytes ahead of decodePathText and isPlausibleHFSPathCandidate. False has
// to mean that those would refuse the text as well; true only means that decoding is worthwhile.
// Tightening either of them needs no change here, but loosening them does.
bool detail::IViewCatalogParserSteps::mayBePlausiblePathBytes(QByteArrayView text)
{
    const auto at = [&](qsizetype i) { return static_cast<std::uint8_t>(text[i]); };
    const qsizetype n = text.size();
    // Three parts need two colons, which read as the one byte in either encoding.
    const qsizetype firstColon = text.indexOf(':');
    if (firstColon < 0 || text.indexOf(':', firstColon + 1) < 0)
        return false;
    // The first part's first character: past what trimming takes and the colons of empty parts.
    qsizetype i = 0;
    while (i < n && isASCIITrimmed(at(i)))
        ++i;
    // If trimming may remove this character, the first part cannot be judged from here and only
    // the ending is tested. Any other non-ASCII start cannot be the required ASCII letter or
    // digit.
    if (i < n && at(i) >= 0x80 && !mayBeTrimmedNonASCII(text, i, true))
        return false;
    if (i < n && at(i) < 0x80) {
        while (i < n && at(i) == ':')
            ++i;
        if (i == n || !isASCIILetterOrDigit(at(i)))
            return false;
    }
    // The last part's media extension, before what trimming takes and trailing colons.
    qsizetype j = n - 1;
    while (j >= 0 && isASCIITrimmed(at(j)))
        --j;
    if (j < 0)
        return false;
    // What precedes a character that may be trimmed is not examined; the decoded text settles it.
    if (at(j) >= 0x80)
        return mayBeTrimmedNonASCII(text, j, false);
    while (j >= 0 && at(j) == ':')
        --j;
    if (j < 0 || at(j) >= 0x80)
        return false;
    for (const QString &extension : mediaExtensions()) {
        const qsizetype length = extension.size();
        // j is the last byte of the name: in "a:b:c.jpg" it is 8, and for "jpg" the dot must be at
        // 8 - 3 = 5.
        if (j - length < 0 || at(j - length) != '.')
            continue;
        bool same = true;
        for (qsizetype k = 0; k < length && same; ++k) {
            const std::uint8_t byte = at(j - length + 1 + k);
            // Capitals are lowered by adding 32, which suffices because the extensions compared
            // are plain ASCII.
            same = (byte >= 'A' && byte <= 'Z' ? byte + 32 : byte) == extension[k].unicode();
        }
        if (same)
            return true;
    }
    return false;
}

// The byte at this offset is read as a length: 20 at offset 100 makes the text run from 101 up to
// 121. A path is returned only if a non-text byte precedes it, its text is plausible and
// hasRecordContext agrees; plausible texts failing the first or last test are only noted.
std::optional<detail::IViewCatalogParserSteps::PathCandidate> detail::IViewCatalogParserSteps::hfsPathCandidate(std::int64_t at,
                                                                                    Diagnostics &diagnostics) const
{
    if (at < 0 || at >= size())
        return std::nullopt;
    const std::int64_t length = byteAt(at);
    const std::int64_t end = at + 1 + length;
    if (length < 12 || length > 240 || end > size())
        return std::nullopt;
    const QByteArrayView raw = slice(at + 1, end);
    if (followsNonTextByte(at)) {
        if (!mayBePlausiblePathBytes(raw))
            return std::nullopt;
        const std::optional<QString> text = decodePathText(raw);
        if (!text || !isPlausibleHFSPathCandidate(*text))
            return std::nullopt;
        if (hasRecordContext(at, end, *text))
            return PathCandidate{at, end, *text};
        addDiagnostic(diagnostics, at, QStringLiteral("Rejected HFS path candidate without record context: ") + *text);
        return std::nullopt;
    }
    // Nothing is accepted here. The decoding serves only the note, so it is left out once the
    // notes are full; scanRecords skips such bytes on the same condition.
    if (diagnostics.size() < maximumDiagnostics && mayBePlausiblePathBytes(raw))
        if (const std::optional<QString> text = decodePathText(raw); text && isPlausibleHFSPathCandidate(*text))
            addDiagnostic(diagnostics, at, QStringLiteral("Rejected HFS path candidate inside printable text: ") + *text);
    return std::nullopt;
}

std::vector<IViewCatalogRecord> detail::IViewCatalogParserSteps::scanRecords(Diagnostics &diagnostics,
                                                                std::optional<std::int64_t> estimatedRecords,
                                                                const Progress &progress) const
{
    std::vector<IViewCatalogRecord> records;
    // Maps a normalised path to its position in records, so a path met again selects its existing
    // record.
    std::unordered_map<QString, std::size_t> index;
    // A position and not a pointer, since push_back may move the records. It is empty before the
    // first path and after a path that got no record.
    std::optional<std::size_t> current;
    std::int64_t checkpoint = 8;
    std::int64_t lastReported = 0;
    EndMarkerMemo endMarkers;
    DatasetTextOracle oracle(bytes_, size());
    bool full = false;

    const auto recordFor = [&](const QString &key, std::int64_t startOffset) -> std::optional<std::size_t> {
        // Composed and decomposed spellings of one path share a record; the record itself keeps
        // the spelling first met.
        const QString normalized = key.normalized(QString::NormalizationForm_C);
        if (const auto found = index.find(normalized); found != index.end())
            return found->second;
        // Tested after the lookup, so known paths can still be selected once the limit is reached.
        // The flag keeps the note from being repeated.
        if (records.size() >= maximumRecords) {
            if (!full)
                addDiagnostic(diagnostics, startOffset, tooManyRecordsNote());
            full = true;
            return std::nullopt;
        }
        IViewCatalogRecord record;
        record.catalogOffset = startOffset;
        applyHFSPath(key, record);
        records.push_back(std::move(record));
        index.emplace(normalized, records.size() - 1);
        const auto count = static_cast<std::int64_t>(records.size());
        // Reports the first record, the expected total and otherwise steps of at least 100: after
        // 1 comes 101, unless the total falls between.
        if (progress && !isCancelled() &&
            (count == 1 || (estimatedRecords && *estimatedRecords == count) || count - lastReported >= 100)) {
            progress({count, estimatedRecords});
            lastReported = count;
        }
        return records.size() - 1;
    };

    std::int64_t p = 8;
    while (p < size()) {
        if (p >= checkpoint) {
            // Tested once per 4096 bytes or more, as a jump may pass the mark. Cancelling returns
            // the records found so far, without a final progress report.
            if (isCancelled())
                return records;
            checkpoint = p + 4096;
        }
        const std::uint8_t byte = byteAt(p);
        // Most bytes start none of the three: no length of a path (or one behind printable text
        // once the notes are full), no JPEG and no dataset mark.
        const bool mayStartPath = byte >= 12 && byte <= 240 &&
                                  (diagnostics.size() < maximumDiagnostics || followsNonTextByte(p));
        if (!mayStartPath && byte != 0xFF && byte != 0x1D) {
            ++p;
            continue;
        }
        if (byte == 0xFF)
            if (const std::optional<ByteRange> jpeg = jpegCandidate(p, size(), &endMarkers)) {
                // The first thumbnail of a record stays. Even without a current record the JPEG is
                // skipped whole below, so that its bytes are not taken for paths or datasets.
                if (current) {
                    IViewCatalogRecord &record = records[*current];
                    if (!record.embeddedThumbnail && !record.embeddedThumbnailRange)
                        attachEmbeddedThumbnail(*jpeg, record);
                }
                p = jpeg->upperBound;
                continue;
            }
        // Without a current record a dataset has no owner and is not read. 0x1D is also a possible
        // path length, 29, so a byte that yields no dataset still goes on to the path test.
        if (current && p + 5 <= size() && byteAt(p) == 0x1D && byteAt(p + 1) == 0x02 && isDatasetNumber(byteAt(p + 2))) {
            const int number = byteAt(p + 2);
            const std::int64_t length = readUInt16BE(slice(p + 3, p + 5));
            const std::int64_t payloadEnd = p + 5 + length;
            if (length >= 1 && length <= 4096 && payloadEnd <= size()) {
                const QByteArrayView payload = slice(p + 5, payloadEnd);
                if (number == 10) {
                    records[*current].labelIndex = decodeDatasetDigit(payload);
                    p = payloadEnd;
                    continue;
                }
                if (oracle.decodes(p + 5, payloadEnd))
                    if (const std::optional<QString> text = decodeDatasetText(payload)) {
                        applyDataset(number, *text, records[*current]);
                        p = payloadEnd;
                        continue;
                    }
            }
        }
        if (const std::optional<PathCandidate> candidate = mayStartPath ? hfsPathCandidate(p, diagnostics) : std::nullopt) {
            const std::optional<std::size_t> chosen = recordFor(candidate->text, p);
            // The fields are read ahead, but the scan resumes right behind the path, so thumbnails
            // and datasets within these 512 bytes are still found.
            if (chosen)
                readFieldsNearPath(candidate->end, std::min(candidate->end + 512, size()), records[*chosen], diagnostics);
            // Cleared if the limit refused the path, so that what follows is not credited to the
            // record before it.
            current = chosen;
            p = candidate->end;
            continue;
        }
        ++p;
    }
    // Gives the final count, which the steps of 100 may have missed.
    if (progress && !isCancelled() && !records.empty())
        progress({static_cast<std::int64_t>(records.size()), estimatedRecords});
    return records;
}

} // namespace pondlark
