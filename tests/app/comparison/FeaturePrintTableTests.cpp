// The table of cached prints: rows in the items' order, found by id wherever they are, replaced and
// erased without disturbing the others, and what each fingerprint says of an installed thumbnail.
#include "comparison/FeaturePrintTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pondlark {
namespace {

// The bytes depend on their index and on the fingerprint's length, so a row holding another row's
// data shows up in most comparisons. For "short", five characters long, they begin 5, 12, 19 and
// wrap past 255. Records with equally long fingerprints and equal sizes carry the same bytes.
VisualFeaturePrintCacheRecord record(const Uuid &id, const std::string &fingerprint, std::size_t bytes,
                                     std::int64_t revision = 1)
{
    std::vector<std::uint8_t> data(bytes);
    for (std::size_t index = 0; index < bytes; ++index)
        data[index] = std::uint8_t(index * 7 + fingerprint.size());
    return {id, fingerprint, revision, std::move(data), 0};
}

// Looks the row up by id, so callers need not know where it lies. The ASSERT leaves only this
// helper; the calling test goes on to its next row.
void expectRow(const FeaturePrintTable &table, const VisualFeaturePrintCacheRecord &expected)
{
    const std::optional<std::size_t> row = table.find(expected.itemID);
    ASSERT_TRUE(row) << expected.sourceFingerprint;
    const FeaturePrintTable::Row read = table.row(*row);
    EXPECT_EQ(read.itemID, expected.itemID);
    EXPECT_EQ(read.requestRevision, expected.requestRevision);
    EXPECT_EQ(read.sourceFingerprint, expected.sourceFingerprint);
    // The row hands out a range of bytes, copied into a vector here so that length and content are
    // compared together.
    EXPECT_EQ(std::vector<std::uint8_t>(read.featureData.begin(), read.featureData.end()), expected.featureData);
}

TEST(FeaturePrintTable, RowsFollowTheItemsAndAreFoundWhereverTheyAre)
{
    std::vector<BrowserItem> items(3);
    std::unordered_map<Uuid, VisualFeaturePrintCacheRecord> records;
    for (std::size_t index = 0; index < items.size(); ++index) {
        items[index].id = Uuid::random();
        records.emplace(items[index].id, record(items[index].id, "original:/p/" + std::to_string(index), 12, 2));
    }
    const Uuid elsewhere = Uuid::random();
    records.emplace(elsewhere, record(elsewhere, "thumbnailData:ab", 30));
    BrowserItem without;
    without.id = Uuid::random();
    // After the insertion the item without a record is items[1], and the former second and third
    // items are items[2] and items[3]. Row numbers and item indexes therefore differ by one from
    // there on.
    items.insert(items.begin() + 1, without);

    // The map has no order of its own, so the order of the rows has to come from the items.
    const FeaturePrintTable table(records, items);
    // Three rows belong to items; the fourth is the record whose id no item has, and it comes
    // after them.
    EXPECT_EQ(table.size(), 4u);
    EXPECT_EQ(table.row(0).itemID, items[0].id);
    EXPECT_EQ(table.row(1).itemID, items[2].id);
    EXPECT_EQ(table.row(2).itemID, items[3].id);
    EXPECT_EQ(table.row(3).itemID, elsewhere);
    // The second argument is only a guess at the row. Here 1 is right, 0 and 3 name other rows and
    // 9 lies past the end, and the answer has to be 1 for all four.
    for (std::size_t expected : {0u, 1u, 3u, 9u})
        EXPECT_EQ(table.find(items[2].id, expected), 1u) << expected;
    // Row 1 exists but belongs to another id, so a guess that names a real row must not be taken
    // as a match.
    EXPECT_FALSE(table.find(without.id, 1));
    EXPECT_FALSE(table.contains(without.id));
    for (const auto &[id, expected] : records)
        expectRow(table, expected);
}

TEST(FeaturePrintTable, ReplacesAndErasesRowsWithoutDisturbingTheOthers)
{
    FeaturePrintTable table;
    std::unordered_map<Uuid, VisualFeaturePrintCacheRecord> expected;
    for (int index = 0; index < 3000; ++index) {
        const VisualFeaturePrintCacheRecord made = record(Uuid::random(), "f" + std::to_string(index), 40);
        table.insertOrAssign(made);
        expected.emplace(made.itemID, made);
    }
    // Shorter in place, longer moved, and most erased, which packs the rest together.
    int position = 0;
    // The map mirrors the table, and each branch moves the iterator itself because erasing has to
    // continue from the returned one. Position also counts erased entries: of 3000, 600 become
    // shorter, 600 longer and 1800 go, which leaves 1200 rows.
    for (auto it = expected.begin(); it != expected.end(); ++position) {
        if (position % 5 == 0) {
            // Revisions 3 and 4 differ from the initial 1, so a row left with its old values would
            // fail the final comparison.
            it->second = record(it->first, "short", 8, 3);
            table.insertOrAssign(it->second);
            ++it;
        } else if (position % 5 == 1) {
            it->second = record(it->first, "a much longer fingerprint than before", 200, 4);
            table.insertOrAssign(it->second);
            ++it;
        } else {
            // The id is read through the iterator, so the table and the check come before the map
            // drops the entry.
            table.erase(it->first);
            EXPECT_FALSE(table.contains(it->first));
            it = expected.erase(it);
        }
    }
    // Erasing an id that was never added must leave the size alone.
    table.erase(Uuid::random());
    EXPECT_EQ(table.size(), expected.size());
    for (const auto &[id, record] : expected)
        expectRow(table, record);
    // The remaining fingerprints and data take 600 × 13 + 600 × 237 = 150,000 bytes. The bound of
    // 900,000 leaves room for bookkeeping and spare capacity, but not for unbounded growth.
    EXPECT_LT(table.memoryBytes(), 3000u * 300u);
}

// What a scan remembers of a row holds for the very texts it was told of, and only until the row
// changes; a copy of the table starts without it.
TEST(FeaturePrintTable, RemembersACheckForItsTextsUntilTheRowChanges)
{
    const OptionalText folder(QStringLiteral("/c/Thumbnails"));
    const OptionalText name(QStringLiteral("a.jpg"));
    const OptionalText sameSpelling(QStringLiteral("a.jpg"));
    const OptionalText other(QStringLiteral("b.jpg"));
    FeaturePrintTable table;
    const VisualFeaturePrintCacheRecord first = record(Uuid::random(), "one", 16);
    const VisualFeaturePrintCacheRecord second = record(Uuid::random(), "two", 16);
    table.insertOrAssign(first);
    table.insertOrAssign(second);
    EXPECT_FALSE(table.wasCheckedAgainst(0, folder, name));
    table.rememberCheckedAgainst(0, folder, name);
    table.rememberCheckedAgainst(0, folder, other);
    EXPECT_TRUE(table.wasCheckedAgainst(0, folder, name));
    EXPECT_FALSE(table.wasCheckedAgainst(0, folder, other)) << "the first to remember a row keeps it";
    EXPECT_FALSE(table.wasCheckedAgainst(0, folder, sameSpelling)) << "another text, though spelt the same";
    EXPECT_FALSE(table.wasCheckedAgainst(1, folder, name));

    // Copied while row 0 still remembers its check, so the false answer below comes from the
    // copying and not from an empty memory.
    const FeaturePrintTable copy = table;
    EXPECT_FALSE(copy.wasCheckedAgainst(0, folder, name));
    expectRow(copy, first);

    // Each row keeps the folder text it was told of, though the table holds each folder once.
    const OptionalText otherFolder(QStringLiteral("/c/Thumbnails"));
    table.rememberCheckedAgainst(1, otherFolder, name);
    EXPECT_TRUE(table.wasCheckedAgainst(1, otherFolder, name));
    EXPECT_FALSE(table.wasCheckedAgainst(1, folder, name));
    EXPECT_TRUE(table.wasCheckedAgainst(0, folder, name));

    // A fresh table is needed because row 1 already remembers otherFolder and would ignore being
    // told of another text.
    table = FeaturePrintTable{};
    table.insertOrAssign(first);
    table.insertOrAssign(second);
    table.rememberCheckedAgainst(1, folder, name);
    // Only the revision differs; fingerprint and bytes are the same as before. That is enough to
    // forget the check, and only for this row.
    table.insertOrAssign(record(first.itemID, "one", 16, 2));
    EXPECT_FALSE(table.wasCheckedAgainst(*table.find(first.itemID), folder, name));
    EXPECT_TRUE(table.wasCheckedAgainst(*table.find(second.itemID), folder, name));
    // Both fingerprint and data outgrow the old row, 20 characters against 3 and 40 bytes against
    // 16, so the memory must also go when the contents no longer fit in place.
    table.insertOrAssign(record(second.itemID, "a longer fingerprint", 40));
    EXPECT_FALSE(table.wasCheckedAgainst(*table.find(second.itemID), folder, name));
}

TEST(FeaturePrintTable, NamesTheThumbnailASaveInstalled)
{
    const std::string name = Uuid::random().uuidString() + "-" + Uuid::random().uuidString();
    // A path is expected only for the thumbnailFile prefix, an absolute path, a file name of two
    // joined ids with a plain extension, and two numbers after it. The folder "a|b" shows that the
    // numbers are split off from the end; the first bar may belong to the path. The other cases
    // break one of these conditions and give an empty path.
    const struct {
        std::string fingerprint;
        std::string path;
    } cases[] = {
        {"thumbnailFile:/c/Thumbnails/" + name + ".jpg|120|1700000000.5", "/c/Thumbnails/" + name + ".jpg"},
        {"thumbnailFile:/c/a|b/" + name + ".jpg|120|17", "/c/a|b/" + name + ".jpg"},
        {"thumbnailFile:/c/Thumbnails/" + name + ".jpg|-1|0", ""},
        {"thumbnailFile:/c/Thumbnails/" + name + ".jpg|120", ""},
        {"thumbnailFile:/c/Thumbnails/photo.jpg|120|17", ""},
        {"thumbnailFile:/c/Thumbnails/" + name + ".jpé|120|17", ""},
        {"thumbnailFile:" + name + ".jpg|120|17", ""},
        {"original:/c/Thumbnails/" + name + ".jpg|120|17", ""},
        {"thumbnailFile:|1|2", ""},
    };
    for (const auto &[fingerprint, path] : cases) {
        FeaturePrintTable table;
        table.insertOrAssign(record(Uuid::random(), fingerprint, 4));
        EXPECT_EQ(table.row(0).installedThumbnailPath, path) << fingerprint;
    }
}

} // namespace
} // namespace pondlark
