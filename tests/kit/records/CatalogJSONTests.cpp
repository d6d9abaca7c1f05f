// The catalog JSON coder: exact decimals, sorted compact output, strict typed reads.
#include "records/CatalogISO8601.h"
#include "records/CatalogJSON.h"
#include "support/CatalogPrinters.h"

#include <cmath>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

TEST(CatalogJSON, NumbersKeepTheirDecimalValue)
{
    const CatalogJSONValue value =
        parseCatalogJSON(R"({"a":1.50,"b":12345678901234567890123456789012345678,"c":-0.0001,"d":1e3})");
    const auto &object = *value.asObject();
    EXPECT_EQ(object.at("a"), CatalogJSONValue::number(*CatalogDecimal::fromText("1.5")));
    EXPECT_EQ(object.at("a").asNumber()->text(), "1.5");
    EXPECT_EQ(object.at("b").asNumber()->text(), "12345678901234567890123456789012345678");
    EXPECT_EQ(object.at("c").asNumber()->text(), "-0.0001");
    // The exponent form must also convert to a whole number: 1e3 is 1000, although it was not
    // written as an integer.
    EXPECT_EQ(*object.at("d").asNumber()->toInt64(), 1000);
    EXPECT_EQ(CatalogDecimal::fromText("1"), CatalogDecimal::fromText("1.0"));
    // Equality looks at the kind of value before its content, so the number 1 is not true and the
    // number 0 is not null.
    EXPECT_NE(CatalogJSONValue::number(CatalogDecimal::fromInteger(1)), CatalogJSONValue::boolean(true));
    EXPECT_NE(CatalogJSONValue::number(CatalogDecimal::fromInteger(0)), CatalogJSONValue::null());
}

TEST(CatalogJSON, NumbersBeyondTheDecimalRangeFailTheParse)
{
    // Only the exception type counts here: a number that is too large, one with too many digits
    // and a text that stops early all raise the same one.
    EXPECT_THROW(parseCatalogJSON("[1e400]"), CatalogDecodingError);
    EXPECT_THROW(parseCatalogJSON("[123456789012345678901234567890123456789]"), CatalogDecodingError);
    EXPECT_THROW(parseCatalogJSON("{"), CatalogDecodingError);
    // The lower edge of the range: 1e-128 is still held, while the parser's own cases refuse
    // 1e-129.
    EXPECT_NO_THROW(parseCatalogJSON("[1e-128]"));
}

TEST(CatalogJSON, ExponentsAreReadInFull)
{
    // A million-digit exponent once lost all but its first digits and this read as 1.
    const std::string tenToTheHundredThousand = "1" + std::string(100000, '0');
    // The value is 10^100000 times 10^-1000000, which is 10^-900000 and far below the range, so it
    // must be refused and not rounded to zero or cut to 1.
    EXPECT_THROW(parseCatalogJSON("[" + tenToTheHundredThousand + "e-1000000]"), CatalogDecodingError);
    // Digits and exponent cancel to exactly 1. The range therefore has to be judged on the
    // combined value, since neither the digit count nor the exponent alone would fit.
    EXPECT_EQ(parseCatalogJSON("[" + tenToTheHundredThousand + "e-100000]"), parseCatalogJSON("[1]"));
    EXPECT_EQ(parseCatalogJSON("[1" + std::string(50, '0') + "e-50]"), parseCatalogJSON("[1]"));
    // fromText reports a number it cannot hold with an empty optional, where the parser throws.
    EXPECT_EQ(CatalogDecimal::fromText("1e-1000000"), std::nullopt);
    EXPECT_EQ(CatalogDecimal::fromText("1e99999999999999999999999"), std::nullopt);
    // Zero stays zero under any exponent, so the exponent that ruled out 1 on the previous line is
    // accepted here.
    EXPECT_EQ(CatalogDecimal::fromText("0e99999999999999999999999"), CatalogDecimal::fromInteger(0));
    EXPECT_EQ(CatalogDecimal::fromText("5e-128")->text(), "5e-128");
    try {
        parseCatalogJSON("{\"a\":1e-1000000}");
        // Without this the test would pass silently if the parser accepted the text, because the
        // checks sit in the handler.
        FAIL();
    } catch (const CatalogDecodingError &error) {
        EXPECT_EQ(error.errorCase(), CatalogDecodingError::Case::dataCorrupted);
        EXPECT_EQ(error.debugDescription(), "Parsed JSON number does not fit in Decimal.");
    }
}

TEST(CatalogJSON, NestingDeeperThanTheLimitIsCorruptedData)
{
    // Builds a text from depth openings, a 1 and depth closings: depth 2 with square brackets
    // gives [[1]]. An empty closing leaves the text unfinished.
    const auto nested = [](std::size_t depth, const std::string &open, const std::string &close) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i)
            text += open;
        text += "1";
        for (std::size_t i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    // The limit is inclusive, and arrays and objects count alike: exactly the maximum depth
    // parses, and one more level does not.
    EXPECT_NO_THROW(parseCatalogJSON(nested(catalogJSONMaximumDepth, "[", "]")));
    EXPECT_NO_THROW(parseCatalogJSON(nested(catalogJSONMaximumDepth, "{\"a\":", "}")));
    // The first two are one level past the limit. The other three are 100000 levels deep, closed
    // or not, and must end in the ordinary exception; a parser that recursed for each level
    // without a bound could exhaust the stack instead.
    const std::string tooDeep[] = {
        nested(catalogJSONMaximumDepth + 1, "[", "]"),
        nested(catalogJSONMaximumDepth + 1, "{\"a\":", "}"),
        std::string(100000, '['),
        nested(100000, "{\"a\":", ""),
        nested(100000, "[", "]"),
    };
    for (const std::string &text : tooDeep) {
        try {
            parseCatalogJSON(text);
            // Only the start of the text is printed, as some of these run to hundreds of thousands
            // of characters.
            ADD_FAILURE() << text.substr(0, 20);
        } catch (const CatalogDecodingError &error) {
            EXPECT_EQ(error.errorCase(), CatalogDecodingError::Case::dataCorrupted);
            EXPECT_EQ(error.debugDescription(), "The given data was not valid JSON.");
        }
    }
}

// Keys are sorted on output while array order is kept. The second argument decides whether a slash
// is written as it is or with a backslash before it; both spellings mean the same string in JSON.
TEST(CatalogJSON, OutputIsCompactSortedAndLeavesSlashes)
{
    const CatalogJSONValue value = parseCatalogJSON(R"({ "z": "a/b", "a": [true, null, "x\n"] })");
    EXPECT_EQ(serializeCatalogJSON(value, false), R"({"a":[true,null,"x\n"],"z":"a/b"})");
    EXPECT_EQ(serializeCatalogJSON(value, true), R"({"a":[true,null,"x\n"],"z":"a\/b"})");
}

// An optional read gives nothing for a missing key or a null, but throws for a value of the wrong
// kind. Nothing is converted: the string 1024 is not an integer, and 100.5 is not cut down to 100.
// A required read also throws when the key is missing.
TEST(CatalogJSON, TypedReadsAreStrict)
{
    const CatalogJSONValue value =
        parseCatalogJSON(R"({"s":"1024","i":100,"f":100.5,"n":null,"d":"2024-03-05T14:07:09Z"})");
    const JSONObjectReader reader(value, {}, CatalogJSONDecoder::catalog());
    EXPECT_THROW(reader.optionalInteger("s"), CatalogDecodingError);
    EXPECT_EQ(reader.optionalInteger("i"), 100);
    EXPECT_THROW(reader.optionalInteger("f"), CatalogDecodingError);
    EXPECT_EQ(reader.optionalString("n"), std::nullopt);
    EXPECT_EQ(reader.optionalString("missing"), std::nullopt);
    EXPECT_THROW(reader.requiredString("missing"), CatalogDecodingError);
    EXPECT_EQ(CatalogISO8601::string(*reader.optionalDate("d")), "2024-03-05T14:07:09Z");
}

// The keys are chosen to fall before, between and after the known ones in sorted order, with near
// misses such as "d " between d and dd, or B beside b. Of the 12 keys four are known, so eight
// must come back.
TEST(CatalogJSON, UnknownFieldsAreEveryKeyOutsideTheKnownSet)
{
    const std::set<std::string, std::less<>> known{"b", "d", "dd", "f"};
    const CatalogJSONValue value = parseCatalogJSON(
        R"({"":0,"B":1,"a":2,"b":3,"c":4,"d":5,"d ":6,"dd":7,"de":8,"f":9,"g":10,"\u00e9":11})");
    const JSONObjectReader reader(value, {}, CatalogJSONDecoder::catalog());
    EXPECT_EQ(serializeCatalogJSON(CatalogJSONValue::object(reader.unknownFields(known)), false),
              R"({"":0,"B":1,"a":2,"c":4,"d ":6,"de":8,"g":10,"é":11})");
    // With every key known nothing is left over, and with no key known all 12 are.
    EXPECT_TRUE(reader.unknownFields({"", "B", "a", "b", "c", "d", "d ", "dd", "de", "f", "g", "é"}).empty());
    EXPECT_EQ(reader.unknownFields({}).size(), 12u);
}

TEST(CatalogISO8601, FastAndGeneralForms)
{
    EXPECT_EQ(CatalogISO8601::date("1970-01-01T00:00:00Z"), 0.0);
    // 2000 is a leap year and 2001 is not, so the same day is a date in one and refused in the
    // other.
    EXPECT_EQ(CatalogISO8601::date("2000-02-29T12:00:00Z"), 951825600.0);
    EXPECT_EQ(CatalogISO8601::date("2001-02-29T00:00:00Z"), std::nullopt);
    // The offset is subtracted to reach UTC: 07:08:09 at +0200 is 05:08:09Z. It is also accepted
    // without a colon.
    EXPECT_EQ(CatalogISO8601::date("2024-05-06T07:08:09+0200"), CatalogISO8601::date("2024-05-06T05:08:09Z"));
    EXPECT_EQ(CatalogISO8601::date("1599-12-31T23:59:59Z"), -11676096001.0);
    EXPECT_EQ(CatalogISO8601::date("not a date"), std::nullopt);
    // The fraction is dropped, not rounded: 1.9 is written as second 1.
    EXPECT_EQ(CatalogISO8601::string(1.9), "1970-01-01T00:00:01Z");
    try {
        CatalogISO8601::decodeDate(CatalogJSONValue::string("soon"), {"loadedAt"});
        FAIL();
    } catch (const CatalogDecodingError &error) {
        EXPECT_EQ(error.errorCase(), CatalogDecodingError::Case::dataCorrupted);
        EXPECT_EQ(error.debugDescription(), "Expected date string to be ISO8601-formatted.");
    }
    EXPECT_THROW(CatalogISO8601::decodeDate(CatalogJSONValue::number(CatalogDecimal::fromInteger(5)), {}),
                 CatalogDecodingError);
}

TEST(CatalogISO8601, DatesTheWrittenFormCannotHoldAreRefused)
{
    // An offset that moves a date out of the years 0000 to 9999 once came back as another date.
    for (const char *text :
         {"9999-12-31T23:59:59-01:00", "0000-01-01T00:00:00+00:01", "9999-12-31T23:59:59.5-0001"}) {
        // With the offset applied, the first text is 10000-01-01T00:59:59Z, the second is one
        // minute before year 0000 and the third is 59.5 seconds into year 10000. Each looks valid
        // until the shift is made, so the range has to be checked after it.
        EXPECT_EQ(CatalogISO8601::date(text), std::nullopt) << text;
        try {
            CatalogISO8601::decodeDate(CatalogJSONValue::string(text), {"capturedAt"});
            ADD_FAILURE() << text;
        } catch (const CatalogDecodingError &error) {
            EXPECT_EQ(error.errorCase(), CatalogDecodingError::Case::dataCorrupted);
            EXPECT_EQ(error.debugDescription(), "Expected date string to be ISO8601-formatted.");
        }
    }
    for (const char *text : {"9999-12-31T22:59:59-01:00", "0000-01-01T00:00:00Z", "0000-01-01T01:00:00+01:00",
                             "9999-12-31T23:59:59.999Z"}) {
        // These sit just inside the range: 22:59:59 at -01:00 is 23:59:59Z on the last day, and
        // 01:00 at +01:00 is the first second of year 0000.
        const auto date = CatalogISO8601::date(text);
        ASSERT_TRUE(date) << text;
        ASSERT_TRUE(CatalogISO8601::string(*date)) << text;
        // Writing drops the fraction, so 23:59:59.999 comes back as 23:59:59, the floor of the
        // time first read.
        EXPECT_EQ(CatalogISO8601::date(*CatalogISO8601::string(*date)), std::floor(*date)) << text;
    }
    EXPECT_EQ(CatalogISO8601::string(*CatalogISO8601::date("9999-12-31T23:59:59Z")), "9999-12-31T23:59:59Z");
    EXPECT_EQ(CatalogISO8601::string(*CatalogISO8601::date("0000-01-01T00:00:00Z")), "0000-01-01T00:00:00Z");

    // Converting such a time was undefined behaviour; the encoder now refuses it.
    const double unwritable[] = {1e300, -1e300, 253402300800.0, -62167219201.0, std::nan("")};
    // 253402300800 is the first second of year 10000 and -62167219201 the last second before year
    // 0000, so both miss the range by one second. NaN fails every ordered comparison, so a check
    // that only asks whether a time is too small or too large would let it through.
    for (const double time : unwritable) {
        EXPECT_EQ(CatalogISO8601::string(time), std::nullopt) << time;
        EXPECT_THROW(json::encodeDate(time, {"d"}, CatalogJSONEncoder::catalog()), CatalogEncodingError)
            << time;
    }
    // The refusal belongs to the catalog encoder's written date form; this encoder takes a time of
    // 1e100 without complaint.
    EXPECT_NO_THROW(json::encodeDate(1e100, {"d"}, CatalogJSONEncoder::sortedKeysOnly()));
}

} // namespace
} // namespace pondlark
