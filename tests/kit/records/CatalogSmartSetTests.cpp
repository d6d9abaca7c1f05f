// Smart sets: rules known only in canonical form, everything else carried verbatim; validity,
// full support and the definition text.
#include "records/CatalogSmartSet.h"
#include "support/CatalogPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pondlark {
namespace {

using Rule = CatalogSmartSetRule;
using DateComparison = CatalogSmartSetDateComparison;

// Leaving out the end gives a rule with no end at all, which a between rule may not lack and the
// other comparisons may not have.
Rule dateRule(DateComparison comparison, double start, std::optional<double> end = std::nullopt)
{
    return Rule{Rule::Date{CatalogSmartSetDateField::captureDate, comparison, start, end}};
}

// One surplus key, a value of the wrong type or range, or an unfamiliar word is enough to make the
// whole rule unknown, rather than dropping or correcting the part that does not fit.
TEST(CatalogSmartSetRule, DecodesKnownRulesOnlyInCanonicalForm)
{
    struct Case {
        const char *json;
        std::optional<Rule> known; // absent: carried as unknown
        const char *writtenBack;   // for known rules: the canonical text
    };
    // Numbers count by value, not spelling: 4.0 is the rating 4 and is written as 4, and 1e3 is
    // the date 1000. The ratings 6, -1 and 2.5 fall outside the whole numbers 0 to 5 and stay
    // unknown. A start of 0.1000000000000000000001 has more digits than a double holds, so a typed
    // rule would lose some. An explicit null end is unknown too, since a typed rule without an end
    // leaves the key out and could not give the null back.
    const Case cases[] = {
        {R"({"kind":"rating","comparison":"atLeast","value":4.0})",
         Rule{Rule::Rating{CatalogSmartSetComparison::atLeast, 4}},
         R"({"comparison":"atLeast","kind":"rating","value":4})"},
        {R"({"kind":"rating","comparison":"equal","value":0})",
         Rule{Rule::Rating{CatalogSmartSetComparison::equal, 0}},
         R"({"comparison":"equal","kind":"rating","value":0})"},
        {R"({"kind":"rating","comparison":"atMost","value":6})", std::nullopt, nullptr},
        {R"({"kind":"rating","comparison":"atMost","value":-1})", std::nullopt, nullptr},
        {R"({"kind":"rating","comparison":"atMost","value":2.5})", std::nullopt, nullptr},
        {R"({"kind":"rating","comparison":"above","value":2})", std::nullopt, nullptr},
        {R"({"kind":"rating","comparison":"atMost","value":"2"})", std::nullopt, nullptr},
        {R"({"kind":"rating","comparison":"atMost","value":2,"extra":true})", std::nullopt, nullptr},
        {R"({"kind":"keyword","value":" beach "})", Rule{Rule::Keyword{" beach "}},
         R"({"kind":"keyword","value":" beach "})"},
        {R"({"kind":"keyword"})", std::nullopt, nullptr},
        {R"({"kind":"date","field":"captureDate","comparison":"between","start":12.25,"end":1e3})",
         dateRule(DateComparison::between, 12.25, 1000.0),
         R"({"comparison":"between","end":1000,"field":"captureDate","kind":"date","start":12.25})"},
        {R"({"kind":"date","field":"fileModifiedDate","comparison":"after","start":-86400})",
         Rule{Rule::Date{CatalogSmartSetDateField::fileModifiedDate, DateComparison::after, -86400,
                         std::nullopt}},
         R"({"comparison":"after","field":"fileModifiedDate","kind":"date","start":-86400})"},
        {R"({"kind":"date","field":"captureDate","comparison":"before","start":1,"end":null})", std::nullopt,
         nullptr},
        {R"({"kind":"date","field":"captureDate","comparison":"before","start":0.1000000000000000000001})",
         std::nullopt, nullptr},
        {R"({"kind":"date","field":"captureDate","comparison":"before","start":"1"})", std::nullopt, nullptr},
        {R"({"kind":"date","field":"captureDate","comparison":"before","start":1,"end":"2"})", std::nullopt,
         nullptr},
        {R"({"kind":"date","field":"addedDate","comparison":"before","start":1})", std::nullopt, nullptr},
        {R"({"kind":"availability","value":"missing"})",
         Rule{Rule::Availability{CatalogSmartSetAvailability::missing}},
         R"({"kind":"availability","value":"missing"})"},
        {R"({"kind":"availability","value":"Missing"})", std::nullopt, nullptr},
        {R"({"kind":"folder","path":"/a/b"})", std::nullopt, nullptr},
        {R"({"kind":5,"value":1})", std::nullopt, nullptr},
        {R"({"value":1})", std::nullopt, nullptr},
        {R"([1,"two",null])", std::nullopt, nullptr},
        {R"("rating")", std::nullopt, nullptr},
    };
    for (const Case &c : cases) {
        const CatalogJSONValue value = parseCatalogJSON(c.json);
        const Rule rule = Rule::fromJSON(value);
        if (c.known) {
            EXPECT_EQ(rule, *c.known) << c.json;
            EXPECT_EQ(serializeCatalogJSON(rule.toJSON(), false), c.writtenBack) << c.json;
        } else {
            // The expected rule wraps the whole parsed value, so a decoder that kept only the keys
            // it understood would fail here.
            EXPECT_EQ(rule, Rule{Rule::Unknown{value}}) << c.json;
            // Carried verbatim: the same value is written back.
            EXPECT_EQ(rule.toJSON(), value) << c.json;
        }
    }
}

// A rule can hold a time that JSON has no number for. The two ways of writing it differ: toJSON
// throws and names the place, while jsonValue puts null where the time would be.
TEST(CatalogSmartSetRule, DatesThatCannotBeWrittenFailTheEncoding)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const Rule rules[] = {dateRule(DateComparison::before, infinity),
                          dateRule(DateComparison::between, 0, std::nan("")),
                          dateRule(DateComparison::after, -infinity)};
    for (const Rule &rule : rules) {
        try {
            // The path handed in comes back unchanged in the error, without a start or end
            // component added, so the caller decides how the rule is located.
            rule.toJSON({"rules", "Index 0"});
            FAIL();
        } catch (const CatalogEncodingError &error) {
            EXPECT_EQ(error.debugDescription(), "Smart-set dates must be finite");
            EXPECT_EQ(error.codingPath(), (JSONCodingPath{"rules", "Index 0"}));
        }
    }
    // The canonical value itself stays writable, with null in place of the time.
    EXPECT_EQ(serializeCatalogJSON(dateRule(DateComparison::before, infinity).jsonValue(), false),
              R"({"comparison":"before","field":"captureDate","kind":"date","start":null})");
}

TEST(CatalogSmartSetRule, Validity)
{
    const double nan = std::nan("");
    // Rules built directly may hold values the decoder would have left unknown, such as a rating
    // of 6, so validity is checked apart from decoding. A between rule needs a finite end no
    // earlier than its start: 10 to 10 is valid, 20 to 10 is not. The other comparisons must have
    // no end. A keyword needs something besides white space, but a leading blank does not matter.
    const std::pair<Rule, bool> cases[] = {
        {Rule{Rule::Rating{CatalogSmartSetComparison::equal, 5}}, true},
        {Rule{Rule::Rating{CatalogSmartSetComparison::equal, 6}}, false},
        {Rule{Rule::Rating{CatalogSmartSetComparison::atLeast, -1}}, false},
        {Rule{Rule::Keyword{" beach"}}, true},
        {Rule{Rule::Keyword{" \n\t "}}, false},
        {Rule{Rule::Keyword{""}}, false},
        {dateRule(DateComparison::before, 10), true},
        {dateRule(DateComparison::after, 10, 20), false},
        {dateRule(DateComparison::before, nan), false},
        {dateRule(DateComparison::between, 10), false},
        {dateRule(DateComparison::between, 10, 10), true},
        {dateRule(DateComparison::between, 10, 20), true},
        {dateRule(DateComparison::between, 20, 10), false},
        {dateRule(DateComparison::between, 10, std::numeric_limits<double>::infinity()), false},
        {Rule{Rule::Availability{CatalogSmartSetAvailability::unknown}}, true},
        {Rule{Rule::Unknown{CatalogJSONValue::object({})}}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].first.isValid(), cases[i].second) << "case " << i;

    // A "before" rule with an end is a known rule, just not a valid one.
    const Rule decoded = Rule::fromJSON(
        parseCatalogJSON(R"({"kind":"date","field":"captureDate","comparison":"before","start":1,"end":2})"));
    // The end of 2 is kept, not dropped, even though a before rule has no use for it.
    EXPECT_EQ(decoded, dateRule(DateComparison::before, 1, 2));
    EXPECT_FALSE(decoded.isValid());
}

// The baseline for the tests below: version 1, one valid rule, a known match mode and no unknown
// fields. The identifier is random, so no test may rely on its value.
CatalogSmartSet supportedSet()
{
    return {Uuid::random(), "Best", CatalogSmartSetMatchMode::any(), {Rule{Rule::Keyword{"beach"}}}, 1, {}};
}

TEST(CatalogSmartSet, FullSupport)
{
    struct Case {
        const char *name;
        void (*change)(CatalogSmartSet &);
        bool supported;
    };
    const Case cases[] = {
        {"as made", [](CatalogSmartSet &) {}, true},
        {"match all", [](CatalogSmartSet &set) { set.matchMode = CatalogSmartSetMatchMode::all(); }, true},
        {"unknown match mode",
         [](CatalogSmartSet &set) { set.matchMode = CatalogSmartSetMatchMode::unknown("none"); }, false},
        {"version 2", [](CatalogSmartSet &set) { set.version = 2; }, false},
        {"no rules", [](CatalogSmartSet &set) { set.rules.clear(); }, false},
        {"invalid rule", [](CatalogSmartSet &set) { set.rules.push_back(Rule{Rule::Keyword{" "}}); }, false},
        {"unknown rule",
         [](CatalogSmartSet &set) {
             set.rules.push_back(Rule{Rule::Unknown{CatalogJSONValue::string("x")}});
         },
         false},
        {"unknown field", [](CatalogSmartSet &set) { set.unknownFields["owner"] = CatalogJSONValue::null(); },
         false},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh set, so that lost support comes from that one change and
        // not from an earlier one.
        CatalogSmartSet set = supportedSet();
        c.change(set);
        EXPECT_EQ(set.isFullySupported(), c.supported) << c.name;
    }
}

TEST(CatalogSmartSet, DefinitionIsCompactSortedWithSlashesEscaped)
{
    // The identifier is given in lower case and one time has a fraction, to show what the text
    // normalises: the identifier comes out in upper case, 1709647700 without a decimal point and
    // 1709647629.5 with its half.
    CatalogSmartSet set{*Uuid::parse("0e9d8f4c-1b2a-4c3d-9e8f-7a6b5c4d3e2f"),
                        "Trips/Best",
                        CatalogSmartSetMatchMode::all(),
                        {Rule{Rule::Rating{CatalogSmartSetComparison::atLeast, 4}},
                         dateRule(DateComparison::between, 1709647629.5, 1709647700)},
                        1,
                        {}};
    EXPECT_EQ(
        set.definitionJSON(),
        R"({"id":"0E9D8F4C-1B2A-4C3D-9E8F-7A6B5C4D3E2F","matchMode":"all","name":"Trips\/Best",)"
        R"("rules":[{"comparison":"atLeast","kind":"rating","value":4},)"
        R"({"comparison":"between","end":1709647700,"field":"captureDate","kind":"date","start":1709647629.5}],)"
        R"("version":1})");
    EXPECT_EQ(CatalogSmartSet::fromJSON(parseCatalogJSON(set.definitionJSON()), {}), set);

    // The new rule is the third, after two that can be written, so the error must name Index 2. No
    // path is passed in here; definitionJSON builds it from the position in the list.
    set.rules.push_back(dateRule(DateComparison::before, std::nan("")));
    try {
        set.definitionJSON();
        FAIL();
    } catch (const CatalogEncodingError &error) {
        EXPECT_EQ(error.codingPath(), (JSONCodingPath{"rules", "Index 2"}));
    }
}

TEST(CatalogSmartSet, WhatANewerProgramWroteSurvivesARoundTrip)
{
    // The match mode, version, rules and one top-level field all go beyond what this code
    // understands. The bare 7 is not even an object, and the rating of 2.5 has a known kind but no
    // whole value.
    const char *definition =
        R"({"id":"0e9d8f4c-1b2a-4c3d-9e8f-7a6b5c4d3e2f","name":"Later","matchMode":"none","version":2,)"
        R"("rules":[{"kind":"folder","path":"/a"},7,{"kind":"rating","comparison":"equal","value":2.5}],)"
        R"("owner":{"names":["x",1.50,null,true]}})";
    const CatalogSmartSet set = CatalogSmartSet::fromJSON(parseCatalogJSON(definition), {});
    EXPECT_EQ(set.matchMode, CatalogSmartSetMatchMode::unknown("none"));
    EXPECT_EQ(set.version, 2);
    ASSERT_EQ(set.rules.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<Rule::Unknown>(set.rules[2].value));
    // Only owner may land here; a required key that was also collected as unknown would make the
    // count larger.
    ASSERT_EQ(set.unknownFields.size(), 1u);
    EXPECT_FALSE(set.isFullySupported());

    // Carrying keeps values, not spelling: 1.50 is written as 1.5, keys are sorted even inside
    // unknown rules, and the slash in /a is escaped.
    EXPECT_EQ(
        set.definitionJSON(),
        R"({"id":"0E9D8F4C-1B2A-4C3D-9E8F-7A6B5C4D3E2F","matchMode":"none","name":"Later",)"
        R"("owner":{"names":["x",1.5,null,true]},)"
        R"("rules":[{"kind":"folder","path":"\/a"},7,{"comparison":"equal","kind":"rating","value":2.5}],)"
        R"("version":2})");
    EXPECT_EQ(CatalogSmartSet::fromJSON(parseCatalogJSON(set.definitionJSON()), {}), set);
}

TEST(CatalogSmartSet, RequiredKeysAndTypes)
{
    // Starting from a definition with every required key, each step spoils one key in a fresh
    // copy, so the throw can be put down to that key. A null counts the same as a missing key.
    const CatalogJSONValue valid = parseCatalogJSON(supportedSet().definitionJSON());
    for (const std::string key : {"id", "name", "matchMode", "rules", "version"}) {
        CatalogJSONValue missing = valid;
        missing.asObject()->erase(key);
        EXPECT_THROW(CatalogSmartSet::fromJSON(missing, {}), CatalogDecodingError) << key;
        CatalogJSONValue null = valid;
        (*null.asObject())[key] = CatalogJSONValue::null();
        EXPECT_THROW(CatalogSmartSet::fromJSON(null, {}), CatalogDecodingError) << key;
    }
    // An unfamiliar match mode is carried along only as a string; a boolean throws. Likewise 1.5
    // is a number, but a version must be whole.
    const std::pair<const char *, CatalogJSONValue> wrongTypes[] = {
        {"id", CatalogJSONValue::string("not-a-uuid")},
        {"version", CatalogJSONValue::string("1")},
        {"version", CatalogJSONValue::number(*CatalogDecimal::fromText("1.5"))},
        {"matchMode", CatalogJSONValue::boolean(true)},
        {"rules", CatalogJSONValue::object({})},
    };
    for (const auto &[key, value] : wrongTypes) {
        CatalogJSONValue changed = valid;
        (*changed.asObject())[key] = value;
        EXPECT_THROW(CatalogSmartSet::fromJSON(changed, {}), CatalogDecodingError) << key;
    }
    EXPECT_THROW(CatalogSmartSet::fromJSON(CatalogJSONValue::array({}), {}), CatalogDecodingError);
}

} // namespace
} // namespace pondlark
