/*
 * Checks how the judges behind Auto-Rotate reach a verdict, from single scoring rules up to whole
 * scans. The first tests feed the detectors scripted faces, text lines or embeddings, chosen by
 * the turn a rendered candidate shows, so the expected rotation and confidence can be worked out
 * by hand. Later tests use the installed face cascade and text recognition on generated pictures,
 * and skip themselves when that data is missing. The last two write files to a temporary folder
 * and send them through the loader, the detector chain and the scanner together.
 */
#include "app/maintenance/AutoRotateFixtures.h"
#include "maintenance/AutoRotateDetectorChain.h"
#include "maintenance/AutoRotateScanner.h"
#include "maintenance/AutoRotateSigLIPDetector.h"
#include "maintenance/AutoRotateVisionDetector.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentMap>

#include <atomic>

using namespace pondlark;
using namespace pondlark::testing;

namespace {

using Kind = AutoRotateDetectorKind;
using Face = FaceDetector::Face;
using Line = TextRecognizer::Line;

// The marked picture shown turned by `shown`: the candidate that makes it upright is 360 - shown.
AutoRotateAnalysisInput inputShowing(int shown, std::vector<int> candidates = {0, 90, 180, 270})
{
    AutoRotateAnalysisInput input;
    input.itemID = Uuid::random();
    // The turn is drawn into the pixels, so a candidate adds to it: a picture shown at 270 and
    // tried at 90 comes out upright.
    input.image = *renderRotatedCandidate(markedPicture(64, 48), shown);
    input.candidateRotations = std::move(candidates);
    return input;
}

// Faces or lines by the turn a rendering shows.
AutoRotateVisionDetector::FaceFinder facesAt(std::map<int, std::vector<double>> byTurn, std::atomic<int> *calls = nullptr)
{
    // The returned function owns its table, but the counter is only pointed at and has to outlive
    // the detector.
    return [byTurn = std::move(byTurn), calls](const QImage &image) {
        if (calls)
            ++*calls;
        std::vector<Face> faces;
        // The key is the turn seen in the rendering, not the candidate tried. Turns missing from
        // the table give no faces.
        const auto found = byTurn.find(shownTurn(image));
        if (found != byTurn.end())
            for (const double confidence : found->second)
                faces.push_back({QRect(0, 0, 4, 4), confidence});
        return faces;
    };
}

AutoRotateVisionDetector::LineReader linesAt(std::map<int, std::vector<Line>> byTurn, std::atomic<int> *calls = nullptr)
{
    // Works like the face finder above, with whole recognized lines as the answer.
    return [byTurn = std::move(byTurn), calls](const QImage &image) {
        if (calls)
            ++*calls;
        const auto found = byTurn.find(shownTurn(image));
        return found == byTurn.end() ? std::vector<Line>{} : found->second;
    };
}

// Several lines of everyday words, because the text score depends on how many words the English
// list knows.
QImage printedText()
{
    return printedPage({QStringLiteral("The quick brown fox jumps"), QStringLiteral("over the lazy dog while"),
                        QStringLiteral("the farmer reads his paper"), QStringLiteral("under the old apple tree")});
}

} // namespace

TEST(AutoRotateVisionDetector, FacesDecideBeforeText)
{
    std::atomic<int> textCalls = 0;
    // The confidence is the winning turn's share of all face scores, not the face's own value: a
    // lone face of 0.9 gives 1.0.
    const AutoRotateVisionDetector oneFace(facesAt({{0, {0.9}}}), linesAt({}, &textCalls));
    // The picture shows a quarter turn left, so the face stands upright after turning it right.
    EXPECT_EQ(oneFace.evaluate(inputShowing(270)), (AutoRotateStageResult{90, 1.0, Kind::vision, std::nullopt}));

    // Two opposite turns score the same, so the share is 0.5 and the earlier candidate, 0, wins.
    const AutoRotateVisionDetector twoWays(facesAt({{0, {0.8}}, {180, {0.8}}}), linesAt({}, &textCalls));
    EXPECT_EQ(twoWays.evaluate(inputShowing(0)), (AutoRotateStageResult{0, 0.5, Kind::vision, std::nullopt}));
    // Neither detector has asked for text so far, since faces had already settled both cases.
    EXPECT_EQ(textCalls.load(), 0);

    // Weak faces count nothing, so the text is read.
    const AutoRotateVisionDetector weak(
        facesAt({{0, {0.49}}}), linesAt({{0, {{QStringLiteral("Hello world"), 0.9}}}}, &textCalls));
    const std::optional<AutoRotateStageResult> byText = weak.evaluate(inputShowing(0));
    EXPECT_GT(textCalls.load(), 0);
    ASSERT_TRUE(byText);
    EXPECT_EQ(byText->rotationNeeded, 0);
    // Only turn 0 shows any text, so it holds the whole score and its share is 1.0, whatever the
    // line's own confidence.
    EXPECT_DOUBLE_EQ(byText->confidence, 1.0);
    // Marks the verdict as coming from text, which the face verdicts above leave unset.
    EXPECT_TRUE(byText->readText);

    // Nothing to judge by, or no picture: no verdict.
    const AutoRotateVisionDetector blind(facesAt({}), linesAt({}));
    EXPECT_EQ(blind.evaluate(inputShowing(0)), std::nullopt);
    AutoRotateAnalysisInput empty = inputShowing(0);
    // Without an image the detector must answer nothing, even though its finder would report a
    // face.
    empty.image.reset();
    EXPECT_EQ(oneFace.evaluate(empty), std::nullopt);
    // A candidate of 450 is rendered as a quarter turn and answered as 90.
    EXPECT_EQ(oneFace.evaluate(inputShowing(270, {0, 450})), (AutoRotateStageResult{90, 1.0, Kind::vision, std::nullopt}));
}

TEST(AutoRotateVisionDetector, TextScoresNarrowToOppositeTurnsThatHoldMostOfTheTotal)
{
    // The scores add up to 10, so 90 wins with 6 / 10 = 0.6. The opposite turns 90 and 270 hold
    // the entire total, so the result also narrows the choice to that pair.
    EXPECT_EQ(AutoRotateVisionDetector::textStageResult({{0, 0}, {90, 6}, {180, 0}, {270, 4}}),
              (AutoRotateStageResult{90, 0.6, Kind::vision, std::vector<int>{90, 270}, true}));
    // Here 0 wins with 5 / 10, but 0 and 180 together hold 7 of 10, which is not enough to narrow
    // the candidates.
    EXPECT_EQ(AutoRotateVisionDetector::textStageResult({{0, 5}, {90, 3}, {180, 2}, {270, 0}}),
              (AutoRotateStageResult{0, 0.5, Kind::vision, std::nullopt, true}));
    // All scores are zero, so there is no total to take a share of and no verdict.
    EXPECT_EQ(AutoRotateVisionDetector::textStageResult({{0, 0}, {90, 0}}), std::nullopt);
    // A NaN compares false with everything and must not come out as the best turn.
    EXPECT_EQ(AutoRotateVisionDetector::bestRotation({{0, std::numeric_limits<double>::quiet_NaN()}}), std::nullopt);
}

TEST(AutoRotateVisionDetector, WordsAndLinesCountAsWritten)
{
    // A word is plausible when its capitals follow a usual pattern or it is all digits.
    // Punctuation around it is ignored, but letters mixed with digits or digits split by hyphens
    // fail.
    for (const auto &[word, plausible] : std::vector<std::pair<QString, double>>{{"HELLO", 1},
                                                                                  {"hello", 1},
                                                                                  {"Hello", 1},
                                                                                  {"42", 1},
                                                                                  {"(Hello),", 1},
                                                                                  {"hELLo", 0},
                                                                                  {"b4", 0},
                                                                                  {"2024-05-01", 0}})
        EXPECT_DOUBLE_EQ(AutoRotateVisionDetector::wordPlausibility({word}), plausible) << word.toStdString();
    EXPECT_DOUBLE_EQ(AutoRotateVisionDetector::wordPlausibility({QStringLiteral("a")}), 0); // not counted
    // Hello counts 1, b4 counts 0 and the single letter is left out, which makes 1 / 2.
    EXPECT_DOUBLE_EQ(AutoRotateVisionDetector::wordPlausibility({QStringLiteral("Hello b4 a")}), 0.5);

    // A line of two letters is ignored; a date weighs its confidence times 8 but reads as no word.
    EXPECT_DOUBLE_EQ(AutoRotateVisionDetector::scoreRecognizedLines({{QStringLiteral("OK"), 1.0}}), 0);
    EXPECT_DOUBLE_EQ(AutoRotateVisionDetector::scoreRecognizedLines({{QStringLiteral("2024-05-01"), 0.5}}), 0);
    // The exact values below need the word list; the other checks in this test hold without it.
    if (AutoRotateVisionDetector::hasWordList()) {
        // Words are pooled over the lines: the and house are known, zqxv is not, so 2 of 3.
        EXPECT_DOUBLE_EQ(AutoRotateVisionDetector::languageConfidence({QStringLiteral("the house"), QStringLiteral("zqxv")}),
                         2.0 / 3.0);
        // 10 letters at 0.8, every word English and well written.
        EXPECT_DOUBLE_EQ(AutoRotateVisionDetector::scoreRecognizedLines({{QStringLiteral("Hello world"), 0.8}}), 8.0);
    }
    // Numbers are no evidence of language, and a text without any words gives 0 instead of
    // dividing by zero.
    EXPECT_DOUBLE_EQ(AutoRotateVisionDetector::languageConfidence({QStringLiteral("42 7")}), 0);
}

TEST(AutoRotateSigLIPDetector, ASoftmaxOverTheCandidatesDecides)
{
    // Equal similarities give each candidate half of the softmax, yet the confidence is 0: it
    // measures the lead over the runner-up, not the winner's probability. The first candidate wins
    // the tie.
    EXPECT_EQ(AutoRotateSigLIPDetector::stageResult({0.2, 0.2}, {90, 270}),
              (AutoRotateStageResult{90, 0.0, Kind::siglip, std::nullopt}));
    // A single candidate has no runner-up, so its confidence is 1. Its angle is reduced to 450 -
    // 360 = 90.
    EXPECT_EQ(AutoRotateSigLIPDetector::stageResult({0.1}, {450}),
              (AutoRotateStageResult{90, 1.0, Kind::siglip, std::nullopt}));
    EXPECT_EQ(AutoRotateSigLIPDetector::stageResult({}, {}), std::nullopt);
    // Two similarities for one candidate cannot be paired up, so the result is empty.
    EXPECT_EQ(AutoRotateSigLIPDetector::stageResult({0.1, 0.2}, {0}), std::nullopt);

    // The upright prompt's embedding is (1, 0), the rotated prompts' (0, 1); the picture embeds
    // as upright only when it shows upright.
    const auto text = [](const QString &prompt) {
        return prompt == AutoRotateSigLIPDetector::uprightPrompt ? std::vector<float>{1, 0} : std::vector<float>{0, 1};
    };
    const auto image = [](const QImage &picture) {
        return shownTurn(picture) == 0 ? std::vector<float>{1, 0} : std::vector<float>{0, 1};
    };
    const auto detector = AutoRotateSigLIPDetector::make(image, text);
    ASSERT_TRUE(detector);
    // The picture shows 90, so among the four candidates only 270 renders it upright and matches
    // the upright prompt.
    const std::optional<AutoRotateStageResult> result = detector->evaluate(inputShowing(90));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->rotationNeeded, 270);
    EXPECT_GT(result->confidence, 0.99);
    AutoRotateAnalysisInput empty = inputShowing(0);
    empty.image.reset();
    EXPECT_EQ(detector->evaluate(empty), std::nullopt);

    // The prompts are embedded while the detector is being made, so a failing text encoder yields
    // no detector here instead of an exception during a scan. The lambda needs its written return
    // type because its body only throws.
    EXPECT_EQ(AutoRotateSigLIPDetector::make(image, [](const QString &) -> std::vector<float> {
                  throw std::runtime_error("no tokenizer");
              }),
              nullptr);
    EXPECT_EQ(AutoRotateSigLIPDetector::make(std::shared_ptr<const SigLIP2ImageEncoder>(), nullptr), nullptr);
}

TEST(AutoRotateDetectorChain, HoldsTheFileThenFacesAndTextThenTheModelWhenItLoads)
{
    // Without a loader for the model, the chain ends after the file's own orientation and the
    // faces and text.
    const AutoRotateDetectorChain two = buildAutoRotateDetectorChain({});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0]->kind(), Kind::exif);
    EXPECT_EQ(two[1]->kind(), Kind::vision);
    EXPECT_TRUE(autoRotateUnavailableJudges(two).contains(
        "Image-content judging is unavailable: the image-text model is not installed."));
    // The loaded detector only has to report the siglip kind: that is enough to be added third and
    // to silence the notice about the missing model.
    const AutoRotateDetectorChain three =
        buildAutoRotateDetectorChain([] { return std::make_shared<const AutoRotateEXIFDetector>(Kind::siglip); });
    ASSERT_EQ(three.size(), 3u);
    EXPECT_FALSE(autoRotateUnavailableJudges(three).contains(
        "Image-content judging is unavailable: the image-text model is not installed."));
    // Built once for the process.
    const AutoRotateDetectorChain first = autoRotateDetectorChain();
    // Equality here means the same detector objects, so a second call must hand back the chain
    // already built.
    EXPECT_EQ(autoRotateDetectorChain(), first);
}

TEST(AutoRotatePlatformJudges, PrintedTextIsFoundUprightAtEveryTurn)
{
    if (!TextRecognizer::isAvailable() || !AutoRotateVisionDetector::hasWordList())
        GTEST_SKIP() << "the English recognition data or word list is not installed";
    // Built without arguments, the detector uses the installed face cascade and text recognition.
    const AutoRotateVisionDetector detector;
    const QImage page = printedText();
    for (const int shown : {0, 90, 180, 270}) {
        SCOPED_TRACE(shown);
        // The candidates are left at their default, which therefore has to cover all four turns
        // for this loop to pass.
        AutoRotateAnalysisInput input;
        input.image = *renderRotatedCandidate(page, shown);
        const std::optional<AutoRotateStageResult> result = detector.evaluate(input);
        ASSERT_TRUE(result);
        // A page shown at 90 needs 270 more, and one shown at 0 needs none.
        EXPECT_EQ(result->rotationNeeded, (360 - shown) % 360);
        EXPECT_GT(result->confidence, 0.5);
    }
    // A blank page has nothing to read.
    QImage blank(600, 400, QImage::Format_RGB32);
    blank.fill(Qt::white);
    AutoRotateAnalysisInput input;
    input.image = blank;
    EXPECT_EQ(detector.evaluate(input), std::nullopt);
    // A null image gives an empty list, so callers need no check of their own.
    EXPECT_TRUE(TextRecognizer::recognizeLines(QImage()).empty());
}

TEST(AutoRotatePlatformJudges, TheFaceCascadeLoadsAndFindsNothingInNoise)
{
    if (!FaceDetector::isAvailable())
        GTEST_SKIP() << "the face cascade is not installed";
    QImage noise(320, 240, QImage::Format_RGB32);
    // The fixed seed draws the same noise on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            const int grey = int(random.bounded(256));
            noise.setPixel(x, y, qRgb(grey, grey, grey));
        }
    // Stricter than the detector's own rule: even a weak hit that would not count fails here.
    EXPECT_TRUE(FaceDetector::detectFaces(noise).empty());
    EXPECT_TRUE(FaceDetector::detectFaces(QImage()).empty());
}

TEST(AutoRotatePlatformJudges, AFaceCountsOnlyWhereThereIsOne)
{
    if (!FaceDetector::isAvailable())
        GTEST_SKIP() << "the face cascade is not installed";
    // Gives 0 when nothing is found, so an empty result compares like a very weak face.
    const auto strongest = [](const QImage &image) {
        double best = 0;
        for (const Face &face : FaceDetector::detectFaces(image))
            best = std::max(best, face.confidence);
        return best;
    };
    for (const double share : {0.25, 0.45, 0.7}) {
        SCOPED_TRACE(share);
        const QImage face = drawnFace({640, 480}, share);
        // From 0.5 on a face counts for the vision detector, as the case with 0.49 above shows.
        // The upright face has to reach that bound and its turned copies have to stay below it.
        EXPECT_GE(strongest(face), 0.5);
        for (const int turn : {90, 180, 270})
            EXPECT_LT(strongest(*renderRotatedCandidate(face, turn)), 0.5) << turn;
    }
    // Skies, textures and noise at every quarter turn: a hit of the cascade there may happen, but
    // never one that counts.
    struct Judged {
        QString name;
        double confidence = 0;
    };
    const std::vector<std::pair<QString, QImage>> pictures = picturesWithoutFacesOrText();
    // The pictures are judged on several threads at once, so the function keeps its state local
    // and returns its finding. The expectations run afterwards on the test's thread.
    const QList<Judged> judged = QtConcurrent::blockingMapped<QList<Judged>>(
        pictures, [&](const std::pair<QString, QImage> &picture) {
            // Starts at 0 with the bare name; the turn is added only when a hit raises the
            // confidence, so a failure names the turn to look at.
            Judged worst{picture.first, 0};
            for (const int turn : {0, 90, 180, 270}) {
                const double confidence = strongest(*renderRotatedCandidate(picture.second, turn));
                if (confidence > worst.confidence)
                    worst = {picture.first + QStringLiteral(" at %1").arg(turn), confidence};
            }
            return worst;
        });
    for (const Judged &each : judged)
        EXPECT_LT(each.confidence, 0.5) << each.name.toStdString();
}

TEST(AutoRotatePlatformJudges, PicturesWithoutFacesOrTextGetNoProposalAndASidewaysFaceIsTurned)
{
    if (!FaceDetector::isAvailable() || !TextRecognizer::isAvailable())
        GTEST_SKIP() << "the face cascade or the English recognition data is not installed";
    // Camera files as a user has them: JPEGs that say they stand upright (orientation 1).
    const TemporaryDirectory folder;
    // The targets set what is scanned, while the sources are looked up by item ID when the scanner
    // asks for an image.
    std::vector<AutoRotateTarget> targets;
    std::unordered_map<Uuid, AutoRotateImageLoader::Source> sources;
    const auto add = [&](const QString &name, const QImage &image) {
        AutoRotateImageLoader::Source source;
        source.target = targetNamed(name);
        // The number in the file name is the count of targets so far, so it must be read before
        // the target is appended below.
        source.originalURL = QUrl::fromLocalFile(
            writeFile(folder, "picture" + std::to_string(targets.size()) + ".jpg", jpegWithOrientation(image, 1)));
        targets.push_back(source.target);
        sources.emplace(source.target.itemID, source);
    };
    for (const auto &[name, image] : picturesWithoutFacesOrText({640, 480}, 1))
        add(name, image);
    // Drawn upright and then turned by 270, so a further 90 stands it up again. Its file still
    // claims orientation 1, which must not settle the matter before the faces are looked at.
    add(QStringLiteral("face lying on its left"), *renderRotatedCandidate(drawnFace({640, 480}, 0.45), 270));
    // The chain has no image-text model, so a proposal can come only from the file's orientation,
    // faces or text. The default stop token can never request a stop, so the scan runs to its end.
    const AutoRotateScanResult result = AutoRotateScanner::scan(
        targets,
        [&](const AutoRotateTarget &target) { return AutoRotateImageLoader::loadAnalysisInput(sources.at(target.itemID)); },
        buildAutoRotateDetectorChain({}), {}, 4, QThread::NormalPriority, {}, std::stop_token());
    // On failure the message lists each proposed title with its judge, which shows the picture
    // that was misjudged. The assertion also protects the front() below.
    ASSERT_EQ(result.proposals.size(), 1u) << [&] {
        std::string titles;
        for (const AutoRotateProposal &proposal : result.proposals)
            titles += proposal.title.toStdString() + " (" + proposal.judgeText().toStdString() + ") ";
        return titles;
    }();
    const AutoRotateProposal &turned = result.proposals.front();
    EXPECT_EQ(turned.title, QStringLiteral("face lying on its left"));
    EXPECT_EQ(turned.rotationDelta, 90);
    EXPECT_EQ(turned.judgeText(), QStringLiteral("Faces"));
}

TEST(AutoRotatePlatformJudges, DamagedFilesAreSkippedAsUndecodable)
{
    // The detectors run once over files that are not what they claim; none may crash the scan.
    const TemporaryDirectory folder;
    // The first third keeps the JPEG's opening bytes, so the file looks genuine until its data
    // breaks off.
    QByteArray truncatedJPEG = encoded(markedPicture(400, 300), "JPEG");
    truncatedJPEG.truncate(truncatedJPEG.size() / 3);
    // In a PNG, the signature takes 8 bytes and the chunk's length and type 4 each, so width and
    // height start at byte 16. Hex EA60 is 60000, a size far beyond the few bytes that follow.
    QByteArray hugePNGHeader = encoded(markedPicture(16, 16), "PNG");
    // IHDR width and height claim 60000 x 60000.
    hugePNGHeader.replace(16, 8, QByteArray::fromHex("0000EA600000EA60"));
    std::vector<AutoRotateTarget> targets;
    std::unordered_map<Uuid, AutoRotateImageLoader::Source> sources;
    int index = 0;
    // The last two are a run of equal bytes with no image header and an empty file. All four get a
    // .jpg name, whatever they contain.
    for (const QByteArray &bytes : {truncatedJPEG, hugePNGHeader, QByteArray(1000, '\xFF'), QByteArray()}) {
        AutoRotateImageLoader::Source source;
        source.target = targetNamed(QStringLiteral("hostile %1").arg(index));
        // The index moves on here, after the title has used it, so title and file name carry the
        // same number.
        source.originalURL =
            QUrl::fromLocalFile(writeFile(folder, "hostile" + std::to_string(index++) + ".jpg", bytes));
        targets.push_back(source.target);
        sources.emplace(source.target.itemID, source);
    }
    const AutoRotateScanResult result = AutoRotateScanner::scan(
        targets,
        [&](const AutoRotateTarget &target) { return AutoRotateImageLoader::loadAnalysisInput(sources.at(target.itemID)); },
        buildAutoRotateDetectorChain({}), {}, 2, QThread::NormalPriority, {}, std::stop_token());
    EXPECT_TRUE(result.proposals.empty());
    // Each of the four files has to end up in exactly one of these counts: a damaged file may not
    // vanish from the result or be counted twice.
    EXPECT_EQ(std::int64_t(result.skipped.size()) + result.undecidedCount + result.alreadyUprightCount, 4);
}
