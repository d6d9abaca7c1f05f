// The smart-set rules as the browser runs them: exact instants, whole keywords, stored ratings.
#include "browser/SmartCatalogSetEvaluator.h"

#include "items/BrowserText.h"
#include "records/UnicodeText.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pondlark {

namespace SmartCatalogSetEvaluator {

namespace {

// Decides which items belong to a smart set and checks edited sets before they are stored.
// Query::fromSet translates the stored rules, compile turns each rule into a closure and joins
// them, and makePredicate or membership runs the result over items. A single rule that cannot work
// makes compile give nothing, so the whole query then matches no item. membership also keeps its
// last answer in the caller's cache, under a key that the caller must change when the items
// change. The editing functions at the end work on stored sets directly, without a query.
Comparison comparisonOf(CatalogSmartSetComparison stored)
{
    switch (stored) {
    case CatalogSmartSetComparison::equal:
        return Comparison::equal;
    case CatalogSmartSetComparison::atLeast:
        return Comparison::greaterThanOrEqual;
    case CatalogSmartSetComparison::atMost:
        return Comparison::lessThanOrEqual;
    }
    return Comparison::equal;
}

// A stored "missing" becomes offline, the same value that matchesAvailability gives to items known
// to be missing.
Availability availabilityOf(CatalogSmartSetAvailability stored)
{
    switch (stored) {
    case CatalogSmartSetAvailability::available:
        return Availability::available;
    case CatalogSmartSetAvailability::missing:
        return Availability::offline;
    case CatalogSmartSetAvailability::unknown:
        return Availability::unknown;
    }
    return Availability::unknown;
}

// The item's rating stands on the left: lessThan with a rating of 2 and a value of 3 holds.
bool compare(std::int64_t rating, Comparison comparison, std::int64_t value)
{
    switch (comparison) {
    case Comparison::equal:
        return rating == value;
    case Comparison::notEqual:
        return rating != value;
    case Comparison::lessThan:
        return rating < value;
    case Comparison::lessThanOrEqual:
        return rating <= value;
    case Comparison::greaterThan:
        return rating > value;
    case Comparison::greaterThanOrEqual:
        return rating >= value;
    }
    return false;
}

// The start of the day of an instant in the zone; the instant itself when it cannot be placed.
CatalogTime startOfDay(CatalogTime instant, const QTimeZone &zone)
{
    const double milliseconds = instant * 1000;
    // Written as a negation so that NaN is turned away too; the limit keeps the cast to qint64
    // below in range.
    if (!(std::abs(milliseconds) < 9.0e15))
        return instant;
    // Rounding down keeps instants before 1970 on their own day: -0.5 ms becomes -1, still 31
    // December in UTC, where a plain cast would give 0 and move it to 1 January.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(milliseconds)), zone);
    // Asks the zone for the day's first moment, as a clock change can skip midnight.
    const QDateTime start = moment.date().startOfDay(zone);
    return start.isValid() ? double(start.toMSecsSinceEpoch()) / 1000 : instant;
}

// Being known missing outweighs the status: an item recorded as available but known missing
// matches offline and nothing else.
bool matchesAvailability(BrowserItemOriginalStatus status, bool knownMissing, Availability value)
{
    if (knownMissing)
        return value == Availability::offline;
    switch (status) {
    case BrowserItemOriginalStatus::available:
        return value == Availability::available;
    case BrowserItemOriginalStatus::offline:
        return value == Availability::offline;
    case BrowserItemOriginalStatus::unknown:
        return value == Availability::unknown;
    }
    return false;
}

// The wanted keyword must already be normalized, since only the item's side is normalized here.
// Whole keywords are compared, so "sea" does not find "seaside".
bool hasKeyword(const QStringList &keywords, const QString &wanted)
{
    for (const QString &keyword : keywords) {
        if (normalizedKeyword(keyword) == wanted)
            return true;
    }
    return false;
}

// The item's status comes apart from the item, so that an observation can correct it without a
// copy of the item.
using Test = std::function<bool(const BrowserItem &, BrowserItemOriginalStatus, bool)>;

std::optional<Test> testOf(const RatingRule &rule)
{
    if (rule.value < 0 || rule.value > 5)
        return std::nullopt;
    return [rule](const BrowserItem &item, BrowserItemOriginalStatus, bool) {
        // A rating outside 0 to 5 fails each comparison, even notEqual: an item at -1 does not
        // match "not equal to 3".
        return item.rating >= 0 && item.rating <= 5 && compare(item.rating, rule.comparison, rule.value);
    };
}

std::optional<Test> testOf(const KeywordRule &rule)
{
    // Normalized once when the query is compiled and then moved into the test, so a run over many
    // items does not repeat it.
    QString wanted = normalizedKeyword(rule.text);
    if (wanted.isEmpty())
        return std::nullopt;
    return [wanted = std::move(wanted)](const BrowserItem &item, BrowserItemOriginalStatus, bool) {
        if (hasKeyword(item.keywords, wanted))
            return true;
        // The metadata's keywords are a second source, asked only when the item's own list has no
        // match.
        return item.metadata && hasKeyword(item.metadata->keywords, wanted);
    };
}

std::optional<Test> testOf(const DateRule &rule, const QTimeZone &zone, bool calendarDays)
{
    // The rule's bounds and the item's date must go through the same rounding, or a date could be
    // compared with a bound in the middle of its day.
    auto bound = [&](CatalogTime date) { return calendarDays ? startOfDay(date, zone) : date; };
    CatalogTime low = -std::numeric_limits<double>::infinity();
    CatalogTime high = std::numeric_limits<double>::infinity();
    int kind = 0; // 0 before, 1 after, 2 range
    if (const auto *before = std::get_if<Before>(&rule.comparison)) {
        if (!std::isfinite(before->date))
            return std::nullopt;
        high = bound(before->date);
    } else if (const auto *after = std::get_if<After>(&rule.comparison)) {
        if (!std::isfinite(after->date))
            return std::nullopt;
        low = bound(after->date);
        kind = 1;
    } else {
        const auto &range = std::get<InclusiveRange>(rule.comparison);
        // Checked on the dates as given, before any rounding. Equal ends pass: in calendar days
        // they cover that one day, while in exact instants the half-open test below leaves nothing
        // between them.
        if (!std::isfinite(range.start) || !std::isfinite(range.end) || range.start > range.end)
            return std::nullopt;
        low = bound(range.start);
        high = bound(range.end);
        kind = 2;
    }
    return [field = rule.field, zone, calendarDays, low, high, kind](const BrowserItem &item,
                                                                     BrowserItemOriginalStatus, bool) {
        std::optional<CatalogTime> date;
        // An item without metadata has no capture date and fails the check below; the file's date
        // does not stand in for it.
        if (field == DateField::capture)
            date = item.metadata ? item.metadata->captureDate : std::nullopt;
        else
            date = item.filesystemModifiedAt;
        if (!date || !std::isfinite(*date))
            return false;
        const CatalogTime value = calendarDays ? startOfDay(*date, zone) : *date;
        // Both sides are starts of days here, so equality means the same day. A capture at 15:00
        // on the 10th rounds to the start of the 10th: it is neither before nor after the 10th,
        // but it is in a range that starts or ends there.
        if (calendarDays) {
            switch (kind) {
            case 0:
                return value < high;
            case 1:
                return value > low;
            default:
                return low <= value && value <= high;
            }
        }
        // Stored instants are first instants of days (a range's end that of the day after its
        // last day), so a rule holds its start and not its end: a capture at midnight falls on
        // its own day, never on the day before.
        switch (kind) {
        case 0:
            return value < high;
        case 1:
            return value >= low;
        default:
            return low <= value && value < high;
        }
    };
}

} // namespace

// The wanted keyword and the item's keywords both pass through here, which is why hasKeyword can
// compare them with plain equality. A change in the result must reach both sides at once; " Sea "
// and "SEA" both become "sea".
QString normalizedKeyword(const QString &text)
{
    // Folding and composing leave ASCII as its lower case, and most keywords are ASCII.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar character) { return character.unicode() < 0x80; });
    if (ascii)
        return text.trimmed().toLower();
    // Composed last, so that a character gives the same string whether it came as one code point
    // or as a letter with a combining mark.
    return qtText(text::folded(text::trimmed(utf8Text(text)))).normalized(QString::NormalizationForm_C);
}

std::optional<Query> Query::fromSet(const CatalogSmartSet &set, std::uint64_t revision)
{
    if (!set.isFullySupported())
        return std::nullopt;
    Query query;
    // The revision takes part in the equality of queries, so a new revision misses the cache even
    // when the rules are the same.
    query.revision = revision;
    switch (set.matchMode.kind) {
    case CatalogSmartSetMatchMode::Kind::all:
        query.combination = Combination::all;
        break;
    case CatalogSmartSetMatchMode::Kind::any:
        query.combination = Combination::any;
        break;
    case CatalogSmartSetMatchMode::Kind::unknown:
        // Without a known mode there is no way to combine the rules, so no mode is assumed.
        return std::nullopt;
    }
    for (const CatalogSmartSetRule &stored : set.rules) {
        if (const auto *rating = std::get_if<CatalogSmartSetRule::Rating>(&stored.value)) {
            query.rules.emplace_back(RatingRule{comparisonOf(rating->comparison), rating->value});
        } else if (const auto *keyword = std::get_if<CatalogSmartSetRule::Keyword>(&stored.value)) {
            query.rules.emplace_back(KeywordRule{qtText(keyword->value)});
        } else if (const auto *date = std::get_if<CatalogSmartSetRule::Date>(&stored.value)) {
            DateRule rule;
            rule.field = date->field == CatalogSmartSetDateField::captureDate ? DateField::capture
                                                                               : DateField::fileModified;
            switch (date->comparison) {
            case CatalogSmartSetDateComparison::before:
                // before and after both take their date from the stored start; the stored end is
                // read for between alone.
                rule.comparison = Before{date->start};
                break;
            case CatalogSmartSetDateComparison::after:
                rule.comparison = After{date->start};
                break;
            case CatalogSmartSetDateComparison::between:
                if (!date->end)
                    return std::nullopt;
                rule.comparison = InclusiveRange{date->start, *date->end};
                break;
            }
            query.rules.emplace_back(std::move(rule));
        } else if (const auto *availability = std::get_if<CatalogSmartSetRule::Availability>(&stored.value)) {
            query.rules.emplace_back(AvailabilityRule{availabilityOf(availability->value)});
        } else {
            // One unreadable rule gives up the whole set. Leaving it out would change the answer:
            // under "all", a set with one rule fewer can let in more items.
            return std::nullopt;
        }
    }
    return query;
}

namespace {

// The tests of every rule, combined; none when any rule can match nothing.
std::optional<Test> compile(const Query &query)
{
    // The "all" loop below returns true when it has no tests, so an empty query would otherwise
    // match every item.
    if (query.rules.empty())
        return std::nullopt;
    const QTimeZone zone(query.timeZoneIdentifier.toUtf8());
    if (!zone.isValid())
        return std::nullopt;
    std::vector<Test> tests;
    tests.reserve(query.rules.size());
    for (const Rule &rule : query.rules) {
        std::optional<Test> test;
        if (const auto *rating = std::get_if<RatingRule>(&rule))
            test = testOf(*rating);
        else if (const auto *keyword = std::get_if<KeywordRule>(&rule))
            test = testOf(*keyword);
        else if (const auto *date = std::get_if<DateRule>(&rule))
            test = testOf(*date, zone, query.comparesCalendarDays);
        else
            test = [value = std::get<AvailabilityRule>(rule).value](const BrowserItem &, BrowserItemOriginalStatus status,
                                                                    bool knownMissing) {
                return matchesAvailability(status, knownMissing, value);
            };
        // This holds for "any" as well: a valid rating rule next to an empty keyword still gives
        // no test at all.
        if (!test)
            return std::nullopt;
        tests.push_back(std::move(*test));
    }
    // The choice between "all" and "any" is made once, here, and not per item. Either closure owns
    // its tests and stops at the first one that settles the answer.
    if (query.combination == Combination::all)
        return [tests = std::move(tests)](const BrowserItem &item, BrowserItemOriginalStatus status, bool knownMissing) {
            for (const Test &test : tests) {
                if (!test(item, status, knownMissing))
                    return false;
            }
            return true;
        };
    return [tests = std::move(tests)](const BrowserItem &item, BrowserItemOriginalStatus status, bool knownMissing) {
        for (const Test &test : tests) {
            if (test(item, status, knownMissing))
                return true;
        }
        return false;
    };
}

} // namespace

// Judges an item by its own recorded status. Observations play no part here, unlike in membership,
// so the two can differ for an item that has been observed.
std::optional<Predicate> makePredicate(const Query &query)
{
    std::optional<Test> test = compile(query);
    if (!test)
        return std::nullopt;
    return [test = std::move(*test)](const BrowserItem &item, bool knownMissing) {
        return test(item, item.originalStatus, knownMissing);
    };
}

std::unordered_set<Uuid> membership(const Query &query, std::uint64_t itemsRevision,
                                    const std::unordered_set<Uuid> &knownMissingIDs, Cache &cache,
                                    const std::vector<BrowserItem> &items,
                                    const std::unordered_map<Uuid, SmartOriginalObservation> &observations)
{
    Cache::Key key{query, itemsRevision, knownMissingIDs};
    // Items and observations are not in the key. The caller has to pass a new itemsRevision
    // whenever either changes, or the old members come back.
    if (cache.key && *cache.key == key)
        return cache.membership;
    // Counted before compiling, so a query that can match nothing counts too; its empty answer is
    // cached like any other.
    ++cache.evaluationCount;
    std::unordered_set<Uuid> members;
    if (const std::optional<Test> test = compile(query)) {
        for (const BrowserItem &item : items) {
            const auto found = observations.find(item.id);
            const BrowserItemOriginalStatus status =
                found != observations.end() && found->second.applies(item) ? found->second.status : item.originalStatus;
            if ((*test)(item, status, knownMissingIDs.contains(item.id)))
                members.insert(item.id);
        }
    }
    cache.membership = members;
    cache.key = std::move(key);
    return members;
}

} // namespace SmartCatalogSetEvaluator

namespace SmartCatalogSetEditing {

namespace {

// Folds case but keeps diacritics, unlike normalizedKeyword: " Trips" and "TRIPS" are the same
// name, "Été" and "Ete" are two.
QString caseFoldedName(const std::string &name)
{
    return qtText(text::trimmed(name)).toCaseFolded();
}

} // namespace

CatalogSmartSet validate(const CatalogSmartSet &draft, const std::vector<CatalogSmartSet> &existingSets)
{
    CatalogSmartSet copy = draft;
    copy.name = text::trimmed(draft.name);
    if (copy.name.empty())
        throw Invalid(QStringLiteral("Enter a name."));
    const QString folded = caseFoldedName(copy.name);
    for (const CatalogSmartSet &existing : existingSets) {
        // The set's own stored version is passed over by its ID, so that a set can be saved again
        // under the name it has.
        if (existing.id != copy.id && caseFoldedName(existing.name) == folded)
            throw Invalid(QStringLiteral("A Smart Set already uses this name (names are case-insensitive)."));
    }
    if (!copy.isFullySupported())
        throw Invalid(QStringLiteral("Add at least one valid rule. Ratings must be 0–5, keywords nonempty, "
                                     "and date ranges ordered. Unsupported rules cannot be edited."));
    return copy;
}

CatalogTime instantBefore(CatalogTime date)
{
    constexpr double referenceOffset = 978307200.0; // 2001-01-01 in seconds since 1970
    const double inUnixBase = std::nextafter(date, -std::numeric_limits<double>::infinity());
    // Doubles are spaced more widely the further they are from zero, so the smallest step depends
    // on the base. At date 0 the 1970 step is about 5e-324, which vanishes when 978307200 is
    // subtracted; the step in the 2001 base is about 1.2e-7 and survives.
    const double inReferenceBase =
        std::nextafter(date - referenceOffset, -std::numeric_limits<double>::infinity()) + referenceOffset;
    // The earlier of the two is a real step in both bases. Near 2001 it is the other one that
    // counts: for 978307201 the tiny step taken from 1 is lost when the offset is added back.
    return std::min(inUnixBase, inReferenceBase);
}

} // namespace SmartCatalogSetEditing

} // namespace pondlark
