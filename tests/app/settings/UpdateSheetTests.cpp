// What the update window shows per phase, its keys, and the release notes line by line.
#include "settings/views/UpdateSheet.h"

#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "settings/UpdateNotesText.h"
#include "settings/UpdateSheetModel.h"
#include "settings/UpdateWeeklyCheckPolicy.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Line = UpdateNotesText::Line;
using Kind = Line::Kind;

// Checks how release notes become styled lines, then what the update window shows for a given
// phase and which buttons its keys press. The notes tests call UpdateNotesText directly with
// markdown and compare kinds and HTML. The window tests share a fixture that shows a sheet on a
// model; they set the model's phase by hand and read the sheet straight afterwards, so the sheet
// has to follow a phase change within the setPhase call. Nothing is fetched: phases carry a
// release filled in by the fixture.
TEST(UpdateNotesText, MakesOneLinePerNonBlankLineWithHeadingsAndBullets)
{
    const std::vector<Line> lines = UpdateNotesText::lines(
        "## What’s new\r\n\r\n   \t\n#Fast\n- **Bold** bullet\n* star\n• dot\n-dash\n+ plus\n1. one\n#\n  plain `x<y>` ");
    std::vector<std::pair<Kind, QString>> seen;
    for (const Line &line : lines)
        seen.emplace_back(line.kind, line.markdown);
    // The blank line and the one with only spaces and a tab give no entry, and CRLF ends a line
    // like LF. A heading needs no space after its mark, so "#Fast" counts and a lone "#" is a
    // heading with empty text. A bullet does need the space, so "-dash" stays plain, as do "+
    // plus" and "1. one".
    const std::vector<std::pair<Kind, QString>> expected{
        {Kind::heading, "What’s new"}, {Kind::heading, "Fast"},  {Kind::bullet, "**Bold** bullet"},
        {Kind::bullet, "star"},        {Kind::bullet, "dot"},    {Kind::plain, "-dash"},
        {Kind::plain, "+ plus"},       {Kind::plain, "1. one"},  {Kind::heading, ""},
        {Kind::plain, "plain `x<y>`"},
    };
    EXPECT_EQ(seen, expected);
    // The markdown field has lost its list marker; the HTML gets a bullet sign and two spaces in
    // its place, whichever marker was used.
    EXPECT_EQ(lines[2].html, "•  <b>Bold</b> bullet");
    EXPECT_EQ(lines.back().html, "plain <code>x&lt;y&gt;</code>");
}

TEST(UpdateNotesText, StylesInlineMarksAndLinksOnlyToTheWeb)
{
    // Underscores inside a word are not emphasis, so names like snake_case_name survive. A link
    // with another scheme than the web's stays as its literal text, brackets included, and an
    // unclosed mark is kept as typed. Text is escaped on the way, so a tag in the notes appears as
    // text, and "&" in an address becomes "&amp;".
    const std::vector<std::pair<QString, QString>> cases{
        {"*em* and _em_ and ~~gone~~", "<i>em</i> and <i>em</i> and <s>gone</s>"},
        {"snake_case_name", "snake_case_name"},
        {"[notes](https://example.com/n?a=1&b=2)", "<a href=\"https://example.com/n?a=1&amp;b=2\">notes</a>"},
        {"[run](file:///bin/sh) [x](javascript:alert(1))", "[run](file:///bin/sh) [x](javascript:alert(1))"},
        {"\\*not em\\*", "*not em*"},
        {"**unclosed", "**unclosed"},
        {"<script>", "&lt;script&gt;"},
    };
    for (const auto &[markdown, html] : cases)
        EXPECT_EQ(UpdateNotesText::inlineHTML(markdown), html) << markdown.toStdString();
    // Long lines of marks, matched or not, still end.
    for (const QString &marks : {QString(200'000, u'*'), QStringLiteral("_[`~").repeated(50'000)})
        EXPECT_FALSE(UpdateNotesText::inlineHTML(marks).isEmpty());
}

// The sheet is built on the model, so it is declared after it and destroyed first.
struct SheetFixture : ::testing::Test {
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.ini")};
    UpdateWeeklyCheckPolicy policy{defaults};
    int dismissals = 0;
    std::unique_ptr<UpdateSheetModel> model;
    std::unique_ptr<UpdateSheet> sheet;
    UpdateRelease release;

    void SetUp() override
    {
        release.version = "1.1";
        release.label = "Beta 3";
        release.build = "1205";
        release.sizeBytes = 12'500'000;
        release.notesMarkdown = "# Faster\n- Smaller";
        // The client gets no address, key or session and the downloader no session, since these
        // tests set each phase themselves.
        model = std::make_unique<UpdateSheetModel>(
            UpdateSheetModel::Running{"Pondlark 1.0 Beta 2", "1204", "Beta 2"},
            std::make_unique<UpdateCheckClient>(std::nullopt, std::nullopt, nullptr),
            std::make_unique<UpdateDownloader>(nullptr), policy, [this] { ++dismissals; });
        sheet = std::make_unique<UpdateSheet>(*model, "updates.example.com");
        sheet->show();
    }
    // Keeps the order of the sheet's buttons, so the comparisons below also fix which button comes
    // first.
    QStringList buttonTitles() const
    {
        QStringList titles;
        for (const QPushButton *button : sheet->buttons())
            titles.push_back(button->text());
        return titles;
    }
};

TEST_F(SheetFixture, ShowsEachPhaseWithItsTextsAndButtons)
{
    struct Expected {
        UpdateSheetPhase phase;
        QStringList texts;
        QStringList buttons;
    };
    const QString header = "Pondlark 1.1 Beta 3 is available";
    const QString have = "You have Beta 2 (build 1204).";
    // A fraction of 0.999 shows as 99%, since the percentage is cut off rather than rounded and
    // 100% must mean done. The size of 12,500,000 bytes reads 12.5 MB, in units of a million.
    const std::vector<Expected> cases{
        {UpdateSheetPhase::checking(), {"Checking for updates…"}, {"Cancel"}},
        {UpdateSheetPhase::upToDate(), {"You’re up to date", "Pondlark 1.0 Beta 2 (build 1204)"}, {"OK"}},
        {UpdateSheetPhase::error("Could not reach the update server: gone"),
         {"Could not check for updates", "Could not reach the update server: gone"},
         {"Close", "Retry"}},
        {UpdateSheetPhase::available(release), {header, have, "Download size: 12.5 MB"}, {"Later", "Download"}},
        {UpdateSheetPhase::downloading(release, 0.999),
         {header, have, "Downloading Pondlark-1205.zip to your Downloads folder… 99%"},
         {"Cancel"}},
        {UpdateSheetPhase::downloaded(release, folder.filePath("Pondlark-1205-2.zip")),
         {header, have, "Downloaded to Downloads", "Quit Pondlark, replace the app with the downloaded one, and reopen."},
         {"Close"}},
        {UpdateSheetPhase::downloadFailed(release, "The download failed: reset"),
         {header, have, "The download failed: reset"},
         {"Close", "Try Again"}},
    };
    // One sheet goes through the phases in turn, so a text or button left over from the phase
    // before would fail the comparison.
    for (const Expected &expected : cases) {
        model->setPhase(expected.phase);
        EXPECT_EQ(sheet->phaseTexts(), expected.texts) << expected.texts.join(" | ").toStdString();
        EXPECT_EQ(buttonTitles(), expected.buttons) << expected.texts.join(" | ").toStdString();
    }
    EXPECT_EQ(UpdateSheet::downloadingText("7", 1.0), "Downloading Pondlark-7.zip to your Downloads folder… 100%");
    EXPECT_EQ(UpdateSheet::downloadingText("7", 0), "Downloading Pondlark-7.zip to your Downloads folder… 0%");
    EXPECT_EQ(sheet->width(), UpdateSheet::sheetWidth);
    EXPECT_TRUE(sheet->weeklyCheckBox()->toolTip().contains("updates.example.com"));
}

TEST_F(SheetFixture, EscapeAndReturnPressThePhasesButtons)
{
    model->setPhase(UpdateSheetPhase::downloaded(release, folder.filePath("Pondlark-1205.zip")));
    // Close is the only button in this phase, so Return presses it and the dismiss callback runs
    // once.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(dismissals, 1);

    model->setPhase(UpdateSheetPhase::available(release));
    // Escape presses Later, not the default button, so the count goes up again and no download
    // starts.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(dismissals, 2);
    EXPECT_EQ(sheet->defaultButton()->text(), "Download");

    // The progress updates in place, keeping the Cancel button.
    model->setPhase(UpdateSheetPhase::downloading(release, 0.25));
    // The pointer is compared, not the title: a rebuilt button would read the same but could lose
    // focus or a press in progress.
    QPushButton *cancel = sheet->escapeButton();
    model->setPhase(UpdateSheetPhase::downloading(release, 0.5));
    EXPECT_EQ(sheet->escapeButton(), cancel);
    EXPECT_EQ(sheet->downloadingLabel()->text(), "Downloading Pondlark-1205.zip to your Downloads folder… 50%");

    // The checkbox writes at once, whatever the phase.
    sheet->weeklyCheckBox()->click();
    EXPECT_TRUE(defaults.boolValue("updates.weeklyCheck"));
}

TEST_F(SheetFixture, TheLinksGoToTheDesktop)
{
    std::vector<QUrl> opened;
    // Stands in for the desktop, so no browser opens during the test. The opener captures the
    // local list by reference and has to be taken out again before the test returns.
    Workspace::setOpener([&](const QUrl &url) {
        opened.push_back(url);
        return true;
    });
    release.notesURL = QUrl("https://example.com/notes");
    model->setPhase(UpdateSheetPhase::available(release));
    // Searches all child buttons by title, because the link is not among the phase's own buttons
    // that the sheet lists.
    for (QPushButton *button : sheet->findChildren<QPushButton *>()) {
        if (button->text() == "Read full release notes")
            button->click();
    }
    Workspace::setOpener({});
    EXPECT_EQ(opened, std::vector<QUrl>{release.notesURL});
}

} // namespace
} // namespace pondlark
