// The rows a change on disk writes in place: an item's placement and nothing else of it, the
// folder list of a renamed folder, an item taken out and put back as stored, and a writer killed
// inside its transaction leaving the rows as they were.
#include "database/CatalogPlacementWriter.h"

#include "CatalogTestSupport.h"
#include "database/CatalogBulkWriter.h"
#include "database/CatalogConnection.h"
#include "database/CatalogReading.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace pondlark {
namespace {

using testing::uuid;

// Each test passes its own temporary folder, so it starts from a freshly written copy of the same
// document and cannot see changes made by another test.
std::filesystem::path makeCatalog(const testing::TemporaryDirectory &folder)
{
    const auto database = folder / "catalog.sqlite";
    CatalogConnection::openQueue(
        database, [](const auto &db) { CatalogBulkWriter::writeAll(testing::richDocument(), {}, 0, db); });
    return database;
}

// Reads through a connection opened for this call, so the result shows what reached the file, not
// the state of the connection that wrote it. The "x" is the name to fall back on when none is
// stored.
CatalogDocument readBack(const std::filesystem::path &database)
{
    return CatalogConnection::open(database,
                                   [](const CatalogReadHandle &db) { return CatalogReading::readDocument(db, "x"); })
        .document;
}

// The reference points into the document passed in, which must outlive its use. A missing item
// throws, so the test fails there instead of comparing with the wrong item.
const CatalogItem &itemWithID(const CatalogDocument &document, const Uuid &id)
{
    for (const CatalogItem &item : document.items)
        if (item.id == id)
            return item;
    throw std::runtime_error("no such item");
}

// Rome moved and renamed, with a rating, label and notes changed that no save has written.
CatalogItem movedRome()
{
    CatalogItem rome = testing::richDocument().items[0];
    rome.title = "rome 2.jpg";
    rome.subtitle = "/Volumes/Archive/Italy";
    rome.volumeName = "Archive";
    rome.filePath = "/Volumes/Archive/Italy/rome 2.jpg";
    rome.originalRelativePath = "../Archive/Italy/rome 2.jpg";
    rome.sidecarPath = "/Volumes/Archive/Italy/rome 2.xmp";
    rome.originalStatus = CatalogOriginalStatus::offline;
    // From here on the values differ from the stored ones without being part of the placement, so
    // they would show up in the database if a placement wrote more than it should.
    rome.rating = 1;
    rome.labelText = "Unsaved";
    rome.notes = "unsaved note";
    rome.keywords = {"unsaved"};
    return rome;
}

TEST(CatalogPlacementWriter, APlacementWritesWhereTheOriginalIsAndLeavesEveryOtherValueAsStored)
{
    testing::TemporaryDirectory folder;
    const auto database = makeCatalog(folder);
    const CatalogDocument before = readBack(database);
    const CatalogItem moved = movedRome();
    bool found = false;
    CatalogConnection::openQueue(database, [&](const auto &db) {
        // The result tells whether a row with the item's id exists. The same item under an id the
        // catalog lacks gives false, and the comparison below would show any row it added.
        found = CatalogPlacementWriter::setPlacement(moved, db);
        CatalogItem absent = moved;
        absent.id = uuid(77);
        EXPECT_FALSE(CatalogPlacementWriter::setPlacement(absent, db));
    });
    EXPECT_TRUE(found);

    CatalogDocument after = readBack(database);
    // The expectation is the stored item with seven placement fields replaced. Comparing whole
    // items therefore also catches a rating, label, note or keyword that slipped through.
    CatalogItem expected = itemWithID(before, uuid(1));
    expected.title = moved.title;
    expected.subtitle = moved.subtitle;
    expected.volumeName = moved.volumeName;
    expected.filePath = moved.filePath;
    expected.originalRelativePath = moved.originalRelativePath;
    expected.sidecarPath = moved.sidecarPath;
    expected.originalStatus = moved.originalStatus;
    EXPECT_EQ(itemWithID(after, uuid(1)), expected);
    // The rest of the catalog as it was.
    after.items.erase(after.items.begin());
    // The moved item is the first in both documents, so dropping the first entry on each side
    // leaves the rows that the placement must not touch.
    CatalogDocument others = before;
    others.items.erase(others.items.begin());
    // The reader lists the folder of every item's original.
    others.catalogFolderPaths.insert(others.catalogFolderPaths.begin(), "/Volumes/Archive/Italy");
    EXPECT_EQ(after, others);
}

TEST(CatalogPlacementWriter, ARenamedFolderTakesItsSubfoldersAlongAndLeavesLookAlikesAlone)
{
    testing::TemporaryDirectory folder;
    const auto database = folder / "catalog.sqlite";
    CatalogDocument document = testing::richDocument();
    // "/Volumes/Photos/Extras" begins with the renamed path but is no subfolder of it, so a plain
    // prefix match would wrongly change it. "/Volumes/Photos/More" is already listed, so the
    // renamed folder meets an existing row.
    document.catalogFolderPaths = {"/Volumes/Photos/Extra/Sub", "/Volumes/Photos/Extras", "/Volumes/New",
                                   "/Volumes/Photos/Extra", "/Volumes/Photos/More"};
    CatalogConnection::openQueue(database, [&](const auto &db) { CatalogBulkWriter::writeAll(document, {}, 0, db); });
    CatalogConnection::openQueue(database, [](const auto &db) {
        CatalogPlacementWriter::renameFolders("/Volumes/Photos/Extra/", "/Volumes/Photos/More", db);
    });
    const std::vector<std::string> folders = CatalogConnection::open(
        database, [](const CatalogReadHandle &db) { return CatalogReading::readCatalogFolderPaths(db); });
    // Extra merges into the existing More, and Extra/Sub becomes More/Sub. The 2024 and Clips
    // folders are not in the list set above; they come from the document's items. Sets are
    // compared because the order is not the point here.
    EXPECT_EQ(std::set<std::string>(folders.begin(), folders.end()),
              (std::set<std::string>{"/Volumes/New", "/Volumes/Photos/2024", "/Volumes/Photos/Clips",
                                     "/Volumes/Photos/Extras", "/Volumes/Photos/More", "/Volumes/Photos/More/Sub"}));
}

TEST(CatalogPlacementWriter, AnItemTakenOutComesBackAsStoredWithItsSetsAndTerms)
{
    testing::TemporaryDirectory folder;
    const auto database = makeCatalog(folder);
    const CatalogDocument before = readBack(database);
    std::optional<CatalogPlacementWriter::StoredItem> taken;
    CatalogConnection::openQueue(database, [&](const auto &db) {
        // The taken rows are kept outside the callback, since they must survive the end of this
        // transaction to be put back in a later one. An unknown id gives an empty result.
        taken = CatalogPlacementWriter::takeItem(uuid(1), db);
        EXPECT_FALSE(CatalogPlacementWriter::takeItem(uuid(77), db));
    });
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->rows.size(), 1u + 2u + 6u) << "the row, two memberships and six terms";
    const CatalogDocument without = readBack(database);
    ASSERT_EQ(without.items.size(), 2u);
    EXPECT_EQ(without.items[0].id, uuid(2));
    EXPECT_EQ(without.catalogSetPaths, before.catalogSetPaths) << "the sets stay when their member goes";

    // Twice: the second finds the item there and adds nothing.
    for (int pass = 0; pass < 2; ++pass)
        CatalogConnection::openQueue(database, [&](const auto &db) { CatalogPlacementWriter::putBackItem(*taken, db); });
    // Comparing the whole document shows that the item has its old place in the order again, not
    // just its values.
    EXPECT_EQ(readBack(database), before);
}

// The child writes a placement and takes an item out in one transaction, then dies inside it
// (before the commit) or right after it.
TEST(CatalogPlacementWriter, AWriterKilledInsideItsTransactionLeavesTheOldRowsAndAfterItTheNewOnes)
{
    for (const bool afterCommit : {false, true}) {
        SCOPED_TRACE(afterCommit ? "killed after the commit" : "killed inside the transaction");
        testing::TemporaryDirectory folder;
        const auto database = makeCatalog(folder);
        const CatalogDocument before = readBack(database);
        // The child opens its own connection after the fork, because an SQLite connection must not
        // be carried across one.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // No exception may leave this block, or the child would go on running the test program
            // as a second copy. Exit status 1 is no death by signal, so the parent's WIFSIGNALED
            // check reports the failure.
            try {
                CatalogConnection::openQueue(database, [&](const auto &db) {
                    CatalogPlacementWriter::setPlacement(movedRome(), db);
                    CatalogPlacementWriter::takeItem(uuid(3), db);
                    // Still inside the callback, so both changes are made but not committed.
                    // SIGKILL cannot be caught: no destructor or rollback runs, and the next
                    // connection to open the file has to restore the old rows.
                    if (!afterCommit)
                        ::kill(::getpid(), SIGKILL);
                });
            } catch (...) {
                ::_exit(1);
            }
            ::kill(::getpid(), SIGKILL);
        }
        int status = 0;
        // Waiting for the child's end also means the system has released its file locks before the
        // catalog is read again.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        const CatalogDocument after = readBack(database);
        if (!afterCommit) {
            EXPECT_EQ(after, before);
            continue;
        }
        // Of three items, the one with uuid(3) was taken out. Item 1 has the new path but still
        // the stored rating 4, not the 1 that movedRome carries.
        ASSERT_EQ(after.items.size(), 2u);
        EXPECT_EQ(itemWithID(after, uuid(1)).filePath, movedRome().filePath);
        EXPECT_EQ(itemWithID(after, uuid(1)).rating, 4);
    }
}

} // namespace
} // namespace pondlark
