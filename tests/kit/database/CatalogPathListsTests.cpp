// The catalog-set and folder path lists: normalised, de-duplicated by letter case, natural order.
#include "database/CatalogPaths.h"
#include "records/CatalogItem.h"
#include "records/UnicodeText.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Paths = std::vector<std::string>;

// The other fields keep their defaults, so whatever the path functions return for such an item
// comes from its set list.
CatalogItem itemInSets(Paths sets)
{
    CatalogItem item;
    item.catalogSets = std::move(sets);
    return item;
}

CatalogItem itemAt(std::optional<std::string> filePath)
{
    CatalogItem item;
    item.filePath = std::move(filePath);
    return item;
}

TEST(CatalogPathLists, SetPathLevelsAreTrimmedAndJoined)
{
    // The text after the last bar trims to nothing and is dropped, so a trailing bar adds no empty
    // level.
    EXPECT_EQ(CatalogPaths::normalizedCatalogSetPath("Trips | 2024 | "), "Trips|2024");
    // Trimming also takes the no-break space, the newline and the ideographic space, and the empty
    // level between the two bars disappears instead of being kept.
    EXPECT_EQ(CatalogPaths::normalizedCatalogSetPath(" a ||\u00A0b\n|c\u3000"), "a|b|c");
    EXPECT_EQ(CatalogPaths::normalizedCatalogSetPath("||"), std::nullopt);
    EXPECT_EQ(CatalogPaths::normalizedCatalogSetPath(" | \t| "), std::nullopt);
    EXPECT_EQ(CatalogPaths::normalizedCatalogSetPath(""), std::nullopt);
    EXPECT_EQ(CatalogPaths::normalizedCatalogSetPath("Roll 9"), "Roll 9");
}

TEST(CatalogPathLists, SetListKeepsTheFirstSpellingInNaturalOrder)
{
    const std::vector<CatalogItem> items = {
        itemInSets({"Trips|2024", "Roll 10", "B c"}),
        itemInSets({" | ", "||", ""}),
        itemInSets({"Roll 9", "b", "trips | 2024", "Ｗide"}),
    };
    // The explicit paths come before those of the items, so "trips|2024" displaces "Trips|2024"
    // from the first item. The second item holds blanks and bars and adds nothing.
    EXPECT_EQ(CatalogPaths::normalizedCatalogSetPaths(items, {"trips|2024", "Roll 10"}),
              (Paths{"b", "B c", "Roll 9", "Roll 10", "trips|2024", "Ｗide"}));
    // Without the explicit spelling the first item's spelling wins.
    EXPECT_EQ(CatalogPaths::normalizedCatalogSetPaths(items, {}),
              (Paths{"b", "B c", "Roll 9", "Roll 10", "Trips|2024", "Ｗide"}));
    EXPECT_EQ(CatalogPaths::normalizedCatalogSetPaths({itemInSets({"|", " "})}, {"  "}), Paths{});
}

TEST(CatalogPathLists, NaturalOrderIgnoresCaseAndWidthAndIsTotal)
{
    // "A" is dropped as a case duplicate of "a", but the full-width "ａ2" is no duplicate of "a2"
    // and both stay. Digits compare as numbers, so 2 comes before 10.
    const Paths sorted = CatalogPaths::normalizedCatalogSetPaths({}, {"a", "B", "ａ2", "a10", "a2", "A"});
    EXPECT_EQ(sorted, (Paths{"a", "a2", "ａ2", "a10", "B"}));
    EXPECT_LT(text::naturalCompare("b", "B c"), 0);
    EXPECT_LT(text::naturalCompare("Roll 9", "Roll 10"), 0);
    // Texts equal but for case still need a fixed order, and swapping the arguments must flip the
    // sign, or sorting could depend on the input order.
    EXPECT_NE(text::naturalCompare("a", "A"), 0);
    EXPECT_EQ(text::naturalCompare("a", "A"), -text::naturalCompare("A", "a"));
}

TEST(CatalogPathLists, FolderPathsAreAbsoluteAndStandardised)
{
    EXPECT_EQ(CatalogPaths::normalizedFolderPath("/a/b/../c/"), "/a/c");
    EXPECT_EQ(CatalogPaths::normalizedFolderPath("  /a/./b//  \n"), "/a/b");
    EXPECT_EQ(CatalogPaths::normalizedFolderPath("/"), "/");
    EXPECT_EQ(CatalogPaths::normalizedFolderPath(" \t "), std::nullopt);
    // A relative path is resolved against the working directory, so the expected value is worked
    // out at run time.
    EXPECT_EQ(CatalogPaths::normalizedFolderPath("photos/../raw"),
              (std::filesystem::current_path() / "raw").lexically_normal().string());
}

TEST(CatalogPathLists, FolderListTakesTheFoldersOfItemFiles)
{
    const std::vector<CatalogItem> items = {
        itemAt("/Photos/Roll 10/a.jpg"), itemAt(std::nullopt),           itemAt("/photos/roll 9/b.jpg"),
        itemAt("/Photos/Roll 10/c.jpg"), itemAt("/Photos/x/../Roll 9/"), itemAt("/Photos/Roll 2/.."),
    };
    // The path is normalised before its folder is taken: "/Photos/x/../Roll 9/" becomes
    // "/Photos/Roll 9" and gives "/Photos", while "/Photos/Roll 2/.." becomes "/Photos" and gives
    // "/". The explicit "/Photos/Roll 9/" supplies the spelling for "/photos/roll 9".
    EXPECT_EQ(CatalogPaths::normalizedCatalogFolderPaths(items, {"/Photos/Roll 9/", " "}),
              (Paths{"/", "/Photos", "/Photos/Roll 9", "/Photos/Roll 10"}));
    EXPECT_EQ(CatalogPaths::normalizedCatalogFolderPaths({itemAt(std::nullopt)}, {}), Paths{});
}

// Files that share the text before their names share a folder, unless the name itself moves it.
TEST(CatalogPathLists, FolderOfEachFileHoldsWhateverItsNeighboursAre)
{
    const std::string here = std::filesystem::current_path().lexically_normal().string();
    // In the first case "/a/b/.." stands for "/a", whose folder is "/", although its neighbours
    // with the same leading text lie in "/a/b".
    const struct {
        std::vector<std::string> files;
        Paths expected;
    } cases[] = {
        {{"/a/b/x.jpg", "/a/b/..", "/a/b/y.jpg"}, {"/", "/a/b"}},
        {{"/a/b/.", "/a/b/x.jpg"}, {"/a", "/a/b"}},
        {{"/a/b/", "/a/b/x.jpg"}, {"/a", "/a/b"}},
        {{"/a//b/x.jpg", "/a/b/y.jpg", "/a/c/../b/z.jpg"}, {"/a/b"}},
        {{"x.jpg", "raw/x.jpg", "/x.jpg"}, {"/", here, here + "/raw"}},
    };
    for (const auto &test : cases) {
        std::vector<CatalogItem> items;
        for (const std::string &file : test.files)
            items.push_back(itemAt(file));
        EXPECT_EQ(CatalogPaths::normalizedCatalogFolderPaths(items, {}), test.expected) << test.files.front();
    }
}

} // namespace
} // namespace pondlark
