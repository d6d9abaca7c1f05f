// The catalog window's frame: title, represented file and edited mark follow the session, and the
// close rules name the window's current session and its running save.
#include "window/CatalogWindowChromeHost.h"

#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "shell/MainWindowControllers.h"
#include "support/RecordingDiagnostics.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace pondlark {
namespace {

// A random id makes each item distinct; the title is there only to make it a plausible photo.
BrowserItem anItem()
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = QStringLiteral("a.jpg");
    return item;
}

TEST(CatalogWindowChromeHost, TheFrameFollowsTheSessionAndTheCloseRulesItsSave)
{
    // Exists from the start but is switched on later, so the test can tell that the chrome reports
    // nothing until it is enabled.
    testing::RecordingDiagnostics diagnostics;
    MainWindowControllers controllers;
    CatalogDocumentController &document = controllers.document();
    QWidget window;
    auto coordinator = std::make_shared<CatalogWindowCoordinator>();
    // The constructor already applies the frame and gives the coordinator its session, since the
    // checks that follow run without any event processing.
    CatalogWindowChromeHost host(window, document, *coordinator);

    // A new window.
    EXPECT_EQ(displayedWindowTitle(window), QStringLiteral("Pondlark"));
    EXPECT_TRUE(window.windowFilePath().isEmpty());
    EXPECT_EQ(coordinator->quitSessionID(), document.session()->id());
    EXPECT_TRUE(diagnostics.details(QStringLiteral("render.chrome")).isEmpty()) << "diagnostics are off";

    diagnostics.setEnabled(true);
    // With an item and unsaved changes, the application's name gives way to that of an untitled
    // catalog, and the star marks the changes.
    document.session()->setItems({anItem()});
    document.session()->setHasUnsavedChanges(true);
    // Session changes reach the frame through the event loop, so it has to run before the title is
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(displayedWindowTitle(window), QStringLiteral("Untitled Catalog*"));
    EXPECT_FALSE(diagnostics.details(QStringLiteral("render.chrome")).isEmpty());

    // The title takes just the file name, while the represented file keeps the full path.
    document.session()->setSavedCatalogURL(QUrl::fromLocalFile(QStringLiteral("/Photos/Holiday.plk")));
    document.session()->setHasUnsavedChanges(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(displayedWindowTitle(window), QStringLiteral("Holiday.plk"));
    EXPECT_EQ(window.windowFilePath(), QStringLiteral("/Photos/Holiday.plk"));

    // The session has no unsaved changes at this point, so the busy answer below can come only
    // from the save flag.
    EXPECT_FALSE(coordinator->hasBusyWorkForQuit());
    document.saving().setSavingCatalog(true);
    EXPECT_TRUE(coordinator->hasBusyWorkForQuit()) << "a running save alone keeps the quit waiting";
    document.saving().setSavingCatalog(false);
}

// Qt replaces "[*]" in a window title with the edited mark. A name containing those characters has
// to be escaped, or the star would land in the middle of the name and the brackets would vanish.
TEST(CatalogWindowChromeHost, AMarkInACatalogNameIsShownAsItStands)
{
    MainWindowControllers controllers;
    CatalogDocumentController &document = controllers.document();
    QWidget window;
    auto coordinator = std::make_shared<CatalogWindowCoordinator>();
    // The session is prepared before the host exists, so this checks the title set on
    // construction.
    document.session()->setSavedCatalogURL(QUrl::fromLocalFile(QStringLiteral("/Photos/Best [*] of.plk")));
    document.session()->setHasUnsavedChanges(true);
    CatalogWindowChromeHost host(window, document, *coordinator);
    EXPECT_EQ(displayedWindowTitle(window), QStringLiteral("Best [*] of.plk*"));
}

} // namespace
} // namespace pondlark
