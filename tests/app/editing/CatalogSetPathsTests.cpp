// The path rules of catalog sets, as tables: leaf, rename target, the tree against a near-miss
// prefix, rebasing, facets of a tree, the manual order's next position and the stable order of
// removal records.
#include "editing/CatalogSetPaths.h"
#include "items/BrowserText.h"

#include "app/items/ItemFixtures.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Checks the path rules beneath the set commands without opening a window: mostly tables of inputs
// and expected results, each fed to one function. Paths go in as loosely typed text, and the
// results show how they are normalised, matched without regard to letter case and cut at bars. An
// expected path may be a null pointer, which becomes an empty optional and stands for input that
// yields no path. The later tests apply the same tree relation to facets, to manual-order
// positions and to a reusable test object that has to agree with the plain function.
std::optional<QString> text(const char *value)
{
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

TEST(CatalogSetPaths, LeafAndRenameTarget)
{
    // The leaf is the last part of the normal form, so the spaces around it are gone.
    EXPECT_EQ(catalogSetLeafName(QStringLiteral(" Trips | Italy ")), QStringLiteral("Italy"));
    EXPECT_EQ(catalogSetLeafName(QStringLiteral(" | ")), QStringLiteral(" | ")) << "no normal form: as given";

    struct Case {
        const char *old;
        const char *typed;
        const char *target;
    };
    // An answer that still holds a bar once normalised replaces the whole path; one without a bar
    // replaces the leaf and keeps the parent. So Roma turns Trips|Italy into Trips|Roma, while
    // Europe|Italy is taken as it stands. For the top-level Beach there is no parent to keep. A
    // blank answer gives no target.
    for (const Case &c : std::initializer_list<Case>{
             {"Trips|Italy", "Roma", "Trips|Roma"},
             {"Trips|Italy", "Europe|Italy", "Europe|Italy"},
             {"Trips|Italy", "|Roma", "Trips|Roma"}, // the normal form of the answer holds no bar
             {"Trips| Italy |", " Roma ", "Trips|Roma"},
             {"Beach", "Shore", "Shore"},
             {"Trips|Italy", "  |  ", nullptr},
             {"Trips|Italy", "", nullptr},
         })
        EXPECT_EQ(catalogSetRenameTarget(QString::fromUtf8(c.old), QString::fromUtf8(c.typed)), text(c.target))
            << c.old << " / " << c.typed;
}

TEST(CatalogSetPaths, TheTreeOfASetEndsAtABar)
{
    struct Case {
        const char *path;
        const char *root;
        bool inside;
    };
    // A path is inside when its leading parts equal the root's parts, ignoring letter case. Tripsy
    // shares the letters of Trips but not the bar after them, so it is outside. The relation runs
    // one way: Trips is not inside Trips|Italy. Where either side has no normal form the answer is
    // false.
    for (const Case &c : std::initializer_list<Case>{
             {"Trips", "Trips", true},
             {"trips|ITALY", "Trips", true},
             {"Trips|Italy|Rome", "Trips|Italy", true},
             {" Trips |  | Italy ", "trips", true},
             {"Tripsy", "Trips", false},
             {"Tripsy|Italy", "Trips", false},
             {"Trips", "Trips|Italy", false},
             {"Other|Trips", "Trips", false},
             {"|", "Trips", false},
             {"Trips", " | ", false},
         })
        EXPECT_EQ(isSameOrDescendantCatalogSetPath(QString::fromUtf8(c.path), QString::fromUtf8(c.root)), c.inside)
            << c.path << " in " << c.root;
}

TEST(CatalogSetPaths, RebasingMovesOnlyTheTree)
{
    struct Case {
        const char *path;
        const char *from;
        const char *to;
        const char *rebased;
    };
    // The parts matched by the old root are replaced and the rest is appended: A|B|C from A to X|Y
    // keeps B|C and becomes X|Y|B|C. A path outside the tree still comes back, so an empty result
    // means that one of the three texts has no normal form, not that nothing moved.
    for (const Case &c : std::initializer_list<Case>{
             {"A|B|C", "A", "X|Y", "X|Y|B|C"},
             {"A", "A", "X|Y", "X|Y"},
             {"a|b", "A", "X", "X|b"}, // the tail keeps its own spelling
             {" A | B ", "A", "X", "X|B"},
             {"AB|C", "A", "X", "AB|C"},
             {" Other |Set", "A", "X", "Other|Set"}, // outside: its normal form
             {"|", "A", "X", nullptr},
             {"A|B", "|", "X", nullptr},
             {"A|B", "A", " ", nullptr},
         })
        EXPECT_EQ(rebasedCatalogSetPath(QString::fromUtf8(c.path), QString::fromUtf8(c.from), QString::fromUtf8(c.to)),
                  text(c.rebased))
            << c.path << " from " << c.from << " to " << c.to;
}

TEST(CatalogSetPaths, FacetsAndManualOrderOfATree)
{
    const auto set = [](const char *path) {
        return SidebarFacet::withText(SidebarFacet::Kind::catalogSet, QString::fromUtf8(path));
    };
    // A keyword with the same text as the root, to show that the kind of facet is checked before
    // its path.
    const SidebarFacet keyword = SidebarFacet::withText(SidebarFacet::Kind::keyword, QStringLiteral("A"));
    EXPECT_FALSE(facetIsOutsideCatalogSetTree(set("a|b"), QStringLiteral("A")));
    EXPECT_TRUE(facetIsOutsideCatalogSetTree(set("AB"), QStringLiteral("A")));
    EXPECT_TRUE(facetIsOutsideCatalogSetTree(keyword, QStringLiteral("A"))) << "only set facets lie in a tree";
    // Returns the facets that remain: A and A|B go, although the root is written in lower case.
    EXPECT_EQ(removingCatalogSetSubtreeFacets({set("A"), set("A|B"), set("AB"), keyword}, QStringLiteral("a")),
              (SidebarFacetSet{set("AB"), keyword}));

    CatalogSetSortIndexes positions;
    positions[QStringLiteral("A")] = 1;
    // Keys are matched like paths, so this one lies in the tree of A in spite of its small letter.
    positions[QStringLiteral("a|B")] = 2;
    positions[QStringLiteral("AB")] = 3;
    CatalogSetSortIndexes outside;
    outside[QStringLiteral("AB")] = 3;
    EXPECT_EQ(removingCatalogSetSubtree(positions, QStringLiteral("A")), outside);
}

TEST(CatalogSetPaths, TheTreeTestAnswersEachTextAsTheRelationDoes)
{
    // White space other than spaces and letters outside ASCII included (the Kelvin sign's lower case
    // is an ASCII k).
    const std::initializer_list<const char *> paths{
        "trips|italy", " Trips | Italy | Rome ", "Trips|Italyx", "Trips", " | ", "", "TRIPS|ITALY|",
        "Other|Trips|Italy", "\tTrips\n|\r Italy\v|\fRome", "Trips||Italy", "Trips|Ital", "Trips|Italy y",
        "\u00A0Trips|Italy", "Trips|Italy\u00A0|Rome", "Trips|\u00CDtaly", "\u00C9t\u00E9|Nice", "Ete|Nice",
        "Keep|Day", "\u212Aeep", "|Trips"};
    // The roots cover a nested and a top-level set, one without a normal form, and ones whose
    // letters lie outside ASCII, where a comparison of bytes or of ASCII case would go wrong.
    for (const char *root : {" Trips | Italy ", "trips", " | ", "\u00E9t\u00E9", "Trips|\u00EDtaly", "\u212Aeep"}) {
        // One object serves one root and remembers its answers, so a new one is made for each
        // root.
        CatalogSetTreeTest inTree(QString::fromUtf8(root));
        // Asked twice: the remembered answer is the first one.
        for (int round = 0; round < 2; ++round) {
            for (const char *path : paths)
                EXPECT_EQ(inTree(QString::fromUtf8(path)),
                          isSameOrDescendantCatalogSetPath(QString::fromUtf8(path), QString::fromUtf8(root)))
                    << path << " in " << root;
        }
    }
    CatalogSetTreeTest inTree(QStringLiteral("Trips|Italy"));
    EXPECT_TRUE(inTree.holdsAnyOf({QStringLiteral("Keep"), QStringLiteral("trips|italy|rome")}));
    EXPECT_FALSE(inTree.holdsAnyOf({QStringLiteral("Keep"), QStringLiteral("Trips|Italyx")})) << "a near-miss prefix";
    // An empty list holds nothing in the tree, so the answer is false.
    EXPECT_FALSE(inTree.holdsAnyOf({}));
}

TEST(CatalogSetPaths, TheNextPositionCountsEachItemsSmallestInTheTree)
{
    // Builds an item that holds just the given positions. The set list is left alone, since the
    // next position is worked out from the position keys.
    const auto holding = [](std::initializer_list<std::pair<const char *, std::int64_t>> entries) {
        BrowserItem item = testing::itemAt(QStringLiteral("/p.jpg"));
        for (const auto &[key, position] : entries)
            item.catalogSetSortIndexes[QString::fromUtf8(key)] = position;
        return item;
    };
    EXPECT_EQ(nextCatalogSetSortIndex(QStringLiteral("A"), {}), 0);
    // The result is one more than the largest of the items' positions, here 2 + 1. With no items
    // at all, as above, it starts at 0.
    EXPECT_EQ(nextCatalogSetSortIndex(QStringLiteral("A"), {holding({{"A", 0}}), holding({{"A", 1}}), holding({{"A", 2}})}), 3);
    // A new set whose nested set holds 5 and 7 starts at 8.
    EXPECT_EQ(nextCatalogSetSortIndex(QStringLiteral("A"), {holding({{"A|B", 5}}), holding({{"a|b", 7}})}), 8);
    // An item in the set and in a nested one counts with its smaller position.
    EXPECT_EQ(nextCatalogSetSortIndex(QStringLiteral("A"), {holding({{"A", 9}, {"A|B", 2}})}), 3);
    // The 40 belongs to AB, outside the tree, so counting starts at 0 as if there were no items.
    EXPECT_EQ(nextCatalogSetSortIndex(QStringLiteral("A"), {holding({{"AB", 40}})}), 0) << "a near-miss prefix";
}

TEST(CatalogSetPaths, RecordsSortByIndexKeepingTheOrderOfTies)
{
    struct Record {
        char name;
        std::size_t index;
    };
    // Indexes 1 and 4 each occur twice, with the pairs b, e and a, c in that order.
    std::vector<Record> records{{'a', 4}, {'b', 1}, {'c', 4}, {'d', 0}, {'e', 1}};
    sortRecordsByIndex(records);
    std::string order;
    for (const Record &record : records)
        order += record.name;
    // Index 0 gives d, index 1 gives b then e, index 4 gives a then c. A sort that is not stable
    // could swap either pair.
    EXPECT_EQ(order, "dbeac");
}

} // namespace
} // namespace pondlark
