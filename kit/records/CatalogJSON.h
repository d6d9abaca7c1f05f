// The catalog JSON coder: parsing into CatalogJSONValue, compact output with sorted keys, and
// keyed readers and writers that report errors with their coding path.
#pragma once

#include "records/CatalogError.h"
#include "records/CatalogJSONValue.h"
#include "records/CatalogTime.h"
#include "records/StoredText.h"
#include "records/Uuid.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace pondlark {

using JSONCodingPath = std::vector<std::string>;
std::string describeCodingPath(const JSONCodingPath &path);

// The description shown to the user is the debug description followed by the coding path.
class CatalogDecodingError : public CatalogError {
public:
    enum class Case { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };
    CatalogDecodingError(Case errorCase, JSONCodingPath path, std::string description);
    Case errorCase() const { return case_; }
    const JSONCodingPath &codingPath() const { return codingPath_; }
    const std::string &debugDescription() const { return description_; }

private:
    Case case_;
    JSONCodingPath codingPath_;
    std::string description_;
};

class CatalogEncodingError : public CatalogError {
public:
    CatalogEncodingError(JSONCodingPath path, std::string description);
    const JSONCodingPath &codingPath() const { return codingPath_; }
    const std::string &debugDescription() const { return description_; }

private:
    JSONCodingPath codingPath_;
    std::string description_;
};

// How times are written: ISO 8601 text in UTC with whole seconds (the catalog's form), or a number
// of seconds since 2001-01-01 (the default of coders configured with nothing else).
enum class CatalogDateCoding { iso8601, secondsSinceReferenceDate };

struct CatalogJSONEncoder {
    CatalogDateCoding dates = CatalogDateCoding::iso8601;
    bool escapeSlashes = false;

    // Sorted keys, slashes unescaped, ISO 8601 dates: item metadata and presentation settings.
    static CatalogJSONEncoder catalog() { return {}; }
    // Sorted keys and nothing else: smart-set definitions.
    static CatalogJSONEncoder sortedKeysOnly()
    {
        return {CatalogDateCoding::secondsSinceReferenceDate, true};
    }

    std::string text(const CatalogJSONValue &value) const;
};

struct CatalogJSONDecoder {
    CatalogDateCoding dates = CatalogDateCoding::iso8601;
    static CatalogJSONDecoder catalog() { return {}; }
    static CatalogJSONDecoder defaults() { return {CatalogDateCoding::secondsSinceReferenceDate}; }
};

// Arrays and objects nested deeper than this are taken for corrupted data: no program writes them,
// and every later copy, comparison or write of such a value would recurse as deep.
inline constexpr std::size_t catalogJSONMaximumDepth = 512;

// Parses UTF-8 JSON text; fails with a data-corrupted error for text that is not valid JSON, is
// nested too deeply or holds a number outside the decimal range.
CatalogJSONValue parseCatalogJSON(std::string_view text);
// Compact JSON, object keys in ascending byte order at every level.
std::string serializeCatalogJSON(const CatalogJSONValue &value, bool escapeSlashes);

// Takes the members of a JSON object as parseCatalogJSON reads them, without building the whole
// value: strings unescaped, numbers as their checked tokens, arrays of strings one element at a
// time, and the members whose key the visitor calls general as parsed values. Any call may return
// false to give up. The views last until the call returns.
class FlatCatalogJSONObjectVisitor {
public:
    virtual bool isGeneral(std::string_view key) = 0;
    virtual bool general(std::string_view key, CatalogJSONValue value) = 0;
    virtual bool string(std::string_view key, std::string_view value) = 0;
    virtual bool number(std::string_view key, std::string_view token) = 0;
    virtual bool beginStrings(std::string_view key) = 0;
    virtual bool element(std::string_view value) = 0;

protected:
    ~FlatCatalogJSONObjectVisitor() = default;
};

// True when the text is one JSON object whose members are all general or strings, numbers or
// arrays of strings, and the visitor took each of them. False when the text is anything else (including
// invalid JSON, a byte-order mark or a large text) or the visitor gave up: parseCatalogJSON then
// decides.
bool visitFlatCatalogJSONObject(std::string_view text, FlatCatalogJSONObjectVisitor &visitor);

// Single values, for records that read a value rather than an object.
namespace json {
// A string, or any value, appended to out as serializeCatalogJSON writes it: for records that
// write their text directly.
void appendText(std::string &out, std::string_view string, bool escapeSlashes);
void appendText(std::string &out, const CatalogJSONValue &value, bool escapeSlashes);
std::string decodeString(const CatalogJSONValue &value, const JSONCodingPath &path);
std::int64_t decodeInteger(const CatalogJSONValue &value, const JSONCodingPath &path);
double decodeDouble(const CatalogJSONValue &value, const JSONCodingPath &path);
bool decodeBool(const CatalogJSONValue &value, const JSONCodingPath &path);
Uuid decodeUuid(const CatalogJSONValue &value, const JSONCodingPath &path);
CatalogTime decodeDate(const CatalogJSONValue &value, const JSONCodingPath &path,
                       const CatalogJSONDecoder &decoder);
const CatalogJSONValue::Array &decodeArray(const CatalogJSONValue &value, const JSONCodingPath &path);
const CatalogJSONObject &decodeObject(const CatalogJSONValue &value, const JSONCodingPath &path);
std::vector<std::string> decodeStringArray(const CatalogJSONValue &value, const JSONCodingPath &path);
// The path of an array element: "Index 3" after the array's path.
JSONCodingPath indexPath(const JSONCodingPath &path, std::size_t index);

// Each element of an array decoded by decode(element, elementPath).
template <class Decode>
auto decodeEach(const CatalogJSONValue &value, const JSONCodingPath &path, Decode &&decode)
{
    using Element = std::invoke_result_t<Decode, const CatalogJSONValue &, JSONCodingPath>;
    const auto &array = decodeArray(value, path);
    std::vector<Element> result;
    result.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i)
        result.push_back(decode(array[i], indexPath(path, i)));
    return result;
}

// An array of each value encoded by encode(value, elementPath).
template <class T, class Encode>
CatalogJSONValue encodeEach(const std::vector<T> &values, const JSONCodingPath &path, Encode &&encode)
{
    CatalogJSONValue::Array array;
    array.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        array.push_back(encode(values[i], indexPath(path, i)));
    return CatalogJSONValue::array(std::move(array));
}

[[noreturn]] void throwInvalidEnumeration(const JSONCodingPath &path, std::string_view typeName,
                                          std::string_view text);

template <class E>
E decodeEnumeration(const CatalogJSONValue &value, const JSONCodingPath &path, std::string_view typeName)
{
    const std::string text = decodeString(value, path);
    if (const auto parsed = fromStoredText<E>(text))
        return *parsed;
    throwInvalidEnumeration(path, typeName, text);
}

CatalogJSONValue encodeDouble(double value, const JSONCodingPath &path);
CatalogJSONValue encodeInteger(std::int64_t value);
CatalogJSONValue encodeDate(CatalogTime value, const JSONCodingPath &path, const CatalogJSONEncoder &encoder);
CatalogJSONValue encodeStringArray(const std::vector<std::string> &values);
} // namespace json

// Reads the keys of one JSON object. A key that is missing or holds null reads as absent; a value
// of the wrong type fails with a type-mismatch error at its path.
class JSONObjectReader {
public:
    JSONObjectReader(const CatalogJSONValue &value, JSONCodingPath path, const CatalogJSONDecoder &decoder);

    const CatalogJSONObject &entries() const { return *object_; }
    const JSONCodingPath &path() const { return path_; }
    JSONCodingPath pathTo(std::string_view key) const;
    const CatalogJSONDecoder &decoder() const { return decoder_; }

    // The value under the key, or null when the key is missing or holds null.
    const CatalogJSONValue *find(std::string_view key) const;
    // The value under the key; a missing key or null fails (key not found, value not found).
    const CatalogJSONValue &require(std::string_view key) const;

    std::optional<std::string> optionalString(std::string_view key) const;
    std::string requiredString(std::string_view key) const;
    std::optional<std::int64_t> optionalInteger(std::string_view key) const;
    std::int64_t requiredInteger(std::string_view key) const;
    std::optional<double> optionalDouble(std::string_view key) const;
    std::optional<bool> optionalBool(std::string_view key) const;
    bool requiredBool(std::string_view key) const;
    std::optional<CatalogTime> optionalDate(std::string_view key) const;
    CatalogTime requiredDate(std::string_view key) const;
    std::optional<Uuid> optionalUuid(std::string_view key) const;
    Uuid requiredUuid(std::string_view key) const;
    std::optional<std::vector<std::string>> optionalStringArray(std::string_view key) const;
    std::vector<std::string> requiredStringArray(std::string_view key) const;

    template <class E>
    std::optional<E> optionalEnumeration(std::string_view key, std::string_view typeName) const
    {
        if (const CatalogJSONValue *value = find(key))
            return enumerationAt<E>(*value, key, typeName);
        return std::nullopt;
    }
    template <class E> E requiredEnumeration(std::string_view key, std::string_view typeName) const
    {
        return enumerationAt<E>(require(key), key, typeName);
    }
    // A nested record read by its own rules: decode(value, path, decoder).
    template <class Decode>
    std::optional<
        std::invoke_result_t<Decode, const CatalogJSONValue &, JSONCodingPath, const CatalogJSONDecoder &>>
    optionalNested(std::string_view key, Decode &&decode) const
    {
        if (const CatalogJSONValue *value = find(key))
            return decode(*value, pathTo(key), decoder_);
        return std::nullopt;
    }

    // Every key that is not in the known set, with its value.
    CatalogJSONObject unknownFields(const std::set<std::string, std::less<>> &knownKeys) const;

private:
    template <class E>
    E enumerationAt(const CatalogJSONValue &value, std::string_view key, std::string_view typeName) const
    {
        if (const std::string *text = value.asString()) {
            if (const auto parsed = fromStoredText<E>(*text))
                return *parsed;
        }
        return json::decodeEnumeration<E>(value, pathTo(key), typeName);
    }
    std::string stringAt(const CatalogJSONValue &value, std::string_view key) const;
    std::int64_t integerAt(const CatalogJSONValue &value, std::string_view key) const;
    bool requiredBoolValue(const CatalogJSONValue &value, std::string_view key) const;
    CatalogTime dateAt(const CatalogJSONValue &value, std::string_view key) const;
    Uuid uuidAt(const CatalogJSONValue &value, std::string_view key) const;
    std::vector<std::string> stringArrayAt(const CatalogJSONValue &value, std::string_view key) const;

    const CatalogJSONObject *object_;
    JSONCodingPath path_;
    CatalogJSONDecoder decoder_;
};

// Builds one JSON object; optional values that are absent leave their key out.
class JSONObjectWriter {
public:
    explicit JSONObjectWriter(const CatalogJSONEncoder &encoder, JSONCodingPath path = {});

    const CatalogJSONEncoder &encoder() const { return encoder_; }
    JSONCodingPath pathTo(std::string_view key) const;

    void set(std::string_view key, CatalogJSONValue value);
    void setString(std::string_view key, const std::string &value);
    void setString(std::string_view key, const std::optional<std::string> &value);
    void setInteger(std::string_view key, std::int64_t value);
    void setInteger(std::string_view key, const std::optional<std::int64_t> &value);
    void setDouble(std::string_view key, double value);
    void setDouble(std::string_view key, const std::optional<double> &value);
    void setBool(std::string_view key, bool value);
    void setBool(std::string_view key, const std::optional<bool> &value);
    void setDate(std::string_view key, CatalogTime value);
    void setDate(std::string_view key, const std::optional<CatalogTime> &value);
    void setUuid(std::string_view key, const Uuid &value);
    void setUuid(std::string_view key, const std::optional<Uuid> &value);
    void setStringArray(std::string_view key, const std::vector<std::string> &values);
    template <class E> void setEnumeration(std::string_view key, E value)
    {
        setString(key, std::string(storedText(value)));
    }
    template <class E> void setEnumeration(std::string_view key, const std::optional<E> &value)
    {
        if (value)
            setEnumeration(key, *value);
    }
    // Entries whose key is in the known set are dropped: the record's own value wins.
    void setUnknownFields(const CatalogJSONObject &fields,
                          const std::set<std::string, std::less<>> &knownKeys);

    CatalogJSONValue finish() { return CatalogJSONValue::object(std::move(object_)); }

private:
    CatalogJSONEncoder encoder_;
    JSONCodingPath path_;
    CatalogJSONObject object_;
};

} // namespace pondlark
