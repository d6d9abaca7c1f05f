// What a caller of the library hands in to have one item's presentation asset rendered or its
// semantic embedding computed. Inputs only: the results come back as a CatalogPresentationAsset
// and as a row of the semantic store.
#pragma once

#include "records/Uuid.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pondlark {

struct PresentationAssetRequest {
    Uuid itemID;
    std::string title;
    // The original to render from, when it can be reached.
    std::optional<std::filesystem::path> originalURL;
    // The item's thumbnail image, from which an asset can be derived when the original is absent.
    std::optional<std::vector<std::uint8_t>> thumbnailData;
};

// The two optional inputs come in the opposite order from PresentationAssetRequest's.
struct SemanticEmbeddingRequest {
    Uuid itemID;
    // Stored with the resulting embedding, so that a later build can tell whether it is current.
    std::string sourceFingerprint;
    std::optional<std::vector<std::uint8_t>> thumbnailData;
    std::optional<std::filesystem::path> originalURL;
};

} // namespace pondlark
