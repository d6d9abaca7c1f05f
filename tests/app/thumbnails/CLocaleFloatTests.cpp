// Floats of model files: what the C library reads in the C locale, the whole text or nothing, and
// its value; signs, hexadecimal forms and values beyond the float's range included.
#include "thumbnails/CLocaleFloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace pondlark {
namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();

TEST(CLocaleFloat, ReadsTheWholeTextAsTheCLibraryDoes)
{
    // An empty expected value means the text is refused as a whole, never read up to its first bad
    // character.
    struct Case {
        std::string_view text;
        std::optional<float> expected;
    };
    // Too large a value reads as infinity and too small a one as zero; neither is refused.
    // Hexadecimal forms scale by powers of two: -0X1.8P1 is -(1.5 × 2) = -3. Leading blanks, which
    // strtof would skip, are refused. The last case gives its length so that the zero byte stays
    // part of the text.
    const Case cases[] = {
        {"1.5", 1.5f},
        {"+1.5", 1.5f},
        {"-1.5", -1.5f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"1e3", 1000.0f},
        {"+1E-2", 0.01f},
        {"0x1p1", 2.0f},
        {"-0X1.8P1", -3.0f},
        {"+0x.8", 0.5f},
        {"0x1", 1.0f},
        {"inf", infinity},
        {"-Infinity", -infinity},
        {"1e39", infinity},
        {"-1e39", -infinity},
        {"0x1p200", infinity},
        {"100000000000000000000000000000000000000000e-1", infinity},
        {"1e-50", 0.0f},
        {"0.000000000000000000000000000000000000000000000000001e-5", 0.0f},
        {"0x1p-200", 0.0f},
        {"1e-45", 1.4e-45f},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"-+1", std::nullopt},
        {"--1", std::nullopt},
        {" 1", std::nullopt},
        {"\t1", std::nullopt},
        {"1 ", std::nullopt},
        {"+ 1", std::nullopt},
        {".", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"1,5", std::nullopt},
        {"0x", std::nullopt},
        {"0x.", std::nullopt},
        {"0xp1", std::nullopt},
        {"0x-1", std::nullopt},
        {"0xinf", std::nullopt},
        {"0x 1", std::nullopt},
        {"0x1p", std::nullopt},
        {"infin", std::nullopt},
        {"nan(", std::nullopt},
        {std::string_view("1\0", 2), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const std::optional<float> read = parseCLocaleFloat(c.text);
        // The assertion leaves the test on a mismatch, so below a read value there is always an
        // expected one to compare with.
        ASSERT_EQ(read.has_value(), c.expected.has_value());
        if (read) {
            EXPECT_EQ(*read, *c.expected);
            // Zero and minus zero compare equal, so the sign needs a check of its own.
            EXPECT_EQ(std::signbit(*read), std::signbit(*c.expected));
        }
    }
    EXPECT_TRUE(std::signbit(*parseCLocaleFloat("-0")));
    // The value underflows to zero but keeps its minus sign.
    EXPECT_TRUE(std::signbit(*parseCLocaleFloat("-1e-50")));
    // NaN equals nothing, itself included, so it cannot stand in the table above. A refused text
    // becomes 0 here and fails the check.
    for (const std::string_view nan : {"nan", "NaN", "+nan", "nan()", "nan(12_ab)"})
        EXPECT_TRUE(std::isnan(parseCLocaleFloat(nan).value_or(0))) << nan;
    EXPECT_TRUE(std::signbit(*parseCLocaleFloat("-nan")));
}

} // namespace
} // namespace pondlark
