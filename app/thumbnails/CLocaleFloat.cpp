// from_chars reads decimals, inf and nan as strtof does in the C locale, whatever the user's locale,
// and to the same correctly rounded value. What strtof also reads is handled around it: a leading
// "+", the "0x" of a hexadecimal float (from_chars takes the digits alone), and a value beyond the
// float's range, which from_chars leaves unset where strtof rounds it to infinity or to zero.
#include "thumbnails/CLocaleFloat.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace pondlark {

namespace {

bool isHexadecimalDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// For a number from_chars found beyond the float's range: whether it is too large rather than too
// small. Its size is known well enough from where its first nonzero digit stands and its exponent,
// since everything out of range is above 2^128 or below 2^-149.
bool isTooLarge(std::string_view number, bool hexadecimal)
{
    const char exponentMark = hexadecimal ? 'p' : 'e';
    std::int64_t digitsBeforePoint = 0;
    std::int64_t zerosAfterPoint = 0;
    bool pastPoint = false;
    bool significant = false;
    std::size_t index = 0;
    for (; index < number.size(); ++index) {
        const char c = number[index];
        if ((c | 0x20) == exponentMark)
            break;
        if (c == '.') {
            pastPoint = true;
        } else if (!pastPoint) {
            significant = significant || c != '0';
            digitsBeforePoint += significant ? 1 : 0;
        } else if (digitsBeforePoint == 0 && !significant) {
            if (c == '0')
                ++zerosAfterPoint;
            else
                significant = true;
        }
    }
    // The power of the base that the first nonzero digit stands for.
    std::int64_t order = digitsBeforePoint > 0 ? digitsBeforePoint - 1 : -zerosAfterPoint - 1;
    if (hexadecimal)
        order *= 4;
    std::int64_t exponent = 0;
    if (index < number.size()) {
        bool negativeExponent = false;
        std::size_t digit = index + 1;
        if (digit < number.size() && (number[digit] == '+' || number[digit] == '-'))
            negativeExponent = number[digit++] == '-';
        constexpr std::int64_t saturated = std::int64_t(1) << 40;
        for (; digit < number.size(); ++digit)
            exponent = std::min(exponent * 10 + (number[digit] - '0'), saturated);
        if (negativeExponent)
            exponent = -exponent;
    }
    return order + exponent >= 0;
}

} // namespace

std::optional<float> parseCLocaleFloat(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A second sign would pass from_chars, which reads its own "-". Leading spaces and NULs it refuses.
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    std::chars_format format = std::chars_format::general;
    if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        // strtof reads "0x" followed by anything else as the 0 alone, which leaves text unread.
        if (text.empty() || !(isHexadecimalDigit(text.front()) || text.front() == '.'))
            return std::nullopt;
        format = std::chars_format::hex;
    }
    float value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value, format);
    if (stop != text.data() + text.size())
        return std::nullopt;
    if (error == std::errc::result_out_of_range)
        value = isTooLarge(text, format == std::chars_format::hex) ? std::numeric_limits<float>::infinity()
                                                                   : 0.0f;
    else if (error != std::errc())
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace pondlark
