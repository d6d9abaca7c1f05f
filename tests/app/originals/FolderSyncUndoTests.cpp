// The undo record: what a capture holds, and the apply's outcomes as one table over a small
// catalog, with the redo positions and the session guard.
#include "originals/FolderSyncUndo.h"

#include <gtest/gtest.h>

#include <functional>

namespace pondlark {
namespace {

QUrl url(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// Each call draws a fresh random id, so two records made from one path are still different
// records. Tests therefore copy a record when they mean the same one at another location.
BrowserItem itemAt(const QString &path)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = url(path).fileName();
    item.subtitle = item.title;
    item.fileURL = url(path);
    item.originalStatus = BrowserItemOriginalStatus::available;
    return item;
}

// Compares lists by identity and order alone, so a mismatch in another field does not hide an
// ordering result.
std::vector<Uuid> idsOf(const std::vector<BrowserItem> &items)
{
    std::vector<Uuid> ids;
    for (const BrowserItem &item : items)
        ids.push_back(item.id);
    return ids;
}

// A catalog of two records, one of which the sync moved, and three imports appended.
struct Synced {
    Uuid session = Uuid::random();
    // Only the first record is moved by the constructor. The second stays equal in both lists and
    // proves that unchanged records leave no trace in the capture.
    std::vector<BrowserItem> before{itemAt("/P/old.jpg"), itemAt("/P/kept.jpg")};
    std::vector<BrowserItem> after;
    std::vector<BrowserItem> additions{itemAt("/P/n1.jpg"), itemAt("/P/n2.jpg"), itemAt("/P/n3.jpg")};
    // The catalog as it stands after the sync: positions 0 and 1 are the earlier records, 2 to 4
    // the imports. The cases below address records by these positions.
    std::vector<BrowserItem> items;
    FolderSyncUndo record;

    // Starting the later list as a copy keeps the ids, which is how a capture can pair a record
    // with its earlier self. The capture comes last because it must see the finished lists.
    Synced()
    {
        after = before;
        after[0].fileURL = url("/P/Sub/old.jpg");
        after[0].originalContentSHA256 = QString(64, u'a');
        // The modification time belongs to the record but not to its location, a difference the
        // test on edited records relies on.
        after[0].filesystemModifiedAt = 5.0;
        items = after;
        items.insert(items.end(), additions.begin(), additions.end());
        record = FolderSyncUndo::capture(session, before, after, additions);
    }
};

TEST(FolderSyncUndoCapture, RecordsLocationChangesAndNewRecordsOnly)
{
    const Synced synced;
    ASSERT_EQ(synced.record.locations.size(), 1u);
    // A location change holds both ends: the state the sync left, which must still be there for an
    // undo, and the earlier state to write back.
    EXPECT_EQ(synced.record.locations[0].expected, FolderSyncUndo::Location::of(synced.after[0]));
    EXPECT_EQ(synced.record.locations[0].replacement, FolderSyncUndo::Location::of(synced.before[0]));
    ASSERT_EQ(synced.record.removals.size(), 3u);
    // Import positions continue after the existing records: two records before them, so the third
    // import is at 2 + 2 = 4.
    EXPECT_EQ(synced.record.removals[2].index, 4);
    // A sync only adds records, so its undo has nothing to insert. Insertions first appear in the
    // inverse that an apply returns.
    EXPECT_TRUE(synced.record.insertions.empty());

    // An addition whose id was already in the catalog before the sync is not new. Undo must not
    // remove it, so this capture ends up empty.
    std::vector<BrowserItem> additions{synced.before[1]};
    const FolderSyncUndo none = FolderSyncUndo::capture(synced.session, synced.before, synced.before, additions);
    EXPECT_TRUE(none.isEmpty());
}

TEST(FolderSyncUndoApply, ReversesWhatStillHoldsAndKeepsLaterWork)
{
    struct Case {
        const char *name;
        std::function<void(Synced &, std::vector<SavedSlideshow> &, bool &saving)> change;
        // Removed and retained add up to the three imports in each row, and preserved counts a
        // subset of retained. The one moved record is either changed or skipped, so those two add
        // up to 1.
        std::size_t removed, retained, preserved, skipped, changed;
    };
    const std::vector<Case> cases = {
        {"right after the sync", [](Synced &, auto &, bool &) {}, 3, 0, 0, 0, 1},
        {"an import rated since", [](Synced &s, auto &, bool &) { s.items[2].rating = 4; }, 2, 1, 0, 0, 1},
        {"an import in a presentation",
         [](Synced &s, std::vector<SavedSlideshow> &shows, bool &) {
             SavedSlideshow show;
             SavedSlideshowItem entry;
             // The entry refers to the second import by id alone. That reference is enough to keep
             // the import, since removing it would leave the slideshow pointing at nothing.
             entry.itemID = s.items[3].id;
             show.items.push_back(entry);
             shows.push_back(show);
         },
         2, 1, 0, 0, 1},
        {"an import with a thumbnail file",
         [](Synced &s, auto &, bool &) { s.items[4].thumbnailFileURL = url("/cache/t.jpg"); }, 2, 1, 1, 0, 1},
        {"while a save runs", [](Synced &, auto &, bool &saving) { saving = true; }, 0, 3, 3, 0, 1},
        {"metadata loaded again with the same values",
         [](Synced &s, auto &, bool &) {
             BrowserItemMetadata metadata;
             metadata.loadedAt = 1;
             s.additions[0].metadata = metadata;
             // The constructor's record was taken while the import had no metadata, so it is
             // captured again with metadata present. Without this the case would turn into the
             // next one, where metadata appears later and the import is retained.
             s.record = FolderSyncUndo::capture(s.session, s.before, s.after, s.additions);
             // A new load time, a thumbnail held in memory and a preview status come from loading
             // and not from the user, so they must not count as later work.
             metadata.loadedAt = 99;
             s.items[2].metadata = metadata;
             s.items[2].thumbnailData = QByteArray("jpeg");
             s.items[2].previewStatus = BrowserItemPreviewStatus::catalogThumbnailPresent;
         },
         3, 0, 0, 0, 1},
        {"metadata that was absent and is present now",
         [](Synced &s, auto &, bool &) { s.items[2].metadata = BrowserItemMetadata{}; }, 2, 1, 0, 0, 1},
        {"the moved record relinked elsewhere",
         [](Synced &s, auto &, bool &) { s.items[0].fileURL = url("/Q/old.jpg"); }, 3, 0, 0, 1, 0},
        {"two records with one id",
         [](Synced &s, auto &, bool &) { s.items.push_back(s.items[0]); }, 3, 0, 0, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because the change function edits the catalog and sometimes
        // the record itself.
        Synced synced;
        std::vector<SavedSlideshow> shows;
        bool saving = false;
        c.change(synced, shows, saving);
        const auto result = FolderSyncUndo::apply(synced.record, synced.items, synced.session, shows, saving);
        EXPECT_EQ(result.removedIDs.size(), c.removed);
        EXPECT_EQ(result.retainedAdditionIDs.size(), c.retained);
        EXPECT_EQ(result.preservedForRecoveryIDs.size(), c.preserved);
        EXPECT_EQ(result.skippedIDs.size(), c.skipped);
        EXPECT_EQ(result.changedIDs.size(), c.changed);
        // What the undo removes is exactly what a redo must be able to put back.
        EXPECT_EQ(result.inverse.insertions.size(), c.removed);
        // Measured against the list after the change, which matters for the duplicate id: six
        // records less three imports leaves three, with both copies untouched.
        EXPECT_EQ(result.items.size(), synced.items.size() - c.removed);
    }
}

TEST(FolderSyncUndoApply, UndoRestoresTheLocationAndRedoTheOrderAndAnotherSessionChangesNothing)
{
    Synced synced;
    const auto undo = FolderSyncUndo::apply(synced.record, synced.items, synced.session, {}, false);
    ASSERT_EQ(undo.items.size(), 2u);
    // Untouched since the sync: the record is exactly as before it.
    EXPECT_EQ(undo.items, synced.before);
    // The location change is reversed in the inverse, so that a redo moves the record forward
    // again.
    EXPECT_EQ(undo.inverse.locations.size(), 1u);

    // A redo is the same apply run on the inverse and on the list the undo returned. It must give
    // back the whole synced list, imports at their old positions included.
    const auto redo = FolderSyncUndo::apply(undo.inverse, undo.items, synced.session, {}, false);
    EXPECT_EQ(redo.items, synced.items);
    EXPECT_EQ(redo.statusText(true), "Safe Sync redo: 1 existing records updated; 0 additions removed; 3 additions "
                                     "restored; original files unchanged");
    // The redo's own inverse serves as the next undo, so the two can alternate without the first
    // record.
    const auto again = FolderSyncUndo::apply(redo.inverse, redo.items, synced.session, {}, false);
    EXPECT_EQ(again.items, undo.items);

    // The session id is compared before anything else takes effect: the list comes back as it was,
    // no id is reported and the inverse is empty, so there is nothing to redo.
    const auto other = FolderSyncUndo::apply(synced.record, synced.items, Uuid::random(), {}, false);
    EXPECT_TRUE(other.sessionChanged);
    EXPECT_EQ(other.items, synced.items);
    EXPECT_TRUE(other.inverse.isEmpty());
    EXPECT_TRUE(other.removedIDs.empty() && other.changedIDs.empty() && other.skippedIDs.empty());
    EXPECT_EQ(other.statusText(false), "Safe Sync history belongs to another catalog; nothing changed");
}

TEST(FolderSyncUndoApply, ARecordEditedSinceTheSyncGetsOnlyItsLocationBack)
{
    Synced synced;
    synced.items[0].rating = 2;
    const auto undo = FolderSyncUndo::apply(synced.record, synced.items, synced.session, {}, false);
    // The expected record starts from the edited one and takes over only the old location, so each
    // field outside the location must survive.
    BrowserItem expected = synced.items[0];
    FolderSyncUndo::Location::of(synced.before[0]).writeInto(expected);
    EXPECT_EQ(undo.items[0], expected);
    EXPECT_EQ(undo.items[0].rating, 2);
    // An untouched record gets its old modification time back too, as the test above shows. This
    // one was edited, so it keeps the 5.0 written by the sync.
    EXPECT_EQ(undo.items[0].filesystemModifiedAt, 5.0);

    const auto redo = FolderSyncUndo::apply(undo.inverse, undo.items, synced.session, {}, false);
    EXPECT_EQ(redo.items[0], synced.items[0]);
}

TEST(FolderSyncUndoApply, RedoPutsRecordsBackAtTheirPositionsOrAtTheEndAndSkipsATakenFile)
{
    const Uuid session = Uuid::random();
    std::vector<BrowserItem> list;
    // The number in the file name equals the position in the list, which makes the expected orders
    // below easy to read.
    for (int index = 0; index < 11; ++index)
        list.push_back(itemAt(QStringLiteral("/P/%1.jpg").arg(index)));
    FolderSyncUndo undo;
    undo.sessionID = session;
    // Two neighbours and one apart. The positions count in the full list, before any of the three
    // is gone.
    for (int index : {4, 5, 9})
        undo.removals.push_back({list[std::size_t(index)], index});
    const auto removed = FolderSyncUndo::apply(undo, list, session, {}, false);
    ASSERT_EQ(removed.items.size(), 8u);

    // Going back in ascending order, 4 and 5 land first, and by then position 9 is right again for
    // the last record.
    const auto restored = FolderSyncUndo::apply(removed.inverse, removed.items, session, {}, false);
    EXPECT_EQ(idsOf(restored.items), idsOf(list));

    // Only records 0 to 2 are left, so positions 4, 5 and 9 all lie past the end. The records are
    // appended in their old order.
    std::vector<BrowserItem> shorter(removed.items.begin(), removed.items.begin() + 3);
    const auto appended = FolderSyncUndo::apply(removed.inverse, shorter, session, {}, false);
    EXPECT_EQ(idsOf(appended.items),
              (std::vector<Uuid>{list[0].id, list[1].id, list[2].id, list[4].id, list[5].id, list[9].id}));

    std::vector<BrowserItem> taken = removed.items;
    // The path has a redundant "." segment but names the same file as record 9, so comparing the
    // raw text would miss the conflict.
    BrowserItem newer = itemAt("/P/./9.jpg");
    taken.push_back(newer);
    const auto skipping = FolderSyncUndo::apply(removed.inverse, taken, session, {}, false);
    EXPECT_TRUE(skipping.skippedIDs.contains(list[9].id));
    EXPECT_EQ(skipping.insertedIDs.size(), 2u);
    // The newer record keeps its place at the end; the skipped one is not added beside it.
    EXPECT_EQ(skipping.items.back().id, newer.id);
}

TEST(FolderSyncUndoStatus, TheTextCountsEveryOutcome)
{
    FolderSyncUndo::Result result;
    const auto ids = [](int count) {
        std::unordered_set<Uuid> set;
        while (count-- > 0)
            set.insert(Uuid::random());
        return set;
    };
    result.removedIDs = ids(5);
    result.retainedAdditionIDs = ids(1);
    result.preservedForRecoveryIDs = ids(2);
    // Preserved ids must also be in the retained set. That makes 3 retained, and the text reports
    // them apart: 3 - 2 = 1 changed or referenced, and 2 protected.
    result.retainedAdditionIDs.insert(result.preservedForRecoveryIDs.begin(), result.preservedForRecoveryIDs.end());
    result.skippedIDs = ids(1);
    EXPECT_EQ(result.statusText(false),
              "Safe Sync undo: 0 existing records updated; 5 additions removed; 0 additions restored; 1 changed or "
              "referenced additions retained; 2 additions retained to protect file-backed previews or an active save "
              "\u2014 sync only partly reversed; 1 missing or conflicting records left unchanged; original files "
              "unchanged");
    // Clauses about protected and conflicting records disappear when their counts are zero, while
    // a single retained import is enough for the note on a partial reversal.
    FolderSyncUndo::Result referenced;
    referenced.retainedAdditionIDs = ids(1);
    EXPECT_EQ(referenced.statusText(false),
              "Safe Sync undo: 0 existing records updated; 0 additions removed; 0 additions restored; 1 changed or "
              "referenced additions retained \u2014 sync only partly reversed; original files unchanged");
}

} // namespace
} // namespace pondlark
