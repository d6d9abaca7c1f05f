// The Write Rotation to Originals window offscreen: its phases, the confirmation, Stop once, and
// the close it refuses while files are written.
#include "maintenance/views/WriteRotationReviewSheet.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Model = WriteRotationReviewSheetModel;

// Both candidates carry a quarter turn. The paths name no real files, because the confirm
// callbacks in these tests record or ignore the chosen candidates and write nothing.
WriteRotationPlan twoFilePlan()
{
    WriteRotationPlan plan;
    for (const char *path : {"/p/a.jpg", "/p/b.jpg"}) {
        WriteRotationCandidate candidate;
        candidate.itemID = Uuid::random();
        candidate.filePath = QString::fromUtf8(path);
        candidate.catalogRotation = 90;
        candidate.newOrientation = {90, false};
        plan.candidates.push_back(candidate);
    }
    return plan;
}

TEST(WriteRotationReviewSheet, ConfirmsWritesStopsOnceAndClosesOnlyWhenNotWriting)
{
    // The model's callbacks capture these two locals by reference, so both are declared before it.
    std::vector<std::vector<WriteRotationCandidate>> confirmed;
    int cancelled = 0;
    auto model = std::make_shared<Model>(
        twoFilePlan(), WriteRotationBackupLocation::besideOriginals, std::vector<QString>{QStringLiteral("/p/B")},
        [&](std::vector<WriteRotationCandidate> chosen) { confirmed.push_back(std::move(chosen)); },
        [&] { ++cancelled; });
    int stops = 0;
    model->onStop = [&] { ++stops; };
    WriteRotationReviewPresenter &presenter = WriteRotationReviewPresenter::open(model);
    WriteRotationReviewSheet &sheet = *presenter.sheet();
    EXPECT_EQ(presenter.window()->windowTitle(), QStringLiteral("Write Rotation to Originals"));
    EXPECT_EQ(sheet.writeButton()->text(), QStringLiteral("Write 2 Files…"));

    sheet.checkBoxOf(model->plan().candidates[1].itemID)->setChecked(false);
    EXPECT_EQ(sheet.writeButton()->text(), QStringLiteral("Write 1 File…"));
    sheet.writeButton()->click();
    // The click has to return with the message box still open. A box run with exec() would block
    // here, and the test could not press its buttons.
    ASSERT_TRUE(sheet.confirmation());
    EXPECT_TRUE(sheet.confirmation()->informativeText().contains(QStringLiteral("/p/B")));
    EXPECT_TRUE(sheet.confirmation()->informativeText().startsWith(
        QStringLiteral("Backups go in a “Pondlark Backups” folder beside each original.")));
    const QList<QAbstractButton *> buttons = sheet.confirmation()->buttons();
    // The confirming button is told by its text, which lacks the ellipsis that the sheet's own
    // “Write 1 File…” button has.
    const auto confirm = std::find_if(buttons.begin(), buttons.end(), [](QAbstractButton *button) {
        return button->text() == QStringLiteral("Write 1 File");
    });
    ASSERT_NE(confirm, buttons.end());
    (*confirm)->click();
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed[0].size(), 1u);
    EXPECT_EQ(sheet.progressLabel()->text(), QStringLiteral("Writing 0 of 1…"));

    // Writing: the window stays, and Stop asks once.
    presenter.window()->close();
    EXPECT_TRUE(presenter.window()->isVisible());
    sheet.stopButton()->click();
    // click() does nothing on a disabled button, so once the first press has disabled Stop, this
    // one cannot reach onStop.
    sheet.stopButton()->click();
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(sheet.stopButton()->isEnabled());

    // The test plays the part of the run here: moving the model to Finished fills the report and
    // lets the window close.
    model->setPhase(Model::Finished{QStringLiteral("Wrote 1 file.")});
    EXPECT_EQ(sheet.report()->toPlainText(), QStringLiteral("Wrote 1 file."));
    // The id is copied before the close, because closing takes the presenter out of
    // openPresenters() and the reference may not outlive that.
    const Uuid id = presenter.id();
    sheet.closeButton()->click();
    EXPECT_EQ(WriteRotationReviewPresenter::openPresenters().count(id), 0u);
    // Closing a finished sheet is no cancellation; the candidates were handed over long before.
    EXPECT_EQ(cancelled, 0);
}

TEST(WriteRotationReviewSheet, ClosingBeforeConfirmingCancels)
{
    int cancelled = 0;
    auto model = std::make_shared<Model>(twoFilePlan(), WriteRotationBackupLocation::besideOriginals,
                                         std::vector<QString>{}, [](std::vector<WriteRotationCandidate>) {},
                                         [&] { ++cancelled; });
    WriteRotationReviewPresenter &presenter = WriteRotationReviewPresenter::open(model);
    presenter.window()->close();
    EXPECT_EQ(cancelled, 1);
    // Cancelling hands the model off as well, so handedOff() alone does not mean that files are
    // being written.
    EXPECT_TRUE(model->handedOff());
}

} // namespace
} // namespace pondlark
