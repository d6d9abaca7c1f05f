// Presentation records: the JSON key tables case by case, round trips, the short interval that
// only the normal forms raise, stable normalisers, missing references and duplicates.
#include "presentations/PresentationRecordConversions.h"
#include "presentations/SavedSlideshow.h"
#include "presentations/SavedSlideshowNormalForm.h"

#include "RequiredKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace pondlark {
namespace {

// Reads JSON text and hand-built records, writes them out again, normalises them, and compares the
// results field by field or as whole records. Reading and writing are expected to keep values as
// they stand, while clamping, trimming and cell placement belong to the normal forms. Where a
// normal form is hard to state by hand, the expected value comes from converting the record to its
// catalog twin, normalising it there and converting it back. The decoder and encoder below are
// constant and shared by the tests, so no test depends on another having run.
const CatalogJSONDecoder decoder = CatalogJSONDecoder::catalog();
const CatalogJSONEncoder encoder = CatalogJSONEncoder::catalog();

// Several values are ones that a normaliser would change: an interval under 1, a padded title line
// and caption, and a negative row. A reader that quietly normalised would therefore be noticed.
// Kind and layout differ from the values used when their keys are absent, so a reader that ignored
// them would be noticed too.
const char *const fullPresentation = R"({
  "id": "6F2C8E0A-3B1D-4C55-9A77-0123456789AB",
  "title": "Rome",
  "groupPath": "Trips",
  "kind": "smart",
  "layout": "matrix",
  "settings": {"titlePageEnabled": true, "titleLines": ["A", " b "], "autoPlay": true,
               "intervalSeconds": 0.25, "loop": true, "random": true, "fitMode": "fill",
               "controlsHiddenByDefault": false},
  "items": [{"id": "11111111-2222-3333-4444-555555555555", "itemID": "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE",
             "caption": " Dusk ", "row": -1, "column": 3}],
  "createdAt": "2024-01-02T03:04:05Z",
  "modifiedAt": "2024-02-03T04:05:06Z",
  "futureKey": 1
})";

CatalogJSONValue parsed(const std::string &text)
{
    return parseCatalogJSON(text);
}

// The full presentation with one member of an object at a path replaced (or removed when the
// replacement is empty).
CatalogJSONValue changed(const std::vector<std::string> &objectPath, const std::string &key,
                         const std::optional<std::string> &replacement)
{
    // The text is parsed anew for each call, so a change made for one case cannot leak into the
    // next.
    CatalogJSONValue value = parsed(fullPresentation);
    CatalogJSONValue *object = &value;
    for (const std::string &step : objectPath) {
        // The step "0" stands for the first array element, the one array position the cases use;
        // other steps are object keys. The path {"items", "0"} thus ends at the first entry's
        // object.
        if (step == "0")
            object = &(*object->asArray())[0];
        else
            object = &object->asObject()->at(step);
    }
    // The replacement is itself JSON text. The text null gives a JSON null rather than a removed
    // key, and a string value has to bring its own quotation marks, as in R"("Fill")".
    if (replacement)
        (*object->asObject())[key] = parsed(*replacement);
    else
        object->asObject()->erase(key);
    return value;
}

// One row of the key table: a single edit to the full presentation and the outcome expected from
// reading it.
struct KeyCase {
    std::vector<std::string> object; // where the key lies: {}, {"settings"}, {"items", "0"}
    std::string key;
    std::optional<std::string> value; // absent: the key is removed
    // Empty: the read fails at the key's path; else a check of what was read.
    std::function<void(const SavedSlideshow &)> check;
};

TEST(SavedSlideshowRecordTests, EveryKeyAbsentNullMistypedOrUnknownReadsAsItsTableSays)
{
    // An empty function marks a case that must fail. The loop below tells the two kinds of case
    // apart by testing whether check holds a callable.
    const auto fails = std::function<void(const SavedSlideshow &)>{};
    std::vector<KeyCase> cases{
        {{}, "id", std::nullopt, fails},
        {{}, "id", "null", fails},
        {{}, "id", "7", fails},
        {{}, "id", R"("not-a-uuid")", fails},
        {{}, "title", std::nullopt, fails},
        {{}, "title", "null", fails},
        {{}, "title", "false", fails},
        {{}, "groupPath", std::nullopt, [](const SavedSlideshow &s) { EXPECT_FALSE(s.groupPath); }},
        {{}, "groupPath", "null", [](const SavedSlideshow &s) { EXPECT_FALSE(s.groupPath); }},
        {{}, "groupPath", "[]", fails},
        {{}, "kind", std::nullopt, [](const SavedSlideshow &s) { EXPECT_EQ(s.kind, SavedSlideshowKind::manual); }},
        {{}, "kind", "null", [](const SavedSlideshow &s) { EXPECT_EQ(s.kind, SavedSlideshowKind::manual); }},
        {{}, "kind", R"("Manual")", fails},
        {{}, "kind", R"("automatic")", fails},
        {{}, "kind", "1", fails},
        {{}, "layout", std::nullopt,
         [](const SavedSlideshow &s) { EXPECT_EQ(s.layout, SavedSlideshowLayout::linear); }},
        {{}, "layout", "null", [](const SavedSlideshow &s) { EXPECT_EQ(s.layout, SavedSlideshowLayout::linear); }},
        {{}, "layout", R"("MATRIX")", fails},
        {{}, "settings", std::nullopt, [](const SavedSlideshow &s) { EXPECT_EQ(s.settings, SlideshowSettings{}); }},
        {{}, "settings", "null", [](const SavedSlideshow &s) { EXPECT_EQ(s.settings, SlideshowSettings{}); }},
        {{}, "settings", R"("fast")", fails},
        {{}, "items", std::nullopt, [](const SavedSlideshow &s) { EXPECT_TRUE(s.items.empty()); }},
        {{}, "items", "null", [](const SavedSlideshow &s) { EXPECT_TRUE(s.items.empty()); }},
        {{}, "items", "{}", fails},
        {{}, "createdAt", R"("yesterday")", fails},
        {{}, "createdAt", "1000", fails},
        {{}, "modifiedAt", std::nullopt,
         [](const SavedSlideshow &s) { EXPECT_EQ(s.modifiedAt, s.createdAt); }},
        {{"settings"}, "fitMode", R"("Fill")", fails},
        {{"settings"}, "fitMode", R"("stretch")", fails},
        {{"settings"}, "intervalSeconds", R"("5")", fails},
        {{"settings"}, "titleLines", R"("one")", fails},
        {{"settings"}, "loop", "1", fails},
        {{"items", "0"}, "id", std::nullopt, [](const SavedSlideshow &s) { EXPECT_NE(s.items[0].id, Uuid{}); }},
        {{"items", "0"}, "itemID", std::nullopt, fails},
        {{"items", "0"}, "itemID", "null", fails},
        {{"items", "0"}, "caption", std::nullopt, [](const SavedSlideshow &s) { EXPECT_FALSE(s.items[0].caption); }},
        {{"items", "0"}, "caption", "12", fails},
        {{"items", "0"}, "row", R"("2")", fails},
        {{"items", "0"}, "column", "1.5", fails},
    };
    // The settings object as a whole may be absent or null and then reads as the defaults, but
    // once it is present none of its eight keys may be missing or null. The loop adds two cases
    // for each key, sixteen in total.
    for (const char *key : {"titlePageEnabled", "titleLines", "autoPlay", "intervalSeconds", "loop", "random",
                            "fitMode", "controlsHiddenByDefault"}) {
        cases.push_back({{"settings"}, key, std::nullopt, fails});
        cases.push_back({{"settings"}, key, "null", fails});
    }
    {
        for (const KeyCase &c : cases) {
            // The trace names the edit, so a failure or an unexpected exception can be matched to
            // its row of the table.
            SCOPED_TRACE(describeCodingPath(c.object) + " " + c.key + " = " + c.value.value_or("(absent)"));
            const CatalogJSONValue value = changed(c.object, c.key, c.value);
            if (c.check) {
                c.check(SavedSlideshow::fromJSON(value, {}, decoder));
                continue;
            }
            try {
                // The read starts from a path that is not empty, as it would inside a larger
                // document. The checks below can then see whether the error keeps the caller's
                // part of the path.
                SavedSlideshow::fromJSON(value, {"savedSlideshows", "Index 0"}, decoder);
                ADD_FAILURE() << "read without an error";
            } catch (const CatalogDecodingError &error) {
                // The error names the failing key below the document's own path.
                const JSONCodingPath &path = error.codingPath();
                // This has to be an assertion that stops the test, because path[0] is read right
                // after it.
                ASSERT_GE(path.size(), 2u);
                EXPECT_EQ(path[0], "savedSlideshows");
                if (!c.object.empty()) {
                    // For a nested case just the outer step, "settings" or "items", is looked for,
                    // so the exact spelling of an array index in the path is left open.
                    EXPECT_NE(std::find(path.begin(), path.end(), c.object[0]), path.end());
                }
                // The key is looked for in the message and not in the path, so the message has to
                // name it whether the key is absent, null or mistyped.
                EXPECT_NE(std::string(error.what()).find(c.key), std::string::npos) << error.what();
            }
        }
    }
}

TEST(SavedSlideshowRecordTests, AMinimalPresentationReadsWithDefaultsAndCreatedAtAlone)
{
    const SavedSlideshow minimal = SavedSlideshow::fromJSON(
        parsed(R"({"id":"6F2C8E0A-3B1D-4C55-9A77-0123456789AB","title":"T"})"), {}, decoder);
    EXPECT_EQ(minimal.kind, SavedSlideshowKind::manual);
    EXPECT_EQ(minimal.layout, SavedSlideshowLayout::linear);
    EXPECT_EQ(minimal.settings, SlideshowSettings{});
    EXPECT_TRUE(minimal.items.empty());
    // Without createdAt the reader takes the current time. The tolerance allows for the time that
    // passes between the read and this check.
    EXPECT_NEAR(minimal.createdAt, catalogNow(), 60);
    EXPECT_EQ(minimal.modifiedAt, minimal.createdAt);

    const SavedSlideshow dated = SavedSlideshow::fromJSON(
        parsed(R"({"id":"6F2C8E0A-3B1D-4C55-9A77-0123456789AB","title":"T","createdAt":"2024-01-02T03:04:05Z"})"),
        {}, decoder);
    EXPECT_EQ(dated.modifiedAt, dated.createdAt);
    // The equality above would also hold if the given date were ignored and both fields were set
    // to the current time. This check rules that out.
    EXPECT_LT(dated.createdAt, catalogNow() - 3600);

    // An entry without an identifier gets a new one at every read.
    const CatalogJSONValue entry = parsed(R"({"itemID":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"})");
    EXPECT_NE(SavedSlideshowItem::fromJSON(entry, {}, decoder).id, SavedSlideshowItem::fromJSON(entry, {}, decoder).id);
}

TEST(SavedSlideshowRecordTests, WritingLeavesOutAbsentValuesAndReadsBackEqual)
{
    const SavedSlideshow read = SavedSlideshow::fromJSON(parsed(fullPresentation), {}, decoder);
    // Read as it stands: no clamping, no trimming, no placement.
    EXPECT_EQ(read.settings.intervalSeconds, 0.25);
    EXPECT_EQ(read.settings.titleLines, (QStringList{QStringLiteral("A"), QStringLiteral(" b ")}));
    EXPECT_EQ(read.items[0].caption, QStringLiteral(" Dusk "));
    EXPECT_EQ(read.items[0].row, -1);
    EXPECT_EQ(read.settings.fitMode, SlideshowFitMode::fill);
    EXPECT_EQ(read.kind, SavedSlideshowKind::smart);

    const std::string text = encoder.text(read.toJSON(encoder));
    // The round trip goes through text and not just the value tree, so number, date and string
    // formatting are covered as well.
    EXPECT_EQ(SavedSlideshow::fromJSON(parsed(text), {}, decoder), read);
    // A key the reader does not know is accepted, but it is not carried along: reading and writing
    // a presentation drops it.
    EXPECT_EQ(text.find("futureKey"), std::string::npos);

    // Clearing the four optional values shows that the writer leaves their keys out instead of
    // writing null.
    SavedSlideshow bare = read;
    bare.groupPath.reset();
    bare.items[0].caption.reset();
    bare.items[0].row.reset();
    bare.items[0].column.reset();
    const CatalogJSONValue written = bare.toJSON(encoder);
    const CatalogJSONObject &object = *written.asObject();
    EXPECT_FALSE(object.contains("groupPath"));
    for (const char *key : {"id", "title", "kind", "layout", "settings", "items", "createdAt", "modifiedAt"})
        EXPECT_TRUE(object.contains(key)) << key;
    // The settings are written with all eight keys whatever their values, which the reader depends
    // on since it refuses a settings object that lacks one.
    EXPECT_EQ(object.at("settings").asObject()->size(), 8u);
    const CatalogJSONObject &entry = *(*object.at("items").asArray())[0].asObject();
    // Two members are left, id and itemID. A caption, row or column written as null would make
    // this count larger.
    EXPECT_EQ(entry.size(), 2u);
    EXPECT_EQ(*entry.at("id").asString(), "11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(SavedSlideshow::fromJSON(written, {}, decoder), bare);

    const SlideshowSettings settings = read.settings;
    EXPECT_EQ(SlideshowSettings::fromJSON(settings.toJSON(encoder), {}, decoder), settings);
}

TEST(SavedSlideshowRecordTests, MissingReferencesNeedAllFourKeysAndRoundTrip)
{
    const SavedSlideshowMissingReference reference{Uuid::random(), QStringLiteral("Rome"), Uuid::random(), 4};
    const CatalogJSONValue written = reference.toJSON(encoder);
    // The title is compared after a pass through text, together with both identifiers and the
    // index.
    EXPECT_EQ(SavedSlideshowMissingReference::fromJSON(parsed(encoder.text(written)), {}, decoder), reference);
    testing::expectEveryKeyRequired(written, {"slideshowID", "slideshowTitle", "itemID", "sortIndex"},
                                    [&](const CatalogJSONValue &value) {
                                        return SavedSlideshowMissingReference::fromJSON(value, {}, decoder);
                                    });
    // The change is made on a copy; the value has the right digits but the wrong type, and the
    // reader must not turn the string "4" into the number 4.
    CatalogJSONValue mistyped = written;
    (*mistyped.asObject())["sortIndex"] = CatalogJSONValue::string("4");
    EXPECT_THROW(SavedSlideshowMissingReference::fromJSON(mistyped, {}, decoder), CatalogDecodingError);
}

TEST(SavedSlideshowRecordTests, AShortIntervalIsReadAsItIsAndRaisedOnlyByTheNormalFormsAndTwins)
{
    SlideshowSettings settings;
    settings.intervalSeconds = 0.25;
    // Neither writing nor reading may raise the interval, so a catalog that holds 0.25 gives back
    // 0.25.
    EXPECT_EQ(SlideshowSettings::fromJSON(settings.toJSON(encoder), {}, decoder).intervalSeconds, 0.25);
    EXPECT_EQ(settings.normalized().intervalSeconds, 1.0);
    EXPECT_EQ(slideshowSettings(catalogSlideshowSettings(settings)).intervalSeconds, 1.0);
    // The conversion to the twin already raises the interval by itself, so the result of the line
    // above does not depend on the way back.
    EXPECT_EQ(catalogSlideshowSettings(settings).intervalSeconds, 1.0);
    EXPECT_EQ(SlideshowSettings::make(false, {}, false, 0.25, false, false, SlideshowFitMode::fit, true).intervalSeconds,
              1.0);
    // NaN is neither less than nor greater than 1, so a clamp made of one comparison could let it
    // through. It has to end at the lower bound like any value that is too small.
    EXPECT_EQ(SlideshowSettings::make(false, {}, false, std::nan(""), false, false, SlideshowFitMode::fit, true)
                  .intervalSeconds,
              1.0);
    // A value above the bound passes unchanged, which shows that 1.0 is a minimum and not a fixed
    // result.
    settings.intervalSeconds = 7.5;
    EXPECT_EQ(settings.normalized().intervalSeconds, 7.5);
    EXPECT_EQ(slideshowSettings(catalogSlideshowSettings(settings)).intervalSeconds, 7.5);

    SavedSlideshow slideshow;
    slideshow.settings.intervalSeconds = 0.25;
    EXPECT_EQ(savedSlideshow(catalogSlideshow(slideshow)).settings.intervalSeconds, 1.0);
    // The same 0.25 that becomes 1.0 through the twin in the line above survives JSON when it sits
    // inside a whole presentation.
    EXPECT_EQ(SavedSlideshow::fromJSON(slideshow.toJSON(encoder), {}, decoder).settings.intervalSeconds, 0.25);
}

TEST(SavedSlideshowRecordTests, NormalFormsOfTheEdgeCases)
{
    SlideshowSettings settings;
    // Of these four lines two remain: "  word  " loses its padding, the empty line and the one
    // with just white space go, and "plain" stays. The order is kept.
    settings.titleLines = {QStringLiteral("  word  "), QString(), QStringLiteral(" \n "), QStringLiteral("plain")};
    EXPECT_EQ(settings.normalized().titleLines, (QStringList{QStringLiteral("word"), QStringLiteral("plain")}));

    // Parts between slashes are trimmed and empty ones vanish: " A //B/" holds " A ", nothing, "B"
    // and nothing, which leaves "A/B". When no part is left the result is no value at all, not an
    // empty string.
    const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> groupPaths{
        {QStringLiteral(" A //B/"), QStringLiteral("A/B")}, {QStringLiteral("///"), std::nullopt},
        {QString(), std::nullopt},                           {QStringLiteral("   "), std::nullopt},
        {std::nullopt, std::nullopt},                        {QStringLiteral("A/B"), QStringLiteral("A/B")}};
    for (const auto &[given, expected] : groupPaths)
        EXPECT_EQ(SavedSlideshow::normalizedGroupPath(given), expected) << given.value_or("(none)").toStdString();

    SavedSlideshow slideshow;
    slideshow.title = QStringLiteral("T");
    slideshow.groupPath = QStringLiteral(" A /");
    // The presentation has not been normalised here, so the qualified title has to clean the group
    // path itself. A path that comes to nothing must not leave a leading slash, as the next case
    // shows.
    EXPECT_EQ(slideshow.qualifiedTitle(), QStringLiteral("A/T"));
    slideshow.groupPath = QStringLiteral(" / ");
    EXPECT_EQ(slideshow.qualifiedTitle(), QStringLiteral("T"));

    SavedSlideshowItem entry{Uuid::random(), Uuid::random(), QStringLiteral(" \n\t "), -2, -3};
    EXPECT_FALSE(entry.normalized().caption);
    // The entry's own normaliser touches the caption alone.
    EXPECT_EQ(entry.normalized().row, -2);
    entry.caption = QStringLiteral("  word ");
    EXPECT_EQ(entry.normalized().caption, QStringLiteral("word"));

    slideshow.title = QStringLiteral("   ");
    // The first entry still has the cell (-2, -3) from above and the second has (4, 5), so the
    // same input shows what each layout does to cells out of place.
    slideshow.items = {entry, {Uuid::random(), Uuid::random(), std::nullopt, 4, 5}};
    const SavedSlideshow linear = slideshow.normalized();
    EXPECT_EQ(linear.title, QStringLiteral("Untitled Presentation"));
    // A linear presentation has no cells, so normalising drops rows and columns even if they were
    // valid.
    EXPECT_FALSE(linear.items[0].row);
    EXPECT_FALSE(linear.items[1].column);
    slideshow.layout = SavedSlideshowLayout::matrix;
    const SavedSlideshow matrix = slideshow.normalized();
    // In the matrix (-2, -3) is brought up to (0, 0). For the second entry row 4 stays, while
    // column 5 comes down to 1.
    EXPECT_EQ(matrix.items[0].row, 0);
    EXPECT_EQ(matrix.items[0].column, 0);
    EXPECT_EQ(matrix.items[1].row, 4);
    EXPECT_EQ(matrix.items[1].column, 1);

    EXPECT_EQ(layoutTitle(SavedSlideshowLayout::matrix), QStringLiteral("Matrix"));
    EXPECT_EQ(layoutTitle(SavedSlideshowLayout::linear), QStringLiteral("Linear"));
    EXPECT_EQ(fitModeTitle(SlideshowFitMode::fill), QStringLiteral("Fill"));
    EXPECT_EQ(fitModeTitle(SlideshowFitMode::fit), QStringLiteral("Fit"));
}

// Texts of blanks, slashes, line breaks and letters, so every normaliser has work to do.
QString randomText(std::mt19937 &random)
{
    // The pieces mix several kinds of white space, including the no-break space, with slashes that
    // matter to group paths. The empty piece makes some texts shorter than the number of pieces
    // drawn.
    static const QString pieces[] = {QStringLiteral(" "), QStringLiteral("/"), QStringLiteral("\n"),
                                     QStringLiteral("\t"), QStringLiteral("a"), QStringLiteral("Bé"),
                                     QStringLiteral("\u00a0"), QString()};
    QString text;
    // Between zero and six pieces are drawn, so empty texts occur as well.
    const int length = int(random() % 7);
    for (int index = 0; index < length; ++index)
        text += pieces[random() % std::size(pieces)];
    return text;
}

TEST(SavedSlideshowRecordTests, EveryNormaliserIsStable)
{
    // The fixed seed gives the same texts, cells and intervals on each run, so a reported round
    // can be repeated. Identifiers do not come from this generator and differ from run to run.
    std::mt19937 random(20240601);
    // The list covers values under the minimum, a negative one, NaN, infinity, a very large number
    // and the minimum itself. NaN does not compare equal to itself, so one left in the normal form
    // would upset a plain comparison.
    const double intervals[] = {0.25, -3, 7.5, std::nan(""), std::numeric_limits<double>::infinity(), 1e165, 1};
    for (int round = 0; round < 400; ++round) {
        SavedSlideshow slideshow;
        slideshow.id = Uuid::random();
        slideshow.title = randomText(random);
        if (random() % 3)
            slideshow.groupPath = randomText(random);
        slideshow.layout = random() % 2 ? SavedSlideshowLayout::matrix : SavedSlideshowLayout::linear;
        for (int line = int(random() % 4); line > 0; --line)
            slideshow.settings.titleLines.push_back(randomText(random));
        slideshow.settings.intervalSeconds = intervals[random() % std::size(intervals)];
        for (int count = int(random() % 8); count > 0; --count) {
            SavedSlideshowItem entry{Uuid::random(), Uuid::random(), std::nullopt, std::nullopt, std::nullopt};
            if (random() % 2)
                entry.caption = randomText(random);
            // The cast comes before the subtraction because 0 - 2 in the generator's unsigned type
            // would wrap around. Rows run from -2 to 2, columns from -2 to 6, and about a third of
            // each are missing, so entries with half a cell turn up too.
            if (random() % 3)
                entry.row = std::int64_t(random() % 5) - 2;
            if (random() % 3)
                entry.column = std::int64_t(random() % 9) - 2;
            slideshow.items.push_back(entry);
        }
        const SavedSlideshow normal = slideshow.normalized();
        // Normalising a second time must change nothing; otherwise a presentation would look
        // edited merely because it was normalised again.
        ASSERT_EQ(normal.normalized(), normal) << round;
        // The parts are checked with their own normalisers, since the whole could be stable while
        // one of its parts still had work left.
        ASSERT_EQ(normal.settings.normalized(), normal.settings);
        ASSERT_EQ(SavedSlideshow::normalizedGroupPath(normal.groupPath), normal.groupPath);
        for (const SavedSlideshowItem &entry : normal.items)
            ASSERT_EQ(entry.normalized(), entry);
        // Unlike blank title lines, entries are not dropped, whatever their caption or cell.
        ASSERT_EQ(normal.items.size(), slideshow.items.size());
    }
}

// The normal form as the catalog library makes it, through the twin records.
SavedSlideshow normalizedByTheCatalog(const SavedSlideshow &slideshow)
{
    // The first conversion already raises a short interval, so the result reflects the conversions
    // as well as the normaliser between them.
    return savedSlideshow(catalogSlideshow(slideshow).normalized());
}

TEST(SavedSlideshowRecordTests, TheNormalFormIsTheCatalogLibrarysOnTrickyInputs)
{
    // These hold one half of a surrogate pair without its partner, which valid UTF-8 cannot
    // express. The arrays have no terminator, so fromUtf16 is given their lengths.
    const char16_t loneHigh[] = {u'a', 0xD83D};
    const char16_t loneLow[] = {0xDE00, u'a'};
    const char16_t loneInside[] = {u'a', 0xDC00, u'b'};
    // Texts whose ends the trim keeps or cuts, and ones the round trip through UTF-8 changes.
    const std::vector<std::optional<QString>> texts{
        std::nullopt,
        QString(),
        QStringLiteral(""),
        QStringLiteral("Dusk"),
        QStringLiteral("  Dusk \n"),
        QStringLiteral("\u3000Dusk\u00a0"),
        QStringLiteral("\u0085Dusk\u2029"),
        QStringLiteral("\u200bDusk\u200b"), // zero-width space is not white space
        QStringLiteral("\U0001F600 Dusk \U0001F600"),
        QStringLiteral(" \U0001F600 "),
        QString::fromUtf16(loneHigh, 2),
        QString::fromUtf16(loneLow, 2),
        QString::fromUtf16(loneInside, 3),
        QStringLiteral(" ") + QString::fromUtf16(loneHigh, 2),
        QString(QChar(0)) + QStringLiteral("a"),
        QStringLiteral("\t\n "),
        QStringLiteral("\uffffDusk\ufffe"), // noncharacters at both ends
        QStringLiteral("\U0010FFFF\ufdd0"),
    };
    const std::optional<std::int64_t> none;
    // With the largest coordinate a step such as column + 1 would overflow, so placement has to
    // bound the value before it counts on from it.
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    using Cell = std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>;
    const std::vector<std::vector<Cell>> layouts{
        {},
        {{0, 0}, {0, 0}, {0, 0}},                     // one shared cell
        {{-3, 2}, {2, -1}, {-1, -1}},                 // out of range below
        {{0, 5}, {2, 90}, {1, huge}, {0, 1000}},      // sparse and out of range above
        {{none, none}, {3, none}, {none, 4}, {0, 0}}, // missing halves
        {{0, 1}, {none, none}, {0, 0}, {none, none}}, // the cursor past taken cells
    };
    // Entries at odd positions name this one item, so a presentation with four cells refers to it
    // twice.
    const Uuid shared = Uuid::random();
    int checked = 0;
    for (const SavedSlideshowLayout layout : {SavedSlideshowLayout::matrix, SavedSlideshowLayout::linear}) {
        // Two layouts, six cell lists and eighteen texts give 216 presentations. The empty cell
        // list still matters, because the title, group path and settings are compared there too.
        for (const std::vector<Cell> &cells : layouts) {
            for (std::size_t text = 0; text < texts.size(); ++text) {
                SavedSlideshow slideshow;
                slideshow.id = Uuid::random();
                slideshow.layout = layout;
                slideshow.title = texts[text].value_or(QString());
                // The offsets put different texts into the title, group path and title line of one
                // presentation. For text 0 they are entries 0, 3 and 5 of the list; the remainder
                // wraps round at the end, so text 16 takes its group path from entry 1.
                slideshow.groupPath = texts[(text + 3) % texts.size()];
                slideshow.settings.titleLines = {texts[(text + 5) % texts.size()].value_or(QString())};
                slideshow.settings.intervalSeconds = 0.5;
                // From three cells on, the entry at position 2 repeats the first entry's
                // identifier. Placement therefore cannot rely on identifiers to tell entries
                // apart.
                for (std::size_t position = 0; position < cells.size(); ++position) {
                    // A repeated entry and a repeated item, as a damaged catalog may hold them.
                    const Uuid entryID = position == 2 ? slideshow.items.front().id : Uuid::random();
                    slideshow.items.push_back({entryID, position % 2 ? shared : Uuid::random(),
                                               texts[(text + position) % texts.size()], cells[position].first,
                                               cells[position].second});
                }
                const SavedSlideshow expected = normalizedByTheCatalog(slideshow);
                ASSERT_EQ(slideshow.normalized(), expected) << int(layout) << ' ' << checked;
                // The placement function is also called directly on the raw entries, and has to
                // agree with what the whole presentation's normal form contains.
                ASSERT_EQ(normalizedSlideshowEntries(slideshow.items, layout), expected.items) << checked;
                // For a single entry just the caption is compared, since its own normaliser leaves
                // the cell alone.
                for (const SavedSlideshowItem &entry : slideshow.items)
                    ASSERT_EQ(entry.normalized().caption,
                              savedSlideshowItem(catalogSlideshowItem(entry).normalized()).caption)
                        << checked;
                // The counter finds a failing case: 130 lies past the 108 matrix cases, and the
                // remaining 22 is one cell list of 18 texts plus 4, so it is the linear layout
                // with the second cell list and text 4, counted from 0.
                ++checked;
            }
        }
    }
    // A broken surrogate pair is replaced as the catalog replaces it, not kept.
    SavedSlideshowItem broken{Uuid::random(), Uuid::random(), QString::fromUtf16(loneHigh, 2), none, none};
    EXPECT_NE(broken.normalized().caption, broken.caption);

    // Random presentations of the texts above, all cells and layouts mixed.
    std::mt19937 random(20261228);
    for (int round = 0; round < 300; ++round) {
        SavedSlideshow slideshow;
        slideshow.layout = random() % 3 ? SavedSlideshowLayout::matrix : SavedSlideshowLayout::linear;
        slideshow.title = texts[random() % texts.size()].value_or(QString());
        // Up to 29 entries share a small range of cells, so collisions are frequent and the search
        // for a free cell gets long runs to work through.
        for (int count = int(random() % 30); count > 0; --count) {
            // One draw in ten gives no coordinate, one in ten the largest integer, and the rest
            // give -1 to 4. Row and column are drawn separately, so half-missing cells come up as
            // well.
            const auto coordinate = [&]() -> std::optional<std::int64_t> {
                const unsigned pick = random() % 10;
                return pick == 0   ? none
                       : pick == 1 ? std::optional(huge)
                                   : std::optional(std::int64_t(random() % 6) - 1);
            };
            const std::optional<std::int64_t> row = coordinate();
            slideshow.items.push_back(
                {Uuid::random(), Uuid::random(), texts[random() % texts.size()], row, coordinate()});
        }
        ASSERT_EQ(slideshow.normalized(), normalizedByTheCatalog(slideshow)) << round;
    }
}

TEST(SavedSlideshowRecordTests, MissingReferencesFollowEntryOrderWithRepeats)
{
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    SavedSlideshow slideshow;
    slideshow.id = Uuid::random();
    slideshow.title = QStringLiteral("Rome");
    for (const Uuid &item : {a, b, a})
        slideshow.items.push_back({Uuid::random(), item, std::nullopt, std::nullopt, std::nullopt});
    // The argument holds the items that exist. With the entries a, b, a and just b known, both
    // entries of a are reported, at positions 0 and 2: the index counts all entries, not just the
    // missing ones.
    const auto missing = slideshow.missingReferences({b});
    ASSERT_EQ(missing.size(), 2u);
    const QString id = QString::fromStdString(slideshow.id.uuidString());
    EXPECT_EQ(missing[0], (SavedSlideshowMissingReference{slideshow.id, QStringLiteral("Rome"), a, 0}));
    EXPECT_EQ(missing[1], (SavedSlideshowMissingReference{slideshow.id, QStringLiteral("Rome"), a, 2}));
    // The identifier joins the presentation's identifier and the entry's position, so two
    // references to the same missing item stay distinct.
    EXPECT_EQ(missing[0].id(), id + QStringLiteral("-0"));
    EXPECT_EQ(missing[1].id(), id + QStringLiteral("-2"));
    EXPECT_EQ(id, id.toUpper());
    // With no known items each of the three entries is missing, while a presentation without
    // entries has nothing to report.
    EXPECT_EQ(slideshow.missingReferences({}).size(), 3u);
    EXPECT_TRUE(SavedSlideshow{}.missingReferences({}).empty());
}

TEST(SavedSlideshowRecordTests, ADuplicateSharesNoIdentifierAndTakesTheGivenDate)
{
    SavedSlideshow source;
    source.id = Uuid::random();
    source.title = QStringLiteral("Rome");
    source.groupPath = QStringLiteral("Trips");
    source.layout = SavedSlideshowLayout::matrix;
    // The two dates differ from each other and from the 500 passed below, so a date carried over
    // from the source would show.
    source.createdAt = 10;
    source.modifiedAt = 20;
    source.items = {{Uuid::random(), Uuid::random(), QStringLiteral("one"), 0, 0},
                    {Uuid::random(), Uuid::random(), std::nullopt, 1, 0}};
    // The source is brought to its normal form first, so the comparisons below hold whether or not
    // duplicating normalises the copy.
    source = source.normalized();
    const SavedSlideshow copy = source.duplicated(QStringLiteral("Rome copy"), 500);
    EXPECT_NE(copy.id, source.id);
    EXPECT_EQ(copy.title, QStringLiteral("Rome copy"));
    EXPECT_EQ(copy.groupPath, source.groupPath);
    EXPECT_EQ(copy.layout, source.layout);
    EXPECT_EQ(copy.createdAt, 500);
    EXPECT_EQ(copy.modifiedAt, 500);
    ASSERT_EQ(copy.items.size(), source.items.size());
    for (std::size_t index = 0; index < copy.items.size(); ++index) {
        // Each new entry identifier is compared with all the original ones, so identifiers that
        // were merely shuffled between entries would be caught.
        for (const SavedSlideshowItem &original : source.items)
            EXPECT_NE(copy.items[index].id, original.id);
        EXPECT_NE(copy.items[index].id, source.id);
        // The copy gets new entries but refers to the same catalog items; duplicating a
        // presentation does not duplicate its items.
        EXPECT_EQ(copy.items[index].itemID, source.items[index].itemID);
        EXPECT_EQ(copy.items[index].caption, source.items[index].caption);
        EXPECT_EQ(copy.items[index].row, source.items[index].row);
        EXPECT_EQ(copy.items[index].column, source.items[index].column);
    }
    EXPECT_NE(copy.items[0].id, copy.items[1].id);
    // A blank title falls back to the same default as in the normal form, so a duplicate cannot
    // end up without a title.
    EXPECT_EQ(source.duplicated(QStringLiteral("  "), 1).title, QStringLiteral("Untitled Presentation"));

    // Equality takes in the modification date and, for entries, the identifier. The round-trip
    // comparisons above depend on this, since a looser equality would hide a lost date or a
    // replaced identifier.
    SavedSlideshow later = source;
    later.modifiedAt += 1;
    EXPECT_NE(later, source);
    SavedSlideshowItem other = source.items[0];
    other.id = Uuid::random();
    EXPECT_NE(other, source.items[0]);
}

} // namespace
} // namespace pondlark
