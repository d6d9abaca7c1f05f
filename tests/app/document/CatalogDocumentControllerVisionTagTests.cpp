// The window's semantic passes end to end over tiny random-weight towers on a real package: Build
// Semantic Index embeds and then reuses every row, the Vision-tag pass that follows classifies
// from the stored vectors without the image tower, the model's calibration and the floor decide
// which labels are kept, and without installed towers every item is skipped.
#include "DocumentControllerWindow.h"
#include "app/catalog/CatalogPackageFixture.h"
#include "support/TemporaryDirectory.h"
#include "support/TinySemanticTowers.h"
#include "support/WaitUntil.h"

#include "browser/BrowserSemanticRanks.h"
#include "platform/BundleResources.h"
#include "search/PackageSideRows.h"
#include "search/SemanticLabelClassifier.h"

#include <QTemporaryDir>

#include <atomic>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::ControllerWindow;
using testing::settleBackgroundWork;
using testing::waitUntil;

// Ten labels, more than the eight an item may keep, so the limit on labels per item really cuts
// the list.
constexpr const char *vocabularyFile =
    "# test concepts\nbeach\ndog\ncat\nsnow\nmountain\ncity\ncar\nfood\nflower\nsky\n";

// The picture exists only as thumbnail bytes inside the item, so the passes need no original file
// on disk.
BrowserItem pictureItem(QColor left, QColor right)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.thumbnailData = testing::twoColourPNG(left, right);
    return item;
}

class CatalogDocumentControllerVisionTagTests : public ::testing::Test {
protected:
    // The package is written without items and the three pictures are set on the session alone.
    // The saved URL ties the session to that package, which the passes started without a URL
    // argument depend on.
    void SetUp() override
    {
        testing::writePackage(package, CatalogDocument{});
        window.session().setItems({pictureItem(Qt::red, Qt::blue), pictureItem(Qt::green, Qt::white),
                                   pictureItem(Qt::black, Qt::yellow)});
        window.session().setSavedCatalogURL(url);
    }
    // The services capture the fixture, and the towers are declared after the window and so
    // destroyed before it. Background work must therefore have ended before any member goes away.
    void TearDown() override { settleBackgroundWork(); }

    // The towers as the window's passes, prompts cached under a key of this test's own.
    void useTowers(std::optional<std::pair<float, float>> calibration)
    {
        towers = testing::TinySemanticTowers::make(calibration);
        SemanticIndexPasses::PassServices services;
        services.store = SemanticIndexPasses::PassStore::package();
        services.encoderInstalled = [] { return true; };
        // The same counter goes to this encoder and to the classifier's, so it adds up the image
        // runs of both passes.
        services.loadEncoder = [this] { return towers->encode(encodes); };
        // The towers have random weights, so prompt vectors cached by another test would not fit
        // them. A new key for each call prevents such a hit.
        const QString modelKey = QString::fromStdString(Uuid::random().uuidString());
        services.loadClassifier =
            [this, modelKey](std::shared_ptr<const SemanticLabelClassifier::StoredImageVectors> stored) {
                return SemanticLabelClassifier::fromTowers(
                    towers->encode(encodes), [this] { return towers->text; }, modelKey, vocabularyFile,
                    std::move(stored));
            };
        window.controller.semantic().setSemanticPassServices(services);
    }
    // Waits for the text and for both builds to stop, so a caller can start the next build without
    // meeting one still running. The tests alternate between the prefixes, so a text left by the
    // previous pass cannot satisfy the wait.
    bool statusStarts(const QString &text)
    {
        return waitUntil([&] {
            return window.status.statusText().startsWith(text) &&
                   !window.controller.semantic().semanticEmbeddingBuild().isRunning() &&
                   !window.controller.semantic().semanticIndexBuild().isRunning();
        });
    }
    std::vector<Uuid> itemIDs()
    {
        std::vector<Uuid> ids;
        for (const BrowserItem &item : window.session().items())
            ids.push_back(item.id);
        return ids;
    }

    // The next two members are initialised from this one in order of declaration, so the order of
    // the three matters.
    testing::TemporaryDirectory folder;
    std::filesystem::path package = folder / "Pictures.plk";
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(package.string()));
    ControllerWindow window;
    std::unique_ptr<testing::TinySemanticTowers> towers;
    std::shared_ptr<std::atomic<int>> encodes = std::make_shared<std::atomic<int>>(0);
};

TEST_F(CatalogDocumentControllerVisionTagTests, EmbeddingThenTaggingFromTheStoredVectorsThenReusingBoth)
{
    // Scale e^0 and bias 0 put every confidence near one half, above the floor: eight labels each.
    useTowers(std::pair{0.0f, 0.0f});
    // One call runs both passes. Waiting for the Vision-tag text is enough, because that pass
    // follows the embedding pass.
    window.controller.semantic().scheduleIndexing(window.session().items(), url,
                                       SemanticIndexPasses::BuildReason::manual, true);
    ASSERT_TRUE(statusStarts(QStringLiteral("Vision tags: ")));
    EXPECT_TRUE(window.status.statusText().startsWith(
        QStringLiteral("Vision tags: 3 tagged, 0 reused, 0 skipped in ")))
        << window.status.statusText().toStdString();
    // The label pass ran no image through the tower: it read the embedding pass's rows.
    EXPECT_EQ(*encodes, 3);
    EXPECT_EQ(PackageSideRows::readSemanticEmbeddingSignatures(SemanticImageIndexer::modelID, url).size(),
              3u);

    const auto stored = PackageSideRows::readSemanticLabels(itemIDs(), url);
    const std::vector<std::string> vocabulary = SemanticLabelClassifier::parseVocabulary(vocabularyFile);
    ASSERT_EQ(stored.size(), 3u);
    for (const auto &entry : stored) {
        // The count must be exactly the maximum: with all ten labels above the floor, only the
        // limit reduces them to eight.
        ASSERT_EQ(entry.second.size(), SemanticLabelScanner::maximumLabelsPerItem);
        for (const CatalogSemanticLabel &label : entry.second) {
            EXPECT_NE(std::find(vocabulary.begin(), vocabulary.end(), label.label), vocabulary.end())
                << label.label;
            EXPECT_GT(label.confidence, 0.3);
            EXPECT_LT(label.confidence, 0.75);
        }
        // The browser's cached labels must match the stored rows as well, so the window has taken
        // them over without reopening the package.
        EXPECT_EQ(window.browser.semanticRanks().cachedSemanticLabelsByItemID().at(entry.first).size(),
                  qsizetype(SemanticLabelScanner::maximumLabelsPerItem));
    }

    // Nothing changed: a second build of each reuses every row and runs no tower.
    const std::optional<CatalogFileStamp> before = CatalogFileStamp::ofDatabase(package);
    window.controller.semantic().buildSemanticIndex();
    ASSERT_TRUE(statusStarts(QStringLiteral("Semantic embeddings: ")));
    EXPECT_TRUE(window.status.statusText().startsWith(
        QStringLiteral("Semantic embeddings: 0 indexed, 3 reused, 0 skipped")))
        << window.status.statusText().toStdString();
    window.controller.semantic().buildVisionTags();
    ASSERT_TRUE(statusStarts(QStringLiteral("Vision tags: ")));
    EXPECT_TRUE(
        window.status.statusText().startsWith(QStringLiteral("Vision tags: 0 tagged, 3 reused, 0 skipped")))
        << window.status.statusText().toStdString();
    EXPECT_EQ(*encodes, 3);
    // An unchanged database stamp shows that reuse wrote nothing, which the status counts alone
    // could not prove.
    EXPECT_EQ(CatalogFileStamp::ofDatabase(package), before);
}

// No embedding pass has run, so the classifier finds no stored vectors and encodes the three
// pictures itself.
TEST_F(CatalogDocumentControllerVisionTagTests, WithoutStoredVectorsTheTowerRunsAndTheFloorKeepsNothing)
{
    // A bias of -10 puts every confidence far below 0.3: each item is classified and keeps no label.
    useTowers(std::pair{0.0f, -10.0f});
    window.controller.semantic().buildVisionTags();
    ASSERT_TRUE(statusStarts(QStringLiteral("Vision tags: ")));
    EXPECT_TRUE(
        window.status.statusText().startsWith(QStringLiteral("Vision tags: 3 tagged, 0 reused, 0 skipped")))
        << window.status.statusText().toStdString();
    EXPECT_EQ(*encodes, 3);
    // An item counts as tagged once it has been classified, even when no label passes the floor.
    // The status therefore says 3 while no labels are stored.
    EXPECT_TRUE(PackageSideRows::readSemanticLabels(itemIDs(), url).empty());
}

TEST_F(CatalogDocumentControllerVisionTagTests, WithoutInstalledTowersEveryItemIsSkippedAndTheWindowSaysSo)
{
    QTemporaryDir empty;
    // The standard services used below look for the towers in the bundle folders, so an empty
    // folder makes them appear not installed. The setting is static and outlives this fixture,
    // which is why the last line resets it.
    BundleResources::setSearchFoldersForTesting({empty.path()});
    window.controller.semantic().setSemanticPassServices(SemanticIndexPasses::PassServices::standard());
    window.controller.semantic().buildVisionTags();
    ASSERT_TRUE(statusStarts(QStringLiteral("Vision tags: ")));
    EXPECT_TRUE(
        window.status.statusText().startsWith(QStringLiteral("Vision tags: 0 tagged, 0 reused, 3 skipped")))
        << window.status.statusText().toStdString();
    window.controller.semantic().buildSemanticIndex();
    // This prefix differs from the "Semantic embeddings: " of a finished pass, so the wait ends
    // only on the message about the absent model.
    ASSERT_TRUE(statusStarts(QStringLiteral("Semantic embedding model")));
    EXPECT_EQ(window.status.statusText(),
              QStringLiteral("Semantic embedding model is not bundled; skipping embedding index"));
    BundleResources::setSearchFoldersForTesting({});
}

} // namespace
} // namespace pondlark
