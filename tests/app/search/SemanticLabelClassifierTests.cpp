// The zero-shot label classifier: confidences from the calibrated cosine, the vocabulary file's
// lines, a stored image row standing in for the image tower, prompts embedded once per model and
// vocabulary, and the classifier over tiny random towers with what a missing part leaves.
#include "search/SemanticLabelClassifier.h"

#include "platform/BundleResources.h"
#include "platform/SHA256.h"
#include "search/VisionTagPromptCache.h"
#include "support/LogTail.h"
#include "support/TinySemanticTowers.h"

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Words = std::vector<std::string>;

// Builds the classifier up from its parts: classify on hand-made vectors, the vocabulary parser,
// an encoder that stored rows can replace, the prompt caches in memory and on disk, and last
// fromTowers, which joins them over tiny towers. Expected confidences come from this sigmoid and
// plain dot products, so the classifier is never checked against its own result. Counters in the
// lambdas show whether a tower or a maker was called or a cached value served. Cached prompts
// outlive a single call, so tests that fill a cache use random model names or keys and never meet
// an older entry.
double sigmoid(double logit)
{
    return 1 / (1 + std::exp(-logit));
}

TEST(SemanticLabelClassifier, ConfidenceIsTheSigmoidOfScaledCosinePlusBias)
{
    SemanticLabelClassifier::Vocabulary vocabulary;
    // The third prompt has one component against the image's two, so it can't be compared and its
    // word is left out of the result.
    vocabulary.words = {"beach", "dog", "short"};
    vocabulary.promptVectors = {{1, 0}, {0, 1}, {1}};
    vocabulary.logitScale = 10;
    vocabulary.logitBias = -5;
    // Of unit length, since 0.36 + 0.64 = 1, so its dot product with a unit prompt is the cosine.
    // The logits are 10 * 0.6 - 5 = 1 and 10 * 0.8 - 5 = 3, giving about 0.73 and 0.95.
    const std::vector<float> image{0.6f, 0.8f};
    const auto observations = SemanticLabelClassifier::classify(image, vocabulary);
    ASSERT_EQ(observations.size(), 2u);
    EXPECT_EQ(observations[0].first, "beach");
    EXPECT_NEAR(observations[0].second, 1 / (1 + std::exp(-(10 * 0.6 - 5))), 1e-6);
    EXPECT_EQ(observations[1].first, "dog");
    EXPECT_NEAR(observations[1].second, 1 / (1 + std::exp(-(10 * 0.8 - 5))), 1e-6);
}

TEST(SemanticLabelClassifier, VocabularyFileLines)
{
    // Lines are trimmed before they are judged, which is why a # after a tab still starts a
    // comment. A bad line costs only itself and the lines after it are still read. A zero-width
    // space is valid UTF-8 but invisible, and it drops its line like a control character does.
    const struct {
        const char *name;
        QByteArray bytes;
        Words words;
    } cases[] = {
        {"plain lines in order", "dog\ncat\nsnow", {"dog", "cat", "snow"}},
        {"comments, blanks and Windows line ends",
         "# animals\r\n\r\n  dog \r\n\t# not a word\ncat\r\n",
         {"dog", "cat"}},
        {"a repeat keeps its first place", "dog\ncat\ndog\n", {"dog", "cat"}},
        {"words of several words and scripts",
         "hot air balloon\n\xe5\xaf\xba\n",
         {"hot air balloon", "\xe5\xaf\xba"}},
        {"invalid UTF-8 and control characters are left out",
         "bad\xff\nbell\x07\nzero\xe2\x80\x8bwidth\nok",
         {"ok"}},
        {"a word of 64 bytes is kept, one of 65 is not",
         QByteArray(64, 'x') + "\n" + QByteArray(65, 'y'),
         {std::string(64, 'x')}},
        {"nothing", "", {}},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(SemanticLabelClassifier::parseVocabulary(testCase.bytes), testCase.words) << testCase.name;

    // Ten different words more than the limit; repeated words would be dropped as duplicates and
    // never reach it.
    QByteArray many;
    for (std::size_t word = 0; word < SemanticLabelClassifier::maximumWords + 10; ++word)
        many += "w" + QByteArray::number(qulonglong(word)) + "\n";
    const Words read = SemanticLabelClassifier::parseVocabulary(many);
    ASSERT_EQ(read.size(), SemanticLabelClassifier::maximumWords);
    // The surplus is cut from the end of the file, so the last word kept is numbered one below the
    // limit.
    EXPECT_EQ(read.back(), "w" + std::to_string(SemanticLabelClassifier::maximumWords - 1));
}

TEST(SemanticLabelClassifier, TheInstalledVocabularyHasAWordOnEveryLine)
{
    const std::optional<QUrl> url = BundleResources::url(
        QLatin1String(SemanticLabelClassifier::vocabularyResourceName), QStringLiteral("txt"));
    ASSERT_TRUE(url);
    QFile file(url->toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    std::size_t lines = 0;
    // Counts with a simpler rule than the parser's: repeats, overlong and invalid lines are
    // included, so equal totals mean that none of them occurs in the file. An indented comment
    // would be counted as a word here and fail the test.
    for (const QByteArray &line : bytes.split('\n'))
        lines += !line.trimmed().isEmpty() && !line.startsWith('#');
    // A floor is needed because an empty file would satisfy the comparison below with zero on both
    // sides.
    EXPECT_GE(lines, 100u);
    // No line is dropped, so no concept is silently missing.
    EXPECT_EQ(SemanticLabelClassifier::parseVocabulary(bytes).size(), lines);
}

TEST(SemanticLabelClassifier, AStoredRowStandsForTheImageWhileItsFingerprintHolds)
{
    constexpr std::size_t dims = SemanticImageIndexer::dims;
    auto vocabulary = std::make_shared<SemanticLabelClassifier::Vocabulary>();
    vocabulary->words = {"first", "second"};
    // The two prompts point along the first two axes. The stored row matches the first and the
    // encoder's vector the second, so the word that scores high tells which of them was used.
    vocabulary->promptVectors = {std::vector<float>(dims, 0.0f), std::vector<float>(dims, 0.0f)};
    vocabulary->promptVectors[0][0] = 1;
    vocabulary->promptVectors[1][1] = 1;
    // With the scale at 10, a matching prompt gets sigmoid(10), about 0.99995, and a perpendicular
    // one sigmoid(0) = 0.5.
    vocabulary->logitScale = 10;

    std::vector<float> storedVector(dims, 0.0f);
    storedVector[0] = 1;
    const Uuid itemID = Uuid::random();
    // The classifier shares this map instead of taking a snapshot, so damaging a row further down
    // affects the classifier already made.
    auto stored = std::make_shared<SemanticLabelClassifier::StoredImageVectors>();
    (*stored)[itemID] = CatalogSemanticEmbedding{itemID,
                                                 SemanticImageIndexer::modelID,
                                                 std::int64_t(dims),
                                                 SemanticImageIndexer::encodeVector(storedVector),
                                                 "thumbnail:1",
                                                 0};
    int encodes = 0;
    const auto classify = SemanticLabelClassifier::classifier(
        [&](const SemanticImageIndexer::EmbeddingInput &) {
            ++encodes;
            std::vector<float> encoded(dims, 0.0f);
            encoded[1] = 1;
            return encoded;
        },
        vocabulary, stored);
    // The item id and the fingerprint both equal the stored row's, so the row may stand in for the
    // image.
    SemanticLabelScanner::LabelInput input{itemID, QStringLiteral("thumbnail:1"), std::nullopt,
                                           QByteArray("x")};

    const auto fromRow = classify(input);
    EXPECT_EQ(encodes, 0);
    ASSERT_EQ(fromRow.size(), 2u);
    EXPECT_NEAR(fromRow[0].second, sigmoid(10), 1e-6);
    EXPECT_NEAR(fromRow[1].second, 0.5, 1e-6);

    // A rewritten thumbnail, another item, or a damaged row: the tower runs.
    input.sourceFingerprint = QStringLiteral("thumbnail:2");
    // Now the second word scores high, so the encoder's vector was used and not the outdated row.
    EXPECT_NEAR(classify(input)[1].second, sigmoid(10), 1e-6);
    // The right fingerprint is put back so that only the item id differs in the next call.
    input.sourceFingerprint = QStringLiteral("thumbnail:1");
    input.itemID = Uuid::random();
    classify(input);
    (*stored)[itemID].vector.pop_back();
    // Item and fingerprint match again. What rules the row out now is its vector, one byte shorter
    // than its dimensions need.
    input.itemID = itemID;
    classify(input);
    // One run of the encoder for each of the three reasons.
    EXPECT_EQ(encodes, 3);
}

TEST(SemanticLabelClassifier, PromptsAreEmbeddedOncePerTextModelAndVocabulary)
{
    const QString model = QStringLiteral("model-") + QString::fromStdString(Uuid::random().uuidString());
    int makes = 0;
    // Stands in for embedding the prompts and counts how often that is asked for.
    const auto make = [&](Words words) -> std::shared_ptr<const SemanticLabelClassifier::Vocabulary> {
        ++makes;
        auto vocabulary = std::make_shared<SemanticLabelClassifier::Vocabulary>();
        vocabulary->words = std::move(words);
        return vocabulary;
    };
    const auto first = SemanticLabelClassifier::cachedVocabulary(model, "dog\ncat", make);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->words, (Words{"dog", "cat"}));
    // Compares pointers, so the very same object has to come back and not an equal copy.
    EXPECT_EQ(SemanticLabelClassifier::cachedVocabulary(model, "dog\ncat", make), first);
    EXPECT_EQ(makes, 1);
    // The words are the same but the model's name is not; the next call keeps the model and adds a
    // word. Each needs a vocabulary of its own, which brings the count from 1 to 3.
    SemanticLabelClassifier::cachedVocabulary(model + QStringLiteral("-replaced"), "dog\ncat", make);
    SemanticLabelClassifier::cachedVocabulary(model, "dog\ncat\nsnow", make);
    EXPECT_EQ(makes, 3);

    // A failed embedding is not kept: the next pass tries again.
    const auto failing = [&](Words) -> std::shared_ptr<const SemanticLabelClassifier::Vocabulary> {
        ++makes;
        throw std::runtime_error("tower failed");
    };
    // The exception is turned into an empty pointer. The second call must run the maker again,
    // which makes 3 + 2 = 5 calls in all.
    EXPECT_FALSE(SemanticLabelClassifier::cachedVocabulary(model, "sky", failing));
    EXPECT_FALSE(SemanticLabelClassifier::cachedVocabulary(model, "sky", failing));
    EXPECT_EQ(makes, 5);
}

TEST(VisionTagPromptCache, FilesRoundTripAndOnlyAnExactMatchIsUsed)
{
    // Scale 10, bias -1 and two prompt vectors of three components each. The caller of parse
    // states both counts, and the bytes have to agree with them.
    const VisionTagPromptCache::Entry entry{10, -1, {{1, 0, 0}, {0, 1, 0}}};
    const QByteArray bytes = VisionTagPromptCache::serialize(entry);
    EXPECT_EQ(VisionTagPromptCache::parse(bytes, 2, 3), entry);
    QByteArray notANumber = bytes;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Overwrites the last component of the last vector. The length and everything before it stay
    // valid, so only a check of the values themselves can refuse these bytes.
    std::memcpy(notANumber.data() + notANumber.size() - 4, &nan, 4);
    QByteArray otherMagic = bytes;
    // Alters one character of the mark at the start of the file. The arrays are copies that detach
    // on writing, so the original bytes stay intact.
    otherMagic[7] = '2';
    // Each entry has a single defect, so a refusal points to one check. The length must fit
    // exactly: one byte less and one byte more are both refused.
    const struct {
        const char *name;
        QByteArray bytes;
        std::size_t count, dims;
    } refused[] = {
        {"another word count", bytes, 3, 3},
        {"another vector length", bytes, 2, 2},
        {"cut short", bytes.chopped(1), 2, 3},
        {"one byte too many", bytes + '\0', 2, 3},
        {"a value that is not a number", notANumber, 2, 3},
        {"another format", otherMagic, 2, 3},
        {"nothing", QByteArray(), 0, 0},
    };
    for (const auto &testCase : refused)
        EXPECT_FALSE(VisionTagPromptCache::parse(testCase.bytes, testCase.count, testCase.dims))
            << testCase.name;

    const QString key = QString::fromStdString(Uuid::random().uuidString());
    // A key that was never written gives no entry rather than an error.
    EXPECT_FALSE(VisionTagPromptCache::read(key, 2, 3));
    VisionTagPromptCache::write(key, entry);
    EXPECT_EQ(VisionTagPromptCache::read(key, 2, 3), entry);
    // The file exists under this key, but it holds vectors of three components and four are asked
    // for.
    EXPECT_FALSE(VisionTagPromptCache::read(key, 2, 4));
}

TEST(SemanticLabelClassifier, PromptsEmbeddedOnceAreTakenFromTheCachesFolderWithoutTheTextTower)
{
    const auto towers = testing::TinySemanticTowers::make(std::pair{0.0f, -2.0f});
    const QByteArray words("dog\ncat\n");
    // Rebuilds the key under which the classifier files its prompts: the model's name and a hash
    // of the vocabulary's bytes. A change of that format has to be made here too.
    const auto diskKey = [&](const QString &model) { return model + QLatin1Char('|') + sha256Hex(words); };
    const QString embeddedModel = QString::fromStdString(Uuid::random().uuidString());
    // Made only for its side effect: with nothing cached for this model, the prompts are embedded
    // and written to disk.
    ASSERT_TRUE(SemanticLabelClassifier::fromTowers(
        towers->encode(), [&] { return towers->text; }, embeddedModel, words, nullptr));
    const auto written =
        VisionTagPromptCache::read(diskKey(embeddedModel), 2, SigLIP2TextEncoder::embeddingSize);
    ASSERT_TRUE(written);
    // The tower stores the logarithm of the scale, so the 0 given above becomes e^0 = 1. The bias
    // is kept as it is.
    EXPECT_FLOAT_EQ(written->logitScale, 1.0f);
    EXPECT_FLOAT_EQ(written->logitBias, -2.0f);
    const std::vector<float> dog = towers->text->embedding(SemanticLabelClassifier::promptText("dog"));
    // Checked before the loop, which indexes both vectors by the length of one.
    ASSERT_EQ(written->promptVectors[0].size(), dog.size());
    for (std::size_t index = 0; index < dog.size(); ++index)
        ASSERT_NEAR(written->promptVectors[0][index], dog[index], 1e-6) << index;

    // A later run of the same model and words: the kept vectors and calibration, and no text tower.
    const QString laterModel = QString::fromStdString(Uuid::random().uuidString());
    // The second vector is copied while the first is still all zeros, and only then does each get
    // its own axis.
    std::vector<float> first(SigLIP2TextEncoder::embeddingSize, 0.0f), second = first;
    first[0] = 1;
    second[1] = 1;
    // Written by hand with a calibration the tiny towers do not have, so the scores below can only
    // come from this entry.
    VisionTagPromptCache::write(diskKey(laterModel), {10, 0, {first, second}});
    int textLoads = 0;
    const auto classify = SemanticLabelClassifier::fromTowers(
        [](const SemanticImageIndexer::EmbeddingInput &) { return std::vector<float>(); },
        [&] {
            // The counter has to stay at zero. A load would also yield no tower, so no prompts
            // could be embedded through it.
            ++textLoads;
            return std::shared_ptr<const SigLIP2TextEncoder>();
        },
        laterModel, words, nullptr);
    ASSERT_TRUE(classify);
    EXPECT_EQ(textLoads, 0);
    auto stored = std::make_shared<SemanticLabelClassifier::StoredImageVectors>();
    const Uuid itemID = Uuid::random();
    (*stored)[itemID] = CatalogSemanticEmbedding{itemID,
                                                 SemanticImageIndexer::modelID,
                                                 SemanticImageIndexer::dims,
                                                 SemanticImageIndexer::encodeVector(first),
                                                 "data:1",
                                                 0};
    // The image encoder is empty this time. The stored row matches the item and the fingerprint,
    // so the encoder is never called.
    const auto observations = SemanticLabelClassifier::fromTowers(
        {}, [] { return std::shared_ptr<const SigLIP2TextEncoder>(); }, laterModel, words,
        stored)({itemID, QStringLiteral("data:1"), std::nullopt, QByteArray("x")});
    ASSERT_EQ(observations.size(), 2u);
    // The stored image is the first prompt itself: the cosine is 1, and 10 * 1 + 0 gives
    // sigmoid(10). The other prompt is perpendicular and gives sigmoid(0) = 0.5.
    EXPECT_NEAR(observations[0].second, sigmoid(10), 1e-6);
    EXPECT_NEAR(observations[1].second, 0.5, 1e-6);
}

TEST(SemanticLabelClassifier, TinyTowersGiveTheCalibratedCosineOfEachPrompt)
{
    // A stored scale of ln 10 multiplies the cosine by 10.
    const auto towers = testing::TinySemanticTowers::make(std::pair{float(std::log(10.0)), -1.0f});
    const QString model = QStringLiteral("tiny-") + QString::fromStdString(Uuid::random().uuidString());
    // The heading line of the vocabulary is a comment, so four lines give three observations.
    const auto classify = SemanticLabelClassifier::fromTowers(
        towers->encode(), [&] { return towers->text; }, model, "# concepts\ndog\nbeach\nsnow\n", nullptr);
    ASSERT_TRUE(classify);
    const QByteArray picture = testing::twoColourPNG(Qt::red, Qt::blue);
    const auto observations = classify({Uuid::random(), QStringLiteral("data:1"), std::nullopt, picture});
    ASSERT_EQ(observations.size(), 3u);
    // The towers are run directly on the same picture and prompts, to work out the expected scores
    // without the classifier.
    const std::vector<float> image = towers->image->embed(std::nullopt, picture);
    const Words words{"dog", "beach", "snow"};
    for (std::size_t index = 0; index < words.size(); ++index) {
        EXPECT_EQ(observations[index].first, words[index]);
        const std::vector<float> prompt =
            towers->text->embedding(SemanticLabelClassifier::promptText(words[index]));
        double cosine = 0;
        // A plain dot product, which is the cosine only because both towers give vectors of unit
        // length.
        for (std::size_t i = 0; i < prompt.size(); ++i)
            cosine += double(prompt[i]) * image[i];
        // For example, a cosine of 0.1 would give a logit of 10 * 0.1 - 1 = 0, and so a confidence
        // of 0.5.
        EXPECT_NEAR(observations[index].second, sigmoid(10 * cosine - 1), 1e-5) << words[index];
    }
    // Different words give different prompts, so the labels are not all one confidence.
    EXPECT_NE(observations[0].second, observations[1].second);
}

TEST(SemanticLabelClassifier, WithoutCalibrationOrWordsThereIsNoClassifier)
{
    const testing::LogTail log;
    // Towers without a scale and bias: cosines could still be computed but not turned into
    // confidences, so no classifier is made and the reason is logged.
    const auto uncalibrated = testing::TinySemanticTowers::make(std::nullopt);
    EXPECT_FALSE(SemanticLabelClassifier::fromTowers(
        uncalibrated->encode(), [&] { return uncalibrated->text; }, QStringLiteral("uncalibrated"), "dog",
        nullptr));
    // These towers are complete, which leaves the vocabulary, holding just a comment and a blank
    // line, as the only reason to refuse.
    const auto towers = testing::TinySemanticTowers::make();
    EXPECT_FALSE(SemanticLabelClassifier::fromTowers(
        towers->encode(), [&] { return towers->text; },
        QStringLiteral("wordless-") + QString::fromStdString(Uuid::random().uuidString()),
        "# nothing yet\n\n", nullptr));
    const QStringList errors = log.matching(QStringLiteral("ERROR vision-tags"));
    // One error for each refusal, in the order of the two calls above; the indexing below relies
    // on that count.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(
        errors[0].contains(QStringLiteral("file=\"SigLIP2TextModel.safetensors\" has no logit_scale")))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[1].contains(QStringLiteral("file=\"VisionTagVocabulary.txt\" holds no word")))
        << errors[1].toStdString();

    // Nothing installed: no classifier, and nothing to say about it.
    QTemporaryDir empty;
    // The search folders are shared by the whole process, so the override is cleared again before
    // the next check.
    BundleResources::setSearchFoldersForTesting({empty.path()});
    EXPECT_FALSE(SemanticLabelClassifier::loadFromBundle(towers->encode(), nullptr));
    BundleResources::setSearchFoldersForTesting({});
    // Here the image encoder is what is absent, and without it there is no classifier either.
    EXPECT_FALSE(SemanticLabelClassifier::loadFromBundle({}, nullptr));
    // Still the two errors from before, so neither of the last two calls logged one.
    EXPECT_EQ(log.matching(QStringLiteral("ERROR")).size(), 2);
}

} // namespace
} // namespace pondlark
