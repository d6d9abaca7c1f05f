// Screenshots of the sidebar on a virtual X display, in the light and the dark palette: section
// headers, indented folders with their disclosures, count badges, folder markers, an excluded and
// an active row, the outline of a drag over a row, and the placeholder while counts are prepared.
#include "app/sidebar/SidebarViewTestSupport.h"

#include "appearance/AppPalette.h"
#include "browser/drag/ItemPasteboardFormats.h"
#include "shell/PondlarkAppearance.h"
#include "support/Screenshots.h"

#include <QHBoxLayout>

namespace pondlark {
namespace {

using namespace testing;

int greyAt(const QImage &image, const QPoint &point)
{
    return qGray(image.pixel(point));
}

int level(const AppPaletteColor &color, bool dark)
{
    return qGray(color.resolve(dark).rgb());
}

// Whether any pixel of the rectangle differs from the background grey by more than the margin.
bool drawsIn(const QImage &image, const QRect &rect, int background, int margin = 40)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (std::abs(qGray(image.pixel(x, y)) - background) > margin)
                return true;
        }
    }
    return false;
}

class SidebarScreenshotTests : public SidebarViewFixture {};

TEST_F(SidebarScreenshotTests, LightAndDark)
{
    for (int n = 0; n < 3; ++n)
        items.push_back(itemAt(QStringLiteral("/p/2024/raw/edits/e%1.jpg").arg(n)));
    items[1].colorLabel = ColorLabel::blue;
    items[2].keywords = {QStringLiteral("Harbour <b>not bold</b>")};
    folderPaths << QStringLiteral("/p/2024/raw/edits");
    selected = {items[0].id, items[1].id, items[2].id};
    for (const bool dark : {false, true}) {
        PondlarkAppearance::apply(dark ? PondlarkAppearanceMode::dark : PondlarkAppearanceMode::light);
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        const int panel = level(AppPalette::panel(), dark);

        QWidget window;
        window.setAutoFillBackground(true);
        QPalette background = window.palette();
        background.setColor(QPalette::Window, AppPalette::panel().resolve(dark));
        window.setPalette(background);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        view = makeView();
        view->setParent(&window);
        row->addWidget(view.get());
        std::unique_ptr<SidebarView> waiting = makeView();
        waiting->setParent(&window);
        row->addWidget(waiting.get(), 0, Qt::AlignTop);
        window.resize(640, 900);
        window.move(0, 0);
        window.show();

        activeFacet = SidebarFacet::withText(SidebarFacet::Kind::folder, QStringLiteral("/p/2024"));
        const int label = [&] {
            open();
            const SidebarRowModel &model = view->rowModel();
            for (int r = 0; r < model.rowCount(); ++r) {
                if (const SidebarFacetRow *facetRow = model.facetRow(r); facetRow && facetRow->colorLabel)
                    return r;
            }
            return -1;
        }();
        ASSERT_GE(label, 0);
        excluded = {SidebarFacet::withText(SidebarFacet::Kind::keyword, QStringLiteral("Sea"))};
        push();
        // The other sidebar waits for counts that never come while this test looks.
        builds.hold();
        push(*waiting);
        ASSERT_EQ(waiting->displayState(), SidebarSectionsDisplayState::preparing);

        // A drag hovering over the second label row.
        QMimeData data;
        data.setData(itemIDsMimeType(), itemIDsPasteboardData({items[0].id}));
        const QRect hovered = view->list()->visualRect(view->rowModel().index(label + 1));
        enterDrag(data, hovered.center());
        ASSERT_TRUE(view->targetedDropFacet());

        const QImage image = screenshot(window, QStringLiteral("sidebar-") + suffix);
        const auto inWindow = [&](const QWidget &widget, const QPoint &point) { return widget.mapTo(&window, point); };
        const QListView &list = *view->list();
        const int active = view->rowModel().rowOfFolder(QStringLiteral("/p/2024"));
        const QRect activeRect = list.visualRect(view->rowModel().index(active));
        EXPECT_NEAR(greyAt(image, inWindow(*list.viewport(), QPoint(2, activeRect.center().y()))),
                    level(AppPalette::well(), dark), 4)
            << suffix.toStdString();
        // A plain row on the panel; the hovered one under the accent's faint fill.
        const QRect plain = list.visualRect(view->rowModel().index(label));
        EXPECT_NEAR(greyAt(image, inWindow(*list.viewport(), QPoint(2, plain.center().y()))), panel, 3);
        EXPECT_GT(std::abs(greyAt(image, inWindow(*list.viewport(), QPoint(2, hovered.top() + 1))) - panel), 4);
        // The outline's left edge, 4 in from the row's side, in the accent colour.
        const QColor outline = image.pixelColor(inWindow(*list.viewport(), QPoint(4, hovered.center().y())));
        EXPECT_GT(outline.hsvSaturation(), 60) << suffix.toStdString();
        // Headers, titles and badges draw on the panel; the placeholder draws its text.
        const QRect header = list.visualRect(view->rowModel().index(0));
        EXPECT_TRUE(drawsIn(image, QRect(inWindow(*list.viewport(), header.topLeft()), header.size()), panel));
        const QRect placeholder = waiting->list()->visualRect(waiting->rowModel().index(0));
        EXPECT_TRUE(drawsIn(image, QRect(inWindow(*waiting->list()->viewport(), placeholder.topLeft()), placeholder.size()),
                            panel));
        builds.release();
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(view->list()->viewport(), &leave);
        waiting.reset();
        view.reset();
        builds.pool.waitForDone();
    }
}

} // namespace
} // namespace pondlark
