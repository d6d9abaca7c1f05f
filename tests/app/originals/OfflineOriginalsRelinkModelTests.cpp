// The Reset Paths model over real trees: the offline check and its messages, the scan, the
// apply with its checks and learning, the bulk rules, the thumbnail comparison and stopping.
#include "originals/OfflineOriginalsRelinkModel.h"

#include "platform/SecurityScopedBookmark.h"
#include "platform/UserDefaults.h"
#include "support/GeneratedPictures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::generatedThumbnailJPEG;
using testing::settleBackgroundWork;
using testing::TemporaryDirectory;
using testing::waitUntil;
using Model = OfflineOriginalsRelinkModel;
using Phase = OfflineRelinkPhase;

// Creates the parent folders and overwrites an existing file. It returns nothing because the
// assertion inside needs a void function; if it fails, only this helper ends, not the calling
// test.
void writeFile(const QString &path, const QByteArray &bytes = QByteArrayLiteral("bytes"))
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Nothing is written to disk, so a record whose path was never passed to writeFile counts as
// offline.
BrowserItem itemAt(const QString &path, std::optional<QString> volume = std::nullopt)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = QFileInfo(path).fileName();
    item.fileURL = QUrl::fromLocalFile(path);
    if (volume)
        item.volumeName = *volume;
    return item;
}

// Records what the window hands to the catalog and answers as told (all linked by default).
struct RecordingApply {
    // One entry for each call, so a test can tell that the handler was not called from a call with
    // an empty selection.
    std::vector<Model::Selection> calls;
    // Holds for all later calls until it is reset, so a test with several applies must clear it to
    // get the default back.
    std::optional<OfflineRelinkApplyOutcome> answer;
    OfflineRelinkApplyOutcome operator()(const Model::Selection &selection)
    {
        calls.push_back(selection);
        if (answer)
            return *answer;
        OfflineRelinkApplyOutcome::Applied applied;
        for (const auto &[id, target] : selection)
            applied.relinked.insert(id);
        return {applied};
    }
};

// The settings live in a file inside the temporary directory, so a remembered root neither reaches
// the user's settings nor carries over into another test. Models made here point back into the
// fixture, and the tests keep them as locals so that they go first.
class OfflineOriginalsRelinkModelTests : public ::testing::Test {
protected:
    OfflineOriginalsRelinkModelTests()
        : defaults(QString::fromStdString((dir.path() / "settings.ini").string()))
    {
    }

    QString path(const QString &relative) const
    {
        return QString::fromStdString(dir.path().string()) + u'/' + relative;
    }

    // Passing an old root turns the window into a folder reset. Without one it looks for offline
    // originals. No catalog address means a catalog that was never saved.
    std::unique_ptr<Model> makeModel(std::vector<BrowserItem> items,
                                     std::optional<QUrl> oldRoot = std::nullopt,
                                     std::optional<QUrl> catalogURL = std::nullopt)
    {
        // The apply handler goes through the fixture, so a test can change the answer after the
        // model exists. The clock is handed over here, so a test that wants its own sets it before
        // this call.
        Model::Setup setup{std::move(items),
                           std::move(catalogURL),
                           std::move(oldRoot),
                           RelinkVolumeRootStore(defaults),
                           [this](const Model::Selection &selection) { return apply(selection); },
                           &learning,
                           [this](const Model::FolderRequest &request, auto chosen) {
                               // The request is noted even when no folder is set. In that case the
                               // callback is never run, as when the user closes the panel;
                               // otherwise the answer arrives before chooseRoot returns.
                               folderRequests.push_back(request);
                               if (chosenFolder)
                                   chosen(*chosenFolder);
                           },
                           clock};
        return std::make_unique<Model>(std::move(setup));
    }

    // True at once if nothing is running, so a caller must first make sure that work has started.
    // False means the wait ran out.
    static bool idleAfter(const Model &model)
    {
        return waitUntil([&] { return model.phase().isIdle(); });
    }

    // The offline check, done.
    static void began(Model &model)
    {
        // Read before begin, because the end of the check is seen only by this text giving way to
        // another.
        const QString checking = model.message();
        model.begin();
        ASSERT_TRUE(waitUntil([&] { return model.message() != checking; }));
    }

    static void scanned(Model &model)
    {
        model.scan();
        // Without this a refused scan would look like a finished one, since the phase would have
        // been idle all along.
        ASSERT_FALSE(model.phase().isIdle());
        ASSERT_TRUE(idleAfter(model));
    }

    // Declared before the settings, whose constructor needs the directory's path; members are
    // built in the order of declaration.
    TemporaryDirectory dir;
    UserDefaults defaults;
    // Belongs to the test and not to a model, so confirmations can be read here and a change to
    // the history can be set off from outside.
    AdaptiveRelinkLearning learning;
    RecordingApply apply;
    std::vector<Model::FolderRequest> folderRequests;
    // Empty means that the panel gives no answer.
    std::optional<QUrl> chosenFolder;
    ThrottledProgress::Clock clock;
};

TEST_F(OfflineOriginalsRelinkModelTests, TheOfflineCheckCountsVolumesAndProposesTheRememberedRoot)
{
    struct Case {
        const char *name;
        std::vector<std::optional<QString>> volumes;
        std::vector<Model::VolumeCount> counts;
    };
    // In the last case c leads with 4, and a and b with 3 each follow by name although b came
    // first in the input. In the first, three spellings fold to one entry, shown as "Archive": the
    // first spelling, trimmed.
    const std::vector<Case> cases{
        {"case and spaces fold, first spelling kept",
         {QStringLiteral(" Archive "), QStringLiteral("archive"), QStringLiteral("ARCHIVE")},
         {{QStringLiteral("Archive"), 3}}},
        {"no name and blank names share one entry",
         {std::nullopt, QStringLiteral("   "), QStringLiteral("Disk")},
         {{QStringLiteral("(no volume)"), 2}, {QStringLiteral("Disk"), 1}}},
        {"ties by name, larger counts first",
         {QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("a"),
          QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("c"),
          QStringLiteral("c"), QStringLiteral("c")},
         {{QStringLiteral("c"), 4}, {QStringLiteral("a"), 3}, {QStringLiteral("b"), 3}}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        std::vector<RelinkCatalogEntry> entries;
        for (const auto &volume : each.volumes) {
            RelinkCatalogEntry entry;
            entry.volumeName = volume;
            entries.push_back(entry);
        }
        // The counting needs no model and no files, so bare entries with just a volume name will
        // do.
        EXPECT_EQ(Model::countVolumes(entries), each.counts);
    }

    // The three messages, over items on disk and gone.
    writeFile(path("here.jpg"));
    auto available = makeModel({itemAt(path("here.jpg"))});
    EXPECT_EQ(available->message(), QStringLiteral("Checking which originals are offline…"));
    began(*available);
    // A file that exists at its recorded path is dropped by the check and never becomes an entry.
    EXPECT_TRUE(available->entries().empty());
    EXPECT_EQ(available->message(),
              QStringLiteral("All originals are available at their recorded locations."));

    auto fresh =
        makeModel({itemAt(path("gone/a.jpg"), QStringLiteral("Archive")), itemAt(path("gone/b.jpg"))});
    began(*fresh);
    EXPECT_EQ(fresh->entries().size(), 2u);
    // With nothing remembered for the volume no root is proposed, and the message asks for one.
    EXPECT_FALSE(fresh->root());
    EXPECT_EQ(fresh->message(),
              QStringLiteral("2 offline originals. Choose the folder that now holds them (for "
                             "example the archive copy of the old volume), then Scan."));

    // Never saved: the "<unsaved>" entry.
    defaults.setDictionary(QStringLiteral("relink.volumeRoots.<unsaved>"),
                           {{QStringLiteral("archive"), QStringLiteral("/Volumes/Copy/Photos")}});
    // The settings key is the folded name, while this volume has a leading space and capitals.
    // Finding the root shows that the lookup folds in the same way, and the message shows the
    // trimmed spelling of the record.
    auto remembered = makeModel({itemAt(path("gone/a.jpg"), QStringLiteral(" ARCHIVE"))});
    began(*remembered);
    // The stored text has no closing slash but the root does, so a comparison with a root must
    // allow for the folder form.
    EXPECT_EQ(remembered->root(), QUrl::fromLocalFile(QStringLiteral("/Volumes/Copy/Photos/")));
    EXPECT_EQ(remembered->message(),
              QStringLiteral("1 offline originals. Last time, Photos resolved the ARCHIVE "
                             "originals — press Scan to use it again, or choose another root."));
}

TEST_F(OfflineOriginalsRelinkModelTests, FolderResetBeginsWithItsMessageAndClosingDuringTheCheckDropsIt)
{
    auto reset = makeModel({itemAt(path("old/a.jpg"))}, QUrl::fromLocalFile(path("old")));
    // In a folder reset the first message is there as soon as begin returns, with no check in the
    // background to wait for.
    reset->begin();
    EXPECT_EQ(reset->message(),
              QStringLiteral("Choose the new root. Only exact old-root descendants are mapped, "
                             "retaining every suffix component. No filename search or file moves."));
    EXPECT_EQ(reset->windowTitle(), QStringLiteral("Reset Folder Path"));
    // Lets any background work finish first; otherwise the empty lists below could merely mean
    // that a result had not arrived yet.
    settleBackgroundWork();
    EXPECT_TRUE(reset->entries().empty());
    EXPECT_TRUE(reset->volumeCounts().empty());

    auto closing = makeModel({itemAt(path("gone/a.jpg"), QStringLiteral("Archive"))});
    EXPECT_EQ(closing->windowTitle(), QStringLiteral("Reset Paths"));
    closing->begin();
    // Cancelled straight after the start, so the check's result can arrive only at a closed model.
    // The unchanged message shows that it was dropped.
    closing->cancel();
    settleBackgroundWork();
    EXPECT_TRUE(closing->isClosed());
    EXPECT_TRUE(closing->entries().empty());
    EXPECT_EQ(closing->message(), QStringLiteral("Checking which originals are offline…"));
}

// A tree where one original keeps its folder layout, one sits in a renamed folder and one is gone.
class OfflineRelinkScanTests : public OfflineOriginalsRelinkModelTests {
protected:
    // "kept" agrees with its record in the Shoot folder and matches by suffix. "moved" is found by
    // name alone, as Trip became Renamed, and "lost" is nowhere. Nothing is written below Gone, so
    // all three are offline.
    void SetUp() override
    {
        writeFile(path("Copy/Shoot/kept.jpg"));
        writeFile(path("Copy/Renamed/moved.jpg"));
        writeFile(path("Copy/Other/unrelated.jpg"));
        items = {itemAt(path("Gone/Shoot/kept.jpg"), QStringLiteral("Archive")),
                 itemAt(path("Gone/Trip/moved.jpg"), QStringLiteral("archive")),
                 itemAt(path("Gone/Trip/lost.jpg"))};
    }
    QUrl copy() const { return QUrl::fromLocalFile(path("Copy")); }

    std::vector<BrowserItem> items;
};

TEST_F(OfflineRelinkScanTests, AScanMakesRowsCountsASummaryAndRemembersTheRootOnce)
{
    // A second volume spelling of the same layout: remembered under one key.
    writeFile(path("Copy/Shoot/other.jpg"));
    items.push_back(itemAt(path("Gone/Shoot/other.jpg"), QStringLiteral("ARCHIVE ")));
    // Set before chooseRoot, which then gets its answer and starts the scan within the same call.
    chosenFolder = copy();
    auto model = makeModel(items);
    began(*model);
    model->chooseRoot();
    ASSERT_EQ(folderRequests.size(), 1u);
    EXPECT_EQ(folderRequests[0].prompt, QStringLiteral("Choose Root"));
    EXPECT_EQ(folderRequests[0].message,
              QStringLiteral("Choose the folder to search read-only. No files are moved."));
    // The panel's answer starts the scan at once; a second Scan while it runs does nothing.
    EXPECT_EQ(model->phase(), Phase::scanning(0));
    EXPECT_EQ(model->message(), QStringLiteral("Scanning ") + path("Copy") + QStringLiteral("…"));
    // The generation marks one run of background work. If the second scan had started, the value
    // would be a new one, and the first scan's results would no longer belong to it.
    const Uuid generation = model->generation();
    model->scan();
    EXPECT_EQ(model->generation(), generation);
    ASSERT_TRUE(idleAfter(*model));

    ASSERT_TRUE(model->plan());
    // The two files in Shoot match by suffix and are counted for the automatic apply. They get no
    // review row.
    EXPECT_EQ(model->autoCount(), 2);
    // Only the match by file name needs a decision. The lost original gets no row either and
    // appears just in the summary.
    ASSERT_EQ(model->rows().size(), 1u);
    const OfflineRelinkReviewRow &row = model->rows()[0];
    EXPECT_EQ(row.id, items[1].id);
    EXPECT_EQ(row.title, QStringLiteral("moved.jpg"));
    EXPECT_EQ(row.confidence, RelinkMatchConfidence::basename);
    // A single candidate by name is already selected in its row, but it is still not applied until
    // the user says so.
    EXPECT_EQ(row.selected, QUrl::fromLocalFile(path("Copy/Renamed/moved.jpg")));
    // Four files are in the tree: three from the setup and the one added here. The four entries
    // split into 2 automatic, 1 to review and 1 not found.
    EXPECT_EQ(model->message(),
              QStringLiteral("Scanned 4 files. 2 match the recorded folder layout (automatic). "
                             "Review: 1 by filename in a renamed folder. 1 not found under this "
                             "root."));
    EXPECT_EQ(model->uniqueFilenameMatchCount(), 1);
    const auto stored = defaults.dictionaryValue(QStringLiteral("relink.volumeRoots.<unsaved>"));
    ASSERT_TRUE(stored);
    // "Archive" and "ARCHIVE " both fold to "archive", so the same root is not stored twice.
    EXPECT_EQ(stored->keys(), QStringList{QStringLiteral("archive")});
    EXPECT_EQ(RelinkVolumeRootStore(defaults).roots(std::nullopt).begin()->second.path(),
              copy().path() + u'/');
}

TEST_F(OfflineRelinkScanTests, TheSummaryReadsAsWritten)
{
    // The layout flag adds a candidate of full similarity and a preselection to each match. Only
    // the group meant to be automatic is made this way; the others have a confidence and nothing
    // more.
    const auto matches = [](RelinkMatchConfidence confidence, int count, bool recordedLayout = false) {
        std::vector<RelinkMatch> made;
        made.resize(std::size_t(count));
        for (RelinkMatch &match : made) {
            match.entry.id = Uuid::random();
            match.confidence = confidence;
            if (recordedLayout) {
                match.candidates = {{QUrl::fromLocalFile("/r/x.jpg"), 1, {}}};
                match.preselected = QUrl::fromLocalFile("/r/x.jpg");
            }
        }
        return made;
    };
    // The four numbers are layout, file name, shortened name and unmatched, in the order in which
    // the summary mentions them.
    const auto planOf = [&](int layout, int basename, int truncated, int unmatched) {
        RelinkPlan plan;
        for (auto part : {matches(RelinkMatchConfidence::suffix, layout, true),
                          matches(RelinkMatchConfidence::basename, basename),
                          matches(RelinkMatchConfidence::truncatedPrefix, truncated),
                          matches(RelinkMatchConfidence::unmatched, unmatched)})
            plan.matches.insert(plan.matches.end(), part.begin(), part.end());
        return plan;
    };
    EXPECT_EQ(Model::scanSummaryText(planOf(40, 3, 1, 2), 1200),
              QStringLiteral(
                  "Scanned 1200 files. 40 match the recorded folder layout (automatic). Review: 3 by "
                  "filename in a renamed folder, 1 by truncated-name prefix. 2 not found under this root."));
    // Parts with a count of zero are left out, review and not found alike, but the sentence on the
    // recorded layout stays even at zero, as the next expectation shows.
    EXPECT_EQ(Model::scanSummaryText(planOf(2, 0, 0, 0), 5),
              QStringLiteral("Scanned 5 files. 2 match the recorded folder layout (automatic)."));
    EXPECT_EQ(Model::scanSummaryText(planOf(0, 0, 2, 0), 5),
              QStringLiteral("Scanned 5 files. 0 match the recorded folder layout (automatic). Review: 2 by "
                             "truncated-name prefix."));
}

TEST_F(OfflineRelinkScanTests, ClosingDuringTheWalkDropsItsResult)
{
    auto closing = makeModel(items);
    began(*closing);
    closing->setRoot(copy());
    closing->scan();
    // Kept from the moment before closing: a result that slipped through would replace this text
    // with a summary.
    const QString scanning = closing->message();
    closing->cancel();
    settleBackgroundWork();
    EXPECT_TRUE(closing->rows().empty());
    EXPECT_FALSE(closing->plan());
    EXPECT_EQ(closing->message(), scanning);
    EXPECT_TRUE(closing->phase().isIdle());
    // The scan held access to the chosen folder while it ran. A cancelled scan must give it back
    // too, or the count would stay above zero.
    EXPECT_EQ(SecurityScopedBookmark::accessCount(path("Copy")), 0);
}

TEST_F(OfflineRelinkScanTests, ALateReportNeverRevivesAFinishedPhaseAndTheThrottleKeepsItsPace)
{
    auto model = makeModel(items);
    began(*model);
    model->setRoot(copy());
    scanned(*model);
    // The generation is the current one, so it can't be the reason for the refusal. What stops the
    // report is that the phase is already idle.
    model->applyProgress(Phase::matching(1, 3), model->generation());
    EXPECT_TRUE(model->phase().isIdle());
    // The comparison's own delivery, once its rankings are in.
    model->applyThumbnailProgress(Phase::comparingThumbnails(10, 25), model->generation());
    EXPECT_TRUE(model->phase().isIdle());

    // A clock moved by hand makes the pace exact and free of real waiting.
    auto now = std::chrono::steady_clock::time_point{};
    std::vector<Phase> delivered;
    ThrottledProgress throttle([&](Phase phase) { delivered.push_back(phase); }, [&] { return now; });
    throttle.report(Phase::scanning(1));
    now += std::chrono::milliseconds(199);
    throttle.report(Phase::scanning(2));
    now += std::chrono::milliseconds(1);
    // 199 ms after the first delivery is too early, 200 ms is enough. Time counts from the last
    // report delivered, not from the last one made: the dropped report at 199 ms did not push the
    // limit back.
    throttle.report(Phase::scanning(3));
    now += std::chrono::milliseconds(50);
    // Comes 50 ms after a delivery and is dropped for good. The throttle does not keep it to
    // deliver later.
    throttle.report(Phase::scanning(4));
    EXPECT_EQ(delivered, (std::vector<Phase>{Phase::scanning(1), Phase::scanning(3)}));
}

TEST_F(OfflineRelinkScanTests, ALinkHistoryChangeClearsTheReviewAndDisablesScan)
{
    auto model = makeModel(items);
    began(*model);
    model->setRoot(copy());
    scanned(*model);
    // Clearing the learning from outside stands for an undo or redo. The rows on show may then
    // describe links that no longer hold, so the model gives them up and closes.
    learning.clear();
    EXPECT_TRUE(model->isClosed());
    EXPECT_TRUE(model->rows().empty());
    EXPECT_FALSE(model->plan());
    EXPECT_EQ(model->message(),
              QStringLiteral("Link history changed (Undo/Redo). Learning cleared. Close and reopen "
                             "Reset Paths to review current originals."));
    // After closing, scan returns without starting, although a root is still set.
    model->scan();
    EXPECT_TRUE(model->phase().isIdle());
}

// The apply over hand-made rows: its refusals, checks, handler answers and messages.
TEST_F(OfflineRelinkScanTests, ApplyChecksTargetsAgainAndReportsWhatWasLinked)
{
    writeFile(path("Copy/a.jpg"));
    writeFile(path("Copy/b.jpg"));
    auto model = makeModel(items);
    began(*model);
    model->setRoot(copy());
    scanned(*model);
    const Uuid moved = items[1].id;
    const QUrl a = QUrl::fromLocalFile(path("Copy/a.jpg"));
    const QUrl b = QUrl::fromLocalFile(path("Copy/b.jpg"));
    const QUrl deleted = QUrl::fromLocalFile(path("Copy/deleted.jpg"));

    // Empty, then not idle.
    model->applySelection({}, QStringLiteral("selected"), {});
    EXPECT_EQ(model->message(), QStringLiteral("Nothing selected to apply."));
    model->applySelection({{moved, a}}, QStringLiteral("selected"), {});
    EXPECT_EQ(model->message(), QStringLiteral("Checking 1 selected file are readable…"));
    const QString checking = model->message();
    // Two files this time, so an accepted call would change the number in the message. The text
    // staying the same proves that a running check refuses a second one.
    model->applySelection({{moved, a}, {items[2].id, b}}, QStringLiteral("selected"), {});
    EXPECT_EQ(model->message(), checking);
    ASSERT_TRUE(idleAfter(*model));
    // Drops the call made by the warm-up above, so that the cases start from nothing.
    apply.calls.clear();

    struct Case {
        const char *name;
        Model::Selection selection;
        std::optional<OfflineRelinkApplyOutcome> answer;
        // The number of pairs that pass the check and reach the handler. Zero means that the
        // handler must not be called at all.
        std::size_t handed;
        QString message;
    };
    // These ids belong to no row, so the cases exercise only the path from selection to message.
    const Uuid x = Uuid::random(), y = Uuid::random(), z = Uuid::random();
    // Second case: of three pairs the deleted file fails the check, two are handed over and
    // linked, and 3 - 2 = 1 is reported as not applied. In the third case both pass the check, and
    // the one the handler skips is counted in the same way.
    const std::vector<Case> cases{
        {"a deleted target",
         {{x, deleted}},
         std::nullopt,
         0,
         QStringLiteral("No chosen targets remain readable. Rows retained; review again.")},
        {"three pairs, one failing",
         {{x, a}, {y, b}, {z, deleted}},
         std::nullopt,
         2,
         QStringLiteral("Relinked 2 test originals; 1 unapplied rows retained (source changed or target "
                        "unavailable). Save the catalog to keep these links; Undo reverts them.")},
        {"the handler skips one",
         {{x, a}, {y, b}},
         OfflineRelinkApplyOutcome{OfflineRelinkApplyOutcome::Applied{{x}, {y}}},
         2,
         QStringLiteral("Relinked 1 test originals; 1 unapplied rows retained (source changed or target "
                        "unavailable). Save the catalog to keep these links; Undo reverts them.")},
        {"the handler fails",
         {{x, a}},
         OfflineRelinkApplyOutcome{
             OfflineRelinkApplyOutcome::Failure{QStringLiteral("The catalog window has closed.")}},
         1,
         QStringLiteral("The catalog window has closed.")},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        apply.calls.clear();
        // Set before the apply, because the answer is read when the handler runs at the end of the
        // check.
        apply.answer = each.answer;
        std::optional<std::set<Uuid>> linked;
        model->applySelection(each.selection, QStringLiteral("test"), [&](const auto &ids) { linked = ids; });
        // Waits for the closing message as well as the idle phase, so that the comparison below
        // does not read the text of the check.
        ASSERT_TRUE(
            waitUntil([&] { return model->phase().isIdle() && !model->message().startsWith("Checking"); }));
        ASSERT_EQ(apply.calls.size(), each.handed ? 1u : 0u);
        if (each.handed) {
            EXPECT_EQ(apply.calls[0].size(), each.handed);
        }
        // Only the beginning is compared, since an apply may add a sentence of its own after the
        // fixed part.
        EXPECT_EQ(model->message().left(each.message.size()), each.message);
    }
    apply.answer.reset();
}

TEST_F(OfflineRelinkScanTests, HandResolvedRowsTeachAndBringSuggestionsWhileSkippedRowsStaySkipped)
{
    // Two more originals of the same old folder moved along with "moved.jpg".
    writeFile(path("Copy/Renamed/second.jpg"));
    writeFile(path("Copy/Renamed/third.jpg"));
    writeFile(path("Copy/Elsewhere/second.jpg"));
    writeFile(path("Copy/Elsewhere/third.jpg"));
    items.push_back(itemAt(path("Gone/Trip/second.jpg"), QStringLiteral("archive")));
    items.push_back(itemAt(path("Gone/Trip/third.jpg"), QStringLiteral("archive")));
    auto model = makeModel(items);
    began(*model);
    model->setRoot(copy());
    scanned(*model);
    // Two candidates each: nothing preselected for them.
    const Uuid third = items[4].id;
    // Skipped before the lesson, so the suggestion that would fit this row as well must pass it
    // by.
    model->skipRow(third);
    ASSERT_TRUE(model->row(items[1].id));
    // Links Gone/Trip/moved.jpg to Copy/Renamed. That pair of folders is what the model learns and
    // carries over to other originals from Gone/Trip.
    model->applyRow(items[1].id);
    // Suggestions are worked out after the links are applied, so waiting for the idle phase alone
    // would not show that they have arrived.
    ASSERT_TRUE(waitUntil(
        [&] { return model->message().contains(QStringLiteral("suggested from your confirmed")); }));
    EXPECT_EQ(learning.planner().confirmations.size(), 1u);
    EXPECT_FALSE(model->row(items[1].id));
    EXPECT_EQ(model->appliedTotal(), 1);
    const OfflineRelinkReviewRow *second = model->row(items[3].id);
    ASSERT_TRUE(second);
    // The evidence marks the choice as derived from a confirmed link, which sets it apart from a
    // match that was unique by itself.
    EXPECT_TRUE(second->adaptiveEvidence);
    EXPECT_EQ(second->selected, QUrl::fromLocalFile(path("Copy/Renamed/second.jpg")));
    const OfflineRelinkReviewRow *skipped = model->row(third);
    ASSERT_TRUE(skipped);
    EXPECT_TRUE(skipped->skipped);
    EXPECT_FALSE(skipped->selected);
    // One and not two: "third" had the same folders and the same candidates, but skipping it
    // holds.
    EXPECT_TRUE(
        model->message().endsWith(QStringLiteral(" 1 suggested from your confirmed link using the existing "
                                                 "root index. Review suggested folders, then Apply Selected "
                                                 "Review. Learning is session-only.")));

    // A suggestion fails while its recorded file is back, or once its source's target is gone;
    // applied, it teaches nothing.
    EXPECT_EQ(model->confirmedLinkSuggestionCount(), 1);
    const QString noTargets =
        QStringLiteral("No chosen targets remain readable. Rows retained; review again.");
    // With the recorded file back the original is no longer offline, and linking it elsewhere
    // would replace a good link.
    writeFile(path("Gone/Trip/second.jpg"));
    model->applyConfirmedLinkSuggestions();
    ASSERT_TRUE(idleAfter(*model));
    EXPECT_EQ(model->message(), noTargets);
    QFile::remove(path("Gone/Trip/second.jpg"));
    // Now the suggested file is still there, but the file of the confirmed link it rests on is
    // gone. The suggestion falls with its evidence.
    QFile::rename(path("Copy/Renamed/moved.jpg"), path("Copy/moved.jpg"));
    model->applyConfirmedLinkSuggestions();
    ASSERT_TRUE(idleAfter(*model));
    EXPECT_EQ(model->message(), noTargets);
    // Everything is as it was when the suggestion was made, so the third try must succeed. This
    // also shows that the two refusals kept the row.
    QFile::rename(path("Copy/moved.jpg"), path("Copy/Renamed/moved.jpg"));
    apply.calls.clear();
    model->applyConfirmedLinkSuggestions();
    ASSERT_TRUE(
        waitUntil([&] { return model->message().startsWith(QStringLiteral("Relinked 1 reviewed")); }));
    ASSERT_TRUE(idleAfter(*model));
    EXPECT_EQ(apply.calls.size(), 1u);
    // Still the one link made by hand. If applied suggestions counted as confirmations, the
    // learning would feed on its own guesses.
    EXPECT_EQ(learning.planner().confirmations.size(), 1u);
}

TEST_F(OfflineRelinkScanTests, BulkRulesOverOneTableOfRows)
{
    const QUrl one = QUrl::fromLocalFile("/r/one.jpg");
    const QUrl two = QUrl::fromLocalFile("/r/two.jpg");
    // Builds a row the way a scan does, from a match, so that the rules are tested on rows as the
    // model makes them. Skipping is set afterwards because a match knows nothing of it.
    const auto row = [](RelinkMatchConfidence confidence, std::vector<QUrl> candidates,
                        std::optional<QUrl> selected, bool skipped = false, bool evidence = false) {
        RelinkMatch match;
        match.entry.id = Uuid::random();
        match.confidence = confidence;
        for (const QUrl &url : candidates)
            match.candidates.push_back({url, 0, {}});
        match.preselected = selected;
        if (evidence)
            match.adaptiveEvidence =
                AdaptiveRelinkEvidence{{Uuid::random()}, {QStringLiteral("Suggested folder: /r")}};
        OfflineRelinkReviewRow made = Model::rowFromMatch(match);
        made.skipped = skipped;
        return made;
    };
    struct Case {
        const char *name;
        OfflineRelinkReviewRow row;
        // The expected results of the four checks in the loop below, in the same order.
        bool u, c, s, r;
    };
    using C = RelinkMatchConfidence;
    // A chosen file is not enough to be unique: with two candidates the row counts as selected
    // only. Evidence is not enough to be a suggestion either, since a conflict carries it too. A
    // cleared choice drops out of the bulk rules and is open again, while a skipped row is neither
    // selected nor open.
    const std::vector<Case> cases{
        {"unique filename", row(C::basename, {one}, one), true, false, true, false},
        {"unique filename, cleared", row(C::basename, {one}, std::nullopt), false, false, false, true},
        {"basename with two candidates", row(C::basename, {one, two}, one), false, false, true, false},
        {"skipped", row(C::basename, {one}, std::nullopt, true), false, false, false, false},
        {"suggestion", row(C::confirmedParent, {one}, one, false, true), false, true, true, false},
        {"conflict with evidence", row(C::mappingConflict, {one}, one, false, true), false, false, true,
         false},
        {"truncated, nothing chosen", row(C::truncatedPrefix, {one, two}, std::nullopt), false, false, false,
         true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(isUniqueFilenameMatch(each.row), each.u);
        EXPECT_EQ(isConfirmedLinkSuggestion(each.row), each.c);
        EXPECT_EQ(isSelectedForReview(each.row), each.s);
        // An open row has no choice and was not skipped. It can't also be selected for review, so
        // no row has both of the last two flags set.
        EXPECT_EQ(!each.row.skipped && !each.row.selected, each.r);
    }
}

TEST_F(OfflineRelinkScanTests, RecordedLayoutAppliesInPartsAndAlertsRecountAfterTheAnswer)
{
    writeFile(path("Copy/Shoot/second.jpg"));
    // Gives the automatic group a second member, at position 3 in the items, so that it can be
    // applied in parts.
    items.push_back(itemAt(path("Gone/Shoot/second.jpg"), QStringLiteral("Archive")));
    auto model = makeModel(items);
    began(*model);
    model->setRoot(copy());
    scanned(*model);
    ASSERT_EQ(model->autoCount(), 2);

    // Created before the first confirmation, so the alert is recorded here and waits for an answer
    // from the test.
    RecordingAlerts alerts;
    // Only the first of the two is linked.
    apply.answer =
        OfflineRelinkApplyOutcome{OfflineRelinkApplyOutcome::Applied{{items[0].id}, {items[3].id}}};
    confirmRecordedLayoutMatches(*model, nullptr);
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].content.messageText, QStringLiteral("Apply Recorded-Layout Matches (2)?"));
    alerts->answer(alertFirstButtonReturn);
    ASSERT_TRUE(idleAfter(*model));
    // Only the record that the handler linked leaves the group: 2 - 1 = 1. The group does not
    // count as applied while one is left.
    EXPECT_EQ(model->autoCount(), 1);
    EXPECT_FALSE(model->autoApplied());
    apply.answer.reset();
    // Goes past the alert. Now that the handler links everything, the selection must hold just the
    // one remaining record and not the one already linked.
    model->applyRecordedLayoutMatches();
    ASSERT_TRUE(idleAfter(*model));
    ASSERT_EQ(apply.calls.size(), 2u);
    EXPECT_EQ(apply.calls[1].size(), 1u);
    EXPECT_TRUE(apply.calls[1].contains(items[3].id));
    EXPECT_TRUE(model->autoApplied());

    // A count that changes under the alert applies nothing.
    confirmUniqueFilenameMatches(*model, nullptr);
    ASSERT_EQ(alerts->shown.size(), 2u);
    // The alert is open and names one match. Skipping that row makes the count 0, so the answer no
    // longer fits the question and must have no effect.
    model->skipRow(items[1].id);
    alerts->answer(alertFirstButtonReturn);
    settleBackgroundWork();
    // The two calls are the recorded-layout applies from above; a third would come from the
    // outdated alert.
    EXPECT_EQ(apply.calls.size(), 2u);
}

TEST_F(OfflineRelinkScanTests, ThumbnailsRankUnresolvedRowsAndUnfoundRecords)
{
    // The lost original's catalog thumbnail, and a candidate of the same picture beside others.
    for (int index = 0; index < 20; ++index)
        writeFile(path(QStringLiteral("Copy/Trip/lost%1.jpg").arg(index)), generatedThumbnailJPEG(index + 1));
    // Made from the same number as the record's thumbnail below, so the two pictures are
    // identical. The other twenty use the numbers 1 to 20.
    writeFile(path("Copy/Trip/lost-copy.jpg"), generatedThumbnailJPEG(0));
    // Stored in the record itself, as the original is gone and this is all that is left to compare
    // with.
    items[2].thumbnailData = generatedThumbnailJPEG(0);
    auto model = makeModel(items);
    began(*model);
    model->setRoot(copy());
    scanned(*model);
    // Takes the only other row out of the comparison, so the message must count exactly one item.
    model->skipRow(items[1].id);
    model->startThumbnailComparison();
    EXPECT_EQ(model->phase().kind, Phase::Kind::comparingThumbnails);
    ASSERT_TRUE(idleAfter(*model));
    const OfflineRelinkReviewRow *lost = model->row(items[2].id);
    // This record had no row after the scan because nothing matched its name. The comparison
    // creates the row, which is why the message calls it previously unmatched.
    ASSERT_TRUE(lost) << model->message().toStdString();
    EXPECT_EQ(lost->confidence, RelinkMatchConfidence::thumbnail);
    // Twenty-one pictures lie in the Trip folder alone, and the list is cut to the best few.
    EXPECT_EQ(lost->candidates.size(), std::size_t(Model::thumbnailCandidatesKept));
    ASSERT_FALSE(lost->candidates.empty());
    EXPECT_EQ(lost->candidates[0].url, QUrl::fromLocalFile(path("Copy/Trip/lost-copy.jpg")));
    // Zero is the distance between equal pictures, so smaller is better and the copy comes first.
    EXPECT_EQ(lost->candidates[0].thumbnailDistance, 0);
    EXPECT_TRUE(
        model->message().startsWith(QStringLiteral("Thumbnail comparison ranked 1 items (1 previously "
                                                   "unmatched); ")));

    // Nothing left: its message and no phase change.
    model->skipRow(items[2].id);
    // A model without records has nothing to compare, so the call must end without ever leaving
    // the idle phase.
    auto done = makeModel({});
    done->startThumbnailComparison();
    EXPECT_TRUE(done->phase().isIdle());
}

TEST_F(OfflineOriginalsRelinkModelTests, FolderResetLinksOnlyExactTargetsUnderTheNewRoot)
{
    writeFile(path("New/Shoot/a.jpg"));
    // The same file name as the second record, but outside the new root. A folder reset does not
    // search by name and must not find it.
    writeFile(path("Outside/b.jpg"));
    const std::vector<BrowserItem> items{itemAt(path("Old/Shoot/a.jpg")), itemAt(path("Old/Shoot/b.jpg"))};
    chosenFolder = QUrl::fromLocalFile(path("New"));
    auto model = makeModel(items, QUrl::fromLocalFile(path("Old")));
    model->begin();
    model->chooseRoot();
    EXPECT_EQ(folderRequests.back().prompt, QStringLiteral("Choose New Root"));
    EXPECT_EQ(folderRequests.back().message,
              QStringLiteral("Choose the replacement root for ") + path("Old") +
                  QStringLiteral(". Relative suffixes are retained exactly; no filename "
                                 "search."));
    // Choosing the folder starts the mapping in the background: Old/Shoot/a.jpg becomes
    // New/Shoot/a.jpg, with all that follows the old root kept.
    ASSERT_TRUE(waitUntil([&] { return model->folderReviewReady(); }));
    // New/Shoot/b.jpg does not exist, so only the first row has a target.
    ASSERT_EQ(model->selectedReviewCount(), 1);
    // A hand-picked file outside the new root fails the check and teaches nothing.
    model->selectCandidate(QUrl::fromLocalFile(path("Outside/b.jpg")), items[1].id);
    model->applySelectedReview();
    EXPECT_EQ(model->message(), QStringLiteral("Checking 2 exact folder-prefix files are readable…"));
    ASSERT_TRUE(waitUntil(
        [&] { return model->message().startsWith(QStringLiteral("Relinked 1 exact folder-prefix")); }));
    ASSERT_EQ(apply.calls.size(), 1u);
    EXPECT_EQ(apply.calls[0],
              (Model::Selection{{items[0].id, QUrl::fromLocalFile(path("New/Shoot/a.jpg"))}}));
    // Exact mapping under a chosen root says nothing about where other folders went, so a folder
    // reset leaves the learning empty and brings no suggestions.
    EXPECT_TRUE(learning.planner().confirmations.empty());
    EXPECT_TRUE(model->message().contains(QStringLiteral("; 1 unapplied rows retained")));
    EXPECT_FALSE(model->message().contains(QStringLiteral("suggested")));
}

TEST_F(OfflineOriginalsRelinkModelTests, TwentyFiveComparisonsReportAtTenAndTwenty)
{
    // Every report passes the throttle: each reading of the clock is a second later.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    // One second is well above the 200 ms of the throttle. It must be set before makeModel, which
    // hands the clock over.
    clock = [now] { return *now += std::chrono::seconds(1); };
    std::vector<BrowserItem> items;
    for (int index = 0; index < 25; ++index) {
        const QString name = QStringLiteral("x%1.jpg").arg(index);
        // Each name lies in two folders of equal likeness, so none of the 25 rows has a
        // preselection and all take part in the comparison.
        writeFile(path(QStringLiteral("Copy/One/") + name));
        writeFile(path(QStringLiteral("Copy/Two/") + name));
        items.push_back(itemAt(path(QStringLiteral("Gone/") + name)));
    }
    auto model = makeModel(items);
    began(*model);
    model->setRoot(QUrl::fromLocalFile(path("Copy")));
    scanned(*model);
    ASSERT_EQ(model->unresolvedRows().size(), 25u);
    std::vector<Phase> phases;
    QObject::connect(model.get(), &Model::changed, [&] {
        // The signal also comes for changes other than the phase, so repeats are left out and only
        // the steps remain.
        if (phases.empty() || phases.back() != model->phase())
            phases.push_back(model->phase());
    });
    model->startThumbnailComparison();
    ASSERT_TRUE(idleAfter(*model));
    // The comparison starts at 0 and reports after every tenth row. The last five bring no report
    // of their own; the idle phase follows directly.
    EXPECT_EQ(phases,
              (std::vector<Phase>{Phase::comparingThumbnails(0, 25), Phase::comparingThumbnails(10, 25),
                                  Phase::comparingThumbnails(20, 25), Phase::idle()}));
    // No catalog thumbnails: nothing ranked, every row as it was.
    EXPECT_EQ(model->message(),
              QStringLiteral("Thumbnail comparison ranked 0 items (0 previously unmatched); 0 have a "
                             "clear best match preselected. Check each picture before applying — "
                             "this is a guess from a small thumbnail."));
}

TEST(OfflineRelinkThumbnailData, AHostileByteRangeCountsAsNoThumbnail)
{
    TemporaryDirectory dir;
    const QString file = QString::fromStdString((dir.path() / "thumbs.bin").string());
    // A hundred bytes that are no picture: the function only cuts out a range and does not look at
    // the content.
    writeFile(file, QByteArray(100, 'x'));
    struct Case {
        std::int64_t lower, upper;
        std::optional<int> size;
    };
    // The upper end is exclusive, so 10 to 20 gives 10 bytes and 20 to 20 gives none. An end far
    // past the file is cut to its 100 bytes, which also means that the size in the record never
    // decides how much is read. A negative start, or one beyond the end, gives no thumbnail.
    for (const Case &each : {Case{10, 20, 10}, Case{20, 20, std::nullopt}, Case{-1, 5, std::nullopt},
                             Case{0, std::int64_t(1) << 40, 100}, Case{200, 300, std::nullopt}}) {
        SCOPED_TRACE(each.lower);
        BrowserItem item;
        item.thumbnailFileURL = QUrl::fromLocalFile(file);
        item.thumbnailByteRange = BrowserItemByteRange{each.lower, each.upper};
        const auto data = Model::catalogThumbnailData(item);
        // No data and empty data are kept apart: the expected value is absent, not 0, for a range
        // that yields nothing.
        EXPECT_EQ(data ? std::optional<int>(int(data->size())) : std::nullopt, each.size);
    }
}

} // namespace
} // namespace pondlark
