// Search texts: the "sem:" prefix, filter tokens, quoting and file types.
#include "search/SearchRequest.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace pondlark {
namespace {

// One row of the table below: query and semanticArgument go into SearchRequest::parse, and the
// whole result is compared with expected, whose first value is the query exactly as typed, outer
// spaces included.
struct ParseCase {
    std::string query;
    bool semanticArgument;
    SearchRequest expected;
};

TEST(SearchRequest, ParsesEveryKindOfToken)
{
    using Types = std::set<std::string>;
    // Repeated filters differ by kind: the last "is:" or "path:" wins, so "path:a PATH:B" gives
    // "B", while file types add up, so "type:JPEG,tiff type:png" gives jpg, tif and png. "type:ai"
    // is an AI requirement, but the dot in "type:.ai" makes it a file extension. "sem:" counts at
    // the start of the query alone; in "red sem:car" it stays in the text, and the flag is then
    // whatever the argument says. Quotes do not shield a filter: "is:ai" in quotes still filters.
    const std::vector<ParseCase> cases = {
        {"", false, {"", "", false, std::nullopt, std::nullopt, {}}},
        {"   ", true, {"   ", "", true, std::nullopt, std::nullopt, {}}},
        {"\u00A0\u3000", false, {"\u00A0\u3000", "", false, std::nullopt, std::nullopt, {}}},
        {"SEM: red car", false, {"SEM: red car", "red car", true, std::nullopt, std::nullopt, {}}},
        {"  sem:dog  ", false, {"  sem:dog  ", "dog", true, std::nullopt, std::nullopt, {}}},
        {"red sem:car", true, {"red sem:car", "red sem:car", true, std::nullopt, std::nullopt, {}}},
        {"red sem:car", false, {"red sem:car", "red sem:car", false, std::nullopt, std::nullopt, {}}},
        {"IS:AI sunset", false, {"IS:AI sunset", "sunset", false, true, std::nullopt, {}}},
        {"is:ai is:non-ai", false, {"is:ai is:non-ai", "", false, false, std::nullopt, {}}},
        {"\u00CDs:\u00C1I", false, {"\u00CDs:\u00C1I", "", false, true, std::nullopt, {}}},
        {"ai:NO Ai:1", false, {"ai:NO Ai:1", "", false, true, std::nullopt, {}}},
        {"type:nonai", false, {"type:nonai", "", false, false, std::nullopt, {}}},
        {"type:ai", false, {"type:ai", "", false, true, std::nullopt, {}}},
        {"type:.ai", false, {"type:.ai", "", false, std::nullopt, std::nullopt, Types{"ai"}}},
        {"type:JPEG,tiff type:png",
         false,
         {"type:JPEG,tiff type:png", "", false, std::nullopt, std::nullopt, Types{"jpg", "tif", "png"}}},
        {"TYPE:heif+raw|Png/.gif",
         false,
         {"TYPE:heif+raw|Png/.gif", "", false, std::nullopt, std::nullopt,
          Types{"heic", "raw", "png", "gif"}}},
        {"type: cat", false, {"type: cat", "cat", false, std::nullopt, std::nullopt, {}}},
        {"path:", false, {"path:", "", false, std::nullopt, "", {}}},
        {"path:'Holiday 2023'", false, {"path:'Holiday 2023'", "", false, std::nullopt, "Holiday 2023", {}}},
        {"path:\"My Trip\" beach",
         false,
         {"path:\"My Trip\" beach", "beach", false, std::nullopt, "My Trip", {}}},
        {"path:a PATH:B", false, {"path:a PATH:B", "", false, std::nullopt, "B", {}}},
        {"\"red  car\" dog",
         false,
         {"\"red  car\" dog", "red  car dog", false, std::nullopt, std::nullopt, {}}},
        {"don't stop 'me now",
         false,
         {"don't stop 'me now", "dont stop me now", false, std::nullopt, std::nullopt, {}}},
        {"\u201Cred car\u201D",
         false,
         {"\u201Cred car\u201D", "\u201Cred car\u201D", false, std::nullopt, std::nullopt, {}}},
        {"\"is:ai\"", false, {"\"is:ai\"", "", false, true, std::nullopt, {}}},
        {"caf\u00E9\u00A0bar\u3000baz",
         false,
         {"caf\u00E9\u00A0bar\u3000baz", "caf\u00E9 bar baz", false, std::nullopt, std::nullopt, {}}},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
    // query tells which row failed.
    for (const ParseCase &testCase : cases)
        EXPECT_EQ(SearchRequest::parse(testCase.query, testCase.semanticArgument), testCase.expected)
            << testCase.query;
}

// Turkish case rules lower "I" to a dotless letter, so folding by the default locale would turn
// "IS:AI" and "TIFF" into words that match no filter or alias.
TEST(SearchRequest, FilterWordsIgnoreTheUsersLocale)
{
    // The ICU default locale belongs to the whole process, so it is kept here to be put back for
    // the tests that follow.
    const icu::Locale previous = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    const SearchRequest ai = SearchRequest::parse("IS:AI sunset");
    const SearchRequest types = SearchRequest::parse("TYPE:TIFF");
    // Restored before the expectations; they read results already held in locals, so a failure
    // there cannot leave the Turkish locale in force.
    icu::Locale::setDefault(previous, status);

    EXPECT_EQ(ai.aiRequirement, true);
    EXPECT_EQ(ai.text, "sunset");
    EXPECT_EQ(types.fileTypes, std::set<std::string>{"tif"});
}

TEST(SearchRequest, TokenizerQuotesOnlyWithAsciiQuotes)
{
    using Tokens = std::vector<std::string>;
    // A closing quote does not end the token: "a b" and the c right after it join the text before
    // them, and the space outside the quotes is what splits off d.
    EXPECT_EQ(SearchRequest::tokenize("path:\"a b\"c d"), (Tokens{"path:a bc", "d"}));
    // Inside one kind of quote the other kind is an ordinary character and is kept.
    EXPECT_EQ(SearchRequest::tokenize("\"it's\" 'say \"hi\"'"), (Tokens{"it's", "say \"hi\""}));
    // An unclosed quote runs to the end of the text and keeps the trailing spaces.
    EXPECT_EQ(SearchRequest::tokenize("'open to the end  "), (Tokens{"open to the end  "}));
    // An empty pair of quotes yields no token, not an empty one.
    EXPECT_EQ(SearchRequest::tokenize("\"\" a\n\tb"), (Tokens{"a", "b"}));
    EXPECT_EQ(SearchRequest::tokenize("\u00E9t\u00E9\u2003\u00FCber"),
              (Tokens{"\u00E9t\u00E9", "\u00FCber"}));
}

TEST(SearchRequest, UnquotedStripsOneMatchingPair)
{
    EXPECT_EQ(SearchRequest::unquoted("\"A b\""), "A b");
    EXPECT_EQ(SearchRequest::unquoted("'x'"), "x");
    EXPECT_EQ(SearchRequest::unquoted("\"\""), "");
    // A lone quote cannot serve as both ends of a pair, so it stays.
    EXPECT_EQ(SearchRequest::unquoted("\""), "\"");
    EXPECT_EQ(SearchRequest::unquoted("'x\""), "'x\"");
    EXPECT_EQ(SearchRequest::unquoted(" 'x' "), " 'x' ");
    EXPECT_EQ(SearchRequest::unquoted("''x''"), "'x'");
}

TEST(SearchRequest, FileTypesNormaliseAndMatch)
{
    // Outer spaces and one leading dot go, case is folded, and then aliases apply: "JPEG" becomes
    // "jpg". Just one dot is dropped, which is why "..png" below keeps its second.
    EXPECT_EQ(SearchRequest::normalizedFileType(" .JPEG "), "jpg");
    EXPECT_EQ(SearchRequest::normalizedFileType("Tiff"), "tif");
    EXPECT_EQ(SearchRequest::normalizedFileType("HEIF"), "heic");
    EXPECT_EQ(SearchRequest::normalizedFileType("..png"), ".png");
    // With nothing left after trimming the answer is nullopt, not an empty type, which keeps empty
    // entries out of the sets built from it.
    EXPECT_EQ(SearchRequest::normalizedFileType(" . "), std::nullopt);
    EXPECT_EQ(SearchRequest::normalizedFileType(""), std::nullopt);
    EXPECT_EQ(SearchRequest::parseFileTypes(" ,/|+\n"), std::set<std::string>{});
    // A lone combining acute accent folds away to nothing: no type, so no filter that hides all.
    EXPECT_EQ(SearchRequest::normalizedFileType("\xCC\x81"), std::nullopt);
    EXPECT_EQ(SearchRequest::parse("type:\xCC\x81").fileTypes, std::set<std::string>{});
    EXPECT_EQ(SearchRequest::parse("type:png,\xCC\x81").fileTypes, std::set<std::string>{"png"});

    // An empty set of types means no filter, so even a file without an extension matches.
    const SearchRequest everything = SearchRequest::parse("dog");
    EXPECT_TRUE(everything.matchesFileType("png"));
    EXPECT_TRUE(everything.matchesFileType(""));

    // Extensions are normalised like the filter's own types, so "jpeg" meets jpg and ".Tiff" meets
    // tif.
    const SearchRequest some = SearchRequest::parse("type:jpg,tif");
    for (const char *extension : {"JPG", "jpeg", ".Tiff", "TIF"})
        EXPECT_TRUE(some.matchesFileType(extension)) << extension;
    // Once a type filter is set, a missing extension no longer matches.
    EXPECT_FALSE(some.matchesFileType(""));
    EXPECT_FALSE(some.matchesFileType("png"));
}

TEST(SearchMode, StoredTexts)
{
    ASSERT_EQ(allSearchModes.size(), 3u);
    // Each listed mode must survive being stored and read back. The reading is case sensitive:
    // "Keyword" below gives nullopt.
    for (const SearchMode mode : allSearchModes)
        EXPECT_EQ(fromStoredText<SearchMode>(storedText(mode)), mode);
    EXPECT_EQ(storedText(SearchMode::hybrid), "hybrid");
    EXPECT_EQ(allSearchModes.front(), SearchMode::keyword);
    EXPECT_EQ(fromStoredText<SearchMode>("Keyword"), std::nullopt);
}

} // namespace
} // namespace pondlark
