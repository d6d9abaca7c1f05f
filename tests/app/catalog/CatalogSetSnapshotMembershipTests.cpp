// Saving results as a catalog set: the name check, the membership change and its undo; and
// finding items inside catalog packages with the command's texts.
#include "catalog/CatalogPackageItemRemoval.h"
#include "catalog/CatalogSetSnapshotMembership.h"
#include "items/BrowserText.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// The tests follow one path of data: validateNewCatalogSetPath turns typed text into a tidied path
// and the library paths still to be listed, and applyCatalogSetMembership takes both, with the
// item IDs, to add the set or, given false, to take it back. Items and library are changed in
// place, so the steps of the apply and undo test build on each other. The package tests work apart
// from this, on file paths and counts alone.
BrowserItem itemInSets(QStringList sets)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.catalogSets = std::move(sets);
    return item;
}

// An accepted name gives an empty string, so comparing with QString() means no refusal. An
// exception of another type passes through and fails the test.
QString invalidMessage(const QString &name, const QStringList &library, const std::vector<BrowserItem> &items)
{
    try {
        validateNewCatalogSetPath(name, library, items);
    } catch (const SmartCatalogSetEditing::Invalid &invalid) {
        return invalid.message();
    }
    return {};
}

TEST(CatalogSetSnapshotMembershipTests, NameCheck)
{
    // No item holds "Trips" or "Trips|2024" itself; they exist only as parents of the Rome set.
    const std::vector<BrowserItem> items{itemInSets({"Trips|2024|Rome"}), itemInSets({"\u00C9t\u00E9|Nice"})};
    // Spaces, a line break and separators leave no part of a name once trimmed.
    EXPECT_EQ(invalidMessage(QStringLiteral(" | \n |"), {}, items),
              QStringLiteral("Enter a Catalog Set name."));
    const QString refusal =
        QStringLiteral("Choose a new Catalog Set name; snapshots do not merge into existing sets.");
    EXPECT_EQ(invalidMessage(QStringLiteral("trips|2024"), {}, items), refusal)
        << "would contain an existing set";
    // No item holds this set, so the refusal can only come from the library list.
    EXPECT_EQ(invalidMessage(QStringLiteral("Albums"), {"albums"}, items), refusal);
    EXPECT_EQ(invalidMessage(QStringLiteral("TRIPS|2024|rome"), {}, items), refusal) << "an existing set";
    EXPECT_EQ(invalidMessage(QStringLiteral("\u00E9t\u00E9"), {}, items), refusal) << "outside ASCII";
    // The text begins "Trips|2024|Rome" but ends inside its last part, so prefixes must be
    // compared up to a separator.
    EXPECT_EQ(invalidMessage(QStringLiteral("Trips|2024|Ro"), {}, items), QString()) << "a near-miss prefix";

    // Parts are trimmed and empty ones dropped. The library lists both parents, one in another
    // letter case, so only the Paris path is left to add.
    const NewCatalogSetPath sibling =
        validateNewCatalogSetPath(QStringLiteral("|  Trips ||2024| Paris |"), {"Trips", "trips|2024"}, items);
    EXPECT_EQ(sibling.path, QStringLiteral("Trips|2024|Paris"));
    EXPECT_EQ(sibling.libraryPathsToAdd, QStringList{"Trips|2024|Paris"});
    // Parents come before their children in the list.
    EXPECT_EQ(validateNewCatalogSetPath(QStringLiteral("New|Deep"), {}, items).libraryPathsToAdd,
              (QStringList{"New", "New|Deep"}));
    // The library is empty here, so only the item's "trips" can keep "TRIPS" off the list.
    EXPECT_EQ(validateNewCatalogSetPath(QStringLiteral("TRIPS|2024x"), {}, {itemInSets({"trips"})})
                  .libraryPathsToAdd,
              QStringList{"TRIPS|2024x"})
        << "a prefix an item holds in another letter case is not listed again";
}

TEST(CatalogSetSnapshotMembershipTests, ApplyAndUndo)
{
    BrowserItem first = itemInSets({"best"});
    BrowserItem second = itemInSets({});
    BrowserItem other = itemInSets({"New|Other"});
    // The vector holds copies, so the checks below read items[0] and items[1]; first and second
    // only lend their IDs.
    std::vector<BrowserItem> items{first, second, other};
    QStringList library{"Keep", "New|Other"};
    const DistinctItemIDs ids(std::vector<Uuid>{second.id, first.id});

    // Sort indexes come from the place in the ID list, and the unknown ID still uses up place 1:
    // second gets 0 and first gets 2.
    const CatalogSetMembershipChange best = applyCatalogSetMembership(
        items, library, true, QStringLiteral("Best"), DistinctItemIDs({second.id, Uuid::random(), first.id}), {});
    EXPECT_EQ(best.positions, (std::vector<std::size_t>{0, 1})) << "in item order";
    EXPECT_EQ(best.foundIDCount, 2) << "an ID no item has is not found";
    EXPECT_EQ(items[0].catalogSets, QStringList{"best"}) << "already held in another letter case";
    // The index is keyed by the spelling asked for, "Best", although the item goes on holding
    // "best".
    EXPECT_EQ(items[0].catalogSetSortIndexes.at(QStringLiteral("Best")), 2);
    EXPECT_EQ(items[1].catalogSetSortIndexes.at(QStringLiteral("Best")), 0);

    const NewCatalogSetPath snapshot =
        validateNewCatalogSetPath(QStringLiteral("New|Snap|Day"), library, items);
    // "New" is listed although "New|Other" is there already: a child in the library or on an item
    // does not list its parent.
    EXPECT_EQ(snapshot.libraryPathsToAdd, (QStringList{"New", "New|Snap", "New|Snap|Day"}));
    applyCatalogSetMembership(items, library, true, snapshot.path, ids, snapshot.libraryPathsToAdd);
    EXPECT_EQ(library, (QStringList{"Keep", "New|Other", "New", "New|Snap", "New|Snap|Day"}));
    EXPECT_TRUE(items[1].catalogSets.contains(QStringLiteral("New|Snap|Day")));

    // The undo needs the same IDs and the same added paths as the change it takes back.
    applyCatalogSetMembership(items, library, false, snapshot.path, ids, snapshot.libraryPathsToAdd);
    EXPECT_EQ(library, (QStringList{"Keep", "New|Other", "New"})) << "New stays: another set lies under it";
    EXPECT_FALSE(items[1].catalogSets.contains(QStringLiteral("New|Snap|Day")));
    // The sort index has to go together with the membership.
    EXPECT_FALSE(items[1].catalogSetSortIndexes.contains(QStringLiteral("New|Snap|Day")));
}

TEST(CatalogSetSnapshotMembershipTests, AHeldSpellingIsToldAsItsLowerCaseTellsIt)
{
    // The Kelvin sign's lower case is an ASCII k.
    std::vector<BrowserItem> items{itemInSets({"KEEP"}), itemInSets({"\u212Aeep"}), itemInSets({"K\u00E9ep"}),
                                   itemInSets({"Keepx"})};
    std::vector<Uuid> ids;
    for (const BrowserItem &item : items)
        ids.push_back(item.id);
    QStringList library;
    // The whole text is compared in lower case. The first two items lower to "keep" and gain
    // nothing; the accented one and the longer "Keepx" differ, so both get "keep" appended.
    applyCatalogSetMembership(items, library, true, QStringLiteral("keep"), DistinctItemIDs(ids), {});
    EXPECT_EQ(items[0].catalogSets, QStringList{"KEEP"});
    EXPECT_EQ(items[1].catalogSets, QStringList{"\u212Aeep"});
    EXPECT_EQ(items[2].catalogSets, (QStringList{"K\u00E9ep", "keep"}));
    EXPECT_EQ(items[3].catalogSets, (QStringList{"Keepx", "keep"}));
}

TEST(CatalogPackageItemRemovalTests, FindsItemsInsidePackages)
{
    const auto at = [](const QString &path) {
        BrowserItem item;
        item.id = Uuid::random();
        item.fileURL = QUrl::fromLocalFile(path);
        return item;
    };
    const std::vector<BrowserItem> items{
        at(QStringLiteral("/Cats/Home.plk/thumbnails/A.jpg")),
        at(QStringLiteral("/Other/Trip.PLK/thumbnails/B.jpg")),
        at(QStringLiteral("/Docs/Notes.plk.txt")),
        BrowserItem{},
        at(QStringLiteral("/Cats/Home.plk-old/C.jpg")),
        at(QStringLiteral("/Photos/D.jpg")),
    };
    // Index 1 lies in a different package, found by its ending in any letter case. "Notes.plk.txt"
    // and "Home.plk-old" only contain the ending, and the item without a file is passed over.
    EXPECT_EQ(
        CatalogPackageItemRemoval::itemIndexesInsidePackages(QUrl::fromLocalFile("/Cats/Home.plk"), items),
        (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(CatalogPackageItemRemoval::itemIndexesInsidePackages(std::nullopt, items),
              (std::vector<std::size_t>{0, 1}));
    // The given folder counts whatever its name, which adds index 5 to those found by the ending.
    EXPECT_EQ(CatalogPackageItemRemoval::itemIndexesInsidePackages(QUrl::fromLocalFile("/Photos"), items),
              (std::vector<std::size_t>{0, 1, 5}));
}

TEST(CatalogPackageItemRemovalTests, Texts)
{
    using namespace CatalogPackageItemRemoval;
    // One takes the singular; other counts take the plural, with commas between groups of three
    // digits.
    EXPECT_EQ(confirmationTexts(1).messageText, QStringLiteral("Remove 1 Item Inside the Catalog Package?"));
    EXPECT_EQ(confirmationTexts(1234).messageText,
              QStringLiteral("Remove 1,234 Items Inside the Catalog Package?"));
    EXPECT_EQ(confirmationTexts(2).removeButtonTitle, QStringLiteral("Remove from Catalog"));
    EXPECT_EQ(confirmationTexts(2).cancelButtonTitle, QStringLiteral("Cancel"));
    EXPECT_EQ(resultText(1), QStringLiteral("Removed 1 item inside the catalog package from catalog"));
    EXPECT_EQ(resultText(1234),
              QStringLiteral("Removed 1,234 items inside the catalog package from catalog"));
    EXPECT_EQ(formattedCount(1234567), QStringLiteral("1,234,567"));
}

} // namespace
} // namespace pondlark
