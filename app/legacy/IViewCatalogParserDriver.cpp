// The entry into the parser: the file read into one buffer, the record estimate, and the parse,
// which reads by the "CELL" index, else by a scan, else from the header path alone.
#include "legacy/IViewCatalogParser.h"

#include "database/CatalogPackageError.h"
#include "database/CatalogPathProbe.h"
#include "legacy/LegacyCatalogFileSize.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace pondlark {

namespace {

// Puts a parse's stop in place for the length of one call.
class StopScope {
public:
    // The slot's old token is moved out before the new one goes in, so scopes can nest. The slot
    // is shared by all steps of one parser, so two calls on the same object must not overlap in
    // time.
    StopScope(std::stop_token &slot, std::stop_token stop) : slot_(slot), previous_(std::move(slot))
    {
        slot_ = std::move(stop);
    }
    // Runs on a throw as well, so a cancelled or failed parse does not leave its stop behind for
    // the next call.
    ~StopScope() { slot_ = std::move(previous_); }
    // A copy would put the old token back a second time, so copying is ruled out.
    StopScope(const StopScope &) = delete;
    StopScope &operator=(const StopScope &) = delete;

private:
    std::stop_token &slot_;
    std::stop_token previous_;
};

} // namespace

// A record with a 4 KB thumbnail, a path of forty characters and two datasets takes 5.4 KB of the
// file (measured on the bench's catalogs). A million records of 16 KiB, three times that to leave
// room for larger thumbnails, is 16 GiB: no catalog this reader serves is larger.
const std::int64_t IViewCatalogParser::maximumFileSize = std::int64_t(16) << 30;

IViewCatalogParser::IViewCatalogParser(QByteArray data, std::optional<std::int64_t> inlineThumbnailLimit)
    : steps_(std::move(data), inlineThumbnailLimit)
{
}

// Refuses a file in steps of rising cost: access, opening, header, size, and only then the read of
// the whole file. Failures come as CatalogPackageError, std::system_error or the parser's own
// error, depending on the step.
IViewCatalogParser IViewCatalogParser::fromFile(const QUrl &url, std::optional<std::int64_t> inlineThumbnailLimit)
{
    const QString path = url.toLocalFile();
    const std::filesystem::path location(path.toStdString());
    const CatalogPathProbe probe = CatalogPathProbe::probe(location);
    if (probe.isAccessDenied())
        throw CatalogPackageError::accessDenied(location);
    // Cleared first, so that a code found after a failed open comes from that open and not from an
    // earlier call.
    errno = 0;
    std::optional<RegularFile> file = RegularFile::open(path);
    if (!file) {
        // Saved at once, before another call can change errno. What the probe found takes
        // precedence over it, and EINVAL stands in when open left no code, since a system_error
        // with code 0 would read as success.
        int code = errno;
        if (probe.probeCase == CatalogPathProbe::Case::missing)
            code = ENOENT;
        else if (probe.probeCase == CatalogPathProbe::Case::directory)
            code = EISDIR;
        else if (code == 0)
            code = EINVAL;
        throw std::system_error(code, std::generic_category(), "The iView catalog could not be read");
    }
    const auto readFailed = [] {
        return std::system_error(EIO, std::generic_category(), "The iView catalog could not be read");
    };
    // A file of another kind, or an empty one as large as a disk, ends here on its first bytes.
    const std::optional<QByteArray> header = file->read(0, detail::IViewCatalogParserSteps::headerSize);
    if (!header)
        throw readFailed();
    detail::IViewCatalogParserSteps::checkHeader(*header);
    // Must stay before the full read, which takes the whole file into memory.
    LegacyCatalogFileSize::refuseLargerThan(path, file->size(), maximumFileSize);
    std::optional<QByteArray> bytes = file->read(0, file->size());
    if (!bytes)
        throw readFailed();
    return IViewCatalogParser(std::move(*bytes), inlineThumbnailLimit);
}

// Counts index rows without reading any record, so parse can return fewer when it drops rows. No
// value means that there is no trailer or no usable index, not that the catalog is empty.
std::optional<std::int64_t> detail::IViewCatalogParserSteps::estimatedRecordCount(std::stop_token stop) const
{
    const StopScope scope(stop_, std::move(stop));
    throwIfCancelled();
    readVersion();
    const std::optional<Trailer> trailer = trailerChunks();
    if (!trailer)
        return std::nullopt;
    const std::vector<CellRow> rows = cellRows(trailer->markerOffset, trailer->chunks);
    // cellRows can come back empty because of a stop, so this check goes before the test for empty
    // rows.
    throwIfCancelled();
    if (rows.empty())
        return std::nullopt;
    return static_cast<std::int64_t>(rows.size());
}

// Tries the index, then the scan, then the header path, and takes the first that yields something.
// A wrong version throws before any of them. Steps that end early on a stop return short results,
// so each is followed by a check that throws before its result is used.
IViewCatalogParseResult detail::IViewCatalogParserSteps::parse(const Progress &progress, std::stop_token stop) const
{
    const StopScope scope(stop_, std::move(stop));
    throwIfCancelled();
    readVersion();
    Diagnostics diagnostics;
    const std::optional<Trailer> trailer = trailerChunks();
    throwIfCancelled();

    if (trailer) {
        const std::vector<CellRow> rows = cellRows(trailer->markerOffset, trailer->chunks);
        // One row is enough to settle on the index. Even if every row is then dropped, the scan is
        // not tried.
        if (!rows.empty())
            return readCellRecords(rows, trailer->markerOffset, trailer->chunks, std::move(diagnostics), progress);
    }

    IViewCatalogParseResult result;
    result.records = scanRecords(diagnostics, std::nullopt, progress);
    throwIfCancelled();
    if (!result.records.empty()) {
        result.diagnostics = std::move(diagnostics);
        return result;
    }

    // Byte 8 holds the length of the first path and the text follows from byte 9. A length of 20
    // puts the path in bytes 9 to 28 and the first field at 29. Zero, or a path that runs past the
    // end of the file, is an error.
    const std::int64_t length = byteAt(8);
    if (length == 0 || size() < 9 + length)
        throw IViewCatalogParserError::invalidFirstPathLength(length);
    IViewCatalogRecord current;
    applyHFSPath(lenientUTF8Text(slice(9, 9 + length)), current);
    const std::vector<JPEGCandidate> jpegs = jpegCandidates(bytes_);
    // Counts the JPEG streams already given to a record. The first goes to the record of the
    // header path, and the index is passed on so that it is not given out twice.
    std::size_t jpegIndex = 0;
    if (!jpegs.empty()) {
        current.embeddedThumbnail = slice(jpegs.front().startOffset, jpegs.front().endOffset).toByteArray();
        jpegIndex = 1;
    }
    readHeaderRecordFields(9 + length, current, result.records, jpegs, jpegIndex, diagnostics);
    // The record still open when the walk ends has not been stored yet. It is left out if it is
    // empty or the list is full.
    if (!current.isEmpty() && result.records.size() < maximumRecords)
        result.records.push_back(std::move(current));
    throwIfCancelled();
    if (progress)
        progress({static_cast<std::int64_t>(result.records.size()), std::nullopt});
    result.diagnostics = std::move(diagnostics);
    return result;
}

// Walks fields laid out as zero, tag, zero, length, payload. The bytes 00 02 00 05 are tag 2 with
// five payload bytes, and the next field is looked for 9 bytes further on. Record and list are
// changed in place, so what was read before an early return is kept.
void detail::IViewCatalogParserSteps::readHeaderRecordFields(std::int64_t from, IViewCatalogRecord &record,
                                                std::vector<IViewCatalogRecord> &records,
                                                const std::vector<JPEGCandidate> &jpegs, std::size_t &jpegIndex,
                                                Diagnostics &diagnostics) const
{
    std::int64_t checkpoint = from;
    for (std::int64_t p = from; p + 4 <= size();) {
        // Polls for a stop about once per 4096 bytes rather than at every byte.
        if (p >= checkpoint) {
            if (isCancelled())
                return;
            checkpoint = p + 4096;
        }
        // Not a field start, so the walk moves on by one byte until the pattern fits again.
        if (byteAt(p) != 0 || byteAt(p + 2) != 0) {
            ++p;
            continue;
        }
        const std::uint8_t tag = byteAt(p + 1);
        const std::int64_t payloadEnd = p + 4 + byteAt(p + 3);
        // A field cut off by the end of the file ends the walk, so the slice below stays inside
        // the buffer.
        if (payloadEnd > size())
            return;
        // With the list full, the walk stops here, and parse then leaves the open record out too.
        if (tag == 2 && records.size() >= maximumRecords && !record.isEmpty()) {
            addDiagnostic(diagnostics, p, tooManyRecordsNote());
            return;
        }
        applyHeaderModeField(tag, slice(p + 4, payloadEnd), record, records, jpegs, jpegIndex);
        p = payloadEnd;
    }
}

} // namespace pondlark
