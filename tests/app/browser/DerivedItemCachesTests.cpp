// Derived caches and facet matching: first spellings win, folders need their separator.
#include "browser/DerivedItemCaches.h"
#include "browser/SidebarFacetMatching.h"

#include "app/items/EditMetadata.h"
#include "app/items/ItemFixtures.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::itemAt;

// Checks the lists and folder index gathered from saved paths and items, then the matching of
// single items against sidebar facets. Saved paths go in before the items here, so their spelling
// is the one kept when an item brings the same path in other letter case. Items can be added in
// several calls, each extending what is already there. The facet tests build one item step by
// step, so later checks rely on fields set earlier in the same test.
TEST(DerivedItemCachesTests, FirstSpellingWinsAndListsAreSorted)
{
    DerivedItemCaches caches;
    caches.addSavedPaths({QStringLiteral(" Trips | Rome "), QStringLiteral(" | | ")},
                         {QStringLiteral("/A/./b/")});
    // This folder is new, so "/Photos" becomes the listed spelling, while the set "trips|rome"
    // folds into the saved "Trips|Rome".
    BrowserItem first = itemAt(QStringLiteral("/Photos/x.jpg"));
    first.catalogSets = {QStringLiteral("trips|rome"), QStringLiteral("Zoo")};
    first.colorLabel = ColorLabel::green;
    BrowserItem second = itemAt(QStringLiteral("/photos/y.jpg"));
    // The text "-" stands for no label and overrides the colour, so red does not appear among the
    // label names.
    second.labelText = QStringLiteral("-");
    second.colorLabel = ColorLabel::red;
    BrowserItem third = itemAt(QStringLiteral("/a/b/z.jpg"));
    third.labelText = QStringLiteral("GREEN");
    caches.addItems({first, second, third});

    EXPECT_EQ(caches.catalogSetPaths, (QStringList{"Trips|Rome", "Zoo"}));
    EXPECT_EQ(caches.catalogFolderPaths, (QStringList{"/A/b", "/Photos"}));
    EXPECT_EQ(caches.labelNames, QStringList{"Green"});
    EXPECT_EQ(caches.folderItemIndex.indexedItemCount, 3);
    // The index is keyed by the case-folded folder, so "/Photos" and "/photos" share one entry,
    // with IDs in the order the items were added.
    EXPECT_EQ(caches.folderItemIndex.itemIDsByFolderKey.at(QStringLiteral("/photos")),
              (std::vector{first.id, second.id}));

    BrowserItem later = itemAt(QStringLiteral("/PHOTOS/n.jpg"));
    later.catalogSets = {QStringLiteral("Album 10"), QStringLiteral("Album 9")};
    DerivedItemCaches extended = caches;
    extended.addItems({later});
    // Numbers inside names sort by value, so 9 comes before 10, and the new sets are merged into
    // sorted position rather than appended.
    EXPECT_EQ(extended.catalogSetPaths, (QStringList{"Album 9", "Album 10", "Trips|Rome", "Zoo"}));
    EXPECT_EQ(extended.catalogFolderPaths, caches.catalogFolderPaths);
    EXPECT_EQ(extended.folderItemIndex.indexedItemCount, 4);
}

// A facet matches whole path components, at its own level or below, without regard to letter case.
TEST(SidebarFacetMatchingTests, FoldersAndPathsMatchThemselvesAndBelow)
{
    using Kind = SidebarFacet::Kind;
    const SidebarFacet photos = SidebarFacet::withText(Kind::folder, QStringLiteral("/Photos"));
    EXPECT_TRUE(matches(photos, itemAt(QStringLiteral("/photos/a.jpg"))));
    EXPECT_TRUE(matches(photos, itemAt(QStringLiteral("/Photos/2024/a.jpg"))));
    // "/Photos" is a plain text prefix of "/Photos2", so only the separator check keeps this
    // sibling folder out.
    EXPECT_FALSE(matches(photos, itemAt(QStringLiteral("/Photos2/a.jpg"))));
    // Accents, letter case and the trailing slash are all ignored.
    EXPECT_TRUE(matches(SidebarFacet::withText(Kind::folder, QStringLiteral("/Été/")),
                        itemAt(QStringLiteral("/ete/a.jpg"))));
    EXPECT_TRUE(
        matches(SidebarFacet::withText(Kind::folder, QStringLiteral("/")), itemAt(QStringLiteral("/a.jpg"))));
    EXPECT_FALSE(matches(photos, BrowserItem{}));

    BrowserItem item = itemAt(QStringLiteral("/a/b.jpg"));
    item.catalogSets = {QStringLiteral("Trips|Rome")};
    EXPECT_TRUE(matches(SidebarFacet::withText(Kind::catalogSet, QStringLiteral("trips")), item));
    // "Trip" is only part of the component "Trips", and the next facet goes one level deeper than
    // the item's set, so neither matches.
    EXPECT_FALSE(matches(SidebarFacet::withText(Kind::catalogSet, QStringLiteral("Trip")), item));
    EXPECT_FALSE(matches(SidebarFacet::withText(Kind::catalogSet, QStringLiteral("Trips|Rome|Day")), item));
    item.keywords = {QStringLiteral("Dusk")};
    EXPECT_TRUE(matches(SidebarFacet::withText(Kind::keyword, QStringLiteral("dusk")), item));
    // The item has neither label text nor colour yet, so it falls under "-"; this check must come
    // before the colour is set.
    EXPECT_TRUE(matches(SidebarFacet::withText(Kind::label, QStringLiteral("-")), item));
    item.colorLabel = ColorLabel::grey;
    EXPECT_TRUE(matches(SidebarFacet::withText(Kind::label, QStringLiteral("gray")), item));
    EXPECT_TRUE(matches(SidebarFacet::withText(Kind::fileType, QStringLiteral("jpeg")), item));
    EXPECT_TRUE(matches(SidebarFacet::rating(0), item));
    EXPECT_FALSE(matches(SidebarFacet::smartCatalogSet(Uuid::random()), item));
    EXPECT_FALSE(matches(SidebarFacet::of(Kind::lastImport), item));
    EXPECT_FALSE(matches(SidebarFacet::of(Kind::aiMedia), item));
    EXPECT_TRUE(matches(SidebarFacet::of(Kind::nonAIMedia), item));

    item.metadata = BrowserItemMetadata{};
    editMetadata(item, [&](BrowserItemMetadata &m) { m.country = QStringLiteral("Italy"); });
    editMetadata(item, [&](BrowserItemMetadata &m) { m.city = QStringLiteral("Rome"); });
    // The country alone matches although the item also has a city, which also shows that the
    // second edit kept the first.
    EXPECT_TRUE(matches(SidebarFacet::withText(Kind::place, QStringLiteral("italy")), item));
    // Midday keeps the month at March 2024 in whatever time zone the date is read.
    editMetadata(item,
                 [&](BrowserItemMetadata &m) { m.captureDate = 1'709'812'800; }); // 7 March 2024, midday UTC
    const std::optional<QString> day = dateFinderPath(item);
    // Stops the test here if there is no path, since the next line dereferences it.
    ASSERT_TRUE(day);
    EXPECT_TRUE(day->startsWith(QStringLiteral("2024|03 ")));
    EXPECT_TRUE(matches(SidebarFacet::withText(Kind::dateFinder, QStringLiteral("2024")), item));
    EXPECT_FALSE(matches(SidebarFacet::withText(Kind::dateFinder, QStringLiteral("2023")), item));
}

// Each step edits the same item, so the generator named in the software field stays in place while
// the stored assessments change around it.
TEST(SidebarFacetMatchingTests, AIMediaFollowsTheStoredVerdictThenTheHeuristic)
{
    using Kind = SidebarFacet::Kind;
    // Also checks on each call that the two facets are exact opposites, so an item falls under one
    // of them and never both or neither.
    const auto isAIMedia = [](const BrowserItem &item) {
        const bool ai = matches(SidebarFacet::of(Kind::aiMedia), item);
        EXPECT_NE(ai, matches(SidebarFacet::of(Kind::nonAIMedia), item));
        return ai;
    };
    BrowserItem item;
    EXPECT_FALSE(isAIMedia(item)); // no metadata at all

    item.metadata = BrowserItemMetadata{};
    EXPECT_FALSE(isAIMedia(item));
    // The heuristic reads a generator named in the software field.
    editMetadata(item, [](BrowserItemMetadata &m) { m.software = QStringLiteral("Midjourney v6"); });
    EXPECT_TRUE(isAIMedia(item));

    // A stored verdict wins over the heuristic, and the user's correction over the verdict.
    AIOriginAssessment stored;
    stored.kind = AIOriginAssessment::Kind::nonAI;
    stored.evidence.unsignedEvidence = {"camera original"};
    editMetadata(item, [&](BrowserItemMetadata &m) { m.aiOriginAssessment = stored; });
    EXPECT_FALSE(isAIMedia(item));
    // The kind is still nonAI; only the override differs from the previous step, so it alone turns
    // the result.
    stored.manualOverride = AIOriginAssessment::Kind::generated;
    editMetadata(item, [&](BrowserItemMetadata &m) { m.aiOriginAssessment = stored; });
    EXPECT_TRUE(isAIMedia(item));

    // A file-name hint alone does not count.
    AIOriginAssessment hinted;
    // This fresh assessment replaces the previous one and carries no override. Its kind says
    // generated, but its only evidence is the file name, so the item does not count as AI, even
    // with the generator still in the software field.
    hinted.kind = AIOriginAssessment::Kind::generated;
    hinted.evidence.filename = {"dalle_0001.png"};
    editMetadata(item, [&](BrowserItemMetadata &m) { m.aiOriginAssessment = hinted; });
    EXPECT_FALSE(isAIMedia(item));
}

} // namespace
} // namespace pondlark
