// The catalog JSON parser: which texts it accepts, what it makes of them and how it refuses the rest.
#include "records/CatalogJSON.h"
#include "support/CatalogPrinters.h"

#include <gtest/gtest.h>

#include <string>

namespace pondlark {
namespace {

using namespace std::string_literals;

constexpr const char *invalid = "The given data was not valid JSON.";
constexpr const char *outOfRange = "Parsed JSON number does not fit in Decimal.";

struct ParseCase {
    std::string text;
    std::string expected; // the compact output of the parsed value, or the refusal's description
};

// Parses and writes back compactly, or gives the description of the refusal.
template <class Parse> std::string outcome(Parse &&parse, const std::string &text)
{
    try {
        return serializeCatalogJSON(parse(text), false);
    } catch (const CatalogDecodingError &error) {
        EXPECT_EQ(error.errorCase(), CatalogDecodingError::Case::dataCorrupted);
        EXPECT_TRUE(error.codingPath().empty());
        return error.debugDescription();
    }
}

const ParseCase parseCases[] = {
    // Every kind of value, at the root and nested.
    {"{}", "{}"},
    {"[]", "[]"},
    {" \t\r\n[1, 2 ]\n ", "[1,2]"},
    {R"({"b":[true,false,null],"a":{"c":"d"}})", R"({"a":{"c":"d"},"b":[true,false,null]})"},
    {R"("text")", R"("text")"},
    {"5", "5"},
    {"-0", "0"},
    {"-0.0e-5", "0"},
    {"true", "true"},
    {"false", "false"},
    {"null", "null"},
    {" null ", "null"},
    // Numbers keep their decimal value, whatever their written form.
    {"[1.50,1E+2,-1.5e-3,1e0,10e-1]", "[1.5,100,-0.0015,1,1]"},
    {"[18446744073709551615,-9223372036854775809]", "[18446744073709551615,-9223372036854775809]"},
    {"[123456789012345678901234567890]", "[123456789012345678901234567890]"},
    {"[1e-128,5e164]", "[1e-128,5e164]"},
    // Strings: escapes, surrogate pairs and UTF-8 pass through as text.
    {R"(["\"\\\/\b\f\n\r\t","\u00e9\ud83d\ude00","é"])", "[\"\\\"\\\\/\\b\\f\\n\\r\\t\",\"é😀\",\"é\"]"},
    {R"({"":""})", R"({"":""})"},
    {R"({"a":1,"a":2})", R"({"a":2})"},
    {"\xEF\xBB\xBF{\"a\":1}", R"({"a":1})"},
    {"\xEF\xBB\xBF 7", "7"},

    // Not JSON at all, or not all JSON.
    {"", invalid},
    {" ", invalid},
    {"\xEF\xBB\xBF", invalid},
    {"\xEF\xBB{}", invalid},
    {"\xEF\xBB\xBF\xEF\xBB\xBF{}", invalid},
    {"[1]]", invalid},
    {"1],[2", invalid},
    {"[1][2]", invalid},
    {"1 2", invalid},
    {"{\"a\":1}x", invalid},
    {"[1]\0"s, invalid},
    {"[1,]", invalid},
    {"[,1]", invalid},
    {"[1,,2]", invalid},
    {"[1 2]", invalid},
    {"{\"a\":1,}", invalid},
    {"{\"a\" 1}", invalid},
    {"{\"a\":}", invalid},
    {"{a:1}", invalid},
    {"{1:1}", invalid},
    {"['a']", invalid},
    {"[", invalid},
    {"{\"a\":[1}", invalid},
    {"]", invalid},
    // Numbers outside the grammar.
    {"01", invalid},
    {"[-01]", invalid},
    {"[1.]", invalid},
    {"[.5]", invalid},
    {"[1e]", invalid},
    {"[1e+]", invalid},
    {"[+1]", invalid},
    {"[-]", invalid},
    {"[0x10]", invalid},
    {"[NaN]", invalid},
    {"[Infinity]", invalid},
    {"[1true]", invalid},
    {"[1\"a\"]", invalid},
    // Atoms must be whole.
    {"[tru]", invalid},
    {"[truex]", invalid},
    {"nul", invalid},
    {"[nulll]", invalid},
    {"[False]", invalid},
    // Strings must be closed, escaped where they must be, and valid UTF-8.
    {"\"a", invalid},
    {R"(["\x"])", invalid},
    {R"(["\u12"])", invalid},
    {R"(["\ud800"])", invalid},
    {R"(["\ud800x"])", invalid},
    {R"(["\udc00"])", invalid},
    {"[\"a\tb\"]", invalid},
    {"[\"a\x01\"]", invalid},
    {"[\"a\0\"]"s, invalid},
    {"[\"\xff\"]", invalid},
    {"[\"\xC3\"]", invalid},
    {"[\"\xED\xA0\x80\"]", invalid},
    // A number a double cannot hold was never JSON to the catalog; other numbers outside the
    // decimal range are refused as such.
    {"[1e400]", invalid},
    {"-1e400", invalid},
    {"[1e-400]", outOfRange},
    {"[1e200]", outOfRange},
    {"[123456789012345678901234567890123456789]", outOfRange},
    {"[1e-129]", outOfRange},
};

TEST(CatalogJSONParser, AcceptsExactlyStrictJSON)
{
    for (const ParseCase &c : parseCases)
        EXPECT_EQ(outcome(parseCatalogJSON, c.text), c.expected) << testing::PrintToString(c.text);
}

TEST(CatalogJSONParser, LargeTextsAndRepeatedParsesGiveTheSameValues)
{
    std::string large = "[";
    for (int i = 0; i < 200000; ++i)
        large += R"({"k":"value \u00e9","n":-12.5e3},)";
    large += "null]";
    const CatalogJSONValue value = parseCatalogJSON(large);
    ASSERT_EQ(value.asArray()->size(), 200001u);
    EXPECT_EQ(value.asArray()->front(), parseCatalogJSON(R"({"n":-12500,"k":"value é"})"));
    // The thread's parser is reused: a small text after a large one and after a refusal.
    EXPECT_THROW(parseCatalogJSON("[1,"), CatalogDecodingError);
    EXPECT_EQ(parseCatalogJSON("[2]"), parseCatalogJSON(" [ 2 ] "));
}

} // namespace
} // namespace pondlark
