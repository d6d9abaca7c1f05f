// The side rows of a package: a package never saved reads as empty and takes no writes, saves and
// reads round-trip, and clearing the semantic rows counts them and leaves the feature prints.
#include "catalog/PondlarkCatalogStore.h"
#include "search/PackageSideRows.h"

#include "app/catalog/CatalogPackageFixture.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Rows are saved into a package and read back by its URL alone, so what one call leaves for the
// next lies on disk. Feature prints and labels are asked for by item ID, embeddings by model name.
// The package must have its database before rows can be kept, which is why most tests call
// writePackage first.
QUrl urlOf(const std::filesystem::path &path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

// The tests share these IDs; their rows never meet because each test has its own temporary
// package.
const Uuid first = Uuid::random();
const Uuid second = Uuid::random();

// Two prints of one item differ only in revision, so comparing whole records tells which save was
// kept.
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

    // Each save answers that nothing was kept.
    EXPECT_FALSE(PackageSideRows::saveVisualFeaturePrints({print(first, 1)}, url));
    EXPECT_FALSE(PackageSideRows::saveSemanticEmbeddings({{first, "m", 1, {0, 0}, "fp", 1}}, url));
    EXPECT_FALSE(PackageSideRows::saveSemanticLabels({{first, "dog", 0.5, 1, "fp", 1}}, url));
    EXPECT_FALSE(PackageSideRows::replaceSemanticLabels({first}, {}, url));
    EXPECT_TRUE(PackageSideRows::readVisualFeaturePrints({first}, url).empty());
    EXPECT_TRUE(PackageSideRows::readSemanticEmbeddings("m", url).empty());
    EXPECT_TRUE(PackageSideRows::readSemanticEmbeddingSignatures("m", url).empty());
    EXPECT_TRUE(PackageSideRows::readSemanticLabels({first}, url).empty());
    // The pair gives the embeddings removed, then the labels.
    EXPECT_EQ(PackageSideRows::deleteSemanticData(url), (std::pair<std::int64_t, std::int64_t>(0, 0)));
    // This covers the reads too: SQLite opened in its default way would create the missing file.
    EXPECT_TRUE(std::filesystem::is_empty(package));
}

TEST(PondlarkCatalogSideRows, ReplacingLabelsRemovesEveryOldRowOfTheGivenItems)
{
    testing::TemporaryDirectory folder;
    const auto package = folder / "Labels.plk";
    // The document has no items, yet the saves below succeed: rows are taken for IDs the catalog
    // does not list.
    testing::writePackage(package, CatalogDocument{});
    const QUrl url = urlOf(package);
    EXPECT_TRUE(PackageSideRows::saveSemanticLabels(
        {{first, "dog", 0.7, 1, "fp", 1}, {first, "sky", 0.4, 1, "fp", 1}, {second, "cat", 0.5, 1, "fp", 1}}, url));
    const CatalogSemanticLabel beach{first, "beach", 0.6, 1, "fp2", 2};
    // Both old rows of first go, "dog" and "sky", although the new label matches neither. The
    // "cat" row stays because second is not among the given items.
    EXPECT_TRUE(PackageSideRows::replaceSemanticLabels({first}, {beach}, url));
    auto labels = PackageSideRows::readSemanticLabels({first, second}, url);
    EXPECT_EQ(labels.at(first), std::vector<CatalogSemanticLabel>{beach});
    EXPECT_EQ(labels.at(second).size(), 1u);
    // An item given without rows keeps none.
    EXPECT_TRUE(PackageSideRows::replaceSemanticLabels({second}, {}, url));
    labels = PackageSideRows::readSemanticLabels({first, second}, url);
    // An item without labels is absent from the result, not present with an empty list.
    EXPECT_FALSE(labels.contains(second));
}

TEST(PondlarkCatalogSideRows, RowsRoundTripAndClearingLeavesFeaturePrints)
{
    testing::TemporaryDirectory folder;
    const auto package = folder / "Trip.plk";
    testing::writePackage(package, CatalogDocument{});
    const QUrl url = urlOf(package);

    PackageSideRows::saveVisualFeaturePrints({print(first, 1), print(second, 1)}, url);
    // The second save takes the place of revision 1 for this item and leaves the other item's
    // print alone.
    PackageSideRows::saveVisualFeaturePrints({print(first, 2)}, url);
    const CatalogSemanticEmbedding embedding{first, "m", 1, {9, 9}, "fp", 5};
    PackageSideRows::saveSemanticEmbeddings({embedding}, url);
    const CatalogSemanticLabel dog{first, "dog", 0.75, 2, "fp", 6};
    const CatalogSemanticLabel cat{second, "cat", 0.5, 2, "fp", 6};
    PackageSideRows::saveSemanticLabels({dog, cat}, url);

    // Three IDs are asked for and two entries come back; the unknown ID gets none.
    const auto prints = PackageSideRows::readVisualFeaturePrints({first, second, Uuid::random()}, url);
    ASSERT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints.at(first), print(first, 2));
    EXPECT_EQ(PackageSideRows::readSemanticEmbeddings("m", url).at(first), embedding);
    // The signature repeats the embedding's "fp" and its 1, without the vector or the closing 5.
    EXPECT_EQ(PackageSideRows::readSemanticEmbeddingSignatures("m", url).at(first),
              (CatalogSemanticEmbeddingSignature{"fp", 1}));
    // Embeddings are kept apart by model, so another name finds nothing.
    EXPECT_TRUE(PackageSideRows::readSemanticEmbeddings("other", url).empty());
    // Only the IDs asked for are answered, so the "cat" row of second is left out.
    const auto labels = PackageSideRows::readSemanticLabels({first}, url);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels.at(first), std::vector<CatalogSemanticLabel>{dog});

    // One embedding and two labels were saved above, hence 1 and 2.
    EXPECT_EQ(PackageSideRows::deleteSemanticData(url), (std::pair<std::int64_t, std::int64_t>(1, 2)));
    EXPECT_TRUE(PackageSideRows::readSemanticEmbeddings("m", url).empty());
    EXPECT_TRUE(PackageSideRows::readSemanticLabels({first, second}, url).empty());
    EXPECT_EQ(PackageSideRows::readVisualFeaturePrints({first, second}, url).size(), 2u);
}

TEST(PondlarkCatalogSideRows, EmptyRequestsDoNotTouchTheDatabase)
{
    testing::TemporaryDirectory folder;
    const auto package = folder / "Damaged.plk";
    // An SQLite database starts with a header of 100 bytes, so a file of 64 cannot be one, and a
    // call that opens it must fail.
    testing::writeFile(package / "catalog.sqlite", 64);
    const QUrl url = urlOf(package);
    // With nothing to save or look up, the calls have to return before they open the file. Reading
    // embeddings is not among them: it takes a model name, not a list that could be empty.
    EXPECT_NO_THROW(PackageSideRows::saveVisualFeaturePrints({}, url));
    EXPECT_NO_THROW(PackageSideRows::saveSemanticEmbeddings({}, url));
    EXPECT_NO_THROW(PackageSideRows::saveSemanticLabels({}, url));
    EXPECT_TRUE(PackageSideRows::readVisualFeaturePrints({}, url).empty());
    EXPECT_TRUE(PackageSideRows::readSemanticLabels({}, url).empty());
    // What does reach the damaged file fails loudly.
    EXPECT_ANY_THROW(PackageSideRows::readSemanticEmbeddings("m", url));
    EXPECT_ANY_THROW(PackageSideRows::saveVisualFeaturePrints({print(first, 1)}, url));
}

} // namespace
} // namespace pondlark
