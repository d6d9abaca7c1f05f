// The review window's provenance refresh over real files, batch by batch into the catalog, and
// the family decisions it records: what applies, what is refused, and the undo steps they leave.
#include "EditFixture.h"
#include "app/metadata/MediaFixtures.h"
#include "VerifierDouble.h"
#include "support/WaitUntil.h"

#include "browser/BrowserSessionItems.h"
#include "editing/ProvenanceEdits.h"
#include "families/ImageFamilyReviewValidator.h"
#include "metadata/ImageProvenanceRefreshModel.h"
#include "search/BrowserSearchPlan.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Each file that catalogOf writes holds these same bytes. The prompt line is what the search test
// looks for after an import, and these generation settings are enough to put an item in the
// AI-media set.
const QByteArray generatedPNG = fixtures::minimalPNG(
    fixtures::textChunk("parameters", "a lake at dawn\nSteps: 20, Sampler: Euler, Seed: 7"));

class ProvenanceImport : public ::testing::Test {
protected:
    // Starts without items, so an index in a test counts only what catalogOf or setItems put
    // there.
    testing::EditFixture window{0};
    QTemporaryDir folder;
    QTemporaryDir tools;
    // Declared after window and so destroyed before it: the apply callback handed to the model
    // reaches back into window.
    ImageProvenanceRefreshModel model;
    QStringList progressTexts;

    void SetUp() override
    {
        // Each text is replaced by the next, so the text after a middle batch can only be checked
        // from this record.
        QObject::connect(&model, &ImageProvenanceRefreshModel::changed, &model,
                         [this] { progressTexts.append(model.progress()); });
    }

    // count originals named <prefix><n>.png, made only when written is true.
    void catalogOf(int count, const QString &prefix = QStringLiteral("image"), bool written = true)
    {
        // Starts from the items already there, so two calls make one mixed catalog: 25 missing
        // files and then one written file put the written one at index 25.
        std::vector<BrowserItem> items = window.items();
        for (int index = 0; index < count; ++index) {
            const QString path = folder.filePath(QStringLiteral("%1%2.png").arg(prefix).arg(index));
            if (written) {
                // A failed assertion leaves only this helper, before setItems, so the session
                // keeps the items it had.
                ASSERT_TRUE(fixtures::writeFile(path, generatedPNG));
            }
            items.push_back(testing::itemAt(path));
        }
        window.session().setItems(std::move(items));
    }

    // The apply step given to the model, called with one batch of results at a time. It returns
    // how many items were changed, which the progress text adds up.
    ImageProvenanceRefreshModel::Apply intoCatalog()
    {
        // The session's identifier is taken now, when the refresh starts, and not when a batch
        // arrives, so results read for one catalog can't land in another.
        return [this,
                sessionID = window.session().id()](const std::vector<ImageProvenanceRefreshResult> &results) {
            return importProvenance(window.edit().context(), results, sessionID);
        };
    }

    void refreshAll(bool verifyC2PA = false)
    {
        // start returns before the files are read, hence the wait. When isRunning turns false the
        // last batch has been applied, and the tests read the final progress text straight after.
        model.start(window.items(), verifyC2PA, intoCatalog());
        ASSERT_TRUE(testing::waitUntil([&] { return !model.isRunning(); }));
    }

    // body is the shell script that stands in for the verifier. It plays a part only in a refresh
    // started with verifyC2PA set.
    void useVerifier(const QString &body)
    {
        model.setC2PAService(testing::verifierDouble(tools.path(), folder.filePath(QStringLiteral("go")), body));
    }

    int undoSteps()
    {
        int steps = 0;
        // Counts by undoing, so the imports are gone from the catalog afterwards and checks on
        // imported items must come first. It stops at the first action with another name, which
        // leaves other edits in place.
        while (window.undo.canUndo() && window.undo.undoActionName() == QStringLiteral("Import Provenance")) {
            window.undo.undo();
            ++steps;
        }
        return steps;
    }
};

TEST_F(ProvenanceImport, BatchesOfSixteenApplyAsTheirOwnStepsAndAnIdenticalImportChangesNothing)
{
    // One more than a batch holds: items 0 to 15 go in the first batch and item 16 alone in the
    // second.
    catalogOf(17);
    // Item 1 gets a sidecar state that the import must leave alone, set without adding to the undo
    // steps counted below.
    window.changeWithoutUndo(
        1, [](BrowserItem &item) { item.metadataSyncStatus = MetadataSyncStatus::sidecarNewer; });
    refreshAll();
    // The counts run on over the batches. This middle text is already replaced when the refresh
    // ends, so it is looked for among the recorded ones.
    EXPECT_TRUE(progressTexts.contains(
        QStringLiteral("Imported 16; unchanged, unavailable or changed meanwhile: 0. 16 / 17 checked.")));
    EXPECT_EQ(
        model.progress(),
        QStringLiteral("Imported 17; unchanged, unavailable or changed meanwhile: 0. 17 / 17 checked."));
    const std::vector<BrowserItem> imported = window.items();
    for (const BrowserItem &item : imported) {
        // Stops the test here if an item got nothing, since the lines below dereference both
        // values.
        ASSERT_TRUE(item.metadata && item.metadata->provenanceImport);
        EXPECT_FALSE(item.metadata->provenanceImport->observations.empty());
        EXPECT_EQ(item.metadata->aiOriginAssessment->sourceFingerprint->size(), 64u);
    }
    // An item without a pending sidecar change is marked as newer in the catalog, while one whose
    // sidecar is newer keeps that mark, so the import doesn't hide that the sidecar has to be
    // read.
    EXPECT_EQ(imported[0].metadataSyncStatus, MetadataSyncStatus::mirefoldNewer);
    EXPECT_EQ(imported[1].metadataSyncStatus, MetadataSyncStatus::sidecarNewer);

    // The second refresh reads all 17 files again and finds what is already stored. The revisions
    // must stand still too, as a write of equal values would still move them.
    const auto revisions = window.revisions();
    refreshAll();
    EXPECT_EQ(
        model.progress(),
        QStringLiteral("Imported 0; unchanged, unavailable or changed meanwhile: 17. 17 / 17 checked."));
    EXPECT_EQ(window.items(), imported);
    EXPECT_EQ(window.revisions(), revisions);

    // A second apply of the same results: the items no longer match what was read.
    EXPECT_EQ(undoSteps(), 2);
    // Item 16 was the second batch by itself. The two steps undone are those of the first refresh;
    // the identical one added none.
    EXPECT_FALSE(window.item(16).metadata.has_value());
}

TEST_F(ProvenanceImport, ResultsForAnotherSessionOrAnEditedItemAreNotApplied)
{
    catalogOf(2);
    // Each input carries the metadata its item had when the file was read, here none. The import
    // compares it with the item as it is now and skips the item if they differ.
    std::vector<ImageProvenanceRefreshInput> inputs;
    for (const BrowserItem &item : window.items())
        inputs.push_back({item.id, *item.fileURL, std::nullopt});
    // Reads the files in this call, without the model, so the test holds the results and can
    // change the catalog between the read and the import.
    const auto results =
        ImageProvenanceRefreshModel::refreshBatch(inputs, false, C2PAProvenanceService{}, std::stop_token{});
    ASSERT_EQ(results.size(), 2u);
    // The results fit the items, but the session identifier is another one, so not one of them is
    // applied.
    EXPECT_EQ(importProvenance(window.edit().context(), results, Uuid::random()), 0);
    // Metadata that is present but empty is not the same as none, so this is enough to make item 0
    // differ from its input. Only item 1 is then imported.
    window.changeWithoutUndo(0, [](BrowserItem &item) { item.metadata = BrowserItemMetadata{}; });
    EXPECT_EQ(importProvenance(window.edit().context(), results, window.session().id()), 1);
    EXPECT_FALSE(window.item(0).metadata->provenanceImport);
    EXPECT_TRUE(window.item(1).metadata->provenanceImport);
}

// The import patches what the browser derives from metadata, search texts and the AI-media set,
// item by item; the lists built from sets and labels stay as built, and a build in flight, whose
// copy of the items predates the import, takes the import's verdicts over its own.
TEST_F(ProvenanceImport, AnImportAndItsUndoReachSearchAndTheAIMediaSet)
{
    catalogOf(2);
    BrowserSessionItems &caches = window.browser().sessionItems();
    // The caches have to be complete before the import, or the checks below could pass through an
    // ordinary build and not through the patch.
    caches.refreshDerivedCachesIfNeeded();
    const auto settled = [&] { return !caches.derivedCachesPendingGeneration() && caches.isAIMediaCacheReady(); };
    ASSERT_TRUE(testing::waitUntil(settled));
    std::vector<ImageProvenanceRefreshInput> inputs;
    for (const BrowserItem &item : window.items())
        inputs.push_back({item.id, *item.fileURL, std::nullopt});
    const auto results =
        ImageProvenanceRefreshModel::refreshBatch(inputs, false, C2PAProvenanceService{}, std::stop_token{});
    const Uuid first = window.item(0).id;
    // Looks the text up anew at each call, because the view returned earlier need not outlive a
    // patch of the cache.
    const auto findsPrompt = [&] {
        const std::optional<std::string_view> text = caches.cachedSearchText(first);
        return text && text->find("lake at dawn") != std::string_view::npos;
    };
    ASSERT_FALSE(findsPrompt());

    // An unchanged generation after the import shows that the texts and the set were patched in
    // place and not built again.
    const std::int64_t generation = caches.derivedCacheGeneration();
    ASSERT_EQ(importProvenance(window.edit().context(), results, window.session().id()), 2);
    EXPECT_TRUE(findsPrompt());
    EXPECT_TRUE(caches.cachedAIMediaItemIDs().contains(first));
    EXPECT_EQ(caches.derivedCacheGeneration(), generation);
    // The patch must also leave the caches marked as current, or the next reader would start the
    // full build that it saves.
    EXPECT_TRUE(caches.derivedItemCachesAreCurrent());

    // Both items were imported by one call and so share one step. Its undo has to take the words
    // and the AI-media entry out again, also without a new generation.
    ASSERT_EQ(undoSteps(), 1);
    EXPECT_FALSE(findsPrompt());
    EXPECT_FALSE(caches.cachedAIMediaItemIDs().contains(first));
    EXPECT_EQ(caches.derivedCacheGeneration(), generation);

    // A build in flight copied the items before the import: it stands, and the import's verdicts
    // are laid over the set it makes.
    caches.invalidateDerivedCaches();
    // Makes sure that the build is still running, as otherwise the import below would be the plain
    // case tested above.
    ASSERT_TRUE(caches.derivedCachesPendingGeneration());
    // The same results fit a second time because the undo brought the items back to having no
    // metadata, which is what the inputs hold.
    ASSERT_EQ(importProvenance(window.edit().context(), results, window.session().id()), 2);
    // The one step up comes from invalidateDerivedCaches; the import neither starts another build
    // nor drops the running one.
    EXPECT_EQ(caches.derivedCacheGeneration(), generation + 1);
    ASSERT_TRUE(testing::waitUntil(settled));
    EXPECT_TRUE(caches.cachedAIMediaItemIDs().contains(first));
    EXPECT_TRUE(findsPrompt());
}

// The results' items are found in a catalog far larger than the results, wherever they stand and
// in any order, with the identifier bit table and without it, with the results' position hints and
// without them; a hint that is stale or past the end, an identifier the catalog lacks (its hint at
// another item) and a second result for one item change nothing.
TEST_F(ProvenanceImport, ResultsFindTheirItemsInALargeCatalogWithAndWithoutTheBitTableAndHints)
{
    // Both shortcuts together and then each one alone. The outcome must be the same in each round,
    // since they may only change how an item is found.
    for (const auto &[filters, hints] : {std::pair{true, true}, {true, false}, {false, true}}) {
        SCOPED_TRACE(::testing::Message() << "filters " << filters << ", hints " << hints);
        setFiltersItemLookups(filters);
        setTriesPositionHints(hints);
        std::vector<BrowserItem> items;
        for (int index = 0; index < 3'000; ++index)
            items.push_back(testing::itemAt(QStringLiteral("/photos/IMG_%1.PNG").arg(index)));
        // The session gets a copy, because the list is needed below for the identifiers and the
        // expected positions.
        window.session().setItems(items);
        BrowserItemMetadata read;
        read.caption = QStringLiteral("a lake at dawn");
        std::vector<ImageProvenanceRefreshResult> results;
        // From the last item back, every seventh: the results run against the catalog's order.
        // Every third hint points at the neighbour, as after an item before it was removed.
        for (int index = int(items.size()) - 1; index >= 0; index -= 7) {
            const BrowserItem &item = items[std::size_t(index)];
            // The second result, the fifth and so on get the wrong hint: item 2992 is hinted at
            // 2991. The walk from 2999 in sevens ends at item 3, so index - 1 can't go below zero.
            const auto hint = std::size_t(results.size() % 3 == 1 ? index - 1 : index);
            results.push_back({{item.id, item.fileURL, std::nullopt, hint}, read, std::nullopt});
        }
        // With 3000 items this is position 3005. The item, number 2999, must still be found by its
        // identifier, and the hint must not be used as an index.
        results.front().input.position = items.size() + 5;
        // The hint and the file both lead to item 1, but the identifier is unknown. Item 1 is not
        // on the walk in sevens, so the loop below would notice if it were written.
        results.push_back({{Uuid::random(), items[1].fileURL, std::nullopt, 1}, read, std::nullopt});
        BrowserItemMetadata other = read;
        other.caption = QStringLiteral("a second reading");
        // A second result for item 2999 with another caption: the first one wins, and the caption
        // check below tells the two apart.
        results.push_back({results.front().input, other, std::nullopt});
        // The walk gives 429 results. The unknown identifier and the repeated item make 431, and
        // these two must not count.
        const auto expected = std::int64_t(results.size() - 2);

        ASSERT_EQ(importProvenance(window.edit().context(), results, window.session().id()), expected);
        for (std::size_t index = 0; index < items.size(); ++index) {
            // The same walk seen from the item: 2999, 2992 and so on down to 3 were written, and
            // the items between must still have no metadata.
            const bool written = (items.size() - 1 - index) % 7 == 0;
            ASSERT_EQ(window.item(index).metadata.has_value(), written) << index;
            if (written) {
                EXPECT_EQ(window.item(index).metadata->caption, read.caption) << index;
            }
        }
    }
    // The switches are not part of the fixture, so they are set back to on for the tests that
    // follow.
    setFiltersItemLookups(true);
    setTriesPositionHints(true);
}

// A search straight after an import finds the words it brought, in any case and with accents or
// without, and no longer finds the words it replaced, whichever way the texts are folded.
TEST_F(ProvenanceImport, ASearchStraightAfterTheImportFindsWhatItBrought)
{
    // The two ways to fold a text must give the same matches, so the same checks run for both.
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "direct " << direct);
        setFoldsSearchTextsDirectly(direct);
        std::vector<BrowserItem> items;
        for (int index = 0; index < 3; ++index) {
            BrowserItem item = testing::itemAt(QStringLiteral("/photos/IMG_%1.PNG").arg(index));
            BrowserItemMetadata before;
            before.caption = QStringLiteral("Tundra");
            item.metadata = before;
            items.push_back(std::move(item));
        }
        window.session().setItems(items);
        BrowserSessionItems &caches = window.browser().sessionItems();
        // Waits until the old captions are in the search cache. Only then does the import have
        // words to replace, and not just words to add.
        ASSERT_TRUE(testing::waitUntil([&] {
            return !caches.requestedSearchCacheBuildID() && caches.cachedSearchTextCount() == items.size();
        }));
        std::vector<ImageProvenanceRefreshResult> results;
        for (const auto &[index, caption] : {std::pair{0, "A Lake AT Dawn"}, {1, "Caf\u00E9 \u00C5ngstr\u00F6m"}}) {
            BrowserItemMetadata read;
            read.caption = QString::fromUtf8(caption);
            const BrowserItem &item = items[std::size_t(index)];
            // The input has to carry the Tundra metadata the item holds now; without it the import
            // would take the item as changed and skip it.
            results.push_back(
                {{item.id, item.fileURL, *item.metadata, std::size_t(index)}, read, std::nullopt});
        }
        ASSERT_EQ(importProvenance(window.edit().context(), results, window.session().id()), 2);

        // Returns the identifiers of the items on display under the query, in display order, so an
        // extra match fails a check as much as a missing one.
        const auto shown = [&](const QString &query) {
            window.browser().filters().setSearchQuery(query);
            std::vector<Uuid> ids;
            for (const BrowserItem &item : window.browser().displayed().displayedSnapshot().items)
                ids.push_back(item.id);
            return ids;
        };
        // The caption reads "A Lake AT Dawn", so the two words are matched each on its own and not
        // as one phrase.
        EXPECT_EQ(shown(QStringLiteral("lake dawn")), std::vector<Uuid>{items[0].id});
        EXPECT_EQ(shown(QStringLiteral("angstrom")), std::vector<Uuid>{items[1].id});
        EXPECT_EQ(shown(QStringLiteral("CAF\u00C9")), std::vector<Uuid>{items[1].id});
        // Items 0 and 1 lost this caption through the import; item 2 had no result and is the only
        // one still found by it.
        EXPECT_EQ(shown(QStringLiteral("tundra")), std::vector<Uuid>{items[2].id});
        // Takes the filter off again so that the next round starts with all its items on display.
        window.browser().filters().setSearchQuery(QString());
    }
    setFoldsSearchTextsDirectly(true);
}

TEST_F(ProvenanceImport, IssuesAreListedByFileAndCappedAndLongDetailsCut)
{
    // These 25 paths are in the catalog but not on disk. They come first, which makes the one real
    // file item 25, in the second batch.
    catalogOf(25, QStringLiteral("gone"), false);
    catalogOf(1);
    // The verifier answers with a detail longer than a diagnostic keeps, and rewrites nothing.
    useVerifier(QStringLiteral("head -c 20000 /dev/zero | tr '\\0' d >&2; exit 2"));
    refreshAll(true);
    // All 25 missing files fail, but the list stops at 20, while the progress text below still
    // counts every one.
    ASSERT_EQ(model.issues().size(), 20);
    EXPECT_EQ(model.issues().front(), QStringLiteral("gone0.png: Original is missing or unreadable"));
    EXPECT_EQ(
        model.progress(),
        QStringLiteral("Imported 1; unchanged, unavailable or changed meanwhile: 25. 26 / 26 checked."));
    const AIProvenanceImport &import = *window.item(25).metadata->provenanceImport;
    // A verifier that fails leaves the verdict open, but it doesn't stop the import of what the
    // file itself says.
    EXPECT_EQ(import.verificationState, "indeterminate");
    ASSERT_FALSE(import.diagnostics.empty());
    // The script sends 20000 times the letter d to the error output, and the stored diagnostic
    // keeps the first 16384.
    EXPECT_TRUE(std::any_of(import.diagnostics.begin(), import.diagnostics.end(),
                            [](const std::string &text) { return text == std::string(16'384, 'd'); }));
}

TEST_F(ProvenanceImport, AnOriginalRewrittenDuringItsReadKeepsItsMetadata)
{
    catalogOf(1);
    useVerifier(
        QStringLiteral("for a in \"$@\"; do case \"$a\" in *.png) printf more >> \"$a\";; esac; done"));
    // Verification has to be on here, as it is the verifier that rewrites the file.
    refreshAll(true);
    EXPECT_EQ(model.issues(), QStringList{QStringLiteral("image0.png: Original changed during import")});
    EXPECT_FALSE(window.item(0).metadata.has_value());
}

TEST_F(ProvenanceImport, CancelKeepsTheBatchesAppliedWithTheirUndoSteps)
{
    // 32 files fill two batches, and the 16 with the other prefix make up the third, which the
    // script can tell by name.
    catalogOf(32);
    catalogOf(16, QStringLiteral("late"));
    // The third batch's verifier waits for a file that never comes.
    useVerifier(
        QStringLiteral("case \"$*\" in *late*) while [ ! -e \"$G\" ]; do sleep 0.01; done;; esac; exit 2"));
    // Not through refreshAll, which waits for the end of the run: the third batch never ends by
    // itself.
    model.start(window.items(), true, intoCatalog());
    // From here the first two batches are in the catalog and the third is held by its verifier, so
    // the cancel falls at a known point.
    ASSERT_TRUE(
        testing::waitUntil([&] { return model.progress().endsWith(QStringLiteral("32 / 48 checked.")); }));
    model.cancel();
    EXPECT_FALSE(model.isRunning());
    EXPECT_TRUE(model.progress().endsWith(QStringLiteral(" Cancelled; completed batches remain undoable.")));
    // Gives the cancelled work time to end, so that a batch applied late would show in the checks
    // below.
    testing::settleBackgroundWork();
    // Item 32 is the first of the third batch.
    EXPECT_FALSE(window.item(32).metadata.has_value());
    EXPECT_EQ(undoSteps(), 2);
}

TEST_F(ProvenanceImport, NoOriginalsGiveTheirTextAndStartNothing)
{
    // An item without a file URL gives the refresh nothing to read, so the model must end at once
    // with its text.
    BrowserItem withoutFile;
    withoutFile.id = Uuid::random();
    model.start({withoutFile}, false, intoCatalog());
    EXPECT_FALSE(model.isRunning());
    EXPECT_EQ(model.progress(), QStringLiteral("No readable original paths in this selection."));
}

class FamilyDecisions : public ::testing::Test {
protected:
    testing::EditFixture window{3};

    // The fixed review time makes two calls with the same indexes return equal decisions, which
    // the test of a repeated decision relies on.
    ImageFamilyReviewDecision childOf(std::size_t child, std::size_t parent)
    {
        ImageFamilyReviewDecision decision;
        decision.childID = window.item(child).id;
        decision.parentID = window.item(parent).id;
        decision.status = ImageFamilyReviewDecision::Status::accepted;
        decision.reviewedAt = 100;
        return decision;
    }
    // Passes the session and revision of this moment, so a decision recorded this way is never
    // refused as stale. The tests of staleness call the function themselves.
    void record(const std::vector<ImageFamilyReviewDecision> &decisions)
    {
        recordFamilyReviewDecisions(window.edit().context(), decisions, window.session().id(),
                                    window.session().changeRevision());
    }
};

TEST_F(FamilyDecisions, RecordedOnceWithOneUndoStepAndNotAgainWhenIdentical)
{
    window.changeWithoutUndo(
        1, [](BrowserItem &item) { item.metadataSyncStatus = MetadataSyncStatus::sidecarNewer; });
    const std::vector<BrowserItem> before = window.items();
    record({childOf(0, 2), childOf(1, 2)});
    EXPECT_EQ(window.statusText(),
              QStringLiteral("Recorded 2 family review decisions. Save Catalog to keep them."));
    // The decision is stored in the metadata of the child, which is created if the item had none;
    // the parent is only named in it.
    EXPECT_EQ(window.item(0).metadata->familyReview, childOf(0, 2));
    // The sidecar state follows the same rule as an import: item 0 is marked as newer in the
    // catalog, and item 1 keeps its newer sidecar.
    EXPECT_EQ(window.item(0).metadataSyncStatus, MetadataSyncStatus::mirefoldNewer);
    EXPECT_EQ(window.item(1).metadataSyncStatus, MetadataSyncStatus::sidecarNewer);
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Review Image Families"));

    // A known text and an empty undo stack, so that the repeated decision can be seen to leave
    // both untouched.
    window.setStatus(QStringLiteral("before"));
    window.undo.removeAllActions();
    record({childOf(0, 2)});
    EXPECT_EQ(window.statusText(), QStringLiteral("before"));
    EXPECT_FALSE(window.undo.canUndo());

    // The reverse of the accepted link from 0 to 2. It can be recorded beside that link because it
    // is rejected.
    ImageFamilyReviewDecision rejected = childOf(2, 0);
    rejected.status = ImageFamilyReviewDecision::Status::rejected;
    record({rejected});
    EXPECT_EQ(window.statusText(),
              QStringLiteral("Recorded 1 family review decision. Save Catalog to keep them."));
    window.undo.undo();
    EXPECT_FALSE(window.item(2).metadata.has_value());
    // Only the last decision was undone. The first one stays, since clearing the undo stack
    // doesn't take back its change.
    EXPECT_EQ(window.item(0).metadata->familyReview, childOf(0, 2));
}

TEST_F(FamilyDecisions, AStaleReviewAnotherCatalogAndUnfitDecisionsAreRefused)
{
    const Uuid sessionID = window.session().id();
    // Taken before the rating below, which moves the session on and so makes this revision stale.
    const std::int64_t revision = window.session().changeRevision();
    window.select({1});
    window.edit().fields().setRating(3);
    // Taken after the rating, so the last check compares only what the three refused calls may
    // have done.
    const std::vector<BrowserItem> before = window.items();
    try {
        recordFamilyReviewDecisions(window.edit().context(), {childOf(0, 2)}, sessionID, revision);
        ADD_FAILURE() << "a stale review was applied";
    } catch (const CatalogReviewEditError &error) {
        EXPECT_EQ(error.kind(), CatalogReviewEditError::Kind::staleReview);
        EXPECT_EQ(error.errorDescription(),
                  QStringLiteral("The catalog changed after this review was prepared. "
                                 "Review the current suggestions before applying."));
    }
    try {
        // The revision is current here, so the foreign session identifier is the only ground for
        // the refusal.
        recordFamilyReviewDecisions(window.edit().context(), {childOf(0, 2)}, Uuid::random(),
                                    window.session().changeRevision());
        ADD_FAILURE() << "decisions of another catalog were applied";
    } catch (const CatalogReviewEditError &error) {
        EXPECT_EQ(error.kind(), CatalogReviewEditError::Kind::changedSession);
        EXPECT_EQ(error.errorDescription(),
                  QStringLiteral("The catalog changed. Open family review again before applying decisions."));
    }
    // Each item would be the accepted parent of the other. The whole list is refused, and neither
    // half is stored.
    EXPECT_THROW(record({childOf(0, 1), childOf(1, 0)}), ImageFamilyValidationError);
    EXPECT_EQ(window.items(), before);
}

} // namespace
} // namespace pondlark
