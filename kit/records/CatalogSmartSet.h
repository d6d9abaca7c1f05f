// Smart sets: saved queries of a catalog with their rules, their JSON definitions (which carry
// what a newer program wrote verbatim), their validity, and their rows in smart_catalog_sets.
#pragma once

#include "records/CatalogJSON.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace pondlark {

class CatalogReadHandle;
class CatalogWriteHandle;

enum class CatalogSmartSetComparison { equal, atLeast, atMost };
enum class CatalogSmartSetDateField { captureDate, fileModifiedDate };
enum class CatalogSmartSetDateComparison { before, after, between };
enum class CatalogSmartSetAvailability { available, missing, unknown };

template <> struct StoredTexts<CatalogSmartSetComparison> {
    using C = CatalogSmartSetComparison;
    static constexpr std::array<std::pair<C, std::string_view>, 3> table{
        {{C::equal, "equal"}, {C::atLeast, "atLeast"}, {C::atMost, "atMost"}}};
};
template <> struct StoredTexts<CatalogSmartSetDateField> {
    using F = CatalogSmartSetDateField;
    static constexpr std::array<std::pair<F, std::string_view>, 2> table{
        {{F::captureDate, "captureDate"}, {F::fileModifiedDate, "fileModifiedDate"}}};
};
template <> struct StoredTexts<CatalogSmartSetDateComparison> {
    using C = CatalogSmartSetDateComparison;
    static constexpr std::array<std::pair<C, std::string_view>, 3> table{
        {{C::before, "before"}, {C::after, "after"}, {C::between, "between"}}};
};
template <> struct StoredTexts<CatalogSmartSetAvailability> {
    using A = CatalogSmartSetAvailability;
    static constexpr std::array<std::pair<A, std::string_view>, 3> table{
        {{A::available, "available"}, {A::missing, "missing"}, {A::unknown, "unknown"}}};
};

// "all", "any", or any other text carried exactly as read.
struct CatalogSmartSetMatchMode {
    enum class Kind { all, any, unknown };
    Kind kind = Kind::all;
    std::string unknownText;

    static CatalogSmartSetMatchMode all() { return {}; }
    static CatalogSmartSetMatchMode any() { return {Kind::any, {}}; }
    static CatalogSmartSetMatchMode unknown(std::string text) { return {Kind::unknown, std::move(text)}; }
    std::string text() const;
    static CatalogSmartSetMatchMode fromText(const std::string &text);

    friend bool operator==(const CatalogSmartSetMatchMode &, const CatalogSmartSetMatchMode &) = default;
};

struct CatalogSmartSetRule {
    struct Rating {
        CatalogSmartSetComparison comparison = CatalogSmartSetComparison::equal;
        std::int64_t value = 0;
        friend bool operator==(const Rating &, const Rating &) = default;
    };
    struct Keyword {
        std::string value;
        friend bool operator==(const Keyword &, const Keyword &) = default;
    };
    struct Date {
        CatalogSmartSetDateField field = CatalogSmartSetDateField::captureDate;
        CatalogSmartSetDateComparison comparison = CatalogSmartSetDateComparison::before;
        CatalogTime start = 0;
        std::optional<CatalogTime> end;
        friend bool operator==(const Date &, const Date &) = default;
    };
    struct Availability {
        CatalogSmartSetAvailability value = CatalogSmartSetAvailability::available;
        friend bool operator==(const Availability &, const Availability &) = default;
    };
    // A rule this program does not understand, kept exactly as read.
    struct Unknown {
        CatalogJSONValue value;
        friend bool operator==(const Unknown &, const Unknown &) = default;
    };

    std::variant<Rating, Keyword, Date, Availability, Unknown> value;

    bool isValid() const;
    // The canonical JSON of the rule; times that cannot be written become null.
    CatalogJSONValue jsonValue() const;
    // Fails with "Smart-set dates must be finite" for a date that cannot be written.
    CatalogJSONValue toJSON(const JSONCodingPath &path = {}) const;
    // Never fails for well-formed JSON: what is not a known rule in canonical form stays unknown.
    static CatalogSmartSetRule fromJSON(const CatalogJSONValue &value);

    friend bool operator==(const CatalogSmartSetRule &, const CatalogSmartSetRule &) = default;
};

struct CatalogSmartSet {
    Uuid id;
    std::string name;
    CatalogSmartSetMatchMode matchMode;
    std::vector<CatalogSmartSetRule> rules;
    std::int64_t version = 1;
    CatalogJSONObject unknownFields;

    static const std::set<std::string, std::less<>> &knownKeys();

    bool isFullySupported() const;

    CatalogJSONValue toJSON(const JSONCodingPath &path = {}) const;
    static CatalogSmartSet fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path);
    // The definition_json text: compact, sorted keys, slashes escaped.
    std::string definitionJSON() const;

    // Rewrites smart_catalog_sets inside the write transaction.
    static void writeAll(const std::vector<CatalogSmartSet> &sets, const CatalogWriteHandle &catalog);
    // The sets in stored order; none when the table does not exist. A row whose id is no UUID or
    // names another set than its definition fails with a data-corrupted error.
    static std::vector<CatalogSmartSet> readAll(const CatalogReadHandle &catalog);

    friend bool operator==(const CatalogSmartSet &, const CatalogSmartSet &) = default;
};

} // namespace pondlark
