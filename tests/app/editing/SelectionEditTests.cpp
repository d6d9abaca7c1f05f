// The field edits of the selection on a real session and browser: each changes the selected items
// in one write with one catalog-changed call, marks them changed by their sidecar state, leaves one
// undo step under its name, and Undo and Redo put the items back exactly, also when items went
// meanwhile or were changed without undo.
#include "EditFixture.h"

#include "items/BrowserItemMetadata.h"
#include "items/FolderPaths.h"
#include "originals/SmartOriginalObservation.h"
#include "support/WaitUntil.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace pondlark {
namespace {

using testing::EditFixture;

// One row of the table below: run makes the edit through the controller and expectEdited checks
// one item afterwards. actionName serves twice, as the trace label and as the undo name the edit
// must register, so it has to match that name exactly.
struct FieldEdit {
    const char *actionName;
    std::function<void(CatalogEditController &)> run;
    std::function<void(const BrowserItem &)> expectEdited;
};

TEST(SelectionEdit, EachFieldEditIsOneWriteOneHookAndOneStepThatUndoesAndRedoesExactly)
{
    const std::vector<FieldEdit> edits{
        {"Set Rating", [](CatalogEditController &e) { e.fields().setRating(4); },
         [](const BrowserItem &item) { EXPECT_EQ(item.rating, 4); }},
        {"Set Label",
         [](CatalogEditController &e) {
             // The label has no row method of its own here: the edit goes through the context with
             // its step name given by hand, and it sets colour and text together in the one
             // mutation.
             e.context().applySelectionEdit(
                 [](BrowserItem &item) {
                     item.colorLabel = ColorLabel::green;
                     item.labelText = QStringLiteral("Green");
                 },
                 QStringLiteral("Set Label"));
         },
         [](const BrowserItem &item) {
             EXPECT_EQ(item.colorLabel, ColorLabel::green);
             EXPECT_EQ(item.labelText, QStringLiteral("Green"));
         }},
        {"Set Keywords",
         [](CatalogEditController &e) {
             e.fields().setKeywords({QStringLiteral("dune"), QStringLiteral("sea")});
         },
         [](const BrowserItem &item) {
             EXPECT_EQ(item.keywords, (QStringList{QStringLiteral("dune"), QStringLiteral("sea")}));
             // ASSERT returns from this lambda only, not from the test. It stands before the
             // dereference because an item can be without loaded metadata.
             ASSERT_TRUE(item.metadata);
             EXPECT_EQ(item.metadata->keywords, item.keywords) << "loaded metadata follows";
         }},
        {"Set Hierarchy",
         [](CatalogEditController &e) {
             e.fields().setHierarchicalKeywords({QStringLiteral("Places|Coast")});
         },
         [](const BrowserItem &item) {
             EXPECT_EQ(item.hierarchicalKeywords, QStringList{QStringLiteral("Places|Coast")});
         }},
        {"Set Catalog Sets",
         [](CatalogEditController &e) { e.fields().setCatalogSets({QStringLiteral(" Trips | Rome ")}); },
         [](const BrowserItem &item) {
             // Blanks around the path and around its bar are dropped, so " Trips | Rome " is
             // stored as "Trips|Rome".
             EXPECT_EQ(item.catalogSets, QStringList{QStringLiteral("Trips|Rome")});
         }},
        {"Set AI Origin",
         [](CatalogEditController &e) {
             e.fields().setAIOriginOverride(AIOriginAssessment::Kind::generated);
         },
         [](const BrowserItem &item) {
             ASSERT_TRUE(item.metadata && item.metadata->aiOriginAssessment);
             const AIOriginAssessment &assessment = *item.metadata->aiOriginAssessment;
             // The chosen kind lands in manualOverride alone; the assessment's own kind stays
             // unknown.
             EXPECT_EQ(assessment.manualOverride, AIOriginAssessment::Kind::generated);
             EXPECT_EQ(assessment.version, 1);
             EXPECT_EQ(assessment.kind, AIOriginAssessment::Kind::unknown);
         }},
    };
    for (const FieldEdit &edit : edits) {
        SCOPED_TRACE(edit.actionName);
        // A fresh window for each row keeps its revisions and undo steps apart from the other
        // rows. The third item is never selected and must come through unchanged.
        EditFixture window(3);
        // The two selected items start from different sync states. This one is in sync, so the
        // edit has to move it to mirefoldNewer. Both get empty loaded metadata, which the keyword
        // and AI origin rows need to write into.
        window.changeWithoutUndo(0, [](BrowserItem &item) {
            item.metadataSyncStatus = MetadataSyncStatus::inSync;
            item.metadata = BrowserItemMetadata{};
        });
        // An item whose sidecar is already newer must keep that mark through the edit, or the
        // newer sidecar would be forgotten. The known time 5.0 lets the test see that the edit
        // still stamps a new one.
        window.changeWithoutUndo(1, [](BrowserItem &item) {
            item.metadataSyncStatus = MetadataSyncStatus::sidecarNewer;
            item.metadataModifiedAt = 5.0;
            item.metadata = BrowserItemMetadata{};
        });
        // Taken after the unrecorded changes and before the edit, as this is the state Undo has to
        // return to, not the fixture's first items.
        const std::vector<BrowserItem> before = window.items();
        window.select({0, 1});
        const auto [itemsRevision, changeRevision] = window.revisions();

        edit.run(window.edit());

        // A write per item would raise the revision by 2 here, since two items are selected.
        EXPECT_EQ(window.session().itemsRevision(), itemsRevision + 1) << "one write of the items";
        EXPECT_EQ(window.session().changeRevision(), changeRevision + 1) << "one catalog-changed call";
        edit.expectEdited(window.item(0));
        edit.expectEdited(window.item(1));
        EXPECT_EQ(window.item(2), before[2]);
        EXPECT_EQ(window.item(0).metadataSyncStatus, MetadataSyncStatus::mirefoldNewer);
        EXPECT_EQ(window.item(1).metadataSyncStatus, MetadataSyncStatus::sidecarNewer);
        EXPECT_TRUE(window.item(0).metadataModifiedAt);
        EXPECT_NE(window.item(1).metadataModifiedAt, OptionalDouble(5.0));
        EXPECT_EQ(window.undo.undoActionName(), QString::fromLatin1(edit.actionName));
        // Redo is held to this snapshot: it must put the edited items back as they were, not run
        // the edit afresh to a different result.
        const std::vector<BrowserItem> after = window.items();

        // The second round shows that a step survives its own use: Undo leaves a Redo, and that
        // Redo leaves an Undo that works as the first did.
        for (int round = 0; round < 2; ++round) {
            window.undo.undo();
            EXPECT_EQ(window.items(), before);
            EXPECT_EQ(window.items()[1].metadataModifiedAt, OptionalDouble(5.0));
            EXPECT_EQ(window.statusText(), QStringLiteral("Restored 2 items"));
            EXPECT_FALSE(window.undo.canUndo()) << "the edit was one step";
            window.undo.redo();
            EXPECT_EQ(window.items(), after);
        }
    }
}

TEST(SelectionEdit, RatingIsClampedAndCountedInItsStatus)
{
    // A rating as asked for, the indexes it is applied to, the value that must be stored and the
    // status that must follow.
    struct Case {
        int rating;
        std::initializer_list<std::size_t> selected;
        std::int64_t stored;
        const char *status;
    };
    // The status is built from the stored value, not the asked one: 7 is stored as 5 and reported
    // as "5 stars", and -3 is stored as 0 and reported as a cleared rating. The rows also cover
    // the singular of both words, "1 item" and "1 star".
    for (const Case &c : {Case{7, {0, 1}, 5, "Set 2 items to 5 stars"}, Case{1, {2}, 1, "Set 1 item to 1 star"},
                          Case{0, {0, 1, 2}, 0, "Cleared rating on 3 items"},
                          Case{-3, {0}, 0, "Cleared rating on 1 item"}}) {
        SCOPED_TRACE(c.status);
        EditFixture window(3);
        // The first item starts at 2, so the rows that clear it have something to clear; a rating
        // of 0 to begin with would pass even if nothing was written.
        window.changeWithoutUndo(0, [](BrowserItem &item) { item.rating = 2; });
        window.select(c.selected);
        window.edit().fields().setRating(c.rating);
        for (const std::size_t index : c.selected)
            EXPECT_EQ(window.item(index).rating, c.stored);
        EXPECT_EQ(window.statusText(), QString::fromLatin1(c.status));
    }
}

TEST(SelectionEdit, NothingSelectedOrAnEmptyCatalogChangesNothingAndStaysSilent)
{
    // Two ways of having nothing to edit: three items with none selected, and no items at all.
    for (const int count : {3, 0}) {
        EditFixture window(count);
        window.select({});
        // A known text is planted so that a message from any of the edits would show as a change.
        window.setStatus(QStringLiteral("before"));
        const auto revisions = window.revisions();
        window.edit().fields().setRating(3);
        window.edit().fields().setKeywords({QStringLiteral("x")});
        window.edit().fields().setCatalogSets({QStringLiteral("A")});
        // The pair holds the items revision and the change revision, so this rules out both a
        // write of equal items and a catalog-changed call.
        EXPECT_EQ(window.revisions(), revisions);
        EXPECT_FALSE(window.undo.canUndo());
        EXPECT_EQ(window.statusText(), QStringLiteral("before"));
        for (const BrowserItem &item : window.items())
            EXPECT_EQ(item.rating, 0);
    }
}

TEST(SelectionEdit, TheEditsDoNotRefuseWhileTheWindowWorks)
{
    EditFixture window(2);
    // Sidecar commands refuse to start while the window is working; field edits must not, since
    // they finish within the call.
    window.controllers.status().setIsWorking(true);
    window.select({0});
    window.edit().fields().setRating(2);
    EXPECT_EQ(window.item(0).rating, 2);
    EXPECT_EQ(window.statusText(), QStringLiteral("Set 1 item to 2 stars"));
}

TEST(SelectionEdit, UndoCountsTheItemsStillThereAndOffersNoRedoWhenAllAreGone)
{
    EditFixture window(3);
    window.select({0, 1});
    window.edit().fields().setRating(3);
    // This removal records no step, so the next Undo reaches the rating edit. With the first of
    // its two items gone, index 0 now means the second one, and the Undo can restore only that.
    window.edit().context().removeItemsWithUndo({0}, QStringLiteral("Remove"), false);
    window.undo.undo();
    EXPECT_EQ(window.statusText(), QStringLiteral("Restored 1 item"));
    EXPECT_EQ(window.item(0).rating, 0);
    ASSERT_TRUE(window.undo.canRedo());

    // Takes away the other edited item. The one left in the catalog was never part of the edit, so
    // the Redo finds nothing to change.
    window.edit().context().removeItemsWithUndo({0}, QStringLiteral("Remove"), false);
    window.setStatus(QStringLiteral("before"));
    const auto revisions = window.revisions();
    // A Redo without items is used up: it sets no status, makes no catalog-changed call and
    // registers no Undo in return, which leaves both directions empty.
    window.undo.redo();
    EXPECT_EQ(window.statusText(), QStringLiteral("before"));
    EXPECT_EQ(window.revisions().second, revisions.second) << "no catalog-changed call";
    EXPECT_FALSE(window.undo.canUndo());
    EXPECT_FALSE(window.undo.canRedo());
}

// Undo puts back the fields its edit changed and nothing else: a set given meanwhile stays, and an
// item whose sidecar was written since stays marked as changed, its catalog now differing again.
TEST(SelectionEdit, UndoKeepsWhatChangedMeanwhileWithoutUndo)
{
    EditFixture window(2);
    // Both items start in sync with the same time, 1.0, so that the different marks after the Undo
    // can come only from what happens to the first one in between.
    window.changeWithoutUndo(0, [](BrowserItem &item) {
        item.metadataSyncStatus = MetadataSyncStatus::inSync;
        item.metadataModifiedAt = 1.0;
    });
    window.changeWithoutUndo(1, [](BrowserItem &item) {
        item.metadataSyncStatus = MetadataSyncStatus::inSync;
        item.metadataModifiedAt = 1.0;
    });
    window.select({0, 1});
    window.edit().fields().setRating(5);
    // Plays a sidecar write between the edit and its Undo: the sidecar now holds rating 5, as the
    // catalog does. The set is a change to a field the rating edit never touched.
    window.changeWithoutUndo(0, [](BrowserItem &item) {
        item.catalogSets = {QStringLiteral("Later")};
        item.metadataSyncStatus = MetadataSyncStatus::inSync;
        item.sidecarLastWrittenAt = 9.0;
    });

    window.undo.undo();
    EXPECT_EQ(window.item(0).rating, 0);
    EXPECT_EQ(window.item(0).catalogSets, QStringList{QStringLiteral("Later")});
    EXPECT_EQ(window.item(0).sidecarLastWrittenAt, OptionalDouble(9.0));
    // The mark from before the edit was inSync at 1.0. Restoring it would be false here, as the
    // catalog is back at rating 0 while the sidecar holds 5, so the item is marked as changed with
    // a time of its own.
    EXPECT_EQ(window.item(0).metadataSyncStatus, MetadataSyncStatus::mirefoldNewer);
    EXPECT_NE(window.item(0).metadataModifiedAt, OptionalDouble(1.0));
    // Untouched since the edit: its earlier mark returns.
    EXPECT_EQ(window.item(1).metadataSyncStatus, MetadataSyncStatus::inSync);
    EXPECT_EQ(window.item(1).metadataModifiedAt, OptionalDouble(1.0));

    // The redo brings back the rating the sidecar holds: the item is in sync again.
    window.undo.redo();
    EXPECT_EQ(window.item(0).rating, 5);
    EXPECT_EQ(window.item(0).metadataSyncStatus, MetadataSyncStatus::inSync);
    EXPECT_EQ(window.item(0).catalogSets, QStringList{QStringLiteral("Later")});
}

TEST(SelectionEdit, OnlyEditsOfSetsLabelsOrMetadataRebuildTheCatalogsDerivedLists)
{
    EditFixture window(3);
    BrowserSessionItems &lists = window.browser().sessionItems();
    // Waits with the event loop running until the lists are current again, as a rebuild finishes
    // after the call that made it necessary.
    const auto settled = [&] {
        return QTest::qWaitFor([&] { return lists.derivedItemCachesAreCurrent(); },
                               testing::eventTimeoutMilliseconds);
    };
    // The lists must be current before the first edit; otherwise the checks that they stay current
    // would prove nothing.
    lists.refreshDerivedCachesIfNeeded();
    ASSERT_TRUE(settled());
    window.select({0, 1});

    // Fields the lists do not read: they stay current, with no build started.
    window.edit().fields().setRating(3);
    window.edit().fields().setKeywords({QStringLiteral("dune")});
    window.undo.undo();
    EXPECT_TRUE(lists.derivedItemCachesAreCurrent());
    // Being current is not enough: this also rules out a rebuild that was started needlessly and
    // is still under way.
    EXPECT_FALSE(lists.derivedCachesPendingGeneration());

    // A label is listed: its edit and its undo each rebuild.
    window.edit().context().applySelectionEdit(
        [](BrowserItem &item) {
            item.colorLabel = ColorLabel::green;
            item.labelText = QStringLiteral("Client pick");
        },
        QStringLiteral("Set Label"));
    // The lists go stale within the edit's own call, and the rebuilt names arrive only after the
    // wait.
    EXPECT_FALSE(lists.derivedItemCachesAreCurrent());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(lists.cachedLabelNames().contains(QStringLiteral("Client pick")));
    window.undo.undo();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(lists.cachedLabelNames().contains(QStringLiteral("Client pick")));
}

// The originals' missing set and sizes survive an edit's commit only while the edit leaves every
// item's file and stored status: an edit that moves an original, a write whose commit was held
// back and new observations each make them again; kept or made again, they are the same.
TEST(SelectionEdit, EditsKeepTheOriginalsMissingSetAndSizesOnlyWhileTheyLeaveTheFiles)
{
    using Status = BrowserItemOriginalStatus;
    // The same steps run with keeping switched on and off against the same expected values, so
    // results that were kept can be compared with results made again from the items.
    for (const bool keeps : {true, false}) {
        setKeepsOriginalObservationsOverEdits(keeps);
        EditFixture window(3);
        const BrowserScans &scans = window.browser().scans();
        // The IDs are taken up front because the missing set and the sizes are keyed by ID, while
        // the checks below run after the items have changed.
        const Uuid first = window.item(0).id;
        const Uuid second = window.item(1).id;
        const Uuid third = window.item(2).id;
        // An observation carries the file URL and stored status the item has at this moment beside
        // what was found on disk. It therefore has to be built anew after an item changed, as the
        // last step below does.
        const auto observed = [&](std::size_t index, Status status, std::optional<std::int64_t> size) {
            const BrowserItem &item = window.item(index);
            return std::pair{item.id, SmartOriginalObservation{item.fileURL, item.originalStatus, status, size}};
        };
        const auto expectOriginals = [&](const std::unordered_set<Uuid> &missing,
                                         const std::unordered_map<Uuid, std::int64_t> &sizes, const char *after) {
            EXPECT_EQ(scans.missingOriginalFileItemIDs(), missing) << after << ", kept: " << keeps;
            EXPECT_EQ(scans.originalFileSizeByItemID(), sizes) << after << ", kept: " << keeps;
        };
        // The first original is missing and has no size, the second is there with 42 bytes, and
        // the third has not been observed at all.
        window.session().commitOriginalObservations(
            {observed(0, Status::offline, std::nullopt), observed(1, Status::available, 42)});
        expectOriginals({first}, {{second, 42}}, "observations");

        window.select({0, 1, 2});
        window.edit().fields().setRating(4);
        window.undo.undo();
        window.edit().fields().setKeywords({QStringLiteral("dune")});
        expectOriginals({first}, {{second, 42}}, "field edits and an undo");

        // The observation was made for the old location, so it no longer speaks for this item: the
        // first leaves the missing set, while the second keeps its 42 bytes.
        window.edit().context().editItems(
            {0},
            [](BrowserItem &item) {
                item.fileURL = QUrl::fromLocalFile(QStringLiteral("/Photos/moved.jpg"));
            },
            QStringLiteral("Move"), false);
        expectOriginals({}, {{second, 42}}, "an edit that moves an original");

        // While commits are held back, the second item's stored status changes without the scans
        // hearing of it.
        window.session().setSuppressesItemsCommit(true);
        window.changeWithoutUndo(1, [](BrowserItem &item) { item.originalStatus = Status::offline; });
        window.session().setSuppressesItemsCommit(false);
        // This edit touches only a rating, which alone would allow keeping. It must still pick up
        // the status changed before it: the second is now missing, and the size observed under its
        // earlier status is dropped.
        window.edit().context().editItems(
            {2}, [](BrowserItem &item) { item.rating = 1; }, QStringLiteral("Set Rating"), true);
        expectOriginals({second}, {}, "a write whose commit was held back");

        window.session().commitOriginalObservations({observed(2, Status::offline, std::nullopt)});
        window.edit().fields().setRating(2);
        expectOriginals({second, third}, {}, "new observations");
    }
    // The switch is shared by the whole process, so it is set back for the tests that run after
    // this one.
    setKeepsOriginalObservationsOverEdits(true);
}

TEST(SelectionEdit, WithoutAnUndoManagerTheEditStillAppliesAndCallsTheHook)
{
    // The second argument leaves the window without an undo manager.
    EditFixture window(2, false);
    window.select({1});
    const auto revisions = window.revisions();
    window.edit().fields().setRating(2);
    EXPECT_EQ(window.item(1).rating, 2);
    EXPECT_EQ(window.revisions().second, revisions.second + 1);
}

TEST(SelectionEdit, AnUndoKeptFromAnotherCatalogDoesNothing)
{
    EditFixture window(2);
    window.select({0});
    window.edit().fields().setRating(4);
    // The other catalog holds the same items under the same IDs, rated 4. An Undo that only looked
    // items up by ID would find them there and set them back to 0.
    auto other = std::make_shared<CatalogDocumentSession>();
    other->setItems(window.items());
    window.edit().context().setSession(other);
    window.undo.undo();
    EXPECT_EQ(other->items()[0].rating, 4);
    // The kept step is used up without leaving a Redo, so it cannot come back to the wrong catalog
    // that way either.
    EXPECT_FALSE(window.undo.canRedo());
}

TEST(SelectionEdit, ANewCatalogClearsTheWindowsUndo)
{
    EditFixture window(2);
    window.select({0});
    window.edit().fields().setRating(4);
    // Without a step to lose, the check after the reset would hold for any window.
    ASSERT_TRUE(window.undo.canUndo());
    window.controllers.document().resetToNewCatalog(QStringLiteral("New catalog"));
    EXPECT_FALSE(window.undo.canUndo());
}

TEST(SelectionEdit, CatalogSetsAreNormalisedDeduplicatedIgnoringCaseSortedAndListedWithTheirAncestors)
{
    EditFixture window(1);
    // The list already holds this set in lower case, which decides its spelling below.
    window.session().commitCatalogSetLibrary({QStringLiteral("trips")});
    window.select({0});
    // Six paths come down to three. "trips|rome" repeats the first path, "STRASSE" equals "Straße"
    // because the sharp s folds to "ss", and " | " has no name in it. The spelling given first is
    // the one kept.
    window.edit().fields().setCatalogSets({QStringLiteral("Trips | Rome"), QStringLiteral("trips|rome"),
                                           QStringLiteral("Art"), QStringLiteral("Stra\u00DFe"),
                                           QStringLiteral("STRASSE"), QStringLiteral(" | ")});
    EXPECT_EQ(window.item(0).catalogSets,
              (QStringList{QStringLiteral("Art"), QStringLiteral("Stra\u00DFe"), QStringLiteral("Trips|Rome")}));
    // "Trips" is an ancestor of "Trips|Rome" and would be added, but the "trips" already listed
    // equals it when case is ignored, so it stays as the only entry.
    EXPECT_EQ(window.session().catalogSetLibrary(),
              (QStringList{QStringLiteral("Art"), QStringLiteral("Stra\u00DFe"), QStringLiteral("trips"),
                           QStringLiteral("Trips|Rome")}));
}

TEST(SelectionEdit, SetListCommitAddsMissingAncestorsAndAlwaysResorts)
{
    EditFixture window(0);
    // Committed out of order on purpose, with the child before its parent, so that the next call
    // has something to sort.
    window.session().commitCatalogSetLibrary({QStringLiteral("A|B"), QStringLiteral("A")});
    QSignalSpy commits(&window.session(), &CatalogDocumentSession::catalogSetLibraryDidCommit);
    // The path is already listed but for its case. Nothing is added, yet the call still sorts the
    // list and commits it once.
    window.edit().context().addCatalogSetLibraryPath(QStringLiteral("a|b"));
    EXPECT_EQ(window.session().catalogSetLibrary(), (QStringList{QStringLiteral("A"), QStringLiteral("A|B")}));
    EXPECT_EQ(commits.count(), 1);

    window.edit().context().addCatalogSetLibraryPath(QStringLiteral(" | |"));
    EXPECT_EQ(commits.count(), 1) << "a path of bars and blanks does nothing";
    // Empty parts are skipped, so two bars in a row do not produce an ancestor without a name.
    EXPECT_EQ(catalogSetAncestorPaths(QStringLiteral("A||B")), (QStringList{QStringLiteral("A"), QStringLiteral("A|B")}));

    window.edit().context().addCatalogSetLibraryPath(QStringLiteral("Trips|Italy|Rome"));
    EXPECT_EQ(window.session().catalogSetLibrary(),
              (QStringList{QStringLiteral("A"), QStringLiteral("A|B"), QStringLiteral("Trips"),
                           QStringLiteral("Trips|Italy"), QStringLiteral("Trips|Italy|Rome")}));
    // This call brings four commits for its three new paths, where the earlier call without a new
    // path brought one.
    EXPECT_EQ(commits.count(), 5);
}

TEST(SelectionEdit, FolderListCommitAddsOnePathPerFolderAndKeepsCaseSiblingsApart)
{
    EditFixture window(0);
    QSignalSpy commits(&window.session(), &CatalogDocumentSession::catalogFolderLibraryDidCommit);
    // A trailing slash and a "." part name the same folder, so three spellings become one entry,
    // and the blank one is dropped.
    window.edit().context().addCatalogFolderLibraryURLs(
        {QStringLiteral("/Photos/Trip"), QStringLiteral("/Photos/Trip/"), QStringLiteral("/Photos/./Trip"),
         QStringLiteral("  ")});
    EXPECT_EQ(window.session().catalogFolderLibrary(), QStringList{QStringLiteral("/Photos/Trip")});
    window.edit().context().addCatalogFolderLibraryURLs({QStringLiteral("/Photos/Trip")});
    // Adding a folder that is already listed commits nothing, unlike a set path, which is
    // committed again even when it is known.
    EXPECT_EQ(commits.count(), 1);
    // Another folder on Linux, not a second spelling of the first.
    window.edit().context().addCatalogFolderLibraryURLs({QStringLiteral("/Photos/trip")});
    EXPECT_EQ(window.session().catalogFolderLibrary().size(), 2);
}

TEST(SelectionEdit, AIOriginOnAnItemWithoutLoadedMetadataOnlyMarksIt)
{
    EditFixture window(1);
    window.select({0});
    // There is no loaded metadata to hold the choice and the edit does not create any. The item is
    // still marked as changed, and the step is recorded under its usual name.
    window.edit().fields().setAIOriginOverride(AIOriginAssessment::Kind::nonAI);
    EXPECT_FALSE(window.item(0).metadata);
    EXPECT_EQ(window.item(0).metadataSyncStatus, MetadataSyncStatus::mirefoldNewer);
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Set AI Origin"));
}

} // namespace
} // namespace pondlark
