#include "legacy/IViewDatasetTextOracle.h"

#include "platform/MacOSRoman.h"

#include <array>

namespace pondlark {

namespace {

// A window holds twice the payload asked about (and a little at the least), so that payloads
// that overlap refill it only once it moved on by half: a constant of work per byte however
// densely heads lie, and little for the short payloads of real records.
constexpr std::int64_t smallestWindow = 256;

struct RomanByte {
    bool kept = false;
    bool disallowed = false;
};

const std::array<RomanByte, 256> &romanBytes()
{
    static const std::array<RomanByte, 256> table = [] {
        std::array<RomanByte, 256> bytes{};
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const char32_t scalar = decodeMacOSRoman(QByteArrayView(&byte, 1)).front().unicode();
            bytes[b] = {!detail::IViewCatalogParserSteps::isTrimmedScalar(scalar),
                        detail::IViewCatalogParserSteps::isDisallowedControlScalar(scalar)};
        }
        return bytes;
    }();
    return table;
}

bool isContinuation(std::uint8_t byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at i, and its scalar; 0 when none starts there.
int utf8Sequence(QByteArrayView bytes, std::int64_t i, std::int64_t end, char32_t &scalar)
{
    const auto at = [&](std::int64_t k) { return static_cast<std::uint8_t>(bytes[k]); };
    const std::uint8_t lead = at(i);
    if (lead < 0x80) {
        scalar = lead;
        return 1;
    }
    int length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > end)
        return 0;
    const std::uint8_t second = at(i + 1);
    if (second < low || second > high)
        return 0;
    char32_t value = lead & (0xFF >> (length + 1));
    value = (value << 6) | (second & 0x3F);
    for (int k = 2; k < length; ++k) {
        if (!isContinuation(at(i + k)))
            return 0;
        value = (value << 6) | (at(i + k) & 0x3F);
    }
    scalar = value;
    return length;
}

} // namespace

void detail::IViewCatalogParserSteps::DatasetTextOracle::fill(std::int64_t start, std::int64_t end)
{
    base_ = start;
    end_ = std::min(limit_, start + std::max(smallestWindow, 2 * (end - start)));
    const auto m = static_cast<std::int32_t>(end_ - base_);
    const auto n = static_cast<std::size_t>(m);
    // Every entry is written below; only the ends past the window are set here.
    for (std::vector<std::int32_t> *forward : {&romanKeptNext_, &romanBadNext_, &utf8ValidEnd_, &utf8KeptNext_, &utf8BadNext_}) {
        forward->resize(n + 1);
        (*forward)[n] = m;
    }
    romanKeptPrevious_.resize(n);
    utf8KeptPrevious_.resize(n);
    keptStart_.resize(n);
    const auto &roman = romanBytes();
    std::vector<std::uint8_t> &keptStart = keptStart_;
    for (std::int32_t r = m - 1; r >= 0; --r) {
        const auto i = static_cast<std::size_t>(r);
        const auto byte = static_cast<std::uint8_t>(bytes_[base_ + r]);
        romanKeptNext_[i] = roman[byte].kept ? r : romanKeptNext_[i + 1];
        romanBadNext_[i] = roman[byte].disallowed ? r : romanBadNext_[i + 1];
        char32_t scalar = 0;
        const int length = utf8Sequence(bytes_, base_ + r, end_, scalar);
        utf8ValidEnd_[i] = length > 0 ? utf8ValidEnd_[i + static_cast<std::size_t>(length)] : r;
        // An ASCII byte reads the same in both encodings.
        const bool kept = length > 0 && (scalar < 0x80 ? roman[scalar].kept : !detail::IViewCatalogParserSteps::isTrimmedScalar(scalar));
        const bool bad = length > 0 && (scalar < 0x80 ? roman[scalar].disallowed
                                                      : detail::IViewCatalogParserSteps::isDisallowedControlScalar(scalar));
        keptStart[i] = kept;
        utf8KeptNext_[i] = kept ? r : utf8KeptNext_[i + 1];
        utf8BadNext_[i] = bad ? r : utf8BadNext_[i + 1];
    }
    for (std::int32_t r = 0; r < m; ++r) {
        const auto i = static_cast<std::size_t>(r);
        const auto byte = static_cast<std::uint8_t>(bytes_[base_ + r]);
        const std::int32_t before = r > 0 ? romanKeptPrevious_[i - 1] : -1;
        romanKeptPrevious_[i] = roman[byte].kept ? r : before;
        const std::int32_t utf8Before = r > 0 ? utf8KeptPrevious_[i - 1] : -1;
        utf8KeptPrevious_[i] = keptStart[i] ? r : utf8Before;
    }
}

bool detail::IViewCatalogParserSteps::DatasetTextOracle::decodes(std::int64_t start, std::int64_t end)
{
    if (end <= start)
        return false;
    if (start < base_ || end > end_)
        fill(start, end);
    const auto a = static_cast<std::size_t>(start - base_);
    const auto e = static_cast<std::size_t>(end - base_);
    // UTF-8: valid from start to end, something left after trimming, no disallowed control
    // between the first and the last character kept.
    const auto validEnd = static_cast<std::size_t>(utf8ValidEnd_[a]);
    const bool valid = validEnd >= e && (validEnd == e || !isContinuation(static_cast<std::uint8_t>(bytes_[end])));
    if (valid) {
        const auto first = static_cast<std::size_t>(utf8KeptNext_[a]);
        if (first < e) {
            const auto last = static_cast<std::int64_t>(utf8KeptPrevious_[e - 1]);
            if (utf8BadNext_[first] > last)
                return true;
        }
    }
    // Mac OS Roman: every byte reads, so only trimming and controls decide.
    const auto first = static_cast<std::size_t>(romanKeptNext_[a]);
    if (first >= e)
        return false;
    const auto last = static_cast<std::int64_t>(romanKeptPrevious_[e - 1]);
    return romanBadNext_[first] > last;
}

} // namespace pondlark
