// Catalogs with a "CELL" index: one record per row, its area up to the next row's offset, with
// the rating and colour label of the row's cell word; then one spelling per volume and the
// vocabulary terms.
#include "legacy/IViewCatalogParser.h"

#include <algorithm>

namespace pondlark {

// Cuts the "CELL" payload into rows of 12 bytes, three big-endian numbers each. A tail shorter
// than 12 bytes is ignored, so a payload of 30 bytes gives two rows. No such chunk gives no rows.
std::vector<detail::IViewCatalogParserSteps::CellRow> detail::IViewCatalogParserSteps::cellRows(std::int64_t,
                                                                    const std::vector<TrailerChunk> &chunks) const
{
    std::vector<CellRow> rows;
    const std::optional<ByteRange> payload = trailerChunkPayload(QStringLiteral("CELL"), chunks);
    if (!payload)
        return rows;
    rows.reserve(static_cast<std::size_t>((payload->upperBound - payload->lowerBound) / 12));
    for (std::int64_t row = payload->lowerBound; row + 12 <= payload->upperBound; row += 12) {
        // A stop returns the rows read so far, which look like a full index, so callers check for
        // cancellation before they trust the result.
        if (isCancelled())
            return rows;
        rows.push_back({readUInt32BE(slice(row, row + 4)), readUInt32BE(slice(row + 4, row + 8)),
                        readUInt32BE(slice(row + 8, row + 12))});
    }
    return rows;
}

void detail::IViewCatalogParserSteps::sortCellRowsByOffset(std::vector<CellRow> &rows)
{
    // Stable, so rows with the same offset keep their order in the file. With offsets 100, 100 and
    // 300 the first row has an empty area and is dropped, and the second gets 100 to 300.
    std::stable_sort(rows.begin(), rows.end(), [](const CellRow &a, const CellRow &b) { return a.offset < b.offset; });
}

IViewCatalogParseResult detail::IViewCatalogParserSteps::readCellRecords(const std::vector<CellRow> &rows, std::int64_t markerOffset,
                                                            const std::vector<TrailerChunk> &chunks,
                                                            Diagnostics diagnostics, const Progress &progress) const
{
    throwIfCancelled();
    std::vector<CellRow> sorted = rows;
    sortCellRowsByOffset(sorted);
    IViewCatalogParseResult result;
    result.records.reserve(std::min(sorted.size(), maximumRecords));
    const auto rowCount = static_cast<std::int64_t>(sorted.size());
    std::int64_t lastReported = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        throwIfCancelled();
        const CellRow &row = sorted[i];
        const std::int64_t start = row.offset;
        // Only after the sort is the next row's offset the end of this record. The last record
        // ends at the trailer marker.
        const std::int64_t end = i + 1 < sorted.size() ? sorted[i + 1].offset : markerOffset;
        // The first 8 bytes hold the header with its version, so no record can start there. A bad
        // row costs a diagnostic, not the whole parse.
        if (start < 8 || start >= end || end > size()) {
            addDiagnostic(diagnostics, start,
                          QStringLiteral("CELL row for item ") + QString::number(row.itemID) +
                              QStringLiteral(" points outside the record area"));
            continue;
        }
        if (result.records.size() >= maximumRecords) {
            addDiagnostic(diagnostics, start, tooManyRecordsNote());
            break;
        }
        IViewCatalogRecord record = readRecord(start, end, diagnostics);
        record.catalogOffset = start;
        record.catalogItemID = row.itemID;
        record.catalogCellWord = row.cellWord;
        // The top four bits are the stars and the next four the label: 0x35000000 gives rating 3
        // and label 5. With 0xF2000000 the stars are 15, out of range, so the rating stays as
        // readRecord left it, while label 2 is taken.
        const std::uint32_t stars = row.cellWord >> 28;
        const std::uint32_t label = (row.cellWord >> 24) & 0xF;
        if (stars >= 1 && stars <= 5)
            record.rating = stars;
        if (label >= 1 && label <= 9)
            record.labelIndex = label;
        result.records.push_back(std::move(record));
        const auto count = static_cast<std::int64_t>(result.records.size());
        // Reports come at the first record, then after every 100 more, and at the full row count:
        // 1, 101, 201 and 250 for 250 rows. The count is of records kept, the total of rows.
        if (progress && (count == 1 || count == rowCount || count - lastReported >= 100)) {
            progress({count, rowCount});
            lastReported = count;
        }
    }
    throwIfCancelled();
    // Runs after the loop because one spelling per volume can be settled only with all records at
    // hand.
    result.volumeNames = unifyVolumeNames(result.records);
    if (const std::optional<ByteRange> payload = trailerChunkPayload(QStringLiteral("CMRS"), chunks))
        result.vocabularies = applyVocabularies(slice(payload->lowerBound, payload->upperBound), result.records);
    throwIfCancelled();
    result.diagnostics = std::move(diagnostics);
    return result;
}

} // namespace pondlark
