// Import partition by path key, its summary texts, and the last-import record.
#include "browser/LastImportMembership.h"
#include "import/ImportPathPartition.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Each call draws a new random id, so two items made from one path differ in id and share only
// their file URL. A repeat in the tests below can therefore be found by its path alone.
BrowserItem fileItem(const QString &path)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.fileURL = QUrl::fromLocalFile(path);
    return item;
}

// Passed as the stop test where the call has to run to its end and return a value.
const auto never = [] { return false; };

TEST(ImportPathPartitionTests, PartitionsByPathKey)
{
    // This item has no file URL: its path has to come from the subtitle as folder and the title as
    // file name. The spaces around the subtitle are trimmed first, so " /Photos/2024 " and
    // "beach.jpg" give the folder itself and then "/Photos/2024/beach.jpg".
    BrowserItem stored;
    stored.id = Uuid::random();
    stored.subtitle = QStringLiteral(" /Photos/2024 ");
    stored.title = QStringLiteral("beach.jpg");
    BrowserItem sharing = fileItem(QStringLiteral("/Photos/2024/beach.jpg"));
    EXPECT_EQ(ImportPathPartition::candidatePaths(stored),
              (QStringList{"/Photos/2024", "/Photos/2024/beach.jpg"}));
    // Both items claim the path of beach.jpg. The order of the list decides: a later item must not
    // replace the id already entered for a path.
    const auto index = ImportPathPartition::existingItemIDsByPath({stored, sharing}, never);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->value(QStringLiteral("/Photos/2024/beach.jpg")), stored.id)
        << "the first item keeps the path";

    const QSet<QString> known(index->keyBegin(), index->keyEnd());
    // The extra "/./" is another spelling of a known path. It has to reduce to the same key, or a
    // file already in the catalog would count as new.
    const BrowserItem existing = fileItem(QStringLiteral("/Photos/2024/./beach.jpg"));
    const BrowserItem fresh = fileItem(QStringLiteral("/Photos/new.jpg"));
    const BrowserItem repeat = fileItem(QStringLiteral("/Photos/new.jpg"));
    // Differs from fresh in case only and still counts as a new element, so keys keep their case.
    const BrowserItem otherCase = fileItem(QStringLiteral("/photos/NEW.jpg"));
    const auto partition = ImportPathPartition::make({existing, fresh, repeat, otherCase}, known, never);
    ASSERT_TRUE(partition);
    // Four items go in and each lands in one place: one existing, two new and one repeat of fresh,
    // which appears in neither list and only raises the count.
    EXPECT_EQ(partition->existingElements, std::vector{existing});
    EXPECT_EQ(partition->newElements, (std::vector{fresh, otherCase}));
    EXPECT_EQ(partition->withinBatchDuplicateCount, 1);
}

TEST(ImportPathPartitionTests, CancellationIsSeenWithinAStride)
{
    // The stop test is asked before the first item too, so even a batch of one gives no partition.
    EXPECT_FALSE(ImportPathPartition::make({fileItem("/a")}, {}, [] { return true; }));
    std::vector<BrowserItem> batch;
    for (int index = 0; index < 300; ++index)
        batch.push_back(fileItem(QStringLiteral("/p/%1.jpg").arg(index)));
    // The batch of 300 is longer than one stride of 256. The first test, at index 0, answers false
    // and the second, at index 256, answers true, which ends the call with 44 items still to go.
    int tests = 0;
    EXPECT_FALSE(ImportPathPartition::make(batch, {}, [&tests] { return ++tests == 2; }));
    EXPECT_EQ(tests, 2) << "tested at 0 and 256";
}

TEST(ImportPathPartitionTests, SummaryTexts)
{
    const QString none;
    // The counts are, in order, imported, updated and skipped; a part whose count is zero is left
    // out, as the next case shows.
    EXPECT_EQ(ImportPathPartition::summaryText(3, 2, 1, none),
              QStringLiteral("Imported 3 items, updated 2 in the catalog, skipped 1 already in the catalog"));
    EXPECT_EQ(ImportPathPartition::summaryText(1, 0, 0, none), QStringLiteral("Imported 1 item"));
    // With nothing imported or updated, the skipped count gets a sentence of its own, and a count
    // of one a different one again.
    EXPECT_EQ(ImportPathPartition::summaryText(0, 0, 4, none),
              QStringLiteral("All 4 items are already in the catalog"));
    EXPECT_EQ(ImportPathPartition::summaryText(0, 0, 1, none),
              QStringLiteral("That item is already in the catalog"));
    EXPECT_EQ(ImportPathPartition::summaryText(0, 2, 0, none),
              QStringLiteral("Updated 2 items in the catalog"));
    EXPECT_EQ(ImportPathPartition::summaryText(0, 0, 0, none), QString());
    // The fourth argument is put in as it is, so it brings its own leading space. The fifth takes
    // the place of "the catalog" in the skipped part.
    EXPECT_EQ(
        ImportPathPartition::summaryText(2, 0, 1, QStringLiteral(" into Trips"), QStringLiteral("Trips")),
        QStringLiteral("Imported 2 items into Trips, skipped 1 already in Trips"));
}

TEST(LastImportMembershipTests, RecordNameAndEmptyTexts)
{
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random();
    const QTimeZone utc = QTimeZone::utc();
    const CatalogTime march5 =
        static_cast<CatalogTime>(QDateTime(QDate(2026, 3, 5), QTime(12, 0), utc).toSecsSinceEpoch());
    LastImportMembership membership;
    EXPECT_EQ(membership.emptyStateText(),
              QStringLiteral("Items added by the next import or folder sync in this window appear here."));
    // Nothing has been recorded yet, so the name takes the current day in the given time zone and
    // the plain word "import".
    EXPECT_EQ(membership.suggestedCatalogSetName(utc),
              QDateTime::currentDateTimeUtc().date().toString(QStringLiteral("yyyy-MM-dd")) + " import");

    // The repeated id is dropped at its second place, so {a, b, a, c} is kept as a, b, c. The bar
    // in the source's name turns into a hyphen in the suggested name.
    membership.record({a, b, a, c}, LastImportMembership::Source::folderSync(QStringLiteral("Trips|2025")),
                      march5);
    EXPECT_EQ(membership.recordedIDs, (std::vector{a, b, c}));
    EXPECT_EQ(membership.presentIDs, (std::unordered_set{a, b, c}));
    EXPECT_EQ(membership.recordedSet, membership.presentIDs);
    EXPECT_EQ(membership.suggestedCatalogSetName(utc), QStringLiteral("2026-03-05 sync of Trips-2025"));
    // The name is worked out from the source when asked for, so changing the field is enough and
    // no new record is needed.
    membership.source = LastImportMembership::Source::drop();
    EXPECT_EQ(membership.suggestedCatalogSetName(utc), QStringLiteral("2026-03-05 import"));

    LastImportMembership empty;
    // Recording an empty list still counts as an import: the text now speaks of the last import
    // instead of the next one.
    empty.record({}, std::nullopt, march5);
    EXPECT_EQ(empty.emptyStateText(),
              QStringLiteral("The last import or sync added no items that are still in the catalog."));
    LastImportMembership later = empty;
    // The time takes part in the comparison: one second more makes two otherwise equal records
    // differ.
    later.recordedAt = march5 + 1;
    EXPECT_NE(later, empty);
}

} // namespace
} // namespace pondlark
