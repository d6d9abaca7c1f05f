// The covers of a window whose catalog opens: nothing without an open, the card's lines with and
// without an item count, the sidebar cover, and the presence view's "shown" and "hidden" lines:
// one of each per showing, with the window's label, escaped names and later elapsed time.
#include "window/CatalogOpeningPanel.h"

#include "document/CatalogDocumentController.h"
#include "shell/MainWindowControllers.h"
#include "support/LogTail.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::LogTail;
using testing::waitUntil;

// A state with fixed generation 7, which the log lines show as "gen=7". The start lies 50 ms back,
// so the elapsed time is above zero from the first line on.
CatalogOpeningState opening(QString name, std::optional<std::int64_t> count)
{
    return {7, std::move(name), QStringLiteral("Reading item rows"), count, 2,
            QDateTime::currentDateTime().addMSecs(-50)};
}

// Runs the event loop a fixed number of times, so that events caused by earlier events are handled
// too. It does not wait for timers or other threads.
void settle()
{
    for (int round = 0; round < 4; ++round)
        QCoreApplication::processEvents();
}

// Provides the window that the covers are laid over. Panels made with it as parent belong to it
// and need no delete of their own.
class CatalogOpeningCovers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixes the digit grouping, so that 12345 reads "12,345" on any machine. The default
        // locale is global to the process, hence the reset in TearDown.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        host.resize(800, 600);
        host.setWindowTitle(QStringLiteral("Holiday.plk"));
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    QWidget host;
};

TEST_F(CatalogOpeningCovers, TheDocumentsOpeningStateDrivesBothCovers)
{
    MainWindowControllers controllers;
    CatalogDocumentController &document = controllers.document();
    auto *panel = new CatalogOpeningPanel(&document, &host);
    auto *cover = new CatalogOpeningSidebarCover(&document, &host);
    host.show();
    settle();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(cover->isVisible());
    // The presence view exists only while a catalog opens, which is what lets its creation and
    // removal mark a showing.
    EXPECT_EQ(panel->presenceView(), nullptr);

    // The same ticket has to accompany begin, advance and finish, as it names the open they belong
    // to.
    const auto ticket = document.opening().catalogOpenGate().issue(document.opening().openGateContext(),
                                                         QUrl::fromLocalFile(QStringLiteral("/data/Holiday.plk")), false);
    document.opening().beginOpeningState(ticket);
    settle();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(cover->isVisible());
    // The panel fills the whole window without the test having laid it out.
    EXPECT_EQ(panel->geometry(), host.rect());
    // Only the file name is shown, not the folder from the ticket's URL.
    EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("Opening Holiday.plk"));
    // The phase shown before the first advance names one.
    EXPECT_EQ(panel->phaseLabel()->text(), QStringLiteral("Reading catalog"));
    // No count yet: no items line.
    EXPECT_FALSE(panel->itemsLabel()->isVisible());
    EXPECT_EQ(cover->textLabel()->text(), QStringLiteral("Opening catalog…"));

    // Phase and count arrive together, and the items line appears with the first count.
    document.opening().advanceOpeningState(ticket, QStringLiteral("Reading item rows"), 12345);
    settle();
    EXPECT_EQ(panel->phaseLabel()->text(), QStringLiteral("Reading item rows"));
    EXPECT_TRUE(panel->itemsLabel()->isVisible());
    EXPECT_EQ(panel->itemsLabel()->text(), QStringLiteral("12,345 items read"));
    // The accessible name joins the three visible lines, so it has to follow each update as well.
    EXPECT_EQ(panel->accessibleName(), QStringLiteral("Opening Holiday.plk, Reading item rows, 12,345 items read"));

    document.opening().finishOpeningState(ticket);
    settle();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(cover->isVisible());
    EXPECT_EQ(panel->presenceView(), nullptr);
}

TEST_F(CatalogOpeningCovers, OneShownAndOneHiddenLinePerShowingWithTheSameLabel)
{
    // Made before the panel so that the first line is caught.
    LogTail log;
    // Without a document the test hands the states to the panel itself.
    auto *panel = new CatalogOpeningPanel(nullptr, &host);
    host.show();
    CatalogOpeningState state = opening(QStringLiteral("Holiday.plk"), std::nullopt);
    panel->setOpeningState(state);
    settle();
    // The label is the window's title, a "#" and a part that tells windows apart, which must not
    // be 0.
    const QString label = CatalogOpeningPanelPresenceView::windowLabel(host);
    EXPECT_TRUE(label.startsWith(QStringLiteral("Holiday.plk#")));
    EXPECT_NE(label, QStringLiteral("Holiday.plk#0"));
    // Updates while shown log nothing more. The hiding comes once the lines' clock has moved on.
    const QDateTime shownBy = QDateTime::currentDateTime();
    // Both lines give whole milliseconds. Waiting for the clock to pass the showing makes the
    // later elapsed time strictly greater, not possibly equal.
    ASSERT_TRUE(waitUntil([&] { return QDateTime::currentDateTime() > shownBy; }));
    for (const std::int64_t count : {40, 80}) {
        state.itemCount = count;
        panel->setOpeningState(state);
    }
    settle();
    // No state means no open, so this hides the panel and writes the second line.
    panel->setOpeningState(std::nullopt);
    settle();

    const QStringList lines = log.matching(QStringLiteral("CATALOG-OPEN PANEL"));
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("PANEL shown gen=7 ")));
    // A missing count is logged as -1, which keeps it apart from a count of zero.
    EXPECT_TRUE(lines[0].contains(QStringLiteral("items=-1 window=\"") + label + QStringLiteral("\" catalog=\"Holiday.plk\"")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("PANEL hidden gen=7 ")));
    // The hidden line carries the last count, 80, although the updates themselves logged nothing.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("items=80 window=\"") + label + QLatin1Char('"')));
    const auto elapsed = [](const QString &line) {
        // Skips the 8 characters of "elapsed=" and reads up to "ms", so "elapsed=52ms" gives 52.
        const qsizetype at = line.indexOf(QStringLiteral("elapsed=")) + 8;
        return line.mid(at, line.indexOf(QStringLiteral("ms"), at) - at).toLongLong();
    };
    EXPECT_GT(elapsed(lines[1]), elapsed(lines[0]));

    // A new showing logs again.
    panel->setOpeningState(opening(QStringLiteral("Holiday.plk"), 1));
    settle();
    // Deleting the panel while it shows must still log the hiding: two lines from before and two
    // from this showing make 4.
    delete panel;
    EXPECT_EQ(log.matching(QStringLiteral("CATALOG-OPEN PANEL")).size(), 4);
}

TEST_F(CatalogOpeningCovers, ThePresenceViewLogsOncePerStayInAWindowAndTakesNoClicks)
{
    LogTail log;
    // Has no title, so the label falls back to "untitled".
    QWidget untitled;
    untitled.resize(300, 200);
    auto *presence = new CatalogOpeningPanelPresenceView(&untitled);
    presence->setState(opening(QStringLiteral("A.plk"), 3));
    untitled.show();
    settle();
    EXPECT_TRUE(presence->shownInWindowTitle()->startsWith(QStringLiteral("untitled#")));
    // Shown again without leaving: nothing new.
    presence->hide();
    presence->show();
    untitled.hide();
    untitled.show();
    settle();
    // The view is there only to notice showing and hiding. With no size and no mouse input it
    // cannot cover anything the user clicks.
    EXPECT_TRUE(presence->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(presence->size(), QSize(0, 0));
    EXPECT_EQ(QApplication::widgetAt(untitled.mapToGlobal(QPoint(0, 0))) == presence, false);
    // Deleted while its window is visible, so the destructor is what ends the last showing.
    delete presence;
    const QStringList lines = log.matching(QStringLiteral("CATALOG-OPEN PANEL"));
    // shown, hidden (hide), shown (show), hidden (window hidden), shown, hidden (destroyed).
    ASSERT_EQ(lines.size(), 6);
    // Lines at even indices are showings and those at odd ones hidings, so no showing begins
    // before the one before it has ended.
    for (int index = 0; index < lines.size(); ++index)
        EXPECT_TRUE(lines[index].contains(index % 2 ? QStringLiteral(" hidden ") : QStringLiteral(" shown ")));
}

TEST_F(CatalogOpeningCovers, ALongNameWrapsOntoTwoCentredLinesAtMost)
{
    auto *panel = new CatalogOpeningPanel(nullptr, &host);
    host.show();
    // Long enough to need more than one line within the card's maximum width.
    panel->setOpeningState(opening(QStringLiteral("A catalog with a very long name that goes on and on about the "
                                                  "summer holiday by the sea and the mountains after it.plk"),
                                   std::nullopt));
    settle();
    const QLabel &title = *panel->titleLabel();
    EXPECT_TRUE(title.wordWrap());
    EXPECT_TRUE(title.alignment() & Qt::AlignHCenter);
    EXPECT_LE(panel->card()->width(), CatalogOpeningPanel::cardMaximumWidth);
    // The two bounds belong together: more than one line proves the wrap, and at most two proves
    // that a long name cannot keep stretching the card.
    EXPECT_GT(title.height(), title.fontMetrics().lineSpacing());
    EXPECT_LE(title.height(), 2 * title.fontMetrics().lineSpacing());
}

TEST(CatalogOpeningPanelLine, NamesFromOutsideCannotBreakTheLine)
{
    // The name holds a line break followed by text that looks like a log line of its own. Written
    // raw, it would be read as a second entry.
    CatalogOpeningState state{3, QStringLiteral("Evil\nCATALOG-OPEN PANEL shown \"x"), QStringLiteral("Sorting"),
                              5, 9, QDateTime::currentDateTime()};
    // The moment passed for the line is 10 ms before the start, so the plain difference would be
    // -10.
    const QString line =
        CatalogOpeningState::panelLogLine(false, state, QStringLiteral("t\r#1"), state.startedAt.addMSecs(-10));
    EXPECT_FALSE(line.contains(QLatin1Char('\n')));
    EXPECT_FALSE(line.contains(QLatin1Char('\r')));
    // Breaks and quotes appear as a backslash and a letter or quote, so each quoted field still
    // ends at its own closing quote.
    EXPECT_TRUE(line.endsWith(QStringLiteral("window=\"t\\r#1\" catalog=\"Evil\\nCATALOG-OPEN PANEL shown \\\"x\"")))
        << line.toStdString();
    // A start in the future counts as no time at all.
    EXPECT_TRUE(line.contains(QStringLiteral(" elapsed=0ms ")));
}

} // namespace
} // namespace pondlark
