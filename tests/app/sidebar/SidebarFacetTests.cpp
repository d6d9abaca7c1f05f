// The filter key's titles, equality and hashing, the section identifiers and the date path of
// an item's local day.
#include "browser/SidebarFacet.h"
#include "sidebar/SidebarFacetSection.h"

#include "app/items/ItemFixtures.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace pondlark {
namespace {

using Kind = SidebarFacet::Kind;

// Every test of this program runs eight hours west of UTC with English month names, set before
// anything reads the zone, so that a late evening already lies on the next day in UTC.
const bool zoneIsSet = [] {
    qputenv("TZ", "America/Los_Angeles");
    // Makes the C library take up the new TZ value in this process.
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return true;
}();

// A folder is titled by its last component, ignoring a trailing slash; where that component is
// missing or blank, as in "/" and "/a/  ", the full text is kept. Sets and dates show their whole
// path with the bars. Only a rating of exactly 1 is singular.
TEST(SidebarFacetTests, TitlesFollowTheirCase)
{
    const struct {
        SidebarFacet facet;
        const char *title;
    } cases[] = {
        {SidebarFacet::of(Kind::catalog), "catalog"},
        {SidebarFacet::of(Kind::offlineMedia), "Missing Originals"},
        {SidebarFacet::of(Kind::lastImport), "Last Import"},
        {SidebarFacet::of(Kind::nonAIMedia), "Non-AI Media"},
        {SidebarFacet::rating(0), "0 Stars"},
        {SidebarFacet::rating(1), "1 Star"},
        {SidebarFacet::rating(2), "2 Stars"},
        {SidebarFacet::withText(Kind::folder, QStringLiteral("/Volumes/Disk/Photos/")), "Photos"},
        {SidebarFacet::withText(Kind::folder, QStringLiteral("/")), "/"},
        {SidebarFacet::withText(Kind::folder, QStringLiteral("/a/  ")), "/a/  "},
        {SidebarFacet::smartCatalogSet(Uuid::random()), "Smart Set"},
        {SidebarFacet::withText(Kind::catalogSet, QStringLiteral("Trips|Rome")), "Trips|Rome"},
        {SidebarFacet::withText(Kind::dateFinder, QStringLiteral("2024|03 March")), "2024|03 March"},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(entry.facet.title(), QString::fromUtf8(entry.title))
            << entry.facet.description().toStdString();
}

TEST(SidebarFacetTests, EqualityAndHashKeepCasesApart)
{
    const SidebarFacetHash hash;
    const SidebarFacet label = SidebarFacet::withText(Kind::label, QStringLiteral("Red"));
    const SidebarFacet keyword = SidebarFacet::withText(Kind::keyword, QStringLiteral("Red"));
    EXPECT_EQ(label, SidebarFacet::withText(Kind::label, QStringLiteral("Red")));
    EXPECT_EQ(hash(label), hash(SidebarFacet::withText(Kind::label, QStringLiteral("Red"))));
    EXPECT_NE(label, keyword);
    // Unequal keys may share a hash in general. This check goes further and shows that the kind
    // takes part in the hash, not just the text Red.
    EXPECT_NE(hash(label), hash(keyword));
    EXPECT_EQ(SidebarFacet::of(Kind::catalog), SidebarFacet::of(Kind::catalog));
    EXPECT_NE(hash(SidebarFacet::of(Kind::catalog)), hash(SidebarFacet::of(Kind::offlineMedia)));
    EXPECT_NE(SidebarFacet::smartCatalogSet(Uuid::random()), SidebarFacet::smartCatalogSet(Uuid::random()));
}

TEST(SidebarFacetTests, SectionIdentifiersReadBackExactlyOnly)
{
    // A new section changes this number, so the table and the test must be updated together.
    ASSERT_EQ(sidebarFacetSectionIDs.size(), 12u);
    for (const auto &[id, text] : sidebarFacetSectionIDs) {
        EXPECT_EQ(sidebarFacetSectionID(rawValue(id)), id);
        EXPECT_EQ(rawValue(id).toStdString(), text);
    }
    // Reading is sensitive to case and gives no value for unknown or empty text, rather than some
    // default section.
    EXPECT_EQ(sidebarFacetSectionID(QStringLiteral("Folders")), std::nullopt);
    EXPECT_EQ(sidebarFacetSectionID(QString()), std::nullopt);
    QStringList values = rawValues({SidebarFacetSectionID::dateFinder, SidebarFacetSectionID::folders});
    // The order in which the values come back is not part of the check.
    values.sort();
    EXPECT_EQ(values, (QStringList{"dateFinder", "folders"}));
}

// The item keeps just the absolute second, without the zone, so the date path has to find the
// local day by itself.
BrowserItem itemDated(const QDateTime &moment)
{
    BrowserItem item = testing::itemAt(QStringLiteral("/p/a.jpg"));
    item.filesystemCreatedAt = static_cast<double>(moment.toSecsSinceEpoch());
    return item;
}

TEST(SidebarFacetTests, DatePathsFollowTheLocalDay)
{
    ASSERT_TRUE(zoneIsSet);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime lateEvening(QDate(2024, 3, 7), QTime(23, 30), zone);
    // 23:30 on 7 March is 07:30 on 8 March in UTC. Were both on one date, the check below could
    // not tell a local day from a UTC day.
    ASSERT_EQ(lateEvening.toUTC().date(), QDate(2024, 3, 8)) << "the zone lies west of UTC";
    EXPECT_EQ(dateFinderPath(itemDated(lateEvening)), QStringLiteral("2024|03 March|07"));
    // Asked twice, once from the day cache.
    EXPECT_EQ(dateFinderPath(itemDated(lateEvening)), QStringLiteral("2024|03 March|07"));
    // Only 35 minutes after the late evening and on the same UTC day, yet on the next local day. A
    // cache keyed by the UTC day would answer 07 here.
    const QDateTime afterMidnight(QDate(2024, 3, 8), QTime(0, 5), zone);
    EXPECT_EQ(dateFinderPath(itemDated(afterMidnight)), QStringLiteral("2024|03 March|08"));
    // Midnight itself already belongs to the new day, and here to the new month and year too.
    const QDateTime newYear(QDate(2025, 1, 1), QTime(0, 0), zone);
    EXPECT_EQ(dateFinderPath(itemDated(newYear)), QStringLiteral("2025|01 January|01"));
    // An item without a date has no path, which keeps it out of the date tree.
    EXPECT_EQ(dateFinderPath(testing::itemAt(QStringLiteral("/p/b.jpg"))), std::nullopt);
}

} // namespace
} // namespace pondlark
