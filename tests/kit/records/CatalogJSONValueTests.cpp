// Exact JSON values and the carry-over of keys a record does not know.
#include "records/CatalogItemMetadata.h"
#include "records/CatalogJSON.h"
#include "records/CatalogMetadataExtensions.h"
#include "support/CatalogPrinters.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

TEST(CatalogJSONValue, DestructionIsSafeAtAnyDepth)
{
    // Far deeper than the parser accepts: values built in code must still be freed without
    // recursing once per level.
    for (const bool objects : {false, true}) {
        CatalogJSONValue value = CatalogJSONValue::string("leaf");
        // Each round moves the value so far into a new container, so a million levels are built
        // without copying the tree. The second element gives each container a sibling beside the
        // deep one.
        for (int i = 0; i < 1'000'000; ++i) {
            if (objects) {
                CatalogJSONObject object;
                object.emplace("a", std::move(value));
                object.emplace("b", CatalogJSONValue::null());
                value = CatalogJSONValue::object(std::move(object));
            } else {
                CatalogJSONValue::Array array;
                array.push_back(std::move(value));
                array.push_back(CatalogJSONValue::boolean(true));
                value = CatalogJSONValue::array(std::move(array));
            }
        }
        // Covers both ways of letting go: the moved-from value is assigned over, and the full tree
        // is freed when moved leaves the scope.
        CatalogJSONValue moved = std::move(value);
        value = CatalogJSONValue::null();
    }
}

// Numbers are equal by value, not by spelling, and values of different kinds are never equal.
// Member order in an object does not matter, element order in an array does, and a null member is
// not the same as a missing one.
TEST(CatalogJSONValue, EqualityIsNumericAndNeverAcrossCases)
{
    struct Case {
        const char *left;
        const char *right;
        bool equal;
    };
    // The two tenths differ only in the 38th decimal place; as doubles they would be the same
    // number, so this pair fails if the comparison goes through one.
    const Case cases[] = {
        {"1.50", "1.5", true},
        {"1", "1.0", true},
        {"100", "1e2", true},
        {"-0", "0", true},
        {"0.1", "0.10000000000000000000000000000000000001", false},
        {"1", "true", false},
        {"0", "null", false},
        {"0", "false", false},
        {R"("1")", "1", false},
        {"[]", "{}", false},
        {R"({"a":1,"b":[2]})", R"({"b":[2.0],"a":1})", true},
        {R"({"a":1})", R"({"a":1,"b":null})", false},
        {"[1,2]", "[2,1]", false},
        {"[1]", "[1,1]", false},
    };
    for (const Case &c : cases) {
        const CatalogJSONValue left = parseCatalogJSON(c.left);
        const CatalogJSONValue right = parseCatalogJSON(c.right);
        // The result of == is compared with the expected flag, so one table covers both equal and
        // unequal pairs.
        EXPECT_EQ(left == right, c.equal) << c.left << " vs " << c.right;
    }
}

TEST(CatalogJSONValue, UnknownValuesSurviveAReadAndARewrite)
{
    const char *text =
        R"({"extension":{"counts":[1,2.50,-3e-5,12345678901234567890123456789012345678],)"
        R"("flags":[true,false,null],"names":["a/b","7"],"empty":{}},"loadedAt":"2024-03-05T14:07:09Z"})";
    const CatalogItemMetadata metadata = CatalogItemMetadata::fromJSONText(text);
    // loadedAt is a key the record knows, so only extension is carried over, as one whole value
    // with everything nested in it.
    ASSERT_EQ(metadata.unknownFields.size(), 1u);
    const CatalogJSONValue &extension = metadata.unknownFields.at("extension");
    const auto &names = *extension.asObject()->at("names").asArray();
    ASSERT_NE(names[1].asString(), nullptr) << "a numeric text in quotes stays a string";
    EXPECT_EQ(extension.asObject()->at("counts").asArray()->at(1), parseCatalogJSON("2.5"));

    // The rewrite keeps values, not spelling: keys are sorted at every level, 2.50 becomes 2.5 and
    // -3e-5 becomes -0.00003. The empty keywords list is written although the input had none, so
    // the text can differ from what was read.
    EXPECT_EQ(
        metadata.jsonText(),
        R"({"extension":{"counts":[1,2.5,-0.00003,12345678901234567890123456789012345678],"empty":{},)"
        R"("flags":[true,false,null],"names":["a/b","7"]},"keywords":[],"loadedAt":"2024-03-05T14:07:09Z"})");
    // Reading the rewritten text must give an equal record, which shows that the changes in
    // spelling lost nothing.
    EXPECT_EQ(CatalogItemMetadata::fromJSONText(metadata.jsonText()), metadata);
}

TEST(CatalogJSONValue, CarryOverSkipsKnownKeysExactly)
{
    const CatalogMetadataExtensions::KnownKeys known{"rating", "title"};
    const CatalogJSONValue object = parseCatalogJSON(R"({"rating":5,"Rating":6,"note":"x","title":null})");
    const JSONObjectReader reader(object, {}, CatalogJSONDecoder::catalog());
    // Keys are matched by exact case, so Rating is unknown although rating is known. A known key
    // with a null value is still known and is not carried over.
    const CatalogJSONObject unknown = CatalogMetadataExtensions::decodeUnknownFields(reader, known);
    EXPECT_EQ(unknown,
              (CatalogJSONObject{{"Rating", parseCatalogJSON("6")}, {"note", parseCatalogJSON(R"("x")")}}));

    // The record writes its own keys first; an entry under a known key must not replace them.
    JSONObjectWriter writer(CatalogJSONEncoder::catalog());
    writer.setInteger("rating", 5);
    // The 9 must not overwrite the 5 already written. title is dropped too, although the writer
    // has no such key yet: being in the known set is what counts, not having been written. Only
    // Rating gets through.
    CatalogMetadataExtensions::encodeUnknownFields({{"rating", parseCatalogJSON("9")},
                                                    {"title", parseCatalogJSON(R"("shadow")")},
                                                    {"Rating", parseCatalogJSON("6")}},
                                                   writer, known);
    EXPECT_EQ(serializeCatalogJSON(writer.finish(), false), R"({"Rating":6,"rating":5})");

    JSONObjectWriter untouched(CatalogJSONEncoder::catalog());
    untouched.setInteger("rating", 5);
    // With nothing to carry over, the writer's output stays as it was.
    CatalogMetadataExtensions::encodeUnknownFields({}, untouched, known);
    EXPECT_EQ(serializeCatalogJSON(untouched.finish(), false), R"({"rating":5})");
}

// A number that cannot be held exactly fails the whole record, even under a key the record does
// not know. Dropping or rounding it would lose data at the next rewrite.
TEST(CatalogJSONValue, UnknownNumberBeyondTheDecimalRangeFailsTheRecord)
{
    EXPECT_THROW(CatalogItemMetadata::fromJSONText(R"({"future":[1e400]})"), CatalogDecodingError);
    EXPECT_THROW(CatalogItemMetadata::fromJSONText(R"({"future":1e-129})"), CatalogDecodingError);
}

} // namespace
} // namespace pondlark
