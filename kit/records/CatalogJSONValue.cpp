// Exact decimals and JSON values.
#include "records/CatalogJSONValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace pondlark {

// Reads the text as an integer of digits times a power of ten, then trims zeros at both ends so
// that equal values get equal fields. For example, "-12.50" gives digits 1250 and exponent -2,
// trimmed to 125 and -1. Leading zeros such as 007 are accepted here; the strict JSON grammar is
// for the caller to check.
std::optional<CatalogDecimal> CatalogDecimal::fromText(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    std::string digits;
    long long exponent = 0;
    bool sawDigit = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        digits.push_back(text[i++]);
        sawDigit = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        bool sawFraction = false;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            digits.push_back(text[i++]);
            // Each fraction digit joins the same digit string, so the exponent drops by one to
            // keep the value unchanged.
            --exponent;
            sawFraction = true;
        }
        if (!sawFraction)
            return std::nullopt;
    }
    if (!sawDigit)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponentNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            exponentNegative = text[i] == '-';
            ++i;
        }
        // Exact up to a bound that no text's digit count can offset back into the range; beyond
        // it the exponent only needs to stay beyond it.
        constexpr long long exponentBound = 100'000'000'000'000'000LL;
        long long written = 0;
        bool sawExponent = false;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Once the bound is reached, further digits are consumed but not added. The value
            // stays below 10^18, so neither this step nor the sum with the fraction's exponent
            // overflows.
            if (written < exponentBound)
                written = written * 10 + (text[i] - '0');
            ++i;
            sawExponent = true;
        }
        if (!sawExponent)
            return std::nullopt;
        exponent += exponentNegative ? -written : written;
    }
    if (i != text.size())
        return std::nullopt;

    const std::size_t firstSignificant = digits.find_first_not_of('0');
    CatalogDecimal result;
    // Zero is settled before the range check, so 0e999999 is accepted and -0 loses its sign. Empty
    // digits are the mark of zero that the other methods test for.
    if (firstSignificant == std::string::npos)
        return result; // zero, whatever its sign or exponent
    digits.erase(0, firstSignificant);
    const std::size_t lastSignificant = digits.find_last_not_of('0');
    exponent += static_cast<long long>(digits.size() - 1 - lastSignificant);
    digits.erase(lastSignificant + 1);
    // Counted after trimming, so zeros at either end do not use up the digit limit.
    if (digits.size() > static_cast<std::size_t>(maximumDigits))
        return std::nullopt;
    // Trailing zeros may move back into the digits, so large exponents fit while digits remain.
    const long long spareDigits = maximumDigits - static_cast<long long>(digits.size());
    // The lower end gets no such allowance: the last digit is not zero, so the exponent cannot be
    // raised without losing a digit.
    if (exponent < minimumExponent || exponent > maximumExponent + spareDigits)
        return std::nullopt;
    result.negative_ = negative;
    result.digits_ = std::move(digits);
    result.exponent_ = static_cast<int>(exponent);
    return result;
}

CatalogDecimal CatalogDecimal::fromInteger(std::int64_t value)
{
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    // The result is dereferenced unchecked, so the decimal limits must keep admitting every 64-bit
    // integer, up to 19 significant digits.
    return *fromText(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

std::optional<CatalogDecimal> CatalogDecimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // so 0.1 becomes exactly 0.1 and not its long binary expansion.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return fromText(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

std::optional<std::int64_t> CatalogDecimal::toInt64() const
{
    if (digits_.empty())
        return 0;
    // Trailing zeros were trimmed, so a negative exponent means a real fraction, which is refused
    // rather than rounded. The largest 64-bit values have 19 digits; 1e19 would need 20.
    if (exponent_ < 0 || digits_.size() + static_cast<std::size_t>(exponent_) > 19)
        return std::nullopt;
    // Accumulate as a negative number so that the minimum value fits.
    std::int64_t value = 0;
    const std::int64_t limit = std::numeric_limits<std::int64_t>::min();
    auto push = [&](int digit) {
        // Tests before multiplying, because signed overflow is undefined. Division truncates
        // toward zero: with value -922337203685477580, digit 8 gives that same bound and passes,
        // while digit 9 gives a bound ending in 579 and is refused.
        if (value < (limit + digit) / 10)
            return false;
        value = value * 10 - digit;
        return true;
    };
    for (const char c : digits_) {
        if (!push(c - '0'))
            return std::nullopt;
    }
    for (int i = 0; i < exponent_; ++i) {
        if (!push(0))
            return std::nullopt;
    }
    if (negative_)
        return value;
    // The minimum has no positive counterpart: 9223372036854775808 fits only with a minus sign,
    // and negating it would overflow.
    if (value == limit)
        return std::nullopt;
    return -value;
}

double CatalogDecimal::toDouble() const
{
    if (digits_.empty())
        return 0.0;
    // No decimal point in this text, so the C locale's separator never matters.
    std::string text = negative_ ? "-" : "";
    text += digits_;
    text += 'e';
    text += std::to_string(exponent_);
    return std::strtod(text.c_str(), nullptr);
}

// Picks the form by where the decimal point falls; fromText reads each form back to the same
// value.
std::string CatalogDecimal::text() const
{
    if (digits_.empty())
        return "0";
    std::string result = negative_ ? "-" : "";
    const long long count = static_cast<long long>(digits_.size());
    const long long exponent = exponent_;
    if (exponent >= 0 && count + exponent <= 40) {
        // Whole numbers of up to 40 digits are written out: digits 12 with exponent 3 give 12000.
        result += digits_;
        result.append(static_cast<std::size_t>(exponent), '0');
    } else if (exponent < 0 && -exponent < count) {
        // The point falls inside the digits: 125 with exponent -1 keeps 125's first two digits
        // before it, giving 12.5.
        result += digits_.substr(0, static_cast<std::size_t>(count + exponent));
        result += '.';
        result += digits_.substr(static_cast<std::size_t>(count + exponent));
    } else if (exponent < 0 && -exponent - count < 7) {
        // At most six zeros follow the point: 5 with exponent -3 gives 0.005, while 1 with
        // exponent -8 would need seven and becomes 1e-8.
        result += "0.";
        result.append(static_cast<std::size_t>(-exponent - count), '0');
        result += digits_;
    } else {
        result += digits_[0];
        if (count > 1) {
            result += '.';
            result += digits_.substr(1);
        }
        result += 'e';
        // The point moves to just after the first digit, so the exponent grows by the digits
        // behind it: 125 with exponent 50 gives 1.25e52.
        result += std::to_string(count - 1 + exponent);
    }
    return result;
}

namespace {

// Scalars and empty containers have no elements to destroy, so only non-empty containers can make
// destruction recurse.
bool isNonEmptyContainer(const CatalogJSONValue &value)
{
    if (const auto *array = value.asArray())
        return !array->empty();
    if (const auto *object = value.asObject())
        return !object->empty();
    return false;
}

} // namespace

bool CatalogJSONValue::holdsNested() const
{
    if (const auto *array = asArray())
        return std::any_of(array->begin(), array->end(), isNonEmptyContainer);
    if (const auto *object = asObject())
        return std::any_of(object->begin(), object->end(),
                           [](const auto &entry) { return isNonEmptyContainer(entry.second); });
    return false;
}

// Moves the non-empty containers one level down into pending and leaves everything else in place.
// Deeper levels travel along untouched inside the moved values.
void CatalogJSONValue::detachNested(std::vector<CatalogJSONValue> &pending)
{
    auto detach = [&](CatalogJSONValue &element) {
        if (isNonEmptyContainer(element))
            pending.push_back(std::move(element));
    };
    if (auto *array = asArray()) {
        for (CatalogJSONValue &element : *array)
            detach(element);
    } else if (auto *object = asObject()) {
        for (auto &entry : *object)
            detach(entry.second);
    }
}

// Takes nested values apart with a list on the heap instead of recursion, so a deep value cannot
// exhaust the call stack. For [[[1]]], the outer array gives up [[1]], which in turn gives up [1],
// and each is then destroyed as a shallow value.
CatalogJSONValue::~CatalogJSONValue()
{
    // The common shallow value is destroyed by its members alone.
    if (!holdsNested())
        return;
    std::vector<CatalogJSONValue> pending;
    detachNested(pending);
    while (!pending.empty()) {
        // Moved out before detachNested appends to pending, since growing the vector would
        // invalidate a reference into it. At the end of the turn the value has no nested content
        // left, so its own destructor returns early.
        CatalogJSONValue last = std::move(pending.back());
        pending.pop_back();
        last.detachNested(pending);
    }
}

CatalogJSONValue::Kind CatalogJSONValue::kind() const
{
    // The case numbers follow the order of the alternatives in storage_; reordering those means
    // changing this switch too.
    switch (storage_.index()) {
    case 0:
        return Kind::boolean;
    case 1:
        return Kind::number;
    case 2:
        return Kind::string;
    case 3:
        return Kind::array;
    case 4:
        return Kind::object;
    default:
        return Kind::null;
    }
}

} // namespace pondlark
