// The former nlohmann-json parser of the catalog JSON coder, kept only as the reference that the
// differential fuzzer compares the simdjson parser with.
#include "records/CatalogJSONReference.h"

#include <nlohmann/json.hpp>

namespace pondlark {

namespace {

// Builds CatalogJSONValue directly from the parser's events, keeping each number's text so that
// decimals keep every digit.
class ValueBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return put(CatalogJSONValue::null()); }
    bool boolean(bool value) override { return put(CatalogJSONValue::boolean(value)); }
    bool number_integer(number_integer_t value) override
    {
        return put(CatalogJSONValue::number(CatalogDecimal::fromInteger(value)));
    }
    // nlohmann-json reports non-negative integers here, up to 18446744073709551615, which is
    // beyond the signed range of fromInteger. Going through text keeps them exact.
    bool number_unsigned(number_unsigned_t value) override { return number(std::to_string(value)); }
    // The rounded double is ignored in favour of the token's text, which also covers integers too
    // long for 64 bits.
    bool number_float(number_float_t, const string_t &text) override { return number(text); }
    bool string(string_t &value) override { return put(CatalogJSONValue::string(std::move(value))); }
    bool binary(binary_t &) override { return false; }
    bool start_object(std::size_t) override { return open(CatalogJSONValue::object({})); }
    bool key(string_t &value) override
    {
        // The top frame is the object being filled. The key waits there until put() takes its
        // value, even when nested containers open and close in between.
        stack_.back().key = std::move(value);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(CatalogJSONValue::array({})); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        // A number such as 1e400 that overflows a double also ends here, not in number_float, so
        // outOfRange stays false and the error reads as invalid JSON.
        return false;
    }

    bool outOfRange = false;
    std::optional<CatalogJSONValue> result;

private:
    struct Frame {
        CatalogJSONValue value;
        std::string key;
    };

    bool number(const std::string &text)
    {
        auto decimal = CatalogDecimal::fromText(text);
        if (!decimal) {
            outOfRange = true;
            return false;
        }
        return put(CatalogJSONValue::number(std::move(*decimal)));
    }

    bool open(CatalogJSONValue container)
    {
        // The outermost container opens on an empty stack, so 512 nested levels pass and the 513th
        // stops the parse, as in parseCatalogJSON.
        if (stack_.size() >= catalogJSONMaximumDepth)
            return false;
        stack_.push_back({std::move(container), {}});
        return true;
    }

    bool put(CatalogJSONValue value)
    {
        if (stack_.empty()) {
            result = std::move(value);
            return true;
        }
        Frame &top = stack_.back();
        if (auto *array = top.value.asArray())
            array->push_back(std::move(value));
        else
            top.value.asObject()->insert_or_assign(std::move(top.key), std::move(value)); // last one wins
        return true;
    }

    bool close()
    {
        // The finished container must leave the stack before put() runs, so that it is added to
        // its parent rather than to itself. With the stack empty, it becomes the result.
        CatalogJSONValue value = std::move(stack_.back().value);
        stack_.pop_back();
        return put(std::move(value));
    }

    std::vector<Frame> stack_;
};

} // namespace

CatalogJSONValue parseCatalogJSONReference(std::string_view text)
{
    ValueBuilder builder;
    // The last two arguments make the parse strict, so content after the value is an error, and
    // keep comments invalid.
    const bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                                  nlohmann::json::input_format_t::json, true, false);
    if (!parsed || !builder.result) {
        throw CatalogDecodingError(CatalogDecodingError::Case::dataCorrupted, {},
                                   builder.outOfRange ? "Parsed JSON number does not fit in Decimal."
                                                      : "The given data was not valid JSON.");
    }
    return std::move(*builder.result);
}

} // namespace pondlark
