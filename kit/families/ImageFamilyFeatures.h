// What the family ranking knows of one image: made from a catalog item by the review model, so
// the ranking itself never reads a catalog. Compared as a whole to notice that a catalog changed
// since a ranking was made.
#pragma once

#include "records/CatalogTime.h"
#include "records/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pondlark {

struct ImageFamilyFeatures {
    Uuid id;
    std::string filename;
    std::optional<std::string> prompt;
    // What the image's own metadata calls it, and what it says the image was made from.
    std::optional<std::string> recordedIdentifier;
    std::optional<std::string> recordedParentIdentifier;
    std::optional<std::int64_t> pixelWidth;
    std::optional<std::int64_t> pixelHeight;
    std::optional<CatalogTime> createdAt;
    // A visual embedding, compared by cosine similarity.
    std::optional<std::vector<float>> visualSignature;

    ImageFamilyFeatures() = default;
    ImageFamilyFeatures(Uuid id, std::string filename, std::optional<std::string> prompt,
                        std::optional<std::string> recordedIdentifier,
                        std::optional<std::string> recordedParentIdentifier, std::optional<std::int64_t> pixelWidth,
                        std::optional<std::int64_t> pixelHeight, std::optional<CatalogTime> createdAt,
                        std::optional<std::vector<float>> visualSignature)
        : id(id), filename(std::move(filename)), prompt(std::move(prompt)),
          recordedIdentifier(std::move(recordedIdentifier)),
          recordedParentIdentifier(std::move(recordedParentIdentifier)), pixelWidth(pixelWidth),
          pixelHeight(pixelHeight), createdAt(createdAt), visualSignature(std::move(visualSignature))
    {
    }

    friend bool operator==(const ImageFamilyFeatures &, const ImageFamilyFeatures &) = default;
};

} // namespace pondlark
