// Inputs with which a caller describes the work for one item: rendering its presentation asset
// and computing its semantic embedding.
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
    std::optional<std::filesystem::path> originalURL;
    std::optional<std::vector<std::uint8_t>> thumbnailData;
};

// Note the order of the two optional fields, the reverse of PresentationAssetRequest's.
struct SemanticEmbeddingRequest {
    Uuid itemID;
    std::string sourceFingerprint;
    std::optional<std::vector<std::uint8_t>> thumbnailData;
    std::optional<std::filesystem::path> originalURL;
};

} // namespace pondlark
