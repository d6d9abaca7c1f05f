// The Presentations section of the sidebar: what it lists and in which order, its header's
// commands and collapse, the row's play button, click, menu, drop and hover, and a presentation
// that another window removed while its menu was open.
#include "app/sidebar/SidebarViewTestSupport.h"

#include "appearance/AppPalette.h"
#include "browser/drag/ItemPasteboardFormats.h"

#include <QAction>
#include <QMenu>

namespace pondlark {
namespace {

using namespace testing;

// Ids are random, so two presentations with the same title remain distinct. The entries name
// random items too, not those of the fixture.
SavedSlideshow presentationOf(const QString &title, std::optional<QString> groupPath = std::nullopt,
                              SavedSlideshowLayout layout = SavedSlideshowLayout::linear, int entries = 0)
{
    SavedSlideshow presentation;
    presentation.id = Uuid::random();
    presentation.title = title;
    presentation.groupPath = std::move(groupPath);
    presentation.layout = layout;
    for (int entry = 0; entry < entries; ++entry) {
        SavedSlideshowItem item;
        item.id = Uuid::random();
        item.itemID = Uuid::random();
        presentation.items.push_back(item);
    }
    return presentation;
}

// Separators become "-", so that one list comparison covers the titles, their order and the
// grouping.
QStringList menuTitles(const QMenu &menu)
{
    QStringList titles;
    for (const QAction *action : menu.actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

// A test fills in the state, such as presentations, selected or payload, and calls open(). Later
// changes reach the view at push(). Between steps takeLog() hands back the callbacks run since it
// was last asked, so each expectation also shows that nothing else ran.
class SidebarPresentationsTests : public SidebarViewFixture {
protected:
    // Reads the titles from the row model, which is what the list shows, and passes over headers,
    // the empty row and the rows of other sections.
    QStringList listedTitles() const
    {
        QStringList titles;
        const SidebarRowModel &model = view->rowModel();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.listRow(row).kind == SidebarListRowKind::presentation)
                titles << model.data(model.index(row), Qt::DisplayRole).toString();
        }
        return titles;
    }
    // The kind is part of the lookup, so a row of another section with the same title is not taken
    // by mistake.
    int presentationRow(const QString &title) const { return rowTitled(title, SidebarListRowKind::presentation); }
    int header() const { return rowTitled(QStringLiteral("Presentations"), SidebarListRowKind::presentationsHeader); }
    // Asks the delegate for the button's place within the row's current rectangle, so a click
    // still hits it if the layout changes.
    QPoint playPoint(int row) const
    {
        return view->rowDelegate().parts(view->rowModel(), row, rowRect(row)).play.center();
    }
};

TEST_F(SidebarPresentationsTests, TheEmptySectionShowsItsRowAndCollapsingLeavesTheHeader)
{
    open();
    const SidebarRowModel &model = view->rowModel();
    // With the header at 0, row 1 is the section's first content, which the checks below rely on.
    ASSERT_EQ(header(), 0) << "the section comes first";
    EXPECT_EQ(model.listRow(1).kind, SidebarListRowKind::noPresentations);
    EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole).toString(), QStringLiteral("No Presentations"));
    EXPECT_FALSE(view->menuForRow(1)) << "the empty row has no menu";
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, rowRect(1).center());
    EXPECT_TRUE(takeLog().empty()) << "and no action";

    click(header(), SidebarRowPart::headerToggle);
    // The test set no payload, so dateFinder was already collapsed by the fixture. Collapsing adds
    // to the stored list and does not replace it.
    EXPECT_EQ(takeLog(), std::vector<QString>{QStringLiteral("setCollapsedSectionsPayload dateFinder,slideshows")});
    // Once the section is collapsed, its empty row is gone and row 1 belongs to whatever comes
    // next.
    EXPECT_NE(model.listRow(1).kind, SidebarListRowKind::noPresentations);
    EXPECT_EQ(model.data(model.index(0), Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Collapsed section"));
}

TEST_F(SidebarPresentationsTests, NewPresentationOpensTheSectionAndTheSelectionChoosesTheCommand)
{
    payload = QStringLiteral("dateFinder,slideshows");
    open();
    ASSERT_TRUE(view->collapsedSections().contains(SidebarFacetSectionID::slideshows));

    // The menu's two items leave the section as it is.
    std::unique_ptr<QMenu> options = view->presentationOptionsMenu();
    EXPECT_EQ(menuTitles(*options), (QStringList{QStringLiteral("From Selection..."), QStringLiteral("From Visible Items...")}));
    // Triggering the actions directly runs their callbacks without showing the menu.
    options->actions().at(0)->trigger();
    options->actions().at(1)->trigger();
    EXPECT_EQ(takeLog(), (std::vector<QString>{QStringLiteral("onCreateSlideshowFromSelection"),
                                               QStringLiteral("onCreateSlideshowFromVisibleItems")}));
    EXPECT_TRUE(view->collapsedSections().contains(SidebarFacetSectionID::slideshows));

    click(header(), SidebarRowPart::headerPlus);
    // The order matters: the section is opened and the setting written first, then the command
    // runs. With nothing selected, the command is the one for the visible items. Just slideshows
    // leaves the list; dateFinder stays collapsed.
    EXPECT_EQ(takeLog(), (std::vector<QString>{QStringLiteral("setCollapsedSectionsPayload dateFinder"),
                                               QStringLiteral("onCreateSlideshowFromVisibleItems")}));
    EXPECT_FALSE(view->collapsedSections().contains(SidebarFacetSectionID::slideshows));
    EXPECT_EQ(view->rowModel().listRow(1).kind, SidebarListRowKind::noPresentations);

    // The view learns of the selection at push(). From then on the same command creates from the
    // selection.
    selected = {items[0].id};
    push();
    view->newPresentation();
    EXPECT_EQ(takeLog(), std::vector<QString>{QStringLiteral("onCreateSlideshowFromSelection")})
        << "an open section writes no setting";
}

// The group path is split at its slashes, trimmed and freed of blank parts, so " Trips / /2024 "
// with Rome reads Trips/2024/Rome. A group of blanks or a lone slash counts as none, and a blank
// title becomes Untitled Presentation. Sorting uses the full text, which puts Rome under T,
// ignores case, and compares numbers as numbers: 2, 3, 10.
TEST_F(SidebarPresentationsTests, RowsAreNormalisedAndInNaturalOrderOfTheirQualifiedTitles)
{
    presentations = {
        presentationOf(QStringLiteral("Presentation 10")),
        presentationOf(QStringLiteral("Rome"), QStringLiteral(" Trips / /2024 ")),
        presentationOf(QStringLiteral("Presentation 2")),
        presentationOf(QStringLiteral("  ")),
        presentationOf(QStringLiteral("presentation 3"), QStringLiteral(" / ")),
        presentationOf(QStringLiteral("Alpha"), QStringLiteral("   ")),
        presentationOf(QStringLiteral("Presentation 2")),
    };
    // Copied before the view opens, so the comparison further down can show that normalising did
    // not alter the stored record.
    const SavedSlideshow storedRome = presentations[1];
    open();
    EXPECT_EQ(listedTitles(),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("Presentation 2"), QStringLiteral("Presentation 2"),
                           QStringLiteral("presentation 3"), QStringLiteral("Presentation 10"),
                           QStringLiteral("Trips/2024/Rome"), QStringLiteral("Untitled Presentation")}));
    // Equal titles keep the session's order; the stored records stay as they were.
    EXPECT_EQ(view->displayedPresentations()[1].id, presentations[2].id);
    // The two titled Presentation 2 were handed over at positions 2 and 6 and take places 1 and 2
    // after Alpha. Their ids tell them apart where the titles cannot.
    EXPECT_EQ(view->displayedPresentations()[2].id, presentations[6].id);
    EXPECT_EQ(presentations[1], storedRome);

    // A retitle elsewhere shows at the next hand-over.
    presentations[0].title = QStringLiteral("Presentation 1");
    push();
    // Presentation 1 sorts after Alpha and before both titled Presentation 2, hence place 1.
    EXPECT_EQ(listedTitles().at(1), QStringLiteral("Presentation 1"));
}

TEST_F(SidebarPresentationsTests, TheRowPlaysSelectsAndOffersItsMenuInOrder)
{
    presentations = {presentationOf(QStringLiteral("Linear")),
                     presentationOf(QStringLiteral("Matrix"), std::nullopt, SavedSlideshowLayout::matrix, 3)};
    open();
    const QString linear = shortID(presentations[0].id);
    const QString matrix = shortID(presentations[1].id);
    const int linearRow = presentationRow(QStringLiteral("Linear"));
    const int matrixRow = presentationRow(QStringLiteral("Matrix"));
    ASSERT_GE(linearRow, 0);

    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, playPoint(linearRow));
    click(matrixRow);
    // One entry for each click: the play button plays without also selecting the row, and a click
    // elsewhere on the row selects without playing.
    EXPECT_EQ(takeLog(), (std::vector<QString>{QStringLiteral("onPlaySlideshow ") + linear,
                                               QStringLiteral("onSelectSlideshow ") + matrix}));
    EXPECT_EQ(view->rowDelegate().toolTip(view->rowModel(), linearRow, SidebarRowPart::play),
              QStringLiteral("Play Presentation"));

    // The third entry depends on the row's layout; a linear presentation offers the change to
    // matrix.
    const QStringList expected{
        QStringLiteral("Play"), QStringLiteral("Duplicate Presentation"), QStringLiteral("Convert to Matrix Presentation"),
        QStringLiteral("-"), QStringLiteral("Replace Items from Selection"), QStringLiteral("Replace Items from Visible Items"),
        QStringLiteral("-"), QStringLiteral("Rename..."), QStringLiteral("Set Group Path..."),
        QStringLiteral("Create Catalog Set from Presentation..."), QStringLiteral("Export\u2026"),
        QStringLiteral("Copy Order as Text"), QStringLiteral("Export Order List\u2026"),
        QStringLiteral("Export as PowerPoint\u2026"), QStringLiteral("-"), QStringLiteral("Remove Presentation...")};
    std::unique_ptr<QMenu> menu = view->menuForRow(linearRow);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menuTitles(*menu), expected);
    // Runs parallel to the expected titles, index by index, with an empty text where the menu has
    // a separator. An entry added to the menu needs its place in both lists.
    const std::vector<QString> callbacks{
        "onPlaySlideshow", "onDuplicateSlideshow", "onConvertSlideshowLayout", "", "onReplaceSlideshowWithSelection",
        "onReplaceSlideshowWithVisibleItems", "", "onRenameSlideshow", "onSetSlideshowGroupPath",
        "onCreateCatalogSetFromSlideshow", "onExportSlideshowCatalog", "onCopySlideshowOrderAsText",
        "onExportSlideshowOrderList", "onExportSlideshowAsPowerPoint", "", "onRemoveSlideshow"};
    for (int index = 0; index < menu->actions().size(); ++index) {
        QAction *action = menu->actions().at(index);
        if (action->isSeparator())
            continue;
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
        action->trigger();
        // Converting is the one command that also passes a layout, namely the one to change to.
        const QString suffix = callbacks[static_cast<std::size_t>(index)] == QStringLiteral("onConvertSlideshowLayout")
                                   ? QStringLiteral(" matrix")
                                   : QString();
        EXPECT_EQ(takeLog(), std::vector<QString>{callbacks[static_cast<std::size_t>(index)] + QLatin1Char(' ') + linear + suffix});
    }

    // The third entry names the opposite layout, so a matrix row offers linear and passes linear
    // on.
    std::unique_ptr<QMenu> matrixMenu = view->menuForRow(matrixRow);
    EXPECT_EQ(matrixMenu->actions().at(2)->text(), QStringLiteral("Convert to Linear Presentation"));
    matrixMenu->actions().at(2)->trigger();
    EXPECT_EQ(takeLog(), std::vector<QString>{QStringLiteral("onConvertSlideshowLayout ") + matrix + QStringLiteral(" linear")});
}

TEST_F(SidebarPresentationsTests, APresentationRemovedWhileItsMenuIsOpenRunsNothing)
{
    presentations = {presentationOf(QStringLiteral("Going")), presentationOf(QStringLiteral("Staying"))};
    open();
    // The menu is built while the presentation still exists and is kept past its removal. Its
    // actions must therefore look the presentation up again when triggered, and do nothing if it
    // is gone.
    std::unique_ptr<QMenu> menu = view->menuForRow(presentationRow(QStringLiteral("Going")));
    ASSERT_TRUE(menu);
    presentations.erase(presentations.begin());
    push();
    for (QAction *action : menu->actions())
        action->trigger();
    EXPECT_TRUE(takeLog().empty());

    // The one that stays converts by the layout it has now, not the one its menu was built with.
    std::unique_ptr<QMenu> staying = view->menuForRow(presentationRow(QStringLiteral("Staying")));
    presentations[0].layout = SavedSlideshowLayout::matrix;
    push();
    // The menu was built for a linear presentation, so this entry offered matrix. By now the
    // layout is matrix, and the callback receives linear. Deciding when the menu is built would
    // ask for the layout it already has.
    staying->actions().at(2)->trigger();
    EXPECT_EQ(takeLog(),
              std::vector<QString>{QStringLiteral("onConvertSlideshowLayout ") + shortID(presentations[0].id) + QStringLiteral(" linear")});
}

TEST_F(SidebarPresentationsTests, DropsAppendItemsAndTheHoverFollowsTheRows)
{
    presentations = {presentationOf(QStringLiteral("One")), presentationOf(QStringLiteral("Two"), std::nullopt,
                                                                           SavedSlideshowLayout::linear, 0)};
    // Set before open(), so the view starts with Two as the active row.
    activeSlideshow = presentations[1].id;
    open();
    const int one = presentationRow(QStringLiteral("One"));
    const int two = presentationRow(QStringLiteral("Two"));
    const SidebarRowModel &model = view->rowModel();
    EXPECT_FALSE(model.look(one).active);
    EXPECT_TRUE(model.look(two).active);

    QMimeData data;
    // The same data serves the drop and the later drag, and it has to outlive the events that
    // point to it.
    data.setData(itemIDsMimeType(), itemIDsPasteboardData({items[0].id, items[1].id}));
    EXPECT_TRUE(drop(one, data));
    // The drop goes to the row under it, not to the active one, and both items arrive in a single
    // call.
    EXPECT_EQ(takeLog(), std::vector<QString>{QStringLiteral("onAddItemIDsToSlideshow 2 items ") + shortID(presentations[0].id)});
    EXPECT_FALSE(view->targetedDropSlideshowID()) << "a drop clears the hover";

    // Over the active row the drop look wins; leaving a row another took over keeps that one.
    enterDrag(data, rowRect(two).center());
    // The move is sent straight to the viewport after the drag has entered, so no real drag loop
    // is needed.
    QDragMoveEvent move(rowRect(two).center(), Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->list()->viewport(), &move);
    EXPECT_EQ(view->targetedDropSlideshowID(), presentations[1].id);
    EXPECT_TRUE(model.look(two).dropTargeted);
    view->setPresentationDropTargeted(true, presentations[0].id);
    // Leaving counts only for the row that is the target at the time. The first presentation has
    // taken over, so the second one's late leave changes nothing; the first one's own leave then
    // clears the target. Clearing without comparing ids would lose the highlight when a leave
    // arrives after the next enter.
    view->setPresentationDropTargeted(false, presentations[1].id);
    EXPECT_EQ(view->targetedDropSlideshowID(), presentations[0].id);
    view->setPresentationDropTargeted(false, presentations[0].id);
    EXPECT_FALSE(view->targetedDropSlideshowID());
}

TEST_F(SidebarPresentationsTests, TheActiveRowAndTheDropTargetAreDrawnInTheirColours)
{
    presentations = {presentationOf(QStringLiteral("Quiet")), presentationOf(QStringLiteral("Open"))};
    activeSlideshow = presentations[1].id;
    open();
    const QPalette palette = view->list()->viewport()->palette();
    // Renders afresh at each call, so it sees the state of that moment. The sample lies three
    // pixels in from the row's left edge at mid-height, where the row's fill shows. The image has
    // the viewport's size at a scale of one, so row coordinates serve as pixel coordinates.
    const auto pixelAt = [&](int row) {
        const QRect rect = rowRect(row);
        QImage image(view->list()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels until it is filled.
        image.fill(Qt::transparent);
        view->list()->viewport()->render(&image);
        return image.pixelColor(rect.left() + 3, rect.center().y());
    };
    const int quiet = presentationRow(QStringLiteral("Quiet"));
    const int active = presentationRow(QStringLiteral("Open"));
    // The palette colour is resolved against the viewport's own palette, the one the row is drawn
    // with. Comparing rgb() leaves alpha out.
    EXPECT_EQ(pixelAt(active).rgb(), AppPalette::well().resolve(palette).rgb());
    EXPECT_NE(pixelAt(quiet).rgb(), AppPalette::well().resolve(palette).rgb());
    // The active row is chosen as the target on purpose: both looks now apply to one row, and the
    // pixel shows which is drawn on top.
    view->setPresentationDropTargeted(true, presentations[1].id);
    EXPECT_NE(pixelAt(active).rgb(), AppPalette::well().resolve(palette).rgb()) << "the accent fill over the active one";
    // A presentation without entries still has its badge.
    EXPECT_FALSE(view->rowDelegate().parts(view->rowModel(), quiet, rowRect(quiet)).badge.isEmpty());
}

} // namespace
} // namespace pondlark
