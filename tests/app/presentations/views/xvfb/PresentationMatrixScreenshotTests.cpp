// A screenshot of the matrix editor on a virtual X display: two thousand entries scrolled down,
// with the header strip pinned over the rows that pass beneath it, in both appearances.
#include "app/presentations/views/PresentationEditorTestSupport.h"

#include "appearance/AppPalette.h"
#include "presentations/views/PresentationMatrixGridView.h"
#include "support/Screenshots.h"

#include <QGuiApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

TEST(PresentationMatrixScreenshots, TheHeaderStaysPinnedOverScrolledRows)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    // 2,000 entries in 8 columns of 250 rows.
    std::vector<PresentationBrowserItem> rows = testing::entriesNamed(2000);
    std::vector<BrowserItem> catalog;
    std::vector<SavedSlideshowItem> stored;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].slideshowItem.row = static_cast<std::int64_t>(i / 8);
        rows[i].slideshowItem.column = static_cast<std::int64_t>(i % 8);
        catalog.push_back(rows[i].item);
        stored.push_back(rows[i].slideshowItem);
    }
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        auto loader = std::make_shared<testing::FakeThumbnailLoader>();
        PresentationMatrixEditorView editor(nullptr, loader);
        QPalette colors = editor.palette();
        colors.setColor(QPalette::Window, dark ? QColor(40, 40, 40) : QColor(236, 236, 236));
        editor.setPalette(colors);
        std::unordered_set<Uuid> selected{rows[1000].id()};
        PresentationEditorInputs inputs;
        inputs.kind = ContentChildKind::matrixEditor;
        inputs.rows = &rows;
        inputs.catalogItems = &catalog;
        inputs.catalogItemsRevision = 1;
        inputs.slideshowItems = stored;
        inputs.selectedEntryIDs = &selected;
        inputs.selectedEntryID = rows[1000].id();
        inputs.thumbnailSize = 100;
        testing::RecordedCallbacks recorded;
        editor.resize(760, 520);
        editor.show();
        editor.apply(inputs, recorded.make());
        PresentationMatrixGridView &grid = *editor.grid();
        testing::waitUntilDrawn(editor);
        // Part-way into a row, so that one passes under the strip.
        grid.verticalScrollBar()->setValue(100 * 115 + 60);

        const QImage shot = testing::screenshot(
            editor, QStringLiteral("presentation-matrix-%1-x%2").arg(dark ? "dark" : "light", scale));
        const auto at = [&](QPoint point) {
            return shot.pixelColor(grid.viewport()->mapTo(&editor, point) * shot.devicePixelRatio());
        };
        const QColor panel = AppPalette::panel().resolve(dark);
        // The strip is opaque at the top: the row scrolled beneath it does not show through.
        EXPECT_EQ(at(QPoint(300, 30)).rgb(), panel.rgb());
        const QRect header = grid.headerRectInViewport(0);
        EXPECT_EQ(header.top(), 0) << "pinned";
        EXPECT_NE(at(header.center() - QPoint(30, 0)).rgb(), panel.rgb()) << "the header is drawn";
        EXPECT_EQ(grid.hitAt(QPoint(header.center().x(), 40)).kind,
                  PresentationMatrixGeometry::Hit::Kind::cell);
        EXPECT_EQ(grid.hitAt(header.center()).kind, PresentationMatrixGeometry::Hit::Kind::header);
    }
}

} // namespace
} // namespace pondlark
