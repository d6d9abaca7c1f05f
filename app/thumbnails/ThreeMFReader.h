// Reads the mesh of a 3MF package: the model part's objects, components and build items,
// flattened into one triangle list.
#pragma once

#include "thumbnails/ThreeMFReaderError.h"

#include <QByteArray>
#include <QVector3D>

#include <cstdint>
#include <vector>

namespace pondlark {

struct ThreeMFModel {
    struct Triangle {
        std::uint32_t v1 = 0;
        std::uint32_t v2 = 0;
        std::uint32_t v3 = 0;

        friend bool operator==(const Triangle &, const Triangle &) = default;
    };

    // In model units, after every build-item and component transform.
    std::vector<QVector3D> vertices;
    std::vector<Triangle> triangles;

    friend bool operator==(const ThreeMFModel &, const ThreeMFModel &) = default;
};

namespace ThreeMFReader {

// Limits of flattening: deeper component chains, and builds that would expand past these counts,
// are refused as malformed.
inline constexpr int maximumComponentDepth = 64;
inline constexpr std::size_t maximumTriangles = std::size_t(1) << 24;
inline constexpr std::size_t maximumVertices = std::size_t(1) << 24;
inline constexpr std::size_t maximumObjectExpansions = std::size_t(1) << 22;

// data: the whole file. The result has at least one triangle; throws ThreeMFReaderError.
ThreeMFModel readModel(const QByteArray &data);

} // namespace ThreeMFReader
} // namespace pondlark
