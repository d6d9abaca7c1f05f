// Granting a folder of originals, and the repair windows' apply steps: what they refuse, in which
// order, what they change, what they report, and what runs after a relink.
#include "DocumentControllerFixture.h"

#include "editing/CatalogUndoCoordinator.h"
#include "platform/SecurityScopedBookmark.h"
#include "platform/UndoManager.h"
#include "shell/MainWindowControllers.h"

#include <filesystem>
#include <fstream>
#include <mutex>

namespace pondlark {
namespace {

using testing::itemAt;
using Originals = CatalogDocumentOriginals;

struct OriginalsWindow {
    MainWindowControllers controllers;
    UndoManager undoManager;
    std::shared_ptr<std::vector<std::vector<Uuid>>> previewBuilds = std::make_shared<std::vector<std::vector<Uuid>>>();
    std::shared_ptr<std::mutex> previewLock = std::make_shared<std::mutex>();

    // What the stand-in relink was given, and the closures its undo would hold.
    std::vector<Originals::Updates> relinks;
    std::function<bool()> isCurrentSession;
    std::function<void()> afterRelink;
    std::vector<std::pair<BrowserItem, QUrl>> confirmations;

    OriginalsWindow()
    {
        controllers.undo().undoManager = &undoManager;
        document().saving().setPreviewBuildRunner([builds = previewBuilds, lock = previewLock](
                                                      const std::vector<BrowserItem> &items, int, int,
                                                      QThread::Priority, std::stop_token,
                                                      const ThumbnailPreviewBuilder::Progress &) {
            std::vector<Uuid> ids;
            for (const BrowserItem &item : items)
                ids.push_back(item.id);
            const std::lock_guard guard(*lock);
            builds->push_back(std::move(ids));
            return ThumbnailPreviewBuildResult{};
        });
        // Stands in for the undoable relink: replaces the records it is given.
        originals().setRelinkApplier([this](const Originals::Updates &updates,
                                            const std::shared_ptr<CatalogDocumentSession> &session, const Uuid &,
                                            CatalogUndoCoordinator *undo, std::function<bool()> isCurrent,
                                            std::function<void()> after) {
            EXPECT_EQ(undo, &controllers.undo());
            relinks.push_back(updates);
            isCurrentSession = std::move(isCurrent);
            afterRelink = std::move(after);
            std::unordered_set<Uuid> relinked;
            session->changeItems([&](std::vector<BrowserItem> &items) {
                for (BrowserItem &item : items)
                    if (const auto update = updates.find(item.id); update != updates.end()) {
                        item = update->second;
                        relinked.insert(item.id);
                    }
            });
            return relinked;
        });
        // Stands in for the review: a target whose record lost its file since the snapshot is left
        // out, as is one whose item is gone.
        originals().setReviewedUpdates([](const Originals::Links &targets, const std::vector<BrowserItem> &snapshot,
                                          const std::vector<BrowserItem> &current) {
            Originals::Updates updates;
            for (const BrowserItem &now : current) {
                const auto target = targets.find(now.id);
                const auto then = std::find_if(snapshot.begin(), snapshot.end(),
                                               [&](const BrowserItem &item) { return item.id == now.id; });
                if (target != targets.end() && then != snapshot.end() && then->fileURL == now.fileURL &&
                    then->title == now.title)
                    updates.emplace(now.id, relinkedItem(now, target->second));
            }
            return updates;
        });
        originals().setRecoveredLinkConfirmer(
            [this](AdaptiveRelinkLearning &, const BrowserItem &before, const QUrl &target) {
                confirmations.emplace_back(before, target);
            });
    }
    CatalogDocumentController &document() { return controllers.document(); }
    Originals &originals() { return document().originals(); }
    CatalogDocumentSession &session() { return *document().session(); }
    WindowStatusModel &status() { return controllers.status(); }
    std::vector<std::vector<Uuid>> builds()
    {
        const std::lock_guard guard(*previewLock);
        return *previewBuilds;
    }
};

BrowserItem offlineItem(const QString &path, const QString &title = QStringLiteral("x"))
{
    BrowserItem item = itemAt(path);
    item.title = title;
    item.originalStatus = BrowserItemOriginalStatus::offline;
    return item;
}

std::unordered_map<Uuid, BrowserItem> byID(const std::vector<BrowserItem> &items)
{
    std::unordered_map<Uuid, BrowserItem> indexed;
    for (const BrowserItem &item : items)
        indexed.emplace(item.id, item);
    return indexed;
}

TEST(CatalogDocumentOriginalsGrants, StatusTextNamesTheFolderAndWhatNeedsAttention)
{
    const struct {
        int active, stale, failed;
        const char *text;
    } cases[] = {
        {1, 0, 0, "Granted original access to Photos"},
        {3, 1, 0, "Granted original access to Photos; 3 folders active; 1 bookmark should be refreshed"},
        {1, 0, 1, "Granted original access to Photos; 1 saved folder failed"},
        {0, 2, 3, "Granted original access to Photos; 2 bookmarks should be refreshed; 3 saved folders failed"},
    };
    for (const auto &each : cases)
        EXPECT_EQ(Originals::grantAccessStatusText(QStringLiteral("Photos"), each.active, each.stale, each.failed),
                  QString::fromUtf8(each.text));
}

TEST(CatalogDocumentOriginalsGrants, AMergeKeepsOneGrantPerFolderInNaturalOrder)
{
    OriginalsWindow window;
    OriginalFolderAccessGrant photos = OriginalFolderAccessGrant::made(QUrl::fromLocalFile("/data/Photos"), "old", 1);
    OriginalFolderAccessGrant ten = OriginalFolderAccessGrant::made(QUrl::fromLocalFile("/x/Folder 10"), "ten", 1);
    // Stored decomposed, as a catalog made on the Mac has it.
    OriginalFolderAccessGrant cafe = OriginalFolderAccessGrant::made(
        QUrl::fromLocalFile(QStringLiteral("/x/Cafe\u0301")), "cafe", 1);
    window.session().setOriginalFolderAccessGrants({ten, photos, cafe});

    const auto renewed = OriginalFolderAccessGrant::made(QUrl::fromLocalFile("/data/Photos/"), "new", 9);
    const auto otherCase = OriginalFolderAccessGrant::made(QUrl::fromLocalFile("/data/photos"), "lower", 9);
    const auto two = OriginalFolderAccessGrant::made(QUrl::fromLocalFile("/x/Folder 2"), "two", 9);
    const auto twoAgain = OriginalFolderAccessGrant::made(QUrl::fromLocalFile("/x/./Folder 2"), "two again", 10);
    const auto cafeComposed = OriginalFolderAccessGrant::made(QUrl::fromLocalFile(QStringLiteral("/x/Caf\u00e9")),
                                                              "cafe new", 9);
    const auto merged = window.originals().mergeOriginalFolderAccessGrants({renewed, otherCase, two, twoAgain,
                                                                            cafeComposed});

    QStringList paths;
    for (const auto &grant : merged)
        paths << grant.folderPath;
    // Letter case makes two folders; the Unicode form does not.
    ASSERT_EQ(merged.size(), 5u) << paths.join(u',').toStdString();
    EXPECT_LT(paths.indexOf("/x/Folder 2"), paths.indexOf("/x/Folder 10"));
    const auto find = [&](const QString &path) {
        return *std::find_if(merged.begin(), merged.end(), [&](const auto &grant) { return grant.folderPath == path; });
    };
    const OriginalFolderAccessGrant kept = find("/data/Photos");
    EXPECT_EQ(kept.id, photos.id);
    EXPECT_EQ(kept.createdAt, 1);
    EXPECT_EQ(kept.modifiedAt, 9);
    EXPECT_EQ(kept.bookmarkData(), QByteArray("new"));
    EXPECT_EQ(find("/data/photos").id, otherCase.id);
    // Duplicates among the new grants collapse too, the later bookmark winning.
    EXPECT_EQ(find("/x/Folder 2").bookmarkData(), QByteArray("two again"));
    const OriginalFolderAccessGrant cafeKept = find(QStringLiteral("/x/Cafe\u0301"));
    EXPECT_EQ(cafeKept.id, cafe.id);
    EXPECT_EQ(cafeKept.bookmarkData(), QByteArray("cafe new"));
    // Nothing is stored by the merge itself.
    EXPECT_EQ(window.session().originalFolderAccessGrants().size(), 3u);
}

class CatalogDocumentOriginalsGrant : public testing::DocumentControllerTest {
protected:
    QString pathOf(const std::string &name) const { return QString::fromStdString((directory / name).string()); }
    QString write(const std::string &name)
    {
        std::filesystem::create_directories((directory / name).parent_path());
        std::ofstream(directory / name) << "jpeg";
        return pathOf(name);
    }
    // Answers the panel with the folder, recording where it was asked to start.
    void choose(OriginalsWindow &window, const QString &folder)
    {
        window.originals().setFolderPanel([this, folder](const std::optional<QUrl> &start, QWidget *,
                                                         std::function<void(const QUrl &)> chosen) {
            panelStarts.push_back(start);
            chosen(QUrl::fromLocalFile(folder));
        });
    }
    std::vector<std::optional<QUrl>> panelStarts;
};

TEST_F(CatalogDocumentOriginalsGrant, AGrantIsSavedActivatedReportedAndBuildsMissingPreviews)
{
    OriginalsWindow window;
    BrowserItem bare = itemAt(write("Photos/a.jpg"));
    bare.originalStatus = BrowserItemOriginalStatus::available;
    BrowserItem twin = itemAt(pathOf("Photos/b.jpeg"));
    write("Photos/b.jpg");
    twin.originalStatus = BrowserItemOriginalStatus::available;
    BrowserItem embedded = itemAt(write("Photos/c.jpg"));
    embedded.originalStatus = BrowserItemOriginalStatus::available;
    embedded.thumbnailData = QByteArray("thumb");
    BrowserItem thumbnailFile = itemAt(write("Photos/d.jpg"));
    thumbnailFile.originalStatus = BrowserItemOriginalStatus::available;
    thumbnailFile.thumbnailFileURL = QUrl::fromLocalFile(pathOf("Photos/d.jpg"));
    BrowserItem gone = itemAt(pathOf("Photos/gone.jpg"));
    gone.originalStatus = BrowserItemOriginalStatus::available;
    BrowserItem offline = offlineItem(write("Photos/e.jpg"));
    window.session().setItems({bare, twin, embedded, thumbnailFile, gone, offline});
    window.session().setHasUnsavedChanges(false);

    choose(window, pathOf("Photos"));
    const std::optional<QUrl> suggestion = QUrl::fromLocalFile(pathOf("Photos"));
    window.originals().grantOriginalAccess(suggestion);
    EXPECT_EQ(panelStarts, std::vector<std::optional<QUrl>>{suggestion});

    ASSERT_EQ(window.session().originalFolderAccessGrants().size(), 1u);
    EXPECT_EQ(window.session().originalFolderAccessGrants().front().folderPath, pathOf("Photos"));
    EXPECT_TRUE(window.document().originalFolderAccess().activeFolderPaths().contains(pathOf("Photos")));
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Granted original access to Photos"));
    EXPECT_TRUE(window.session().hasUnsavedChanges());
    // Only items with no thumbnail of any kind whose file (or its twin) exists.
    ASSERT_TRUE(testing::waitUntil([&] { return !window.builds().empty(); }));
    EXPECT_EQ(window.builds().front(), (std::vector<Uuid>{bare.id, twin.id}));
}

TEST_F(CatalogDocumentOriginalsGrant, AnEmptyCatalogStaysSavedAndAFailedBookmarkChangesNothing)
{
    OriginalsWindow window;
    write("Photos/a.jpg");
    choose(window, pathOf("Photos"));
    window.originals().grantOriginalAccess(std::nullopt);
    EXPECT_EQ(window.session().originalFolderAccessGrants().size(), 1u);
    EXPECT_FALSE(window.session().hasUnsavedChanges());

    const auto before = window.session().originalFolderAccessGrants();
    choose(window, pathOf("Missing"));
    window.originals().grantOriginalAccess(std::nullopt);
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Could not save access for Missing: No such file or directory"));
    EXPECT_EQ(window.session().originalFolderAccessGrants(), before);
    EXPECT_FALSE(window.originals().saveOriginalFolderAccess(QUrl::fromLocalFile(pathOf("Missing")), true, true, true));
}

TEST(CatalogDocumentOriginalsCommands, AnEmptyCatalogOnlySaysSo)
{
    OriginalsWindow window;
    int shown = 0;
    window.originals().setRecoveryWindowPresenter([&](auto, auto) { ++shown; });
    window.originals().setOfflineRelinkWindowPresenter([&](auto) { ++shown; });
    window.originals().locateMissingOriginals();
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Open a catalog or import media before locating originals"));
    window.originals().resetOriginalPaths(QUrl::fromLocalFile("/Old"));
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Open a catalog or import media before resetting paths"));
    EXPECT_EQ(shown, 0);
}

TEST(CatalogDocumentOriginalsCommands, TheWindowsOpenOverASnapshotOfTheSession)
{
    OriginalsWindow window;
    // The catalog window installs both repair windows itself.
    EXPECT_TRUE(window.originals().canLocateMissingOriginals());
    EXPECT_TRUE(window.originals().canResetOriginalPaths());
    const BrowserItem a = offlineItem("/Old/a.jpg");
    const BrowserItem b = offlineItem("/Old/b.jpg");
    window.session().setItems({a, b});
    window.session().setSavedCatalogURL(QUrl::fromLocalFile("/cat/Cat.plk"));

    std::vector<BrowserItem> recoverySnapshot;
    Originals::RecoveryApply recover;
    window.originals().setRecoveryWindowPresenter([&](std::vector<BrowserItem> snapshot, Originals::RecoveryApply apply) {
        recoverySnapshot = std::move(snapshot);
        recover = std::move(apply);
    });
    std::optional<Originals::OfflineRelinkWindowRequest> request;
    window.originals().setOfflineRelinkWindowPresenter([&](Originals::OfflineRelinkWindowRequest made) {
        request = std::move(made);
    });
    EXPECT_TRUE(window.originals().canLocateMissingOriginals());
    EXPECT_TRUE(window.originals().canResetOriginalPaths());

    window.originals().locateMissingOriginals();
    ASSERT_EQ(recoverySnapshot.size(), 2u);
    EXPECT_EQ(recoverySnapshot[1].id, b.id);
    window.originals().resetOriginalPaths(QUrl::fromLocalFile("/Old"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->oldRoot, QUrl::fromLocalFile("/Old"));
    EXPECT_EQ(request->catalogURL, QUrl::fromLocalFile("/cat/Cat.plk"));
    EXPECT_EQ(request->snapshot.size(), 2u);
    EXPECT_EQ(request->session.lock(), window.document().session());

    // The handlers handed out reach the catalog they were opened for.
    EXPECT_EQ(recover({{a.id, QUrl::fromLocalFile("/New/a.jpg")}}), std::nullopt);
    const OfflineRelinkApplyOutcome outcome = request->onApply({{b.id, QUrl::fromLocalFile("/New/b.jpg")}});
    EXPECT_EQ(outcome, (OfflineRelinkApplyOutcome{OfflineRelinkApplyOutcome::Applied{{b.id}, {}}}));
    EXPECT_EQ(window.session().items()[0].fileURL, QUrl::fromLocalFile("/New/a.jpg"));
    EXPECT_EQ(window.session().items()[1].fileURL, QUrl::fromLocalFile("/New/b.jpg"));
}

// Each refusal, checked in order, leaves the catalog, the undo history and the learning alone.
TEST(CatalogDocumentOriginalsApply, BothHandlersRefuseAWindowOrCatalogThatIsNotTheReviewedOne)
{
    enum class Situation { windowClosed, catalogChanged, busy, saving, recordChanged };
    const struct {
        Situation situation;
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
    for (const auto &each : cases) {
        SCOPED_TRACE(int(each.situation));
        OriginalsWindow window;
        const BrowserItem kept = offlineItem("/Old/a.jpg");
        const BrowserItem moved = offlineItem("/Old/b.jpg");
        window.session().setItems({kept, moved});
        const std::vector<BrowserItem> snapshot = window.session().items();
        const Uuid sessionID = window.session().id();
        QPointer<CatalogDocumentController> controller(&window.document());
        switch (each.situation) {
        case Situation::windowClosed:
            controller = nullptr;
            break;
        case Situation::catalogChanged:
            window.document().resetToNewCatalog(QStringLiteral("New catalog"));
            window.session().setItems(snapshot);
            break;
        case Situation::busy:
            window.status().setIsWorking(true);
            break;
        case Situation::saving:
            window.document().saving().setSavingCatalog(true);
            break;
        case Situation::recordChanged:
            window.session().changeItems([](std::vector<BrowserItem> &items) {
                items[1].fileURL = QUrl::fromLocalFile("/Elsewhere/b.jpg");
            });
            break;
        }
        const auto itemsBefore = window.session().items();
        const QString statusBefore = window.status().statusText();
        const Originals::Links chosen{{kept.id, QUrl::fromLocalFile("/New/a.jpg")},
                                      {moved.id, QUrl::fromLocalFile("/New/b.jpg")}};

        EXPECT_EQ(Originals::applyRecoveredOriginals(chosen, controller, sessionID, byID(snapshot)), each.recovery);
        const auto outcome = Originals::applyOfflineRelinks(chosen, controller, sessionID, snapshot);
        if (each.offline) {
            EXPECT_EQ(outcome, (OfflineRelinkApplyOutcome{OfflineRelinkApplyOutcome::Failure{*each.offline}}));
            EXPECT_TRUE(window.relinks.empty());
            EXPECT_EQ(window.session().items(), itemsBefore);
            EXPECT_EQ(window.status().statusText(), statusBefore);
        } else {
            EXPECT_EQ(outcome, (OfflineRelinkApplyOutcome{OfflineRelinkApplyOutcome::Applied{{kept.id}, {moved.id}}}));
        }
        EXPECT_TRUE(window.confirmations.empty());
    }
}

TEST(CatalogDocumentOriginalsApply, ARecoveryRelinksAllTeachesTheLearningAndAsksToSave)
{
    OriginalsWindow window;
    BrowserItem withMetadata = offlineItem("/Old/a.jpg");
    BrowserItemMetadata metadata;
    metadata.sourcePath = QStringLiteral("/Old/a.jpg");
    withMetadata.metadata = metadata;
    withMetadata.originalRelativePath = QStringLiteral("a.jpg");
    const BrowserItem second = offlineItem("/Old/b.jpg");
    const BrowserItem third = offlineItem("/Old/c.jpg");
    window.session().setItems({withMetadata, second, third});
    const auto snapshot = byID(window.session().items());
    const QPointer<CatalogDocumentController> controller(&window.document());
    const Uuid sessionID = window.session().id();

    const QUrl target = QUrl::fromLocalFile("/New/a.jpg");
    EXPECT_EQ(Originals::applyRecoveredOriginals({{withMetadata.id, target}}, controller, sessionID, snapshot),
              std::nullopt);
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Relinked 1 original. Save the catalog to keep these links."));
    const BrowserItem &relinked = window.session().items()[0];
    EXPECT_EQ(relinked.fileURL, target);
    EXPECT_FALSE(relinked.originalRelativePath);
    EXPECT_EQ(relinked.subtitle, QStringLiteral("/New/a.jpg"));
    EXPECT_EQ(relinked.originalStatus, BrowserItemOriginalStatus::available);
    EXPECT_EQ(relinked.metadata->sourcePath, QStringLiteral("/New/a.jpg"));
    // The learning hears of the item as it was before.
    ASSERT_EQ(window.confirmations.size(), 1u);
    EXPECT_EQ(window.confirmations[0].first.fileURL, withMetadata.fileURL);
    EXPECT_EQ(window.confirmations[0].second, target);

    // A record the other window relinked meanwhile refuses the whole recovery.
    const auto later = byID(window.session().items());
    window.session().changeItems([](std::vector<BrowserItem> &items) {
        items[2].fileURL = QUrl::fromLocalFile("/Other/c.jpg");
    });
    EXPECT_TRUE(Originals::applyRecoveredOriginals({{second.id, QUrl::fromLocalFile("/New/b.jpg")},
                                                    {third.id, QUrl::fromLocalFile("/New/c.jpg")}},
                                                   controller, sessionID, later));
    EXPECT_EQ(window.session().items()[1].fileURL, second.fileURL);
    EXPECT_EQ(window.relinks.size(), 1u);

    window.session().changeItems([&](std::vector<BrowserItem> &items) { items[2] = third; });
    EXPECT_EQ(Originals::applyRecoveredOriginals({{second.id, QUrl::fromLocalFile("/New/b.jpg")},
                                                  {third.id, QUrl::fromLocalFile("/New/c.jpg")},
                                                  {withMetadata.id, QUrl::fromLocalFile("/New/a2.jpg")}},
                                                 controller, sessionID, byID(window.session().items())),
              std::nullopt);
    EXPECT_EQ(window.status().statusText(), QStringLiteral("Relinked 3 originals. Save the catalog to keep these links."));
}

TEST(CatalogDocumentOriginalsApply, AnOfflineApplyCountsWhatChangedDuringReviewAndTeachesNothing)
{
    OriginalsWindow window;
    std::vector<BrowserItem> items;
    Originals::Links targets;
    for (int index = 0; index < 5; ++index) {
        items.push_back(offlineItem(QStringLiteral("/Old/%1.jpg").arg(index)));
        targets.emplace(items.back().id, QUrl::fromLocalFile(QStringLiteral("/New/%1.jpg").arg(index)));
    }
    window.session().setItems(items);
    const QPointer<CatalogDocumentController> controller(&window.document());
    // One deleted, one retitled during the review.
    window.session().changeItems([](std::vector<BrowserItem> &now) {
        now.erase(now.begin());
        now[0].title = QStringLiteral("retitled");
    });
    const auto outcome = Originals::applyOfflineRelinks(targets, controller, window.session().id(), items);
    EXPECT_EQ(window.status().statusText(),
              QStringLiteral("Relinked 3 originals; 2 changed or removed during review. Save the catalog to keep these "
                             "links."));
    const auto &applied = std::get<OfflineRelinkApplyOutcome::Applied>(outcome.value);
    EXPECT_EQ(applied.skipped, (std::set<Uuid>{items[0].id, items[1].id}));
    EXPECT_EQ(applied.relinked.size(), 3u);
    EXPECT_TRUE(window.confirmations.empty());

    const std::vector<BrowserItem> one{offlineItem("/Old/one.jpg")};
    window.session().setItems(one);
    Originals::applyOfflineRelinks({{one[0].id, QUrl::fromLocalFile("/New/one.jpg")}}, controller,
                                   window.session().id(), one);
    EXPECT_EQ(window.status().statusText(),
              QStringLiteral("Relinked 1 originals; 0 changed or removed during review. Save the catalog to keep these "
                             "links."));
}

TEST(CatalogDocumentOriginalsApply, TheUndoOfARelinkReachesOnlyTheCatalogItWasMadeIn)
{
    OriginalsWindow window;
    const BrowserItem item = offlineItem("/Old/a.jpg");
    window.session().setItems({item});
    Originals::Updates updates{{item.id, relinkedItem(item, QUrl::fromLocalFile("/New/a.jpg"))}};

    // A relink for another session than the window's changes nothing.
    EXPECT_TRUE(window.originals().commitRelinkedItems(updates, Uuid::random()).empty());
    EXPECT_TRUE(window.relinks.empty());

    EXPECT_EQ(window.originals().commitRelinkedItems(updates, window.session().id()),
              std::unordered_set<Uuid>{item.id});
    ASSERT_TRUE(window.isCurrentSession);
    EXPECT_TRUE(window.isCurrentSession());

    window.document().resetToNewCatalog(QStringLiteral("New catalog"));
    window.session().setItems({offlineItem("/Other/b.jpg")});
    testing::settleBackgroundWork();
    EXPECT_FALSE(window.isCurrentSession());
    // The refresh its undo would run leaves the new catalog alone.
    window.afterRelink();
    EXPECT_FALSE(window.controllers.browser().scans().isAvailabilityRefreshing());
    EXPECT_TRUE(window.builds().empty());
}

TEST(CatalogDocumentOriginalsApply, AfterARelinkOneRefreshLoadsSizesWhenSortedBySize)
{
    OriginalsWindow window;
    testing::TemporaryDirectory directory;
    const QString path = QString::fromStdString((directory / "a.jpg").string());
    std::ofstream(directory / "a.jpg") << "jpeg";
    const BrowserItem item = offlineItem("/Old/a.jpg");
    window.session().setItems({item});
    window.controllers.browser().displayed().setSortKey(BrowserSortKey::fileSize);
    testing::settleBackgroundWork();
    ASSERT_FALSE(window.controllers.browser().scans().isAvailabilityRefreshing());

    window.originals().commitRelinkedItems({{item.id, relinkedItem(item, QUrl::fromLocalFile(path))}},
                                           window.session().id());
    window.afterRelink();
    EXPECT_TRUE(window.controllers.browser().scans().hasOriginalFileSizeRefreshTask());
    const QString shown = window.status().statusText();
    EXPECT_FALSE(shown.contains(QStringLiteral("already"))) << shown.toStdString();
    testing::settleBackgroundWork();
    EXPECT_EQ(window.controllers.browser().scans().originalFileSizeByItemID().count(item.id), 1u);
}

} // namespace
} // namespace pondlark
