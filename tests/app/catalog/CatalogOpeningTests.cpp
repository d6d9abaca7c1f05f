// The open-request gate's reasons, the tracker's ranked phases and log line, the preparation and
// the order in which an opened session is filled.
#include "catalog/CatalogDocumentSession.h"
#include "catalog/CatalogOpenRequestGate.h"
#include "catalog/CatalogOpeningTracker.h"
#include "document/CatalogOpenPreparation.h"

#include <gtest/gtest.h>

#include <functional>

namespace pondlark {
namespace {

using Context = CatalogOpenRequestGate::Context;

TEST(CatalogOpenRequestGateTests, EveryReasonInItsOrder)
{
    const QUrl catalog = QUrl::fromLocalFile("/c/A.plk");
    // The base context is clean and not saving. Each case changes copies of it, so a reason can
    // come only from the named change.
    const Context base{Uuid::random(), catalog, 4, 9, 2, false, false};
    const struct {
        const char *name;
        bool isReload;
        std::function<void(Context &source, Context &current)> change;
        std::optional<QString> reason;
        // The reason and the verdict are separate expectations because they can differ: in "was
        // saving" the source context was saving and the current one is not, which yields no reason
        // although the ticket is not current.
        bool isCurrent;
    } cases[] = {
        {"unchanged", false, [](Context &, Context &) {}, std::nullopt, true},
        {"session", false, [](Context &, Context &c) { c.sessionID = Uuid::random(); }, "session-changed",
         false},
        {"url", false, [](Context &, Context &c) { c.catalogURL.reset(); }, "source-url-changed", false},
        {"edit", false, [](Context &, Context &c) { ++c.changeRevision; }, "change-revision", false},
        {"items", false, [](Context &, Context &c) { ++c.itemsRevision; }, "items-revision", false},
        {"save", false, [](Context &, Context &c) { ++c.saveGeneration; }, "save-generation", false},
        {"dirty", true, [](Context &, Context &c) { c.hasUnsavedChanges = true; }, "dirty-state", false},
        {"saving", false, [](Context &s, Context &c) { s.isSaving = c.isSaving = true; }, "saving", false},
        {"was saving", false, [](Context &s, Context &) { s.isSaving = true; }, std::nullopt, false},
        {"reload", true, [](Context &, Context &) {}, std::nullopt, true},
        {"reload dirty", true,
         [](Context &s, Context &c) { s.hasUnsavedChanges = c.hasUnsavedChanges = true; }, "reload-dirty",
         false},
        {"reload elsewhere", true,
         [](Context &s, Context &c) { s.catalogURL = c.catalogURL = QUrl::fromLocalFile("/c/B.plk"); },
         "reload-url", false},
    };
    for (const auto &c : cases) {
        // Both sides start equal. Cases that change both, such as "reload dirty", reach the checks
        // on the state itself, since a difference between the two would be reported first under
        // another reason, as "dirty" shows.
        Context source = base;
        Context current = base;
        c.change(source, current);
        CatalogOpenRequestGate gate;
        // The target is spelled with a detour and still equals /c/A.plk for the unchanged reload
        // case, so the reload check compares standardised paths.
        const auto ticket = gate.issue(source, QUrl::fromLocalFile("/c/x/../A.plk"), c.isReload);
        EXPECT_EQ(gate.supersedeReason(ticket, current), c.reason) << c.name;
        EXPECT_EQ(gate.isCurrent(ticket, current), c.isCurrent) << c.name;
    }

    CatalogOpenRequestGate gate;
    const auto first = gate.issue(base, catalog, false);
    // A second ticket makes the first one stale although the contexts are identical. Invalidating
    // does the same to the latest ticket without issuing another.
    const auto second = gate.issue(base, catalog, false);
    EXPECT_EQ(gate.supersedeReason(first, base), "superseded");
    EXPECT_FALSE(gate.isCurrent(first, base));
    EXPECT_TRUE(gate.isCurrent(second, base));
    gate.invalidate();
    EXPECT_EQ(gate.supersedeReason(second, base), "superseded");
}

TEST(CatalogOpeningTrackerTests, PhasesMoveForwardOnly)
{
    CatalogOpeningTracker tracker;
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1000);
    // The first phase text depends on the file name: the .IVC catalog gets the iView wording, the
    // .plk one the plain wording.
    tracker.begin(3, "Old.IVC", start);
    EXPECT_EQ(tracker.current->phase, QStringLiteral("Reading iView catalog…"));
    tracker.begin(4, "Trip.plk", start);
    EXPECT_EQ(tracker.current->phase, "Reading catalog");
    EXPECT_EQ(tracker.notificationCount, 2);

    // Four of these calls notify, taking the count from 2 to 6: item rows, preparing with 10,
    // sorting without a count, and sorting with 11. The others are dropped: a foreign generation,
    // a phase the tracker does not know, decoding, which ranks before preparing, and the exact
    // repeat.
    tracker.advance(3, "Reading item rows", 1); // another open's
    tracker.advance(4, "Reading item rows", std::nullopt);
    tracker.advance(4, "Something else", 5);
    tracker.advance(4, "Preparing items", 10);
    tracker.advance(4, "Decoding items", 20);
    tracker.advance(4, "Sorting", std::nullopt);
    // A phase that comes without a count keeps the last one. The 10 also shows that the dropped
    // decoding step did not leave its 20 behind.
    EXPECT_EQ(tracker.current->itemCount, 10);
    tracker.advance(4, "Sorting", 11);
    tracker.advance(4, "Sorting", 11);
    EXPECT_EQ(tracker.current->phase, "Sorting");
    EXPECT_EQ(tracker.current->itemCount, 11);
    EXPECT_EQ(tracker.notificationCount, 6);

    EXPECT_EQ(CatalogOpeningState::panelLogLine(false, tracker.current, "w1", start.addMSecs(1500)),
              "CATALOG-OPEN PANEL shown gen=4 elapsed=1500ms phase=\"Sorting\" items=11 window=\"w1\" "
              "catalog=\"Trip.plk\"");
    // Finishing twice notifies once, as the second call finds nothing open.
    tracker.finish();
    tracker.finish();
    EXPECT_EQ(tracker.notificationCount, 7);
    // With no opening in progress the line keeps all its fields, with "-" for text and -1 for the
    // count, so its layout does not vary.
    EXPECT_EQ(CatalogOpeningState::panelLogLine(true, std::nullopt, "w1", start),
              "CATALOG-OPEN PANEL hidden gen=- elapsed=- phase=\"-\" items=-1 window=\"w1\" catalog=\"-\"");
}

TEST(CatalogOpenPreparationTests, PreviewsReferencesAndLibraries)
{
    // The three items cover a preview in memory, a file without a preview, and neither. Only the
    // second is listed as missing its preview: an item without a file has nothing to make one
    // from.
    BrowserItem withThumbnailData;
    withThumbnailData.id = Uuid::random();
    withThumbnailData.fileURL = QUrl::fromLocalFile("/p/b/a.jpg");
    withThumbnailData.thumbnailData = QByteArray("x");
    withThumbnailData.catalogSets = {" Trips | Rome "};
    BrowserItem bare;
    bare.id = Uuid::random();
    bare.fileURL = QUrl::fromLocalFile("/p/B/c.jpg");
    BrowserItem noFile;
    noFile.id = Uuid::random();
    const auto preparation = CatalogOpenPreparation::make(
        {withThumbnailData, bare, noFile}, {"Trips|Rome", "Zoo"}, {"/p/b/./"}, BrowserItemSorter{});
    EXPECT_EQ(preparation.itemIDs, (std::vector{withThumbnailData.id, bare.id, noFile.id}));
    ASSERT_EQ(preparation.missingPreviewItems.size(), 1U);
    EXPECT_EQ(preparation.missingPreviewItems[0].id, bare.id);
    EXPECT_EQ(preparation.referencesByItemID.size(), 2U);
    // The item's " Trips | Rome " is trimmed to the path already in the library, so no second
    // entry appears.
    EXPECT_EQ(preparation.catalogSetLibrary, (QStringList{"Trips|Rome", "Zoo"}));
    EXPECT_EQ(preparation.catalogFolderLibrary, (QStringList{"/p/b"}));
    ASSERT_TRUE(preparation.displayed);
    EXPECT_EQ(preparation.displayed->items.size(), 3U);
    // Without a reader of the originals by item, they are not made; the rest is the same.
    const auto withoutReferences = CatalogOpenPreparation::make(
        {withThumbnailData, bare, noFile}, {"Trips|Rome", "Zoo"}, {"/p/b/./"}, BrowserItemSorter{}, false);
    EXPECT_TRUE(withoutReferences.referencesByItemID.empty());
    EXPECT_EQ(withoutReferences.itemIDs, preparation.itemIDs);
    EXPECT_EQ(withoutReferences.catalogFolderLibrary, preparation.catalogFolderLibrary);
    ASSERT_TRUE(withoutReferences.displayed);
    EXPECT_EQ(withoutReferences.displayed->itemIDs, preparation.displayed->itemIDs);
}

TEST(CatalogOpenPreparationTests, FillsTheSessionInItsFixedOrder)
{
    CatalogDocumentSession session;
    QStringList order;
    const auto note = [&](const char *name) { return [&order, name] { order << name; }; };
    QObject::connect(&session, &CatalogDocumentSession::itemsDidCommit, note("items"));
    QObject::connect(&session, &CatalogDocumentSession::smartSetsDidCommit, note("smartSets"));
    QObject::connect(&session, &CatalogDocumentSession::savedSlideshowsDidCommit, note("slideshows"));
    QObject::connect(&session, &CatalogDocumentSession::originalFolderAccessGrantsDidCommit, note("grants"));
    QObject::connect(&session, &CatalogDocumentSession::catalogSetLibraryDidCommit, note("sets"));
    QObject::connect(&session, &CatalogDocumentSession::catalogFolderLibraryDidCommit, note("folders"));
    // The flag is raised first so that its being cleared by the fill can be seen.
    session.setHasUnsavedChanges(true);
    PondlarkCatalogDocument document;
    // The document brings two items and nothing else, yet all six commits are expected, so empty
    // parts are committed as well.
    document.items.resize(2);
    CatalogOpenPreparation preparation;
    // The set library in the session comes from the preparation, not from the document, which has
    // none here.
    preparation.catalogSetLibrary = {"A"};
    fillOpenedSession(session, std::move(document), preparation, QUrl::fromLocalFile("/c/A.plk"));
    EXPECT_EQ(order, (QStringList{"items", "smartSets", "slideshows", "grants", "sets", "folders"}));
    EXPECT_FALSE(session.hasUnsavedChanges());
    EXPECT_EQ(session.items().size(), 2U);
    EXPECT_EQ(session.smartSetsRevision(), 1U);
    EXPECT_EQ(session.catalogSetLibrary(), QStringList{"A"});
}

} // namespace
} // namespace pondlark
