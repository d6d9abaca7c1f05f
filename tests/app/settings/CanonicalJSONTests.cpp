// The canonical form is exact to the byte, because signatures cover it.
#include "settings/CanonicalJSON.h"

#include "platform/SHA256.h"
#include "records/CatalogJSON.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

std::variant<QByteArray, CanonicalJSON::EncodingError> canonical(const char *json)
{
    return CanonicalJSON::encode(parseCatalogJSON(json));
}

TEST(CanonicalJSON, WritesOneExactFormWhateverTheInputSpacingAndOrder)
{
    const std::vector<std::pair<const char *, QByteArray>> cases{
        {R"({"b": 1, "a": [true, null]})", R"({"a":[true,null],"b":1})"},
        {"{\n \"a\" :[ true ,null ],\t\"b\":1 }", R"({"a":[true,null],"b":1})"},
        {R"({"ab": 0, "a": 0, "B": 0})", R"({"B":0,"a":0,"ab":0})"},
        {R"([{}])", "[{}]"},
        {R"("")", R"("")"},
        {R"([-42, 0, true, false])", "[-42,0,true,false]"},
        {R"("tab\tquote\"slash/back\\")", R"("tab\tquote\"slash/back\\")"},
        {"\"\\u00e9\"", R"("\u00e9")"},
        {"\"\\ud83d\\ude00\"", R"("\ud83d\ude00")"},
        {"\"\\u007f\\u0001\\b\\f\\n\\r\"", R"("\u007f\u0001\b\f\n\r")"},
        // A key beyond the Basic Multilingual Plane starts with a high surrogate, which sorts
        // before U+E000 and above, unlike in UTF-8 byte order.
        {"{\"\\uffff\": 1, \"\\ud83d\\ude00\": 2}", R"({"\ud83d\ude00":2,"\uffff":1})"},
    };
    for (const auto &[input, expected] : cases) {
        const auto result = canonical(input);
        ASSERT_TRUE(std::holds_alternative<QByteArray>(result)) << input;
        EXPECT_EQ(std::get<QByteArray>(result), expected) << input;
    }
}

TEST(CanonicalJSON, RefusesNonIntegerNumbersAtAnyDepth)
{
    for (const char *input : {"1.5", R"({"a": [1, {"b": 2.25}]})"}) {
        const auto result = canonical(input);
        ASSERT_TRUE(std::holds_alternative<CanonicalJSON::EncodingError>(result)) << input;
        EXPECT_TRUE(std::get<CanonicalJSON::EncodingError>(result).unsupportedValue.startsWith(
            QStringLiteral("non-integer number ")))
            << input;
    }
    // Beyond signed 64 bits is no integer either.
    EXPECT_TRUE(std::holds_alternative<CanonicalJSON::EncodingError>(canonical("9223372036854775808")));
    EXPECT_EQ(std::get<QByteArray>(canonical("-9223372036854775808")), "-9223372036854775808");
}

TEST(CanonicalJSON, DigestTextIsSixtyFourLowerCaseDigits)
{
    const QString text = sha256Hex(QByteArrayView("Pondlark"));
    EXPECT_EQ(text.size(), 64);
    EXPECT_EQ(text, text.toLower());
}

} // namespace
} // namespace pondlark
