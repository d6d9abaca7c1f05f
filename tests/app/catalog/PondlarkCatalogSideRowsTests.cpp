// The side rows of a package: a package never saved reads as empty and takes no writes, saves and
// reads round-trip, and clearing the semantic rows counts them and leaves the feature prints.
#include "catalog/PondlarkCatalogStore.h"

#include "app/catalog/CatalogPackageFixture.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

QUrl urlOf(const std::filesystem::path &path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

const Uuid first = Uuid::random();
const Uuid second = Uuid::random();

VisualFeaturePrintCacheRecord print(const Uuid &item, std::int64_t revision)
{
    return {item, "fingerprint", revision, {1, 2, 3}, 1700000000.5};
}

TEST(PondlarkCatalogSideRows, PackageWithoutDatabaseReadsEmptyAndIsNotCreated)
{
    testing::TemporaryDirectory folder;
    const auto package = folder / "Unsaved.plk";
    std::filesystem::create_directories(package);
    const QUrl url = urlOf(package);

    PondlarkCatalogStore::saveVisualFeaturePrints({print(first, 1)}, url);
    PondlarkCatalogStore::saveSemanticEmbeddings({{first, "m", 1, {0, 0}, "fp", 1}}, url);
    PondlarkCatalogStore::saveSemanticLabels({{first, "dog", 0.5, 1, "fp", 1}}, url);
    EXPECT_TRUE(PondlarkCatalogStore::readVisualFeaturePrints({first}, url).empty());
    EXPECT_TRUE(PondlarkCatalogStore::readSemanticEmbeddings("m", url).empty());
    EXPECT_TRUE(PondlarkCatalogStore::readSemanticEmbeddingSignatures("m", url).empty());
    EXPECT_TRUE(PondlarkCatalogStore::readSemanticLabels({first}, url).empty());
    EXPECT_EQ(PondlarkCatalogStore::deleteSemanticData(url), (std::pair<std::int64_t, std::int64_t>(0, 0)));
    EXPECT_TRUE(std::filesystem::is_empty(package));
}

TEST(PondlarkCatalogSideRows, RowsRoundTripAndClearingLeavesFeaturePrints)
{
    testing::TemporaryDirectory folder;
    const auto package = folder / "Trip.plk";
    testing::writePackage(package, CatalogDocument{});
    const QUrl url = urlOf(package);

    PondlarkCatalogStore::saveVisualFeaturePrints({print(first, 1), print(second, 1)}, url);
    PondlarkCatalogStore::saveVisualFeaturePrints({print(first, 2)}, url);
    const CatalogSemanticEmbedding embedding{first, "m", 1, {9, 9}, "fp", 5};
    PondlarkCatalogStore::saveSemanticEmbeddings({embedding}, url);
    const CatalogSemanticLabel dog{first, "dog", 0.75, 2, "fp", 6};
    const CatalogSemanticLabel cat{second, "cat", 0.5, 2, "fp", 6};
    PondlarkCatalogStore::saveSemanticLabels({dog, cat}, url);

    const auto prints = PondlarkCatalogStore::readVisualFeaturePrints({first, second, Uuid::random()}, url);
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints.at(first), print(first, 2));
    EXPECT_EQ(PondlarkCatalogStore::readSemanticEmbeddings("m", url).at(first), embedding);
    EXPECT_EQ(PondlarkCatalogStore::readSemanticEmbeddingSignatures("m", url).at(first),
              (CatalogSemanticEmbeddingSignature{"fp", 1}));
    EXPECT_TRUE(PondlarkCatalogStore::readSemanticEmbeddings("other", url).empty());
    const auto labels = PondlarkCatalogStore::readSemanticLabels({first}, url);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels.at(first), std::vector<CatalogSemanticLabel>{dog});

    EXPECT_EQ(PondlarkCatalogStore::deleteSemanticData(url), (std::pair<std::int64_t, std::int64_t>(1, 2)));
    EXPECT_TRUE(PondlarkCatalogStore::readSemanticEmbeddings("m", url).empty());
    EXPECT_TRUE(PondlarkCatalogStore::readSemanticLabels({first, second}, url).empty());
    EXPECT_EQ(PondlarkCatalogStore::readVisualFeaturePrints({first, second}, url).size(), 2u);
}

TEST(PondlarkCatalogSideRows, EmptyRequestsDoNotTouchTheDatabase)
{
    testing::TemporaryDirectory folder;
    const auto package = folder / "Damaged.plk";
    testing::writeFile(package / "catalog.sqlite", 64);
    const QUrl url = urlOf(package);
    EXPECT_NO_THROW(PondlarkCatalogStore::saveVisualFeaturePrints({}, url));
    EXPECT_NO_THROW(PondlarkCatalogStore::saveSemanticEmbeddings({}, url));
    EXPECT_NO_THROW(PondlarkCatalogStore::saveSemanticLabels({}, url));
    EXPECT_TRUE(PondlarkCatalogStore::readVisualFeaturePrints({}, url).empty());
    EXPECT_TRUE(PondlarkCatalogStore::readSemanticLabels({}, url).empty());
    // What does reach the damaged file fails loudly.
    EXPECT_ANY_THROW(PondlarkCatalogStore::readSemanticEmbeddings("m", url));
    EXPECT_ANY_THROW(PondlarkCatalogStore::saveVisualFeaturePrints({print(first, 1)}, url));
}

} // namespace
} // namespace pondlark
