// The window commands with logic of their own: a new catalog only in a window that can take it,
// Show Selected with a primary selection alone, the two semantic index confirmations and the
// zoom commands' animation.
#include "window/WindowCommandHandlers.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "preview/MediaImageZoomController.h"
#include "shell/MainWindowControllers.h"
#include "slideshow/PresenterDualDisplaySession.h"
#include "slideshow/SlideshowPresenter.h"
#include "support/RecordingAlertPresenter.h"
#include "window/WindowDocumentCommands.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Gives distinct ids and paths, so items(2) has /p/0.jpg and /p/1.jpg. The count must not be
// negative, as it is converted to an unsigned size.
std::vector<BrowserItem> items(int count)
{
    std::vector<BrowserItem> made(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        made[static_cast<std::size_t>(index)].id = Uuid::random();
        made[static_cast<std::size_t>(index)].fileURL = QUrl::fromLocalFile(QStringLiteral("/p/%1.jpg").arg(index));
    }
    return made;
}

TEST(WindowCommandHandlers, ANewCatalogTakesOnlyAWindowThatHoldsNothing)
{
    MainWindowControllers controllers;
    CatalogDocumentController &document = controllers.document();
    document.session()->setItems(items(2));
    // The id tells one catalog from another: if it is unchanged, the session still holds the
    // catalog it had.
    const Uuid before = document.session()->id();
    EXPECT_FALSE(WindowCommandHandlers::newCatalogInCurrentWindow(document));
    EXPECT_EQ(document.session()->id(), before);
    EXPECT_EQ(document.session()->items().size(), 2u);

    MainWindowControllers empty;
    const Uuid emptyBefore = empty.document().session()->id();
    // The session is asked for again after the command instead of being kept in a variable, so the
    // check holds whether the session is reset or replaced.
    EXPECT_TRUE(WindowCommandHandlers::newCatalogInCurrentWindow(empty.document()));
    // Even an empty window gets a new identity, which tells a newly made catalog from a command
    // that did nothing.
    EXPECT_NE(empty.document().session()->id(), emptyBefore);
    EXPECT_EQ(empty.status().statusText(), QStringLiteral("New catalog"));
}

TEST(WindowCommandHandlers, ShowSelectedTakesAPrimarySelectionAloneAndAsksWithoutOne)
{
    MainWindowControllers controllers;
    const auto made = items(3);
    controllers.document().session()->setItems(made);
    CatalogBrowserModel &browser = controllers.browser();
    // Clears a selection that setting the items may have made, so the command really starts with
    // none.
    browser.selection().selectItem(std::nullopt);
    WindowCommandHandlers::showSelectedItems(browser);
    EXPECT_EQ(controllers.status().statusText(), QStringLiteral("Select items before showing selected items"));
    // The refusal must leave the view as it was. Switching anyway would show an empty window.
    EXPECT_EQ(browser.filters().visibilityMode(), CatalogVisibilityMode::all);

    // The set of selected ids is emptied before the primary selection is set, so the command has
    // to take the primary one into account to have something to show.
    browser.selection().setSelectedItemIDs({});
    browser.selection().setSelectedItemID(made[1].id);
    WindowCommandHandlers::showSelectedItems(browser);
    EXPECT_EQ(browser.filters().visibilityMode(), CatalogVisibilityMode::selected);
    EXPECT_EQ(controllers.status().statusText(), QStringLiteral("Showing selected items"));
    // One of three items is left on display. The size is asserted because front() on an empty list
    // is undefined.
    ASSERT_EQ(browser.displayed().displayedSnapshot().itemIDs.size(), 1u);
    EXPECT_EQ(browser.displayed().displayedSnapshot().itemIDs.front(), made[1].id);
}

TEST(WindowCommandHandlers, BothSemanticIndexConfirmationsAskAndClearOnlyOnTheConfirmButton)
{
    struct Asked {
        QString title, message, button;
    };
    // Two confirmations with two answers each give four runs, and the lists are made anew in each,
    // so the sizes below count one run.
    for (const auto *confirmation :
         {&WindowCommandHandlers::clearSemanticIndexes, &WindowCommandHandlers::rebuildAllSemanticIndexes}) {
        for (const bool confirms : {true, false}) {
            std::vector<Asked> asked;
            std::vector<std::pair<QUrl, bool>> cleared;
            WindowDocumentCommands document;
            // Takes the place of the dialog and answers before it returns, so the outcome can be
            // checked right after the call. A package address means confirmed, and an empty value
            // means cancelled.
            document.confirmClearSemanticIndexes = [&](const QString &title, const QString &message,
                                                       const QString &button, auto answer) {
                asked.push_back({title, message, button});
                answer(confirms ? std::optional<QUrl>(QUrl::fromLocalFile(QStringLiteral("/c/Trips.plk")))
                                : std::nullopt);
            };
            document.clearSemanticIndexes = [&](const QUrl &package, bool rebuild) {
                cleared.emplace_back(package, rebuild);
            };
            WindowCommandHandlers::confirmAndClearSemanticIndexes(document, *confirmation);
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].title, confirmation->title);
            EXPECT_EQ(asked[0].button, confirmation->confirmTitle);
            if (!confirms) {
                EXPECT_TRUE(cleared.empty());
                continue;
            }
            ASSERT_EQ(cleared.size(), 1u);
            EXPECT_EQ(cleared[0].first.toLocalFile(), QStringLiteral("/c/Trips.plk"));
            // The two confirmations share one path and differ in this flag, which has to arrive
            // with the package.
            EXPECT_EQ(cleared[0].second, confirmation->rebuilds);
        }
    }
    // The loop compared the texts with the confirmations themselves, so it could not notice a
    // changed wording. These lines pin the words and the flag.
    EXPECT_EQ(WindowCommandHandlers::clearSemanticIndexes.title, QStringLiteral("Clear semantic indexes?"));
    EXPECT_EQ(WindowCommandHandlers::clearSemanticIndexes.confirmTitle, QStringLiteral("Clear"));
    EXPECT_FALSE(WindowCommandHandlers::clearSemanticIndexes.rebuilds);
    EXPECT_EQ(WindowCommandHandlers::rebuildAllSemanticIndexes.title, QStringLiteral("Rebuild all semantic indexes?"));
    EXPECT_EQ(WindowCommandHandlers::rebuildAllSemanticIndexes.confirmTitle, QStringLiteral("Rebuild"));
    EXPECT_TRUE(WindowCommandHandlers::rebuildAllSemanticIndexes.rebuilds);
}

TEST(WindowCommandHandlers, TheConfirmationRefusesWhileBusyOrUnsavedAndNamesThePackage)
{
    // Declared before the controllers, so it is there to take their alerts for as long as they
    // live.
    RecordingAlerts alerts;
    MainWindowControllers controllers;
    CatalogDocumentController &document = controllers.document();
    const WindowDocumentCommands commands =
        WindowDocumentCommands::forController(document, controllers.maintenance().renames());
    // Collects what the callback receives. A refusal never calls it, so of the five questions
    // below just the last two leave an answer.
    std::vector<std::optional<QUrl>> answers;
    const auto ask = [&] {
        commands.confirmClearSemanticIndexes(QStringLiteral("Clear semantic indexes?"), QStringLiteral("Removes all."),
                                             QStringLiteral("Clear"),
                                             [&](std::optional<QUrl> package) { answers.push_back(package); });
    };
    ask();
    EXPECT_EQ(controllers.status().statusText(), QStringLiteral("No saved catalog package to clear"));
    // There is still no package, yet the message is now the one about waiting, so running work is
    // checked first.
    controllers.status().setIsWorking(true);
    ask();
    EXPECT_EQ(controllers.status().statusText(), QStringLiteral("Wait for the current operation to finish first"));
    controllers.status().setIsWorking(false);
    // A saved catalog that is not a package counts as none: the .json file gets the same message
    // as the unsaved catalog.
    document.session()->setSavedCatalogURL(QUrl::fromLocalFile(QStringLiteral("/c/<b>Trips<b>.json")));
    ask();
    EXPECT_EQ(controllers.status().statusText(), QStringLiteral("No saved catalog package to clear"));
    // The three refusals so far went to the status text without an alert.
    EXPECT_TRUE(alerts->shown.empty());

    // A package name that looks like markup is shown as it is.
    const QUrl package = QUrl::fromLocalFile(QStringLiteral("/c/<b>Trips<b>.plk"));
    document.session()->setSavedCatalogURL(package);
    ask();
    ASSERT_EQ(alerts->shown.size(), 1u);
    // The text is the caller's message followed by the file name without its folder, here
    // <b>Trips<b>.plk, with the markup characters untouched.
    EXPECT_EQ(alerts->shown[0].content.informativeText, QStringLiteral("Removes all. Catalog: <b>Trips<b>.plk."));
    EXPECT_EQ(alerts->shown[0].content.buttonTitles, (QStringList{QStringLiteral("Clear"), QStringLiteral("Cancel")}));
    EXPECT_EQ(alerts->shown[0].content.style, AlertStyle::warning);
    // Buttons count up from the first return value, so one more is Cancel, and the callback gets
    // an empty answer.
    alerts->answer(alertFirstButtonReturn + 1);
    ask();
    alerts->answer(alertFirstButtonReturn);
    EXPECT_EQ(answers, (std::vector<std::optional<QUrl>>{std::nullopt, package}));
}

TEST(WindowCommandHandlers, TheDocumentCommandsReachTheWindowsController)
{
    MainWindowControllers controllers;
    const WindowDocumentCommands commands =
        WindowDocumentCommands::forController(controllers.document(), controllers.maintenance().renames());
    // An empty window: each command answers with its controller's own refusal.
    commands.saveCatalog();
    EXPECT_EQ(controllers.status().statusText(), QStringLiteral("Open or import media before saving"));
    // Save and Save As refuse with the same words. Without clearing the text, the second check
    // would pass on what the first command had left.
    controllers.status().setStatusText(QString());
    commands.saveCatalogAs();
    EXPECT_EQ(controllers.status().statusText(), QStringLiteral("Open or import media before saving"));
    commands.closeCatalog();
    EXPECT_EQ(controllers.status().statusText(), QStringLiteral("No catalog loaded"));
    // The closures that ask about running work can be called in an empty window as well and answer
    // no.
    EXPECT_FALSE(commands.hasSemanticIndexBuild());
    EXPECT_FALSE(commands.hasC2PAVerificationTask());
}

TEST(WindowCommandHandlers, ZoomCommandsPublishInsideTheSharedEaseOutAnimation)
{
    MediaImageZoomController zoom;
    MediaImageZoom start;
    start.isAvailable = true;
    // The image is ten times the view in both directions: 4000 / 400 and 3000 / 300. Scale 1 is
    // the fitted image, so showing it at actual size takes a scale of 10.
    start.viewSize = QSizeF(400, 300);
    start.imagePixelSize = QSizeF(4000, 3000);
    zoom.setZoom(start);
    std::vector<const ZoomCommandAnimation *> during;
    // Notes which animation is in force while the signal is being sent, which is when a view would
    // read it. Asking after the command would be too late.
    QObject::connect(&zoom, &MediaImageZoomController::zoomChanged,
                     [&] { during.push_back(ZoomCommandAnimation::current()); });
    WindowCommandHandlers::zoomMediaImage(zoom, MediaImageZoomCommand::zoomIn);
    ASSERT_EQ(during.size(), 1u);
    // Compared by address: the commands use the shared animation itself and not an equal one.
    EXPECT_EQ(during[0], &ZoomCommandAnimation::shared());
    // One step in from the fitted image multiplies the scale by 1.25.
    EXPECT_DOUBLE_EQ(zoom.zoom().scale, 1.25);
    // The animation ends with the command, so a later change of the zoom from elsewhere is not
    // animated by it.
    EXPECT_EQ(ZoomCommandAnimation::current(), nullptr);
    // Ease-out: past half way at half the time.
    EXPECT_GT(ZoomCommandAnimation::shared().curve().valueForProgress(0.5), 0.5);
    EXPECT_EQ(ZoomCommandAnimation::durationMilliseconds, 120);

    WindowCommandHandlers::zoomMediaImage(zoom, MediaImageZoomCommand::actualSize);
    EXPECT_DOUBLE_EQ(zoom.zoom().scale, 10);
    WindowCommandHandlers::zoomMediaImage(zoom, MediaImageZoomCommand::fit);
    EXPECT_DOUBLE_EQ(zoom.zoom().scale, 1);
    // Zooming out of the fitted image changes nothing, and tells nobody.
    during.clear();
    // The fitted scale of 1 is the lower limit for this command, so the value stays equal and no
    // signal is sent.
    WindowCommandHandlers::zoomMediaImage(zoom, MediaImageZoomCommand::zoomOut);
    EXPECT_TRUE(during.empty());
}

TEST(WindowCommandHandlers, PresenterControlsComeToTheFrontWithoutTakingTheKeys)
{
    SlideshowPresenter presenter;
    // Without a presenter session, or without its panel, nothing happens.
    WindowCommandHandlers::showPresenterControls(presenter);
    // The first call had no session at all. This one has a session whose panel is not set, which
    // is a separate case to get past.
    presenter.dualSession = std::make_shared<PresenterDualDisplaySession>();
    WindowCommandHandlers::showPresenterControls(presenter);

    QWidget window;
    window.show();
    // Makes the window active explicitly, so the check at the end has a known window to compare
    // with.
    QApplication::setActiveWindow(&window);
    QWidget hud(nullptr, Qt::Tool);
    hud.show();
    // Shown after the panel, so there is another tool window for the panel to be raised over.
    QWidget cover(nullptr, Qt::Tool);
    cover.show();
    presenter.dualSession->hud = &hud;
    WindowCommandHandlers::showPresenterControls(presenter);
    // Raising the panel must not activate it: the keys keep going to the window that had them.
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_TRUE(hud.isVisible());
}

} // namespace
} // namespace pondlark
