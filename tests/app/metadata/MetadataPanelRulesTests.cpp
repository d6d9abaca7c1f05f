// The metadata panel's rules apart from its widgets: the token lists of the keyword fields, the
// label menu's tags and custom entries, the label text edit, the stars, the Selection row and
// which sections an item's metadata gives.
#include "metadata/MetadataPanelRules.h"

#include "items/BrowserItemMetadata.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

namespace Rules = MetadataPanelRules;

// Runs the panel's rules as plain functions, without building a widget: splitting and joining
// keyword text, turning a label into a menu tag and a chosen tag into a label change, the rating
// symbols, and the choice of sections for an item. Several tests walk a table of cases and print
// the case with a failure. Tags such as color:grey and custom:Client A tie the label tests
// together, since one rule gives them and another reads them.
TEST(MetadataTokenLists, SplitTrimAndDropRepeatsIgnoringCase)
{
    struct Case {
        QString text;
        QStringList tokens;
    };
    // The first spelling of a repeated token wins, so "sun, Sun" gives "sun". A pipe does not
    // separate, which keeps a path such as Trips|2024 in one token.
    const std::vector<Case> cases{
        {QStringLiteral("sun, Sun ,moon;;\n stars "), {"sun", "moon", "stars"}},
        {QStringLiteral(" ,;\n ;, "), {}},
        {QString(), {}},
        {QStringLiteral("New York, new york"), {"New York"}},
        {QStringLiteral("Trips|2024, Trips | 2025"), {"Trips|2024", "Trips | 2025"}},
        // A tab inside a piece is text; at its ends it is trimmed.
        {QStringLiteral("\tred\tsky\t;x"), {"red\tsky", "x"}},
        {QStringLiteral("café, cafe"), {"café", "cafe"}},
        // Lines of text from another system end in CR LF.
        {QStringLiteral("one\r\ntwo\r\n"), {"one", "two"}},
        // A comma with a combining mark on it is one character and no separator.
        {QStringLiteral("a,\u0301b, c"), {"a,\u0301b", "c"}},
        // A combining mark after a letter stays with it; the decomposed and the composed form
        // are different texts.
        {QStringLiteral("e\u0301t\u00E9, E\u0301T\u00C9"), {"e\u0301t\u00E9"}},
        {QStringLiteral("\u00A0Ärger\u2003, ärger"), {"Ärger"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Rules::normalizedTokens(c.text), c.tokens) << c.text.toStdString();
    // The raw split drops empty pieces but leaves the spaces on the others: ",a,, b ," gives "a"
    // and " b ", where normalizedTokens would give "b".
    EXPECT_EQ(Rules::splitAtTokenSeparators(QStringLiteral(",a,, b ,")), QStringList({"a", " b "}));
    EXPECT_EQ(Rules::tokenDisplayText({"sun", "moon"}), QStringLiteral("sun, moon"));
}

TEST(MetadataLabelMenu, TagOfTheCurrentLabel)
{
    struct Case {
        std::optional<ColorLabel> color;
        std::optional<QString> text;
        QString tag;
    };
    // A set colour beats the text, so grey with "Anything" gives color:grey. Without a colour, the
    // trimmed text is matched against the colour names ignoring case, with gray taken as grey.
    // Blank text counts as no label, and other text becomes a custom tag.
    const std::vector<Case> cases{
        {ColorLabel::grey, QStringLiteral("Anything"), QStringLiteral("color:grey")},
        {std::nullopt, QStringLiteral("  Purple "), QStringLiteral("color:purple")},
        {std::nullopt, QStringLiteral(" gray"), QStringLiteral("color:grey")},
        {std::nullopt, QStringLiteral("   "), QStringLiteral("none")},
        {std::nullopt, std::nullopt, QStringLiteral("none")},
        {std::nullopt, QStringLiteral(" Client A "), QStringLiteral("custom:Client A")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Rules::labelSelectionTag(c.color, c.text), c.tag) << c.tag.toStdString();
}

TEST(MetadataLabelMenu, ChoicesAndTheTextField)
{
    using Change = Rules::LabelChange;
    struct Case {
        QString tag;
        std::optional<QString> itemText;
        std::optional<Change> change;
    };
    // Change{} and an empty optional differ: the first clears both colour and text, the second
    // means that the tag asks for no change at all. Plain "custom" keeps the item's text as it is,
    // padding included and without a colour even for "Red", and falls back to "Custom". "custom:"
    // with a name trims it and takes the colour of a matching name. Colour tags match by exact
    // case, so color:Red is refused.
    const std::vector<Case> cases{
        {QStringLiteral("none"), QStringLiteral("Red"), Change{}},
        {QStringLiteral("color:blue"), std::nullopt, Change{ColorLabel::blue, QStringLiteral("Blue")}},
        {QStringLiteral("color:grey"), std::nullopt, Change{ColorLabel::grey, QStringLiteral("Gray")}},
        {QStringLiteral("custom"), QStringLiteral("Red"), Change{std::nullopt, QStringLiteral("Red")}},
        {QStringLiteral("custom"), QStringLiteral(" padded "), Change{std::nullopt, QStringLiteral(" padded ")}},
        {QStringLiteral("custom"), std::nullopt, Change{std::nullopt, QStringLiteral("Custom")}},
        {QStringLiteral("custom: Client A "), std::nullopt, Change{std::nullopt, QStringLiteral("Client A")}},
        {QStringLiteral("custom:green"), std::nullopt, Change{ColorLabel::green, QStringLiteral("green")}},
        {QStringLiteral("custom:  "), std::nullopt, std::nullopt},
        {QStringLiteral("color:Red"), std::nullopt, std::nullopt},
        {QStringLiteral("color:pink"), std::nullopt, std::nullopt},
        {QStringLiteral("colour:red"), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Rules::applyLabelSelection(c.tag, c.itemText), c.change) << c.tag.toStdString();

    // Typed text keeps its own case next to the colour it names: "red" stays "red", where a menu
    // choice stores a capitalised name such as "Blue".
    EXPECT_EQ(Rules::applyLabelText(QStringLiteral("red")), (Change{ColorLabel::red, QStringLiteral("red")}));
    EXPECT_EQ(Rules::applyLabelText(QStringLiteral(" Client ")), (Change{std::nullopt, QStringLiteral("Client")}));
    EXPECT_EQ(Rules::applyLabelText(QStringLiteral(" \n")), Change{});
}

TEST(MetadataLabelMenu, CustomEntriesDropBlanksColoursAndRepeatsInNaturalOrder)
{
    // Of texts that differ in case or outer spaces the first one stays: "client a" over "Client
    // A", "Beta" over " beta ". Numbers compare by value, so Alpha 9 comes before Alpha 10, which
    // a plain text sort would turn round.
    const QStringList names{"  ",       "Red",     "client a", "Client A", "Alpha 10",
                            "Alpha 9", "grey",    " GRAY ",   "Beta",     " beta "};
    EXPECT_EQ(Rules::customLabelNames(names), QStringList({"Alpha 9", "Alpha 10", "Beta", "client a"}));
}

TEST(MetadataRatingStars, SymbolsAndHelp)
{
    // Joins the five symbols of one rating into a line. Ratings outside 0 to 5 need no clamping by
    // the caller: 9 fills all five stars and -2 fills none.
    const auto symbols = [](std::int64_t rating) {
        QStringList list;
        for (int star = 1; star <= 5; ++star)
            list << Rules::starSymbol(star, rating);
        return list.join(QLatin1Char(' '));
    };
    EXPECT_EQ(symbols(0), QStringLiteral("star star star star star"));
    EXPECT_EQ(symbols(3), QStringLiteral("star.fill star.fill star.fill star star"));
    EXPECT_EQ(symbols(9), QStringLiteral("star.fill star.fill star.fill star.fill star.fill"));
    EXPECT_EQ(symbols(-2), QStringLiteral("star star star star star"));
    EXPECT_EQ(Rules::starHelp(1), QStringLiteral("1 Star"));
    EXPECT_EQ(Rules::starHelp(2), QStringLiteral("2 Stars"));
    EXPECT_EQ(Rules::starHelp(5), QStringLiteral("5 Stars"));
}

TEST(MetadataPanelSections, SelectionSummaryAndSectionsByMetadata)
{
    EXPECT_EQ(Rules::selectionSummary(QStringLiteral("a.jpg"), 0), QStringLiteral("a.jpg"));
    EXPECT_EQ(Rules::selectionSummary(QStringLiteral("a.jpg"), 1), QStringLiteral("a.jpg"));
    EXPECT_EQ(Rules::selectionSummary(QStringLiteral("a.jpg"), 3), QStringLiteral("3 selected; editing a.jpg"));

    using S = MetadataPanelSection;
    // The sections an item has even without metadata. The lists are compared in order, so the
    // extra sections have to follow these six, and among themselves come as camera, description,
    // gps.
    const std::vector<S> six{S::notes, S::ratingAndLabels, S::keywords, S::dates, S::file, S::sourceAndProvenance};
    const auto with = [&](std::vector<S> extra) {
        std::vector<S> all = six;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    struct Case {
        const char *name;
        std::function<void(BrowserItemMetadata &)> fill;
        std::vector<S> sections;
    };
    // Presence decides, not content: an empty title still gives Description, and the coordinates
    // 0.0 and 0.0 still give GPS. A latitude alone does not.
    const std::vector<Case> cases{
        {"nothing", [](BrowserItemMetadata &) {}, six},
        {"latitude only", [](BrowserItemMetadata &m) { m.gpsLatitude = 1.5; }, six},
        {"both coordinates",
         [](BrowserItemMetadata &m) {
             m.gpsLatitude = 1.5;
             m.gpsLongitude = -3;
         },
         with({S::gps})},
        {"empty title", [](BrowserItemMetadata &m) { m.title = QString(); }, with({S::description})},
        {"embedded keywords", [](BrowserItemMetadata &m) { m.keywords = {"k"}; }, with({S::description})},
        {"capture date", [](BrowserItemMetadata &m) { m.captureDate = 100.0; }, with({S::camera})},
        {"everything",
         [](BrowserItemMetadata &m) {
             m.iso = 100;
             m.country = QStringLiteral("NZ");
             m.gpsLatitude = 0.0;
             m.gpsLongitude = 0.0;
         },
         with({S::camera, S::description, S::gps})},
    };
    BrowserItem item;
    // An item whose metadata is not loaded gives the same list as one whose metadata is empty.
    EXPECT_EQ(Rules::sectionsShown(item), six);
    for (const Case &c : cases) {
        // Fresh for each case, so that fields filled by one case do not add sections to the next.
        BrowserItemMetadata metadata;
        c.fill(metadata);
        item.metadata = metadata;
        EXPECT_EQ(Rules::sectionsShown(item), c.sections) << c.name;
    }
    EXPECT_EQ(Rules::sectionKey(S::sourceAndProvenance), QStringLiteral("metadata.section.sourceAndProvenance"));
    EXPECT_EQ(Rules::sectionTitle(S::ratingAndLabels), QStringLiteral("Rating & Labels"));
}

} // namespace
} // namespace pondlark
