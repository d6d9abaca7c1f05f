// The canonical byte form that update signatures cover.
#include "settings/CanonicalJSON.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace pondlark::CanonicalJSON {

namespace {

// Walks a value tree recursively and appends its bytes to one buffer. Strings and keys go from
// UTF-8 to QString first, because both the key order and the escapes work on UTF-16 code units. A
// value that cannot be written makes write return false up through every level, and encode then
// hands back the error in place of the partial bytes.
QString fromUTF8(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void appendInteger(QByteArray &out, std::int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters. std::to_chars adds no
    // terminator, so the length comes from result.ptr.
    char digits[24];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
    out.append(digits, result.ptr - digits);
}

} // namespace

std::variant<QByteArray, EncodingError> encode(const CatalogJSONValue &value)
{
    QByteArray out;
    EncodingError error;
    if (!write(out, value, error))
        return error;
    return out;
}

// After false, out still holds whatever was appended before the failure, so a direct caller must
// discard it.
bool write(QByteArray &out, const CatalogJSONValue &value, EncodingError &error)
{
    if (const CatalogJSONObject *object = value.asObject()) {
        // The map holds its keys in UTF-8 byte order, which differs from UTF-16 unit order for
        // characters beyond the Basic Multilingual Plane.
        std::vector<std::pair<QString, const CatalogJSONValue *>> members;
        members.reserve(object->size());
        for (const auto &[key, member] : *object)
            members.emplace_back(fromUTF8(key), &member);
        // U+FF61 sorts before U+10000 in UTF-8, but after it here, since U+10000 starts with the
        // unit 0xD800.
        std::sort(members.begin(), members.end(),
                  [](const auto &a, const auto &b) { return keyPrecedes(a.first, b.first); });
        out.append('{');
        bool first = true;
        for (const auto &[key, member] : members) {
            if (!first)
                out.append(',');
            first = false;
            writeString(out, key);
            out.append(':');
            if (!write(out, *member, error))
                return false;
        }
        out.append('}');
        return true;
    }
    if (const CatalogJSONValue::Array *array = value.asArray()) {
        out.append('[');
        bool first = true;
        for (const CatalogJSONValue &element : *array) {
            if (!first)
                out.append(',');
            first = false;
            if (!write(out, element, error))
                return false;
        }
        out.append(']');
        return true;
    }
    if (const std::string *text = value.asString()) {
        writeString(out, fromUTF8(*text));
        return true;
    }
    if (value.isNull()) {
        out.append("null");
        return true;
    }
    if (const bool *truth = value.asBoolean()) {
        out.append(*truth ? "true" : "false");
        return true;
    }
    if (const CatalogDecimal *number = value.asNumber()) {
        // Whole numbers beyond 64 bits are refused along with fractions, so no number is ever
        // rounded into the signed form.
        if (const std::optional<std::int64_t> integer = integerValue(*number)) {
            appendInteger(out, *integer);
            return true;
        }
        error.unsupportedValue = QStringLiteral("non-integer number ") + QString::fromStdString(number->text());
        return false;
    }
    error.unsupportedValue = QStringLiteral("unknown value");
    return false;
}

void writeString(QByteArray &out, const QString &text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.append('"');
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        switch (unit) {
        case 0x08: out.append("\\b"); continue;
        case 0x09: out.append("\\t"); continue;
        case 0x0A: out.append("\\n"); continue;
        case 0x0C: out.append("\\f"); continue;
        case 0x0D: out.append("\\r"); continue;
        case 0x22: out.append("\\\""); continue;
        case 0x5C: out.append("\\\\"); continue;
        default: break;
        }
        if (unit >= 0x20 && unit <= 0x7E) {
            out.append(char(unit));
            continue;
        }
        const char escape[] = {'\\', 'u', hex[(unit >> 12) & 0xF], hex[(unit >> 8) & 0xF], hex[(unit >> 4) & 0xF],
                               hex[unit & 0xF]};
        out.append(escape, sizeof escape);
    }
    out.append('"');
}

std::optional<std::int64_t> integerValue(const CatalogDecimal &number)
{
    if (!number.isInteger())
        return std::nullopt;
    return number.toInt64();
}

bool keyPrecedes(const QString &a, const QString &b)
{
    // QString compares by UTF-16 code unit, the shorter first when one is a prefix.
    return QStringView(a).compare(QStringView(b), Qt::CaseSensitive) < 0;
}

} // namespace pondlark::CanonicalJSON
