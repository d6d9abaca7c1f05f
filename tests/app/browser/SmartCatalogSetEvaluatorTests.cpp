// Smart-set rules as the browser evaluates them, the result cache, and the validation of an
// edited set with its messages in their order.
#include "browser/SmartCatalogSetEvaluator.h"

#include "app/items/ItemFixtures.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pondlark {
namespace {

using namespace SmartCatalogSetEvaluator;

// Checks how smart-set rules become predicates over browser items, how membership results are
// cached, and how an edited set is validated. A query, built directly or converted from a stored
// set, goes through makePredicate, which yields nothing if a rule cannot be evaluated; membership
// applies a query to a list of items and keeps its result in the cache passed in. Times are
// seconds since 1970 taken in UTC, so the expected results do not depend on the zone of the
// machine.
CatalogTime utc(int year, int month, int day, int hour = 0, int minute = 0)
{
    return double(QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc()).toSecsSinceEpoch());
}

// Starts from one fixed path, so that the outcome of a test rests on the fields it sets
// afterwards.
BrowserItem plainItem()
{
    return testing::itemAt(QStringLiteral("/Photos/a.jpg"));
}

// Each call gives the set a fresh ID, while a copy of a set keeps it. The renaming test relies on
// this to tell an edit of a set from a second set with the same name.
CatalogSmartSet storedSet(std::vector<CatalogSmartSetRule> rules, CatalogSmartSetMatchMode mode = {})
{
    CatalogSmartSet set;
    set.id = Uuid::random();
    set.name = "Set";
    set.matchMode = std::move(mode);
    set.rules = std::move(rules);
    return set;
}

// False has two causes here: the query gave no predicate, or the item failed it. Tests of invalid
// rules therefore call makePredicate themselves instead of expecting false from this.
bool matches(const Query &query, const BrowserItem &item, bool knownMissing = false)
{
    const std::optional<Predicate> predicate = makePredicate(query);
    return predicate && (*predicate)(item, knownMissing);
}

// With a single rule it makes no difference whether the rules are combined by any or by all.
Query queryOf(Rule rule)
{
    Query query;
    query.rules = {std::move(rule)};
    return query;
}

TEST(SmartCatalogSetEvaluator, RatingRulesReadTheStoredRatingWithinZeroToFive)
{
    struct Case {
        Comparison comparison;
        std::int64_t value;
        std::int64_t rating;
        bool expected;
    };
    // A rating of 0 is an ordinary value and satisfies "at most 2" and "less than 1". Ratings
    // outside 0 to 5 match nothing, not even a rule that is arithmetically true: 7 differs from 3
    // and is at least 0, yet both rows expect false.
    const Case cases[] = {
        {Comparison::lessThanOrEqual, 2, 0, true},  {Comparison::lessThanOrEqual, 2, 1, true},
        {Comparison::lessThanOrEqual, 2, 2, true},  {Comparison::lessThanOrEqual, 2, 3, false},
        {Comparison::equal, 3, 3, true},            {Comparison::greaterThanOrEqual, 4, 5, true},
        {Comparison::greaterThan, 4, 4, false},     {Comparison::lessThan, 1, 0, true},
        {Comparison::notEqual, 3, 7, false},        {Comparison::notEqual, 3, -1, false},
        {Comparison::greaterThanOrEqual, 0, 7, false}, {Comparison::notEqual, 3, 2, true},
    };
    for (const Case &test : cases) {
        BrowserItem item = plainItem();
        item.rating = test.rating;
        EXPECT_EQ(matches(queryOf(RatingRule{test.comparison, test.value}), item), test.expected)
            << "rating " << test.rating << " against " << test.value;
    }
    // The value in the rule has the same limits, but here the query is refused as a whole.
    EXPECT_FALSE(makePredicate(queryOf(RatingRule{Comparison::equal, 6})));
    EXPECT_FALSE(makePredicate(queryOf(RatingRule{Comparison::equal, -1})));
}

TEST(SmartCatalogSetEvaluator, KeywordRulesMatchWholeFoldedKeywordsOfTheTwoListsOnly)
{
    const Query sunset = queryOf(KeywordRule{QStringLiteral("Sunset")});
    // Case, accents and surrounding white space are all folded away before keywords are compared.
    for (const QString &keyword : {QStringLiteral("sunset "), QStringLiteral("SUNSET"), QStringLiteral("Sunsét"),
                                   QStringLiteral("\n sunset\t")}) {
        BrowserItem item = plainItem();
        item.keywords = {QStringLiteral("beach"), keyword};
        EXPECT_TRUE(matches(sunset, item)) << keyword.toStdString();
    }
    // Keywords are compared whole: "Sunsets" contains the folded text but is another keyword.
    BrowserItem plural = plainItem();
    plural.keywords = {QStringLiteral("Sunsets")};
    EXPECT_FALSE(matches(sunset, plural));
    // Neither hierarchical keywords nor the title are read by a keyword rule.
    BrowserItem hierarchical = plainItem();
    hierarchical.hierarchicalKeywords = {QStringLiteral("Sunset")};
    hierarchical.title = QStringLiteral("Sunset");
    EXPECT_FALSE(matches(sunset, hierarchical));
    // The second list that counts is the one in the item's metadata, here with the item's own list
    // left unset.
    BrowserItem fromMetadata = plainItem();
    BrowserItemMetadata metadata;
    metadata.keywords = {QStringLiteral("sunset")};
    fromMetadata.metadata = metadata;
    EXPECT_TRUE(matches(sunset, fromMetadata));
    // Café with blanks is the keyword cafe.
    BrowserItem cafe = plainItem();
    cafe.keywords = {QStringLiteral("cafe")};
    EXPECT_TRUE(matches(queryOf(KeywordRule{QStringLiteral("  Caf\u00e9 ")}), cafe));
    // The accent as a separate combining character folds to the same keyword as the single
    // character é.
    EXPECT_TRUE(matches(queryOf(KeywordRule{QStringLiteral("Cafe\u0301")}), cafe));
    // A keyword that is empty after trimming would have nothing to compare, so it gives no
    // predicate.
    EXPECT_FALSE(makePredicate(queryOf(KeywordRule{QStringLiteral(" \n ")})));
}

TEST(SmartCatalogSetEvaluator, DateRulesHoldTheirStartInstantAndNotTheirEnd)
{
    // As the editor stores them: a range ends at the first instant of the day after its last day.
    const CatalogTime marchStart = utc(2024, 3, 1);
    const CatalogTime aprilStart = utc(2024, 4, 1);
    // The latest time that still belongs to March, just below the excluded end of the range.
    const CatalogTime marchEnd = SmartCatalogSetEditing::instantBefore(aprilStart);
    const Query march = queryOf(DateRule{DateField::capture, InclusiveRange{marchStart, aprilStart}});
    auto captured = [](std::optional<CatalogTime> date) {
        BrowserItem item = plainItem();
        BrowserItemMetadata metadata;
        metadata.captureDate = date;
        item.metadata = metadata;
        return item;
    };
    EXPECT_TRUE(matches(march, captured(marchStart)));
    EXPECT_TRUE(matches(march, captured(marchEnd)));
    EXPECT_TRUE(matches(march, captured(utc(2024, 3, 15, 12))));
    EXPECT_FALSE(matches(march, captured(utc(2024, 4, 1))));
    // An item without a capture date, with a date that is not a number, or without metadata fails
    // a date rule instead of raising an error.
    EXPECT_FALSE(matches(march, captured(std::nullopt)));
    EXPECT_FALSE(matches(march, captured(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_FALSE(matches(march, plainItem()));

    // Before and After split the time line without gap or overlap: marchStart itself belongs to
    // After, one second earlier to Before.
    const Query before = queryOf(DateRule{DateField::capture, Before{marchStart}});
    const Query after = queryOf(DateRule{DateField::capture, After{marchStart}});
    // A capture at midnight is on or after its own day, and before no day it belongs to.
    EXPECT_FALSE(matches(before, captured(marchStart)));
    EXPECT_TRUE(matches(after, captured(marchStart)));
    EXPECT_FALSE(matches(after, captured(marchStart - 1)));
    EXPECT_TRUE(matches(before, captured(marchStart - 1)));
    EXPECT_TRUE(matches(after, captured(marchStart + 1)));

    BrowserItem modified = plainItem();
    const Query modifiedAfter = queryOf(DateRule{DateField::fileModified, After{marchStart}});
    // No modification time is set yet, so the rule cannot hold; one minute past the limit is
    // enough afterwards.
    EXPECT_FALSE(matches(modifiedAfter, modified));
    modified.filesystemModifiedAt = marchStart + 60;
    EXPECT_TRUE(matches(modifiedAfter, modified));

    // A reversed range or an infinite limit makes the rule invalid and leaves no predicate.
    EXPECT_FALSE(makePredicate(queryOf(DateRule{DateField::capture, InclusiveRange{aprilStart, marchStart}})));
    EXPECT_FALSE(makePredicate(queryOf(DateRule{DateField::capture, Before{std::numeric_limits<double>::infinity()}})));
    // An unknown time zone refuses the whole query, although its rule was accepted above.
    Query unknownZone = march;
    unknownZone.timeZoneIdentifier = QStringLiteral("Nowhere/Else");
    EXPECT_FALSE(makePredicate(unknownZone));
}

TEST(SmartCatalogSetEvaluator, CalendarDayModeComparesDaysInTheQueryZone)
{
    // Both ends are 15:00 on 1 March, which as a range of instants with an excluded end would be
    // empty. Compared by days it covers all of 1 March: 23:59 matches and 00:01 on the next day
    // does not.
    Query sameDay = queryOf(DateRule{DateField::fileModified, InclusiveRange{utc(2024, 3, 1, 15), utc(2024, 3, 1, 15)}});
    sameDay.comparesCalendarDays = true;
    BrowserItem item = plainItem();
    item.filesystemModifiedAt = utc(2024, 3, 1, 23, 59);
    EXPECT_TRUE(matches(sameDay, item));
    item.filesystemModifiedAt = utc(2024, 3, 2, 0, 1);
    EXPECT_FALSE(matches(sameDay, item));
}

TEST(SmartCatalogSetEvaluator, AvailabilityUsesApplyingObservationsAndTheKnownMissingFlag)
{
    BrowserItem item = plainItem();
    item.originalStatus = BrowserItemOriginalStatus::available;
    BrowserItem moved = plainItem();
    moved.originalStatus = BrowserItemOriginalStatus::available;
    // Both records say offline, but the one for moved was made for a different location than the
    // item now has. It does not apply, and the stored status, available, stands; so membership
    // returns item alone.
    std::unordered_map<Uuid, SmartOriginalObservation> observations{
        {item.id, {item.fileURL, item.originalStatus, BrowserItemOriginalStatus::offline, std::nullopt}},
        {moved.id,
         {QUrl::fromLocalFile(QStringLiteral("/Elsewhere/a.jpg")), moved.originalStatus,
          BrowserItemOriginalStatus::offline, std::nullopt}}};
    const Query offline = queryOf(AvailabilityRule{Availability::offline});
    Cache cache;
    EXPECT_EQ(membership(offline, 1, {}, cache, {item, moved}, observations), std::unordered_set<Uuid>{item.id});
    // The flag overrides the stored status: an item known to be missing counts as offline and no
    // longer as available.
    EXPECT_TRUE(matches(queryOf(AvailabilityRule{Availability::offline}), moved, true));
    EXPECT_FALSE(matches(queryOf(AvailabilityRule{Availability::available}), moved, true));
}

TEST(SmartCatalogSetEvaluator, CombinationsAndTheCache)
{
    BrowserItem rated = plainItem();
    rated.rating = 5;
    BrowserItem tagged = plainItem();
    tagged.keywords = {QStringLiteral("red")};
    Query query;
    // Each item satisfies exactly one of the two rules, so any selects both items and all selects
    // none.
    query.rules = {RatingRule{Comparison::equal, 5}, KeywordRule{QStringLiteral("red")}};
    query.combination = Combination::any;
    Cache cache;
    const std::vector<BrowserItem> items{rated, tagged};
    EXPECT_EQ(membership(query, 1, {}, cache, items, {}).size(), 2U);
    EXPECT_EQ(cache.evaluationCount, 1);
    // The item list is not part of the key: with an empty list the two earlier matches still come
    // back. A caller whose items changed must therefore pass a different number after the query.
    EXPECT_EQ(membership(query, 1, {}, cache, {}, {}).size(), 2U) << "an equal key answers from the cache";
    EXPECT_EQ(cache.evaluationCount, 1);
    // A changed query is evaluated anew, and so is a changed number with the same query; the count
    // goes from 1 to 3.
    query.combination = Combination::all;
    EXPECT_TRUE(membership(query, 1, {}, cache, items, {}).empty());
    EXPECT_EQ(membership(query, 2, {}, cache, items, {}).size(), 0U);
    EXPECT_EQ(cache.evaluationCount, 3);
    // A query without rules selects nothing, not everything.
    Query empty;
    EXPECT_TRUE(membership(empty, 3, {}, cache, items, {}).empty());
}

TEST(SmartCatalogSetEvaluator, StoredSetsBecomeQueriesOnlyWhenFullySupported)
{
    using R = CatalogSmartSetRule;
    const CatalogSmartSet supported =
        storedSet({R{R::Rating{CatalogSmartSetComparison::atLeast, 3}}, R{R::Keyword{"Sea"}},
                   R{R::Date{CatalogSmartSetDateField::fileModifiedDate, CatalogSmartSetDateComparison::after, 10, std::nullopt}},
                   R{R::Availability{CatalogSmartSetAvailability::missing}}},
                  CatalogSmartSetMatchMode::any());
    // The second argument comes back as the query's revision. The stored "at least" becomes
    // greater than or equal, and "missing" becomes offline.
    const std::optional<Query> query = Query::fromSet(supported, 42);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->revision, 42U);
    EXPECT_EQ(query->combination, Combination::any);
    EXPECT_EQ(query->timeZoneIdentifier, QStringLiteral("UTC"));
    EXPECT_FALSE(query->comparesCalendarDays);
    ASSERT_EQ(query->rules.size(), 4U);
    EXPECT_EQ(query->rules[0], Rule(RatingRule{Comparison::greaterThanOrEqual, 3}));
    EXPECT_EQ(query->rules[2], Rule(DateRule{DateField::fileModified, After{10}}));
    EXPECT_EQ(query->rules[3], Rule(AvailabilityRule{Availability::offline}));

    // One unsupported part refuses the whole set: no rules, an unknown rule, an unknown match mode
    // or a newer version. Dropping just the unknown rule would change which items the set selects.
    EXPECT_FALSE(Query::fromSet(storedSet({}), 1));
    EXPECT_FALSE(Query::fromSet(storedSet({R{R::Unknown{}}}), 1));
    EXPECT_FALSE(Query::fromSet(storedSet({R{R::Keyword{"x"}}}, CatalogSmartSetMatchMode::unknown("most")), 1));
    CatalogSmartSet newer = storedSet({R{R::Keyword{"x"}}});
    newer.version = 2;
    EXPECT_FALSE(Query::fromSet(newer, 1));
}

TEST(SmartCatalogSetEditing, ValidationMessagesInTheirOrder)
{
    using R = CatalogSmartSetRule;
    CatalogSmartSet existing = storedSet({R{R::Keyword{"x"}}});
    existing.name = "Caf\u00e9 Evenings";
    // The rating of 9 is invalid from the start, so the messages about the name show that names
    // are checked before rules.
    CatalogSmartSet draft = storedSet({R{R::Rating{CatalogSmartSetComparison::equal, 9}}});
    // Returns an empty string if validation passes, so a message expected but never thrown also
    // fails the comparison.
    auto messageOf = [&](const CatalogSmartSet &set) {
        try {
            SmartCatalogSetEditing::validate(set, {existing});
        } catch (const SmartCatalogSetEditing::Invalid &invalid) {
            return invalid.message();
        }
        return QString();
    };
    draft.name = " \n ";
    EXPECT_EQ(messageOf(draft), QStringLiteral("Enter a name."));
    // Names are compared without surrounding blanks and without regard to case, also for accented
    // letters.
    draft.name = "  CAF\u00c9 evenings ";
    EXPECT_EQ(messageOf(draft), QStringLiteral("A Smart Set already uses this name (names are case-insensitive)."));
    // Without its accent the name is a different one, unlike with keywords, so validation gets as
    // far as the invalid rating.
    draft.name = "Cafe Evenings";
    EXPECT_EQ(messageOf(draft), QStringLiteral("Add at least one valid rule. Ratings must be 0–5, keywords nonempty, "
                                               "and date ranges ordered. Unsupported rules cannot be edited."));
    draft.rules = {R{R::Rating{CatalogSmartSetComparison::equal, 5}}};
    // Validation returns the set to be stored, with the blanks around its name removed.
    draft.name = "  Cafe Evenings\n";
    EXPECT_EQ(SmartCatalogSetEditing::validate(draft, {existing}).name, "Cafe Evenings");
    // The same set may change only the letter case of its own name.
    CatalogSmartSet renamed = existing;
    renamed.name = "CAF\u00c9 EVENINGS";
    EXPECT_EQ(SmartCatalogSetEditing::validate(renamed, {existing}).name, renamed.name);
    CatalogSmartSet unknownRule = storedSet({R{R::Unknown{}}});
    unknownRule.name = "Other";
    // The first 28 characters are exactly the first sentence of the message.
    EXPECT_EQ(messageOf(unknownRule).left(28), QStringLiteral("Add at least one valid rule."));
}

TEST(SmartCatalogSetEditing, InstantBeforeIsStrictlyEarlierInBothTimeBases)
{
    // The smallest step below a value near 0 would be lost once 978307200 is subtracted, as
    // doubles of that size lie about 1.2e-7 apart. The result must be earlier before and after the
    // subtraction, yet by less than a millisecond.
    for (const CatalogTime date : {utc(2024, 4, 1), 0.0, 978307200.0, -1.5, 1e9 + 0.25}) {
        const CatalogTime before = SmartCatalogSetEditing::instantBefore(date);
        EXPECT_LT(before, date);
        EXPECT_LT(before - 978307200.0, date - 978307200.0);
        EXPECT_LT(date - before, 1e-3);
    }
}

} // namespace
} // namespace pondlark
