// The run: staging and placement, the stop that removes what was written, the texts and log
// lines of a result; and the stop flag and throttle it asks.
#include "export/MediaExportRun.h"

#include "export/ExportDestination.h"
#include "platform/FileMoves.h"
#include "support/KilledChild.h"
#include "support/PrivateDisk.h"
#include "support/TemporaryDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {
namespace {

using Case = MediaExportAction::Case;

// The path's narrow string is read as UTF-8 by fromStdString, so the round trip through
// name.toStdString() elsewhere gives the same name back.
QString qPath(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// Hidden files are included because staging names start with a dot: a staged file left behind
// shows up here and fails a comparison of the whole list. Directories are left out, and the
// sorting by name makes the result comparable with a literal list.
QStringList namesIn(const std::filesystem::path &folder)
{
    return QDir(qPath(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A temporary folder with two subfolders, one for sources and one for the destination. The folder
// is declared first because both paths are built from it as members are initialised in declaration
// order.
struct RunFixture : ::testing::Test {
    testing::TemporaryDirectory folder;
    std::filesystem::path originals = folder.path() / "originals";
    std::filesystem::path out = folder.path() / "out";
    RunFixture()
    {
        std::filesystem::create_directory(originals);
        std::filesystem::create_directory(out);
    }
    // Writes the originals and plans their export into the out folder, so names already taken
    // there at this moment influence the plan. The contents are short texts and not images, which
    // is enough for copying but makes a conversion fail. Calling it again rewrites the originals
    // of the same numbers.
    MediaExportPlan planOf(int count, const MediaExportOptions &options = {})
    {
        std::vector<MediaExportEntry> entries;
        for (int index = 1; index <= count; ++index) {
            const QString name = QStringLiteral("IMG_%1.JPG").arg(index);
            std::ofstream(originals / name.toStdString()) << "bytes " << index;
            MediaExportEntry entry;
            entry.sourcePath = qPath(originals / name.toStdString());
            entry.originalFilename = name;
            entries.push_back(entry);
        }
        return MediaExportPlan::build(entries, options, qPath(out));
    }
};

TEST(MediaExportStopFlag, LimitResetAndStop)
{
    MediaExportStopFlag flag;
    flag.reset();
    for (int call = 0; call < 5; ++call)
        EXPECT_TRUE(flag.shouldContinue());
    flag.requestStop();
    EXPECT_FALSE(flag.shouldContinue());
    // Reset both clears the earlier stop and sets a budget of three calls. The three calls joined
    // by && are all made as long as they return true; the fourth one is refused, and from then on
    // the flag counts as stopped without anyone having called requestStop.
    flag.reset(3);
    EXPECT_TRUE(flag.shouldContinue() && flag.shouldContinue() && flag.shouldContinue());
    EXPECT_FALSE(flag.shouldContinue());
    EXPECT_TRUE(flag.isStopped());
    // A reset without a number lifts the limit too, or the next shouldContinue would be refused.
    flag.reset();
    EXPECT_FALSE(flag.isStopped());
    EXPECT_TRUE(flag.shouldContinue());
}

TEST(MediaExportStopFlag, ThrottleUnderAFakeClock)
{
    // The throttle reads the time through the lambda, which captures this variable by reference,
    // so adding to it moves the throttle's clock without any waiting.
    auto now = MediaExportProgressThrottle::Clock::time_point{};
    MediaExportProgressThrottle throttle([&] { return now; });
    EXPECT_TRUE(throttle.shouldReport(0, 10));
    // At 50 ms after the first report the second file is too early. Index 9 of 10 is the last one,
    // counted from zero, and is reported at the same 50 ms.
    now += std::chrono::milliseconds(50);
    EXPECT_FALSE(throttle.shouldReport(1, 10));
    EXPECT_TRUE(throttle.shouldReport(9, 10)); // the last file always
    // The report of the last file restarted the interval: at 149 ms only 99 ms have passed since
    // it, so nothing is reported, while at 150 ms the full 100 ms are over. Measured from the
    // first report at 0, the call at 149 ms would have been let through.
    now += std::chrono::milliseconds(99);
    EXPECT_FALSE(throttle.shouldReport(2, 10));
    now += std::chrono::milliseconds(1);
    EXPECT_TRUE(throttle.shouldReport(3, 10));
}

TEST_F(RunFixture, UnavailableOriginalsWithoutSkipStageNothing)
{
    auto plan = planOf(2);
    // The third file is planned as unavailable by hand, with an empty entry, because planOf makes
    // originals that exist.
    plan.files.push_back({MediaExportEntry{}, {Case::unavailable, QStringLiteral("No original file location")}, {}});
    try {
        // The second argument says whether unavailable originals are skipped. With false the run
        // must throw before it stages the two files that could have been copied.
        runMediaExport(plan, false, {});
        FAIL();
    } catch (const CollectionExportFailure &failure) {
        EXPECT_EQ(failure.message(),
                  QStringLiteral("Some originals are unavailable. Choose Skip unavailable to export the rest."));
    }
    EXPECT_TRUE(namesIn(out).isEmpty());
    // The same plan runs again with skipping on. The names come out without numbers, which also
    // shows that the refused run left neither of them taken.
    const auto result = runMediaExport(plan, true, {});
    EXPECT_EQ(result.written, (QStringList{"IMG_1.JPG", "IMG_2.JPG"}));
    ASSERT_EQ(result.skippedUnavailable.size(), 1u);
    EXPECT_EQ(result.countsText(), (QStringList{"2 written", "1 skipped (original unavailable)"}));
    EXPECT_EQ(namesIn(out), (QStringList{"IMG_1.JPG", "IMG_2.JPG"}));
}

TEST_F(RunFixture, AStopRemovesWhatWasWritten)
{
    const auto plan = planOf(5);
    MediaExportStopFlag flag;
    // The stop is requested before the run begins, so the first question to the flag is already
    // refused and the text has to cope with a count of 0.
    flag.requestStop();
    auto result = runMediaExport(plan, false, {&flag, nullptr, {}, {}});
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.stoppedText(), QStringLiteral("Export stopped; the 0 files it had written were removed."));
    EXPECT_TRUE(namesIn(out).isEmpty());

    // Three files pass and the fourth is refused, so the run stops in the middle with files
    // already placed. The reset is needed anyway, since the flag is still stopped from the first
    // half.
    flag.reset(3);
    QStringList reports;
    result = runMediaExport(plan, false, {&flag, nullptr, [&](const QString &text) { reports.append(text); }, {}});
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.removedOnCancel, 3);
    // The written list keeps the three names after their files are removed; removedOnCancel tells
    // how many of them went.
    EXPECT_EQ(result.written.size(), 3);
    EXPECT_EQ(result.countsText().last(), QStringLiteral("Stopped: 3 written files removed"));
    EXPECT_EQ(reports.first(), QStringLiteral("Copying 1 of 5: IMG_1.JPG"));
    EXPECT_TRUE(namesIn(out).isEmpty());
    // The comparison ends at "ms=" because the duration differs from run to run.
    EXPECT_TRUE(mediaExportFinishLogLine(MediaExportMode::originals, 5, result)
                    .startsWith(u"MEDIA-EXPORT CANCEL mode=originals count=5 written=3 copiedUnchanged=0 "
                                u"skippedUnavailable=0 failed=0 removed=3 ms="));
    // The text takes its number from removedOnCancel and not from the written list, which still
    // holds three names here, so changing this one field gives the singular form.
    result.removedOnCancel = 1;
    EXPECT_EQ(result.stoppedText(), QStringLiteral("Export stopped; the 1 file it had written was removed."));
}

// Both ways of removing take the names, count only what went, and remove a link, never its target;
// more files than one batch of held descriptors covers are all released.
TEST_F(RunFixture, RemovingFilesHeldOpenOrByNameAlone)
{
    // The target of the link lies outside the emptied folder and has to survive both passes.
    std::ofstream(originals / "kept.jpg") << "outside";
    for (const bool releaseLater : {true, false}) {
        SCOPED_TRACE(releaseLater);
        QStringList names;
        for (int index = 0; index < 300; ++index) {
            names.append(QStringLiteral("file %1.jpg").arg(index));
            std::ofstream(out / names.last().toStdString()) << index;
        }
        std::filesystem::create_symlink(originals / "kept.jpg", out / "link.jpg");
        // The last name has no file. The expected count is therefore 300 files plus the link, 301,
        // out of 302 names.
        names << QStringLiteral("link.jpg") << QStringLiteral("never written.jpg");
        // The removal works relative to this descriptor and gets plain names, so it needs no path
        // to the folder.
        const int descriptor = ::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        EXPECT_EQ(removeFilesFromFolder(descriptor, names, releaseLater), 301);
        ::close(descriptor);
        // System is asked for because QDir leaves out links with a missing target otherwise, and
        // such a link would then pass as removed.
        EXPECT_TRUE(QDir(qPath(out)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                        .isEmpty());
        EXPECT_TRUE(std::filesystem::exists(originals / "kept.jpg"));
    }
}

TEST_F(RunFixture, NamesTakenAfterPlanningAndVanishedOriginals)
{
    // The plan is made while the out folder is empty, so it holds the unnumbered names. What
    // changes on disk in the next two lines has to be dealt with by the run itself.
    const auto plan = planOf(3);
    std::ofstream(out / "IMG_1.JPG") << "someone else's";
    std::filesystem::remove(originals / "IMG_3.JPG");
    // Skipping is off, and the run still goes through: an original that vanishes after planning
    // becomes a skipped line in the result, unlike one that the plan already marks as unavailable.
    const auto result = runMediaExport(plan, false, {});
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.written, (QStringList{"IMG_1 2.JPG", "IMG_2.JPG"}));
    ASSERT_EQ(result.skippedUnavailable.size(), 1u);
    EXPECT_EQ(result.skippedUnavailable[0],
              (MediaExportResultLine{"IMG_3.JPG", "Original became unavailable during export"}));
    EXPECT_TRUE(result.failed.empty());
    // The contents are read back because the name alone would not show that the file in the way
    // was left as it was.
    std::ifstream kept(out / "IMG_1.JPG");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone else's");
    // The numbered name sorts first, since a space comes before a dot.
    EXPECT_EQ(namesIn(out), (QStringList{"IMG_1 2.JPG", "IMG_1.JPG", "IMG_2.JPG"}));
}

TEST_F(RunFixture, EveryFileFailing)
{
    MediaExportOptions options;
    options.mode = MediaExportMode::converted;
    // Planning texts named .JPG may choose another action for them, so the loop below sets
    // conversion for each file to make sure that the failure happens in the run.
    auto plan = planOf(2, options);
    // Not images at all, though named as such: validation and conversion both refuse them.
    for (auto &file : plan.files)
        file.action = {Case::convert, {}};
    const auto result = runMediaExport(plan, false, {});
    ASSERT_EQ(result.failed.size(), 2u);
    EXPECT_EQ(result.failed[0].reason, QStringLiteral("This original cannot be converted to an image."));
    EXPECT_EQ(result.stoppedText(), QStringLiteral("Nothing was written: 2 files could not be written (see below)."));
    EXPECT_EQ(result.countsText().first(), QStringLiteral("0 written"));
    EXPECT_TRUE(namesIn(out).isEmpty()); // no staging file left behind
    // With one file left the same failure gives the singular wording.
    plan.files.pop_back();
    EXPECT_EQ(runMediaExport(plan, false, {}).stoppedText(),
              QStringLiteral("Nothing was written: the 1 file could not be written (see below)."));
}

// Run by the kill test in a child of its own over the parent's folder; killed with its second
// file staged, after the first took its name.
struct KilledMediaExport : RunFixture {};
// The DISABLED_ prefix keeps googletest from running this in a normal pass; the kill test names it
// explicitly for its child.
TEST_F(KilledMediaExport, DISABLED_KilledWithASecondFileStaged)
{
    // An empty folder means that no kill test started this process, and the test then skips
    // instead of exporting.
    const std::filesystem::path parent = testing::killedChildFolder(folder.path()).toStdString();
    if (parent.empty())
        GTEST_SKIP() << "run by the kill tests";
    // Both fixture paths are pointed at the parent's subfolders before planOf runs, so the
    // originals, the placed file and the staged file end up where the parent can inspect them
    // after the child is gone.
    std::tie(originals, out) = std::pair(parent / "originals", parent / "out");
    runMediaExport(planOf(3), false, {});
}

TEST_F(RunFixture, AnExportKilledWithAFileStagedLeavesNothingAfterTheNextExportThere)
{
    // The child is killed at the second time a staging file has been written. By then IMG_1.JPG is
    // placed and the copy of the second file still has its staging name.
    ASSERT_TRUE(testing::runKilledChild("KilledMediaExport.DISABLED_KilledWithASecondFileStaged", folder.path(),
                                        WriteCheckpoint::stagingWritten, 2));
    EXPECT_EQ(testing::stagingLeftovers(out).size(), 1u);
    EXPECT_EQ(namesIn(out).size(), 2u) << "the first file and the staged second";

    // The new plan finds IMG_1.JPG from the killed run in the folder and numbers its own file. The
    // run also clears the staging file that the dead process could not remove.
    const auto result = runMediaExport(planOf(1), false, {});
    EXPECT_EQ(result.written, QStringList{"IMG_1 2.JPG"});
    EXPECT_TRUE(testing::stagingLeftovers(out).empty());
    EXPECT_EQ(namesIn(out), (QStringList{"IMG_1 2.JPG", "IMG_1.JPG"}));
}

// Converted copies staged one at a time and ahead on several workers: the same names in the same
// order, the same lists and progress texts, and nothing but the placed files left in the folder.
struct ConvertingRun : RunFixture {
    // Makes real images, each with a width of its own, and plans their conversion. The widths are
    // 20 plus the index, so P1 is 21 and P9 is 29 pixels wide; with a longest edge of 64 none is
    // scaled down.
    MediaExportPlan convertingPlan(int count)
    {
        MediaExportOptions options;
        options.mode = MediaExportMode::converted;
        options.conversion.longestEdge = 64;
        std::vector<MediaExportEntry> entries;
        for (int index = 1; index <= count; ++index) {
            const QString name = QStringLiteral("P%1.png").arg(index);
            // Sizes below the longest edge tell every copy's original.
            QImage image(20 + index, 10, QImage::Format_RGB32);
            // The red value grows by 20 per image, which limits the count to 12: 12 gives 240,
            // while 13 would give 260, outside the 0 to 255 that QColor accepts.
            image.fill(QColor(index * 20, 40, 200));
            const QString path = qPath(originals / name.toStdString());
            // EXPECT is used because the ASSERT macros return without a value and cannot stand in
            // a function that returns a plan.
            EXPECT_TRUE(image.save(path));
            MediaExportEntry entry;
            entry.sourcePath = path;
            entry.originalFilename = name;
            entry.kind = MediaExportKind::image;
            entries.push_back(entry);
        }
        return MediaExportPlan::build(entries, options, qPath(out));
    }
    // What a run left behind, gathered before the out folder is emptied, so that two runs over the
    // same folder can be compared afterwards.
    struct Outcome {
        MediaExportResult result;
        QStringList reports;
        QStringList folder;
        QList<QSize> writtenSizes;
    };
    // Runs the plan, records the outcome and empties the out folder, so the next run of the same
    // plan meets free names again. Originals are left alone. The stop source, if given, is
    // triggered from inside the progress callback, which puts the stop at a fixed point of the
    // run.
    Outcome run(const MediaExportPlan &plan, unsigned workers, MediaExportStopFlag *flag = nullptr,
                std::stop_source *stopAtThirdReport = nullptr)
    {
        Outcome outcome;
        const auto progress = [&](const QString &text) {
            outcome.reports.append(text);
            // The report has just been appended, so the size is 3 during the third report and the
            // stop is requested once.
            if (stopAtThirdReport && outcome.reports.size() == 3)
                stopAtThirdReport->request_stop();
        };
        // A default token has no source behind it and can never signal a stop.
        const std::stop_token stop = stopAtThirdReport ? stopAtThirdReport->get_token() : std::stop_token{};
        outcome.result = runMediaExport(plan, false, {flag, nullptr, progress, stop, workers});
        outcome.folder = namesIn(out);
        // The sizes follow the order of the written list, which ties each output name to its
        // original. After a cancelled run the files are gone and these sizes are invalid.
        for (const QString &name : outcome.result.written)
            outcome.writtenSizes.append(QImageReader(qPath(out / name.toStdString())).size());
        for (const QString &name : outcome.folder)
            std::filesystem::remove(out / name.toStdString());
        return outcome;
    }
};

TEST_F(ConvertingRun, SeveralWorkersKeepNamesOrderAndTexts)
{
    // Planned while all nine originals are intact; the damage done to P4, P2 and P7 afterwards is
    // met during the run.
    auto plan = convertingPlan(9);
    std::ofstream(originals / "P4.png") << "no longer an image"; // fails in the conversion
    std::vector<Outcome> outcomes;
    for (const unsigned workers : {1U, 4U}) {
        // Written again for each pass, because run() empties the out folder, this file included.
        std::ofstream(out / "P2.jpg") << "taken after planning";
        std::filesystem::remove(originals / "P7.png");
        outcomes.push_back(run(plan, workers));
        // Puts back the original removed above, in its own size of 27 by 10, so the second pass
        // starts from the same state as the first.
        QImage(27, 10, QImage::Format_RGB32).save(qPath(originals / "P7.png"));
    }
    for (const Outcome &outcome : outcomes) {
        const MediaExportResult &result = outcome.result;
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(result.written,
                  (QStringList{"P1.jpg", "P2 2.jpg", "P3.jpg", "P5.jpg", "P6.jpg", "P8.jpg", "P9.jpg"}));
        ASSERT_EQ(result.failed.size(), 1u);
        EXPECT_EQ(result.failed[0].name, QStringLiteral("P4.jpg"));
        ASSERT_EQ(result.skippedUnavailable.size(), 1u);
        EXPECT_EQ(result.skippedUnavailable[0].name, QStringLiteral("P7.png"));
        // Nine reports for seven written files: the failed P4 and the missing P7 are reported in
        // their turn as well.
        EXPECT_EQ(outcome.reports.size(), 9);
        EXPECT_EQ(outcome.reports.last(), QStringLiteral("Converting 9 of 9: P9.jpg"));
        EXPECT_EQ(outcome.folder, (QStringList{"P1.jpg", "P2 2.jpg", "P2.jpg", "P3.jpg", "P5.jpg", "P6.jpg",
                                               "P8.jpg", "P9.jpg"}));
        // The second size is 22, so "P2 2.jpg" really came from P2. The widths 24 and 27 are
        // absent because P4 failed and P7 was missing.
        EXPECT_EQ(outcome.writtenSizes, (QList<QSize>{{21, 10}, {22, 10}, {23, 10}, {25, 10}, {26, 10}, {28, 10},
                                                      {29, 10}}));
    }
    // The loop above checks each pass against fixed values; these two lines also compare the
    // passes with each other, including the reasons of failures and every progress text.
    EXPECT_EQ(outcomes[0].result.failed, outcomes[1].result.failed);
    EXPECT_EQ(outcomes[0].reports, outcomes[1].reports);
}

TEST_F(ConvertingRun, StopsAheadOfTheWorkersLeaveNothing)
{
    const auto plan = convertingPlan(12);
    for (const unsigned workers : {1U, 4U}) {
        SCOPED_TRACE(workers);
        MediaExportStopFlag flag;
        // The budget is spent on files in plan order even when several workers stage ahead: two
        // are written, and the third is refused before its report, which leaves two reports.
        flag.reset(2);
        const Outcome limited = run(plan, workers, &flag);
        EXPECT_TRUE(limited.result.cancelled);
        EXPECT_EQ(limited.result.written, (QStringList{"P1.jpg", "P2.jpg"}));
        EXPECT_EQ(limited.result.removedOnCancel, 2);
        EXPECT_EQ(limited.reports.size(), 2);
        EXPECT_TRUE(limited.folder.isEmpty()) << limited.folder.join(u' ').toStdString();

        // The second way to stop is the token. It is signalled while file three is being reported,
        // so with several workers other copies may be in progress.
        std::stop_source stop;
        const Outcome stopped = run(plan, workers, nullptr, &stop);
        EXPECT_TRUE(stopped.result.cancelled);
        // A copy broken off by the stop must not be listed as a failure.
        EXPECT_TRUE(stopped.result.failed.empty());
        // The stop comes while the third file is handled: it is placed only when it was staged.
        EXPECT_GE(stopped.result.removedOnCancel, 2);
        EXPECT_LE(stopped.result.removedOnCancel, 3);
        EXPECT_EQ(stopped.result.removedOnCancel, stopped.result.written.size());
        EXPECT_TRUE(stopped.folder.isEmpty()) << stopped.folder.join(u' ').toStdString();
    }
}

TEST(MediaExportResultTexts, NothingWrittenAndLogLines)
{
    // A default result stands for a run over an empty plan. The test then fills in fields one
    // after another and relies on what the earlier lines set.
    MediaExportResult result;
    EXPECT_EQ(result.stoppedText(), QStringLiteral("Nothing was written: there were no items to export."));
    result.skippedUnavailable = {{"a", "r"}};
    EXPECT_EQ(result.stoppedText(), QStringLiteral("Nothing was written: the 1 original was unavailable."));
    result.skippedUnavailable.push_back({"b", "r"});
    EXPECT_EQ(result.stoppedText(), QStringLiteral("Nothing was written: all 2 originals were unavailable."));
    // One written file is enough for a run that was not cancelled to have no such text, although
    // two originals are still listed as skipped.
    result.written = {"x"};
    EXPECT_EQ(result.stoppedText(), std::nullopt);

    // A folder name cannot end its line or forge another.
    EXPECT_EQ(mediaExportStartLogLine(MediaExportMode::converted, 4, QStringLiteral("/a \"b\"\\c\nMEDIA-EXPORT END")),
              QStringLiteral("MEDIA-EXPORT START mode=converted count=4 folder=\"/a \\\"b\\\"\\\\c\\nMEDIA-EXPORT END\""));
    EXPECT_EQ(mediaExportErrorLogLine(MediaExportMode::originals, 2, QStringLiteral("No \"x\"")),
              QStringLiteral("MEDIA-EXPORT ERROR mode=originals count=2 message=\"No \\\"x\\\"\""));
    // The numbers in the line come from the fields set so far: one written name and two skipped
    // originals. As the result is not cancelled, the line says END and has no removed= part.
    result.durationMs = 12;
    EXPECT_EQ(mediaExportFinishLogLine(MediaExportMode::originals, 3, result),
              QStringLiteral("MEDIA-EXPORT END mode=originals count=3 written=1 copiedUnchanged=0 "
                             "skippedUnavailable=2 failed=0 ms=12"));
}

TEST(MediaExportPlacement, NextFreeNameAndStagingNames)
{
    testing::TemporaryDirectory folder;
    const QString dir = qPath(folder.path());
    // With the plain name and number 2 taken, the first free one is number 3.
    for (const char *name : {"a.jpg", "a 2.jpg"})
        std::ofstream(folder.path() / name) << "x";
    std::ofstream(folder.path() / "staged") << "new";
    EXPECT_EQ(placeStagedFile(qPath(folder.path() / "staged"), QStringLiteral("a.jpg"), dir),
              QDir(dir).filePath(QStringLiteral("a 3.jpg")));
    // A name at the file system's limit still gets its number.
    const QString longest = QString(251, u'b') + QStringLiteral(".jpg");
    std::ofstream(folder.path() / longest.toStdString()) << "x";
    std::ofstream(folder.path() / "staged") << "new";
    // The name is 251 letters plus ".jpg", 255 bytes. Adding " 2" would make 257, so two letters
    // of the stem have to go: 249 + 2 + 4 is 255 again. dirName() gives the last part of the
    // returned path.
    const QString numbered = QDir(placeStagedFile(qPath(folder.path() / "staged"), longest, dir)).dirName();
    EXPECT_EQ(numbered.toUtf8().size(), 255);
    EXPECT_TRUE(numbered.endsWith(u" 2.jpg"));
    const QString staging = mediaExportStagingName();
    EXPECT_TRUE(staging.startsWith(u".pondlark-media-export-"));
    // The name has to survive a round trip through the parser, which recognises the kind of
    // staging file from the name alone.
    const std::optional<StagingNames::Parsed> parsed = StagingNames::parse(staging);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->kind, StagingKind::mediaExport);
}

TEST(FileCopyNoReplace, KeepsModeAndTimeAndStops)
{
    testing::TemporaryDirectory folder;
    std::ofstream(folder.path() / "from", std::ios::binary) << std::string(3 << 20, 'x');
    ::chmod((folder.path() / "from").c_str(), 0640);
    // The first entry is the access time and the second the modification time; the distinct values
    // show that the copy takes over the latter.
    const timespec times[2] = {{1000, 0}, {1'600'000'000, 0}};
    ::utimensat(AT_FDCWD, (folder.path() / "from").c_str(), times, 0);
    // An empty result means success here; a failure comes back as a value with its errno.
    ASSERT_FALSE(copyFileNoReplace(qPath(folder.path() / "from"), qPath(folder.path() / "to")));
    struct stat status {};
    ::stat((folder.path() / "to").c_str(), &status);
    // The mask drops the file type bits from st_mode and keeps the permissions.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_mtim.tv_sec, 1'600'000'000);
    EXPECT_EQ(status.st_size, 3 << 20);
    const auto taken = copyFileNoReplace(qPath(folder.path() / "from"), qPath(folder.path() / "to"));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->errorNumber, EEXIST);

    // The callback answers whether to stop. Stopping is reported as ECANCELED, and the part
    // already written has to be gone.
    const auto stopped = copyFileNoReplace(qPath(folder.path() / "from"), qPath(folder.path() / "stopped"),
                                           [] { return true; });
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->errorNumber, ECANCELED);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "stopped"));

    // Under the folder's descriptor: single names only, and a taken name is never replaced.
    const int descriptor = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    // A name with a separator is refused with EINVAL, since it would leave the folder that the
    // descriptor stands for.
    EXPECT_EQ(copyFileNoReplace(qPath(folder.path() / "from"), descriptor, QStringLiteral("../escaped"))->errorNumber,
              EINVAL);
    EXPECT_FALSE(copyFileNoReplace(qPath(folder.path() / "from"), descriptor, QStringLiteral("staged")));
    // The refused move leaves "staged" where it was, which the next line needs in order to move it
    // to a free name.
    EXPECT_EQ(moveWithoutReplacingIn(descriptor, QStringLiteral("staged"), QStringLiteral("to"))->errorNumber, EEXIST);
    EXPECT_FALSE(moveWithoutReplacingIn(descriptor, QStringLiteral("staged"), QStringLiteral("placed")));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "placed"));
    ::close(descriptor);
}

TEST_F(RunFixture, AMissingDestinationFailsBeforeWriting)
{
    auto plan = planOf(1);
    // The destination is changed after planning, so it is the run, not the planning, that meets
    // the missing folder.
    plan.destination = QString::fromStdString((out / "gone").string());
    EXPECT_THROW(runMediaExport(plan, false, {}), CollectionExportFailure);
}

// Originals of random pixels, so that each copy, converted or not, takes several kilobytes.
MediaExportPlan noisyPlan(const std::filesystem::path &originals, const QString &destination, MediaExportMode mode,
                          int count)
{
    MediaExportOptions options;
    options.mode = mode;
    options.conversion.longestEdge = 64;
    std::vector<MediaExportEntry> entries;
    // A fixed seed gives the same pixels at each call, so a second call over the same folder
    // rewrites identical originals.
    QRandomGenerator random(94);
    for (int index = 1; index <= count; ++index) {
        QImage image(64, 64, QImage::Format_RGB32);
        // Noise hardly compresses: 64 by 64 pixels of three bytes make about 12 KB a PNG. The OR
        // sets the top byte to 0xFF, as Format_RGB32 expects.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                image.setPixel(x, y, random.generate() | 0xFF000000U);
        MediaExportEntry entry;
        entry.originalFilename = QStringLiteral("N%1.png").arg(index);
        entry.sourcePath = qPath(originals / entry.originalFilename.toStdString());
        entry.kind = MediaExportKind::image;
        EXPECT_TRUE(image.save(*entry.sourcePath));
        entries.push_back(entry);
    }
    return MediaExportPlan::build(entries, options, destination);
}

// The disk is the calling thread's own, so the run stages every file on this thread.
TEST_F(RunFixture, AFullDiskCountsOnlyWholeFilesAndNamesItsReason)
{
    for (const MediaExportMode mode : {MediaExportMode::converted, MediaExportMode::originals}) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        // Each mode gets its own mount point. The originals stay outside it, so they take none of
        // its room.
        const auto disk = folder.path() / ("disk-" + rawValue(mode).toStdString());
        std::filesystem::create_directory(disk);
        // The disk has 96 KB, while 24 copied originals need about 24 times 12 KB, 288 KB, so it
        // fills up partway through the run.
        testing::PrivateDisk small(qPath(disk), 96 * 1024);
        if (!small.mounted())
            GTEST_SKIP() << "mounting is not allowed here";
        const MediaExportPlan plan = noisyPlan(originals, qPath(disk), mode, 24);
        const MediaExportResult result = runMediaExport(plan, false, {nullptr, nullptr, {}, {}, 1});
        // Both lists must have entries, or the run did not cross the point where the disk became
        // full and the checks below would prove nothing.
        ASSERT_FALSE(result.written.isEmpty());
        ASSERT_FALSE(result.failed.empty());
        EXPECT_EQ(int(result.written.size() + result.failed.size()), 24);
        for (const MediaExportResultLine &line : result.failed)
            EXPECT_EQ(line.reason, QStringLiteral("No space left on device.")) << line.name.toStdString();
        // Nothing but the counted files: no partial copy, no staging file.
        EXPECT_EQ(namesIn(disk), [&] {
            // The written list is in plan order, with N2 before N10, while the folder is listed by
            // name, with N10 before N2; a sorted copy makes them comparable.
            QStringList names = result.written;
            names.sort();
            return names;
        }());
        for (const QString &name : result.written) {
            QImageReader reader(qPath(disk / name.toStdString()));
            const QImage image = reader.read();
            EXPECT_EQ(image.size(), QSize(64, 64)) << name.toStdString() << " " << reader.errorString().toStdString();
            QFile file(reader.fileName());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // A decoder may accept a JPEG whose end is missing, so reading the image is not proof
            // enough. A whole one ends with the end-of-image marker FF D9; a plain copy is
            // compared with its original by size.
            if (mode == MediaExportMode::converted)
                EXPECT_TRUE(file.readAll().endsWith("\xFF\xD9")) << name.toStdString() << " is cut short";
            else
                EXPECT_EQ(file.size(), QFileInfo(qPath(originals / name.toStdString())).size());
        }
    }
}

TEST_F(RunFixture, AReadOnlyDestinationIsFoundByTheProbeBeforeAnyConversion)
{
    const auto disk = folder.path() / "read-only";
    std::filesystem::create_directory(disk);
    testing::PrivateDisk mounted(qPath(disk), 64 * 1024);
    if (!mounted.mounted())
        GTEST_SKIP() << "mounting is not allowed here";
    // Checked while the disk is still writable, to show that the later problem comes from the
    // remount and that the probe file does not stay.
    EXPECT_EQ(destinationWriteProblem(qPath(disk)), std::nullopt);
    EXPECT_TRUE(namesIn(disk).isEmpty()) << "the probe is removed again";
    ASSERT_TRUE(mounted.makeReadOnly());
    EXPECT_EQ(destinationWriteProblem(qPath(disk)),
              QStringLiteral("Cannot write to read-only: Read-only file system."));
    // Planning works on the read-only folder too. The refusal comes from the run, with the same
    // text as the probe's, which names the folder by its last part only.
    const MediaExportPlan plan = noisyPlan(originals, qPath(disk), MediaExportMode::converted, 2);
    try {
        runMediaExport(plan, false, {nullptr, nullptr, {}, {}, 1});
        ADD_FAILURE() << "a run began in a read-only folder";
    } catch (const CollectionExportFailure &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Cannot write to read-only: Read-only file system."));
    }
}

} // namespace
} // namespace pondlark
