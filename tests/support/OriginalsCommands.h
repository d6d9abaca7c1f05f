// The commands that change originals as a user runs them in a running program (Rename Selected
// Originals… and Write Rotation to Originals… over the whole catalog), and the journals each kind
// keeps while it runs and until a save or a recovery ends them.
#pragma once

#include "support/EndToEndProgram.h"

#include "maintenance/BatchOriginalRenameService.h"
#include "maintenance/OperationJournalStore.h"
#include "maintenance/views/BatchOriginalRenameDialog.h"
#include "maintenance/views/WriteRotationReviewSheet.h"

#include <QDir>
#include <QMessageBox>

namespace pondlark::testing {

inline QStringList rotationJournals()
{
    return QDir(OperationJournalStore::defaultFolder(QStringLiteral("Rotation Operations")))
        .entryList(QDir::Files | QDir::Hidden);
}

inline QStringList renameJournals()
{
    return QDir(BatchOriginalRenameService::defaultJournalDirectory()).entryList(QDir::Files | QDir::Hidden);
}

// Rename Selected Originals… with the dialog's own pattern, applied.
inline void renameAllOriginals(RunningProgram &program)
{
    program.selectAll();
    ASSERT_TRUE(program.choose(QStringLiteral("File"), QStringLiteral("Rename Selected Originals…")));
    QWidget *shown = windowTitled(QStringLiteral("Rename Originals"));
    ASSERT_TRUE(shown);
    auto *dialog = qobject_cast<BatchOriginalRenameDialog *>(shown);
    if (!dialog)
        dialog = shown->findChild<BatchOriginalRenameDialog *>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->applyButton()->isEnabled(); }));
    const QPointer<QWidget> open(shown);
    dialog->applyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return !program.window->controllers().status().isWorking(); }));
}

// Write Rotation to Originals… for the whole selection of three files, confirmed; the window stays
// on its report.
inline WriteRotationReviewSheet *writeRotationOfAll(RunningProgram &program)
{
    program.selectAll();
    if (!program.choose(QStringLiteral("Image"), QStringLiteral("Write Rotation to Originals…")))
        return nullptr;
    QWidget *shown = windowTitled(QStringLiteral("Write Rotation to Originals"));
    auto *sheet = shown ? shown->findChild<WriteRotationReviewSheet *>() : nullptr;
    if (!sheet || !waitUntil([&] { return sheet->writeButton()->isEnabled(); }))
        return nullptr;
    EXPECT_EQ(sheet->writeButton()->text(), QStringLiteral("Write 3 Files…"));
    sheet->writeButton()->click();
    QMessageBox *confirmation = sheet->confirmation();
    if (!confirmation)
        return nullptr;
    for (QAbstractButton *button : confirmation->buttons())
        if (button->text() == QStringLiteral("Write 3 Files"))
            button->click();
    return sheet;
}

} // namespace pondlark::testing
