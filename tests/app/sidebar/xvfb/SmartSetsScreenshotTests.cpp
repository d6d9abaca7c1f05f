// Screenshots on a virtual X display, light and dark: the Presentations section with an active
// row, a row under a drag and an empty presentation's badge; the smart-sets section with a count,
// an unsupported set and a running availability check; and the progress card over a browser area.
#include "app/sidebar/SidebarViewTestSupport.h"

#include "appearance/AppPalette.h"
#include "browser/drag/ItemPasteboardFormats.h"
#include "shell/PondlarkAppearance.h"
#include "sidebar/SmartResultsProgress.h"
#include "sidebar/SmartSetsSidebarSection.h"
#include "support/Screenshots.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace pondlark {
namespace {

using namespace testing;

// Builds one window that holds the presentations sidebar, the smart-sets section and the progress
// cover, saves a picture of it in each palette, and samples single pixels of that picture.
// Expected greys come from the palette through the same grey conversion as the pixels, so no
// reference image is compared. The palette is applied before the widgets of a pass are built, rows
// are measured after the window is shown, and the drag still hovers when the picture is taken,
// because its outline is sampled.
SavedSlideshow presentationOf(const QString &title, std::optional<QString> group, int entries)
{
    SavedSlideshow presentation;
    presentation.id = Uuid::random();
    presentation.title = title;
    presentation.groupPath = std::move(group);
    // With zero entries the loop adds nothing and the presentation stays empty, which is the case
    // for the empty badge. The ids are random and match none of the fixture's items, so an entry
    // adds to the number and refers to nothing here.
    for (int entry = 0; entry < entries; ++entry)
        presentation.items.push_back(SavedSlideshowItem{Uuid::random(), Uuid::random(), std::nullopt, std::nullopt,
                                                        std::nullopt});
    return presentation;
}

CatalogSmartSet setNamed(const char *name, bool supported = true)
{
    CatalogSmartSet set;
    set.id = Uuid::random();
    set.name = name;
    set.rules = {CatalogSmartSetRule{CatalogSmartSetRule::Rating{CatalogSmartSetComparison::atLeast, 4}}};
    // The version alone makes a set unsupported here; its rules are the same as those of a
    // supported one.
    if (!supported)
        set.version = 2;
    return set;
}

int level(const AppPaletteColor &color, bool dark)
{
    return qGray(color.resolve(dark).rgb());
}

class SmartSetsScreenshotTests : public SidebarViewFixture {};

TEST_F(SmartSetsScreenshotTests, BothSectionsAndTheCoverLightAndDark)
{
    // The markup in the second title lets the picture show whether tags are drawn as plain text.
    // The row is looked up by this same full string later.
    presentations = {presentationOf(QStringLiteral("Rome"), QStringLiteral("Trips/2024"), 12),
                     presentationOf(QStringLiteral("Portfolio <i>draft</i>"), std::nullopt, 0),
                     presentationOf(QStringLiteral("Family"), std::nullopt, 48)};
    activeSlideshow = presentations[2].id;
    // Kept in a variable because its id is needed twice: to make the set active and to find its
    // row at the end.
    const CatalogSmartSet stars = setNamed("Four Stars and Up");
    SmartSetsSectionState smart;
    smart.smartSets = {stars, setNamed("From a newer writer", false), setNamed("Harbour evenings")};
    smart.progress.activeFacet = SidebarFacet::smartCatalogSet(stars.id);
    smart.progress.availabilityProgress = QStringLiteral("Checking originals 1,200 of 5,000");
    smart.evaluationKeyCurrent = true;
    // Appears on the active set's row as "1834 matching items", without a thousands separator,
    // while the progress text above is passed in already formatted.
    smart.membershipCount = 1834;
    smart.lastImport.record({items[0].id, items[1].id}, LastImportMembership::Source::drop(), 1000);
    SmartSetsSectionActions smartActions;
    smartActions.showSmartSet = [](const Uuid &) {};
    smartActions.showLastImport = [] {};
    smartActions.showMissingOriginals = [] {};
    smartActions.availability.stopAvailabilityRefresh = [] {};
    smartActions.beginSmartSetEditing = [](std::optional<CatalogSmartSet>) {};

    for (const bool dark : {false, true}) {
        PondlarkAppearance::apply(dark ? PondlarkAppearanceMode::dark : PondlarkAppearanceMode::light);
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette background = window.palette();
        background.setColor(QPalette::Window, AppPalette::panel().resolve(dark));
        window.setPalette(background);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        auto *column = new QVBoxLayout;
        view = makeView();
        view->setParent(&window);
        view->setMinimumHeight(420);
        column->addWidget(view.get(), 1);
        auto *section = new SmartSetsSidebarSection(&window);
        column->addWidget(section);
        row->addLayout(column);
        // The browser area with the card over it.
        auto *browserArea = new QWidget(&window);
        browserArea->setMinimumWidth(420);
        browserArea->setAutoFillBackground(true);
        QPalette canvas = browserArea->palette();
        canvas.setColor(QPalette::Window, AppPalette::canvas().resolve(dark));
        browserArea->setPalette(canvas);
        row->addWidget(browserArea, 1);
        auto *cover = new SmartResultsProgressCover(browserArea);
        window.resize(760, 900);
        window.move(0, 0);
        window.show();
        // The cover is in no layout, so it gets its size by hand, and after show(), once the
        // layout has sized the browser area.
        cover->resize(browserArea->size());

        open();
        section->show(smart, smartActions);
        SmartResultsProgressState coverState;
        // The cover has a facet of its own, while the section keeps the smart set active; both
        // show the same progress text.
        coverState.activeFacet = SidebarFacet::of(SidebarFacet::Kind::offlineMedia);
        coverState.availabilityProgress = smart.progress.availabilityProgress;
        cover->show(coverState, smartActions.availability);
        ASSERT_TRUE(cover->isVisible());

        QMimeData data;
        data.setData(itemIDsMimeType(), itemIDsPasteboardData({items[0].id}));
        const int hoveredRow = rowTitled(QStringLiteral("Portfolio <i>draft</i>"), SidebarListRowKind::presentation);
        ASSERT_GE(hoveredRow, 0);
        const QRect hovered = view->list()->visualRect(view->rowModel().index(hoveredRow));
        enterDrag(data, hovered.center());
        QDragMoveEvent move(hovered.center(), Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view->list()->viewport(), &move);
        ASSERT_TRUE(view->targetedDropSlideshowID());

        const QImage image = screenshot(window, QStringLiteral("smart-sets-and-presentations-") + suffix);
        const QListView &list = *view->list();
        // Maps through the window because the picture covers all of it. This counts on one image
        // pixel per widget unit.
        const auto at = [&](const QWidget &widget, const QPoint &point) { return image.pixel(widget.mapTo(&window, point)); };
        const int activeRow = rowTitled(QStringLiteral("Family"), SidebarListRowKind::presentation);
        const QRect active = list.visualRect(view->rowModel().index(activeRow));
        EXPECT_NEAR(qGray(at(*list.viewport(), QPoint(2, active.center().y()))), level(AppPalette::well(), dark), 4)
            << suffix.toStdString();
        // Saturation is 0 for any grey, so a value above 60 shows a coloured line without fixing
        // the exact accent.
        EXPECT_GT(QColor(at(*list.viewport(), QPoint(4, hovered.center().y()))).hsvSaturation(), 60)
            << "the drag's outline";
        // The card stands apart from the canvas around it.
        const QPoint cardCentre = cover->card()->geometry().center();
        // Card coordinates serve as browser-area coordinates because the cover is resized here but
        // not moved from the area's origin.
        EXPECT_NE(qGray(at(*browserArea, QPoint(cardCentre.x(), cover->card()->geometry().top() + 4))),
                  qGray(at(*browserArea, QPoint(4, 4))));
        EXPECT_EQ(section->smartSetRow(stars.id)->countText, QStringLiteral("1834 matching items"));

        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(view->list()->viewport(), &leave);
        // The view has two owners, the fixture's pointer and the window as its parent. Deleting it
        // first takes it off the window's child list, so the window does not delete it again.
        view.reset();
    }
}

} // namespace
} // namespace pondlark
