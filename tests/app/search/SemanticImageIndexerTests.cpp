// The semantic image indexer: which image of an item is embedded and how its version is named,
// one job's row or skip, the half-float bytes, and the pass's tally.
#include "search/SemanticImageIndexer.h"

#include "originals/FileVersions.h"
#include "platform/SHA256.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace pondlark {
namespace {

using namespace SemanticImageIndexer;

// Follows an item through the stages of an indexing pass, each called directly and without a real
// model. embeddingInput picks the image and its fingerprint, an EmbedJob carries that to
// runEmbedJob, which calls an encoder given here as a lambda, and recordEmbedResult folds the
// resulting row or skip into an EmbedPassTally. The half-float conversion that packs a row's
// vector is tested separately, since rows are read back with decodeVector. The files on disk hold
// a few plain letters, because choosing a source depends on their path, kind and version and not
// on a readable picture.
QUrl writeFile(const std::filesystem::path &path, const std::string &bytes)
{
    // The unnamed stream is destroyed at the end of the statement, so the bytes are on disk before
    // the URL is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

// The files are written anew for each test in a folder of its own, so a test may touch or remove
// them without disturbing another.
class EmbeddingInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        thumbnail = writeFile(folder / "thumb.jpg", "thumb");
        asset = writeFile(folder / "asset.jpg", "asset");
        original = writeFile(folder / "photo.jpg", "photo");
        model = writeFile(folder / "chair.usdz", "model");
        // A directory that carries an image's extension: a check of the name alone would take it
        // for a picture.
        std::filesystem::create_directories(folder / "folder.jpg");
        aFolder = QUrl::fromLocalFile(QString::fromStdString((folder / "folder.jpg").string()));
    }
    testing::TemporaryDirectory folder;
    QUrl thumbnail, asset, original, model, aFolder;
};

TEST_F(EmbeddingInputTest, SourcesAreTriedInOrder)
{
    enum class Source { thumbnailFile, thumbnailData, presentationAsset, original, none };
    // One item's possible sources and the one that must win. An empty optional leaves the item's
    // field unset.
    struct Case {
        const char *name;
        std::optional<QUrl> thumbnailFile;
        QByteArray thumbnailData;
        std::optional<QUrl> asset;
        std::optional<QUrl> original;
        BrowserItemOriginalStatus status;
        Source expected;
    };
    const auto available = BrowserItemOriginalStatus::available;
    // The order is thumbnail file, thumbnail data, presentation asset, original, and a case
    // reaches a later source by spoiling the earlier ones. With the folder as both thumbnail and
    // asset, for example, the choice falls through to photo.jpg. An original counts only when its
    // status is available and it is not a 3D model.
    const std::vector<Case> cases{
        {"file before data", thumbnail, "bytes", asset, original, available, Source::thumbnailFile},
        {"data only", std::nullopt, "bytes", std::nullopt, std::nullopt, available, Source::thumbnailData},
        {"folder thumbnail, empty data", aFolder, "", asset, original, available, Source::presentationAsset},
        {"folder asset", aFolder, "", aFolder, original, available, Source::original},
        {"3D model original", std::nullopt, "", std::nullopt, model, available, Source::none},
        {"offline original", std::nullopt, "", std::nullopt, original, BrowserItemOriginalStatus::offline,
         Source::none},
        {"unknown original", std::nullopt, "", std::nullopt, original, BrowserItemOriginalStatus::unknown,
         Source::none},
        {"thumbnail file that is gone", writeFile(folder / "gone.jpg", ""), "", std::nullopt, std::nullopt, available,
         Source::none},
    };
    // The file had to exist while the table was built, because writeFile makes its URL. Removing
    // it now leaves an item that names a path with nothing behind it.
    std::filesystem::remove(folder / "gone.jpg");
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        BrowserItem item;
        item.id = Uuid::random();
        if (test.thumbnailFile)
            item.thumbnailFileURL = *test.thumbnailFile;
        // isNull tells an array that was never given from one that is merely empty, so an empty
        // one is still set on the item.
        if (!test.thumbnailData.isNull())
            item.thumbnailData = test.thumbnailData;
        if (test.asset)
            item.presentationAssetFileURL = *test.asset;
        if (test.original)
            item.fileURL = *test.original;
        item.originalStatus = test.status;
        const std::optional<EmbeddingInput> input = embeddingInput(item);
        switch (test.expected) {
        case Source::none:
            EXPECT_FALSE(input);
            break;
        case Source::thumbnailFile:
            ASSERT_TRUE(input);
            EXPECT_EQ(input->url, thumbnail);
            // The expected key comes from the same helper, so this fixes which file and which
            // label go into the fingerprint, not how the key is written.
            EXPECT_EQ(input->sourceFingerprint, fileVersionKey(thumbnail, QStringLiteral("thumbnailFile")));
            EXPECT_FALSE(input->data);
            break;
        case Source::thumbnailData:
            ASSERT_TRUE(input);
            EXPECT_EQ(input->data, QByteArray("bytes"));
            // Bytes in memory have no file version, so a hash of their content identifies them.
            EXPECT_EQ(input->sourceFingerprint, QStringLiteral("thumbnailData:") + sha256Hex("bytes"));
            EXPECT_FALSE(input->url);
            break;
        case Source::presentationAsset:
            ASSERT_TRUE(input);
            EXPECT_EQ(input->url, asset);
            EXPECT_TRUE(input->sourceFingerprint.startsWith(QStringLiteral("presentationAsset:")));
            break;
        case Source::original:
            ASSERT_TRUE(input);
            EXPECT_EQ(input->url, original);
            EXPECT_EQ(input->sourceFingerprint, fileVersionKey(original, QStringLiteral("original")));
            break;
        }
        if (input) {
            EXPECT_EQ(input->itemID, item.id);
        }
    }
}

// The bytes stay the same and only the modification time moves, so the fingerprint must depend on
// that time.
TEST_F(EmbeddingInputTest, TouchingTheThumbnailChangesTheFingerprint)
{
    BrowserItem item;
    item.thumbnailFileURL = thumbnail;
    const QString before = embeddingInput(item)->sourceFingerprint;
    const std::filesystem::path path = folder / "thumb.jpg";
    // The time is pushed forward explicitly, because a quick rewrite could fall within the file
    // system's time resolution and leave it unchanged.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    EXPECT_NE(embeddingInput(item)->sourceFingerprint, before);
}

TEST(SemanticImageIndexer, JobsGiveARowOrASkip)
{
    // The job and its input carry different random item ids, which lets the checks below prove
    // that the row takes the job's id.
    const EmbedJob job{7, Uuid::random(), {Uuid::random(), QStringLiteral("thumbnailData:ab"), std::nullopt, "x"}};
    // The encoder returns 2.0 throughout so that scaling shows: the length is 2 * sqrt(768), about
    // 55.43, and each value becomes about 0.0361.
    const EmbedResult row = runEmbedJob(
        job, [](const EmbeddingInput &) { return std::vector<float>(768, 2.0F); }, 768, "siglip2-base-patch16-224");
    EXPECT_EQ(row.index, 7);
    EXPECT_EQ(row.itemID, job.itemID);
    const auto *embedding = std::get_if<CatalogSemanticEmbedding>(&row.outcome);
    ASSERT_TRUE(embedding);
    EXPECT_EQ(embedding->itemID, job.itemID);
    EXPECT_EQ(embedding->modelID, "siglip2-base-patch16-224");
    EXPECT_EQ(embedding->dims, 768);
    // 768 halves of two bytes each.
    EXPECT_EQ(embedding->vector.size(), 1536U);
    EXPECT_EQ(embedding->sourceFingerprint, "thumbnailData:ab");
    // The time differs from run to run, so it only gets a lower bound, which a zero or a time
    // counted from the start of the process would fail.
    EXPECT_GT(embedding->generatedAt, 1.7e9);
    // Scaled to unit length: each of 768 equal values is 1 / sqrt(768).
    EXPECT_NEAR((*decodeVector(embedding->vector, 768))[0], 1 / std::sqrt(768.0F), 1e-4);

    // One value too few: a vector of the wrong length is skipped and never stored under the
    // declared dimensions.
    const EmbedResult shortVector = runEmbedJob(
        job, [](const EmbeddingInput &) { return std::vector<float>(767, 1.0F); }, 768, "m");
    EXPECT_TRUE(std::holds_alternative<EmbedResult::Skipped>(shortVector.outcome));
    // An exception from the encoder becomes a skip of this one job and does not leave runEmbedJob.
    // The index survives, so the result can still be matched to its job.
    const EmbedResult failed = runEmbedJob(
        job, [](const EmbeddingInput &) -> std::vector<float> { throw std::runtime_error("no decode"); }, 768, "m");
    EXPECT_TRUE(std::holds_alternative<EmbedResult::Skipped>(failed.outcome));
    EXPECT_EQ(failed.index, 7);
}

TEST(SemanticImageIndexer, HalfFloatsRoundTripAndLengthsAreChecked)
{
    // Values a half holds exactly come back as they were; the rest round to nearest, ties to even.
    EXPECT_EQ(encodeVector(std::vector<float>(3, 0.0F)), std::vector<std::uint8_t>(6, 0)) << "zeros are not scaled";
    // Already of unit length, so the scaling in encodeVector changes nothing and the round trip is
    // exact. 1.0 is 0x3C00, stored low byte first.
    const std::vector<float> exact{1, 0, 0};
    EXPECT_EQ(encodeVector(exact), (std::vector<std::uint8_t>{0x00, 0x3C, 0, 0, 0, 0}));
    EXPECT_EQ(decodeVector(encodeVector(exact), 3), exact);

    // Each value sits at index 0 (the eight-wide path) and 16 (the scalar tail), which must agree.
    struct Half {
        float value;
        // One sign bit, five exponent bits with a bias of 15 and ten fraction bits. For 0.5, which
        // is 2^-1, the exponent field is 14, and 14 << 10 is 0x3800.
        std::uint16_t bits;
    };
    // The values sit at the format's edges. 65504 is the largest finite half; 65520 is halfway to
    // the next step, 65536, and rounds up to infinity, as -1e9 does on the negative side.
    // 6.1035156e-05 is the smallest normal half. Near 1 the steps are about 0.000977 wide, so
    // 1.0009 is closest to the first step, 0x3C01.
    const std::vector<Half> halves{
        {0.5F, 0x3800},
        {-2.0F, 0xC000},
        {65504.0F, 0x7BFF},
        {6.1035156e-05F, 0x0400},
        {5.9604645e-08F, 0x0001},
        {2.9802322e-08F, 0x0000}, // halfway to the least subnormal: even, so zero
        {1.00048828125F, 0x3C00}, // halfway between 0x3C00 and 0x3C01: even
        {1.00146484375F, 0x3C02}, // halfway between 0x3C01 and 0x3C02: even
        {1.0009F, 0x3C01},
        {65520.0F, 0x7C00},
        {-0.0F, 0x8000},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-1e9F, 0xFC00},
    };
    for (const Half &half : halves) {
        SCOPED_TRACE(half.value);
        // Seventeen values make two groups of eight and one left over, which is what brings index
        // 16 to the scalar tail.
        std::vector<float> values(17, 0.0F);
        values[0] = half.value;
        values[16] = half.value;
        const std::vector<std::uint8_t> bytes = encodeHalves(values);
        ASSERT_EQ(bytes.size(), 34U);
        EXPECT_EQ(bytes[0] | bytes[1] << 8, half.bits);
        EXPECT_EQ(bytes[32] | bytes[33] << 8, half.bits);
        const std::optional<std::vector<float>> decoded = decodeVector(bytes, 17);
        ASSERT_TRUE(decoded);
        // Comparing bits tells -0.0 from 0.0, which compare equal as floats.
        EXPECT_EQ(std::bit_cast<std::uint32_t>((*decoded)[0]), std::bit_cast<std::uint32_t>((*decoded)[16]));
        // Every decoded value is one a half can hold, so encoding it again must not round.
        EXPECT_EQ(encodeHalves(*decoded), bytes) << "a half widened and narrowed again is unchanged";
    }
    std::vector<float> nan(17, std::numeric_limits<float>::quiet_NaN());
    const std::vector<std::uint8_t> nanBytes = encodeHalves(nan);
    // NaN has many bit patterns and is unequal even to itself, so isnan is asked for each path
    // instead of comparing bytes.
    EXPECT_TRUE(std::isnan((*decodeVector(nanBytes, 17))[0]));
    EXPECT_TRUE(std::isnan((*decodeVector(nanBytes, 17))[16]));
    // 768 halves need exactly 1536 bytes, and a buffer one byte short is refused rather than read
    // in part.
    EXPECT_FALSE(decodeVector(std::vector<std::uint8_t>(1535), 768));
    EXPECT_EQ(decodeVector(std::vector<std::uint8_t>(1536), 768)->size(), 768U);
    // Zero dimensions with no bytes is a valid empty vector, while a negative count is refused.
    EXPECT_EQ(decodeVector({}, 0), std::vector<float>{});
    EXPECT_FALSE(decodeVector(std::vector<std::uint8_t>(2), -1));
}

TEST(SemanticImageIndexer, TallyCountsAndALaterRowReplaces)
{
    EmbedPassTally tally;
    // The caller sets the total; recording results only passes it on to the progress callback.
    tally.total = 3;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    tally.progress = [&](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); };
    const Uuid id = Uuid::random();
    EmbedResult first{4, id, CatalogSemanticEmbedding{id, "m", 1, {1, 0}, "a", 1}};
    EmbedResult skipped{5, Uuid::random(), EmbedResult::Skipped{}};
    // Same index as the first result but another fingerprint. Pending rows are keyed by index, so
    // this one takes the first one's place.
    EmbedResult again{4, id, CatalogSemanticEmbedding{id, "m", 1, {2, 0}, "b", 2}};
    recordEmbedResult(first, tally);
    recordEmbedResult(skipped, tally);
    recordEmbedResult(again, tally);
    EXPECT_EQ(tally.processed, 3);
    // Counts results and not distinct rows: two were generated although one row is pending.
    EXPECT_EQ(tally.generated, 2);
    EXPECT_EQ(tally.skipped, 1);
    ASSERT_EQ(tally.pendingRows.size(), 1U);
    EXPECT_EQ(tally.pendingRows.at(4).sourceFingerprint, "b");
    // Progress is reported after each result, skips included, with the count that already contains
    // it.
    EXPECT_EQ(progress, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 3}, {2, 3}, {3, 3}}));
}

} // namespace
} // namespace pondlark
