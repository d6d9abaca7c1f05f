// Parsing of catalog JSON texts with simdjson's On Demand front end, into CatalogJSONValue. Numbers
// are taken from their own text, so decimals keep every digit; the grammar is the strict one of
// RFC 8259 with a leading byte-order mark skipped.
#include "records/CatalogJSON.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <simdjson.h>

namespace pondlark {

namespace {

namespace ondemand = simdjson::ondemand;

// Texts above this size are parsed with a parser of their own, so that one large column does not
// leave its buffers behind in every worker thread.
constexpr std::size_t largeTextSize = 1 << 20;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The JSON number grammar: simdjson hands over tokens like 01, 1. or 1e unchecked.
bool isJSONNumber(std::string_view token)
{
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < token.size() && isDigit(token[i]))
            ++i;
        return i > start;
    };
    if (i < token.size() && token[i] == '-')
        ++i;
    if (i < token.size() && token[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < token.size() && token[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == token.size();
}

// A number too large for a double is not valid JSON to the catalog's parsers (as it never was);
// any other number outside the decimal range fails on its own account.
bool overflowsDouble(std::string_view token)
{
    // Read in the C locale: the application's own locale may write its decimal point otherwise.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string text(token);
    return std::isinf(strtod_l(text.c_str(), nullptr, cLocale));
}

// The number token of a value, without the white space after it; empty when it is no JSON number.
std::string_view numberToken(ondemand::value &value)
{
    std::string_view token = value.raw_json_token();
    // The token runs up to the next structural character, white space included.
    while (!token.empty() &&
           (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
        token.remove_suffix(1);
    return isJSONNumber(token) ? token : std::string_view();
}

class ValueBuilder {
public:
    bool outOfRange = false;

    bool build(ondemand::value value, std::size_t depth, CatalogJSONValue &out)
    {
        ondemand::json_type type;
        if (value.type().get(type))
            return false;
        switch (type) {
        case ondemand::json_type::array:
            return buildArray(value, depth, out);
        case ondemand::json_type::object:
            return buildObject(value, depth, out);
        case ondemand::json_type::number:
            return buildNumber(value, out);
        case ondemand::json_type::string: {
            std::string_view text;
            if (value.get_string().get(text))
                return false;
            out = CatalogJSONValue::string(std::string(text));
            return true;
        }
        case ondemand::json_type::boolean: {
            bool flag = false;
            if (value.get_bool().get(flag))
                return false;
            out = CatalogJSONValue::boolean(flag);
            return true;
        }
        case ondemand::json_type::null: {
            bool isNull = false;
            return !value.is_null().get(isNull) && isNull;
        }
        }
        return false;
    }

private:
    bool buildArray(ondemand::value value, std::size_t depth, CatalogJSONValue &out)
    {
        ondemand::array array;
        if (depth >= catalogJSONMaximumDepth || value.get_array().get(array))
            return false;
        CatalogJSONValue::Array elements;
        for (auto element : array) {
            ondemand::value elementValue;
            if (element.get(elementValue))
                return false;
            if (!build(elementValue, depth + 1, elements.emplace_back()))
                return false;
        }
        out = CatalogJSONValue::array(std::move(elements));
        return true;
    }

    bool buildObject(ondemand::value value, std::size_t depth, CatalogJSONValue &out)
    {
        ondemand::object object;
        if (depth >= catalogJSONMaximumDepth || value.get_object().get(object))
            return false;
        CatalogJSONObject entries;
        for (auto result : object) {
            ondemand::field field;
            std::string_view key;
            if (std::move(result).get(field) || field.unescaped_key().get(key))
                return false;
            std::string keyText(key);
            CatalogJSONValue element;
            if (!build(field.value(), depth + 1, element))
                return false;
            entries.insert_or_assign(std::move(keyText), std::move(element)); // the last one wins
        }
        out = CatalogJSONValue::object(std::move(entries));
        return true;
    }

    bool buildNumber(ondemand::value value, CatalogJSONValue &out)
    {
        const std::string_view token = numberToken(value);
        if (token.empty())
            return false;
        auto decimal = CatalogDecimal::fromText(token);
        if (!decimal) {
            outOfRange = !overflowsDouble(token);
            return false;
        }
        out = CatalogJSONValue::number(std::move(*decimal));
        return true;
    }
};

// The text as the one element of an array around it: On Demand then treats a scalar like any
// nested value, and the closing check of the array catches any trailing content.
bool iterateWrapped(ondemand::parser &parser, std::string &buffer, std::string_view text,
                    ondemand::document &document)
{
    buffer.clear();
    buffer.reserve(text.size() + 2 + simdjson::SIMDJSON_PADDING);
    buffer.push_back('[');
    buffer.append(text);
    buffer.push_back(']');
    return !parser.iterate(buffer.data(), buffer.size(), buffer.capacity()).get(document);
}

// Anything after the closing bracket, such as the rest of "1],[2", leaves tokens behind.
bool consumedWhole(ondemand::document &document)
{
    const char *rest = nullptr;
    return document.current_location().get(rest) == simdjson::OUT_OF_BOUNDS;
}

// The parser and buffer of this thread, for texts up to largeTextSize.
ondemand::parser &threadParser()
{
    thread_local ondemand::parser parser;
    return parser;
}

std::string &threadBuffer()
{
    thread_local std::string buffer;
    return buffer;
}

// take(value) reads the one value of the text.
template <class Take>
bool readWrapped(ondemand::parser &parser, std::string &buffer, std::string_view text, Take &&take)
{
    ondemand::document document;
    if (!iterateWrapped(parser, buffer, text, document))
        return false;
    ondemand::array array;
    if (document.get_array().get(array))
        return false;
    std::size_t count = 0;
    for (auto element : array) {
        ondemand::value value;
        if (element.get(value) || ++count > 1 || !take(value))
            return false;
    }
    return count == 1 && consumedWhole(document);
}

bool parseWrapped(ondemand::parser &parser, std::string &buffer, std::string_view text, ValueBuilder &builder,
                  CatalogJSONValue &result)
{
    return readWrapped(parser, buffer, text,
                       [&](ondemand::value value) { return builder.build(value, 0, result); });
}

bool visitMembers(ondemand::object object, FlatCatalogJSONObjectVisitor &visitor)
{
    for (auto result : object) {
        ondemand::field field;
        std::string_view key;
        if (std::move(result).get(field) || field.unescaped_key().get(key))
            return false;
        ondemand::value value = field.value();
        if (visitor.isGeneral(key)) {
            // At the depth parseCatalogJSON builds an object's members.
            ValueBuilder builder;
            CatalogJSONValue member;
            if (!builder.build(value, 1, member) || !visitor.general(key, std::move(member)))
                return false;
            continue;
        }
        ondemand::json_type type;
        if (value.type().get(type))
            return false;
        switch (type) {
        case ondemand::json_type::string: {
            std::string_view text;
            if (value.get_string().get(text) || !visitor.string(key, text))
                return false;
            break;
        }
        case ondemand::json_type::number: {
            const std::string_view token = numberToken(value);
            if (token.empty() || !visitor.number(key, token))
                return false;
            break;
        }
        case ondemand::json_type::array: {
            ondemand::array elements;
            if (value.get_array().get(elements) || !visitor.beginStrings(key))
                return false;
            for (auto element : elements) {
                ondemand::value elementValue;
                std::string_view text;
                if (element.get(elementValue) || elementValue.get_string().get(text) ||
                    !visitor.element(text))
                    return false;
            }
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

} // namespace

bool visitFlatCatalogJSONObject(std::string_view text, FlatCatalogJSONObjectVisitor &visitor)
{
    if (text.size() > largeTextSize || text.starts_with("\xEF\xBB\xBF"))
        return false;
    return readWrapped(threadParser(), threadBuffer(), text, [&](ondemand::value value) {
        ondemand::object object;
        return !value.get_object().get(object) && visitMembers(object, visitor);
    });
}

CatalogJSONValue parseCatalogJSON(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    ValueBuilder builder;
    CatalogJSONValue result;
    bool parsed = false;
    if (text.size() > largeTextSize) {
        ondemand::parser parser;
        std::string buffer;
        parsed = parseWrapped(parser, buffer, text, builder, result);
    } else {
        parsed = parseWrapped(threadParser(), threadBuffer(), text, builder, result);
    }
    if (!parsed) {
        throw CatalogDecodingError(CatalogDecodingError::Case::dataCorrupted, {},
                                   builder.outOfRange ? "Parsed JSON number does not fit in Decimal."
                                                      : "The given data was not valid JSON.");
    }
    return result;
}

} // namespace pondlark
