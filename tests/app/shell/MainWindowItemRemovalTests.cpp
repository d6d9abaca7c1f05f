// Removing the records of items inside catalog packages: busy refusal, nothing found, cancel
// and a confirmed removal of the positions found before the alert.
#include "shell/MainWindowItemRemoval.h"

#include "app/browser/ItemFixtures.h"
#include "support/RecordingAlertPresenter.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::itemAt;

class MainWindowItemRemovalTests : public ::testing::Test {
protected:
    MainWindowItemRemoval removal()
    {
        MainWindowItemRemoval made;
        made.session = &session;
        made.removeItemsWithUndo = [this](const std::vector<std::size_t> &indexes, const QString &name,
                                          bool undo) {
            removed = indexes;
            actionName = name;
            registersUndo = undo;
            return static_cast<std::int64_t>(indexes.size());
        };
        made.setStatusText = [this](const QString &text) { statusTexts.append(text); };
        return made;
    }

    RecordingAlerts alerts;
    CatalogDocumentSession session;
    std::optional<std::vector<std::size_t>> removed;
    QString actionName;
    bool registersUndo = false;
    QStringList statusTexts;
};

TEST_F(MainWindowItemRemovalTests, RefusesWhileBusyAndReportsNothingFound)
{
    session.setItems({itemAt("/Photos/a.jpg")});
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
    session.setSavedCatalogURL(QUrl::fromLocalFile(QStringLiteral("/Catalogs/Home.plk")));
    session.setItems({itemAt("/Photos/a.jpg"), itemAt("/Catalogs/Home.plk/thumbnails/1.jpg"),
                      itemAt("/Elsewhere/Other.PLK/thumbnails/2.jpg")});
    removeItemsInsideCatalogPackage(removal());
    ASSERT_EQ(alerts->shown.size(), 1u);
    const AlertContent &content = alerts->shown[0].content;
    EXPECT_EQ(content.style, AlertStyle::warning);
    EXPECT_EQ(content.messageText, QStringLiteral("Remove 2 Items Inside the Catalog Package?"));
    EXPECT_EQ(content.buttonTitles,
              (QStringList{QStringLiteral("Remove from Catalog"), QStringLiteral("Cancel")}));

    // The catalog changing under the alert does not change what the answer removes.
    session.setItems({});
    alerts->answer(alertFirstButtonReturn);
    EXPECT_EQ(removed, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(actionName, QStringLiteral("Remove Items Inside the Catalog Package"));
    EXPECT_TRUE(registersUndo);
    EXPECT_EQ(statusTexts.back(), QStringLiteral("Removed 2 items inside the catalog package from catalog"));
}

TEST_F(MainWindowItemRemovalTests, CancelOrClosingRemovesNothing)
{
    session.setItems({itemAt("/x/A.plk/t/1.jpg")});
    for (const int answer : {alertFirstButtonReturn + 1, alertNoButtonReturn}) {
        removeItemsInsideCatalogPackage(removal());
        alerts->answer(answer);
        EXPECT_EQ(statusTexts.back(), QStringLiteral("Remove items inside the catalog package canceled"));
    }
    EXPECT_EQ(removed, std::nullopt);
}

} // namespace
} // namespace pondlark
