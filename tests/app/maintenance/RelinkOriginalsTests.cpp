// Reviewed relinks reaching a session: refused records, the five fields, one undo step whose undo
// and redo clear the learning, and a whole relink of a catalog written by the kit.
#include "maintenance/RelinkOriginals.h"

#include "app/catalog/CatalogPackageFixture.h"
#include "catalog/PondlarkCatalogStore.h"
#include "originals/AdaptiveRelinkLearning.h"
#include "originals/RelinkFileTreeIndex.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// The relative path is always "Trip/" plus the last path component: "/Old/Trip/a.jpg" and
// "/Old/a.jpg" both give "Trip/a.jpg". Each call draws a new id, so a test has to keep the item it
// made; building it again from the same path gives another record.
BrowserItem offlineItem(const QString &path, bool withMetadata = true)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = path.section(u'/', -1);
    item.subtitle = path;
    item.volumeName = QStringLiteral("Old");
    item.fileURL = QUrl::fromLocalFile(path);
    item.originalRelativePath = QStringLiteral("Trip/") + item.title;
    item.originalStatus = BrowserItemOriginalStatus::offline;
    if (withMetadata) {
        BrowserItemMetadata metadata;
        metadata.sourcePath = path;
        item.metadata = metadata;
    }
    return item;
}

// What a relink may change of an item, compared as one value. Title and rating are left out, so an
// edit to either does not disturb a comparison.
struct RelinkFields {
    OptionalFileURL fileURL;
    OptionalText originalRelativePath;
    QString subtitle;
    BrowserItemOriginalStatus status;
    std::optional<QString> sourcePath;
    bool hasMetadata;
    friend bool operator==(const RelinkFields &, const RelinkFields &) = default;
};

RelinkFields fieldsOf(const BrowserItem &item)
{
    // An item without metadata and one whose metadata has no source path both give an empty
    // sourcePath; hasMetadata is what tells them apart.
    return {item.fileURL,
            item.originalRelativePath,
            item.subtitle,
            item.originalStatus,
            item.metadata && item.metadata->sourcePath ? std::optional<QString>(*item.metadata->sourcePath)
                                                       : std::nullopt,
            item.metadata.has_value()};
}

class RelinkOriginalsTests : public ::testing::Test {
protected:
    void SetUp() override { undo.undoManager = &manager; }

    // Both callbacks read the fixture when they are called, so a test that clears current after a
    // relink also changes what a later undo of it sees.
    std::set<Uuid> relink(const std::unordered_map<Uuid, BrowserItem> &updates)
    {
        return relinkOriginals(updates, session, session->id(), undo, [this] { return current; },
                               [this] { ++changes; });
    }

    // Declared before the coordinator, which keeps a pointer to it: members are destroyed in
    // reverse order, so the manager outlives that pointer.
    UndoManager manager;
    CatalogUndoCoordinator undo;
    std::shared_ptr<CatalogDocumentSession> session = std::make_shared<CatalogDocumentSession>();
    // Stands for whether the window still shows this session's catalog.
    bool current = true;
    int changes = 0;
};

TEST_F(RelinkOriginalsTests, ChangedRecordsAreRefusedAndTheOthersTakeTheirTargets)
{
    const std::vector<BrowserItem> snapshot{offlineItem("/Old/Trip/a.jpg"), offlineItem("/Old/Trip/b.jpg", false),
                                            offlineItem("/Old/Trip/c.jpg"), offlineItem("/Old/Trip/d.jpg")};
    std::vector<BrowserItem> now = snapshot;
    // The third record now differs from what was reviewed, and the next line drops the fourth
    // altogether. Of four targets, two are left to update.
    now[2].title = QStringLiteral("Retitled");
    now.pop_back();
    const std::unordered_map<Uuid, QUrl> targets{
        {snapshot[0].id, QUrl::fromLocalFile("/New/Trip/a.jpg")},
        {snapshot[1].id, QUrl::fromLocalFile("/New/Trip/b.jpg")},
        {snapshot[2].id, QUrl::fromLocalFile("/New/Trip/c.jpg")},
        {snapshot[3].id, QUrl::fromLocalFile("/New/Trip/d.jpg")},
    };
    const auto updates = reviewedRelinkUpdates(targets, snapshot, now);
    ASSERT_EQ(updates.size(), 2U);
    const BrowserItem &a = updates.at(snapshot[0].id);
    // The old relative path is dropped, not rewritten, while the subtitle and the source path both
    // take the new path.
    EXPECT_EQ(fieldsOf(a), (RelinkFields{QUrl::fromLocalFile("/New/Trip/a.jpg"), std::nullopt, "/New/Trip/a.jpg",
                                         BrowserItemOriginalStatus::available, "/New/Trip/a.jpg", true}));
    // A record that had no metadata is not given any just to hold a source path.
    EXPECT_FALSE(updates.at(snapshot[1].id).metadata);
    EXPECT_FALSE(updates.contains(snapshot[2].id));
}

TEST_F(RelinkOriginalsTests, OneUndoStepRestoresTheFiveFieldsKeepsLaterEditsAndClearsTheLearning)
{
    // The second has no metadata and the third gets no target, so the undo must also bring back an
    // absent source path and leave a bystander alone.
    const std::vector<BrowserItem> before{offlineItem("/Old/Trip/a.jpg"), offlineItem("/Old/Trip/b.jpg", false),
                                          offlineItem("/Old/Trip/other.jpg")};
    session->setItems(before);
    std::unordered_map<Uuid, SmartOriginalObservation> observations{{before[0].id, SmartOriginalObservation{}}};
    session->commitOriginalObservations(observations);
    // Read after the observations are committed, so that the one step expected below is the
    // relink's own.
    const std::int64_t availability = session->availabilityRevision();
    const std::unordered_map<Uuid, QUrl> targets{{before[0].id, QUrl::fromLocalFile("/New/Trip/a.jpg")},
                                                 {before[1].id, QUrl::fromLocalFile("/New/Trip/b.jpg")}};
    const auto updates = reviewedRelinkUpdates(targets, before, session->items());

    EXPECT_EQ(relink(updates), (std::set<Uuid>{before[0].id, before[1].id}));
    EXPECT_EQ(session->availabilityRevision(), availability + 1);
    EXPECT_TRUE(session->originalObservations().empty());
    EXPECT_TRUE(session->hasUnsavedChanges());
    // Two items were relinked, yet they count as one change, and setting the items and committing
    // observations before it counted as none.
    EXPECT_EQ(session->changeRevision(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(manager.undoActionName(), QStringLiteral("Relink Originals"));
    const std::vector<BrowserItem> linked = session->items();
    EXPECT_EQ(fieldsOf(linked[0]), fieldsOf(updates.at(before[0].id)));
    EXPECT_EQ(fieldsOf(linked[2]), fieldsOf(before[2]));

    // The window confirms what it applied; a later edit is not the relink's to undo.
    session->adaptiveRelinkLearning().planner().confirm(RelinkCatalogEntry(before[0]), *linked[0].fileURL);
    session->changeItems([](std::vector<BrowserItem> &items) { items[0].rating = 4; });
    // Neither the relink itself nor an ordinary edit clears the learning; the count moves only
    // with the undo and the redo below.
    EXPECT_EQ(session->adaptiveRelinkLearning().invalidation(), 0);

    manager.undo();
    EXPECT_EQ(session->adaptiveRelinkLearning().invalidation(), 1);
    EXPECT_TRUE(session->adaptiveRelinkLearning().planner().confirmations.empty());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(fieldsOf(session->items()[i]), fieldsOf(before[i])) << i;
    // The undo puts back the relinked fields alone. Restoring the whole earlier record would have
    // lost this rating.
    EXPECT_EQ(session->items()[0].rating, 4);
    // Nothing was observed since the relink: the revision stays.
    EXPECT_EQ(session->availabilityRevision(), availability + 1);

    ASSERT_TRUE(manager.canRedo());
    EXPECT_EQ(manager.redoActionName(), QStringLiteral("Relink Originals"));
    manager.redo();
    // One for the undo and one for the redo. The refused undo at the end must leave it at 2.
    EXPECT_EQ(session->adaptiveRelinkLearning().invalidation(), 2);
    EXPECT_EQ(fieldsOf(session->items()[0]), fieldsOf(linked[0]));
    EXPECT_EQ(session->items()[0].rating, 4);

    // After the window moved to another catalog the undo does nothing.
    current = false;
    manager.undo();
    EXPECT_EQ(fieldsOf(session->items()[0]), fieldsOf(linked[0]));
    EXPECT_EQ(session->adaptiveRelinkLearning().invalidation(), 2);
}

TEST_F(RelinkOriginalsTests, NothingChangesForAnotherSessionOrNoMatchingItem)
{
    session->setItems({offlineItem("/Old/a.jpg")});
    // Snapshot and current items are the same here, so the refusals that follow come from the
    // session's id and the current check, not from a changed record.
    const auto updates = reviewedRelinkUpdates({{session->items()[0].id, QUrl::fromLocalFile("/New/a.jpg")}},
                                               session->items(), session->items());
    EXPECT_TRUE(relinkOriginals(updates, session, Uuid::random(), undo, {}, {}).empty());
    current = false;
    EXPECT_TRUE(relink(updates).empty());
    // Set back so that the next call can be refused only for its unknown id.
    current = true;
    EXPECT_TRUE(relink({{Uuid::random(), offlineItem("/x.jpg")}}).empty());
    // A relink that changes nothing must not leave an empty step for the user to undo.
    EXPECT_FALSE(manager.canUndo());
    EXPECT_FALSE(session->hasUnsavedChanges());
}

TEST_F(RelinkOriginalsTests, AKitWrittenCatalogWhoseOriginalsMovedRelinksAndUndoesAsOneStep)
{
    testing::TemporaryDirectory folder;
    const std::filesystem::path package = folder / "Moved.plk";
    // No file is ever written below this folder, so every stored path leads nowhere.
    const std::string old = (folder / "Old" / "Photos").string();
    // Title and file name are given apart because one record's file is found under its title:
    // IMG_7.JPG is stored, Holiday.jpeg is on the disk.
    const auto stored = [&](const std::string &relative, const std::string &title) {
        CatalogItem item;
        item.id = Uuid::random();
        item.title = title;
        item.filePath = old + "/" + relative;
        item.subtitle = *item.filePath;
        // Stored as available although the file is missing; all five records are still expected
        // among the offline entries below.
        item.originalStatus = CatalogOriginalStatus::available;
        item.rating = 2;
        return item;
    };
    CatalogDocument document;
    // Moved as it was; moved and renamed to its title; moved with the other spelling of its
    // extension; moved where two files now differ only in letter case; and one that is gone.
    document.items = {stored("2019/Trip/a.jpg", "a.jpg"), stored("2019/Trip/IMG_7.JPG", "Holiday.jpeg"),
                      stored("2019/Party/b.jpg", "b.jpg"), stored("2019/Party/c.jpg", "c.jpg"),
                      stored("2020/gone.jpg", "gone.jpg")};
    testing::writePackage(package, document);
    const std::filesystem::path moved = folder / "Archive" / "Photos";
    // Needs a file system that tells letter case apart: elsewhere C.jpg and c.jpg would be one
    // file and the choice between them would go untested.
    for (const char *relative : {"2019/Trip/a.jpg", "2019/Trip/Holiday.jpeg", "2019/Party/b.jpeg",
                                 "2019/Party/C.jpg", "2019/Party/c.jpg"})
        testing::writeFile(moved / relative, 10);

    const QUrl catalogURL = testing::fileURL(package);
    const PondlarkCatalogDocument opened = PondlarkCatalogStore::load(catalogURL);
    session->setItems(opened.items);
    const std::vector<BrowserItem> snapshot = session->items();

    const std::vector<RelinkCatalogEntry> entries = RelinkCatalogEntry::offlineEntries(snapshot);
    ASSERT_EQ(entries.size(), 5U);
    const RelinkFileTreeIndex index(testing::fileURL(folder / "Archive"), ImportPathExclusion(catalogURL));
    const RelinkPlan plan = AdaptiveRelinkPlanner::matchWithConfirmedLinks(entries, index, {}, catalogURL, {}, {});
    // The record whose file is gone keeps its place in the plan as an unmatched entry, so matches
    // can be read by the catalog's order.
    ASSERT_EQ(plan.matches.size(), 5U);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(plan.matches[i].confidence, RelinkMatchConfidence::suffix) << i;
    // Both C.jpg and c.jpg fit when case is ignored; the exact spelling wins.
    EXPECT_EQ(plan.matches[3].preselected->path(), QString::fromStdString((moved / "2019/Party/c.jpg").string()));
    EXPECT_EQ(plan.matches[4].confidence, RelinkMatchConfidence::unmatched);

    const auto updates = reviewedRelinkUpdates(plan.recordedLayoutSelections(), snapshot, session->items());
    EXPECT_EQ(relink(updates).size(), 4U);
    EXPECT_EQ(session->items()[1].fileURL->path(),
              QString::fromStdString((moved / "2019/Trip/Holiday.jpeg").string()));
    EXPECT_EQ(session->items()[2].subtitle, QString::fromStdString((moved / "2019/Party/b.jpeg").string()));
    // Only gone.jpg is left: the four relinked records no longer count as offline.
    EXPECT_TRUE(RelinkCatalogEntry::offlineEntries(session->items()).size() == 1);

    manager.undo();
    ASSERT_EQ(session->items().size(), snapshot.size());
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        EXPECT_EQ(fieldsOf(session->items()[i]), fieldsOf(snapshot[i])) << i;
        // Whole records can be compared here, rating included, because nothing was edited between
        // the relink and its undo.
        EXPECT_EQ(session->items()[i], snapshot[i]) << i;
    }
    // A single undo emptied the stack, so the four relinks were one step.
    EXPECT_FALSE(manager.canUndo());
}

} // namespace
} // namespace pondlark
