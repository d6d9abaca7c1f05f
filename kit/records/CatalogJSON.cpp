// The catalog JSON coder.
#include "records/CatalogJSON.h"

#include "records/CatalogISO8601.h"

#include <cmath>

namespace pondlark {

// Converts between JSON values, their text and typed C++ values, with errors that name the place
// in the document. JSONObjectReader looks a key up, tries a quick conversion, and on failure calls
// the matching json::decode function, which builds the precise error. JSONObjectWriter gathers
// encoded fields into an object, and serializeCatalogJSON turns a finished value into text by
// recursion. Dates follow the coder's setting in both directions, as ISO 8601 text or as seconds
// shifted by secondsFrom1970To2001. Coding paths are lists of components, joined here with dots,
// as in "items.Index 2".
std::string describeCodingPath(const JSONCodingPath &path)
{
    std::string text;
    for (const std::string &component : path) {
        if (!text.empty())
            text += '.';
        text += component;
    }
    return text;
}

namespace {

// An error at the root has an empty path and keeps its bare description; otherwise the place is
// appended, as in "... (at items.Index 2)".
std::string withPath(const JSONCodingPath &path, const std::string &description)
{
    if (path.empty())
        return description;
    return description + " (at " + describeCodingPath(path) + ")";
}

// Whether a byte is written as it is: most are, so runs of them are appended at once.
bool isPlain(char c, bool escapeSlashes)
{
    // The cast matters for bytes of 0x80 and above: as signed chars they would be negative and
    // count as control characters. This way UTF-8 sequences pass through unchanged.
    return static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\' && (c != '/' || !escapeSlashes);
}

// Alternates between copying a run of plain bytes and writing one escape, until the text ends. The
// surrounding quotes are written here too, so callers pass the bare text.
void appendEscaped(std::string &out, std::string_view text, bool escapeSlashes)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    const char *position = text.data();
    const char *const end = position + text.size();
    while (position != end) {
        const char *run = position;
        while (run != end && isPlain(*run, escapeSlashes))
            ++run;
        // The run may be empty, as when two escaped characters stand side by side.
        out.append(position, run);
        if (run == end)
            break;
        const char c = *run;
        position = run + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        // Reached only when escapeSlashes is set; otherwise isPlain has already taken the slash
        // into a run.
        case '/':
            out += "\\/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out.push_back(hex[(c >> 4) & 0x0F]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    out.push_back('"');
}

// Appends to one shared buffer and calls itself for nested values, so the stack depth follows the
// nesting of the value. No whitespace is written.
void appendValue(std::string &out, const CatalogJSONValue &value, bool escapeSlashes)
{
    switch (value.kind()) {
    case CatalogJSONValue::Kind::null:
        out += "null";
        break;
    case CatalogJSONValue::Kind::boolean:
        out += *value.asBoolean() ? "true" : "false";
        break;
    case CatalogJSONValue::Kind::number:
        // The decimal supplies its own text, so no conversion to double happens on the way out.
        out += value.asNumber()->text();
        break;
    case CatalogJSONValue::Kind::string:
        appendEscaped(out, *value.asString(), escapeSlashes);
        break;
    case CatalogJSONValue::Kind::array: {
        out.push_back('[');
        bool first = true;
        for (const CatalogJSONValue &element : *value.asArray()) {
            if (!first)
                out.push_back(',');
            first = false;
            appendValue(out, element, escapeSlashes);
        }
        out.push_back(']');
        break;
    }
    case CatalogJSONValue::Kind::object: {
        out.push_back('{');
        bool first = true;
        // Members come out in the object's own key order, so equal objects list their keys in the
        // same order.
        for (const auto &[key, element] : *value.asObject()) {
            if (!first)
                out.push_back(',');
            first = false;
            appendEscaped(out, key, escapeSlashes);
            out.push_back(':');
            appendValue(out, element, escapeSlashes);
        }
        out.push_back('}');
        break;
    }
    }
}

std::string kindName(const CatalogJSONValue &value)
{
    switch (value.kind()) {
    case CatalogJSONValue::Kind::null:
        return "null";
    case CatalogJSONValue::Kind::boolean:
        return "a boolean";
    case CatalogJSONValue::Kind::number:
        return "a number";
    case CatalogJSONValue::Kind::string:
        return "a string";
    case CatalogJSONValue::Kind::array:
        return "an array";
    case CatalogJSONValue::Kind::object:
        return "a dictionary";
    }
    // Reached only if kind() gives something outside the cases above; the switch has no default.
    return "a value";
}

// Being noreturn, it can end a function that returns a value, as the decoders below do.
[[noreturn]] void throwMismatch(const JSONCodingPath &path, const std::string &expected,
                                const CatalogJSONValue &found)
{
    throw CatalogDecodingError(CatalogDecodingError::Case::typeMismatch, path,
                               "Expected to decode " + expected + " but found " + kindName(found) +
                                   " instead.");
}

} // namespace

// The base class is initialized first, so withPath reads path and description before the members
// move from them.
CatalogDecodingError::CatalogDecodingError(Case errorCase, JSONCodingPath path, std::string description)
    : CatalogError(withPath(path, description)), case_(errorCase), codingPath_(std::move(path)),
      description_(std::move(description))
{
}

// As above, the full message is built before the arguments are moved away.
CatalogEncodingError::CatalogEncodingError(JSONCodingPath path, std::string description)
    : CatalogError(withPath(path, description)), codingPath_(std::move(path)),
      description_(std::move(description))
{
}

std::string serializeCatalogJSON(const CatalogJSONValue &value, bool escapeSlashes)
{
    std::string out;
    out.reserve(256);
    appendValue(out, value, escapeSlashes);
    return out;
}

std::string CatalogJSONEncoder::text(const CatalogJSONValue &value) const
{
    return serializeCatalogJSON(value, escapeSlashes);
}

namespace json {

// Lets a caller add a quoted string to a buffer it is already filling, with the same escaping as
// whole values.
void appendText(std::string &out, std::string_view string, bool escapeSlashes)
{
    appendEscaped(out, string, escapeSlashes);
}

void appendText(std::string &out, const CatalogJSONValue &value, bool escapeSlashes)
{
    appendValue(out, value, escapeSlashes);
}

std::string decodeString(const CatalogJSONValue &value, const JSONCodingPath &path)
{
    if (const std::string *text = value.asString())
        return *text;
    throwMismatch(path, "String", value);
}

// Two different failures: a value that is not a number is a typeMismatch, while a number toInt64
// cannot give back, such as 9223372036854775808, is dataCorrupted.
std::int64_t decodeInteger(const CatalogJSONValue &value, const JSONCodingPath &path)
{
    const CatalogDecimal *number = value.asNumber();
    if (!number)
        throwMismatch(path, "Int", value);
    if (const auto integer = number->toInt64())
        return *integer;
    throw CatalogDecodingError(CatalogDecodingError::Case::dataCorrupted, path,
                               "Parsed JSON number <" + number->text() + "> does not fit in Int.");
}

double decodeDouble(const CatalogJSONValue &value, const JSONCodingPath &path)
{
    if (const CatalogDecimal *number = value.asNumber())
        return number->toDouble();
    throwMismatch(path, "Double", value);
}

bool decodeBool(const CatalogJSONValue &value, const JSONCodingPath &path)
{
    if (const bool *flag = value.asBoolean())
        return *flag;
    throwMismatch(path, "Bool", value);
}

// A value that is not a string fails in decodeString as a mismatch; a string that does not parse
// is dataCorrupted.
Uuid decodeUuid(const CatalogJSONValue &value, const JSONCodingPath &path)
{
    const std::string text = decodeString(value, path);
    if (const auto uuid = Uuid::parse(text))
        return *uuid;
    throw CatalogDecodingError(CatalogDecodingError::Case::dataCorrupted, path,
                               "Attempted to decode UUID from invalid UUID string.");
}

CatalogTime decodeDate(const CatalogJSONValue &value, const JSONCodingPath &path,
                       const CatalogJSONDecoder &decoder)
{
    if (decoder.dates == CatalogDateCoding::iso8601)
        return CatalogISO8601::decodeDate(value, path);
    // Numeric dates count from a later start than CatalogTime does: a stored 0 becomes
    // secondsFrom1970To2001. encodeDate subtracts the same constant, and quickDate must add it
    // too.
    return decodeDouble(value, path) + secondsFrom1970To2001;
}

// The result refers into value, so it is valid only as long as value is left alive and unchanged.
const CatalogJSONValue::Array &decodeArray(const CatalogJSONValue &value, const JSONCodingPath &path)
{
    if (const auto *array = value.asArray())
        return *array;
    throwMismatch(path, "Array<Any>", value);
}

// Also a reference into value; JSONObjectReader keeps its address.
const CatalogJSONObject &decodeObject(const CatalogJSONValue &value, const JSONCodingPath &path)
{
    if (const auto *object = value.asObject())
        return *object;
    throwMismatch(path, "Dictionary<String, Any>", value);
}

// Works on a copy, so the array's own path can be reused for the next element.
JSONCodingPath indexPath(const JSONCodingPath &path, std::size_t index)
{
    JSONCodingPath result = path;
    result.push_back("Index " + std::to_string(index));
    return result;
}

std::vector<std::string> decodeStringArray(const CatalogJSONValue &value, const JSONCodingPath &path)
{
    // Each element is decoded with elementPath, so an error points at the element rather than at
    // the whole array.
    return decodeEach(value, path, [](const CatalogJSONValue &element, const JSONCodingPath &elementPath) {
        return decodeString(element, elementPath);
    });
}

// Reported as dataCorrupted rather than typeMismatch: the value was a string, but not one the type
// accepts.
void throwInvalidEnumeration(const JSONCodingPath &path, std::string_view typeName, std::string_view text)
{
    throw CatalogDecodingError(CatalogDecodingError::Case::dataCorrupted, path,
                               "Cannot initialize " + std::string(typeName) + " from invalid String value " +
                                   std::string(text));
}

// JSON has no form for NaN or the infinities, so a value without a decimal becomes an error at the
// given path.
CatalogJSONValue encodeDouble(double value, const JSONCodingPath &path)
{
    if (auto decimal = CatalogDecimal::fromDouble(value))
        return CatalogJSONValue::number(std::move(*decimal));
    throw CatalogEncodingError(path, "Unable to encode a non-finite number directly in JSON.");
}

CatalogJSONValue encodeInteger(std::int64_t value)
{
    return CatalogJSONValue::number(CatalogDecimal::fromInteger(value));
}

CatalogJSONValue encodeDate(CatalogTime value, const JSONCodingPath &path, const CatalogJSONEncoder &encoder)
{
    // Checked before either coding is chosen. Otherwise the numeric form would fail in
    // encodeDouble, with a message about a number instead of a date.
    if (!std::isfinite(value))
        throw CatalogEncodingError(path, "Unable to encode a non-finite date in JSON.");
    if (encoder.dates == CatalogDateCoding::iso8601) {
        // A finite time may still have no text; that case falls through to the error about the
        // range of years.
        if (auto text = CatalogISO8601::string(value))
            return CatalogJSONValue::string(std::move(*text));
        throw CatalogEncodingError(path, "Unable to encode a date outside the years 0000 to 9999 in JSON.");
    }
    return encodeDouble(value - secondsFrom1970To2001, path);
}

CatalogJSONValue encodeStringArray(const std::vector<std::string> &values)
{
    CatalogJSONValue::Array array;
    array.reserve(values.size());
    for (const std::string &value : values)
        array.push_back(CatalogJSONValue::string(value));
    return CatalogJSONValue::array(std::move(array));
}

} // namespace json

// object_ has to be initialized before path_, because decodeObject reads the path that the next
// step moves from. Only the object's address is kept, so value must outlive the reader.
JSONObjectReader::JSONObjectReader(const CatalogJSONValue &value, JSONCodingPath path,
                                   const CatalogJSONDecoder &decoder)
    : object_(&json::decodeObject(value, path)), path_(std::move(path)), decoder_(decoder)
{
}

JSONCodingPath JSONObjectReader::pathTo(std::string_view key) const
{
    JSONCodingPath path = path_;
    path.emplace_back(key);
    return path;
}

// A missing key and an explicit null both give nullptr, so the optional getters do not tell them
// apart.
const CatalogJSONValue *JSONObjectReader::find(std::string_view key) const
{
    const auto found = object_->find(key);
    if (found == object_->end() || found->second.isNull())
        return nullptr;
    return &found->second;
}

// Unlike find, it reports a missing key and a null as different errors.
const CatalogJSONValue &JSONObjectReader::require(std::string_view key) const
{
    const auto found = object_->find(key);
    if (found == object_->end()) {
        // The path is that of the enclosing object, since the key has no place in it; the message
        // carries the key. For a null, the path includes the key.
        throw CatalogDecodingError(CatalogDecodingError::Case::keyNotFound, path_,
                                   "No value associated with key \"" + std::string(key) + "\".");
    }
    if (found->second.isNull()) {
        throw CatalogDecodingError(CatalogDecodingError::Case::valueNotFound, pathTo(key),
                                   "Expected a value but found null instead.");
    }
    return found->second;
}

// Every getter reads a well-typed value without building its coding path; the path is made only
// on the way to an error, which keeps the decoding of many items cheap.
namespace {

const std::string *quickString(const CatalogJSONValue &value)
{
    return value.asString();
}

// Empty both for a value that is not a number and for one that does not fit; decodeInteger then
// works out which error applies.
std::optional<std::int64_t> quickInteger(const CatalogJSONValue &value)
{
    if (const CatalogDecimal *number = value.asNumber())
        return number->toInt64();
    return std::nullopt;
}

// Must agree with json::decodeDate, because a date that succeeds here is returned without
// consulting it.
std::optional<CatalogTime> quickDate(const CatalogJSONValue &value, const CatalogJSONDecoder &decoder)
{
    if (decoder.dates == CatalogDateCoding::iso8601) {
        if (const std::string *text = value.asString())
            return CatalogISO8601::date(*text);
        return std::nullopt;
    }
    if (const CatalogDecimal *number = value.asNumber())
        return number->toDouble() + secondsFrom1970To2001;
    return std::nullopt;
}

// Gives up at the first element that is not a string and drops what it has gathered. The slow path
// then walks the array again to name that element.
std::optional<std::vector<std::string>> quickStringArray(const CatalogJSONValue &value)
{
    const CatalogJSONValue::Array *array = value.asArray();
    if (!array)
        return std::nullopt;
    std::vector<std::string> result;
    result.reserve(array->size());
    for (const CatalogJSONValue &element : *array) {
        const std::string *text = element.asString();
        if (!text)
            return std::nullopt;
        result.push_back(*text);
    }
    return result;
}

} // namespace

std::string JSONObjectReader::stringAt(const CatalogJSONValue &value, std::string_view key) const
{
    if (const std::string *text = quickString(value))
        return *text;
    // Reached only when the value is not a string, so this call throws rather than returns.
    return json::decodeString(value, pathTo(key));
}

std::int64_t JSONObjectReader::integerAt(const CatalogJSONValue &value, std::string_view key) const
{
    if (const auto integer = quickInteger(value))
        return *integer;
    return json::decodeInteger(value, pathTo(key));
}

CatalogTime JSONObjectReader::dateAt(const CatalogJSONValue &value, std::string_view key) const
{
    if (const auto date = quickDate(value, decoder_))
        return *date;
    return json::decodeDate(value, pathTo(key), decoder_);
}

// Wrong kind and unreadable text both fall through to decodeUuid, which repeats the test and
// raises the fitting error.
Uuid JSONObjectReader::uuidAt(const CatalogJSONValue &value, std::string_view key) const
{
    if (const std::string *text = quickString(value)) {
        if (const auto uuid = Uuid::parse(*text))
            return *uuid;
    }
    return json::decodeUuid(value, pathTo(key));
}

std::vector<std::string> JSONObjectReader::stringArrayAt(const CatalogJSONValue &value,
                                                         std::string_view key) const
{
    // The move hands over the list inside the optional; returning *strings alone would copy it.
    if (auto strings = quickStringArray(value))
        return std::move(*strings);
    return json::decodeStringArray(value, pathTo(key));
}

// Absence is accepted, but a wrong type is not: a number under this key still throws. The other
// optional getters follow the same rule.
std::optional<std::string> JSONObjectReader::optionalString(std::string_view key) const
{
    if (const CatalogJSONValue *value = find(key))
        return stringAt(*value, key);
    return std::nullopt;
}

std::string JSONObjectReader::requiredString(std::string_view key) const
{
    // require runs first, so a missing or null key is reported before the type is looked at.
    return stringAt(require(key), key);
}

std::optional<std::int64_t> JSONObjectReader::optionalInteger(std::string_view key) const
{
    if (const CatalogJSONValue *value = find(key))
        return integerAt(*value, key);
    return std::nullopt;
}

std::int64_t JSONObjectReader::requiredInteger(std::string_view key) const
{
    return integerAt(require(key), key);
}

std::optional<double> JSONObjectReader::optionalDouble(std::string_view key) const
{
    if (const CatalogJSONValue *value = find(key)) {
        if (const CatalogDecimal *number = value->asNumber())
            return number->toDouble();
        return json::decodeDouble(*value, pathTo(key));
    }
    return std::nullopt;
}

std::optional<bool> JSONObjectReader::optionalBool(std::string_view key) const
{
    if (const CatalogJSONValue *value = find(key))
        return requiredBoolValue(*value, key);
    return std::nullopt;
}

bool JSONObjectReader::requiredBool(std::string_view key) const
{
    return requiredBoolValue(require(key), key);
}

// Serves the optional getter as well as the required one; the value has already been found by
// either.
bool JSONObjectReader::requiredBoolValue(const CatalogJSONValue &value, std::string_view key) const
{
    if (const bool *flag = value.asBoolean())
        return *flag;
    return json::decodeBool(value, pathTo(key));
}

std::optional<CatalogTime> JSONObjectReader::optionalDate(std::string_view key) const
{
    if (const CatalogJSONValue *value = find(key))
        return dateAt(*value, key);
    return std::nullopt;
}

CatalogTime JSONObjectReader::requiredDate(std::string_view key) const
{
    return dateAt(require(key), key);
}

std::optional<Uuid> JSONObjectReader::optionalUuid(std::string_view key) const
{
    if (const CatalogJSONValue *value = find(key))
        return uuidAt(*value, key);
    return std::nullopt;
}

Uuid JSONObjectReader::requiredUuid(std::string_view key) const
{
    return uuidAt(require(key), key);
}

std::optional<std::vector<std::string>> JSONObjectReader::optionalStringArray(std::string_view key) const
{
    if (const CatalogJSONValue *value = find(key))
        return stringArrayAt(*value, key);
    return std::nullopt;
}

std::vector<std::string> JSONObjectReader::requiredStringArray(std::string_view key) const
{
    return stringArrayAt(require(key), key);
}

// With known keys a and c and an object holding a, b and d, the result is b and d. Null values are
// kept too, since the walk does not go through find.
CatalogJSONObject JSONObjectReader::unknownFields(const std::set<std::string, std::less<>> &knownKeys) const
{
    // Both are in the same order, so one walk along the known keys finds every key's place.
    CatalogJSONObject unknown;
    auto known = knownKeys.begin();
    for (const auto &[key, value] : *object_) {
        // The position stays put on a match; the next, larger key moves it on. At the end of the
        // known keys, whatever remains in the object is unknown.
        while (known != knownKeys.end() && *known < key)
            ++known;
        // Keys arrive in ascending order, so the end is the right hint and no search is needed.
        if (known == knownKeys.end() || *known != key)
            unknown.emplace_hint(unknown.end(), key, value);
    }
    return unknown;
}

JSONObjectWriter::JSONObjectWriter(const CatalogJSONEncoder &encoder, JSONCodingPath path)
    : encoder_(encoder), path_(std::move(path))
{
}

JSONCodingPath JSONObjectWriter::pathTo(std::string_view key) const
{
    JSONCodingPath path = path_;
    path.emplace_back(key);
    return path;
}

// A key set twice keeps the later value.
void JSONObjectWriter::set(std::string_view key, CatalogJSONValue value)
{
    object_.insert_or_assign(std::string(key), std::move(value));
}

void JSONObjectWriter::setString(std::string_view key, const std::string &value)
{
    set(key, CatalogJSONValue::string(value));
}

// An empty optional writes no key at all rather than a null. The other optional setters do the
// same.
void JSONObjectWriter::setString(std::string_view key, const std::optional<std::string> &value)
{
    if (value)
        setString(key, *value);
}

void JSONObjectWriter::setInteger(std::string_view key, std::int64_t value)
{
    set(key, json::encodeInteger(value));
}

void JSONObjectWriter::setInteger(std::string_view key, const std::optional<std::int64_t> &value)
{
    if (value)
        setInteger(key, *value);
}

// The value is encoded before set is entered, so a non-finite number throws and leaves the object
// as it was.
void JSONObjectWriter::setDouble(std::string_view key, double value)
{
    set(key, json::encodeDouble(value, pathTo(key)));
}

void JSONObjectWriter::setDouble(std::string_view key, const std::optional<double> &value)
{
    if (value)
        setDouble(key, *value);
}

void JSONObjectWriter::setBool(std::string_view key, bool value)
{
    set(key, CatalogJSONValue::boolean(value));
}

void JSONObjectWriter::setBool(std::string_view key, const std::optional<bool> &value)
{
    if (value)
        setBool(key, *value);
}

// The encoder decides between text and number, so the reading side needs a decoder with the same
// date setting. A date that cannot be encoded throws before anything is stored.
void JSONObjectWriter::setDate(std::string_view key, CatalogTime value)
{
    set(key, json::encodeDate(value, pathTo(key), encoder_));
}

void JSONObjectWriter::setDate(std::string_view key, const std::optional<CatalogTime> &value)
{
    if (value)
        setDate(key, *value);
}

// Stored as a plain string, which uuidAt parses again on reading.
void JSONObjectWriter::setUuid(std::string_view key, const Uuid &value)
{
    setString(key, value.uuidString());
}

void JSONObjectWriter::setUuid(std::string_view key, const std::optional<Uuid> &value)
{
    if (value)
        setUuid(key, *value);
}

// An empty list is still written, as [], and so remains distinct from a missing key.
void JSONObjectWriter::setStringArray(std::string_view key, const std::vector<std::string> &values)
{
    set(key, json::encodeStringArray(values));
}

// Puts back what JSONObjectReader::unknownFields set aside, when given the same known keys.
void JSONObjectWriter::setUnknownFields(const CatalogJSONObject &fields,
                                        const std::set<std::string, std::less<>> &knownKeys)
{
    for (const auto &[key, value] : fields) {
        // Known keys are skipped, so a leftover entry cannot replace a field written by the
        // setters, whichever is called first.
        if (!knownKeys.contains(key))
            object_.insert_or_assign(key, value);
    }
}

} // namespace pondlark
