// Smart-set rules and definitions in JSON. A rule is taken as known only when writing it back
// would give the very JSON that was read; anything else is carried verbatim.
#include "records/CatalogSmartSet.h"

#include "records/UnicodeText.h"

#include <cmath>
#include <utility>

namespace pondlark {

namespace {

// Merges several lambdas into one callable for std::visit. The using declaration puts their call
// operators into one overload set, so the alternative held by the variant selects the lambda, and
// an alternative that no lambda accepts is a compile error.
template <class... Cases> struct Overloaded : Cases... {
    using Cases::operator()...;
};
template <class... Cases> Overloaded(Cases...) -> Overloaded<Cases...>;

// A time is written as the shortest decimal that reads back as the same double.
std::optional<CatalogDecimal> timeNumber(CatalogTime time)
{
    return CatalogDecimal::fromDouble(time);
}

bool isRepresentable(CatalogTime time)
{
    return timeNumber(time).has_value();
}

// Yields null for a time with no decimal form, so that jsonValue() need not fail.
// CatalogSmartSetRule::toJSON rejects such times beforehand, which keeps this null out of a saved
// rule.
CatalogJSONValue timeValue(CatalogTime time)
{
    if (auto number = timeNumber(time))
        return CatalogJSONValue::number(std::move(*number));
    return CatalogJSONValue::null();
}

CatalogJSONValue jsonText(std::string_view value)
{
    return CatalogJSONValue::string(std::string(value));
}

// The pointer refers into the object and is valid only while that entry exists. Null means the key
// is absent; a key whose value is JSON null gives a pointer to that value.
const CatalogJSONValue *member(const CatalogJSONObject &object, std::string_view key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &found->second;
}

template <class E> std::optional<E> enumerationMember(const CatalogJSONObject &object, std::string_view key)
{
    const CatalogJSONValue *value = member(object, key);
    if (!value || !value->asString())
        return std::nullopt;
    return fromStoredText<E>(*value->asString());
}

std::optional<double> finiteNumberMember(const CatalogJSONObject &object, std::string_view key)
{
    const CatalogJSONValue *value = member(object, key);
    if (!value || !value->asNumber())
        return std::nullopt;
    // A decimal with more digits than a double can hold is rounded here. The comparison in
    // fromJSON then sees that the rule would be written differently and keeps the source.
    const double number = value->asNumber()->toDouble();
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

// The known rule the object names, before the check that it is in canonical form.
std::optional<CatalogSmartSetRule> knownRule(const CatalogJSONObject &object, const std::string &kind)
{
    using Rule = CatalogSmartSetRule;
    if (kind == "rating") {
        const auto comparison = enumerationMember<CatalogSmartSetComparison>(object, "comparison");
        const CatalogJSONValue *value = member(object, "value");
        if (!comparison || !value || !value->asNumber())
            return std::nullopt;
        const auto stars = value->asNumber()->toInt64();
        // Decimals compare by value, so 4 and 4.0 are both four stars, while 4.5, -1 and 6 are
        // turned down and the rule ends up as Unknown.
        if (!value->asNumber()->isInteger() || !stars || *stars < 0 || *stars > 5)
            return std::nullopt;
        return Rule{Rule::Rating{*comparison, *stars}};
    }
    if (kind == "keyword") {
        const CatalogJSONValue *value = member(object, "value");
        if (!value || !value->asString())
            return std::nullopt;
        // A blank keyword is accepted at this point and still becomes a Keyword rule; isValid() is
        // what rejects it.
        return Rule{Rule::Keyword{*value->asString()}};
    }
    if (kind == "date") {
        const auto field = enumerationMember<CatalogSmartSetDateField>(object, "field");
        const auto comparison = enumerationMember<CatalogSmartSetDateComparison>(object, "comparison");
        const auto start = finiteNumberMember(object, "start");
        if (!field || !comparison || !start)
            return std::nullopt;
        // An "end" that is present but not a usable number is passed on as absent. The canonical
        // form then lacks the key, so fromJSON notices the difference and keeps the rule verbatim.
        // Whether an end fits the comparison is judged by isValid(), not here.
        return Rule{Rule::Date{*field, *comparison, *start, finiteNumberMember(object, "end")}};
    }
    if (kind == "availability") {
        const auto availability = enumerationMember<CatalogSmartSetAvailability>(object, "value");
        if (!availability)
            return std::nullopt;
        return Rule{Rule::Availability{*availability}};
    }
    return std::nullopt;
}

} // namespace

std::string CatalogSmartSetMatchMode::text() const
{
    switch (kind) {
    case Kind::all:
        return "all";
    case Kind::any:
        return "any";
    case Kind::unknown:
        return unknownText;
    }
    // Reached only if kind holds a value outside its enumerators; it gives every path a return
    // value.
    return unknownText;
}

// The match is exact: "All" is not taken for "all" but handed to unknown() with its spelling, so
// that text() can write it back.
CatalogSmartSetMatchMode CatalogSmartSetMatchMode::fromText(const std::string &text)
{
    if (text == "all")
        return all();
    if (text == "any")
        return any();
    return unknown(text);
}

bool CatalogSmartSetRule::isValid() const
{
    return std::visit(Overloaded{
                          [](const Rating &rule) { return rule.value >= 0 && rule.value <= 5; },
                          [](const Keyword &rule) { return !text::isBlank(rule.value); },
                          [](const Date &rule) {
                              // The start is checked for every comparison. Only "between" takes an
                              // end, and there it is required and may equal the start: 10 to 10 is
                              // valid, 10 to 5 is not, and any other comparison with an end is
                              // invalid.
                              if (!isRepresentable(rule.start))
                                  return false;
                              if (rule.comparison != CatalogSmartSetDateComparison::between)
                                  return !rule.end.has_value();
                              return rule.end && isRepresentable(*rule.end) && rule.start <= *rule.end;
                          },
                          [](const Availability &) { return true; },
                          [](const Unknown &) { return false; },
                      },
                      value);
}

// Builds the canonical form against which fromJSON measures what it read. Renaming a key or adding
// one here would therefore make rules saved in the former shape come back as Unknown. An Unknown
// rule returns its stored value untouched.
CatalogJSONValue CatalogSmartSetRule::jsonValue() const
{
    return std::visit(
        Overloaded{
            [](const Rating &rule) {
                return CatalogJSONValue::object({{"kind", jsonText("rating")},
                                                 {"comparison", jsonText(storedText(rule.comparison))},
                                                 {"value", json::encodeInteger(rule.value)}});
            },
            [](const Keyword &rule) {
                return CatalogJSONValue::object(
                    {{"kind", jsonText("keyword")}, {"value", CatalogJSONValue::string(rule.value)}});
            },
            [](const Date &rule) {
                CatalogJSONObject object{{"kind", jsonText("date")},
                                         {"field", jsonText(storedText(rule.field))},
                                         {"comparison", jsonText(storedText(rule.comparison))},
                                         {"start", timeValue(rule.start)}};
                if (rule.end)
                    object.emplace("end", timeValue(*rule.end));
                return CatalogJSONValue::object(std::move(object));
            },
            [](const Availability &rule) {
                return CatalogJSONValue::object(
                    {{"kind", jsonText("availability")}, {"value", jsonText(storedText(rule.value))}});
            },
            [](const Unknown &rule) { return rule.value; },
        },
        value);
}

CatalogJSONValue CatalogSmartSetRule::toJSON(const JSONCodingPath &path) const
{
    if (const auto *date = std::get_if<Date>(&value)) {
        // Without this check timeValue would put null in place of the time. A rule with a null
        // "start" is no longer recognised as a date rule when read back, so the save is refused
        // instead.
        if (!isRepresentable(date->start) || (date->end && !isRepresentable(*date->end)))
            throw CatalogEncodingError(path, "Smart-set dates must be finite");
    }
    return jsonValue();
}

CatalogSmartSetRule CatalogSmartSetRule::fromJSON(const CatalogJSONValue &value)
{
    // Prepared first so that every early return hands back the input as it was read. Reading a
    // rule of an unfamiliar shape is thus not an error; it yields a rule that isValid() refuses.
    const CatalogSmartSetRule unknown{Unknown{value}};
    const CatalogJSONObject *object = value.asObject();
    if (!object)
        return unknown;
    const CatalogJSONValue *kind = member(*object, "kind");
    if (!kind || !kind->asString())
        return unknown;
    const auto known = knownRule(*object, *kind->asString());
    // Extra keys, a null "end" or digits a double cannot keep all make the canonical form
    // differ; such a rule is kept as read so that nothing of it is lost on the next save.
    if (!known || known->jsonValue() != value)
        return unknown;
    return *known;
}

// Lists the keys that toJSON writes itself, and both directions use it. A new field must be added
// here too: otherwise its key would also be collected into unknownFields on reading, and
// isFullySupported() would turn false for the set.
const std::set<std::string, std::less<>> &CatalogSmartSet::knownKeys()
{
    static const std::set<std::string, std::less<>> keys{"id", "name", "matchMode", "rules", "version"};
    return keys;
}

// Tells whether this code understands the whole definition. One unknown key, one invalid rule or
// an unknown match mode is enough for false, and so is an empty rule list, although such sets can
// still be read and written.
bool CatalogSmartSet::isFullySupported() const
{
    if (version != 1 || !unknownFields.empty() || rules.empty())
        return false;
    if (matchMode.kind == CatalogSmartSetMatchMode::Kind::unknown)
        return false;
    for (const CatalogSmartSetRule &rule : rules) {
        if (!rule.isValid())
            return false;
    }
    return true;
}

// Does not ask whether the set is supported: a set with another version or with Unknown rules is
// written back with what was read. A date rule whose time has no decimal form makes it throw
// CatalogEncodingError.
CatalogJSONValue CatalogSmartSet::toJSON(const JSONCodingPath &path) const
{
    JSONObjectWriter writer(CatalogJSONEncoder::sortedKeysOnly(), path);
    writer.setUuid("id", id);
    writer.setString("name", name);
    writer.setString("matchMode", matchMode.text());
    writer.set("rules", json::encodeEach(rules, writer.pathTo("rules"),
                                         [](const CatalogSmartSetRule &rule, const JSONCodingPath &rulePath) {
                                             return rule.toJSON(rulePath);
                                         }));
    writer.setInteger("version", version);
    // Comes after the set's own keys, as the carry-over needs, and with the same key list that
    // fromJSON used to collect these entries.
    writer.setUnknownFields(unknownFields, knownKeys());
    return writer.finish();
}

CatalogSmartSet CatalogSmartSet::fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path)
{
    const JSONObjectReader reader(value, path, CatalogJSONDecoder::defaults());
    CatalogSmartSet set;
    set.id = reader.requiredUuid("id");
    set.name = reader.requiredString("name");
    set.matchMode = CatalogSmartSetMatchMode::fromText(reader.requiredString("matchMode"));
    // Rules keep their order. They are read without a path because an odd rule is kept as Unknown
    // rather than reported.
    for (const CatalogJSONValue &rule : json::decodeArray(reader.require("rules"), reader.pathTo("rules")))
        set.rules.push_back(CatalogSmartSetRule::fromJSON(rule));
    // Stored without a range check, so that a set of another version survives a rewrite;
    // isFullySupported() does the comparison with 1.
    set.version = reader.requiredInteger("version");
    set.unknownFields = reader.unknownFields(knownKeys());
    return set;
}

// Goes through toJSON, so unknown fields and Unknown rules are part of the text, and an
// unrepresentable date throws here as well.
std::string CatalogSmartSet::definitionJSON() const
{
    return CatalogJSONEncoder::sortedKeysOnly().text(toJSON());
}

} // namespace pondlark
