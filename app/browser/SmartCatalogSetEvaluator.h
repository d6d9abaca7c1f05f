// Which items belong to a smart set: the stored set turned into a query, the query compiled once
// into a predicate, run over items whose original status the recorded observations correct, with
// the last answer kept in a cache the caller owns. The editor's validation lives here as well.
#pragma once

#include "items/BrowserItem.h"
#include "items/SmartCatalogSetEditingError.h"
#include "originals/SmartOriginalObservation.h"
#include "records/CatalogSmartSet.h"
#include "records/CatalogTime.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace pondlark {

namespace SmartCatalogSetEvaluator {

enum class Comparison { equal, notEqual, lessThan, lessThanOrEqual, greaterThan, greaterThanOrEqual };
enum class Combination { all, any };
enum class DateField { capture, fileModified };
enum class Availability { available, offline, unknown };

struct Before {
    CatalogTime date = 0;
    friend bool operator==(const Before &, const Before &) = default;
};
struct After {
    CatalogTime date = 0;
    friend bool operator==(const After &, const After &) = default;
};
struct InclusiveRange {
    CatalogTime start = 0;
    CatalogTime end = 0;
    friend bool operator==(const InclusiveRange &, const InclusiveRange &) = default;
};
using DateComparison = std::variant<Before, After, InclusiveRange>;

struct RatingRule {
    Comparison comparison = Comparison::equal;
    std::int64_t value = 0;
    friend bool operator==(const RatingRule &, const RatingRule &) = default;
};
struct KeywordRule {
    QString text;
    friend bool operator==(const KeywordRule &, const KeywordRule &) = default;
};
struct DateRule {
    DateField field = DateField::capture;
    DateComparison comparison;
    friend bool operator==(const DateRule &, const DateRule &) = default;
};
struct AvailabilityRule {
    Availability value = Availability::available;
    friend bool operator==(const AvailabilityRule &, const AvailabilityRule &) = default;
};
using Rule = std::variant<RatingRule, KeywordRule, DateRule, AvailabilityRule>;

struct Query {
    std::uint64_t revision = 0;
    Combination combination = Combination::all;
    std::vector<Rule> rules;
    QString timeZoneIdentifier = QStringLiteral("UTC");
    bool comparesCalendarDays = false;

    // Absent when the stored set cannot be evaluated (not fully supported, or a range without
    // its end). A stored set compares exact instants in UTC.
    static std::optional<Query> fromSet(const CatalogSmartSet &set, std::uint64_t revision);

    friend bool operator==(const Query &, const Query &) = default;
};

struct Cache {
    struct Key {
        Query query;
        std::uint64_t itemsRevision = 0;
        std::unordered_set<Uuid> knownMissingIDs;
        friend bool operator==(const Key &, const Key &) = default;
    };
    std::optional<Key> key;
    std::unordered_set<Uuid> membership;
    // Evaluations that did not come from the cache.
    std::int64_t evaluationCount = 0;
};

using Predicate = std::function<bool(const BrowserItem &item, bool knownMissing)>;

// Absent when the query can match nothing (no rules, an unknown time zone, an empty keyword, a
// rating out of 0 to 5, a non-finite or unordered date).
std::optional<Predicate> makePredicate(const Query &query);

// The cached answer when query, items revision and known-missing set are unchanged.
std::unordered_set<Uuid> membership(const Query &query, std::uint64_t itemsRevision,
                                    const std::unordered_set<Uuid> &knownMissingIDs, Cache &cache,
                                    const std::vector<BrowserItem> &items,
                                    const std::unordered_map<Uuid, SmartOriginalObservation> &observations);

// Trimmed, case and diacritics folded independently of the user's language, composed (NFC).
QString normalizedKeyword(const QString &text);

} // namespace SmartCatalogSetEvaluator

namespace SmartCatalogSetEditing {

// The set to store, its name trimmed; throws Invalid for an empty name, a name another set
// already uses (case-insensitively) or rules that cannot be evaluated, checked in that order.
CatalogSmartSet validate(const CatalogSmartSet &draft, const std::vector<CatalogSmartSet> &existingSets);

// One smallest step earlier, whichever of the two time bases (1970 or 2001) a reader uses.
CatalogTime instantBefore(CatalogTime date);

} // namespace SmartCatalogSetEditing

} // namespace pondlark
