// Golden tables of folder sync's progress texts, its throttle, and its log lines.
#include "originals/FolderSyncLogLines.h"
#include "originals/FolderSyncProgress.h"

#include "platform/CancellationError.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Phase = FolderSyncPhase;

// Each row builds one phase by value and checks both halves of its progressUpdate(): the text to
// show and the fraction for a bar. An empty fraction means the amount of work is not known, which
// is not the same as 0.0.
TEST(FolderSyncProgress, PhaseTextsAndFractions)
{
    struct Case {
        Phase phase;
        QString text;
        std::optional<double> fraction;
    };
    // Scanning takes the folder's name, files found, files hashed and the hash reasons in the
    // order no baseline, new, changed. A reason with a zero count is left out, so {3, 9, 0} ends
    // at "9 new" and {} drops the colon as well. Counted words are singular at 1 and plural at 0.
    const Case cases[] = {
        {{Phase::Scanning{QStringLiteral("Trips"), 0, 0, {}}},
         QStringLiteral("Scanning Trips\u2026 0 files found (0 hashed)"),
         std::nullopt},
        {{Phase::Scanning{QStringLiteral("Trips"), 1, 12, {3, 9, 0}}},
         QStringLiteral("Scanning Trips\u2026 1 file found (12 hashed: 3 no baseline, 9 new)"),
         std::nullopt},
        {{Phase::Scanning{QStringLiteral("T"), 5, 6, {1, 2, 3}}},
         QStringLiteral("Scanning T\u2026 5 files found (6 hashed: 1 no baseline, 2 new, 3 changed)"),
         std::nullopt},
        {{Phase::Comparing{1}}, QStringLiteral("Comparing with catalog\u2026 (1 item)"), std::nullopt},
        {{Phase::Comparing{0}}, QStringLiteral("Comparing with catalog\u2026 (0 items)"), std::nullopt},
        {{Phase::Enriching{0, 0}}, QStringLiteral("Enriching new files\u2026 0 of 0"), std::nullopt},
        {{Phase::Enriching{3, 4}}, QStringLiteral("Enriching new files\u2026 3 of 4"), 0.75},
        {{Phase::Enriching{5, 4}}, QStringLiteral("Enriching new files\u2026 5 of 4"), 1.0},
        {{Phase::Validating{1, 0}},
         QStringLiteral("Validating reviewed sync\u2026 1 file checked (0 hashed)"),
         std::nullopt},
        {{Phase::PreparingReview{}}, QStringLiteral("Preparing review\u2026"), std::nullopt},
    };
    for (const Case &test : cases) {
        const FolderSyncProgressUpdate update = test.phase.progressUpdate();
        EXPECT_EQ(update.text, test.text);
        // The doubles are compared exactly, which works because 3 / 4 is 0.75 without rounding. A
        // total of 0 gives no fraction instead of a division by zero, and 5 of 4 is capped at 1.0
        // while the text still shows the real counts.
        EXPECT_EQ(update.fraction, test.fraction) << test.text.toStdString();
    }
}

// The caller hands in the time, so the test needs no waiting and the same steps give the same
// answers on any machine.
TEST(FolderSyncProgress, TheThrottlePassesOnePerKindEveryQuarterSecondAndEveryForcedOrNewKind)
{
    const Phase scanning{Phase::Scanning{}};
    const Phase comparing{Phase::Comparing{}};
    struct Step {
        const Phase *phase;
        bool force;
        double at;
        bool emitted;
    };
    // The last two steps pin down what the throttle remembers. At 10.4 comparing is held back,
    // being 0.08 s after the forced update of its own kind. At 10.41 scanning passes although it
    // was last shown at 10.3, only 0.11 s before: the kind is compared with the latest one
    // emitted, and no separate time is kept for each kind.
    const Step steps[] = {
        {&scanning, false, 10.0, true},   // the first
        {&scanning, false, 10.1, false},  // the same kind too soon
        {&scanning, false, 10.3, true},   // 0.3 s after the first
        {&comparing, false, 10.31, true}, // another kind at once
        {&comparing, true, 10.32, true},  // forced
        {&comparing, false, 10.4, false}, {&scanning, false, 10.41, true},
    };
    // One throttle serves all steps, since each answer depends on what was emitted before; the
    // rows cannot be reordered or run singly.
    FolderSyncProgressThrottle throttle;
    for (const Step &step : steps)
        EXPECT_EQ(throttle.shouldEmit(*step.phase, step.force, step.at), step.emitted) << step.at;
}

// Gives count + 1 folder paths, the root first and then f1, f2 and so on, together with count
// unreadable folders u1, u2 and so on. The two lists share no path, so a line that took its paths
// from the wrong list would show it.
FolderSyncScan scanWithFolders(int count, const QString &root)
{
    FolderSyncScan scan;
    scan.folderPaths.append(root);
    for (int index = 1; index <= count; ++index) {
        scan.folderPaths.append(root + QStringLiteral("/f") + QString::number(index));
        scan.unreadableFolders.push_back(
            QUrl::fromLocalFile(root + QStringLiteral("/u") + QString::number(index)));
    }
    return scan;
}

TEST(FolderSyncLogLines, LinesQuoteEveryPathSoNoneEndsItsLine)
{
    // The path holds a line break followed by what reads as a log line of its own, plus double
    // quotes and a backslash.
    const QString path = QStringLiteral("/P/\"Trip\"\nFOLDER-SYNC APPLY folder=\"x\\y\"");
    // Inside the quotes a double quote becomes a single one, a line break becomes a backslash and
    // an n, and a backslash is doubled. Double quotes are thus left only as the field's two ends.
    const QString quoted = QStringLiteral("\"/P/'Trip'\\nFOLDER-SYNC APPLY folder='x\\\\y'\"");
    EXPECT_EQ(folderSyncStartLine(path), QStringLiteral("FOLDER-SYNC START folder=") + quoted);
    EXPECT_EQ(folderSyncCancelLine(path, FolderSyncLogPhase::stop),
              QStringLiteral("FOLDER-SYNC CANCEL folder=") + quoted + QStringLiteral(" phase=stop"));
    // A blank path is written as it is, neither trimmed nor dropped, so the line still shows what
    // was asked for.
    EXPECT_EQ(folderSyncAbortLine(QStringLiteral(" "), FolderSyncLogPhase::start,
                                  QStringLiteral("Folder path is invalid")),
              QStringLiteral("FOLDER-SYNC ABORT folder=\" \" phase=start status=\"Folder path is invalid\""));
    EXPECT_EQ(folderSyncEndLine(path, QStringLiteral("Synced \"Trip\"; imported 1 item")),
              QStringLiteral("FOLDER-SYNC END folder=") + quoted + QStringLiteral(" status=\"Synced 'Trip'; imported 1 item\""));
    EXPECT_EQ(folderSyncErrorLine(QStringLiteral("/P"), FolderSyncLogPhase::scan,
                                  QStringLiteral("unavailable path=/P")),
              QStringLiteral("FOLDER-SYNC ERROR folder=\"/P\" phase=scan error=\"unavailable path=/P\""));

    FolderSyncScan scan = scanWithFolders(1, QStringLiteral("/P"));
    scan.files.insert(QUrl::fromLocalFile(QStringLiteral("/P/a.jpg")), QString(64, u'a'));
    scan.hashedCount = 1;
    scan.hashReasons.newFile = 1;
    FolderSyncPlan plan;
    plan.additions = {QUrl::fromLocalFile(QStringLiteral("/P/a.jpg"))};
    plan.missing = {Uuid::random(), Uuid::random()};
    // The 1.2345 seconds are 1234.5 ms and print as 1235. The two folders are /P and /P/f1,
    // missing counts the plan's two ids, and newFolders is the last argument, not something worked
    // out from the scan.
    EXPECT_EQ(
        folderSyncScanLine(QStringLiteral("/P"), 1.2345, scan, plan, 1),
        QStringLiteral(
            "FOLDER-SYNC SCAN folder=\"/P\" ms=1235 files=1 folders=2 hashed=1 reasons=\"1 hashed: 1 new\" "
            "new=1 moved=0 missing=2 changed=0 ambiguous=0 newFolders=1"));
    // Half a millisecond rounds up to 1, where rounding to even would give 0.
    EXPECT_EQ(folderSyncMilliseconds(0.0005), 1);
}

TEST(FolderSyncLogLines, FolderListsShowFiveAndCountTheRest)
{
    // Five is the largest list shown whole and gets no closing line; seven gives five paths and a
    // sixth line with more=2.
    for (const int count : {5, 7}) {
        const FolderSyncScan scan = scanWithFolders(count, QStringLiteral("/P"));
        // The existing folder is spelt with a trailing slash and still matches the scan's "/P", so
        // the root is not new and exactly count folders remain.
        const QStringList fresh = folderSyncNewFolderPaths(scan, {QStringLiteral("/P/")});
        ASSERT_EQ(fresh.size(), count);
        const QStringList newLines = folderSyncNewFolderLines(QStringLiteral("/P"), fresh);
        const QStringList skippedLines = folderSyncSkippedFolderLines(QStringLiteral("/P"), scan);
        ASSERT_EQ(newLines.size(), count == 5 ? 5 : 6);
        ASSERT_EQ(skippedLines.size(), newLines.size());
        EXPECT_EQ(newLines[0], QStringLiteral("FOLDER-SYNC NEW-FOLDER folder=\"/P\" path=\"/P/f1\""));
        EXPECT_EQ(
            skippedLines[4],
            QStringLiteral("FOLDER-SYNC SKIPPED-FOLDER folder=\"/P\" reason=unreadable path=\"/P/u5\""));
        if (count == 7) {
            EXPECT_EQ(newLines[5], QStringLiteral("FOLDER-SYNC NEW-FOLDER folder=\"/P\" more=2"));
            EXPECT_EQ(skippedLines[5],
                      QStringLiteral("FOLDER-SYNC SKIPPED-FOLDER folder=\"/P\" reason=unreadable more=2"));
        }
    }
}

TEST(FolderSyncLogLines, NewFoldersCompareAsPathsNameFiles)
{
    FolderSyncScan scan;
    // "/P" is known despite the blanks around the existing entry, and the decomposed accent
    // matches the composed one. "/P/trips" is new beside "/P/Trips". The blank path is dropped,
    // and "/P/New/" and "/P/New" count as one folder, reported without its slash.
    scan.folderPaths = {QStringLiteral("/P"),       QStringLiteral("/P/Cafe\u0301"),
                        QStringLiteral("/P/trips"), QStringLiteral("/P/New/"),
                        QStringLiteral("  "),       QStringLiteral("/P/New")};
    // Accents differ only in their composition, letter case really.
    const QStringList existing{QStringLiteral(" /P "), QStringLiteral("/P/Caf\u00e9"),
                               QStringLiteral("/P/Trips")};
    EXPECT_EQ(folderSyncNewFolderPaths(scan, existing),
              (QStringList{QStringLiteral("/P/trips"), QStringLiteral("/P/New")}));
}

TEST(FolderSyncLogLines, ErrorTextsAndTheAlertRule)
{
    using FolderSyncReconciler::ScanError;
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/P"));
    struct Case {
        // An exception pointer lets the table hold errors of unrelated types, as a catch-all
        // handler would pass them on.
        std::exception_ptr error;
        QString text;
        bool alerts;
    };
    const Case cases[] = {
        {std::make_exception_ptr(CancellationError()), QStringLiteral("cancelled"), false},
        {std::make_exception_ptr(ScanError::unavailable(folder)), QStringLiteral("unavailable path=/P"),
         true},
        {std::make_exception_ptr(ScanError::incomplete(folder)), QStringLiteral("incomplete path=/P"), true},
        {std::make_exception_ptr(
             ScanError::changedDuringScan(QUrl::fromLocalFile(QStringLiteral("/P/a.jpg")))),
         QStringLiteral("changedDuringScan path=/P/a.jpg"), true},
        {std::make_exception_ptr(ScanError::filesChangedDuringReview(3, 4)),
         QStringLiteral("files changed during review: proposal=3 validation=4"), true},
        {std::make_exception_ptr(std::runtime_error("disk on fire")), QStringLiteral("disk on fire"), true},
    };
    for (const Case &test : cases) {
        EXPECT_EQ(folderSyncErrorDescription(test.error), test.text);
        // The alert rule sees only the finished line, so the description is put through the error
        // line first. An ERROR line whose error is "cancelled" raises no alert; the other rows all
        // do.
        const QString line = folderSyncErrorLine(QStringLiteral("/P"), FolderSyncLogPhase::scan, test.text);
        EXPECT_EQ(folderSyncLineNeedsAlert(line), test.alerts) << test.text.toStdString();
    }
    // An abort needs an alert even with an empty status, so the rule cannot depend on the status
    // text.
    EXPECT_TRUE(
        folderSyncLineNeedsAlert(folderSyncAbortLine(QStringLiteral("/P"), FolderSyncLogPhase::start, {})));
    EXPECT_FALSE(
        folderSyncLineNeedsAlert(folderSyncCancelLine(QStringLiteral("/P"), FolderSyncLogPhase::scan)));
    EXPECT_FALSE(folderSyncLineNeedsAlert(folderSyncStartLine(QStringLiteral("/P"))));
}

} // namespace
} // namespace pondlark
