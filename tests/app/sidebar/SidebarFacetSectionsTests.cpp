// The sections made from a catalog's items: fixed rows, path trees, flat lists and the folder tree.
#include "sidebar/SidebarFacetSections.h"

#include "app/items/ItemFixtures.h"
#include "browser/SidebarFacetMatching.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Kind = SidebarFacet::Kind;
using testing::itemAt;

// "title:count@depth" of every row, which shows order, nesting and counts at once.
QStringList outline(const SidebarFacetSection &section)
{
    QStringList lines;
    for (const SidebarFacetRow &row : section.rows)
        lines.push_back(QStringLiteral("%1:%2@%3").arg(row.title).arg(row.count).arg(row.depth));
    return lines;
}

// The pointer leads into the vector passed in, so that vector must stay alive while the result is
// used. A section that was left out gives null, which is why tests assert on the result before
// reading rows, or compare it with null to show that a section is absent.
const SidebarFacetSection *findSection(const std::vector<SidebarFacetSection> &sections,
                                       SidebarFacetSectionID id)
{
    for (const SidebarFacetSection &section : sections) {
        if (section.id == id)
            return &section;
    }
    return nullptr;
}

// Runs the two steps under test: each item is first reduced to its summary, then build() makes the
// sections from the summaries. The sets and folders are the paths the catalog has registered,
// which can add rows that no item belongs to. Subfolder counting is on unless a test turns it off.
std::vector<SidebarFacetSection> build(const std::vector<BrowserItem> &items, QStringList sets = {},
                                       QStringList folders = {}, bool subfolders = true)
{
    SidebarFacetSections input;
    // No observation is passed, so whether an item counts as missing follows from the status
    // stored in the item itself.
    for (const BrowserItem &item : items)
        input.items.push_back(SidebarFacetItem::from(item, nullptr));
    input.catalogSetPaths = std::move(sets);
    input.catalogFolderPaths = std::move(folders);
    input.includesItemsInSubfolders = subfolders;
    return input.build();
}

// Library, catalog sets and file types stay even with nothing to count; the other sections drop
// out. The size is asserted first because the checks below index the vector directly.
TEST(SidebarFacetSectionsTests, EmptyCatalogKeepsTheFixedSections)
{
    const std::vector<SidebarFacetSection> sections = build({});
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].id, SidebarFacetSectionID::library);
    EXPECT_EQ(sections[0].title, QStringLiteral("Catalog Fields"));
    EXPECT_EQ(outline(sections[0]),
              (QStringList{"Catalog:0@0", "AI Media:0@0", "Non-AI Media:0@0", "Missing Originals:0@0"}));
    EXPECT_EQ(sections[1].id, SidebarFacetSectionID::catalogSets);
    EXPECT_TRUE(sections[1].rows.empty());
    EXPECT_EQ(sections[2].id, SidebarFacetSectionID::fileTypes);
    ASSERT_EQ(sections[2].rows.size(), 1u);
    EXPECT_EQ(sections[2].rows[0].title, QStringLiteral("All Types"));
    // The reset row carries the plain catalog facet instead of a file type, and this flag marks it
    // as the row that clears the type choice.
    EXPECT_TRUE(sections[2].rows[0].isFileTypeReset);
    EXPECT_EQ(sections[2].rows[0].facet, SidebarFacet::of(Kind::catalog));
}

// Ratings 5, 5, 1 and 9 give two for five stars and one for one star. The 9 gets no rating row,
// though its item still counts under Catalog and Non-AI Media. Items without a label add no label
// row, and the ratings run from high to low.
TEST(SidebarFacetSectionsTests, LibraryLabelsAndRatingsCount)
{
    BrowserItem offline = itemAt(QStringLiteral("/p/a.jpg"));
    offline.originalStatus = BrowserItemOriginalStatus::offline;
    offline.rating = 5;
    offline.colorLabel = ColorLabel::red;
    BrowserItem client = itemAt(QStringLiteral("/p/b.jpg"));
    client.labelText = QStringLiteral("Client A");
    client.rating = 5;
    BrowserItem one = itemAt(QStringLiteral("/p/c.jpg"));
    one.rating = 1;
    BrowserItem outOfRange = itemAt(QStringLiteral("/p/d.jpg"));
    outOfRange.rating = 9;
    const auto sections = build({offline, client, one, outOfRange});

    EXPECT_EQ(outline(sections[0]),
              (QStringList{"Catalog:4@0", "AI Media:0@0", "Non-AI Media:4@0", "Missing Originals:1@0"}));
    const SidebarFacetSection *labels = findSection(sections, SidebarFacetSectionID::labels);
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(outline(*labels), (QStringList{"Client A:1@0", "Red:1@0"}));
    // A label that is free text has no colour to show; the one set through colorLabel keeps its
    // colour beside the title.
    EXPECT_EQ(labels->rows[0].colorLabel, std::nullopt);
    EXPECT_EQ(labels->rows[1].colorLabel, ColorLabel::red);
    const SidebarFacetSection *ratings = findSection(sections, SidebarFacetSectionID::ratings);
    ASSERT_NE(ratings, nullptr);
    EXPECT_EQ(outline(*ratings), (QStringList{"5 Stars:2@0", "1 Star:1@0"}));
    EXPECT_EQ(ratings->rows[0].facet, SidebarFacet::rating(5));
    EXPECT_EQ(ratings->rows[0].systemImage, QStringLiteral("star"));
}

// "Trips | |2024 |" is split at the bars, its parts trimmed and the blank ones dropped, which
// leaves Trips|2024. Both of the item's paths pass through Trips, yet Trips counts 1, because an
// item counts once per node however many of its paths cross it.
TEST(SidebarFacetSectionsTests, PathTreesNormaliseAndCountEachItemOncePerNode)
{
    BrowserItem both = itemAt(QStringLiteral("/p/a.jpg"));
    both.catalogSets = {QStringLiteral("Trips | |2024 |"), QStringLiteral("Trips|2023")};
    both.hierarchicalKeywords = {QStringLiteral("Animals|Birds")};
    // Registered sets appear with a count of 0, and Empty|Inner yields a row for its parent as
    // well. Siblings sort without regard to case and with numbers compared as numbers, so album 9
    // comes before Album 10.
    const auto sections =
        build({both}, {QStringLiteral("Empty|Inner"), QStringLiteral("Album 10"), QStringLiteral("album 9")});
    const SidebarFacetSection *sets = findSection(sections, SidebarFacetSectionID::catalogSets);
    ASSERT_NE(sets, nullptr);
    EXPECT_EQ(outline(*sets), (QStringList{"album 9:0@0", "Album 10:0@0", "Empty:0@0", "Inner:0@1",
                                           "Trips:1@0", "2023:1@1", "2024:1@1"}));
    // The facet holds the whole normalised path, not the spelling stored in the item and not just
    // the row's title.
    EXPECT_EQ(sets->rows[6].facet, SidebarFacet::withText(Kind::catalogSet, QStringLiteral("Trips|2024")));
    // Trips has children and shows a folder; the leaf 2024 has no image.
    EXPECT_EQ(sets->rows[4].systemImage, QStringLiteral("folder"));
    EXPECT_EQ(sets->rows[6].systemImage, std::nullopt);
    const SidebarFacetSection *keywords = findSection(sections, SidebarFacetSectionID::hierarchicalKeywords);
    ASSERT_NE(keywords, nullptr);
    EXPECT_EQ(outline(*keywords), (QStringList{"Animals:1@0", "Birds:1@1"}));
}

// The library keeps the saved spelling of a set; an item spelling it otherwise is counted in it.
TEST(SidebarFacetSectionsTests, SetsDifferingInCaseAreOneRowSpeltAsTheLibrary)
{
    BrowserItem item = itemAt(QStringLiteral("/p/a.jpg"));
    item.catalogSets = {QStringLiteral("travel|rome")};
    const auto sections = build({item}, {QStringLiteral("Travel|Rome")});
    const SidebarFacetSection *sets = findSection(sections, SidebarFacetSectionID::catalogSets);
    ASSERT_NE(sets, nullptr);
    EXPECT_EQ(outline(*sets), (QStringList{"Travel:1@0", "Rome:1@1"}));
    // The facet uses the library's spelling while the item has its own. If matching told case
    // apart, the row would count one item and then filter to none.
    EXPECT_TRUE(matches(sets->rows[1].facet, item));
}

TEST(SidebarFacetSectionsTests, DateTreeAscendsByNumber)
{
    // The items share one path on purpose of brevity; each still counts. Months and days have two
    // digits, so 03 March precedes 11 November and 07 precedes 10. The undated fifth item adds to
    // no year: 1 and 3 make four.
    std::vector<BrowserItem> items;
    for (const QDate day : {QDate(2024, 3, 7), QDate(2024, 3, 10), QDate(2024, 11, 2), QDate(2023, 12, 31)}) {
        BrowserItem item = itemAt(QStringLiteral("/p/a.jpg"));
        // The field takes seconds since the epoch. Noon local time keeps each moment well inside
        // its day.
        item.filesystemCreatedAt = static_cast<double>(QDateTime(day, QTime(12, 0)).toSecsSinceEpoch());
        items.push_back(item);
    }
    items.push_back(itemAt(QStringLiteral("/p/undated.jpg")));
    const auto sections = build(items);
    const SidebarFacetSection *dates = findSection(sections, SidebarFacetSectionID::dateFinder);
    ASSERT_NE(dates, nullptr);
    EXPECT_EQ(outline(*dates),
              (QStringList{"2023:1@0", "12 December:1@1", "31:1@2", "2024:3@0", "03 March:2@1", "07:1@2",
                           "10:1@2", "11 November:1@1", "02:1@2"}));
    EXPECT_EQ(dates->rows[4].facet,
              SidebarFacet::withText(Kind::dateFinder, QStringLiteral("2024|03 March")));
    EXPECT_EQ(dates->rows[0].systemImage, QStringLiteral("calendar"));
}

// Unlike the path trees, a flat list counts entries and not items: " sky" and "sky" on the first
// item both trim to sky and give 2. The blank keyword is dropped. Case matters here, so Sky is a
// row of its own.
TEST(SidebarFacetSectionsTests, FlatListsCountByExactTrimmedText)
{
    BrowserItem first = itemAt(QStringLiteral("/p/a.jpg"));
    first.keywords = {QStringLiteral(" sky"), QStringLiteral("sky"), QStringLiteral("  ")};
    first.people = {QStringLiteral("Ada")};
    BrowserItem second = itemAt(QStringLiteral("/p/b.png"));
    second.keywords = {QStringLiteral("Sky")};
    const auto sections = build({first, second});
    const SidebarFacetSection *keywords = findSection(sections, SidebarFacetSectionID::keywords);
    ASSERT_NE(keywords, nullptr);
    QStringList lines = outline(*keywords);
    // Sorting the lines leaves the order between Sky and sky open; the check is about the counts.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"Sky:1@0", "sky:2@0"}));
    EXPECT_EQ(keywords->rows[0].systemImage, QStringLiteral("tag"));
    EXPECT_EQ(outline(*findSection(sections, SidebarFacetSectionID::people)), QStringList{"Ada:1@0"});
    const SidebarFacetSection *types = findSection(sections, SidebarFacetSectionID::fileTypes);
    EXPECT_EQ(outline(*types), (QStringList{"All Types:2@0", "JPEG:1@0", "PNG:1@0"}));
    EXPECT_EQ(types->rows[1].fileType, QStringLiteral("JPEG"));
    // A flat list without entries has no section at all, unlike the fixed ones.
    EXPECT_EQ(findSection(sections, SidebarFacetSectionID::places), nullptr);
}

// The items alone share /A/B, but the registered /A/C moves the common root up to /A. With
// subfolders, A and B count all three items below them. Without, each row counts just the items
// directly in it: none in A, one in B, two in D. The rows themselves are the same in both modes.
TEST(SidebarFacetSectionsTests, FolderTreeStartsAtTheCommonRootInBothModes)
{
    const std::vector<BrowserItem> items{itemAt(QStringLiteral("/A/B/D/x.jpg")),
                                         itemAt(QStringLiteral("/A/B/D/y.jpg")),
                                         itemAt(QStringLiteral("/A/B/z.jpg"))};
    const QStringList registered{QStringLiteral("/A/B"), QStringLiteral("/A/C")};
    const auto with = build(items, {}, registered, true);
    EXPECT_EQ(outline(*findSection(with, SidebarFacetSectionID::folders)),
              (QStringList{"A:3@0", "B:3@1", "D:2@2", "C:0@1"}));
    const auto without = build(items, {}, registered, false);
    const SidebarFacetSection *folders = findSection(without, SidebarFacetSectionID::folders);
    EXPECT_EQ(outline(*folders), (QStringList{"A:0@0", "B:1@1", "D:2@2", "C:0@1"}));
    EXPECT_EQ(folders->rows[2].facet, SidebarFacet::withText(Kind::folder, QStringLiteral("/A/B/D")));
    EXPECT_EQ(folders->rows[2].systemImage, QStringLiteral("folder"));

    // One folder under a deeper root: the tree starts with that folder's own row.
    const auto single = build({itemAt(QStringLiteral("/Users/a/Pictures/p.jpg"))});
    EXPECT_EQ(outline(*findSection(single, SidebarFacetSectionID::folders)), QStringList{"Pictures:1@0"});
    // Folders on different volumes share only the file-system root.
    const auto apart = build({itemAt(QStringLiteral("/x/p.jpg")), itemAt(QStringLiteral("/y/q.jpg"))});
    EXPECT_EQ(outline(*findSection(apart, SidebarFacetSectionID::folders)),
              (QStringList{"/:2@0", "x:1@1", "y:1@1"}));
}

// The second item's /photos/trip joins /Photos/Trip, so Trip counts 2 in either mode. Only the
// parent's count depends on the mode: 3 with subfolders, 0 without, as no item lies directly in
// Photos.
TEST(SidebarFacetSectionsTests, FoldersDifferingInCaseAreOneRow)
{
    const std::vector<BrowserItem> items{itemAt(QStringLiteral("/Photos/Trip/a.jpg")),
                                         itemAt(QStringLiteral("/photos/trip/b.jpg")),
                                         itemAt(QStringLiteral("/Photos/Other/c.jpg"))};
    for (const bool subfolders : {true, false}) {
        const auto sections = build(items, {}, {QStringLiteral("/Photos/Trip")}, subfolders);
        EXPECT_EQ(outline(*findSection(sections, SidebarFacetSectionID::folders)),
                  (subfolders ? QStringList{"Photos:3@0", "Other:1@1", "Trip:2@1"}
                              : QStringList{"Photos:0@0", "Other:1@1", "Trip:2@1"}))
            << subfolders;
    }
}

TEST(SidebarFacetSectionsTests, SummaryTakesTheObservationOnlyWhileItApplies)
{
    BrowserItem item = itemAt(QStringLiteral("/p/a.jpg"));
    item.originalStatus = BrowserItemOriginalStatus::available;
    SmartOriginalObservation missing{
        item.fileURL, item.originalStatus, BrowserItemOriginalStatus::offline, {}};
    EXPECT_TRUE(SidebarFacetItem::from(item, &missing).isOffline);
    EXPECT_EQ(SidebarFacetItem::from(item, &missing).folderPath, QStringLiteral("/p"));
    // The item's status is available, so a recorded status of unknown no longer agrees with it.
    // The observation then stops making the item offline.
    missing.recordedStatus = BrowserItemOriginalStatus::unknown;
    EXPECT_FALSE(SidebarFacetItem::from(item, &missing).isOffline);
    // An item without a file has no folder path, as opposed to an empty one, and the missing label
    // is displayed as a dash.
    EXPECT_EQ(SidebarFacetItem::from(BrowserItem{}, nullptr).folderPath, std::nullopt);
    EXPECT_EQ(SidebarFacetItem::from(BrowserItem{}, nullptr).colorLabelDisplay, QStringLiteral("-"));
}

} // namespace
} // namespace pondlark
