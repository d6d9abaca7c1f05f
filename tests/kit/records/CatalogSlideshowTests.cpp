// Presentations: normalisation of settings, entries and matrix layouts, and their JSON forms.
#include "records/CatalogSlideshow.h"
#include "records/CatalogSlideshowCells.h"
#include "support/CatalogPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace pondlark {
namespace {

using Position = std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>;

// Builds a slideshow with one entry per position and random identifiers, so that entries can be
// told apart after normalisation. Positions are stored as given, including negative, missing and
// clashing ones.
CatalogSlideshow presentation(CatalogSlideshowLayout layout, const std::vector<Position> &positions)
{
    CatalogSlideshow slideshow;
    slideshow.id = Uuid::random();
    slideshow.title = "Rome";
    slideshow.layout = layout;
    for (const auto &[row, column] : positions)
        slideshow.items.push_back({Uuid::random(), Uuid::random(), std::nullopt, row, column});
    return slideshow;
}

// The reverse of presentation: reads the positions back in entry order, so a whole layout can be
// compared at once.
std::vector<Position> positions(const CatalogSlideshow &slideshow)
{
    std::vector<Position> result;
    for (const CatalogSlideshowItem &item : slideshow.items)
        result.emplace_back(item.row, item.column);
    return result;
}

TEST(CatalogSlideshowSettings, IntervalIsAtLeastOneSecondAndAlwaysFinite)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // Anything below one second, and anything not finite, becomes 1. NaN needs care, since a plain
    // comparison with 1 is false for it.
    const std::pair<double, double> cases[] = {
        {0.25, 1.0},         {1.0, 1.0},      {7.5, 7.5},       {-3, 1.0},
        {std::nan(""), 1.0}, {infinity, 1.0}, {-infinity, 1.0},
    };
    for (const auto &[interval, expected] : cases) {
        // The same rule must hold on both routes, through make and through normalizing a record
        // whose field was set directly.
        const auto made = CatalogSlideshowSettings::make(false, {}, true, interval, false, false,
                                                         CatalogFitMode::fill, true);
        EXPECT_EQ(made.intervalSeconds, expected) << interval;
        CatalogSlideshowSettings raw;
        raw.intervalSeconds = interval;
        EXPECT_EQ(raw.normalized().intervalSeconds, expected) << interval;
        EXPECT_NO_THROW(raw.normalized().toJSON(CatalogJSONEncoder::catalog()));
    }
    // Finite, but beyond what a JSON decimal holds once printed as the shortest double text.
    const CatalogJSONValue huge = parseCatalogJSON(R"({"intervalSeconds":99999999999999999999e145})");
    // The twenty nines with e145 fit the decimal, so the text parses. The nearest double prints as
    // 1e165, which does not fit, so normalisation has to replace it with 1 before the settings can
    // be written.
    const auto decoded = CatalogSlideshowSettings::fromJSON(huge, {}, CatalogJSONDecoder::catalog());
    EXPECT_EQ(decoded.normalized().intervalSeconds, 1.0);
    EXPECT_NO_THROW(decoded.normalized().toJSON(CatalogJSONEncoder::catalog()));
    EXPECT_EQ(CatalogSlideshowSettings::make(false, {}, true, 1e165, false, false, CatalogFitMode::fit, true)
                  .intervalSeconds,
              1.0);
    // The bound is what can be written, not what makes a sensible interval: 1e160 still fits and
    // is kept.
    EXPECT_EQ(CatalogSlideshowSettings::make(false, {}, true, 1e160, false, false, CatalogFitMode::fit, true)
                  .intervalSeconds,
              1e160);

    // Only an unnormalised record can still hold it, and such a record cannot be written.
    CatalogSlideshowSettings raw;
    raw.intervalSeconds = infinity;
    EXPECT_THROW(raw.toJSON(CatalogJSONEncoder::catalog()), CatalogEncodingError);
}

TEST(CatalogSlideshowSettings, NormalizationTrimsAndDropsBlankTitleLines)
{
    CatalogSlideshowSettings settings;
    settings.titleLines = {"  Hello \n", "", " \t ", "World"};
    // A setting away from its default, to show that normalisation leaves the other fields alone.
    settings.fitMode = CatalogFitMode::fill;
    CatalogSlideshowSettings expected = settings;
    expected.titleLines = {"Hello", "World"};
    EXPECT_EQ(settings.normalized(), expected);
}

TEST(CatalogSlideshowSettings, JSONWritesAllKeysAndDecodesDefaults)
{
    const auto decoder = CatalogJSONDecoder::catalog();
    // Missing keys take their defaults, and the next check shows that an explicit null does the
    // same.
    EXPECT_EQ(CatalogSlideshowSettings::fromJSON(parseCatalogJSON("{}"), {}, decoder),
              CatalogSlideshowSettings{});
    EXPECT_EQ(
        CatalogSlideshowSettings::fromJSON(
            parseCatalogJSON(R"({"titleLines":null,"intervalSeconds":null,"controlsHiddenByDefault":null})"),
            {}, decoder),
        CatalogSlideshowSettings{});

    // The members are filled by position, and several neighbours are flags, so reordering them in
    // the struct could compile and still change the meaning. The expected text below would then
    // differ.
    const CatalogSlideshowSettings settings{true, {"A/B"}, true, 0.25, true, true, CatalogFitMode::fill,
                                            false};
    const CatalogJSONValue encoded = settings.toJSON(CatalogJSONEncoder::catalog());
    EXPECT_EQ(serializeCatalogJSON(encoded, false),
              R"({"autoPlay":true,"controlsHiddenByDefault":false,"fitMode":"fill","intervalSeconds":0.25,)"
              R"("loop":true,"random":true,"titleLines":["A/B"],"titlePageEnabled":true})");
    // A decoded interval is taken as stored; only normalisation raises it.
    EXPECT_EQ(CatalogSlideshowSettings::fromJSON(encoded, {}, decoder), settings);

    // No leniency in kind or case: a capitalised fit mode, a number for a flag, a string for a
    // number and a string for a list are each refused.
    for (const char *text :
         {R"({"fitMode":"Fill"})", R"({"loop":1})", R"({"intervalSeconds":"5"})", R"({"titleLines":"x"})"})
        EXPECT_THROW(CatalogSlideshowSettings::fromJSON(parseCatalogJSON(text), {}, decoder),
                     CatalogDecodingError)
            << text;
}

TEST(CatalogSlideshowItem, NormalizationAndJSON)
{
    const Uuid itemID = Uuid::random();
    const CatalogSlideshowItem entry{Uuid::random(), itemID, "  Forum \n", -2, 3};
    // The caption is trimmed and the negative row raised to 0, while the identifiers and the valid
    // column stay.
    EXPECT_EQ(entry.normalized(), (CatalogSlideshowItem{entry.id, itemID, "Forum", 0, 3}));
    // A caption of blanks becomes absent, not empty. A missing row stays missing, though the
    // column of -1 beside it becomes 0.
    EXPECT_EQ((CatalogSlideshowItem{entry.id, itemID, " \n ", std::nullopt, -1}).normalized(),
              (CatalogSlideshowItem{entry.id, itemID, std::nullopt, std::nullopt, 0}));

    const auto encoder = CatalogJSONEncoder::catalog();
    const auto decoder = CatalogJSONDecoder::catalog();
    const CatalogSlideshowItem bare{entry.id, itemID, std::nullopt, std::nullopt, std::nullopt};
    // Absent optional members leave no key at all, rather than a null.
    EXPECT_EQ(serializeCatalogJSON(bare.toJSON(encoder), false),
              R"({"id":")" + entry.id.uuidString() + R"(","itemID":")" + itemID.uuidString() + R"("})");
    // Neither writing nor reading normalises: the untrimmed caption and the row of -2 come back as
    // they were.
    EXPECT_EQ(CatalogSlideshowItem::fromJSON(entry.toJSON(encoder), {}, decoder), entry);

    const CatalogJSONValue withoutID = parseCatalogJSON(R"({"itemID":")" + itemID.uuidString() + R"("})");
    // An entry without an identifier gets a new one on each read, so reading the same text twice
    // gives different ids. itemID has no such fallback, and a null counts as missing.
    const auto first = CatalogSlideshowItem::fromJSON(withoutID, {}, decoder);
    const auto second = CatalogSlideshowItem::fromJSON(withoutID, {}, decoder);
    EXPECT_EQ(first.itemID, itemID);
    EXPECT_NE(first.id, second.id);
    EXPECT_THROW(CatalogSlideshowItem::fromJSON(parseCatalogJSON("{}"), {}, decoder), CatalogDecodingError);
    EXPECT_THROW(CatalogSlideshowItem::fromJSON(parseCatalogJSON(R"({"itemID":null})"), {}, decoder),
                 CatalogDecodingError);
}

TEST(CatalogSlideshow, TitleAndGroupPathNormalization)
{
    // The path behaves as if split at slashes, with each part trimmed and blank parts dropped: "
    // Travel //  2024 /" leaves Travel and 2024. When no part is left the path is absent, not
    // empty.
    const std::pair<std::optional<std::string>, std::optional<std::string>> groups[] = {
        {std::nullopt, std::nullopt},
        {" Travel //  2024 /", "Travel/2024"},
        {"///", std::nullopt},
        {"/ / \n/", std::nullopt},
        {"Work", "Work"},
    };
    for (const auto &[input, expected] : groups)
        EXPECT_EQ(CatalogSlideshow::normalizedGroupPath(input), expected) << input.value_or("(absent)");

    CatalogSlideshow slideshow = presentation(CatalogSlideshowLayout::linear, {});
    slideshow.groupPath = " Travel //  2024 /";
    // qualifiedTitle cleans the group path itself, so it works on a slideshow that has not been
    // normalised. A path of blanks adds no prefix.
    EXPECT_EQ(slideshow.qualifiedTitle(), "Travel/2024/Rome");
    slideshow.groupPath = "/ /";
    EXPECT_EQ(slideshow.qualifiedTitle(), "Rome");

    const std::pair<std::string, std::string> titles[] = {
        {" Rome ", "Rome"}, {" \n  ", "Untitled Presentation"}, {"", "Untitled Presentation"}};
    for (const auto &[input, expected] : titles) {
        slideshow.title = input;
        EXPECT_EQ(slideshow.normalized().title, expected);
    }
}

TEST(CatalogSlideshow, LinearNormalizationDropsPositions)
{
    // One full position, one half and one negative: a linear layout drops them all, since only the
    // order of entries matters there.
    CatalogSlideshow slideshow =
        presentation(CatalogSlideshowLayout::linear, {{1, 4}, {std::nullopt, 2}, {-1, -1}});
    slideshow.items[0].caption = "  ";
    slideshow.settings.titleLines = {" x "};
    const CatalogSlideshow normalized = slideshow.normalized();
    EXPECT_EQ(positions(normalized), (std::vector<Position>(3, {std::nullopt, std::nullopt})));
    EXPECT_EQ(normalized.items[0].caption, std::nullopt);
    EXPECT_EQ(normalized.settings.titleLines, std::vector<std::string>{"x"});
}

TEST(CatalogSlideshow, MatrixPlacementAndColumnCompaction)
{
    const std::optional<std::int64_t> none;
    struct Case {
        const char *name;
        std::vector<Position> input;
        std::vector<Position> expected;
    };
    // In the first case (1,4) is kept, the entry without a position takes (0,0), and the repeated
    // (1,4) moves to the next free cell, (0,1). The columns in use are then 0, 1 and 4, so 4 is
    // renumbered to 2. Rows are never renumbered.
    const Case cases[] = {
        {"conflict and cursor", {{1, 4}, {none, none}, {1, 4}}, {{1, 2}, {0, 0}, {0, 1}}},
        {"negative row counts as 0", {{-3, 2}, {none, none}}, {{0, 1}, {0, 0}}},
        {"same cell, earlier wins", {{2, 3}, {2, 3}}, {{2, 1}, {0, 0}}},
        {"cursor skips taken cells",
         {{0, 0}, {0, 1}, {none, none}, {none, none}},
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
        {"half a position is none", {{3, none}, {none, 5}}, {{0, 0}, {0, 1}}},
        {"columns renumbered", {{0, 2}, {1, 5}, {0, 9}}, {{0, 0}, {1, 1}, {0, 2}}},
        {"row gaps kept", {{5, 1}, {0, 1}}, {{5, 0}, {0, 0}}},
        {"empty", {}, {}},
    };
    for (const Case &c : cases) {
        const CatalogSlideshow slideshow = presentation(CatalogSlideshowLayout::matrix, c.input);
        const CatalogSlideshow normalized = slideshow.normalized();
        EXPECT_EQ(positions(normalized), c.expected) << c.name;
        ASSERT_EQ(normalized.items.size(), slideshow.items.size());
        // Entries keep their order and identifiers; only their cells change.
        for (std::size_t i = 0; i < slideshow.items.size(); ++i) {
            EXPECT_EQ(normalized.items[i].id, slideshow.items[i].id) << c.name;
            EXPECT_EQ(normalized.items[i].itemID, slideshow.items[i].itemID) << c.name;
        }
        // Normalising twice must change nothing more, so a stored layout does not drift each time
        // it is saved.
        EXPECT_EQ(normalized.normalized(), normalized) << c.name;
    }
}

// The placement written plainly over ordered sets, as the rule reads.
void placedByOrderedSets(std::vector<CatalogSlideshowItem> &items)
{
    std::set<std::pair<std::int64_t, std::int64_t>> occupied;
    // The cursor never moves back. Cells are only ever added, so everything to its left in row 0
    // stays taken.
    std::int64_t cursor = 0;
    for (CatalogSlideshowItem &item : items) {
        // Negative coordinates become 0 first, so that clashes are found between the cells
        // actually used.
        item = item.normalized();
        // Both halves are tested before they are dereferenced. An entry with only a row or only a
        // column counts as having no position and goes to row 0.
        if (!item.row || !item.column || occupied.contains({*item.row, *item.column})) {
            while (occupied.contains({0, cursor}))
                ++cursor;
            item.row = 0;
            item.column = cursor;
        }
        // Recorded after placement, which also makes the next search step past a cell just given
        // out.
        occupied.insert({*item.row, *item.column});
    }
    // Columns are gathered in a second pass because a later entry can still bring in a lower
    // column. Each column is then replaced by its rank: 0, 1 and 4 become 0, 1 and 2.
    std::set<std::int64_t> columns;
    for (const CatalogSlideshowItem &item : items)
        columns.insert(*item.column);
    for (CatalogSlideshowItem &item : items)
        item.column = std::int64_t(std::distance(columns.begin(), columns.find(*item.column)));
}

TEST(CatalogSlideshow, MatrixPlacementAgreesWithThePlainRuleOnRandomLayouts)
{
    // A fixed seed makes the layouts repeatable, so a failing round can be run again.
    std::mt19937 random(20261228);
    const std::int64_t extremes[] = {std::numeric_limits<std::int64_t>::max(),
                                     std::numeric_limits<std::int64_t>::min(), 1'000'000};
    for (int round = 0; round < 500; ++round) {
        std::vector<Position> given;
        for (int count = int(random() % 40); count > 0; --count) {
            const auto coordinate = [&]() -> std::optional<std::int64_t> {
                // About one coordinate in twelve is missing and one in twelve is extreme. The rest
                // lie between -1 and 4, a range small enough for clashes to be common among up to
                // 39 entries. The 64-bit limits catch arithmetic on coordinates that would
                // overflow.
                const unsigned pick = random() % 12;
                if (pick == 0)
                    return std::nullopt;
                if (pick == 1)
                    return extremes[random() % std::size(extremes)];
                return std::int64_t(random() % 6) - 1;
            };
            given.emplace_back(coordinate(), coordinate());
        }
        const CatalogSlideshow slideshow = presentation(CatalogSlideshowLayout::matrix, given);
        // Copied from the same slideshow, so the random identifiers match and the comparison
        // covers whole entries, not just their cells.
        std::vector<CatalogSlideshowItem> expected = slideshow.items;
        placedByOrderedSets(expected);
        ASSERT_EQ(slideshow.normalized().items, expected) << round;
    }
}

TEST(CatalogSlideshow, JSONRoundTripAndDecodeDefaults)
{
    const auto encoder = CatalogJSONEncoder::catalog();
    const auto decoder = CatalogJSONDecoder::catalog();
    CatalogSlideshow slideshow = presentation(CatalogSlideshowLayout::matrix, {{0, 1}, {2, 0}});
    slideshow.groupPath = "Travel/2024";
    slideshow.kind = CatalogSlideshowKind::smart;
    slideshow.items[0].caption = "Forum";
    // Whole seconds, because the written date form drops fractions and the round trip below
    // compares for equality.
    slideshow.createdAt = 1709647629;
    slideshow.modifiedAt = 1709647700;
    const CatalogJSONValue encoded = slideshow.toJSON(encoder);
    const auto &object = *encoded.asObject();
    // Nine keys with a group path present; without one the key is left out, as the ungrouped copy
    // shows.
    EXPECT_EQ(object.size(), 9u);
    EXPECT_EQ(object.at("layout"), CatalogJSONValue::string("matrix"));
    EXPECT_EQ(object.at("createdAt"), CatalogJSONValue::string("2024-03-05T14:07:09Z"));
    EXPECT_EQ(CatalogSlideshow::fromJSON(encoded, {}, decoder), slideshow);

    CatalogSlideshow ungrouped = slideshow;
    ungrouped.groupPath.reset();
    EXPECT_FALSE(ungrouped.toJSON(encoder).asObject()->contains("groupPath"));

    const std::string id = slideshow.id.uuidString();
    const CatalogSlideshow minimal = CatalogSlideshow::fromJSON(
        parseCatalogJSON(R"({"id":")" + id +
                         R"(","title":"Rome","createdAt":"2024-03-05T14:07:09Z","kind":null})"),
        {}, decoder);
    // A null kind reads as the default, like the missing layout, settings and items. The missing
    // modification time is taken from createdAt, not from the clock.
    EXPECT_EQ(minimal.kind, CatalogSlideshowKind::manual);
    EXPECT_EQ(minimal.layout, CatalogSlideshowLayout::linear);
    EXPECT_EQ(minimal.settings, CatalogSlideshowSettings{});
    EXPECT_TRUE(minimal.settings.controlsHiddenByDefault);
    EXPECT_EQ(minimal.settings.intervalSeconds, 5.0);
    EXPECT_TRUE(minimal.items.empty());
    EXPECT_EQ(minimal.modifiedAt, 1709647629);

    const double before = catalogNow();
    const CatalogSlideshow undated =
        CatalogSlideshow::fromJSON(parseCatalogJSON(R"({"id":")" + id + R"(","title":"Rome"})"), {}, decoder);
    // Without dates the creation time is the moment of reading, so it is checked against the clock
    // before and after. The lower bound is floored to allow a time cut to whole seconds.
    EXPECT_GE(undated.createdAt, std::floor(before));
    EXPECT_LE(undated.createdAt, catalogNow());
    // Both times must be the same value; reading the clock separately for each could make them
    // differ slightly.
    EXPECT_EQ(undated.modifiedAt, undated.createdAt);

    // id and title are required, and a null title counts as missing. Unknown or wrongly cased
    // names for kind and layout are refused instead of falling back to a default, and one bad
    // entry or a settings value of the wrong kind fails the whole slideshow.
    const std::string failures[] = {
        R"({"title":"Rome"})",
        R"({"id":")" + id + R"("})",
        R"({"id":")" + id + R"(","title":null})",
        R"({"id":")" + id + R"(","title":"Rome","kind":"Smart"})",
        R"({"id":")" + id + R"(","title":"Rome","layout":"grid"})",
        R"({"id":")" + id + R"(","title":"Rome","items":[{"id":")" + id + R"("}]})",
        R"({"id":")" + id + R"(","title":"Rome","settings":[]})",
    };
    for (const std::string &text : failures)
        EXPECT_THROW(CatalogSlideshow::fromJSON(parseCatalogJSON(text), {}, decoder), CatalogDecodingError)
            << text;
}

} // namespace
} // namespace pondlark
