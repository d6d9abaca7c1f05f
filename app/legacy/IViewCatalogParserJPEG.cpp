// Thumbnails kept as whole JPEG streams inside the catalog, told only by their start and end
// markers. The end search remembers where the next end marker lies, so that a file of start
// markers without ends is read once, not once per start.
#include "legacy/IViewCatalogParser.h"

#include <cstring>

namespace pondlark {

namespace {

constexpr std::int64_t checkpointBytes = 4096;

// Reads three bytes without a check, so the caller must make sure that at + 2 lies inside the run.
bool isStartMarker(QByteArrayView bytes, std::int64_t at)
{
    return static_cast<std::uint8_t>(bytes[at]) == 0xFF && static_cast<std::uint8_t>(bytes[at + 1]) == 0xD8 &&
           static_cast<std::uint8_t>(bytes[at + 2]) == 0xFF;
}

// Finds the first FF D9 at or after from that lies wholly before limit. A stop also gives no
// value, so callers must rule out cancellation before they take that as "no end marker".
std::optional<std::int64_t> endMarkerIn(QByteArrayView bytes, std::int64_t from, std::int64_t limit,
                                        detail::IViewCatalogParserSteps::EndMarkerMemo *memo, const std::stop_token &stop)
{
    // The memo answers if the limit is the same and the new start lies between the old start and
    // what was found. After a search from 3 that found 500, a start at 200 gets 500 without
    // reading, while 501 needs a new search. It holds offsets only, so one memo must serve one
    // buffer.
    if (memo && memo->limit == limit && memo->searchedFrom >= 0 && from >= memo->searchedFrom &&
        (memo->found < 0 || memo->found >= from)) {
        if (memo->found < 0)
            return std::nullopt;
        return memo->found;
    }
    std::int64_t found = -1;
    const char *base = bytes.data();
    for (std::int64_t q = from; q + 1 < limit;) {
        if (stop.stop_requested())
            return std::nullopt;
        // Ends at limit - 1, so that a hit always has a following byte to test.
        const std::int64_t chunkEnd = std::min(limit - 1, q + checkpointBytes);
        const void *hit = std::memchr(base + q, 0xFF, static_cast<std::size_t>(chunkEnd - q));
        if (!hit) {
            q = chunkEnd;
            continue;
        }
        const std::int64_t t = static_cast<const char *>(hit) - base;
        if (static_cast<std::uint8_t>(base[t + 1]) == 0xD9) {
            found = t;
            break;
        }
        // Moves on by one byte only: in FF FF D9 the second FF is the one that starts the marker.
        q = t + 1;
    }
    // A search cut short by cancellation tells nothing of what lies further.
    if (memo && !stop.stop_requested())
        *memo = {from, found, limit};
    if (found < 0)
        return std::nullopt;
    return found;
}

} // namespace

std::optional<std::int64_t> detail::IViewCatalogParserSteps::endMarker(std::int64_t from, std::int64_t limit,
                                                          EndMarkerMemo *memo) const
{
    return endMarkerIn(bytes_, from, limit, memo, stop_);
}

// Lists streams from front to back with offsets relative to the run, the end offset being just
// past the end marker. A stop gives an empty list, which looks like a run without thumbnails, so
// callers check for cancellation.
std::vector<detail::IViewCatalogParserSteps::JPEGCandidate> detail::IViewCatalogParserSteps::jpegCandidates(QByteArrayView run) const
{
    std::vector<JPEGCandidate> candidates;
    const std::int64_t n = run.size();
    if (n < 4)
        return candidates;
    const char *base = run.data();
    EndMarkerMemo memo;
    for (std::int64_t s = 0; s < n - 2;) {
        if (isCancelled())
            return {};
        const std::int64_t chunkEnd = std::min(n - 2, s + checkpointBytes);
        // Searches only up to n - 2, so the three-byte test that follows stays in bounds.
        const void *hit = std::memchr(base + s, 0xFF, static_cast<std::size_t>(chunkEnd - s));
        if (!hit) {
            s = chunkEnd;
            continue;
        }
        s = static_cast<const char *>(hit) - base;
        if (!isStartMarker(run, s)) {
            ++s;
            continue;
        }
        const std::optional<std::int64_t> end = endMarkerIn(run, s + 3, n, &memo, stop_);
        // Must come before the test for a missing end, because a stopped search also returns no
        // value.
        if (isCancelled())
            return {};
        if (!end) {
            // No end marker is left after this start, so none of the later starts has one either.
            break;
        }
        candidates.push_back({s, *end + 2});
        s = *end + 3;
    }
    return candidates;
}

// Copies each stream out, so the results do not depend on the life of the run.
std::vector<QByteArray> detail::IViewCatalogParserSteps::embeddedJPEGs(QByteArrayView run) const
{
    std::vector<QByteArray> streams;
    for (const JPEGCandidate &candidate : jpegCandidates(run))
        streams.push_back(run.sliced(candidate.startOffset, candidate.endOffset - candidate.startOffset).toByteArray());
    return streams;
}

// Tests one known offset instead of searching for a start. The limit is cut to the file size, and
// at least five bytes must fit: three of the start marker and two of the end marker.
std::optional<detail::IViewCatalogParserSteps::ByteRange> detail::IViewCatalogParserSteps::jpegCandidate(std::int64_t at,
                                                                             std::optional<std::int64_t> limit,
                                                                             EndMarkerMemo *memo) const
{
    const std::int64_t end = std::min(limit.value_or(size()), size());
    if (at < 0 || at >= end - 2 || !isStartMarker(bytes_, at) || at + 3 >= end - 1)
        return std::nullopt;
    const std::optional<std::int64_t> marker = endMarker(at + 3, end, memo);
    if (!marker)
        return std::nullopt;
    return ByteRange{at, *marker + 2};
}

std::optional<detail::IViewCatalogParserSteps::ByteRange> detail::IViewCatalogParserSteps::firstJPEGCandidate(std::int64_t start,
                                                                                  std::int64_t limit) const
{
    limit = std::min(limit, size());
    for (std::int64_t i = std::max<std::int64_t>(start, 0); i + 3 <= limit;) {
        // The length leaves two bytes after the last place searched, enough for the whole start
        // marker.
        const void *hit = std::memchr(bytes_.data() + i, 0xFF, static_cast<std::size_t>(limit - 2 - i));
        if (!hit)
            return std::nullopt;
        i = static_cast<const char *>(hit) - bytes_.data();
        // The first start marker decides, even if it has no end: an end marker behind a later
        // start would have been found from this one too.
        if (isStartMarker(bytes_, i))
            return jpegCandidate(i, limit);
        ++i;
    }
    return std::nullopt;
}

// The range is always recorded, so the thumbnail can be found in the file even when its bytes are
// not copied. With a limit of 5000, a stream of 5000 bytes is copied and one of 5001 is not. No
// limit means that every stream is copied.
void detail::IViewCatalogParserSteps::attachEmbeddedThumbnail(const ByteRange &range, IViewCatalogRecord &record) const
{
    record.embeddedThumbnailRange = range;
    const std::int64_t length = range.upperBound - range.lowerBound;
    if (inlineThumbnailLimit_ && *inlineThumbnailLimit_ < length)
        return;
    record.embeddedThumbnail = slice(range.lowerBound, range.upperBound).toByteArray();
}

} // namespace pondlark
