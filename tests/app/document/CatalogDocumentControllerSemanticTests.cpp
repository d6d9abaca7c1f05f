// The window's semantic passes on a real package with a stand-in image tower and classifier: a
// build that embeds and one that reuses, the refusals, the missing model, a pass replaced by
// another, automatic passes, Vision tags that replace old rows, and clearing with and without a
// rebuild, including a clear whose catalog was replaced meanwhile.
#include "DocumentControllerWindow.h"
#include "app/catalog/CatalogPackageFixture.h"
#include "support/Gate.h"
#include "support/LogTail.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include "browser/BrowserSemanticRanks.h"
#include "search/PackageSideRows.h"

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::ControllerWindow;
using testing::settleBackgroundWork;
using testing::waitUntil;
using Observations = std::vector<std::pair<std::string, double>>;

// The bytes are plain markers and not an image. The fixture's encoder ignores them, and its
// classifier uses them as a lookup key.
BrowserItem itemWithBytes(const QByteArray &bytes)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.thumbnailData = bytes;
    return item;
}

class CatalogDocumentControllerSemanticTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The package must exist before the passes run, because they store their rows in its
        // database. It is written with an empty document: the two items live only in the session.
        testing::writePackage(package, CatalogDocument{});
        window.session().setItems({itemWithBytes("a"), itemWithBytes("b")});
        window.session().setSavedCatalogURL(url);
        // The presenter counts its calls and never answers, so a command that asks for a package
        // stays at the panel and no save begins.
        window.controller.saving().setSavePanelPresenter(
            [this](QWidget *, const QString &, std::function<void(std::optional<QUrl>)>) { ++savePanels; });
        window.controller.semantic().setSemanticPassServices(services());
    }
    void TearDown() override
    {
        // A test that ends early on a failed ASSERT may leave encoders waiting at a closed gate.
        // Opening it first lets them finish, so that settling does not wait for blocked work.
        gate->open();
        settleBackgroundWork();
    }

    SemanticIndexPasses::PassServices services()
    {
        SemanticIndexPasses::PassServices out;
        out.store = SemanticIndexPasses::PassStore::package();
        // The flag is read through the fixture at each call, so a test can change modelInstalled
        // after SetUp. The gate, counter and labels are instead captured as shared pointers when
        // services() runs, so replacing one of those takes effect only after the services are set
        // again.
        out.encoderInstalled = [this] { return modelInstalled; };
        out.loadEncoder = [this, gate = gate, encodes = encodes]() -> SemanticImageIndexer::Encode {
            // An empty function stands for a model that could not be loaded.
            if (!modelInstalled)
                return {};
            return [gate, encodes](const SemanticImageIndexer::EmbeddingInput &) {
                // Each encode waits before it counts, so a closed gate holds a pass in the middle
                // of its work and encodes counts only the calls that got through. All vectors are
                // equal, because the tests look at row counts and not at similarity.
                gate->wait();
                ++*encodes;
                return std::vector<float>(SemanticImageIndexer::dims, 1.0f);
            };
        };
        out.loadClassifier = [labels = labels](auto) -> SemanticLabelScanner::Classify {
            return [labels](const SemanticLabelScanner::LabelInput &input) {
                // The lock covers calls from several threads. It is needed even for lookups,
                // because operator[] inserts an entry for unknown bytes.
                const std::lock_guard lock(labels->mutex);
                // Bytes without an entry yield an empty list, which is how a test gets an image
                // that classifies to nothing.
                return labels->byData[*input.data];
            };
        };
        return out;
    }

    bool settled()
    {
        // Waits until neither the embedding build nor the Vision tag build shows as running in the
        // window. A replaced pass is no longer seen here, so its end has to be awaited in another
        // way.
        return waitUntil([&] {
            return !window.controller.semantic().semanticEmbeddingBuild().isRunning() &&
                   !window.controller.semantic().semanticIndexBuild().isRunning();
        });
    }
    std::size_t storedEmbeddings()
    {
        // Reads the rows back from the package instead of asking the window, so the count is what
        // was really stored for this model.
        return PackageSideRows::readSemanticEmbeddingSignatures(SemanticImageIndexer::modelID, url).size();
    }
    std::vector<Uuid> itemIDs()
    {
        std::vector<Uuid> ids;
        for (const BrowserItem &item : window.session().items())
            ids.push_back(item.id);
        return ids;
    }

    struct Labels {
        std::mutex mutex;
        // Item "a" gets one label and item "b" two, so two tagged items make three stored rows.
        std::map<QByteArray, Observations> byData{{"a", {{"dog", 0.9}}}, {"b", {{"beach", 0.8}, {"sky", 0.4}}}};
    };
    testing::TemporaryDirectory folder;
    // The quotes in the name test the escaping in the log lines. The member order matters too:
    // package is built from folder, and url from package.
    std::filesystem::path package = folder / "Trip \"one\".plk";
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(package.string()));
    ControllerWindow window;
    bool modelInstalled = true;
    int savePanels = 0;
    // The gate starts open, so passes run straight through unless a test puts a closed one in its
    // place.
    std::shared_ptr<testing::Gate> gate = [] {
        auto open = std::make_shared<testing::Gate>();
        open->open();
        return open;
    }();
    std::shared_ptr<std::atomic<int>> encodes = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<Labels> labels = std::make_shared<Labels>();
};

TEST_F(CatalogDocumentControllerSemanticTests, BuildEmbedsLogsItsLinesAndASecondBuildReusesEveryRow)
{
    const testing::LogTail log;
    window.controller.semantic().buildSemanticIndex();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(window.status.statusText().startsWith(QStringLiteral("Semantic embeddings: 2 indexed, 0 reused, 0 skipped in ")))
        << window.status.statusText().toStdString();
    EXPECT_EQ(storedEmbeddings(), 2u);
    const QStringList starts = log.matching(QStringLiteral("START embeddings"));
    ASSERT_EQ(starts.size(), 1);
    // The quotes of the package name are escaped, so the line keeps its shape.
    EXPECT_TRUE(starts[0].contains(QStringLiteral("START embeddings catalog=\"Trip \\\"one\\\".plk\" items=2 workers=")))
        << starts[0].toStdString();
    const QStringList ends = log.matching(QStringLiteral("END   embeddings"));
    ASSERT_EQ(ends.size(), 1);
    EXPECT_TRUE(ends[0].contains(QStringLiteral("s items=2 workers=")));
    EXPECT_TRUE(ends[0].endsWith(QStringLiteral(" indexed=2 reused=0 skipped=0 cancelled=false")))
        << ends[0].toStdString();
    EXPECT_FALSE(window.controller.semantic().semanticIndexBuild().isRunning());

    *encodes = 0;
    window.controller.semantic().buildSemanticIndex();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(window.status.statusText().startsWith(QStringLiteral("Semantic embeddings: 0 indexed, 2 reused, 0 skipped")));
    // The counter was reset before the second build, so zero means that the stored rows were
    // reused without encoding either item again.
    EXPECT_EQ(*encodes, 0);
}

TEST_F(CatalogDocumentControllerSemanticTests, CommandsRefuseWithoutItemsOrPackage)
{
    // A JSON file counts as saved but is not a package, so both commands must still refuse.
    window.session().setSavedCatalogURL(QUrl::fromLocalFile(QString::fromStdString((folder / "old.json").string())));
    window.controller.semantic().buildSemanticIndex();
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Save the catalog as a package before building the semantic index"));
    window.controller.semantic().buildVisionTags();
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Save the catalog as a package before building Vision tags"));
    // Each of the two refusals also opened the save panel once, offering a way to get the package
    // it asks for.
    EXPECT_EQ(savePanels, 2);
    window.session().setItems({});
    window.controller.semantic().buildSemanticIndex();
    // The saved URL is still the JSON file, so this text shows that missing items are reported
    // before a missing package.
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Open or import media before building the semantic index"));
    window.controller.semantic().buildVisionTags();
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Open or import media before building Vision tags"));
    EXPECT_FALSE(window.controller.semantic().semanticEmbeddingBuild().isRunning());
}

TEST_F(CatalogDocumentControllerSemanticTests, MissingModelIsNamedAndNoVisionTagPassFollows)
{
    modelInstalled = false;
    // The last argument asks for a Vision tag pass after the embeddings, and the missing model
    // must prevent that one as well.
    window.controller.semantic().scheduleIndexing(window.session().items(), url,
                                                  SemanticIndexPasses::BuildReason::manual, true);
    ASSERT_TRUE(settled());
    // Settling once more gives a follow-up pass that was queued by mistake the time to start and
    // change the status.
    settleBackgroundWork();
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Semantic embedding model is not bundled; skipping embedding index"));
    EXPECT_FALSE(window.controller.semantic().semanticIndexBuild().isRunning());
    EXPECT_EQ(storedEmbeddings(), 0u);
}

TEST_F(CatalogDocumentControllerSemanticTests, ASecondPassCancelsTheFirstWhichStillLogsItsEnd)
{
    const testing::LogTail log;
    // A new gate is closed. The services must be set again afterwards, because the earlier ones
    // hold the old, open gate.
    gate = std::make_shared<testing::Gate>();
    window.controller.semantic().setSemanticPassServices(services());
    window.controller.semantic().buildSemanticIndex();
    const std::optional<Uuid> first = window.controller.semantic().semanticEmbeddingBuild().buildID;
    // The first pass must have logged its START before it is replaced. Otherwise it might be
    // cancelled before it began, and the test would not cover a pass stopped midway.
    ASSERT_TRUE(waitUntil([&] { return !log.matching(QStringLiteral("START embeddings")).isEmpty(); }));
    window.controller.semantic().buildSemanticIndex();
    // The new build takes over the window's state at once, while the first pass is still held at
    // the gate.
    EXPECT_NE(window.controller.semantic().semanticEmbeddingBuild().buildID, first);
    gate->open();
    ASSERT_TRUE(settled());
    // The replaced pass no longer shows in the window, so its end is waited for in the log.
    ASSERT_TRUE(waitUntil([&] { return log.matching(QStringLiteral("END   embeddings")).size() == 2; }));
    const QStringList ends = log.matching(QStringLiteral("END   embeddings"));
    // Two END lines with exactly one marked as cancelled mean that the replaced pass logged its
    // end and the second one ran to completion.
    EXPECT_EQ(ends.filter(QStringLiteral("cancelled=true")).size(), 1);
    EXPECT_TRUE(window.status.statusText().startsWith(QStringLiteral("Semantic embeddings: ")));
}

TEST_F(CatalogDocumentControllerSemanticTests, AutomaticPassesOnlyContinueAnExistingIndex)
{
    const testing::LogTail log;
    window.status.setStatusText(QStringLiteral("before"));
    window.controller.semantic().scheduleIndexing(window.session().items(), url,
                                                  SemanticIndexPasses::BuildReason::open, false);
    ASSERT_TRUE(settled());
    // The package has no embeddings yet, so a pass with the reason "open" does nothing: no log
    // line and no status text.
    EXPECT_TRUE(log.matching(QStringLiteral("START embeddings")).isEmpty());
    EXPECT_EQ(window.status.statusText(), QStringLiteral("before"));

    // With one item indexed, an open embeds only the other.
    window.controller.semantic().scheduleIndexing({window.session().items()[0]}, url,
                                                  SemanticIndexPasses::BuildReason::manual, false);
    ASSERT_TRUE(settled());
    *encodes = 0;
    window.controller.semantic().scheduleIndexing(window.session().items(), url,
                                                  SemanticIndexPasses::BuildReason::open, false);
    ASSERT_TRUE(settled());
    // The manual pass stored a row for the first item only. Of the two items given to the open
    // pass, one is reused and one is encoded.
    EXPECT_EQ(*encodes, 1);
    EXPECT_EQ(storedEmbeddings(), 2u);
}

TEST_F(CatalogDocumentControllerSemanticTests, VisionTagsAreStoredMergedAndReplacedWhenAnItemLosesThem)
{
    window.controller.semantic().buildVisionTags();
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Building Vision tags for 2 items..."));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(window.status.statusText().startsWith(QStringLiteral("Vision tags: 2 tagged, 0 reused, 0 skipped in ")));
    const BrowserItem dog = window.session().items()[0];
    EXPECT_EQ(window.browser.semanticRanks().cachedSemanticLabelsByItemID().at(dog.id), QStringList{QStringLiteral("dog")});
    // The result is keyed by item, so its size is 2 although three label rows are stored.
    EXPECT_EQ(PackageSideRows::readSemanticLabels(itemIDs(), url).size(), 2u);

    // The first item's image changes and classifies to nothing: its old row goes, and stays gone.
    BrowserItem changed = dog;
    // The id stays the same while the bytes change to "a2", which the classifier does not know.
    // The stored row no longer fits the image and the new result is empty.
    changed.thumbnailData = QByteArray("a2");
    window.session().setItems({changed, window.session().items()[1]});
    window.controller.semantic().buildVisionTags();
    ASSERT_TRUE(settled());
    // The changed item counts as tagged because it was classified again, even though it got no
    // label. The unchanged one is reused.
    EXPECT_TRUE(window.status.statusText().startsWith(QStringLiteral("Vision tags: 1 tagged, 1 reused, 0 skipped")));
    const auto stored = PackageSideRows::readSemanticLabels(itemIDs(), url);
    EXPECT_FALSE(stored.contains(dog.id));
    EXPECT_EQ(stored.size(), 1u);
}

TEST_F(CatalogDocumentControllerSemanticTests, ClearCountsItsRowsAndRebuildRunsBothPasses)
{
    window.controller.semantic().buildSemanticIndex();
    ASSERT_TRUE(settled());
    window.controller.semantic().buildVisionTags();
    ASSERT_TRUE(settled());

    window.controller.semantic().clearSemanticIndexes(url, false);
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Clearing semantic indexes..."));
    // The running text starts with "Clearing", which does not match the prefix "Cleared", so the
    // wait ends only at the final message.
    ASSERT_TRUE(waitUntil([&] { return window.status.statusText().startsWith(QStringLiteral("Cleared")); }));
    // The three rows are dog for the first item, and beach and sky for the second.
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Cleared 2 embeddings and 3 Vision tag rows"));
    EXPECT_TRUE(window.browser.semanticRanks().cachedSemanticLabelsByItemID().empty());
    EXPECT_EQ(storedEmbeddings(), 0u);

    window.controller.semantic().clearSemanticIndexes(url, true);
    // The Vision tag text comes last in the rebuild, so waiting for it also covers the embeddings.
    // Both indexes were empty before, so 2 tagged means that they were built anew.
    ASSERT_TRUE(waitUntil([&] { return window.status.statusText().startsWith(QStringLiteral("Vision tags: 2 tagged")); }));
    EXPECT_EQ(storedEmbeddings(), 2u);
    EXPECT_EQ(PackageSideRows::readSemanticLabels(itemIDs(), url).size(), 2u);
}

TEST_F(CatalogDocumentControllerSemanticTests, ClearWithoutDatabaseCountsNothingAndAReplacedCatalogIsLeftAlone)
{
    // Without a database file there is nothing to delete, and the clear must report zeros instead
    // of a failure.
    std::filesystem::remove(CatalogPaths::databaseURL(package));
    window.controller.semantic().clearSemanticIndexes(url, false);
    ASSERT_TRUE(waitUntil([&] { return window.status.statusText().startsWith(QStringLiteral("Cleared")); }));
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Cleared 0 embeddings and 0 Vision tag rows"));

    window.controller.semantic().clearSemanticIndexes(url, true);
    // The session is replaced right after the clear is requested, before its result can be
    // delivered. The result and the rebuild it would start belong to a catalog the window no
    // longer shows.
    window.controller.installSession(std::make_shared<CatalogDocumentSession>());
    // The marker is set after the switch, so a late message from the old clear would overwrite it
    // and be noticed.
    window.status.setStatusText(QStringLiteral("another catalog"));
    settleBackgroundWork();
    EXPECT_EQ(window.status.statusText(), QStringLiteral("another catalog"));
    EXPECT_FALSE(window.controller.semantic().semanticEmbeddingBuild().isRunning());
}

} // namespace
} // namespace pondlark
