// Bulk removals of catalog entries: busy refusal, nothing found, the exact texts, cancel, and a
// confirmed removal of the entries found before the alert even when the alert's nested loop
// changed the catalog or replaced it.
#include "shell/MainWindowItemRemoval.h"

#include "app/items/ItemFixtures.h"
#include "support/RecordingAlertPresenter.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::itemAt;

// Tests the removal commands by handing them a plain struct of session, callbacks and busy flag,
// with no window, and by answering the recorded alert by hand. The callbacks write into the
// fixture's fields, where the tests read the positions, the action name and the status texts. The
// session is the catalog a command started on, and current is the one open when the alert is
// answered. The removal callback records and leaves the items in place, so several commands can
// run on the same catalog.
class MainWindowItemRemovalTests : public ::testing::Test {
protected:
    // Makes a fresh struct per command, so a test can change one field without touching the next
    // call. The session is copied now, while current is read when the callback runs; this lets a
    // test swap the catalog between question and answer. The lambdas hold this and must not
    // outlive the fixture.
    MainWindowItemRemoval removal()
    {
        MainWindowItemRemoval made;
        made.session = session;
        made.currentSession = [this] { return current; };
        made.removeItemsWithUndo = [this](const std::vector<std::size_t> &indexes, const QString &name,
                                          bool undo) {
            removed = indexes;
            actionName = name;
            registersUndo = undo;
            // Reports all the given positions as removed.
            return static_cast<std::int64_t>(indexes.size());
        };
        made.setStatusText = [this](const QString &text) { statusTexts.append(text); };
        return made;
    }

    RecordingAlerts alerts;
    std::shared_ptr<CatalogDocumentSession> session = std::make_shared<CatalogDocumentSession>();
    // Starts as the same object as session, meaning the catalog has not been replaced; it must
    // stay declared after it.
    std::shared_ptr<CatalogDocumentSession> current = session;
    // Empty means the removal callback was not called, which differs from a call with no
    // positions.
    std::optional<std::vector<std::size_t>> removed;
    QString actionName;
    bool registersUndo = false;
    QStringList statusTexts;
};

// The three calls give the three texts in order: busy, a catalog with nothing inside a package,
// and no session at all, which reads like nothing found.
TEST_F(MainWindowItemRemovalTests, RefusesWhileBusyAndReportsNothingFound)
{
    session->setItems({itemAt("/Photos/a.jpg")});
    auto busy = removal();
    busy.isWorking = true;
    removeItemsInsideCatalogPackage(busy);
    removeItemsInsideCatalogPackage(removal());
    auto noSession = removal();
    noSession.session = nullptr;
    removeItemsInsideCatalogPackage(noSession);
    EXPECT_EQ(
        statusTexts,
        (QStringList{
            QStringLiteral(
                "Wait for the current operation to finish before removing items inside the catalog package"),
            QStringLiteral("No items inside a catalog package found"),
            QStringLiteral("No items inside a catalog package found")}));
    EXPECT_TRUE(alerts->shown.empty());
}

TEST_F(MainWindowItemRemovalTests, RemovesThePositionsFoundBeforeTheAlert)
{
    session->setSavedCatalogURL(QUrl::fromLocalFile(QStringLiteral("/Catalogs/Home.plk")));
    // Two of the three paths count: one inside this catalog's own package and one inside another
    // package, whose extension is in capitals.
    session->setItems({itemAt("/Photos/a.jpg"), itemAt("/Catalogs/Home.plk/thumbnails/1.jpg"),
                      itemAt("/Elsewhere/Other.PLK/thumbnails/2.jpg")});
    removeItemsInsideCatalogPackage(removal());
    ASSERT_EQ(alerts->shown.size(), 1u);
    const AlertContent &content = alerts->shown[0].content;
    EXPECT_EQ(content.style, AlertStyle::warning);
    EXPECT_EQ(content.messageText, QStringLiteral("Remove 2 Items Inside the Catalog Package?"));
    EXPECT_EQ(content.buttonTitles,
              (QStringList{QStringLiteral("Remove from Catalog"), QStringLiteral("Cancel")}));

    // An import committed under the alert puts an item in front: the same entries go, at their
    // new positions.
    std::vector<BrowserItem> items = session->items();
    // The copied items keep their ids, so the entries found earlier can still be recognised after
    // the list is set again.
    items.insert(items.begin(), itemAt("/Photos/new.jpg"));
    session->setItems(items);
    alerts->answer(alertFirstButtonReturn);
    // The two entries stood at 1 and 2 when the alert came up; the item put in front moves them to
    // 2 and 3. Using the old numbers would have removed the new neighbour at 1.
    EXPECT_EQ(removed, (std::vector<std::size_t>{2, 3}));
    EXPECT_EQ(actionName, QStringLiteral("Remove Items Inside the Catalog Package"));
    EXPECT_TRUE(registersUndo);
    EXPECT_EQ(statusTexts.back(), QStringLiteral("Removed 2 items inside the catalog package from catalog"));
}

TEST_F(MainWindowItemRemovalTests, CancelOrClosingRemovesNothing)
{
    session->setItems({itemAt("/x/A.plk/t/1.jpg")});
    // The first value is the second button, Cancel; the other is an alert closed without a button.
    for (const int answer : {alertFirstButtonReturn + 1, alertNoButtonReturn}) {
        removeItemsInsideCatalogPackage(removal());
        alerts->answer(answer);
        EXPECT_EQ(statusTexts.back(), QStringLiteral("Remove items inside the catalog package canceled"));
    }
    EXPECT_EQ(removed, std::nullopt);
}

TEST_F(MainWindowItemRemovalTests, ACatalogReplacedUnderTheAlertLosesNothing)
{
    session->setItems({itemAt("/x/A.plk/t/1.jpg")});
    // Nothing is offline, so this one raises no alert; the single alert counted below belongs to
    // the next command.
    removeMissingItems(removal());
    removeItemsInsideCatalogPackage(removal());
    ASSERT_EQ(alerts->shown.size(), 1u);
    auto replacement = std::make_shared<CatalogDocumentSession>();
    // The replacement holds the same entries with the same ids, so only the identity of the
    // session can tell that the catalog changed.
    replacement->setItems(session->items());
    current = replacement;
    // Even the confirming button ends as canceled here, because current is no longer the session
    // the entries were found in.
    alerts->answer(alertFirstButtonReturn);
    EXPECT_EQ(removed, std::nullopt);
    EXPECT_EQ(statusTexts, (QStringList{QStringLiteral("No missing originals found"),
                                        QStringLiteral("Remove items inside the catalog package canceled")}));
}

TEST_F(MainWindowItemRemovalTests, MissingItemsTextsCountOfflineOriginals)
{
    struct Case {
        int offline;
        const char *message;
        const char *result;
    };
    // 1 checks the singular wording and 1234 the plural, with the number written without a
    // thousands separator.
    for (const Case &c : {Case{1, "Remove 1 Missing Item?", "Removed 1 missing item from catalog"},
                          Case{1234, "Remove 1234 Missing Items?", "Removed 1234 missing items from catalog"}}) {
        // The item at position 0 is not offline, so the missing ones start at 1, which the check
        // on the first removed position relies on.
        std::vector<BrowserItem> items{itemAt("/Photos/here.jpg")};
        for (int index = 0; index < c.offline; ++index) {
            BrowserItem item = itemAt(QStringLiteral("/Volumes/Gone/%1.jpg").arg(index));
            item.originalStatus = BrowserItemOriginalStatus::offline;
            items.push_back(item);
        }
        session->setItems(items);
        auto busy = removal();
        // The busy check comes first, even though this catalog does have missing items to ask
        // about.
        busy.isWorking = true;
        removeMissingItems(busy);
        EXPECT_EQ(statusTexts.back(),
                  QStringLiteral("Wait for the current operation to finish before removing missing items"));
        removeMissingItems(removal());
        // Refers into the list of recorded alerts, so it is read before another alert is added.
        // The list grows over both rounds, hence back().
        const AlertContent &content = alerts->shown.back().content;
        EXPECT_EQ(content.messageText, QString::fromUtf8(c.message));
        EXPECT_EQ(content.informativeText, QStringLiteral("This removes only catalog entries whose originals are "
                                                          "offline. Existing original files are not moved."));
        EXPECT_EQ(content.buttonTitles, (QStringList{QStringLiteral("Remove from Catalog"), QStringLiteral("Cancel")}));
        alerts->answer(alertFirstButtonReturn);
        EXPECT_EQ(removed->size(), static_cast<std::size_t>(c.offline));
        EXPECT_EQ(removed->front(), 1u);
        EXPECT_EQ(actionName, QStringLiteral("Remove Missing Items"));
        EXPECT_EQ(statusTexts.back(), QString::fromUtf8(c.result));
        // The recording callback left the items in the session, so the same command finds them
        // again and can now be canceled.
        removeMissingItems(removal());
        alerts->answer(alertFirstButtonReturn + 1);
        EXPECT_EQ(statusTexts.back(), QStringLiteral("Remove missing items canceled"));
    }
}

} // namespace
} // namespace pondlark
