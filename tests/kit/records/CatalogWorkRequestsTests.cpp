/*
 * Checks that the request types can be built by listing their fields in order and that a copied
 * request has its own thumbnail bytes, so changing the copy leaves the source alone.
 */
#include "records/CatalogWorkRequests.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

TEST(CatalogWorkRequests, TakeTheirFieldsInOrderAndOwnTheirThumbnailBytes)
{
    const Uuid id = Uuid::random();
    // Neither source is required: what to do without one is the consumer's business.
    const PresentationAssetRequest bare{id, "Title", std::nullopt, std::nullopt};
    EXPECT_EQ(bare.itemID, id);
    EXPECT_FALSE(bare.originalURL || bare.thumbnailData);

    PresentationAssetRequest asset{id, "Title", std::filesystem::path("/photos/a.jpg"), std::vector<std::uint8_t>{1, 2}};
    PresentationAssetRequest assetCopy = asset;
    // Appending here checks the length, and overwriting a byte of the embedding below checks the
    // content; shared storage would fail either way.
    assetCopy.thumbnailData->push_back(3);
    EXPECT_EQ(asset.thumbnailData->size(), 2u);

    SemanticEmbeddingRequest embedding{id, "fingerprint", std::vector<std::uint8_t>{7}, std::filesystem::path("/b.png")};
    SemanticEmbeddingRequest embeddingCopy = embedding;
    (*embeddingCopy.thumbnailData)[0] = 8;
    EXPECT_EQ((*embedding.thumbnailData)[0], 7);
    EXPECT_EQ(embedding.originalURL, std::filesystem::path("/b.png"));
}

} // namespace
} // namespace pondlark
