// Sync Selected end to end in a catalog window: the action bar's button opens the sheet, the
// ticked fields reach the destinations in one undoable step, and a selection changed under an
// open sheet is refused with the notice and the window's status.
#include "app/catalog/CatalogPackageFixture.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogUndoCoordinator.h"
#include "maintenance/views/SelectedMetadataSyncDialog.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowControllers.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <fstream>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::settleBackgroundWork;
using testing::waitUntil;

// Searches all descendants of the given widget and gives null without reporting a failure when
// nothing matches. The sheet is itself a descendant of the window, so tests pass the sheet to keep
// the search to its own controls.
template <class Widget> Widget *withText(QWidget &in, const QString &text)
{
    for (Widget *widget : in.findChildren<Widget *>()) {
        if (widget->text() == text)
            return widget;
    }
    return nullptr;
}

// Runs the real window and its controllers over a small catalog written to a temporary folder, so
// a test checks the stored items and the status line, not a fake's record.
class SyncSelectedWindow : public ::testing::Test {
protected:
    SyncSelectedWindow()
    {
        CatalogDocument document;
        // The three ratings and keyword lists all differ, so a copied value can be told from one
        // left alone. Item 0 supplies 5 with beach and sunset; items 1 and 2 start at 1 with old,
        // and at 2 with no keywords.
        const std::vector<std::pair<std::int64_t, std::vector<std::string>>> values = {
            {5, {"beach", "sunset"}}, {1, {"old"}}, {2, {}}};
        for (std::size_t index = 0; index < values.size(); ++index) {
            CatalogItem item = testing::storedItem("IMG_" + std::to_string(index) + ".jpg");
            item.rating = values[index].first;
            item.keywords = values[index].second;
            document.items.push_back(std::move(item));
        }
        const auto package = directory.path() / "Burst.plk";
        testing::writePackage(package, document);
        window.show();
        document_().opening().openCatalog(QUrl::fromLocalFile(QString::fromStdString(package.string())));
        // The items may arrive after openCatalog() returns, so the fixture waits for all three
        // before any test indexes them.
        EXPECT_TRUE(waitUntil([&] { return document_().session()->items().size() == 3; }));
        settleBackgroundWork();
    }
    // Called while the window member is being built, so the defaults it points to must already
    // exist by then.
    MainWindow::Context windowContext()
    {
        MainWindow::Context context;
        context.defaults = &defaults;
        return context;
    }
    CatalogDocumentController &document_() { return window.controllers().document(); }
    CatalogBrowserModel &browser() { return window.controllers().browser(); }
    // Goes through the current session on each call, so a check after a sync, an undo or a newly
    // opened catalog sees the present items. The index follows the order of the values in the
    // constructor.
    const BrowserItem &item(std::size_t index) { return document_().session()->items()[index]; }
    // The active image becomes the source, so item 0 is copied from and items 1 and 2 are the
    // destinations.
    void selectAllWithFirstActive()
    {
        browser().selection().setSelectedItemIDs({item(0).id, item(1).id, item(2).id});
        browser().selection().setSelectedItemID(item(0).id);
        settleBackgroundWork();
    }
    SelectedMetadataSyncDialog *sheet() { return window.findChild<SelectedMetadataSyncDialog *>(); }
    void openSheet()
    {
        QPushButton *button = withText<QPushButton>(window, QStringLiteral("Sync Selected…"));
        ASSERT_NE(button, nullptr);
        // A click on a disabled button is ignored, so the helper waits until the action bar has
        // enabled it for the selection.
        ASSERT_TRUE(waitUntil([&] { return button->isEnabled(); }));
        button->click();
        ASSERT_NE(sheet(), nullptr);
    }
    QString statusText() { return window.controllers().status().statusText(); }

    // The order of these members matters. The settings file needs its folder, and the window needs
    // the settings. Destruction runs in reverse, so the window goes first, while the settings and
    // both folders still exist.
    testing::TemporaryDirectory directory;
    QTemporaryDir defaultsFolder;
    UserDefaults defaults{defaultsFolder.filePath(QStringLiteral("defaults.ini"))};
    MainWindow window{windowContext()};
};

TEST_F(SyncSelectedWindow, TickedFieldsReachTheDestinationsInOneUndoableStep)
{
    selectAllWithFirstActive();
    openSheet();
    EXPECT_NE(withText<QLabel>(*sheet(), QStringLiteral("Destinations: 2 selected images (source excluded)")), nullptr);
    withText<QCheckBox>(*sheet(), QStringLiteral("Rating"))->setChecked(true);
    withText<QCheckBox>(*sheet(), QStringLiteral("Keywords"))->setChecked(true);
    // Keywords has to be ticked first, since the mode buttons are disabled without it. Replace
    // also makes the result exact: with Add, item 1 would keep old beside the two source keywords.
    withText<QPushButton>(*sheet(), QStringLiteral("Replace"))->click();
    withText<QPushButton>(*sheet(), QStringLiteral("Sync"))->click();
    settleBackgroundWork();

    const QStringList sourceKeywords = {QStringLiteral("beach"), QStringLiteral("sunset")};
    for (const std::size_t destination : {1u, 2u}) {
        EXPECT_EQ(item(destination).rating, 5);
        EXPECT_EQ(item(destination).keywords, sourceKeywords);
    }
    EXPECT_EQ(statusText(), QStringLiteral("Synced selected fields to 2 images"));
    // The closed sheet is deleted through a posted event, which has to be delivered before the
    // lookup can give null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sheet(), nullptr);

    UndoManager *undo = window.controllers().undo().manager();
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Sync Selected"));
    // A single undo must bring back both fields on both destinations: 1 with old, and 2 with an
    // empty list. A separate step per image or per field would leave some of the synced values in
    // place.
    undo->undo();
    settleBackgroundWork();
    EXPECT_EQ(item(1).rating, 1);
    EXPECT_EQ(item(1).keywords, QStringList{QStringLiteral("old")});
    EXPECT_EQ(item(2).rating, 2);
    EXPECT_TRUE(item(2).keywords.isEmpty());
}

TEST_F(SyncSelectedWindow, ASelectionChangedUnderTheSheetIsRefusedVisibly)
{
    selectAllWithFirstActive();
    openSheet();
    withText<QCheckBox>(*sheet(), QStringLiteral("Rating"))->setChecked(true);
    // The sheet was opened for destinations 1 and 2, and now item 2 drops out of the selection.
    // The change goes through the selection model directly, as the sheet is modal to its window.
    browser().selection().setSelectedItemIDs({item(0).id, item(1).id});
    withText<QPushButton>(*sheet(), QStringLiteral("Sync"))->click();
    settleBackgroundWork();

    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(sheet()->isStale());
    const QLabel *notice = withText<QLabel>(
        *sheet(), QStringLiteral("The selection or catalog changed. Cancel and reopen Sync Selected to review the "
                                 "new source and destinations."));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisibleTo(sheet()));
    EXPECT_FALSE(withText<QPushButton>(*sheet(), QStringLiteral("Sync"))->isEnabled());
    // Item 1 is still selected and still a destination, yet it must keep its rating: a refusal
    // covers the whole sync, not just the image that left the selection.
    EXPECT_EQ(item(1).rating, 1);
    EXPECT_EQ(item(2).rating, 2);
    // The status line has its own wording, different from the notice in the sheet, so both are
    // checked.
    EXPECT_EQ(statusText(), QStringLiteral("Selection or catalog changed. Reopen Sync Selected to review again."));
}

// Another catalog opened in the window while the sheet is up: the review belongs to the one
// that went, so nothing is written to either.
TEST_F(SyncSelectedWindow, ACatalogReplacedUnderTheSheetIsRefused)
{
    selectAllWithFirstActive();
    openSheet();
    withText<QCheckBox>(*sheet(), QStringLiteral("Rating"))->setChecked(true);
    const auto other = directory.path() / "Other.json";
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the catalog is opened from it.
    std::ofstream(other) << "{\"items\": []}";
    document_().opening().openCatalog(QUrl::fromLocalFile(QString::fromStdString(other.string())));
    // The new catalog has no items, so the count falling from three to zero shows that it has
    // taken over.
    ASSERT_TRUE(waitUntil([&] { return document_().session()->items().empty(); }));
    // Replacing the catalog must leave the sheet open; the refusal comes when Sync is clicked.
    ASSERT_NE(sheet(), nullptr);
    withText<QPushButton>(*sheet(), QStringLiteral("Sync"))->click();
    // Nothing is waited for after the click, so the refusal and its status text have to be in
    // place by the time click() returns.
    EXPECT_TRUE(sheet()->isStale());
    EXPECT_EQ(statusText(), QStringLiteral("Selection or catalog changed. Reopen Sync Selected to review again."));
}

} // namespace
} // namespace pondlark
