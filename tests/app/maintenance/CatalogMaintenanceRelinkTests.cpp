// The repair windows of a window and their apply steps: what they refuse, in which order, what
// they change, what they report, and what runs after a relink.
#include "app/document/DocumentControllerFixture.h"

#include "editing/CatalogUndoCoordinator.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "maintenance/CatalogMaintenanceRelink.h"
#include "platform/UndoManager.h"
#include "shell/MainWindowControllers.h"

#include <filesystem>
#include <fstream>

namespace pondlark {
namespace {

using testing::offlineItemAt;
using Relink = CatalogMaintenanceRelink;

struct RelinkWindow {
    MainWindowControllers controllers;
    UndoManager undoManager;
    // Members are built in the order written, so controllers has to come before previews, which
    // takes the document from it.
    testing::RecordedPreviewBuilds previews{controllers.document()};

    // What the stand-in relink was given, and the closures its undo would hold.
    std::vector<Relink::Updates> relinks;
    std::function<bool()> isCurrentSession;
    std::function<void()> afterRelink;
    // Holds copies, so a recorded item keeps its old values after the session's own record is
    // relinked.
    std::vector<std::pair<BrowserItem, QUrl>> confirmations;

    RelinkWindow()
    {
        // The controllers receive the address of this fixture's own member, so a test can keep its
        // undo history apart from other tests.
        controllers.undo().undoManager = &undoManager;
        // Stands in for the undoable relink: replaces the records it is given.
        relink().setRelinkApplier([this](const Relink::Updates &updates,
                                         const std::shared_ptr<CatalogDocumentSession> &session, const Uuid &,
                                         CatalogUndoCoordinator *undo, std::function<bool()> isCurrent,
                                         std::function<void()> after) {
            // Runs on every commit that gets this far, so each such test also proves that the
            // window's own undo coordinator is handed over.
            EXPECT_EQ(undo, &controllers.undo());
            // Recorded before the items are touched, so the size of relinks counts applier calls
            // even when no item matches an update.
            relinks.push_back(updates);
            isCurrentSession = std::move(isCurrent);
            afterRelink = std::move(after);
            // Filled inside the closure below and returned after it, which relies on changeItems
            // having run the closure by the time it returns.
            std::unordered_set<Uuid> relinked;
            session->changeItems([&](std::vector<BrowserItem> &items) {
                // The walk goes over the session's items and not over the updates, so an update
                // whose item is gone is passed over and its id stays out of the returned set.
                for (BrowserItem &item : items)
                    if (const auto update = updates.find(item.id); update != updates.end()) {
                        // The whole record is replaced, not just its file URL, so whatever
                        // relinkedItem changed arrives together.
                        item = update->second;
                        relinked.insert(item.id);
                    }
            });
            return relinked;
        });
        // Stands in for the review: a target whose record lost its file since the snapshot is left
        // out, as is one whose item is gone.
        relink().setReviewedUpdates([](const Relink::Links &targets, const std::vector<BrowserItem> &snapshot,
                                       const std::vector<BrowserItem> &current) {
            Relink::Updates updates;
            // Starts from the current items, so a target whose item was deleted is never looked at
            // and gets no update.
            for (const BrowserItem &now : current) {
                const auto target = targets.find(now.id);
                const auto then = std::find_if(snapshot.begin(), snapshot.end(),
                                               [&](const BrowserItem &item) { return item.id == now.id; });
                // Both end checks come first because the iterators are dereferenced right after
                // them. File URL and title must both be unchanged: an item retitled during the
                // review is dropped even though its file URL still matches.
                if (target != targets.end() && then != snapshot.end() && then->fileURL == now.fileURL &&
                    then->title == now.title)
                    updates.emplace(now.id, relinkedItem(now, target->second));
            }
            return updates;
        });
        // The learning object itself is ignored; the tests care only about which pairs would be
        // taught.
        relink().setRecoveredLinkConfirmer(
            [this](AdaptiveRelinkLearning &, const BrowserItem &before, const QUrl &target) {
                confirmations.emplace_back(before, target);
            });
    }
    CatalogDocumentController &document() { return controllers.document(); }
    Relink &relink() { return controllers.maintenance().relink(); }
    // Asks the document each time instead of keeping a reference, so after resetToNewCatalog the
    // tests work on the session that is open then.
    CatalogDocumentSession &session() { return *document().session(); }
    WindowStatusModel &status() { return controllers.status(); }
    std::vector<std::vector<Uuid>> builds() const { return previews.builds(); }
};

// Builds the form of snapshot that applyRecoveredOriginals takes; applyOfflineRelinks takes the
// plain vector. If an id came twice, emplace would keep the first record.
std::unordered_map<Uuid, BrowserItem> byID(const std::vector<BrowserItem> &items)
{
    std::unordered_map<Uuid, BrowserItem> indexed;
    for (const BrowserItem &item : items)
        indexed.emplace(item.id, item);
    return indexed;
}

// No items are set here, so both commands must stop at the status message. The counter proves that
// neither presenter was reached.
TEST(CatalogMaintenanceRelinkCommands, AnEmptyCatalogOnlySaysSo)
{
    RelinkWindow window;
    int shown = 0;
    window.relink().setRecoveryWindowPresenter([&](auto, auto) { ++shown; });
    window.relink().setOfflineRelinkWindowPresenter([&](auto) { ++shown; });
    window.relink().locateMissingOriginals();
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Open a catalog or import media before locating originals"));
    window.relink().resetOriginalPaths(QUrl::fromLocalFile("/Old"));
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Open a catalog or import media before resetting paths"));
    EXPECT_EQ(shown, 0);
}

// The presenters keep what they are given, handlers included, and the test calls those handlers
// after the commands have returned, as a window still open would.
TEST(CatalogMaintenanceRelinkCommands, TheWindowsOpenOverASnapshotOfTheSession)
{
    RelinkWindow window;
    // The catalog window installs both repair windows itself.
    EXPECT_TRUE(window.relink().canLocateMissingOriginals());
    EXPECT_TRUE(window.relink().canResetOriginalPaths());
    const BrowserItem a = offlineItemAt("/Old/a.jpg");
    const BrowserItem b = offlineItemAt("/Old/b.jpg");
    window.session().setItems({a, b});
    window.session().setSavedCatalogURL(QUrl::fromLocalFile("/cat/Cat.plk"));

    std::vector<BrowserItem> recoverySnapshot;
    Relink::RecoveryApply recover;
    window.relink().setRecoveryWindowPresenter([&](std::vector<BrowserItem> snapshot, Relink::RecoveryApply apply) {
        recoverySnapshot = std::move(snapshot);
        recover = std::move(apply);
    });
    std::optional<Relink::OfflineRelinkWindowRequest> request;
    window.relink().setOfflineRelinkWindowPresenter([&](Relink::OfflineRelinkWindowRequest made) {
        request = std::move(made);
    });
    EXPECT_TRUE(window.relink().canLocateMissingOriginals());
    EXPECT_TRUE(window.relink().canResetOriginalPaths());

    window.relink().locateMissingOriginals();
    // Asserted and not just expected, because the next line reads index 1 and a shorter snapshot
    // would be read out of bounds.
    ASSERT_EQ(recoverySnapshot.size(), 2u);
    EXPECT_EQ(recoverySnapshot[1].id, b.id);
    window.relink().resetOriginalPaths(QUrl::fromLocalFile("/Old"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->oldRoot, QUrl::fromLocalFile("/Old"));
    EXPECT_EQ(request->catalogURL, QUrl::fromLocalFile("/cat/Cat.plk"));
    EXPECT_EQ(request->snapshot.size(), 2u);
    // The request refers to the session weakly, so it has to be locked before it can be compared
    // with the document's own pointer.
    EXPECT_EQ(request->session.lock(), window.document().session());

    // The handlers handed out reach the catalog they were opened for.
    EXPECT_EQ(recover({{a.id, QUrl::fromLocalFile("/New/a.jpg")}}), std::nullopt);
    // By now the recovery handler has relinked a, yet this older snapshot still applies: only b is
    // asked for, and b has not changed since.
    const OfflineRelinkApplyOutcome outcome = request->onApply({{b.id, QUrl::fromLocalFile("/New/b.jpg")}});
    // The first set holds the relinked ids and the second the ones left out, empty here.
    EXPECT_EQ(outcome, (OfflineRelinkApplyOutcome{OfflineRelinkApplyOutcome::Applied{{b.id}, {}}}));
    EXPECT_EQ(window.session().items()[0].fileURL, QUrl::fromLocalFile("/New/a.jpg"));
    EXPECT_EQ(window.session().items()[1].fileURL, QUrl::fromLocalFile("/New/b.jpg"));
}

// Each refusal, checked in order, leaves the catalog, the undo history and the learning alone.
TEST(CatalogMaintenanceRelinkApply, BothHandlersRefuseAWindowOrCatalogThatIsNotTheReviewedOne)
{
    // The values follow the order of the table below, which gives the expected answer of each
    // handler.
    enum class Situation { windowClosed, catalogChanged, busy, saving, recordChanged };
    const struct {
        Situation situation;
        // An empty recovery answer would mean success, but every row has a refusal. An empty
        // offline answer means that the apply goes ahead, as in the last row.
        std::optional<QString> recovery;
        std::optional<QString> offline;
    } cases[] = {
        {Situation::windowClosed, "The catalog window has closed.", "The catalog window has closed."},
        {Situation::catalogChanged, "The open catalog has changed. Close this window and review its originals again.",
         "The open catalog has changed. Close this window and review again."},
        {Situation::busy, "Wait for the current operation to finish, then apply these links.",
         "Wait for the current operation to finish, then apply these links."},
        {Situation::saving, "Wait for the current operation to finish, then apply these links.",
         "Wait for the current operation to finish, then apply these links."},
        // The offline window leaves the changed record out and counts it.
        {Situation::recordChanged,
         "An item was removed or its original changed during review. Close this window and review again.",
         std::nullopt},
    };
    // Each row gets a new window, so no flag or item carries over from the row before.
    for (const auto &each : cases) {
        // A failure prints the enum's number, from 0 for windowClosed to 4 for recordChanged.
        SCOPED_TRACE(int(each.situation));
        RelinkWindow window;
        const BrowserItem kept = offlineItemAt("/Old/a.jpg");
        const BrowserItem moved = offlineItemAt("/Old/b.jpg");
        window.session().setItems({kept, moved});
        // Snapshot and session id are taken before the situation is set up, so the handlers are
        // given what was reviewed and not what is there now.
        const std::vector<BrowserItem> snapshot = window.session().items();
        const Uuid sessionID = window.session().id();
        QPointer<CatalogMaintenanceRelink> relink(&window.relink());
        switch (each.situation) {
        case Situation::windowClosed:
            // A QPointer becomes null when its object is destroyed. Clearing it by hand gives the
            // handlers the same view while the window stays alive for the checks below.
            relink = nullptr;
            break;
        case Situation::catalogChanged:
            window.document().resetToNewCatalog(QStringLiteral("New catalog"));
            // The same records go into the new catalog, so nothing but the session id tells it
            // from the reviewed one, and the refusal can't come from missing items.
            window.session().setItems(snapshot);
            break;
        case Situation::busy:
            // Busy and saving are separate flags in separate objects, yet both must lead to the
            // same message.
            window.status().setIsWorking(true);
            break;
        case Situation::saving:
            window.document().saving().setSavingCatalog(true);
            break;
        case Situation::recordChanged:
            window.session().changeItems([](std::vector<BrowserItem> &items) {
                // Only the second record changes. The recovery must refuse both links because of
                // it, while the offline apply relinks kept and skips moved.
                items[1].fileURL = QUrl::fromLocalFile("/Elsewhere/b.jpg");
            });
            break;
        }
        // Taken after the situation is set up, so a difference later can come only from the apply
        // calls.
        const auto itemsBefore = window.session().items();
        const QString statusBefore = window.status().statusText();
        const Relink::Links chosen{{kept.id, QUrl::fromLocalFile("/New/a.jpg")},
                                      {moved.id, QUrl::fromLocalFile("/New/b.jpg")}};

        // The recovery runs first and is refused in every row, so the offline call that follows
        // starts from the same unchanged items.
        EXPECT_EQ(Relink::applyRecoveredOriginals(chosen, relink, sessionID, byID(snapshot)), each.recovery);
        const auto outcome = Relink::applyOfflineRelinks(chosen, relink, sessionID, snapshot);
        if (each.offline) {
            EXPECT_EQ(outcome, (OfflineRelinkApplyOutcome{OfflineRelinkApplyOutcome::Failure{*each.offline}}));
            // Neither handler reached the applier, so the catalog was never handed over for change
            // and then restored.
            EXPECT_TRUE(window.relinks.empty());
            EXPECT_EQ(window.session().items(), itemsBefore);
            EXPECT_EQ(window.status().statusText(), statusBefore);
        } else {
            EXPECT_EQ(outcome, (OfflineRelinkApplyOutcome{OfflineRelinkApplyOutcome::Applied{{kept.id}, {moved.id}}}));
        }
        // Holds for the last row too, where the offline apply did relink an item: only a recovery
        // teaches the learning.
        EXPECT_TRUE(window.confirmations.empty());
    }
}

// Three recoveries run in one window: one that succeeds for a single item, one refused because of
// a changed record, and one that succeeds for three items.
TEST(CatalogMaintenanceRelinkApply, ARecoveryRelinksAllTeachesTheLearningAndAsksToSave)
{
    RelinkWindow window;
    BrowserItem withMetadata = offlineItemAt("/Old/a.jpg");
    BrowserItemMetadata metadata;
    metadata.sourcePath = QStringLiteral("/Old/a.jpg");
    withMetadata.metadata = metadata;
    // Set so that the check below has something to see cleared; a path relative to the old place
    // would no longer fit the new one.
    withMetadata.originalRelativePath = QStringLiteral("a.jpg");
    const BrowserItem second = offlineItemAt("/Old/b.jpg");
    const BrowserItem third = offlineItemAt("/Old/c.jpg");
    window.session().setItems({withMetadata, second, third});
    const auto snapshot = byID(window.session().items());
    const QPointer<CatalogMaintenanceRelink> relink(&window.relink());
    const Uuid sessionID = window.session().id();

    const QUrl target = QUrl::fromLocalFile("/New/a.jpg");
    EXPECT_EQ(Relink::applyRecoveredOriginals({{withMetadata.id, target}}, relink, sessionID, snapshot),
              std::nullopt);
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Relinked 1 original. Save the catalog to keep these links."));
    const BrowserItem &relinked = window.session().items()[0];
    EXPECT_EQ(relinked.fileURL, target);
    EXPECT_FALSE(relinked.originalRelativePath);
    EXPECT_EQ(relinked.subtitle, QStringLiteral("/New/a.jpg"));
    // No file is created at /New/a.jpg here, yet the relinked record reads as available.
    EXPECT_EQ(relinked.originalStatus, BrowserItemOriginalStatus::available);
    EXPECT_EQ(relinked.metadata->sourcePath, QStringLiteral("/New/a.jpg"));
    // The learning hears of the item as it was before.
    ASSERT_EQ(window.confirmations.size(), 1u);
    EXPECT_EQ(window.confirmations[0].first.fileURL, withMetadata.fileURL);
    EXPECT_EQ(window.confirmations[0].second, target);

    // A record the other window relinked meanwhile refuses the whole recovery.
    const auto later = byID(window.session().items());
    // This change comes after the snapshot named later was taken, so that snapshot still holds the
    // old file URL of the third item.
    window.session().changeItems([](std::vector<BrowserItem> &items) {
        items[2].fileURL = QUrl::fromLocalFile("/Other/c.jpg");
    });
    // A true optional holds a message, so this is a refusal.
    EXPECT_TRUE(Relink::applyRecoveredOriginals({{second.id, QUrl::fromLocalFile("/New/b.jpg")},
                                                 {third.id, QUrl::fromLocalFile("/New/c.jpg")}},
                                                relink, sessionID, later));
    // The second item had not changed and could have been relinked by itself; it keeps its old URL
    // because a recovery applies all its links or none.
    EXPECT_EQ(window.session().items()[1].fileURL, second.fileURL);
    // The one call counted is the first recovery's, so the refused one never reached the applier.
    EXPECT_EQ(window.relinks.size(), 1u);

    // Puts the third record back. The snapshot passed below is taken afresh and agrees with the
    // session, including the first item, which now moves on from /New/a.jpg to /New/a2.jpg.
    window.session().changeItems([&](std::vector<BrowserItem> &items) { items[2] = third; });
    EXPECT_EQ(Relink::applyRecoveredOriginals({{second.id, QUrl::fromLocalFile("/New/b.jpg")},
                                               {third.id, QUrl::fromLocalFile("/New/c.jpg")},
                                               {withMetadata.id, QUrl::fromLocalFile("/New/a2.jpg")}},
                                              relink, sessionID, byID(window.session().items())),
              std::nullopt);
    // Three links give the plural, where the single link above gave "1 original".
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Relinked 3 originals. Save the catalog to keep these links."));
}

// Five items are reviewed, item 0 is deleted and item 1 retitled, so 5 - 2 = 3 are relinked and 2
// are counted as skipped.
TEST(CatalogMaintenanceRelinkApply, AnOfflineApplyCountsWhatChangedDuringReviewAndTeachesNothing)
{
    RelinkWindow window;
    std::vector<BrowserItem> items;
    Relink::Links targets;
    for (int index = 0; index < 5; ++index) {
        items.push_back(offlineItemAt(QStringLiteral("/Old/%1.jpg").arg(index)));
        targets.emplace(items.back().id, QUrl::fromLocalFile(QStringLiteral("/New/%1.jpg").arg(index)));
    }
    window.session().setItems(items);
    const QPointer<CatalogMaintenanceRelink> relink(&window.relink());
    // One deleted, one retitled during the review.
    window.session().changeItems([](std::vector<BrowserItem> &now) {
        // The erase moves item 1 to the front, so the retitling on the next line hits item 1 and
        // the two edits fall on different items.
        now.erase(now.begin());
        now[0].title = QStringLiteral("retitled");
    });
    // The local items vector was not touched by the session edits, so it still serves as the
    // snapshot of what was reviewed.
    const auto outcome = Relink::applyOfflineRelinks(targets, relink, window.session().id(), items);
    EXPECT_EQ(window.status().statusText(),
              QStringLiteral("Relinked 3 originals; 2 changed or removed during review. Save the catalog to keep these "
                             "links."));
    // std::get throws if the outcome holds a Failure, so a refusal ends the test here.
    const auto &applied = std::get<OfflineRelinkApplyOutcome::Applied>(outcome.value);
    // A deleted item and a changed one are reported in the same set, without telling them apart.
    EXPECT_EQ(applied.skipped, (std::set<Uuid>{items[0].id, items[1].id}));
    EXPECT_EQ(applied.relinked.size(), 3u);
    EXPECT_TRUE(window.confirmations.empty());

    const std::vector<BrowserItem> one{offlineItemAt("/Old/one.jpg")};
    // Replaces the items within the same session, so the relink pointer is still good and the id
    // is simply read again.
    window.session().setItems(one);
    Relink::applyOfflineRelinks({{one[0].id, QUrl::fromLocalFile("/New/one.jpg")}}, relink,
                                window.session().id(), one);
    // Nothing was skipped this time, and the message still states the zero.
    EXPECT_EQ(window.status().statusText(),
              QStringLiteral("Relinked 1 originals; 0 changed or removed during review. Save the catalog to keep these "
                             "links."));
}

TEST(CatalogMaintenanceRelinkApply, TheUndoOfARelinkReachesOnlyTheCatalogItWasMadeIn)
{
    RelinkWindow window;
    const BrowserItem item = offlineItemAt("/Old/a.jpg");
    window.session().setItems({item});
    // The update is built directly, so this test goes past the review and calls the commit step
    // itself.
    Relink::Updates updates{{item.id, relinkedItem(item, QUrl::fromLocalFile("/New/a.jpg"))}};

    // A relink for another session than the window's changes nothing.
    EXPECT_TRUE(window.relink().commitRelinkedItems(updates, Uuid::random()).empty());
    // The wrong session id is turned away before the applier is called, not filtered by it.
    EXPECT_TRUE(window.relinks.empty());

    EXPECT_EQ(window.relink().commitRelinkedItems(updates, window.session().id()),
              std::unordered_set<Uuid>{item.id});
    // Calling an empty std::function throws, so the closure has to be there before it is asked.
    ASSERT_TRUE(window.isCurrentSession);
    EXPECT_TRUE(window.isCurrentSession());

    window.document().resetToNewCatalog(QStringLiteral("New catalog"));
    // Gives the new catalog an item, so a stray refresh would have something to work on.
    window.session().setItems({offlineItemAt("/Other/b.jpg")});
    // Lets work started by the reset finish first, so the checks below see only what afterRelink
    // might start.
    testing::settleBackgroundWork();
    EXPECT_FALSE(window.isCurrentSession());
    // The refresh its undo would run leaves the new catalog alone.
    window.afterRelink();
    EXPECT_FALSE(window.controllers.browser().scans().isAvailabilityRefreshing());
    EXPECT_TRUE(window.builds().empty());
}

TEST(CatalogMaintenanceRelinkApply, AfterARelinkOneRefreshLoadsSizesWhenSortedBySize)
{
    RelinkWindow window;
    testing::TemporaryDirectory directory;
    const QString path = QString::fromStdString((directory / "a.jpg").string());
    // The target has to be a real file for its size to be read. The temporary stream closes at the
    // end of this statement, so the bytes are written before the relink.
    std::ofstream(directory / "a.jpg") << "jpeg";
    const BrowserItem item = offlineItemAt("/Old/a.jpg");
    window.session().setItems({item});
    // Chosen before the relink, because the size refresh expected below depends on the sort key in
    // force when afterRelink runs.
    window.controllers.browser().displayed().setSortKey(BrowserSortKey::fileSize);
    testing::settleBackgroundWork();
    // Makes sure no earlier refresh is still running that could be mistaken for the one under
    // test.
    ASSERT_FALSE(window.controllers.browser().scans().isAvailabilityRefreshing());

    window.relink().commitRelinkedItems({{item.id, relinkedItem(item, QUrl::fromLocalFile(path))}},
                                           window.session().id());
    window.afterRelink();
    // Checked before the background work is settled, while the task can still be seen.
    EXPECT_TRUE(window.controllers.browser().scans().hasOriginalFileSizeRefreshTask());
    const QString shown = window.status().statusText();
    EXPECT_FALSE(shown.contains(QStringLiteral("already"))) << shown.toStdString();
    testing::settleBackgroundWork();
    // The size is filed under the item's id, which the relink kept. Only its presence is checked,
    // not its value.
    EXPECT_EQ(window.controllers.browser().scans().originalFileSizeByItemID().count(item.id), 1u);
}

} // namespace
} // namespace pondlark
