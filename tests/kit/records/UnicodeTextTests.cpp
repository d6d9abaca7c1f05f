// Natural order from sort keys: collating each text once must give exactly the order of comparing
// texts pairwise, tie-break included; and folding of ASCII text, which skips ICU, giving what the
// full folding gives.
#include "records/UnicodeText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace pondlark {
namespace {

int sign(int value)
{
    return (value > 0) - (value < 0);
}

int keyedCompare(const std::string &left, const std::string &right)
{
    return text::naturalCompareKeyed(text::naturalSortKey(left), left, text::naturalSortKey(right), right);
}

void expectKeyedOrderMatches(const std::vector<std::string> &texts)
{
    for (const std::string &left : texts) {
        for (const std::string &right : texts) {
            const int pairwise = text::naturalCompare(left, right);
            ASSERT_EQ(sign(keyedCompare(left, right)), pairwise) << '"' << left << "\" vs \"" << right << '"';
        }
    }
}

TEST(UnicodeTextNaturalOrder, SortKeysGiveThePairwiseOrderOnTrickyTexts)
{
    expectKeyedOrderMatches({
        "",
        " ",
        "a",
        "A",
        "b",
        "B c",
        "a b",
        "ab",
        // Digit runs by value, leading zeros, long runs, digits of other scripts.
        "Roll 9",
        "Roll 10",
        "Roll 010",
        "Roll 0010",
        "img1.jpg",
        "IMG2.jpg",
        "img10.jpg",
        "img1.jpg ",
        "99999999999999999999999",
        "100000000000000000000000",
        "1.5",
        "1.10",
        "\u0661\u0662",
        "12",
        // Width and case differ only at the level the order ignores; the tie-break decides.
        "\uFF21\uFF22\uFF23",
        "ABC",
        "abc",
        "Abc",
        // Accents count; precomposed and decomposed spellings collate alike.
        "cote",
        "côte",
        "coté",
        "côté",
        "\u00E9",
        "e\u0301",
        "E\u0301",
        "Élan",
        "elan",
        // Texts that collate alike but differ: ignorable characters, the tie-break.
        "a\u00ADb",
        "ab\u200B",
        "straße",
        "strasse",
        "ﬁle",
        "file",
        // Separators, symbols, other scripts and bytes that are no UTF-8.
        "Trips|Rome",
        "trips|rome",
        "Trips|Rome|Day 2",
        "-",
        "_",
        "日本",
        "日本語",
        "\xFF",
        "a\xC3",
        "a\xC3\xA9",
        std::string("a\0b", 3),
        std::string("a\0", 2),
    });
}

TEST(UnicodeTextNaturalOrder, SortKeysGiveThePairwiseOrderOnRandomTexts)
{
    const std::vector<std::string> pieces{"a", "A", "b", "é", "e\u0301", "0",      "1", "01", "9",      "10",
                                          " ", "_", "|", ".", "ß",       "\uFF11", "Ö", "o",  "\u00AD", "z"};
    std::mt19937 random(20240611);
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 6);
        for (int k = 0; k < length; ++k)
            text += pieces[random() % pieces.size()];
        texts.push_back(text);
    }
    expectKeyedOrderMatches(texts);
}

TEST(UnicodeTextNaturalOrder, TieBreakSeparatesTextsThatCollateAlike)
{
    EXPECT_EQ(text::naturalSortKey("ABC"), text::naturalSortKey("abc"));
    EXPECT_LT(text::naturalTieBreak("ABC", "abc"), 0);
    EXPECT_GT(text::naturalTieBreak("abc", "ABC"), 0);
    EXPECT_EQ(text::naturalTieBreak("abc", "abc"), 0);
    EXPECT_EQ(text::naturalCompareKeyed(text::naturalSortKey(""), "", text::naturalSortKey(""), ""), 0);
}

// Every ASCII character, alone and among others, random ASCII text, and mixed texts that must
// still take the full path: the shortcut may change nothing but the speed, in the folding, the
// lower case, the trimming and the white-space test alike.
TEST(UnicodeTextFolding, ASCIIShortcutGivesTheFullFolding)
{
    std::vector<std::string> texts{"", "IMG_0001.JPG", "/Users/Anna/Trips/Day 3/IMG 7.CR2", "Élan ELAN", "STRASSE straße",
                                   "Ⅻ ǅ İstanbul", std::string("nul\0inside", 11), " \t\v\f\r\n edge \x1c\x1f\x85",
                                   "\u00a0 non-breaking \u3000", "\x1c"};
    std::string all;
    for (int code = 0; code < 0x80; ++code) {
        texts.push_back(std::string(1, char(code)));
        texts.push_back(std::string(1, char(code)) + "Ab" + std::string(1, char(code)));
        all.push_back(char(code));
    }
    texts.push_back(all);
    std::mt19937 random(57);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> byte(0, 0x7F);
    for (int sample = 0; sample < 500; ++sample) {
        std::string text;
        for (int index = length(random); index > 0; --index)
            text.push_back(char(byte(random)));
        texts.push_back(std::move(text));
    }
    for (const std::string &text : texts) {
        text::setFoldsASCIIDirectly(false);
        const std::string full = text::folded(text);
        const std::string lower = text::lowercased(text);
        const std::string trimmed = text::trimmed(text);
        const bool blank = text::isBlank(text);
        text::setFoldsASCIIDirectly(true);
        EXPECT_EQ(text::folded(text), full) << '"' << text << '"';
        EXPECT_EQ(text::lowercased(text), lower) << '"' << text << '"';
        EXPECT_EQ(text::trimmed(text), trimmed) << '"' << text << '"';
        EXPECT_EQ(text::isBlank(text), blank) << '"' << text << '"';
    }
    // Lower case keeps its shortcut across the caseless joining marks, and leaves it for anything
    // beside them, a sigma's context rule included.
    const std::vector<std::string> pieces{"A", "z", " ", "\u00B7", "\u2014", "\u2026", "\u00C9", "\u03A3", "\u0130",
                                          "\xB7", "\xE2\x80", "Q", "."};
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::vector<std::string> joined{"IMG_1.PNG \u00B7 Current image \u00B7 prompt: A LAKE", "\u00B7\u03A3 \u00B7",
                                    "A\u03A3\u00B7", "\u2014\u2026\u00B7"};
    for (int sample = 0; sample < 2000; ++sample) {
        std::string text;
        for (int index = length(random) / 4; index > 0; --index)
            text += pieces[piece(random)];
        joined.push_back(std::move(text));
    }
    for (const std::string &text : joined) {
        text::setFoldsASCIIDirectly(false);
        const std::string lower = text::lowercased(text);
        text::setFoldsASCIIDirectly(true);
        EXPECT_EQ(text::lowercased(text), lower) << '"' << text << '"';
    }
    for (char32_t code = 0; code < 0x80; ++code) {
        text::setFoldsASCIIDirectly(false);
        const bool full = text::isWhitespaceOrNewline(code);
        text::setFoldsASCIIDirectly(true);
        EXPECT_EQ(text::isWhitespaceOrNewline(code), full) << std::uint32_t(code);
    }
    EXPECT_EQ(text::folded("Élan ELAN"), "elan elan");
    EXPECT_EQ(text::trimmed("\u00a0 x \u3000"), "x");
    // Ends of other scripts, Unicode spaces behind ASCII ones and broken bytes at either end.
    const std::pair<std::string, std::string> ends[] = {
        {"  a \u00B7 b  ", "a \u00B7 b"},      {"\u00B7 x \u3000 ", "\u00B7 x"},
        {" x \u2028y\u0085\t", "x \u2028y"}, {" a\xB7 ", "a\xB7"},
        {"a \xE2\x80", "a \xE2\x80"},        {"\xE2\x80 a", "\xE2\x80 a"},
        {"\t\n \u00a0", ""},                {" \u00C9 ", "\u00C9"},
    };
    for (const auto &[text, expected] : ends)
        EXPECT_EQ(text::trimmed(text), expected) << '"' << text << '"';
}

} // namespace
} // namespace pondlark
