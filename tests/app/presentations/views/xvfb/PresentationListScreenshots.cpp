// Screenshots of the presentation list on a virtual X display, in the light and the dark
// appearance (and, in the scaled run, at twice the pixel density): the presenter's mark, the
// selected rows' ground, the placeholder and the divider, read back off the screen.
#include "app/presentations/views/PresentationEditorTestSupport.h"

#include "presentations/views/PresentationListReorderView.h"
#include "presentations/views/PresentationReorderTableView.h"
#include "slideshow/PresenterCurrentSlideBeacon.h"
#include "support/Screenshots.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

QColor at(const QImage &shot, QPoint point)
{
    return shot.pixelColor(point * shot.devicePixelRatio());
}

TEST(PresentationListScreenshots, MarkSelectionAndDividersInBothAppearances)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        auto loader = std::make_shared<testing::FakeThumbnailLoader>();
        PresentationListReorderView editor(nullptr, loader);
        QPalette colors = editor.palette();
        colors.setColor(QPalette::Window, dark ? QColor(40, 40, 40) : QColor(236, 236, 236));
        editor.setPalette(colors);
        auto rows = testing::entriesNamed(12);
        rows[3].item.title =
            QStringLiteral("a very long title & more that is elided at the end of its column.jpg");
        rows[4].item.rating = 4;
        std::unordered_set<Uuid> selected{rows[1].id(), rows[2].id()};
        PresentationEditorInputs inputs;
        inputs.kind = ContentChildKind::listEditor;
        inputs.rows = &rows;
        inputs.selectedEntryIDs = &selected;
        inputs.selectedEntryID = rows[2].id();
        testing::RecordedCallbacks recorded;
        // Inside the scaled run's screen of 800 by 500 points.
        editor.resize(760, 420);
        editor.show();
        editor.apply(inputs, recorded.make());
        PresenterCurrentSlideBeacon::shared().publish(rows[0].item.id, std::nullopt);

        const QImage shot = testing::screenshot(
            editor, QStringLiteral("presentation-list-%1-x%2").arg(dark ? "dark" : "light", scale));
        PresenterCurrentSlideBeacon::shared().publish(std::nullopt, std::nullopt);

        PresentationReorderTableView &table = *editor.tableView();
        const auto row = [&](int index) {
            return table.visualRect(editor.model().index(index))
                .translated(table.viewport()->mapTo(&editor, QPoint(0, 0)));
        };
        // The mark before the first row's thumbnail, in the presenter's orange.
        bool marked = false;
        for (int x = row(0).left() + 10; x < row(0).left() + 21 && !marked; ++x) {
            const QColor color = at(shot, QPoint(x, row(0).center().y()));
            marked = color.red() > 200 && color.blue() < 80;
        }
        EXPECT_TRUE(marked);
        // Selected rows on the well, the others on the canvas, far right where no text runs.
        const QPoint ground(row(1).right() - 6, row(1).top() + 6);
        EXPECT_NEAR(at(shot, ground).redF(), dark ? 0.205 : 0.9, 0.02);
        EXPECT_NEAR(at(shot, QPoint(ground.x(), row(5).top() + 6)).redF(), dark ? 0.075 : 1.0, 0.02);
        // The divider under a row is darker than the light canvas and lighter than the dark one.
        const double divider = at(shot, QPoint(ground.x(), row(5).bottom())).redF();
        if (dark)
            EXPECT_GT(divider, 0.1);
        else
            EXPECT_LT(divider, 0.95);
    }
}

} // namespace
} // namespace pondlark
