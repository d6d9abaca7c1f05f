// Learned folder moves: what a confirmation teaches, what it proposes and refuses, the replay of a
// scan with its shared-target rule, and when the learning is forgotten.
#include "originals/AdaptiveRelinkLearning.h"

#include "originals/OfflineOriginalRelinkMatcher.h"
#include "app/import/ImportTestSupport.h"
#include "support/TemporaryDirectory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>

namespace pondlark {
namespace {

// Feeds the planner pairs of a recorded path and a confirmed file, then checks the folder moves it
// derives and the suggestions these give. A confirmation pairs the two parent folders and climbs
// while their names agree. Suggestions combine those moves with a file index, which here is mostly
// a plain list of paths; the replay test also writes real files, since it depends on which targets
// exist. The last test covers the owner of the planner, which drops everything learned once an
// item stops showing its confirmed link. Each entry gets a random id, so two entries with the same
// path stay distinct.
RelinkCatalogEntry entryOf(QString recordedPath, std::optional<QString> volume = std::nullopt)
{
    RelinkCatalogEntry entry;
    entry.id = Uuid::random();
    entry.recordedPath = std::move(recordedPath);
    entry.volumeName = std::move(volume);
    return entry;
}

QUrl fileAt(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// The moves of one link are spread over several keys, one for each source folder, so all lists are
// searched for the link's id.
std::size_t moveCount(const AdaptiveRelinkPlanner &planner, const Uuid &source)
{
    std::size_t count = 0;
    for (const auto &[key, moves] : planner.mappings)
        count += std::count_if(moves.cbegin(), moves.cend(),
                               [&](const AdaptiveRelinkPlanner::Mapping &move) { return move.sourceID == source; });
    return count;
}

TEST(AdaptiveRelinkLearningTests, ThreeMovesLearnedFromOneLinkProposeAncestorParentAndConflict)
{
    AdaptiveRelinkPlanner planner;
    const RelinkCatalogEntry a = entryOf("/Volumes/Old/Photos/2019/Trip/a.jpg", "Old");
    planner.confirm(a, fileAt("/Volumes/New/Archive/Photos/2019/Trip/a.jpg"));
    // The folders Trip, 2019 and Photos agree from the end upwards and give one move each. The
    // next pair would start at /Volumes/Old, the top of a volume, and is not learned.
    EXPECT_EQ(moveCount(planner, a.id), 3U);

    // The index is built from strings, so none of these files has to exist.
    const auto index = RelinkFileTreeIndex::fromRelativePaths(
        fileAt("/"), {"Volumes/New/Archive/Photos/2020/Party/b.jpg", "Volumes/New/Archive/Photos/2019/Trip/c.jpg",
                      "Volumes/Backup/Trip/c.jpg"});
    const OfflineOriginalRelinkMatcher matcher(index, &planner, {});

    // No move is known for Party or 2020, so the one for Photos applies and the rest of the path,
    // 2020/Party/b.jpg, is appended to its target.
    const auto b = planner.suggestion(entryOf("/Volumes/Old/Photos/2020/Party/b.jpg", "Old"), matcher);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->confidence, RelinkMatchConfidence::confirmedAncestor);
    EXPECT_EQ(b->preselected, fileAt("/Volumes/New/Archive/Photos/2020/Party/b.jpg"));
    EXPECT_EQ(b->adaptiveEvidence->mappings, QStringList{"Suggested folder: /Volumes/New/Archive/Photos/2020/Party"});
    EXPECT_EQ(b->adaptiveEvidence->sourceIDs, std::vector<Uuid>{a.id});

    const RelinkCatalogEntry c = entryOf("/Volumes/Old/Photos/2019/Trip/c.jpg", "Old");
    const auto parent = planner.suggestion(c, matcher);
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->confidence, RelinkMatchConfidence::confirmedParent);
    EXPECT_EQ(parent->preselected, fileAt("/Volumes/New/Archive/Photos/2019/Trip/c.jpg"));

    const RelinkCatalogEntry d = entryOf("/Volumes/Old/Photos/2019/Trip/d.jpg", "Old");
    // Teaches a second target for the same Trip folder. It yields a single move, because the next
    // target folder up is /Volumes/Backup, a volume top. The index lists c.jpg under both targets,
    // so the same entry that had a clear answer above now has two.
    planner.confirm(d, fileAt("/Volumes/Backup/Trip/d.jpg"));
    EXPECT_EQ(moveCount(planner, d.id), 1U);
    const auto conflict = planner.suggestion(c, matcher);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->confidence, RelinkMatchConfidence::mappingConflict);
    EXPECT_FALSE(conflict->preselected);
    EXPECT_EQ(conflict->candidates.size(), 2U);
    // Backup comes first although it was learned second, so the lines do not follow the order of
    // learning.
    EXPECT_EQ(conflict->adaptiveEvidence->mappings,
              (QStringList{"Suggested folder: /Volumes/Backup/Trip", "Suggested folder: /Volumes/New/Archive/Photos/2019/Trip"}));
    EXPECT_EQ(conflict->adaptiveEvidence->sourceIDs.size(), 2U);
}

TEST(AdaptiveRelinkLearningTests, ConfirmRefusesAndLimitsWhatItLearns)
{
    AdaptiveRelinkPlanner planner;
    // Four refusals: a target that is not a local file, a recorded path that is relative, and
    // recorded paths with a "." or ".." component. None may leave a trace in either map.
    planner.confirm(entryOf("/x/a.jpg"), QUrl(QStringLiteral("https://example.org/a.jpg")));
    planner.confirm(entryOf("a.jpg"), fileAt("/y/a.jpg"));
    planner.confirm(entryOf("/x/./a.jpg"), fileAt("/y/a.jpg"));
    planner.confirm(entryOf("/x/../a.jpg"), fileAt("/y/a.jpg"));
    EXPECT_TRUE(planner.confirmations.empty());
    EXPECT_TRUE(planner.mappings.empty());

    const RelinkCatalogEntry once = entryOf("/Users/ann/Pictures/Trip/a.jpg");
    planner.confirm(once, fileAt("/Users/ann/Archive/Trip/a.jpg"));
    // A second confirmation for the same id is ignored: the first target stays, and /Elsewhere
    // adds no move.
    planner.confirm(once, fileAt("/Elsewhere/a.jpg"));
    EXPECT_EQ(planner.confirmations.at(once.id).target, fileAt("/Users/ann/Archive/Trip/a.jpg"));
    // Trip to Trip, then Pictures to Archive: the first pair whose names differ is still learned,
    // and the climb ends there.
    EXPECT_EQ(moveCount(planner, once.id), 2U);

    QStringList shared;
    for (int i = 0; i < 12; ++i)
        shared.push_back(QStringLiteral("f%1").arg(i));
    const RelinkCatalogEntry deep = entryOf("/old/" + shared.join('/') + "/a.jpg");
    planner.confirm(deep, fileAt("/new/" + shared.join('/') + "/a.jpg"));
    // Twelve shared folders plus the differing pair old and new would give 13 moves. The climb
    // stops at 9, the parent folder and eight above it.
    EXPECT_EQ(moveCount(planner, deep.id), 9U);

    // The mount folders of this system are volume tops as "Volumes" is: no move is inferred for a
    // folder directly inside a volume.
    const RelinkCatalogEntry mounted = entryOf("/media/ann/Old/Photos/Trip/a.jpg");
    planner.confirm(mounted, fileAt("/media/ann/New/Archive/Photos/Trip/a.jpg"));
    // Trip and Photos count; the step up to /media/ann/Old is the volume top and does not.
    EXPECT_EQ(moveCount(planner, mounted.id), 2U);

    // The target's folder is the root itself, which gives no move, yet the link is still kept as a
    // confirmation.
    const RelinkCatalogEntry toRoot = entryOf("/old/a.jpg");
    planner.confirm(toRoot, fileAt("/a.jpg"));
    EXPECT_TRUE(planner.confirmations.contains(toRoot.id));
    EXPECT_EQ(moveCount(planner, toRoot.id), 0U);

    AdaptiveRelinkPlanner full;
    // One link more than the limit, each with its own id and folders. Just the size is checked,
    // not which link gave way.
    for (std::size_t i = 0; i < AdaptiveRelinkPlanner::maximumConfirmations + 1; ++i)
        full.confirm(entryOf(QStringLiteral("/o/%1/a.jpg").arg(i)), fileAt(QStringLiteral("/n/%1/a.jpg").arg(i)));
    EXPECT_EQ(full.confirmations.size(), AdaptiveRelinkPlanner::maximumConfirmations);
}

TEST(AdaptiveRelinkLearningTests, FoldersMatchIgnoringCaseAndCompositionButNotAcrossVolumesOrKinds)
{
    AdaptiveRelinkPlanner planner;
    planner.confirm(entryOf(QString::fromUtf8("/Old/Caf\u00e9/Trip/a.jpg"), "Disk"),
                    fileAt(QString::fromUtf8("/New/Caf\u00e9/Trip/a.jpg")));
    const auto index = RelinkFileTreeIndex::fromRelativePaths(
        fileAt("/"), {QString::fromUtf8("New/Caf\u00e9/Trip/b.jpg"), QString::fromUtf8("New/Caf\u00e9/Trip/B.JPG")});
    const OfflineOriginalRelinkMatcher matcher(index, &planner, {});
    // The same folder in capitals, with the accent as a separate combining character, so it
    // differs from the learned path in its code units as well as in case.
    const QString decomposedUpper = QString::fromUtf8("/Old/CAFE\u0301/TRIP/b.jpg");
    const auto found = planner.suggestion(entryOf(decomposedUpper, "Disk"), matcher);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->confidence, RelinkMatchConfidence::confirmedParent);
    // Two files whose names differ in case: both offered, neither chosen.
    EXPECT_EQ(found->candidates.size(), 2U);
    EXPECT_FALSE(found->preselected);
    // The volume name is part of the match. A missing name does not act as a wildcard: the entry
    // without one gets nothing from a move learned on Disk.
    EXPECT_FALSE(planner.suggestion(entryOf(decomposedUpper, "Other"), matcher));
    EXPECT_FALSE(planner.suggestion(entryOf(decomposedUpper), matcher));
    // The same folders without the leading slash: a relative path does not match a move learned
    // from an absolute one.
    EXPECT_FALSE(planner.suggestion(entryOf(QString::fromUtf8("Old/CAFE\u0301/TRIP/b.jpg"), "Disk"), matcher));
}

TEST(AdaptiveRelinkLearningTests, ReplayKeepsReadableTargetsInsideTheRootAndMarksSharedTargets)
{
    testing::TemporaryDirectory directory;
    const QString old = testing::qpath(directory / "Old");
    const QString root = testing::qpath(directory / "New");
    // The file gone.jpg is written to Trip, while its link below is confirmed to the folder Gone,
    // which does not exist. That makes it a link whose target cannot be read, though a file of
    // that name can still be found.
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "gone.jpg"})
        testing::writeBytes(directory / "New" / "Trip" / name);
    testing::writeBytes(directory / "New" / "Lib.app" / "Trip" / "e.jpg");
    testing::writeBytes(directory / "New" / "Lib.app" / "Trip" / "x.jpg");
    const RelinkCatalogEntry a = entryOf(old + "/Trip/a.jpg");
    const RelinkCatalogEntry gone = entryOf(old + "/Gone/gone.jpg");
    const RelinkCatalogEntry packaged = entryOf(old + "/Pack/Trip/x.jpg");
    AdaptiveRelinkPlanner learned;
    learned.confirm(a, QUrl::fromLocalFile(root + "/Trip/a.jpg"));
    learned.confirm(gone, QUrl::fromLocalFile(root + "/Gone/gone.jpg"));
    learned.confirm(packaged, QUrl::fromLocalFile(root + "/Lib.app/Trip/x.jpg"));

    const auto index = RelinkFileTreeIndex::fromRelativePaths(
        QUrl::fromLocalFile(root), {"Trip/a.jpg", "Trip/b.jpg", "Trip/c.jpg", "Trip/gone.jpg", "Lib.app/Trip/e.jpg"});
    RelinkCatalogEntry twinB = entryOf(old + "/Trip/b.jpg");
    RelinkCatalogEntry recordedB = entryOf("b.jpg");
    // Its recorded absolute path is the very file that the learned move proposes for the two
    // entries before it, so three entries compete for Trip/b.jpg.
    recordedB.recordedAbsolutePaths = {root + "/Trip/b.jpg"};
    const std::vector<RelinkCatalogEntry> entries{
        entryOf(old + "/Trip/b.jpg"), twinB,       recordedB, entryOf(old + "/Trip/c.jpg"),
        entryOf(old + "/Gone/gone.jpg"), entryOf(old + "/Pack/Trip/e.jpg"),
    };
    // Passes the confirmations and not the learned moves, so the replay has to derive the moves
    // again from the links that still hold. The fifth argument lists files already taken, here
    // c.jpg.
    const RelinkPlan plan = AdaptiveRelinkPlanner::matchWithConfirmedLinks(
        entries, index, learned.confirmations, std::nullopt, {QUrl::fromLocalFile(root + "/Trip/c.jpg")}, {});
    ASSERT_EQ(plan.matches.size(), entries.size());
    for (int shared : {0, 1}) {
        EXPECT_EQ(plan.matches[shared].confidence, RelinkMatchConfidence::confirmedParent);
        EXPECT_FALSE(plan.matches[shared].preselected);
        EXPECT_EQ(plan.matches[shared].adaptiveEvidence->mappings.last(), adaptiveRelinkSharedTargetLine());
    }
    // The recorded path is stronger evidence than a learned move, so this entry keeps its choice
    // while the two learned ones lose theirs.
    EXPECT_EQ(plan.matches[2].confidence, RelinkMatchConfidence::recordedPath);
    EXPECT_TRUE(plan.matches[2].preselected);
    // Already applied by the window.
    EXPECT_FALSE(plan.matches[3].preselected);
    EXPECT_EQ(plan.matches[3].adaptiveEvidence->mappings.last(), adaptiveRelinkSharedTargetLine());
    // A confirmation whose target went is not replayed: its folder teaches nothing.
    EXPECT_EQ(plan.matches[4].confidence, RelinkMatchConfidence::basename);
    // Inside a package: no target, no evidence.
    EXPECT_EQ(plan.matches[5].confidence, RelinkMatchConfidence::unmatched);
    EXPECT_FALSE(plan.matches[5].adaptiveEvidence);

    int asked = 0;
    // The callback answers false four times and true on the fifth call, after the work has begun.
    // A cancelled replay returns an empty plan, not the matches found so far.
    EXPECT_TRUE(AdaptiveRelinkPlanner::matchWithConfirmedLinks(entries, index, learned.confirmations, std::nullopt, {},
                                                               {}, {}, [&] { return ++asked > 4; })
                    .matches.empty());
}

// Builds an item that shows its link in full: the confirmed id, the target as its file, and an
// available original. The cases below each change one of these or add a relative path.
BrowserItem linkedItem(const Uuid &id, const QString &path)
{
    BrowserItem item;
    item.id = id;
    item.fileURL = QUrl::fromLocalFile(path);
    item.originalStatus = BrowserItemOriginalStatus::available;
    return item;
}

TEST(AdaptiveRelinkLearningTests, ItemsThatNoLongerShowALinkClearTheLearningOnce)
{
    const RelinkCatalogEntry entry = entryOf("/old/Trip/a.jpg");
    const BrowserItem linked = linkedItem(entry.id, "/new/Trip/a.jpg");
    const BrowserItem other = linkedItem(Uuid::random(), "/elsewhere/b.jpg");
    // The number raised is the expected value of the counter and also the expected count of
    // signals.
    struct Case {
        const char *name;
        std::vector<BrowserItem> items;
        std::int64_t raised;
    };
    BrowserItem oldPlace = linked;
    oldPlace.fileURL = QUrl::fromLocalFile("/old/Trip/a.jpg");
    BrowserItem relative = linked;
    relative.originalRelativePath = QStringLiteral("Trip/a.jpg");
    BrowserItem offline = linked;
    offline.originalStatus = BrowserItemOriginalStatus::offline;
    BrowserItem unknown = linked;
    unknown.originalStatus = BrowserItemOriginalStatus::unknown;
    BrowserItem retitled = linked;
    retitled.title = QStringLiteral("Renamed");
    const std::vector<Case> cases{
        {"unchanged, others changed", {other, retitled}, 0}, {"removed", {other}, 1},
        {"old file back", {oldPlace}, 1},                     {"relative path", {relative}, 1},
        {"offline", {offline}, 1},                            {"unknown", {unknown}, 1},
    };
    for (const Case &c : cases) {
        AdaptiveRelinkLearning learning;
        learning.planner().confirm(entry, QUrl::fromLocalFile("/new/Trip/a.jpg"));
        int changed = 0;
        QObject::connect(&learning, &AdaptiveRelinkLearning::invalidationChanged, [&] { ++changed; });
        learning.noteItemsChanged(c.items);
        EXPECT_EQ(learning.invalidation(), c.raised) << c.name;
        EXPECT_EQ(changed, c.raised) << c.name;
        EXPECT_EQ(learning.planner().confirmations.empty(), c.raised == 1) << c.name;
        // An empty list drops the link from view. Where the learning was already cleared, nothing
        // is left to lose and the counter stays at 1; where it had survived, it now goes from 0 to
        // 1. All cases therefore end at 1.
        learning.noteItemsChanged({});
        EXPECT_EQ(learning.invalidation(), c.raised + (c.raised == 0 ? 1 : 0)) << c.name;
    }
    AdaptiveRelinkLearning empty;
    empty.noteItemsChanged({});
    EXPECT_EQ(empty.invalidation(), 0);
    // An explicit clear raises the counter even with nothing learned, unlike a change of items.
    empty.clear();
    EXPECT_EQ(empty.invalidation(), 1);
}

} // namespace
} // namespace pondlark
