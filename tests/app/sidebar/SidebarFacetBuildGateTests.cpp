// The off-main build: coalescing of requests, dropping of stale results, the log line, what the
// sidebar shows meanwhile and the selected items per folder.
#include "sidebar/SidebarFacetBuildGate.h"

#include "app/items/ItemFixtures.h"
#include "support/Gate.h"
#include "support/LogTail.h"
#include "support/WaitUntil.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::itemAt;

// A one-thread pool whose thread the test holds, so that builds start only when it says.
class HeldPool {
public:
    // The limit has to be set before the thread is taken: with more than one thread a build could
    // start beside the waiting task.
    HeldPool()
    {
        pool.setMaxThreadCount(1);
        hold();
    }
    // The gate must open before the wait, or the held task would never end and waitForDone would
    // block forever. Tests declare this object before the build gate, so it is destroyed last and
    // the pool outlives its user.
    ~HeldPool()
    {
        gate->open();
        pool.waitForDone();
    }
    // Each hold makes a new gate. The task keeps its own shared pointer, so replacing the member
    // does not destroy a gate that a task still waits on.
    void hold()
    {
        gate = std::make_shared<testing::Gate>();
        pool.start([gate = gate] { gate->wait(); });
    }
    void release() { gate->open(); }

    QThreadPool pool;
    std::shared_ptr<testing::Gate> gate;
};

SidebarSectionsCacheKey keyWithRevision(std::int64_t revision, std::optional<Uuid> session = std::nullopt)
{
    SidebarSectionsCacheKey key;
    // The count must not be 0, since a key without items is displayed as empty rather than
    // preparing.
    key.itemCount = 1;
    key.revision = revision;
    key.catalogSessionID = session;
    return key;
}

// The three lists grow together: the same index in each belongs to one applied result.
struct Applied {
    std::vector<std::int64_t> revisions;
    std::vector<std::optional<Uuid>> sessions;
    std::vector<std::vector<SidebarFacetSection>> sections;
};

// The job writes into applied by reference, so that object must outlive any delivery. Without
// items it builds from a single one, which is where the expected count of 1 comes from.
SidebarFacetBuildJob jobFor(const SidebarSectionsCacheKey &key, Applied &applied,
                            std::shared_ptr<const std::vector<BrowserItem>> items = {})
{
    SidebarFacetBuildJob job;
    job.key = key;
    job.items = items ? std::move(items)
                      : std::make_shared<const std::vector<BrowserItem>>(
                            std::vector{itemAt(QStringLiteral("/p/a.jpg"))});
    job.apply = [&applied, revision = key.revision,
                 session = key.catalogSessionID](std::vector<SidebarFacetSection> sections) {
        applied.revisions.push_back(revision);
        applied.sessions.push_back(session);
        applied.sections.push_back(std::move(sections));
    };
    return job;
}

TEST(SidebarFacetBuildGateTests, SubmitsDuringABuildCoalesceIntoTheNewest)
{
    HeldPool held;
    SidebarFacetBuildGate gate(&held.pool);
    Applied applied;
    const testing::LogTail log;
    gate.submit(jobFor(keyWithRevision(1), applied));
    // Revision 1 is already running, so 2, 3 and 4 compete for one waiting place and each replaces
    // the one before.
    for (std::int64_t revision : {2, 3, 4})
        gate.submit(jobFor(keyWithRevision(revision), applied));
    EXPECT_TRUE(gate.running());
    EXPECT_TRUE(gate.hasPending());
    held.release();
    ASSERT_TRUE(testing::waitUntil([&] { return !gate.running(); }));
    // The first build ran and was dropped; only the newest of the waiting ones ran after it.
    EXPECT_EQ(applied.revisions, std::vector<std::int64_t>{4});
    EXPECT_FALSE(gate.hasPending());
    const QStringList lines = log.matching(QStringLiteral("SIDEBAR-FACETS"));
    // A line is logged per build, not per applied result: revision 1 was dropped but still logged,
    // and revision 4 makes the second.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(
        lines[0].contains(QRegularExpression(QStringLiteral("SIDEBAR-FACETS ms=\\d+ items=1 offMain=true$"))))
        << lines[0].toStdString();
}

TEST(SidebarFacetBuildGateTests, AKeyRequestedAgainKeepsTheRunningResult)
{
    HeldPool held;
    SidebarFacetBuildGate gate(&held.pool);
    Applied applied;
    gate.submit(jobFor(keyWithRevision(1), applied));
    gate.submit(jobFor(keyWithRevision(2), applied));
    // The newest request equals the running key again, so the running result is current and gets
    // applied. The waiting job is still built afterwards, hence revision 1 twice and never 2.
    gate.submit(jobFor(keyWithRevision(1), applied));
    held.release();
    ASSERT_TRUE(testing::waitUntil([&] { return applied.revisions.size() == 2 && !gate.running(); }));
    EXPECT_EQ(applied.revisions, (std::vector<std::int64_t>{1, 1}));
    EXPECT_EQ(applied.sections.front().front().rows.front().count, 1);
}

TEST(SidebarFacetBuildGateTests, AResultOfAnotherCatalogIsNeverApplied)
{
    HeldPool held;
    SidebarFacetBuildGate gate(&held.pool);
    Applied applied;
    const Uuid first = Uuid::random();
    const Uuid second = Uuid::random();
    gate.submit(jobFor(keyWithRevision(1, first), applied));
    // The same revision in a new session while the first session's build still runs.
    gate.submit(jobFor(keyWithRevision(1, second), applied));
    held.release();
    ASSERT_TRUE(testing::waitUntil([&] { return !gate.running(); }));
    EXPECT_EQ(applied.sessions, std::vector<std::optional<Uuid>>{second});

    // A gate destroyed while its build runs hands the result to nobody.
    Applied late;
    {
        // The pool is held again so that the build is still waiting when the block ends. The
        // gate's destructor must not wait for it, because the pool is released only afterwards.
        held.hold();
        SidebarFacetBuildGate doomed(&held.pool);
        doomed.submit(jobFor(keyWithRevision(7), late));
    }
    held.release();
    held.pool.waitForDone();
    // Lets a late delivery arrive, if there is one, before checking that none did.
    testing::settleBackgroundWork();
    EXPECT_TRUE(late.revisions.empty());
}

TEST(SidebarFacetBuildGateTests, TheOwnThreadBuildsTheSharedItemsWithoutCopying)
{
    // Without a pool argument the gate uses a thread of its own, so nothing holds this build back.
    SidebarFacetBuildGate gate;
    Applied applied;
    auto items = std::make_shared<const std::vector<BrowserItem>>(
        std::vector{itemAt(QStringLiteral("/p/a.jpg")), itemAt(QStringLiteral("/p/b.jpg"))});
    SidebarFacetBuildJob job = jobFor(keyWithRevision(1), applied, items);
    // Copying a job copies the shared pointer, not the items, so both jobs point at the same
    // vector.
    const SidebarFacetBuildJob copy = job;
    EXPECT_EQ(copy.items.get(), items.get());
    gate.submit(std::move(job));
    ASSERT_TRUE(testing::waitUntil([&] { return !applied.revisions.empty(); }));
    EXPECT_EQ(applied.sections.front().front().rows.front().count, 2);
}

TEST(SidebarFacetBuildGateTests, DisplayStatesFollowTheCachedKeyAndSession)
{
    const Uuid session = Uuid::random();
    SidebarSectionsState state;
    SidebarSectionsCacheKey opened = keyWithRevision(1, session);
    // Nothing has been applied yet, so a catalog with items is shown as preparing.
    EXPECT_EQ(state.displayState(opened), SidebarSectionsDisplayState::preparing);
    SidebarSectionsCacheKey empty = opened;
    empty.itemCount = 0;
    EXPECT_EQ(state.displayState(empty), SidebarSectionsDisplayState::empty);

    SidebarFacetRow folder;
    folder.facet = SidebarFacet::withText(SidebarFacet::Kind::folder, QStringLiteral("/p"));
    state.apply(opened, session,
                {{SidebarFacetSectionID::folders, QStringLiteral("Catalog Folders"), {folder}}});
    EXPECT_EQ(state.displayState(opened), SidebarSectionsDisplayState::fresh);
    EXPECT_EQ(state.folderPaths(), QStringList{"/p"});
    // A bulk import defers builds: the same catalog keeps its last sections.
    SidebarSectionsCacheKey deferred = opened;
    // Neither the count nor the flag matches the cached key, but the session does, so the old
    // sections stay on display. A different session, checked below, falls back to preparing even
    // at the same revision.
    deferred.deferred = true;
    deferred.itemCount = 500;
    EXPECT_EQ(state.displayState(deferred), SidebarSectionsDisplayState::sameCatalog);
    EXPECT_EQ(state.displayState(keyWithRevision(1, Uuid::random())), SidebarSectionsDisplayState::preparing);
}

TEST(SidebarFacetBuildGateTests, SelectedFolderCountsWithAndWithoutSubfolders)
{
    const std::unordered_map<QString, std::int64_t> selected{{QStringLiteral("/A/B/C"), 2},
                                                             {QStringLiteral("/a/b"), 1}};
    // Each count is added to all ancestors: 2 from /A/B/C and 1 from /a/b meet at the root as 3.
    // With no known folders given, /A and /a stay apart.
    EXPECT_EQ(folderCounts(selected, {}, true),
              (std::unordered_map<QString, std::int64_t>{
                  {"/", 3}, {"/A", 2}, {"/A/B", 2}, {"/A/B/C", 2}, {"/a", 1}, {"/a/b", 1}}));
    // Given a known folder, /a/b is counted under its spelling /A/B. The 2 in /A/B/C are left out,
    // since subfolders are off.
    EXPECT_EQ(folderCounts(selected, {QStringLiteral("/A/B")}, false),
              (std::unordered_map<QString, std::int64_t>{{"/A/B", 1}}));
    EXPECT_EQ(folderCounts(selected, {}, false), selected);

    std::vector<BrowserItem> items{itemAt(QStringLiteral("/A/B/C/x.jpg")), itemAt(QStringLiteral("/A/y.jpg")),
                                   itemAt(QStringLiteral("/Z/z.jpg"))};
    SidebarFolderCountCache cache;
    SidebarFolderCountKey key{{items[0].id, items[1].id}, 1, 3, {}, true};
    // Both selected items lie under /A but only x.jpg is in /A/B/C; z.jpg is not selected. The
    // second lookup uses the same key and computes nothing.
    EXPECT_EQ(cache.value(key, items).at(QStringLiteral("/A")), 2);
    EXPECT_EQ(cache.value(key, items).at(QStringLiteral("/A/B/C")), 1);
    EXPECT_EQ(cache.computeCount(), 1);
    key.selectedItemIDs.clear();
    EXPECT_TRUE(cache.value(key, items).empty());
    // An empty selection is a different key, so it is computed once more.
    EXPECT_EQ(cache.computeCount(), 2);
}

} // namespace
} // namespace pondlark
