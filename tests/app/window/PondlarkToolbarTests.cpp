// The bar: its two arrangements and where they switch, the items each shows and where, the
// enabling and help texts that follow the inputs, and updates that never rebuild it.
#include "ToolbarTestWindow.h"

#include "appearance/TintedIcon.h"
#include "window/ThumbnailSizeControl.h"
#include "window/ToolbarIconButton.h"
#include "window/ToolbarSearchField.h"
#include "window/ToolbarSortMenu.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QChildEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QHelpEvent>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QToolButton>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Tests the toolbar widget through a test window that holds its inputs and records what it sends
// out. A test changes `window.inputs`, calls `window.update()` to pass them to the bar, and reads
// positions, enabling or help texts from the bar's items. Clicks and keys go the other way and
// arrive as callback names in `window.calls`, where some callbacks also write the new value back
// into the inputs. Resizing the bar switches between the wide and the compact arrangement, which
// replaces the search field but keeps the thumbnail size control. Pointers to the search field
// therefore must not be kept across such a switch.
const QStringList orientationCommands{QStringLiteral("Rotate Left"), QStringLiteral("Rotate Right"),
                                      QStringLiteral("Flip Horizontal"), QStringLiteral("Flip Vertical"),
                                      QStringLiteral("Reset Orientation")};

// An item counts as shown only if the arrangement lists it and it is not hidden. isVisibleTo()
// asks relative to the bar, so the answer does not depend on the window being on screen.
bool shows(const PondlarkToolbar &bar, const QWidget *item)
{
    const auto items = bar.shownItems();
    return std::find(items.begin(), items.end(), item) != items.end() && item->isVisibleTo(&bar);
}

// Wide starts at 1140 inclusive, while the size control needs more than 820. The half points guard
// against whole-number conversion: 1139.5 rounded to 1140 would turn wide, and 820.5 cut to 820
// would lose the control.
TEST(ToolbarArrangement, SwitchesExactlyAtTheWidthsAsFloatingPointValues)
{
    struct Case {
        double width;
        ToolbarArrangementKind kind;
        bool sizeControl;
    };
    for (const Case &c : {Case{1180, ToolbarArrangementKind::wide, true}, Case{1140, ToolbarArrangementKind::wide, true},
                          Case{1139.5, ToolbarArrangementKind::compact, true},
                          Case{1000, ToolbarArrangementKind::compact, true},
                          Case{820.5, ToolbarArrangementKind::compact, true},
                          Case{820, ToolbarArrangementKind::compact, false},
                          Case{0, ToolbarArrangementKind::compact, false}}) {
        const ToolbarArrangement arrangement = ToolbarArrangement::forWidth(c.width);
        EXPECT_EQ(arrangement.kind, c.kind) << c.width;
        EXPECT_EQ(arrangement.showsThumbnailSizeControl, c.sizeControl) << c.width;
    }
}

TEST(PondlarkToolbar, TheWidgetFollowsItsWidthAndStaysOneRow48High)
{
    ToolbarTestWindow window(1140);
    PondlarkToolbar &bar = *window.bar;
    EXPECT_EQ(bar.arrangement().kind, ToolbarArrangementKind::wide);
    EXPECT_TRUE(shows(bar, bar.iconButton(QStringLiteral("Import"))));
    EXPECT_TRUE(shows(bar, bar.familyReviewButton()));
    EXPECT_FALSE(bar.actionsMenuButton()->isVisibleTo(&bar));

    // The checks follow each resize without any event processing between them, so the bar has to
    // rearrange itself during the resize.
    bar.resize(1139, 48);
    EXPECT_EQ(bar.arrangement().kind, ToolbarArrangementKind::compact);
    EXPECT_TRUE(shows(bar, bar.actionsMenuButton()));
    EXPECT_TRUE(shows(bar, bar.thumbnailSizeControl()));
    // These commands leave the compact bar and are reached through the actions menu. Relinking and
    // the presentation stay on the bar although the menu has them too.
    for (const QString &hidden : QStringList{QStringLiteral("Import"), QStringLiteral("Open iView Catalog"),
                                             QStringLiteral("Save Catalog")} + orientationCommands)
        EXPECT_FALSE(bar.iconButton(hidden)->isVisibleTo(&bar)) << hidden.toStdString();
    EXPECT_FALSE(bar.familyReviewButton()->isVisibleTo(&bar));
    EXPECT_TRUE(shows(bar, bar.iconButton(QStringLiteral("Relink Original Folder"))));
    EXPECT_TRUE(shows(bar, bar.iconButton(QStringLiteral("Run Presentation"))));

    bar.resize(821, 48);
    EXPECT_TRUE(shows(bar, bar.thumbnailSizeControl()));
    bar.resize(820, 48);
    EXPECT_FALSE(bar.thumbnailSizeControl()->isVisibleTo(&bar));

    // Too narrow for its items: cut off at the trailing edge, never taller and never wider.
    bar.resize(400, 48);
    EXPECT_EQ(bar.height(), 48);
    EXPECT_EQ(bar.width(), 400);
    // A minimum width of 0 lets a layout make the bar narrower than its items need.
    EXPECT_EQ(bar.minimumSizeHint().width(), 0);
    // The last item is still laid out, past the bar's edge, and not squeezed or moved to a second
    // row.
    EXPECT_GT(bar.iconButton(QStringLiteral("inspector"))->x(), 400);
    // Every item is centred vertically by its own height: a 28-point button sits at y = 10, the
    // 20-point separator at y = 14.
    for (QWidget *item : bar.shownItems())
        EXPECT_EQ(item->y(), (48 - item->height()) / 2);
}

// The wide bar has room to spare at 1400 points, and all of it must end up in the one flexible
// space, with fixed gaps everywhere else.
TEST(PondlarkToolbar, ItemsSit8ApartInside16PointInsetsWithTheSpareWidthInTheMiddle)
{
    ToolbarTestWindow window(1400);
    PondlarkToolbar &bar = *window.bar;
    const auto items = bar.shownItems();
    ASSERT_EQ(items.size(), 23u); // 24 slots of the wide bar, less the working indicator.
    EXPECT_EQ(items.front(), bar.iconButton(QStringLiteral("sidebar")));
    EXPECT_EQ(items.front()->x(), 16);
    EXPECT_EQ(items.back(), bar.iconButton(QStringLiteral("inspector")));
    // QRect::right() is the last pixel inside the rectangle, so the edge lies one further. Here it
    // must be 1400 - 16 = 1384.
    EXPECT_EQ(items.back()->geometry().right() + 1, 1400 - 16);
    EXPECT_EQ(items[6], bar.searchField());
    EXPECT_EQ(items[7], bar.viewModeSwitch());
    // Starts at 1 because each item is compared with the one before it; the first item's position
    // is checked above.
    for (std::size_t index = 1; index < items.size(); ++index) {
        if (index == 7)
            continue; // the flexible space lies between the search field and the view mode switch
        EXPECT_EQ(items[index]->x(), items[index - 1]->geometry().right() + 1 + 8) << index;
    }
    // Fixed sizes keep the spare width out of the controls. If one of them stretched, the flexible
    // space would shrink while the gaps checked above still held.
    EXPECT_EQ(bar.viewModeSwitch()->width(), 160);
    EXPECT_EQ(bar.sortMenu()->size(), QSize(62, 28));
    EXPECT_EQ(bar.thumbnailSizeControl()->size(), QSize(156, 28));
    EXPECT_EQ(bar.searchField()->size(), QSize(240, 28));
    EXPECT_EQ(bar.iconButton(QStringLiteral("Import"))->size(), QSize(28, 28));
}

TEST(PondlarkToolbar, TheCompactBarKeepsItsOrderWithAnEightPointMinimumSpace)
{
    ToolbarInputs inputs;
    // The indicator takes a place only while work is running, so it is switched on to have every
    // compact item in the list.
    inputs.isWorking = true;
    ToolbarTestWindow window(1000, inputs);
    PondlarkToolbar &bar = *window.bar;
    // The null entry holds the separator's place: the loop skips it, and its size of 1 × 20 is
    // checked afterwards instead.
    const std::vector<QWidget *> expected{bar.iconButton(QStringLiteral("sidebar")),
                                          bar.actionsMenuButton(),
                                          nullptr, // the separator
                                          bar.searchField(),
                                          bar.viewModeSwitch(),
                                          bar.compareButton(),
                                          bar.sortMenu(),
                                          bar.thumbnailSizeControl(),
                                          bar.workingIndicator(),
                                          bar.iconButton(QStringLiteral("Relink Original Folder")),
                                          bar.iconButton(QStringLiteral("Run Presentation")),
                                          bar.iconButton(QStringLiteral("inspector"))};
    const auto items = bar.shownItems();
    // The sizes must match before the loop, which uses one index for both lists.
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (expected[index]) {
            EXPECT_EQ(items[index], expected[index]) << index;
        }
    }
    EXPECT_EQ(items[2]->size(), QSize(1, 20));

    // Without room the flexible space keeps its 8 points, and 8 more on each side.
    bar.resize(700, 48);
    // The gap is 24 points: the normal 8 after the search field, the flexible space's minimum of
    // 8, and the normal 8 before the view mode switch.
    EXPECT_EQ(bar.viewModeSwitch()->x(), bar.searchField()->geometry().right() + 1 + 8 + 8 + 8);
}

TEST(PondlarkToolbar, TheSearchFieldOnTheBarSubmitsThroughTheWindowsCallbacks)
{
    ToolbarTestWindow window;
    ToolbarSearchField *field = window.bar->searchField();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("kestrel"));
    // Typing changes only the field's draft. Nothing is sent to the window until Return.
    EXPECT_TRUE(window.calls.isEmpty());
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    // The order matters: the query is set before the submission is reported, so a handler of the
    // submission finds the new query in place.
    EXPECT_EQ(window.calls, (QStringList{QStringLiteral("setSearchQuery:kestrel"), QStringLiteral("onSearchSubmitted")}));
    // The callback wrote the query into the inputs itself; no update() has run yet.
    EXPECT_EQ(window.inputs.searchQuery, QStringLiteral("kestrel"));
    EXPECT_EQ(field->submission().committed, QStringLiteral("kestrel"));
    // The window clears the search itself and raises its revision.
    window.inputs.searchQuery.clear();
    ++window.inputs.searchQueryAssignmentRevision;
    window.update();
    EXPECT_EQ(field->lineEdit()->text(), QString());
}

TEST(PondlarkToolbar, TheWorkingIndicatorReadsWorkingWithoutATextAndLeavesNoGapWhenOff)
{
    for (const ToolbarArrangementKind kind : {ToolbarArrangementKind::wide, ToolbarArrangementKind::compact}) {
        ToolbarTestWindow window(kind == ToolbarArrangementKind::wide ? 1300 : 1000);
        PondlarkToolbar &bar = *window.bar;
        QWidget *relink = bar.iconButton(QStringLiteral("Relink Original Folder"));
        // Measured before the indicator first appears, to compare with the position after it has
        // gone again.
        const int relinkWithoutIndicator = relink->x();
        EXPECT_FALSE(bar.workingIndicator()->isVisibleTo(&bar));

        window.inputs.isWorking = true;
        window.update();
        ASSERT_TRUE(shows(bar, bar.workingIndicator()));
        // isWorking is on while the progress text is still empty, so the fallback word is used.
        EXPECT_EQ(bar.workingIndicator()->toolTip(), QStringLiteral("Working"));
        EXPECT_EQ(bar.workingIndicator()->size(), QSize(28, 28));
        EXPECT_EQ(relink->x(), bar.workingIndicator()->geometry().right() + 1 + 8);
        window.inputs.workProgressText = QStringLiteral("Importing 3 of 40");
        window.update();
        EXPECT_EQ(bar.workingIndicator()->toolTip(), QStringLiteral("Importing 3 of 40"));

        // The progress text stays set here. The indicator must go by isWorking alone and not stay
        // because a text is left.
        window.inputs.isWorking = false;
        window.update();
        EXPECT_FALSE(bar.workingIndicator()->isVisibleTo(&bar));
        // A leftover slot or a doubled gap would show as a different position.
        EXPECT_EQ(relink->x(), relinkWithoutIndicator);
    }
}

// Qt tooltips render text that looks like markup as rich text, so a file name with angle brackets
// could lose characters or be formatted. plainHelpText() leaves ordinary text as it is and turns
// the rest into markup that reads back as the original characters.
TEST(PondlarkToolbar, AProgressTextShowsAsPlainText)
{
    EXPECT_EQ(plainHelpText(QStringLiteral("Importing 3 of 40")), QStringLiteral("Importing 3 of 40"));
    const QString shown = plainHelpText(QStringLiteral("<b>IMG_1.JPG</b> & more"));
    // Rendering the result as HTML tests what a reader would see, without fixing the exact
    // escaping.
    QTextDocument document;
    document.setHtml(shown);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("<b>IMG_1.JPG</b> & more"));

    ToolbarInputs inputs;
    inputs.isWorking = true;
    inputs.workProgressText = QStringLiteral("<img src=x>Reading");
    ToolbarTestWindow window(1300, inputs);
    QWidget *indicator = window.bar->workingIndicator();
    // The property keeps the raw text. The conversion takes place only when the tooltip is shown.
    EXPECT_EQ(indicator->toolTip(), QStringLiteral("<img src=x>Reading"));
    QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), indicator->mapToGlobal(QPoint(4, 4)));
    // sendEvent() delivers the event at once, so the tooltip's text can be read on the next line
    // without hovering or waiting.
    QCoreApplication::sendEvent(indicator, &help);
    EXPECT_EQ(QToolTip::text(), plainHelpText(QStringLiteral("<img src=x>Reading")));
    // The tooltip belongs to the whole application and would otherwise stay open for the following
    // tests.
    QToolTip::hideText();
}

TEST(PondlarkToolbar, RotatingOffDisablesExactlyTheFiveOrientationItemsOnTheBarAndInTheMenu)
{
    ToolbarInputs inputs;
    inputs.canSaveCatalog = true;
    inputs.canReviewFamilies = true;
    inputs.canRotateSelected = true;
    inputs.canRunPresentation = true;
    inputs.canRelinkOriginals = true;
    ToolbarTestWindow window(1300, inputs);
    PondlarkToolbar &bar = *window.bar;
    // Reads the menu afresh at each call, so the same lambda serves before and after the update.
    // Separators are left out because they are actions as well.
    const auto enabledEntries = [&bar] {
        QStringList titles;
        for (QAction *entry : bar.actionsMenu()->actions())
            if (!entry->isSeparator() && entry->isEnabled())
                titles << entry->text();
        return titles;
    };
    // Six general commands and the five orientation commands.
    EXPECT_EQ(enabledEntries().size(), 11);

    window.inputs.canRotateSelected = false;
    window.update();
    // Goes through all the icon buttons, including those that must stay enabled, so disabling one
    // too many fails as well.
    for (const QString &name : QStringList{QStringLiteral("sidebar"), QStringLiteral("Import"),
                                           QStringLiteral("Open iView Catalog"), QStringLiteral("Save Catalog"),
                                           QStringLiteral("Relink Original Folder"), QStringLiteral("Run Presentation"),
                                           QStringLiteral("inspector")} + orientationCommands)
        EXPECT_EQ(bar.iconButton(name)->isEnabled(), !orientationCommands.contains(name)) << name.toStdString();
    EXPECT_EQ(enabledEntries(), (QStringList{QStringLiteral("Import"), QStringLiteral("Open iView Catalog"),
                                             QStringLiteral("Save Catalog"),
                                             QStringLiteral("Review Image Families and Provenance"),
                                             QStringLiteral("Run Presentation"),
                                             QStringLiteral("Relink Original Folder")}));

    // A disabled command ignores clicks, on the bar and in the menu.
    QTest::mouseClick(bar.iconButton(QStringLiteral("Rotate Left")), Qt::LeftButton);
    window.inputs.canSaveCatalog = false;
    window.update();
    QTest::mouseClick(bar.iconButton(QStringLiteral("Save Catalog")), Qt::LeftButton);
    for (QAction *entry : bar.actionsMenu()->actions())
        if (entry->text() == QStringLiteral("Save Catalog")) {
            EXPECT_FALSE(entry->isEnabled());
            // trigger() stands in for choosing the entry, without opening the menu. A disabled
            // action must not pass it on.
            entry->trigger();
        }
    // Nothing cleared the list during this test, so this covers both clicks, the menu entry and
    // the updates: passing new inputs to the bar must not call back either.
    EXPECT_TRUE(window.calls.isEmpty()) << window.calls.join(u',').toStdString();
}

TEST(PondlarkToolbar, EveryCommandGoesOutThroughItsCallback)
{
    ToolbarInputs inputs;
    inputs.canSaveCatalog = true;
    inputs.canRotateSelected = true;
    inputs.canCompare = true;
    inputs.canReviewFamilies = true;
    inputs.canRunPresentation = true;
    inputs.canRelinkOriginals = true;
    // At 1300 points the bar is wide, so all the commands have a button there that can be clicked.
    ToolbarTestWindow window(1300, inputs);
    PondlarkToolbar &bar = *window.bar;
    // "sidebar" and "inspector" are fixed lookup names. Their help texts change with the state and
    // would not serve as keys.
    const std::vector<std::pair<QString, QString>> buttons{
        {QStringLiteral("sidebar"), QStringLiteral("onToggleSidebar")},
        {QStringLiteral("Import"), QStringLiteral("onImportImages")},
        {QStringLiteral("Open iView Catalog"), QStringLiteral("onOpenIViewCatalog")},
        {QStringLiteral("Save Catalog"), QStringLiteral("onSaveCatalog")},
        {QStringLiteral("Relink Original Folder"), QStringLiteral("onRelinkOriginals")},
        {QStringLiteral("Rotate Left"), QStringLiteral("onRotateLeft")},
        {QStringLiteral("Rotate Right"), QStringLiteral("onRotateRight")},
        {QStringLiteral("Flip Horizontal"), QStringLiteral("onFlipHorizontal")},
        {QStringLiteral("Flip Vertical"), QStringLiteral("onFlipVertical")},
        {QStringLiteral("Reset Orientation"), QStringLiteral("onResetOrientation")},
        {QStringLiteral("Run Presentation"), QStringLiteral("onRunSlideshow")},
        {QStringLiteral("inspector"), QStringLiteral("onToggleMetadata")},
    };
    for (const auto &[name, callback] : buttons) {
        // Cleared for each button, so the comparison proves exactly one callback per click.
        window.calls.clear();
        QTest::mouseClick(bar.iconButton(name), Qt::LeftButton);
        EXPECT_EQ(window.calls, QStringList{callback}) << name.toStdString();
    }
    window.calls.clear();
    // These two have accessors of their own and are not part of the icon button list above.
    QTest::mouseClick(bar.compareButton(), Qt::LeftButton);
    QTest::mouseClick(bar.familyReviewButton(), Qt::LeftButton);
    EXPECT_EQ(window.calls, (QStringList{QStringLiteral("onCompare"), QStringLiteral("onReviewFamilies")}));

    window.calls.clear();
    // The entries work although the wide bar hides the menu's button: the menu exists in both
    // arrangements. The expected list also fixes the entries' order, with no entry for comparing
    // or for the two panel toggles.
    for (QAction *entry : bar.actionsMenu()->actions())
        if (!entry->isSeparator())
            entry->trigger();
    EXPECT_EQ(window.calls,
              (QStringList{QStringLiteral("onImportImages"), QStringLiteral("onOpenIViewCatalog"),
                           QStringLiteral("onSaveCatalog"), QStringLiteral("onReviewFamilies"),
                           QStringLiteral("onRunSlideshow"), QStringLiteral("onRelinkOriginals"),
                           QStringLiteral("onRotateLeft"), QStringLiteral("onRotateRight"),
                           QStringLiteral("onFlipHorizontal"), QStringLiteral("onFlipVertical"),
                           QStringLiteral("onResetOrientation")}));
    EXPECT_EQ(bar.actionsMenuButton()->toolTip(), QStringLiteral("Actions"));
    // With InstantPopup a press opens the menu directly, and the button has no action of its own
    // to run.
    EXPECT_EQ(bar.actionsMenuButton()->popupMode(), QToolButton::InstantPopup);
}

TEST(PondlarkToolbar, TheTogglesChangeOnlyTheirHelpText)
{
    ToolbarTestWindow window;
    PondlarkToolbar &bar = *window.bar;
    ToolbarIconButton *sidebar = bar.iconButton(QStringLiteral("sidebar"));
    ToolbarIconButton *inspector = bar.iconButton(QStringLiteral("inspector"));
    // An icon's cache key changes when its contents are replaced, so equal keys after the update
    // show that the icon was left alone.
    const qint64 sidebarIcon = sidebar->icon().cacheKey();
    const qint64 inspectorIcon = inspector->icon().cacheKey();
    EXPECT_EQ(sidebar->toolTip(), QStringLiteral("Show Navigation Sidebar"));
    EXPECT_EQ(inspector->toolTip(), QStringLiteral("Show Metadata Inspector"));
    window.inputs.isSidebarVisible = true;
    window.inputs.isMetadataVisible = true;
    window.update();
    EXPECT_EQ(sidebar->toolTip(), QStringLiteral("Hide Navigation Sidebar"));
    EXPECT_EQ(inspector->toolTip(), QStringLiteral("Hide Metadata Inspector"));
    EXPECT_EQ(sidebar->icon().cacheKey(), sidebarIcon);
    EXPECT_EQ(inspector->icon().cacheKey(), inspectorIcon);
    EXPECT_EQ(sidebar->symbolName(), QStringLiteral("sidebar.left"));
    EXPECT_EQ(inspector->symbolName(), QStringLiteral("sidebar.right"));
    // No input allows or forbids the toggles; they stay enabled even though these inputs grant no
    // command.
    EXPECT_TRUE(sidebar->isEnabled());
    EXPECT_TRUE(inspector->isEnabled());
}

TEST(PondlarkToolbar, TheViewModeSwitchIsOneExclusiveGroupThatWritesTheMode)
{
    ToolbarTestWindow window;
    PondlarkToolbar &bar = *window.bar;
    QButtonGroup *group = bar.viewModeGroup();
    EXPECT_TRUE(group->exclusive());
    // The calls below use the returned buttons directly, and button() gives null for an id that is
    // not in the group.
    ASSERT_EQ(group->buttons().size(), 3);
    // The group's ids are the numeric values of BrowserViewMode, so ids and modes convert by a
    // cast. A button added with another id would write the wrong mode.
    EXPECT_EQ(group->checkedId(), static_cast<int>(BrowserViewMode::thumbnails));
    EXPECT_EQ(group->button(static_cast<int>(BrowserViewMode::list))->text(), QStringLiteral("List"));
    EXPECT_EQ(group->button(static_cast<int>(BrowserViewMode::thumbnails))->text(), QStringLiteral("Grid"));
    EXPECT_EQ(group->button(static_cast<int>(BrowserViewMode::media))->text(), QStringLiteral("Media"));
    EXPECT_EQ(bar.viewModeSwitch()->toolTip(), QStringLiteral("View Mode"));

    QTest::mouseClick(group->button(static_cast<int>(BrowserViewMode::media)), Qt::LeftButton);
    // The 2 is the numeric value of BrowserViewMode::media.
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("setViewMode:2")});
    EXPECT_EQ(window.inputs.viewMode, BrowserViewMode::media);
    // The other direction: a mode set by the window moves the checked button.
    window.inputs.viewMode = BrowserViewMode::list;
    window.update();
    EXPECT_EQ(group->checkedId(), static_cast<int>(BrowserViewMode::list));
}

// Counts the widgets made anywhere in the process while it lives.
struct WidgetCreationCounter : QObject {
    int created = 0;
    // A filter on the application object sees events before their receivers do, whichever object
    // they are for.
    WidgetCreationCounter() { qApp->installEventFilter(this); }
    ~WidgetCreationCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // ChildAdded can arrive while the child is still being constructed, so only its widget
        // flag is asked and nothing of its own class. A widget counts when it joins a parent,
        // which includes being moved to another one.
        if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent *>(event)->child()->isWidgetType())
            ++created;
        // Returning true would swallow the event and disturb the widgets being observed.
        return false;
    }
};

TEST(PondlarkToolbar, UpdatesSetPropertiesWithoutMakingWidgets)
{
    ToolbarTestWindow window(1000);
    PondlarkToolbar &bar = *window.bar;
    ToolbarSearchField *field = bar.searchField();
    // Created after the window, so that building the bar is not counted.
    WidgetCreationCounter counter;
    // The flags change at different rhythms, so working and rotating meet in all four
    // combinations. The sort keys run from 0 to 19 and the sizes from 120 to 500.
    for (int round = 0; round < 20; ++round) {
        window.inputs.isWorking = round % 2 == 0;
        window.inputs.canRotateSelected = round % 3 == 0;
        window.inputs.sortKey = static_cast<BrowserSortKey>(round % 25);
        window.inputs.sortAscending = round % 2 == 1;
        window.inputs.thumbnailSize = 120 + 20 * round;
        window.inputs.searchQuery = QStringLiteral("query %1").arg(round);
        // The revision rises along with the query, as for any query the window sets itself.
        window.inputs.searchQueryAssignmentRevision = round;
        window.update();
    }
    EXPECT_EQ(counter.created, 0);
    // The width stays at 1000, so no arrangement switch may replace the field.
    EXPECT_EQ(bar.searchField(), field);
    EXPECT_EQ(field->lineEdit()->text(), QStringLiteral("query 19"));
}

TEST(PondlarkToolbar, SwitchingArrangementKeepsTheDraggedSizeAndReplacesTheSearchField)
{
    ToolbarInputs inputs;
    inputs.searchQuery = QStringLiteral("harbour");
    inputs.thumbnailSize = 200;
    ToolbarTestWindow window(1300, inputs);
    PondlarkToolbar &bar = *window.bar;
    QSlider *slider = bar.thumbnailSizeControl()->slider();
    // Holding the slider down imitates a drag in progress: the position becomes a draft and is not
    // yet reported to the window.
    slider->setSliderDown(true);
    slider->setSliderPosition(360);
    ASSERT_EQ(bar.thumbnailSizeControl()->draftThumbnailSize(), 360);

    // A QPointer turns null when the field is deleted, which a plain pointer could not show.
    QPointer<ToolbarSearchField> wideField = bar.searchField();
    QTest::keyClicks(wideField->lineEdit(), QStringLiteral(" at dusk"));
    EXPECT_EQ(wideField->submission().draft, QStringLiteral("harbour at dusk"));

    bar.resize(1000, 48);
    // Checked right after the resize, without processing events: the old field must already be
    // deleted and not merely hidden.
    EXPECT_TRUE(wideField.isNull());
    ASSERT_NE(bar.searchField(), nullptr);
    // The new field starts from the window's query. The typed but unsubmitted " at dusk" is
    // dropped with the old field.
    EXPECT_EQ(bar.searchField()->lineEdit()->text(), QStringLiteral("harbour"));
    // The switch reports the focus as lost, exactly once, because the field that could have held
    // it is gone.
    EXPECT_EQ(window.focusReports, std::vector<bool>{false});
    EXPECT_EQ(bar.thumbnailSizeControl()->draftThumbnailSize(), 360);
    EXPECT_TRUE(window.reportedSizes.empty());

    // The slider is still the object from before the switch. Releasing it reports the final size
    // once, without the positions in between.
    slider->setSliderDown(false);
    EXPECT_EQ(window.reportedSizes, std::vector<qint64>{360});
    // Resizing within one arrangement keeps its field.
    ToolbarSearchField *compactField = bar.searchField();
    // 1100 is still below 1140, so the bar stays compact.
    bar.resize(1100, 48);
    EXPECT_EQ(bar.searchField(), compactField);
}

TEST(PondlarkToolbar, ItsSymbolsAreFoundAndTinted)
{
    for (const char *symbol : {"sidebar.left", "folder.badge.plus", "externaldrive", "square.and.arrow.down", "link",
                               "rotate.left", "rotate.right", "arrow.left.and.right", "arrow.up.and.down",
                               "arrow.counterclockwise", "play.rectangle", "sidebar.right", "minus.magnifyingglass",
                               "plus.magnifyingglass", "magnifyingglass", "arrow.up.arrow.down", "arrow.up",
                               "arrow.down", "ellipsis.circle", "xmark.circle.fill", "list.bullet",
                               "square.grid.3x3", "rectangle", "rectangle.split.2x1",
                               "point.3.connected.trianglepath.dotted"})
        EXPECT_TRUE(TintedIcon::exists(QString::fromLatin1(symbol))) << symbol;
    EXPECT_FALSE(TintedIcon::exists(QStringLiteral("no.such.symbol")));
    // An unknown symbol gives a null icon and no placeholder.
    EXPECT_TRUE(TintedIcon::make(QStringLiteral("no.such.symbol"), 16, Qt::red).isNull());

    const QColor enabled(200, 10, 10);
    const QColor disabled(10, 10, 200);
    const QIcon icon = TintedIcon::make(QStringLiteral("rectangle"), 16, enabled, disabled);
    // Collects the colours of fully opaque pixels only. Smoothed edges are partly transparent, and
    // their stored colour can be off by rounding.
    const auto opaqueColors = [](const QImage &image) {
        QSet<QRgb> colors;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    colors.insert(image.pixel(x, y) | 0xff000000u);
        return colors;
    };
    // Comparing with a set of one colour also fails when nothing opaque was drawn, so an empty
    // pixmap does not pass.
    EXPECT_EQ(opaqueColors(icon.pixmap(16, 16, QIcon::Normal).toImage()), QSet<QRgb>{enabled.rgb()});
    EXPECT_EQ(opaqueColors(icon.pixmap(16, 16, QIcon::Disabled).toImage()), QSet<QRgb>{disabled.rgb()});
}

} // namespace
} // namespace pondlark
