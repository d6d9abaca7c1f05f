// Our feature print: variants of a picture lie nearer to it than other pictures do, odd pictures
// give finite prints, and the similarity scan made with it ranks, reuses, remakes and stops.
#include "PaintedScenes.h"
#include "comparison/FeaturePrintDescriptor.h"
#include "comparison/ThumbnailFeaturePrintGenerator.h"

#include "app/browser/ScanFixtures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <fstream>
#include <map>

namespace pondlark {
namespace {

using testing::brightened;
using testing::cropped;
using testing::encoded;
using testing::paintedScene;

// GoogleTest builds a new fixture for each test, so files written by one test can't meet the names
// used in another. The helpers turn painted pictures into files on disk, so the prints below go
// through the generator's own reading and decoding.
class FeaturePrintTest : public ::testing::Test {
protected:
    // Writing a name again within one test replaces the earlier file.
    QUrl write(const std::string &name, const QByteArray &bytes)
    {
        const auto path = directory / name;
        // The stream is a temporary, closed at the end of this statement, so the bytes are out
        // before the URL is handed on. Binary mode keeps them from being altered as line ends.
        std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
        return QUrl::fromLocalFile(QString::fromStdString(path.string()));
    }
    // Each call uses a fresh random ID and no inline bytes, so two equal prints can only come from
    // the file's content. An empty result means the file gave no print.
    std::optional<FeaturePrint> printOf(const QUrl &url) const
    {
        return generator.featurePrint({Uuid::random(), QStringLiteral("test"), url, std::nullopt});
    }
    BrowserItem itemOf(const std::string &name, const QByteArray &bytes)
    {
        BrowserItem item;
        item.id = Uuid::random();
        item.title = QString::fromStdString(name);
        item.fileURL = write(name, bytes);
        item.originalStatus = BrowserItemOriginalStatus::available;
        return item;
    }
    testing::TemporaryDirectory directory;
    ThumbnailFeaturePrintGenerator generator;
};

// Both arguments must hold a print, as they are dereferenced unchecked. Prints that can't be
// compared give -1, a value no true distance has.
float distance(const std::optional<FeaturePrint> &a, const std::optional<FeaturePrint> &b)
{
    return featurePrintDistance(*a, *b).value_or(-1);
}

TEST_F(FeaturePrintTest, VariantsLieNearerThanOtherScenes)
{
    const QImage a = paintedScene('A');
    const auto original = printOf(write("a.png", encoded(a, "png")));
    const auto b = printOf(write("b.png", encoded(paintedScene('B'), "png")));
    const auto c = printOf(write("c.jpg", encoded(paintedScene('C'), "jpeg", 90)));
    ASSERT_TRUE(original && b && c);
    ASSERT_EQ(original->values.size(), FeaturePrintDescriptor::printLength);
    // The nearer of the two other scenes sets the limit, so a variant has to beat both. Had either
    // comparison failed, the limit would be -1 and every variant check below would fail too.
    const float others = std::min(distance(original, b), distance(original, c));
    struct Variant {
        const char *name;
        QByteArray bytes;
    };
    const std::vector<Variant> variants{
        {"a60.jpg", encoded(a, "jpeg", 60)},
        {"half.png", encoded(a.scaled(800, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "png")},
        {"bright.png", encoded(brightened(a, 1.1), "png")},
        {"cropped.png", encoded(cropped(a, 0.05), "png")},
    };
    for (const Variant &variant : variants) {
        const float near = distance(original, printOf(write(variant.name, variant.bytes)));
        // Needed beside the next check: a failed comparison gives -1, which would pass as nearer
        // than the other scenes.
        EXPECT_GE(near, 0) << variant.name;
        EXPECT_LT(near, others) << variant.name;
        ::testing::Test::RecordProperty(variant.name, std::to_string(near));
    }
    ::testing::Test::RecordProperty("scene B", std::to_string(distance(original, b)));
    ::testing::Test::RecordProperty("scene C", std::to_string(distance(original, c)));
    // PNG loses nothing, so the same pixels under another file name must give exactly zero, not
    // merely a small distance.
    EXPECT_EQ(distance(original, printOf(write("again.png", encoded(a, "png")))), 0.0F);
}

TEST_F(FeaturePrintTest, OddPicturesGiveFinitePrints)
{
    QImage transparent(64, 64, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    QImage black(64, 48, QImage::Format_RGB32);
    black.fill(Qt::black);
    QImage white(64, 48, QImage::Format_RGB32);
    white.fill(Qt::white);
    QImage flat(64, 48, QImage::Format_RGB32);
    flat.fill(QColor(40, 140, 90));
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::red);
    // One side is a thousand times the other, so scaling it down evenly leaves almost nothing of
    // the short side.
    const QImage strip = paintedScene('C', 10'000, 10);
    std::map<std::string, FeaturePrint> prints;
    for (const auto &[name, image] : std::vector<std::pair<std::string, QImage>>{
             {"black.png", black}, {"white.png", white}, {"flat.png", flat}, {"dot.png", dot},
             {"strip.png", strip}, {"transparent.png", transparent}}) {
        // This print is made from the file, while the one it is compared with below comes from
        // inline bytes under another ID and an empty title. Equal bytes show that neither the
        // route nor the labels enter the print.
        const std::optional<FeaturePrint> print = printOf(write(name, encoded(image, "png")));
        ASSERT_TRUE(print) << name;
        ASSERT_EQ(print->values.size(), FeaturePrintDescriptor::printLength) << name;
        // Comparisons with NaN are false, so a single such value could upset any ranking by
        // distance.
        for (const float value : print->values)
            ASSERT_TRUE(std::isfinite(value)) << name;
        // The same input twice gives the same bytes.
        EXPECT_EQ(encodeFeaturePrint(*print), encodeFeaturePrint(FeaturePrintDescriptor::compute(
                                                  *ThumbnailFeaturePrintGenerator::decodedPicture(
                                                      {Uuid::random(), {}, std::nullopt, encoded(image, "png")}))))
            << name;
        prints.emplace(name, *print);
    }
    // Both pictures are flat, so brightness alone has to keep them apart.
    EXPECT_GT(*featurePrintDistance(prints.at("black.png"), prints.at("white.png")), 0.3F);
    // A transparent picture is laid over mid grey, as flat as grey is.
    QImage grey(8, 8, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    // The sizes differ, 64 by 64 against 8 by 8, so this also shows that a flat picture's size
    // hardly matters.
    EXPECT_LT(*featurePrintDistance(prints.at("transparent.png"), FeaturePrintDescriptor::compute(grey)), 0.01F);
    // A null image still gives a print of full length; turning away what can't be decoded is left
    // to the generator, as the next test shows.
    EXPECT_EQ(FeaturePrintDescriptor::compute(QImage()).values.size(), FeaturePrintDescriptor::printLength);
}

TEST_F(FeaturePrintTest, WhatIsNoStillImageGivesNoPrint)
{
    // The clip's bytes begin with a zero, so their length, 4 + 8 = 12, is passed explicitly;
    // without it the array would end up empty there. The literal is split because the f would
    // otherwise be read as part of the hex escape.
    for (const auto &[name, bytes] : std::vector<std::pair<std::string, QByteArray>>{
             {"clip.mov", QByteArray("\0\0\0\x18" "ftypqt  ", 12) + QByteArray(200, 'x')},
             {"song.mp3", QByteArray("ID3\x04") + QByteArray(200, '\x01')},
             {"page.pdf", QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n")},
             {"broken.jpg", QByteArray("\xff\xd8\xff\xe0 not really")}})
        EXPECT_FALSE(printOf(write(name, bytes))) << name;
    // Inline bytes decode like files.
    EXPECT_TRUE(generator.featurePrint({Uuid::random(), {}, std::nullopt, encoded(paintedScene('B', 160, 120), "jpeg")}));
}

TEST_F(FeaturePrintTest, ScanWithOurPrints)
{
    const QImage a = paintedScene('A');
    // The target is also the last entry of the list, under the same ID, and the scan must not rank
    // it against itself.
    const BrowserItem target = itemOf("target.png", encoded(a, "png"));
    std::vector<BrowserItem> items{
        itemOf("city.png", encoded(paintedScene('B'), "png")),
        itemOf("reencoded.jpg", encoded(a, "jpeg", 60)),
        itemOf("stripes.png", encoded(paintedScene('C'), "png")),
        itemOf("half.png", encoded(a.scaled(800, 600), "png")),
        itemOf("clip.mov", QByteArray(300, 'm')),
        itemOf("song.mp3", QByteArray("ID3\x04") + QByteArray(300, '\x01')),
        itemOf("page.pdf", QByteArray("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n")),
        target,
    };
    std::int64_t lastDone = 0;
    std::int64_t lastTotal = 0;
    std::mutex progressMutex;
    VisualSimilarityScanControl control;
    control.progress = [&](std::int64_t done, std::int64_t total) {
        // The lock lets reports come from several threads, and the maximum keeps a late, lower
        // count from replacing a higher one.
        const std::lock_guard lock(progressMutex);
        lastDone = std::max(lastDone, done);
        lastTotal = total;
    };
    const VisualSimilarityScanResult first = VisualSimilarityScanner::scan(target, items, {}, std::nullopt, &generator, control);
    EXPECT_EQ(first.rankedItemIDs.size(), 4U);
    ASSERT_GE(first.rankedItemIDs.size(), 2U);
    const std::unordered_set<Uuid> nearest{first.rankedItemIDs[0], first.rankedItemIDs[1]};
    // Compared as a set, since either variant may come first.
    EXPECT_EQ(nearest, (std::unordered_set<Uuid>{items[1].id, items[3].id}));
    EXPECT_EQ(first.checkedCount, 4);
    EXPECT_EQ(first.skippedCount, 3);
    // Four candidates and the target itself each need a print: 4 + 1 = 5.
    EXPECT_EQ(first.generatedCount, 5);
    EXPECT_EQ(first.reusedCount, 0);
    EXPECT_EQ(first.recordsToCache.size(), 5U);
    EXPECT_FALSE(first.wasStopped);
    // Only five prints were made, so reaching eight means that skipped files count as done.
    EXPECT_EQ(lastDone, 8);
    EXPECT_EQ(lastTotal, 8);

    std::unordered_map<Uuid, VisualFeaturePrintCacheRecord> cache;
    for (const VisualFeaturePrintCacheRecord &record : first.recordsToCache)
        cache.emplace(record.itemID, record);
    const VisualSimilarityScanResult second = VisualSimilarityScanner::scan(target, items, cache, std::nullopt, &generator);
    EXPECT_EQ(second.generatedCount, 0);
    EXPECT_EQ(second.reusedCount, 5);
    EXPECT_EQ(second.rankedItemIDs, first.rankedItemIDs);
    EXPECT_EQ(second.distanceByItemID, first.distanceByItemID);

    // A changed file, a stored print of another length and a foreign archive are made again.
    std::ofstream(items[0].fileURL->toLocalFile().toStdString(), std::ios::binary | std::ios::app) << " ";
    // Well formed but only two values long, so it decodes yet can't be compared with a full print.
    cache.at(items[2].id).featureData = encodeFeaturePrint({{1.0F, 2.0F}});
    cache.at(items[3].id).featureData = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    const VisualSimilarityScanResult third = VisualSimilarityScanner::scan(target, items, cache, std::nullopt, &generator);
    // Items 0, 2 and 3 are remade; the target and item 1 keep their stored prints.
    EXPECT_EQ(third.generatedCount, 3);
    EXPECT_EQ(third.reusedCount, 2);
    EXPECT_EQ(third.rankedItemIDs, first.rankedItemIDs);

    // A stop during the scan ends it early; the prints made by then come back.
    struct StoppingGenerator : ThumbnailFeaturePrintGenerator {
        std::optional<FeaturePrint> featurePrint(const FeaturePrintInput &input) const override
        {
            // The count is atomic, so exactly one call sees 2. That call still returns its print,
            // which is why at least two records are expected.
            if (++calls == 2)
                stop.request_stop();
            return ThumbnailFeaturePrintGenerator::featurePrint(input);
        }
        // Mutable because the overridden method is const.
        mutable std::atomic<int> calls = 0;
        mutable std::stop_source stop;
    } stopping;
    control.stop = stopping.stop.get_token();
    std::vector<BrowserItem> many(items.begin(), items.begin() + 4);
    for (int copy = 0; copy < 40; ++copy)
        many.push_back(itemOf("copy" + std::to_string(copy) + ".png", encoded(paintedScene('C', 64, 48), "png")));
    const VisualSimilarityScanResult stopped =
        VisualSimilarityScanner::scan(target, many, {}, std::nullopt, &stopping, control);
    EXPECT_TRUE(stopped.wasStopped);
    EXPECT_GE(stopped.recordsToCache.size(), 2U);
    // A full run would make 45 prints, for 4 + 40 items and the target, which isn't in this list;
    // fewer shows that the scan ended early.
    EXPECT_LT(stopped.recordsToCache.size(), many.size() + 1);
    EXPECT_EQ(std::int64_t(stopped.recordsToCache.size()), stopped.generatedCount);
}

} // namespace
} // namespace pondlark
