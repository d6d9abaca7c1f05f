// Small feature records for the family ranking's tests: identifiers whose texts sort as given.
#pragma once

#include "families/ImageFamilyFeatures.h"

#include <string>

namespace pondlark::testing {

// The identifier whose canonical text starts with eight copies of the hexadecimal digit.
inline Uuid familyID(char hexDigit, int serial = 0)
{
    const std::string tail = std::to_string(100000000000LL + serial).substr(0, 12);
    return *Uuid::parse(std::string(8, hexDigit) + "-0000-4000-8000-" + tail);
}

inline ImageFamilyFeatures image(Uuid id, std::string filename, std::optional<CatalogTime> createdAt = std::nullopt)
{
    ImageFamilyFeatures features;
    features.id = id;
    features.filename = std::move(filename);
    features.createdAt = createdAt;
    return features;
}

} // namespace pondlark::testing
