// Screenshots of the presentation grid on a virtual X display, in the light and the dark
// appearance (and, in the scaled run, at twice the pixel density): the presenter ring with its
// badge, a selection and the placeholders, read back off the screen.
#include "app/presentations/views/PresentationEditorTestSupport.h"

#include "presentations/views/PresentationGridCellDelegate.h"
#include "presentations/views/PresentationGridReorderView.h"
#include "presentations/views/PresentationReorderCollectionView.h"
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

TEST(PresentationGridScreenshots, RingBadgeAndSelectionInBothAppearances)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        auto loader = std::make_shared<testing::FakeThumbnailLoader>();
        PresentationGridReorderView editor(nullptr, loader);
        QPalette colors = editor.palette();
        colors.setColor(QPalette::Window, dark ? QColor(40, 40, 40) : QColor(236, 236, 236));
        editor.setPalette(colors);
        auto rows = testing::entriesNamed(12);
        rows[3].item.title = QStringLiteral("a very long title & more that is elided at the end.jpg");
        std::unordered_set<Uuid> selected{rows[1].id(), rows[2].id()};
        PresentationEditorInputs inputs;
        inputs.rows = &rows;
        inputs.selectedEntryIDs = &selected;
        inputs.selectedEntryID = rows[2].id();
        inputs.thumbnailSize = 140;
        testing::RecordedCallbacks recorded;
        editor.resize(760, 520);
        editor.show();
        editor.apply(inputs, recorded.make());
        PresenterCurrentSlideBeacon::shared().publish(rows[0].item.id, std::nullopt);

        const QImage shot = testing::screenshot(
            editor, QStringLiteral("presentation-grid-%1-x%2").arg(dark ? "dark" : "light", scale));
        PresenterCurrentSlideBeacon::shared().publish(std::nullopt, std::nullopt);

        PresentationReorderCollectionView &grid = *editor.collectionView();
        const int inset = PresentationGridCellDelegate::cellInset;
        const auto cell = [&](int row) {
            const QRect rect =
                grid.visualRect(editor.model().index(row)).adjusted(inset, inset, -inset, -inset);
            return rect.translated(grid.viewport()->mapTo(&editor, QPoint(0, 0)));
        };
        // The ring on the left edge of the first cell, the badge inside its corner.
        const QColor ring = at(shot, QPoint(cell(0).left() + 1, cell(0).center().y()));
        EXPECT_GT(ring.red(), 200);
        EXPECT_LT(ring.blue(), 80);
        const QColor badge = at(shot, cell(0).topLeft() + QPoint(7, 7));
        EXPECT_GT(badge.red(), 200);
        EXPECT_LT(badge.blue(), 80);
        // No ring on the second cell; the selection's accent on its frame instead.
        const QColor unringed = at(shot, QPoint(cell(4).left() + 1, cell(4).center().y()));
        EXPECT_LT(unringed.red() - unringed.blue(), 40);
        // The canvas between cells and the placeholder well, in the appearance's greys.
        const QColor canvas = at(shot, QPoint(cell(4).right() + 4, cell(4).center().y()));
        EXPECT_NEAR(canvas.redF(), dark ? 0.075 : 1.0, 0.02);
        const QColor well = at(shot, cell(4).topLeft() + QPoint(12, 12));
        EXPECT_NEAR(well.redF(), dark ? 0.205 : 0.9, 0.02);
    }
}

} // namespace
} // namespace pondlark
