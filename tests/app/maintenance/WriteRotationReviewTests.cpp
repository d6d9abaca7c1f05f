// The review model's rows, selection, hand-off and the texts of a finished run.
#include "maintenance/WriteRotationReview.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Model = WriteRotationReviewSheetModel;

// Builds a candidate whose file is already turned a quarter, so that the current and new labels
// differ from the catalog's change and a mix-up between the three shows.
WriteRotationCandidate candidate(const char *path, int rotation, bool horizontal = false, bool vertical = false)
{
    WriteRotationCandidate c;
    c.itemID = Uuid::random();
    c.filePath = QString::fromUtf8(path);
    c.catalogRotation = rotation;
    c.flippedHorizontally = horizontal;
    c.flippedVertically = vertical;
    c.currentOrientation = {90, false};
    // The catalog's change is composed onto the file's orientation: for a rotation of 90, {90,
    // false} turned by {90, false} gives {180, false}, the “Rotated 180°” expected of the third
    // row.
    c.newOrientation = c.currentOrientation.applying(FileOrientation::fromCatalog(rotation, horizontal, vertical));
    return c;
}

TEST(WriteRotationReview, RowsSelectionAndButtonTexts)
{
    WriteRotationPlan plan;
    // Two flips together equal a half turn, yet the first row's text lists 270° and both flips as
    // the catalog holds them, not the reduced orientation.
    plan.candidates = {candidate("/p/a.jpg", 270, true, true), candidate("/p/b.jpg", 0, false, true),
                       candidate("/p/c.jpg", 90)};
    // The first skipped item has no path, so its row shows the title and an empty path. The second
    // has both, and the file name “d.png” wins over the title “d”.
    plan.skipped = {{Uuid::random(), QStringLiteral("Untitled"), std::nullopt, WriteRotationSkipReason::missingOriginal},
                    {Uuid::random(), QStringLiteral("d"), QStringLiteral("/p/d.png"), WriteRotationSkipReason::unsupportedFormat}};
    std::vector<std::vector<WriteRotationCandidate>> confirmed;
    int cancelled = 0;
    Model model(plan, WriteRotationBackupLocation::besideOriginals, {QStringLiteral("/p/B1"), QStringLiteral("/p/B2")},
                [&](std::vector<WriteRotationCandidate> chosen) { confirmed.push_back(std::move(chosen)); },
                [&] { ++cancelled; });
    EXPECT_EQ(model.candidateRows()[0].catalogChange, QStringLiteral("270° CW, flip H, flip V"));
    EXPECT_EQ(model.candidateRows()[1].catalogChange, QStringLiteral("flip V"));
    EXPECT_EQ(model.candidateRows()[2].catalogChange, QStringLiteral("90° CW"));
    EXPECT_EQ(model.candidateRows()[2].currentLabel, QStringLiteral("Rotated 90° CW"));
    EXPECT_EQ(model.candidateRows()[2].newLabel, QStringLiteral("Rotated 180°"));
    EXPECT_EQ(model.candidateRows()[2].methodLabel, QStringLiteral("Metadata only"));
    EXPECT_EQ(model.skippedRows()[0].filename, QStringLiteral("Untitled"));
    EXPECT_EQ(model.skippedRows()[0].path, QString());
    EXPECT_EQ(model.skippedRows()[1].filename, QStringLiteral("d.png"));
    EXPECT_EQ(model.countsText(), QStringLiteral("3 files to write · 2 skipped"));
    EXPECT_EQ(model.backupFoldersText(), QStringLiteral("/p/B1\n/p/B2"));

    // Selecting the ID of a skipped item is ignored: the selection stays at the three candidates,
    // so a skipped file cannot reach the confirm callback this way.
    model.setSelected(plan.skipped[1].itemID, true);
    EXPECT_EQ(model.selected().size(), 3u);
    model.setAllSelected(false);
    EXPECT_EQ(model.writeButtonTitle(), QStringLiteral("Write 0 Files…"));
    // With nothing selected the request opens no confirmation, so an empty list is not handed
    // over.
    model.requestWrite();
    EXPECT_FALSE(model.isConfirming());
    model.setSelected(plan.candidates[1].itemID, true);
    EXPECT_EQ(model.confirmButtonTitle(), QStringLiteral("Write 1 File"));
    EXPECT_EQ(model.warningText(), QStringLiteral("This will modify 1 original file on disk. Pondlark keeps a copy of "
                                                  "each file in the backup folder shown below before writing. Undo "
                                                  "puts each file back from its copy."));
    model.requestWrite();
    EXPECT_TRUE(model.isConfirming());
    // The first confirm() hands over the selection and enters Writing at 0 of 1. The confirm() and
    // cancel() after it change nothing, so exactly one of the two callbacks runs, and it runs
    // once.
    model.confirm();
    EXPECT_EQ(model.phase(), Model::Phase(Model::Writing{0, 1}));
    model.confirm();
    model.cancel();
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed[0], std::vector<WriteRotationCandidate>{plan.candidates[1]});
    EXPECT_EQ(cancelled, 0);
    int stops = 0;
    model.onStop = [&] { ++stops; };
    model.stop();
    model.stop();
    EXPECT_EQ(stops, 1);
}

TEST(WriteRotationReview, TextsOfAFinishedRun)
{
    // The texts use just the number of written files, so the other fields keep their defaults.
    const auto written = [](const char *path) {
        WriteRotationWrittenFile file;
        file.filePath = QString::fromUtf8(path);
        return file;
    };
    // `changed` is how many catalog records took the new rotation. The report subtracts it from
    // the files written: 4 written with 3 changed gives the “1 catalog record had changed” of the
    // first case.
    struct Case {
        WriteRotationOutcome outcome;
        int changed;
        QString status, report;
    };
    WriteRotationOutcome four;
    four.written = {written("/a"), written("/b"), written("/c"), written("/d")};
    four.backupFolders = {QStringLiteral("/B1"), QStringLiteral("/B2")};
    WriteRotationOutcome stopped;
    stopped.written = {written("/1.jpg"), written("/2.jpg")};
    stopped.wasStopped = true;
    stopped.backupFolders = {QStringLiteral("/B")};
    // Files 3 to 9 make seven not written; the report names the first five and ends with an
    // ellipsis.
    for (int i = 3; i <= 9; ++i)
        stopped.notWritten.push_back(QStringLiteral("/%1.jpg").arg(i));
    WriteRotationOutcome failed;
    // The texts name the failed file by its title “a”, not by “a.jpg”. With no file written, the
    // status also drops its sentence about Undo.
    failed.failure = WriteRotationFailure{Uuid::random(), QStringLiteral("a"), QStringLiteral("/a.jpg"), QStringLiteral("disk full")};
    failed.notWritten = {QStringLiteral("/b.jpg")};
    const std::vector<Case> cases{
        {four, 3, QStringLiteral("Wrote rotation into 4 original files (Undo puts the files back from their backups)"),
         QStringLiteral("Wrote 4 files (1 catalog record had changed and kept their rotation).\nBackups: /B1; /B2")},
        {stopped, 2,
         QStringLiteral("Wrote rotation into 2 original files; stopped, 7 not written (Undo puts the files back from their backups)"),
         QStringLiteral("Wrote 2 files.\nStopped at your request.\n7 files were not written: 3.jpg, 4.jpg, 5.jpg, 6.jpg, 7.jpg, …\nBackups: /B")},
        {failed, 0, QStringLiteral("Wrote rotation into 0 original files; stopped at a: disk full"),
         QStringLiteral("Wrote 0 files.\nStopped at a: disk full\n1 file was not written: b.jpg")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Model::statusLine(c.outcome), c.status);
        EXPECT_EQ(Model::finishedReport(c.outcome, c.changed), c.report);
    }
}

} // namespace
} // namespace pondlark
