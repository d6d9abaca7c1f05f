// After a change of catalog sets (rename, move, delete, joining and leaving a set, Save Results and
// its undo) a window's derived lists and searches are what a window opened afresh on the same
// catalog shows: the set list is built alone and the sets are searched apart from the items'
// cached texts, and either could drift from a full build.
#include "EditFixture.h"

#include "browser/DerivedItemCaches.h"
#include "records/ItemIDPositions.h"
#include "support/RecordingAlertPresenter.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

namespace pondlark {
namespace {

using testing::EditFixture;

// Waits until the window's derived lists and search texts are built for its catalog as it is.
bool settled(EditFixture &window)
{
    return testing::waitUntil([&] {
        const BrowserSessionItems &items = window.browser().sessionItems();
        return !items.derivedCachesPendingGeneration() && !items.requestedSearchCacheBuildID() &&
               items.derivedItemCaches();
    });
}

std::vector<Uuid> shownFor(EditFixture &window, const QString &query)
{
    window.browser().filters().setSearchQuery(query);
    return window.browser().displayed().displayedSnapshot().itemIDs;
}

// Words in titles, set paths and their parts, a prefix, a whole word (the trailing space), words
// from two fields, a set spelled in another case and a word no item has.
const QStringList queries{QStringLiteral("voyages"),    QStringLiteral("trips"),      QStringLiteral("ital"),
                          QStringLiteral("italy "),     QStringLiteral("TRIPS|italy"), QStringLiteral("keep img_1"),
                          QStringLiteral("img_2 spain"), QStringLiteral("frozen"),     QStringLiteral("élan"),
                          QStringLiteral("nowhere")};

void expectSameAsAFreshWindow(EditFixture &window, const std::string &step)
{
    ASSERT_TRUE(settled(window)) << step;
    EditFixture fresh(0);
    fresh.session().setItems(window.items());
    fresh.session().commitCatalogSetLibrary(window.session().catalogSetLibrary());
    fresh.session().commitCatalogFolderLibrary(window.session().catalogFolderLibrary());
    fresh.browser().noteCatalogChanged();
    ASSERT_TRUE(settled(fresh)) << step;
    // The facets the change left (a renamed set is shown), so that searches compare within them.
    fresh.browser().filters().setActiveSidebarFacet(window.browser().filters().activeSidebarFacet());
    fresh.browser().filters().setExcludedSidebarFacets(window.browser().filters().excludedSidebarFacets());

    EXPECT_EQ(*window.browser().sessionItems().derivedItemCaches(), *fresh.browser().sessionItems().derivedItemCaches())
        << step;
    EXPECT_EQ(window.browser().sessionItems().cachedCatalogSetPaths(), fresh.browser().sessionItems().cachedCatalogSetPaths())
        << step;
    for (const QString &query : queries)
        EXPECT_EQ(shownFor(window, query), shownFor(fresh, query)) << step << ", searching " << query.toStdString();
    window.browser().filters().setSearchQuery({});
}

struct SetChange {
    std::string name;
    std::function<void(EditFixture &, RecordingAlerts &)> run;
};

void PrintTo(const SetChange &change, std::ostream *out)
{
    *out << change.name;
}

class CatalogSetViews : public ::testing::TestWithParam<SetChange> {
protected:
    CatalogSetViews() : window(0)
    {
        const QList<QStringList> sets{{QStringLiteral("Keep"), QStringLiteral("Trips|Italy")},
                                      {QStringLiteral("Trips|Italy")},
                                      {QStringLiteral("Trips"), QStringLiteral("Élan")},
                                      {},
                                      {QStringLiteral("Keep")}};
        std::vector<BrowserItem> items;
        for (qsizetype index = 0; index < sets.size(); ++index) {
            BrowserItem item = testing::itemAt(QStringLiteral("/Photos/IMG_%1.jpg").arg(index));
            item.title = QStringLiteral("IMG_%1.jpg").arg(index);
            item.catalogSets = sets[index];
            for (const QString &set : item.catalogSets)
                item.catalogSetSortIndexes[set] = std::int64_t(index);
            items.push_back(std::move(item));
        }
        items[3].title = QStringLiteral("Trips and more");
        window.session().setItems(std::move(items));
        window.session().commitCatalogSetLibrary(
            {QStringLiteral("Keep"), QStringLiteral("Trips"), QStringLiteral("Trips|Italy"), QStringLiteral("Élan")});
        window.browser().noteCatalogChanged();
    }

    RecordingAlerts alerts;
    EditFixture window;
};

TEST_P(CatalogSetViews, ListsAndSearchesMatchAFullBuild)
{
    ASSERT_TRUE(settled(window));
    // A search made before the change, so that the change meets texts already resolved.
    shownFor(window, QStringLiteral("trips"));
    GetParam().run(window, alerts);
    expectSameAsAFreshWindow(window, GetParam().name);
}

const SetChange changes[] = {
    {"rename",
     [](EditFixture &w, RecordingAlerts &alerts) {
         w.edit().sets().renameCatalogSet(QStringLiteral("Trips"));
         alerts->answer(alertFirstButtonReturn, QStringLiteral("Voyages"));
     }},
    {"rename a nested set",
     [](EditFixture &w, RecordingAlerts &alerts) {
         w.edit().sets().renameCatalogSet(QStringLiteral("Trips|Italy"));
         alerts->answer(alertFirstButtonReturn, QStringLiteral("Roma"));
     }},
    {"move",
     [](EditFixture &w, RecordingAlerts &) {
         ASSERT_TRUE(w.edit().sets().moveCatalogSet(QStringLiteral("Trips|Italy"), QStringLiteral("Keep")));
     }},
    {"delete",
     [](EditFixture &w, RecordingAlerts &alerts) {
         w.edit().sets().deleteCatalogSet(QStringLiteral("Trips"));
         alerts->answer(alertFirstButtonReturn);
     }},
    {"join",
     [](EditFixture &w, RecordingAlerts &) {
         EXPECT_EQ(w.edit().sets().insertItemsIntoCatalogSet(w.idsOf({2, 3}), QStringLiteral("Trips|Spain")),
                   2);
     }},
    {"leave",
     [](EditFixture &w, RecordingAlerts &) {
         EXPECT_EQ(w.edit().sets().removeItemsFromView(w.idsOf({0, 1}), QStringLiteral("Trips|Italy")), 2);
     }},
    {"rename, then join before the lists are built",
     [](EditFixture &w, RecordingAlerts &alerts) {
         w.edit().sets().renameCatalogSet(QStringLiteral("Trips"));
         alerts->answer(alertFirstButtonReturn, QStringLiteral("Voyages"));
         w.edit().sets().insertItemsIntoCatalogSet(w.idsOf({3}), QStringLiteral("Voyages|Italy"));
     }},
    {"save results, undo, redo",
     [](EditFixture &w, RecordingAlerts &) {
         const auto shown = std::make_shared<const DistinctItemIDs>(std::vector<Uuid>{w.item(4).id, w.item(1).id});
         w.edit().smartSets().applySavedResultsSet(QStringLiteral("Frozen|All"), shown,
                                                   {QStringLiteral("Frozen"), QStringLiteral("Frozen|All")},
                                                   true, w.session().id());
         expectSameAsAFreshWindow(w, "saved");
         w.undo.undo();
         expectSameAsAFreshWindow(w, "undone");
         w.undo.redo();
     }},
};

INSTANTIATE_TEST_SUITE_P(Changes, CatalogSetViews, ::testing::ValuesIn(changes),
                         [](const ::testing::TestParamInfo<SetChange> &info) {
                             std::string name;
                             for (const char c : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
} // namespace pondlark
