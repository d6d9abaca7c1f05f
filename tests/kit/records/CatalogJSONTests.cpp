// The catalog JSON coder: exact decimals, sorted compact output, strict typed reads.
#include "records/CatalogISO8601.h"
#include "records/CatalogJSON.h"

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
    EXPECT_EQ(*object.at("d").asNumber()->toInt64(), 1000);
    EXPECT_EQ(CatalogDecimal::fromText("1"), CatalogDecimal::fromText("1.0"));
    EXPECT_NE(CatalogJSONValue::number(CatalogDecimal::fromInteger(1)), CatalogJSONValue::boolean(true));
    EXPECT_NE(CatalogJSONValue::number(CatalogDecimal::fromInteger(0)), CatalogJSONValue::null());
}

TEST(CatalogJSON, NumbersBeyondTheDecimalRangeFailTheParse)
{
    EXPECT_THROW(parseCatalogJSON("[1e400]"), CatalogDecodingError);
    EXPECT_THROW(parseCatalogJSON("[123456789012345678901234567890123456789]"), CatalogDecodingError);
    EXPECT_THROW(parseCatalogJSON("{"), CatalogDecodingError);
    EXPECT_NO_THROW(parseCatalogJSON("[1e-128]"));
}

TEST(CatalogJSON, OutputIsCompactSortedAndLeavesSlashes)
{
    const CatalogJSONValue value = parseCatalogJSON(R"({ "z": "a/b", "a": [true, null, "x\n"] })");
    EXPECT_EQ(serializeCatalogJSON(value, false), R"({"a":[true,null,"x\n"],"z":"a/b"})");
    EXPECT_EQ(serializeCatalogJSON(value, true), R"({"a":[true,null,"x\n"],"z":"a\/b"})");
}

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

TEST(CatalogISO8601, FastAndGeneralForms)
{
    EXPECT_EQ(CatalogISO8601::date("1970-01-01T00:00:00Z"), 0.0);
    EXPECT_EQ(CatalogISO8601::date("2000-02-29T12:00:00Z"), 951825600.0);
    EXPECT_EQ(CatalogISO8601::date("2001-02-29T00:00:00Z"), std::nullopt);
    EXPECT_EQ(CatalogISO8601::date("2024-05-06T07:08:09+0200"), CatalogISO8601::date("2024-05-06T05:08:09Z"));
    EXPECT_EQ(CatalogISO8601::date("1599-12-31T23:59:59Z"), -11676096001.0);
    EXPECT_EQ(CatalogISO8601::date("not a date"), std::nullopt);
    EXPECT_EQ(CatalogISO8601::string(1.9), "1970-01-01T00:00:01Z");
    try {
        CatalogISO8601::decodeDate(CatalogJSONValue::string("soon"), {"loadedAt"});
        FAIL();
    } catch (const CatalogDecodingError &error) {
        EXPECT_EQ(error.kind(), CatalogDecodingError::Kind::dataCorrupted);
        EXPECT_EQ(error.debugDescription(), "Expected date string to be ISO8601-formatted.");
    }
    EXPECT_THROW(CatalogISO8601::decodeDate(CatalogJSONValue::number(CatalogDecimal::fromInteger(5)), {}),
                 CatalogDecodingError);
}

} // namespace
} // namespace pondlark
