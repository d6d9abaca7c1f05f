// The report window: its text area, its font and its two buttons.
#include "diagnostics/views/PerformanceReportDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Runs the dialog with a report builder passed in as a lambda and checks it through its named
// child widgets and the application clipboard. The builder is called once for the text on show and
// again by Copy, so a running number tells the two reports apart. Both buttons close the dialog,
// but OK leaves the clipboard alone.
TEST(PerformanceReportDialog, ShowsTheReportAndCopiesAFreshOne)
{
    // Counts builder calls: the dialog shows "report 1", and the click on Copy must fetch "report
    // 2" rather than reuse the shown text.
    int built = 0;
    PerformanceReportDialog dialog([&] { return QStringLiteral("report %1").arg(++built); });
    dialog.show();
    QApplication::processEvents();

    auto *text = dialog.findChild<QPlainTextEdit *>(QStringLiteral("reportText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("report 1"));
    EXPECT_EQ(text->size(), QSize(720, 360));
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_EQ(text->font().pointSize(), 12);
    EXPECT_TRUE(QFontInfo(text->font()).fixedPitch());

    auto *copy = dialog.findChild<QPushButton *>(QStringLiteral("copyButton"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("okButton"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(copy->text(), QStringLiteral("Copy"));
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_LT(copy->x(), ok->x());

    // Known text goes in first, so the later comparison can succeed only if the click replaced it.
    QApplication::clipboard()->setText(QStringLiteral("something else"));
    copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("report 2"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(PerformanceReportDialog, OkClosesWithoutCopying)
{
    PerformanceReportDialog dialog([] { return QStringLiteral("report"); });
    dialog.show();
    // Set after the dialog is shown, so only the OK click could still overwrite it.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    dialog.findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
}

} // namespace
} // namespace pondlark
