// The family review as a new user meets it: a catalog window, its toolbar button, the first
// suggestion accepted, undone from the sheet, then a batch accepted.
#include "app/catalog/CatalogPackageFixture.h"
#include "support/Screenshots.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include "catalog/CatalogDocumentSession.h"
#include "comparison/views/FamilyReviewBatchSheet.h"
#include "comparison/views/FamilyReviewDetailPane.h"
#include "comparison/views/ImageFamilyReviewView.h"
#include "document/CatalogDocumentController.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowControllers.h"
#include "window/MainToolbarRegion.h"
#include "window/PondlarkToolbar.h"
#include "window/ToolbarIconButton.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::waitUntil;

// Matches the exact visible text and returns the first hit, or null when nothing fits. isVisible()
// is true only when the button and its parents up to the window are shown, so the window under
// test has to be on screen before this is called.
QPushButton *buttonTitled(QWidget &root, const QString &title)
{
    for (QPushButton *button : root.findChildren<QPushButton *>()) {
        if (button->text() == title && button->isVisible())
            return button;
    }
    return nullptr;
}

TEST(ImageFamilyReviewViewWindow, ToolbarButtonAcceptUndoAndBatch)
{
    testing::TemporaryDirectory directory;
    QTemporaryDir defaultsFolder;
    UserDefaults defaults{defaultsFolder.filePath(QStringLiteral("defaults.ini"))};
    MainWindow::Context context;
    context.defaults = &defaults;
    MainWindow window{context};

    CatalogDocument catalog;
    // Two pairs share a stem, dawn and dusk, each as a plain name and a prefixed one; notes.txt
    // has no partner. The counts checked below follow from this list: five items, two rows, two
    // decisions.
    for (const char *name : {"dawn.png", "magnific_upscale-abcdefghijkl-dawn.png", "dusk.png",
                             "magnific_upscale-abcdefghijkl-dusk.png", "notes.txt"}) {
        CatalogItem stored = testing::storedItem(name);
        stored.filePath = "/gone/" + std::string(name);
        stored.subtitle = "/gone";
        stored.originalStatus = CatalogOriginalStatus::offline;
        // A child made after its parent.
        stored.filesystemCreatedAt = std::string(name).starts_with("magnific") ? 2 : 1;
        catalog.items.push_back(std::move(stored));
    }
    const auto package = directory.path() / "Families.plk";
    testing::writePackage(package, catalog);
    window.show();
    CatalogDocumentController &document = window.controllers().document();
    document.opening().openCatalog(QUrl::fromLocalFile(QString::fromStdString(package.string())));
    // Opening is waited for, not assumed complete on return; five is the number of names stored
    // above.
    ASSERT_TRUE(waitUntil([&] { return document.session()->items().size() == 5; }));
    testing::settleBackgroundWork();

    auto *toolbar = window.findChild<PondlarkToolbar *>();
    ASSERT_NE(toolbar, nullptr);
    QPushButton *open = toolbar->familyReviewButton();
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(waitUntil([&] { return open->isEnabled(); }));
    open->click();
    // QPointer turns null once the widget is destroyed, which is how the last checks can tell that
    // the review is gone.
    QPointer<ImageFamilyReviewView> review = window.findChild<ImageFamilyReviewView *>();
    ASSERT_TRUE(review);
    ASSERT_TRUE(review->isVisible());
    EXPECT_EQ(review->windowTitle(), QStringLiteral("Image Families & Provenance"));
    // Both conditions matter: the scan must have ended and a row must be selected, since the
    // accept below applies to the current selection.
    ASSERT_TRUE(waitUntil([&] { return !review->model().isScanning() && review->selectedID(); }));
    QCoreApplication::processEvents();
    // One row for each pair, none for notes.txt.
    EXPECT_EQ(review->visibleRows().size(), 2u);

    QPushButton *accept = buttonTitled(*review, QStringLiteral("Accept as My Decision"));
    ASSERT_NE(accept, nullptr);
    accept->click();
    EXPECT_FALSE(review->error());
    ASSERT_TRUE(review->existingDecision());
    EXPECT_TRUE(document.session()->hasUnsavedChanges());
    // Lets queued updates run, so the screenshot and the lookup of the Undo button see the state
    // after the decision.
    QCoreApplication::processEvents();
    const QImage image = testing::screenshot(*review, QStringLiteral("family-review"));
    EXPECT_TRUE(testing::drawsSomething(image));

    QPushButton *undo = buttonTitled(*review, QStringLiteral("Undo"));
    ASSERT_NE(undo, nullptr);
    ASSERT_TRUE(undo->isEnabled());
    undo->click();
    QCoreApplication::processEvents();
    // The first decision has to be gone here, so that the batch starts with both suggestions open
    // again.
    EXPECT_FALSE(review->existingDecision());

    buttonTitled(*review, QStringLiteral("Review Suggested Batch\u2026"))->click();
    QPointer<FamilyReviewBatchSheet> sheet = review->findChild<FamilyReviewBatchSheet *>();
    EXPECT_FALSE(review->error()) << review->error().value_or(QString()).toStdString();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->isVisible());
    buttonTitled(*sheet, QStringLiteral("Accept These as My Decisions"))->click();
    // Deferred deletions are not carried out by a plain processEvents() call from a test that has
    // no event loop running, so they are delivered explicitly. Without this the sheet could still
    // exist and its QPointer would not be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sheet);
    EXPECT_FALSE(review->error());
    int decided = 0;
    // Counts the items that carry a family review in their metadata: one for each pair, so two of
    // the five.
    for (const BrowserItem &item : document.session()->items())
        decided += item.metadata && item.metadata->familyReview ? 1 : 0;
    EXPECT_EQ(decided, 2);

    buttonTitled(*review, QStringLiteral("Done"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(review);
    // Closing the review must also clear the scope held by the toolbar region.
    EXPECT_FALSE(window.findChild<MainToolbarRegion *>()->familyReviewScope());
}

} // namespace
} // namespace pondlark
