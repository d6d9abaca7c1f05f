// Presentations from the menus of the program on a virtual display of two screens: a linear
// presentation in the grid and the list editor (reordered, undone), a matrix presentation in its
// own editor, and the show played in presenter mode, its audience on the second screen, its
// control panel beside the catalog window, which keeps the keys, and ended from the menu.
#include "presentations/views/PresentationGridReorderView.h"
#include "presentations/views/PresentationListReorderView.h"
#include "presentations/views/PresentationMatrixGridView.h"
#include "slideshow/PresenterDisplay.h"
#include "slideshow/PresenterHUDPanel.h"
#include "slideshow/SlideshowWindow.h"
#include "browser/WindowStatusModel.h"
#include "platform/UserDefaults.h"
#include "support/RecordingAlertPresenter.h"
#include "support/EndToEndProgram.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::newPresentation;
using testing::RunningProgram;
using testing::waitUntil;

// There is one picture per colour, in this order, so picture 3 is the blue one. The expected
// positions out of 4, the four-name orders and the blue pixel read off the audience's screen all
// depend on this list's length and order.
const std::vector<QColor> fourColours = {Qt::red, Qt::darkGreen, Qt::blue, Qt::darkYellow};

// The visible widget of the type inside the window, once one shows.
template <class Widget> Widget *shownInside(QWidget &window)
{
    // The result of the wait is dropped: when nothing of the type shows in time, the caller gets
    // null and has to assert on it before use. When several are visible, the last one in
    // findChildren order is returned.
    Widget *found = nullptr;
    waitUntil([&] {
        found = nullptr;
        for (Widget *each : window.findChildren<Widget *>())
            if (each->isVisible())
                found = each;
        return found != nullptr;
    });
    return found;
}

// The entries an editor draws, first to last.
QStringList rowTexts(const PresentationReorderEditor &editor)
{
    // The texts come from the view's model, not from what is painted, so rows scrolled out of
    // sight count too.
    QStringList rows;
    const QAbstractItemModel *model = editor.itemView()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, 0).data(Qt::DisplayRole).toString();
    return rows;
}

// For example {2, 3, 4, 1} gives picture2.jpg, picture3.jpg, picture4.jpg, picture1.jpg.
QStringList pictureNames(std::initializer_list<int> order)
{
    QStringList names;
    for (const int number : order)
        names << QStringLiteral("picture%1.jpg").arg(number);
    return names;
}

// Each row's text names its picture: the rows in the pictures' order.
bool rowsAre(const PresentationReorderEditor &editor, const QStringList &names)
{
    // The sizes are compared first, which keeps names[index] in range below and makes a
    // half-filled editor a plain mismatch that a caller can poll again. A row only has to contain
    // its picture's name, so it may show other text as well.
    const QStringList rows = rowTexts(editor);
    if (rows.size() != names.size())
        return false;
    for (qsizetype index = 0; index < rows.size(); ++index)
        if (!rows[index].contains(names[index]))
            return false;
    return true;
}

// A fatal failure in SetUp keeps the test body from running, so without an X display of two
// screens these tests fail at once instead of timing out later.
class PresentationsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "xvfb-run with two screens";
        // The remembered display sits in the shared defaults, which outlive a single test.
        // Clearing it here keeps a screen chosen in one test from carrying over into the next.
        PresenterModePreferences(UserDefaults::shared()).setRememberedDisplay(std::nullopt);
    }
};

TEST_F(PresentationsEndToEnd, ALinearPresentationInTheGridAndTheListAndAMatrixInItsOwnEditor)
{
    // Declared before the program, so it is destroyed after it and is there for as long as the
    // program runs.
    RecordingAlerts alerts;
    RunningProgram program;
    program.window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(20, 20, -20, -20));
    program.openCatalogOfPictures(QStringLiteral("Walks"), fourColours);
    newPresentation(program, alerts, QStringLiteral("New Presentation from Selection..."), QStringLiteral("Canal walk"));
    // Creating a presentation leaves the catalog's name at the front of the window title.
    EXPECT_TRUE(program.window->windowTitle().startsWith(QStringLiteral("Walks"))) << program.window->windowTitle().toStdString();
    // The status line says so.
    const QString status = program.statusLine();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Created presentation")) && status.contains(QStringLiteral("Canal walk")))
        << status.toStdString();

    ASSERT_TRUE(program.choose(QStringLiteral("View"), QStringLiteral("Grid")));
    // The editor is looked up by its type, so finding it visible is also the proof that the menu
    // switched the view.
    auto *grid = shownInside<PresentationGridReorderView>(*program.window);
    ASSERT_TRUE(grid);
    // The rows may arrive after the editor shows, hence the wait. The message is built only on
    // failure and lists the rows as they stood when time ran out.
    ASSERT_TRUE(waitUntil([&] { return rowsAre(*grid, pictureNames({1, 2, 3, 4})); })) << rowTexts(*grid).join(u'|').toStdString();
    testing::screenshot(*program.window, QStringLiteral("presentation-grid-editor"));

    ASSERT_TRUE(program.choose(QStringLiteral("View"), QStringLiteral("List")));
    auto *list = shownInside<PresentationListReorderView>(*program.window);
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return rowsAre(*list, pictureNames({1, 2, 3, 4})); })) << rowTexts(*list).join(u'|').toStdString();

    // The first entry clicked and moved to the bottom; Undo puts it back.
    QAbstractItemView *rows = list->itemView();
    // visualRect answers in viewport coordinates, which is why the click below goes to the
    // viewport and not to the view itself.
    const QRect first = rows->visualRect(rows->model()->index(0, 0));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, first.center());
    // The command depends on the clicked row being selected. The lookup can return null, so that
    // is checked before the enabled state.
    ASSERT_TRUE(waitUntil([&] {
        const QAction *move = program.menuItem(QStringLiteral("Presentations"), {QStringLiteral("Move to Bottom")});
        return move && move->isEnabled();
    }));
    ASSERT_TRUE(program.choose(QStringLiteral("Presentations"), QStringLiteral("Move to Bottom")));
    // Entry 1 leaves the front and the others close up: 1, 2, 3, 4 becomes 2, 3, 4, 1.
    ASSERT_TRUE(waitUntil([&] { return rowsAre(*list, pictureNames({2, 3, 4, 1})); })) << rowTexts(*list).join(u'|').toStdString();
    // The undo action is taken directly here, not through a menu, so its state is refreshed first.
    // Triggering a disabled action does nothing.
    program.commands.refreshItems();
    QAction *undo = program.commands.undoAction();
    ASSERT_TRUE(undo && undo->isEnabled());
    undo->trigger();
    // The same list pointer is read after the move and after the undo, so the editor has to
    // survive both.
    ASSERT_TRUE(waitUntil([&] { return rowsAre(*list, pictureNames({1, 2, 3, 4})); })) << rowTexts(*list).join(u'|').toStdString();
    testing::screenshot(*program.window, QStringLiteral("presentation-list-editor"));

    // A matrix presentation opens in the matrix editor, whatever the view.
    newPresentation(program, alerts, QStringLiteral("New Matrix Presentation from Selection..."), QStringLiteral("Grid of four"));
    EXPECT_EQ(alerts->shown.back().content.messageText, QStringLiteral("New Matrix Presentation"));
    auto *matrix = shownInside<PresentationMatrixEditorView>(*program.window);
    ASSERT_TRUE(matrix);
    testing::screenshot(*program.window, QStringLiteral("presentation-matrix-editor"));

    // Both are listed under Open Presentation.
    QAction *open = program.menuItem(QStringLiteral("Presentations"), {QStringLiteral("Open Presentation")});
    ASSERT_TRUE(open && open->menu());
    // The submenu is never popped up, so the signal a menu sends just before showing is sent by
    // hand, for entries that are filled in at that moment.
    Q_EMIT open->menu()->aboutToShow();
    QStringList listed;
    for (const QAction *entry : open->menu()->actions())
        listed << entry->text();
    // The whole list is compared, so an extra entry, or a separator with its empty text, would
    // fail here too.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Canal walk"), QStringLiteral("Grid of four")}));
}

TEST_F(PresentationsEndToEnd, PlayedInPresenterModeTheAudienceFillsTheSecondScreen)
{
    QScreen *first = QGuiApplication::primaryScreen();
    // With exactly two screens, as SetUp requires, the second is whichever one is not primary,
    // regardless of their order in the list.
    QScreen *second = QGuiApplication::screens()[0] == first ? QGuiApplication::screens()[1] : QGuiApplication::screens()[0];
    RecordingAlerts alerts;
    RunningProgram program;
    // The window starts 40 pixels in and leaves 200 free at the right and bottom of the first
    // screen.
    program.window->setGeometry(first->availableGeometry().adjusted(40, 40, -200, -200));
    program.openCatalogOfPictures(QStringLiteral("Walks"), fourColours);
    newPresentation(program, alerts, QStringLiteral("New Presentation from Selection..."), QStringLiteral("Canal walk"));
    // Before a show, its own commands are not offered.
    EXPECT_EQ(program.menuItem(QStringLiteral("Presentations"), {QStringLiteral("End Presentation")}), nullptr);

    // Presentation Options… names both screens; the second one chosen is where the show goes.
    ASSERT_TRUE(program.choose(QStringLiteral("Presentations"), QStringLiteral("Presentation Options...")));
    QWidget *options = testing::windowTitled(QStringLiteral("Presentation Options"));
    ASSERT_TRUE(options);
    EXPECT_TRUE(testing::shownTexts(*options).contains(
        QStringLiteral("With two displays the show fills the chosen display and this window stays as the presenter view.")));
    QComboBox *displays = nullptr;
    int secondEntry = -1;
    QStringList entries;
    for (QComboBox *picker : options->findChildren<QComboBox *>())
        for (int index = 0; index < picker->count(); ++index) {
            entries << picker->itemText(index);
            // Every picker in the dialog is searched for the screen's name, as the entry may carry
            // more text than that. The entries gathered on the way explain a failure.
            if (picker->itemText(index).contains(second->name())) {
                displays = picker;
                secondEntry = index;
            }
        }
    ASSERT_TRUE(displays) << "no entry for " << second->name().toStdString() << " in " << entries.join(u'|').toStdString();
    displays->setCurrentIndex(secondEntry);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand to stand for the click.
    Q_EMIT displays->activated(secondEntry);
    QPushButton *done = testing::widgetReading<QPushButton>(*options, QStringLiteral("Done"));
    ASSERT_TRUE(done);
    done->click();
    ASSERT_TRUE(waitUntil([&] { return !testing::windowTitledNow(QStringLiteral("Presentation Options")); }));

    ASSERT_TRUE(program.choose(QStringLiteral("Presentations"), QStringLiteral("Play Current Presentation")));
    SlideshowWindow *audience = nullptr;
    PresenterHUDPanel *panel = nullptr;
    // Both pointers keep their value between polls, so the two windows may turn up at different
    // times. The wait also needs the audience window exposed, so that its screen and geometry are
    // read once it is really up.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *show = qobject_cast<SlideshowWindow *>(widget); show && show->isVisible())
                audience = show;
            if (auto *hud = qobject_cast<PresenterHUDPanel *>(widget); hud && hud->isVisible())
                panel = hud;
        }
        return audience && panel && audience->windowHandle() && audience->windowHandle()->isExposed();
    })) << "no show on the second screen";
    EXPECT_EQ(audience->screen(), second);
    // This is the full geometry of the screen, not the available part.
    EXPECT_EQ(audience->geometry(), second->geometry());
    EXPECT_TRUE(first->geometry().contains(panel->geometry()));
    EXPECT_TRUE(waitUntil([&] { return panel->positionText() == QStringLiteral("1 / 4"); })) << panel->positionText().toStdString();
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == program.window; }))
        << "the catalog window keeps the keys";
    QAction *end = program.menuItem(QStringLiteral("Presentations"), {QStringLiteral("End Presentation")});
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->isEnabled());

    // The catalog window's arrow keys move the show.
    QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : program.window;
    // Two steps from 1 / 4 lead to 3 / 4.
    QTest::keyClick(keys, Qt::Key_Right);
    QTest::keyClick(keys, Qt::Key_Right);
    EXPECT_TRUE(waitUntil([&] { return panel->positionText() == QStringLiteral("3 / 4"); })) << panel->positionText().toStdString();
    // The audience sees the third picture, blue, once its original is decoded.
    const auto centre = [&] {
        // The pixels are grabbed from the screen, so this is what the display shows and not what
        // the widget would paint if asked.
        const QImage shown = second->grabWindow(audience->winId()).toImage();
        // An invalid colour has blue 0, so a failed grab just fails the condition below and is
        // tried again.
        return shown.isNull() ? QColor() : shown.pixelColor(shown.rect().center());
    };
    // The bounds leave room for inexact picture colours. Pure blue has blue 255 and red 0 and
    // passes, while the red, dark green and dark yellow pictures have no blue and fail.
    EXPECT_TRUE(waitUntil([&] { return centre().blue() > 150 && centre().red() < 100; }))
        << centre().name().toStdString();
    testing::screenshot(*audience, QStringLiteral("presenter-audience-screen"));
    // Window id 0 grabs the entire screen, so the catalog window and the panel are in one picture.
    first->grabWindow(0).toImage().save(qEnvironmentVariable("PONDLARK_SCREENSHOT_DIR", QDir::tempPath()) +
                                        QStringLiteral("/presenter-catalog-screen.png"));

    // Presentations > End Presentation takes both down and the catalog window is active again.
    QPointer<SlideshowWindow> shown(audience);
    QPointer<PresenterHUDPanel> shownPanel(panel);
    ASSERT_TRUE(program.choose(QStringLiteral("Presentations"), QStringLiteral("End Presentation")));
    // A QPointer turns null when its widget is deleted, so the windows may be either hidden or
    // destroyed, and neither case leaves a dangling pointer.
    EXPECT_TRUE(waitUntil([&] { return (!shown || !shown->isVisible()) && (!shownPanel || !shownPanel->isVisible()); }));
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == program.window; }));
    EXPECT_TRUE(waitUntil([&] {
        return program.menuItem(QStringLiteral("Presentations"), {QStringLiteral("End Presentation")}) == nullptr;
    })) << "the menu still offers End Presentation";
}

// Image > Run Presentation shows the selection at once, without saving a presentation; Escape on
// the catalog window, which keeps the keys, ends it.
TEST_F(PresentationsEndToEnd, RunPresentationShowsTheSelectionAndEscapeEndsIt)
{
    RunningProgram program;
    program.window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(40, 40, -200, -200));
    program.openCatalogOfPictures(QStringLiteral("Walks"), fourColours);
    // The show is made from the selection, so all four pictures have to be selected for the panel
    // to read 1 / 4.
    program.selectAll();
    ASSERT_TRUE(program.choose(QStringLiteral("Image"), QStringLiteral("Run Presentation")));
    PresenterHUDPanel *panel = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *hud = qobject_cast<PresenterHUDPanel *>(widget); hud && hud->isVisible())
                panel = hud;
        return panel != nullptr;
    })) << "no show";
    EXPECT_TRUE(waitUntil([&] { return panel->positionText() == QStringLiteral("1 / 4"); })) << panel->positionText().toStdString();
    EXPECT_TRUE(program.document().session()->savedSlideshows().empty());
    // Escape is sent to the focused widget, so the test stops here unless the catalog window is
    // the active one.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == program.window; }));

    QPointer<PresenterHUDPanel> shown(panel);
    QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : program.window;
    QTest::keyClick(keys, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !shown || !shown->isVisible(); }));
    bool audienceLeft = false;
    // This is read once, without a wait: by the time the panel is gone, no audience window may
    // still be visible.
    for (QWidget *widget : QApplication::topLevelWidgets())
        audienceLeft |= qobject_cast<SlideshowWindow *>(widget) && widget->isVisible();
    EXPECT_FALSE(audienceLeft);
    EXPECT_TRUE(waitUntil([&] {
        return program.menuItem(QStringLiteral("Presentations"), {QStringLiteral("End Presentation")}) == nullptr;
    })) << "the menu still offers End Presentation";
}

} // namespace
} // namespace pondlark
