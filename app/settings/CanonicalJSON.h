// One exact byte form of a JSON value, rebuilt from whatever spacing and member order a server
// delivered, so that a signature made over that form by the publisher can be checked here. Only
// ever produced to verify signatures; never sent or stored.
#pragma once

#include "records/CatalogJSONValue.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace pondlark::CanonicalJSON {

struct EncodingError {
    // Names what could not be written ("non-integer number 1.5").
    QString unsupportedValue;
    friend bool operator==(const EncodingError &, const EncodingError &) = default;
};

// Objects with their members in key order, no whitespace anywhere, every character outside
// printable ASCII escaped: the bytes are pure ASCII. The first failure ends the encoding.
std::variant<QByteArray, EncodingError> encode(const CatalogJSONValue &value);

// Appends one value, recursively; false (with the error set) at the first value it cannot write.
bool write(QByteArray &out, const CatalogJSONValue &value, EncodingError &error);
// Appends one quoted string, escaping by UTF-16 code unit.
void writeString(QByteArray &out, const QString &text);
// The integer of a number: only whole decimals within signed 64 bits count.
std::optional<std::int64_t> integerValue(const CatalogDecimal &number);
// Keys compared as sequences of UTF-16 code units, unit by unit; a prefix comes first.
bool keyPrecedes(const QString &a, const QString &b);

} // namespace pondlark::CanonicalJSON
