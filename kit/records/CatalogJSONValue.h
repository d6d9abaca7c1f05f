// Any JSON value, with numbers held as exact decimals, so that keys a newer program wrote survive
// a read and a rewrite by this one without a digit changing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pondlark {

// An exact decimal: up to 38 significant digits and a base-10 exponent from -128 to 127.
// Held normalised (no leading or trailing zeros in the digits), so equality is numeric.
class CatalogDecimal {
public:
    static constexpr int maximumDigits = 38;
    static constexpr int minimumExponent = -128;
    static constexpr int maximumExponent = 127;

    CatalogDecimal() = default;
    // Parses a JSON number text; absent when it is no number or lies outside the decimal range.
    static std::optional<CatalogDecimal> fromText(std::string_view text);
    static CatalogDecimal fromInteger(std::int64_t value);
    // The shortest text that reads back as the same double; absent for NaN and infinities.
    static std::optional<CatalogDecimal> fromDouble(double value);

    bool isZero() const { return digits_.empty(); }
    bool isNegative() const { return negative_; }
    bool isInteger() const { return digits_.empty() || exponent_ >= 0; }
    std::optional<std::int64_t> toInt64() const;
    double toDouble() const;
    // JSON number text with the same decimal value.
    std::string text() const;

    friend bool operator==(const CatalogDecimal &, const CatalogDecimal &) = default;

private:
    bool negative_ = false;
    std::string digits_; // significant digits, no leading or trailing zeros; empty for zero
    int exponent_ = 0;   // value = digits * 10^exponent
};

class CatalogJSONValue {
public:
    using Array = std::vector<CatalogJSONValue>;
    using Object = std::map<std::string, CatalogJSONValue, std::less<>>;
    enum class Kind { boolean, number, string, array, object, null };

    CatalogJSONValue() : storage_(std::monostate{}) {}
    CatalogJSONValue(const CatalogJSONValue &) = default;
    CatalogJSONValue(CatalogJSONValue &&) noexcept = default;
    CatalogJSONValue &operator=(const CatalogJSONValue &) = default;
    CatalogJSONValue &operator=(CatalogJSONValue &&) noexcept = default;
    // Takes nested values apart without recursion, so that no depth can exhaust the stack.
    ~CatalogJSONValue();
    static CatalogJSONValue null() { return CatalogJSONValue(); }
    static CatalogJSONValue boolean(bool value) { return CatalogJSONValue(std::in_place_type<bool>, value); }
    static CatalogJSONValue number(CatalogDecimal value)
    {
        return CatalogJSONValue(std::in_place_type<CatalogDecimal>, std::move(value));
    }
    static CatalogJSONValue string(std::string value)
    {
        return CatalogJSONValue(std::in_place_type<std::string>, std::move(value));
    }
    static CatalogJSONValue array(Array value)
    {
        return CatalogJSONValue(std::in_place_type<Array>, std::move(value));
    }
    static CatalogJSONValue object(Object value)
    {
        return CatalogJSONValue(std::in_place_type<Object>, std::move(value));
    }

    Kind kind() const;
    bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
    const bool *asBoolean() const { return std::get_if<bool>(&storage_); }
    const CatalogDecimal *asNumber() const { return std::get_if<CatalogDecimal>(&storage_); }
    const std::string *asString() const { return std::get_if<std::string>(&storage_); }
    const Array *asArray() const { return std::get_if<Array>(&storage_); }
    const Object *asObject() const { return std::get_if<Object>(&storage_); }
    Array *asArray() { return std::get_if<Array>(&storage_); }
    Object *asObject() { return std::get_if<Object>(&storage_); }

    // Same case and equal payload; numbers compare by decimal value, objects ignore key order.
    friend bool operator==(const CatalogJSONValue &, const CatalogJSONValue &) = default;

private:
    // Moves every nested array or object that still holds values into pending.
    void detachNested(std::vector<CatalogJSONValue> &pending);
    bool holdsNested() const;

    using Storage = std::variant<bool, CatalogDecimal, std::string, Array, Object, std::monostate>;
    // Built in place: a temporary variant here trips a false uninitialised-use warning of GCC 12.
    template <class T>
    CatalogJSONValue(std::in_place_type_t<T> type, T value) : storage_(type, std::move(value))
    {
    }
    Storage storage_;
};

using CatalogJSONObject = CatalogJSONValue::Object;

} // namespace pondlark
