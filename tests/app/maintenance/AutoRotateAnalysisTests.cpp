/*
 * Checks the auto-rotate analysis from loading a picture to the log lines about a finished scan. A
 * loader turns a target into an analysis input or a reason to skip it, a chain of detectors is
 * asked in order which turn the picture needs, and the scan sorts the items into proposed,
 * upright, undecided and skipped. The scanner tests use made-up loaders and detectors, so they
 * depend on no picture files, while the loader tests decode real files from a temporary folder.
 * Pictures carry a marked corner, and where it ends up tells how far the pixels were turned.
 */
#include "app/maintenance/AutoRotateFixtures.h"
#include "maintenance/AutoRotateLog.h"
#include "maintenance/AutoRotateScanner.h"
#include "platform/OrientationTag.h"
#include "support/HEICPictures.h"

#include <gtest/gtest.h>

#include <QThread>

#include <cmath>
#include <limits>
#include <mutex>

using namespace pondlark;
using namespace pondlark::testing;

namespace {

using Kind = AutoRotateDetectorKind;

// Gives each target a small picture without touching the disk, so nothing is skipped and the
// outcome rests on the detectors alone. The return type is spelled out because the lambda must
// give the variant of input and skip reason, not a bare input. It captures nothing, so workers can
// share it.
AutoRotateScanner::Loader readyLoader()
{
    return [](const AutoRotateTarget &target) -> AutoRotateImageLoader::LoadOutcome {
        AutoRotateAnalysisInput input;
        input.itemID = target.itemID;
        input.currentRotation = target.currentRotation;
        input.image = markedPicture(40, 30);
        return input;
    };
}

// One target and one worker, so the counts in the result are 0 or 1 and belong to that picture. A
// default stop token has no stop source behind it and can never cancel the scan.
AutoRotateScanResult scanOne(const AutoRotateDetectorChain &chain)
{
    return AutoRotateScanner::scan({targetNamed(QStringLiteral("a.jpg"))}, readyLoader(), chain, {}, 1,
                                   QThread::NormalPriority, {}, std::stop_token());
}

} // namespace

TEST(AutoRotateScanner, DecidesOnlyAtTheThresholdOfTheDetectorsKind)
{
    struct Case {
        const char *name;
        Kind kind;
        double confidence;
        bool decides;
    };
    // NaN compares false with any number, so it must end as undecided. A check written as "refuse
    // when below the threshold" would let it through.
    for (const Case &c : {Case{"vision at 0.75", Kind::vision, 0.75, true},
                          Case{"vision at 0.7499", Kind::vision, 0.7499, false},
                          Case{"siglip at 0.8", Kind::siglip, 0.8, true},
                          Case{"exif at 0.99", Kind::exif, 0.99, false},
                          Case{"exif at 1", Kind::exif, 1.0, true},
                          Case{"vision NaN", Kind::vision, std::numeric_limits<double>::quiet_NaN(), false}}) {
        SCOPED_TRACE(c.name);
        // The detector asks for 90 degrees, so a decision shows up as a proposal and not as an
        // item that is already upright.
        const AutoRotateScanResult result = scanOne({always(c.kind, 90, c.confidence)});
        EXPECT_EQ(result.proposals.size(), c.decides ? 1u : 0u);
        EXPECT_EQ(result.undecidedCount, c.decides ? 0 : 1);
        // A proposal is looked at only where one is expected, since the list is empty in the other
        // cases.
        if (c.decides) {
            EXPECT_EQ(result.proposals[0].rotationDelta, 90);
            EXPECT_EQ(result.decidedByDetector.at(c.kind), 1);
        }
    }
}

TEST(AutoRotateScanner, StopsAtTheFirstConfidentStageAndPassesNarrowedCandidatesOn)
{
    std::vector<int> seenBySecond;
    // The detector may run on a worker thread, so what it notes down is guarded. The list is read
    // without the lock only after the scan has returned.
    std::mutex seen;
    // At 0.6 this stage is below vision's 0.75 and decides nothing, yet its short list of 90 and
    // 270 still has to reach the next stage.
    auto narrowing = answering(Kind::vision, [](const AutoRotateAnalysisInput &) {
        return std::optional<AutoRotateStageResult>(AutoRotateStageResult{90, 0.6, Kind::vision, std::vector<int>{90, 270}});
    });
    // Records the candidates it was handed and then answers 270 at 0.9, enough to end the chain.
    auto second = answering(Kind::siglip, [&](const AutoRotateAnalysisInput &input) {
        const std::lock_guard lock(seen);
        seenBySecond = input.candidateRotations;
        return std::optional<AutoRotateStageResult>(AutoRotateStageResult{270, 0.9, Kind::siglip, std::nullopt});
    });
    // Its answer would be certain enough to win, so a call count of zero shows that the chain had
    // stopped before it.
    auto never = always(Kind::siglip, 0, 1.0);
    const AutoRotateScanResult result = scanOne({narrowing, second, never});
    EXPECT_EQ(seenBySecond, (std::vector<int>{90, 270}));
    ASSERT_EQ(result.proposals.size(), 1u);
    EXPECT_EQ(result.proposals[0].rotationDelta, 270);
    EXPECT_EQ(result.proposals[0].detector, Kind::siglip);
    EXPECT_EQ(never->calls.load(), 0);

    // An upright verdict counts for its detector; a throwing detector abstains.
    auto throwing = answering(Kind::vision, [](const AutoRotateAnalysisInput &) -> std::optional<AutoRotateStageResult> {
        throw std::runtime_error("broken");
    });
    // The exception from the first detector neither ends the scan nor marks the item as skipped.
    // The second one's 0 degrees at 0.9 then counts the picture as upright.
    const AutoRotateScanResult upright = scanOne({throwing, always(Kind::siglip, 0, 0.9)});
    EXPECT_EQ(upright.alreadyUprightCount, 1);
    EXPECT_EQ(upright.decidedByDetector.at(Kind::siglip), 1);
}

// Four workers finish the twelve items out of order, and the result must still list them in the
// order of the targets, in the proposals and in the skipped items alike.
TEST(AutoRotateScanner, KeepsTheTargetsOrderWhateverOrderFourWorkersFinishIn)
{
    std::vector<AutoRotateTarget> targets;
    for (int index = 0; index < 12; ++index)
        targets.push_back(targetNamed(QStringLiteral("%1.jpg").arg(index)));
    // Filled from the progress callback without a lock, so the test relies on the scanner making
    // those calls one at a time.
    std::vector<std::int64_t> progress;
    // Earlier items take longer, so later ones finish first.
    const auto load = [&targets](const AutoRotateTarget &target) -> AutoRotateImageLoader::LoadOutcome {
        std::size_t index = 0;
        // Ends because each target handed to the loader comes from this same list.
        while (targets[index].itemID != target.itemID)
            ++index;
        // Item 0 waits (12 - 0) * 3 = 36 ms and item 11 only 3 ms.
        QThread::msleep(unsigned((12 - index) * 3));
        // Skips the items 2, 5, 8 and 11, which makes the 4 skipped and leaves the 8 proposals
        // checked below.
        if (index % 3 == 2)
            return AutoRotateSkipReason::decodeFailed();
        AutoRotateAnalysisInput input;
        input.itemID = target.itemID;
        input.image = markedPicture(8, 8);
        return input;
    };
    const AutoRotateScanResult result =
        AutoRotateScanner::scan(targets, load, {always(Kind::vision, 180, 0.9)}, {}, 4, QThread::NormalPriority,
                                [&](std::int64_t done, std::int64_t total) {
                                    EXPECT_EQ(total, 12);
                                    progress.push_back(done);
                                },
                                std::stop_token());
    ASSERT_EQ(result.proposals.size(), 8u);
    ASSERT_EQ(result.skipped.size(), 4u);
    std::vector<QString> proposed;
    for (const AutoRotateProposal &proposal : result.proposals)
        proposed.push_back(proposal.title);
    EXPECT_EQ(proposed, (std::vector<QString>{"0.jpg", "1.jpg", "3.jpg", "4.jpg", "6.jpg", "7.jpg", "9.jpg", "10.jpg"}));
    EXPECT_EQ(result.skipped[0].title, "2.jpg");
    EXPECT_EQ(result.skipped[3].title, "11.jpg");
    // Skipped items count as progress too: 12 calls for 8 proposals and 4 skips, and the last call
    // reports 12 done.
    EXPECT_EQ(progress.size(), 12u);
    EXPECT_EQ(progress.back(), 12);
    EXPECT_FALSE(result.wasCancelled);
}

// A stop in the middle of a scan keeps the results of finished items and marks the result as
// cancelled.
TEST(AutoRotateScanner, ACancelCountsOnlyWhatFinished)
{
    std::vector<AutoRotateTarget> targets;
    for (int index = 0; index < 40; ++index)
        targets.push_back(targetNamed(QStringLiteral("%1.jpg").arg(index)));
    std::stop_source stop;
    const AutoRotateScanResult result = AutoRotateScanner::scan(
        targets, readyLoader(), {always(Kind::vision, 90, 0.9)}, {}, 2, QThread::NormalPriority,
        [&](std::int64_t done, std::int64_t) {
            // The stop is asked for from inside the progress callback, so at least five items have
            // finished by then.
            if (done == 5)
                stop.request_stop();
        },
        stop.get_token());
    EXPECT_TRUE(result.wasCancelled);
    // The four groups do not overlap, so their sum is the number of items that finished.
    const auto counted = std::int64_t(result.proposals.size()) + result.alreadyUprightCount + result.undecidedCount +
                         std::int64_t(result.skipped.size());
    EXPECT_GE(counted, 5);
    // The bound is loose on purpose of the test: the two workers may still finish the items they
    // have in hand when the stop comes.
    EXPECT_LT(counted, 40);

    // Cancelled before it starts, and no targets at all.
    std::stop_source before;
    before.request_stop();
    // A stop asked for beforehand gives the fixed empty result, with no items counted, although
    // there are forty targets.
    EXPECT_EQ(AutoRotateScanner::scan(targets, readyLoader(), {}, {}, 2, QThread::NormalPriority, {}, before.get_token()),
              AutoRotateScanResult::cancelledEmpty());
    // No targets is a finished scan and not a cancelled one, and progress is never reported for
    // it.
    int calls = 0;
    const AutoRotateScanResult none = AutoRotateScanner::scan(
        {}, readyLoader(), {}, {}, 2, QThread::NormalPriority, [&](std::int64_t, std::int64_t) { ++calls; },
        std::stop_token());
    EXPECT_FALSE(none.wasCancelled);
    EXPECT_EQ(calls, 0);
}

// Which source the loader picks and when it gives up. An original is taken at any size, while a
// preview must be large enough on its longer side, and a preview file that cannot be read is not
// replaced by the preview bytes held beside it.
TEST(AutoRotateImageLoader, LoadsTheOriginalOrAPreviewLargeEnough)
{
    const TemporaryDirectory folder;
    const QImage picture = markedPicture(400, 300);
    // The longer side decides: 200 x 150 is refused, yet 256 x 100 is accepted although its
    // shorter side is smaller.
    const QString small = writeFile(folder, "small.png", encoded(markedPicture(200, 150), "PNG"));
    const QString wide = writeFile(folder, "wide.png", encoded(markedPicture(256, 100), "PNG"));
    // Far below the size asked of a preview, to show that the limit does not hold for originals.
    const QString tinyOriginal = writeFile(folder, "tiny.png", encoded(markedPicture(40, 30), "PNG"));
    const QString broken = writeFile(folder, "broken.png", QByteArray("not a picture at all"));
    const QString original = writeFile(folder, "original.png", encoded(picture, "PNG"));

    struct Case {
        const char *name;
        AutoRotateImageLoader::Source source;
        // Empty where the picture must load. Otherwise the exact reason is compared, including the
        // measured size of a preview that is too small.
        std::optional<AutoRotateSkipReason> skip;
    };
    // A path that is not given leaves its URL unset, so each case offers just the sources it
    // names.
    const auto source = [](std::optional<QString> originalPath, std::optional<QString> preview,
                           std::optional<QByteArray> bytes = std::nullopt) {
        AutoRotateImageLoader::Source made;
        made.target = targetNamed(QStringLiteral("item"));
        if (originalPath)
            made.originalURL = QUrl::fromLocalFile(*originalPath);
        if (preview)
            made.thumbnailURL = QUrl::fromLocalFile(*preview);
        made.thumbnailData = std::move(bytes);
        return made;
    };
    // The original behind it could be read, so the skip can come only from the still-image flag.
    AutoRotateImageLoader::Source video = source(original, std::nullopt);
    video.isStillImage = false;
    const std::vector<Case> cases{
        {"video", video, AutoRotateSkipReason::notAStillImage()},
        {"200 x 150 preview", source(std::nullopt, small), AutoRotateSkipReason::previewTooSmall(200, 150)},
        {"256 x 100 preview", source(std::nullopt, wide), std::nullopt},
        {"small original", source(tinyOriginal, std::nullopt), std::nullopt},
        {"unreadable preview file, with bytes", source(std::nullopt, broken, encoded(picture, "PNG")),
         AutoRotateSkipReason::noPixelSource()},
        {"preview bytes alone", source(std::nullopt, std::nullopt, encoded(picture, "PNG")), std::nullopt},
        {"nothing", source(std::nullopt, std::nullopt), AutoRotateSkipReason::noPixelSource()},
        {"damaged original, no preview", source(broken, std::nullopt), AutoRotateSkipReason::noPixelSource()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AutoRotateImageLoader::LoadOutcome outcome = AutoRotateImageLoader::loadAnalysisInput(c.source);
        if (c.skip) {
            // Stops the test before std::get, which would throw on the other kind of outcome.
            ASSERT_TRUE(std::holds_alternative<AutoRotateSkipReason>(outcome));
            EXPECT_EQ(std::get<AutoRotateSkipReason>(outcome), *c.skip);
        } else {
            ASSERT_TRUE(std::holds_alternative<AutoRotateAnalysisInput>(outcome));
            const AutoRotateAnalysisInput &input = std::get<AutoRotateAnalysisInput>(outcome);
            ASSERT_TRUE(input.image);
            // The long side is capped at 1024 pixels. The pictures of this test are 400 at most,
            // so here it also means they are not enlarged beyond that.
            EXPECT_LE(std::max(input.image->width(), input.image->height()), 1024);
            // Without a detector's word all four quarter turns are still open.
            EXPECT_EQ(input.candidateRotations, (std::vector<int>{0, 90, 180, 270}));
            EXPECT_TRUE(input.exifAppliedByDecoder);
        }
    }
}

// libheif turns a HEIC by its own mirror and rotation as it decodes, so that turn is the tag the
// decoder applied, as a JPEG's is.
TEST(AutoRotateImageLoader, AHEICsOwnTurnIsTheTagItsDecoderApplied)
{
    const TemporaryDirectory folder;
    const QByteArray heic = encodedHEIC(markedPicture(400, 300));
    // An empty result means that no HEIC could be made, so the test stops here and does not go on
    // to blame the loader.
    ASSERT_FALSE(heic.isEmpty()) << "scripts/setup installs libheif's programs";
    const QString path = writeFile(folder, "six.heic", heic);
    ASSERT_FALSE(OrientationTag::writeInCopy(path, 6));
    AutoRotateImageLoader::Source source;
    // The catalog adds no turn of its own, so a turn seen in the pixels comes from the file.
    source.target = targetNamed(QStringLiteral("item"), 0);
    source.originalURL = QUrl::fromLocalFile(path);
    const AutoRotateAnalysisInput input =
        std::get<AutoRotateAnalysisInput>(AutoRotateImageLoader::loadAnalysisInput(source));
    EXPECT_EQ(input.exifOrientation, 6);
    // Tag 6 asks for a quarter turn clockwise, and the decoded pixels already show it.
    EXPECT_EQ(shownTurn(*input.image), 90);
    // Nothing is left to turn, so the verdict is 0 degrees. Its confidence of 1 is what an exif
    // answer needs to decide.
    EXPECT_EQ(AutoRotateEXIFDetector().evaluate(input), (AutoRotateStageResult{0, 1.0, Kind::exif, std::nullopt}));
}

// One input is taken through several states in turn, so the order matters: each block relies on
// the fields left by the one before, and sets back what it no longer wants.
TEST(AutoRotateImageLoader, DrawsTheCatalogsRotationAndReadsTheTagTheDecoderApplied)
{
    const TemporaryDirectory folder;
    const QImage picture = markedPicture(400, 300);
    AutoRotateImageLoader::Source source;
    source.target = targetNamed(QStringLiteral("item"), -90);
    source.originalURL = QUrl::fromLocalFile(writeFile(folder, "plain.png", encoded(picture, "PNG")));
    AutoRotateAnalysisInput input = std::get<AutoRotateAnalysisInput>(AutoRotateImageLoader::loadAnalysisInput(source));
    // The rotation is kept as the catalog gave it, -90, while the pixels are drawn at the equal
    // turn of 270. Being a quarter turn, it swaps the sides from 400 x 300 to 300 x 400.
    EXPECT_EQ(input.currentRotation, -90);
    EXPECT_EQ(shownTurn(*input.image), 270);
    EXPECT_EQ(input.image->size(), QSize(300, 400));
    // A file without a tag gives no orientation at all, which is not the same as tag 1.
    EXPECT_EQ(input.exifOrientation, std::nullopt);

    // A JPEG tagged 6 is decoded upright, so its tag is what the decoder applied.
    source.target.currentRotation = 0;
    source.originalURL = QUrl::fromLocalFile(writeFile(folder, "six.jpg", jpegWithOrientation(picture, 6)));
    input = std::get<AutoRotateAnalysisInput>(AutoRotateImageLoader::loadAnalysisInput(source));
    EXPECT_EQ(input.exifOrientation, 6);
    EXPECT_EQ(shownTurn(*input.image), 90);
    const AutoRotateEXIFDetector exif;
    EXPECT_EQ(exif.evaluate(input), (AutoRotateStageResult{0, 1.0, Kind::exif, std::nullopt}));
    // With a turn by the catalog on top of the one the decoder made, the tag no longer tells
    // whether the picture stands upright, so the detector abstains.
    input.currentRotation = 90;
    EXPECT_EQ(exif.evaluate(input), std::nullopt);
    // Undone before the flip is set, so that the flip alone causes the next abstention.
    input.currentRotation = 0;
    input.hasFlip = true;
    EXPECT_EQ(exif.evaluate(input), std::nullopt);
    // A PNG's eXIf chunk, which Qt's reader leaves unapplied, is applied by our decoding as a
    // JPEG's tag is, and so counts the same.
    source.originalURL = QUrl::fromLocalFile(writeFile(folder, "six.png", pngWithOrientation(picture, 6)));
    AutoRotateAnalysisInput png = std::get<AutoRotateAnalysisInput>(AutoRotateImageLoader::loadAnalysisInput(source));
    EXPECT_EQ(shownTurn(*png.image), 90);
    EXPECT_EQ(png.exifOrientation, 6);
    EXPECT_EQ(exif.evaluate(png), (AutoRotateStageResult{0, 1.0, Kind::exif, std::nullopt}));
    // Undecoded tags name the turn still to make; mirrored ones abstain.
    input.hasFlip = false;
    // From here the pixels count as untouched by the tag. The rotation is still 0 from above and
    // the flip has just been cleared, so the tag alone decides.
    input.exifAppliedByDecoder = false;
    // Tag 6 now means a turn of 90 still to be made, where it gave 0 when the decoder had applied
    // it. The mirrored tags 2 and 5, the upright tag 1 and the value 9, which is outside the tag's
    // range of 1 to 8, give no answer.
    for (const auto &[value, turn] : std::vector<std::pair<int, std::optional<int>>>{
             {3, 180}, {6, 90}, {8, 270}, {2, std::nullopt}, {5, std::nullopt}, {1, std::nullopt}, {9, std::nullopt}}) {
        input.exifOrientation = value;
        const std::optional<AutoRotateStageResult> result = exif.evaluate(input);
        EXPECT_EQ(result ? std::optional<int>(result->rotationNeeded) : std::nullopt, turn) << value;
    }
}

// Here the preview wins over the original, and the two have different shapes so that the size
// tells which one was used.
TEST(AutoRotateImageLoader, ThePreviewOfARowComesFromThePreviewFirstAsTheCatalogShowsIt)
{
    const TemporaryDirectory folder;
    AutoRotateImageLoader::Source source;
    source.target = targetNamed(QStringLiteral("item"), 180);
    source.thumbnailURL = QUrl::fromLocalFile(writeFile(folder, "preview.png", encoded(markedPicture(64, 48), "PNG")));
    source.originalURL = QUrl::fromLocalFile(writeFile(folder, "original.png", encoded(markedPicture(800, 200), "PNG")));
    // 160 bounds the longer side but does not enlarge: the 64 x 48 preview keeps its size, and the
    // half turn does not swap its sides. A preview this small is good enough to show, although the
    // analysis would refuse it.
    const std::optional<QImage> preview = AutoRotateImageLoader::previewImage(source, 160);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->size(), QSize(64, 48));
    EXPECT_EQ(shownTurn(*preview), 180);
    source.thumbnailURL.reset();
    const std::optional<QImage> fromOriginal = AutoRotateImageLoader::previewImage(source, 160);
    ASSERT_TRUE(fromOriginal);
    // The original of 800 x 200 is reduced to fit 160, and a half turn leaves the longer side as
    // the width.
    EXPECT_EQ(fromOriginal->width(), 160);
    source.originalURL.reset();
    // With neither file there is no picture, and the answer is empty rather than a blank image.
    EXPECT_EQ(AutoRotateImageLoader::previewImage(source, 160), std::nullopt);
}

// Flips are made before the turn, and the order shows. With a left-right flip and 90 degrees the
// corner goes top-right and then bottom-right, which is 180. Turned first and flipped afterwards
// it would come back to the top-left, which is 0.
TEST(AutoRotateDrawing, TurnsClockwiseWithTheFlipsInThePicturesOwnAxes)
{
    struct Case {
        std::int64_t rotation;
        bool flipH;
        bool flipV;
        int shown; // where the marked corner ends, as a turn
        QSize size;
    };
    const QImage picture = markedPicture(40, 20);
    // The corner starts top-left, so top-right counts as 90, bottom-right as 180 and bottom-left
    // as 270. A top-bottom flip puts it at 270, and a further quarter turn brings it back to 0.
    // Angles outside 0 to 359 count by their remainder, so 450 draws as 90 and -90 as 270.
    for (const Case &c : {Case{0, false, false, 0, {40, 20}}, Case{90, false, false, 90, {20, 40}},
                          Case{180, false, false, 180, {40, 20}}, Case{270, false, false, 270, {20, 40}},
                          Case{-90, false, false, 270, {20, 40}}, Case{450, false, false, 90, {20, 40}},
                          // Mirrored left-right, the corner goes top-right; then turned right, bottom-right.
                          Case{0, true, false, 90, {40, 20}}, Case{90, true, false, 180, {20, 40}},
                          Case{0, false, true, 270, {40, 20}}, Case{90, false, true, 0, {20, 40}}}) {
        SCOPED_TRACE(::testing::Message() << c.rotation << " " << c.flipH << " " << c.flipV);
        const std::optional<QImage> drawn = renderRotatedCandidate(picture, c.rotation, c.flipH, c.flipV);
        ASSERT_TRUE(drawn);
        EXPECT_EQ(drawn->size(), c.size);
        EXPECT_EQ(shownTurn(*drawn), c.shown);
        // The pixel format is checked only where the picture had to be redrawn. For no turn and no
        // flip nothing is asked of it.
        if (c.rotation % 360 != 0 || c.flipH || c.flipV) {
            EXPECT_EQ(drawn->format(), QImage::Format_RGBA8888_Premultiplied);
        }
    }
}

// These texts are compared whole, so a change to wording, spacing or rounding shows up here.
TEST(AutoRotateTexts, ProgressAndLogLinesReadAsGiven)
{
    EXPECT_EQ(AutoRotateProgress::preparing(1).text(), "Preparing 1 image for analysis");
    // What the user reads has grouped thousands and a plural that follows the count, while the log
    // line further down writes the same number as 1234.
    EXPECT_EQ(AutoRotateProgress::preparing(1234).text(), "Preparing 1,234 images for analysis");
    EXPECT_EQ(AutoRotateProgress::analyzing(3, 1234).text(), "Analyzing 3 of 1,234");
    EXPECT_EQ(AutoRotateProgress::preparingReview().text(), "Preparing review");

    EXPECT_EQ(AutoRotateLog::startLine(1234, 3, QStringLiteral("balanced")),
              "AUTOROTATE START selected=1234 workers=3 performance=balanced");
    // One item proposed, two upright, one undecided and one skipped add up to the five analyzed in
    // the end line.
    AutoRotateScanResult result;
    result.proposals.push_back({Uuid::random(), QStringLiteral("a"), 0, 90, 0.9, Kind::vision});
    result.alreadyUprightCount = 2;
    result.undecidedCount = 1;
    result.skipped.push_back({Uuid::random(), QStringLiteral("b"), AutoRotateSkipReason::notAStillImage()});
    // Vision is given first and exif printed first, so the line follows the order of the kinds.
    // The counts add up to 3, the one proposal and the two upright items.
    result.decidedByDetector = {{Kind::vision, 1}, {Kind::exif, 2}};
    // 1.26 seconds are rounded to one decimal, 1.3. The reasons appear because something was
    // skipped, and the cancelled line after this one has no such field.
    EXPECT_EQ(AutoRotateLog::endLine(result, 5, 1.26),
              "AUTOROTATE END   duration=1.3s selected=5 analyzed=5 proposed=1 upright=2 undecided=1 skipped=1 "
              "cancelled=false decidedBy=exif:2,vision:1 skipReasons=\"not a still image: 1\"");
    // With no decisions the field says "none" and is not left blank.
    EXPECT_EQ(AutoRotateLog::endLine(AutoRotateScanResult::cancelledEmpty(), 0, 0),
              "AUTOROTATE END   duration=0.0s selected=0 analyzed=0 proposed=0 upright=0 undecided=0 skipped=0 "
              "cancelled=true decidedBy=none");
    // Whether siglip was loaded is read from the chain itself: its presence in the list is the
    // only thing that differs in kind from the next call.
    EXPECT_EQ(AutoRotateLog::detectorsLine({Kind::exif, Kind::vision, Kind::siglip}, 0.42),
              "AUTOROTATE DETECTORS chain=exif,vision,siglip siglip=loaded load=0.4s");
    EXPECT_EQ(AutoRotateLog::detectorsLine({Kind::exif, Kind::vision}, 0.0),
              "AUTOROTATE DETECTORS chain=exif,vision siglip=absent load=0.0s");
    // Double quotes inside the explanation become single ones, so the quoted value still ends at
    // its own closing quote. Without an explanation the field is left out altogether.
    EXPECT_EQ(AutoRotateLog::reviewShownLine(0, QStringLiteral("No \"rotation\".")),
              "AUTOROTATE REVIEW shown proposed=0 explanation=\"No 'rotation'.\"");
    EXPECT_EQ(AutoRotateLog::reviewShownLine(2, std::nullopt), "AUTOROTATE REVIEW shown proposed=2");
    // The three accepted proposals split into two applied and one stale.
    EXPECT_EQ(AutoRotateLog::applyLine(3, 2, 1), "AUTOROTATE APPLY accepted=3 applied=2 stale=1");
}

// The rows fix the number of workers for a setting and a machine. Fast takes half the cores, 4 for
// 8 and 5 for 10. No row goes below 2, not even the one with 0 cores and a single processor, and
// quiet stays at 2 on 32 cores.
TEST(AutoRotateScanner, TakesItsWorkerCountFromThePerformanceSetting)
{
    struct Case {
        IndexingPerformance performance;
        int cores;
        int processors;
        int workers;
    };
    // In the row for maximum the 12 cores and 16 processors give 8 workers, fewer than either
    // number, so even that setting does not take the whole machine.
    for (const Case &c : {Case{IndexingPerformance::balanced, 8, 8, 3}, Case{IndexingPerformance::fast, 8, 8, 4},
                          Case{IndexingPerformance::balanced, 4, 4, 2}, Case{IndexingPerformance::fast, 4, 4, 2},
                          Case{IndexingPerformance::maximum, 12, 16, 8}, Case{IndexingPerformance::fast, 10, 10, 5},
                          Case{IndexingPerformance::balanced, 2, 2, 2}, Case{IndexingPerformance::quiet, 32, 64, 2},
                          Case{IndexingPerformance::fast, 0, 1, 2}})
        EXPECT_EQ(AutoRotateScanner::workerCount(c.performance, c.cores, c.processors), c.workers)
            << IndexingPerformances::rawValue(c.performance).toStdString() << " " << c.cores;
}
