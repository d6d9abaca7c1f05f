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
inline constexpr std::size_t maximumObjectExpansions = std::size_t(1) << 22;

// What one read may hold: the model part as inflated, and the vertices and triangles, both as the
// file lists them and as the build expands them. A model beyond one is refused, the inflated size
// before anything is inflated, the counts as they are reached.
struct Budget {
    std::int64_t maximumModelBytes = 0;
    std::size_t maximumVertices = 0;
    std::size_t maximumTriangles = 0;
};
// The interactive model view, where one model is open at a time.
inline constexpr Budget viewBudget{std::int64_t(256) << 20, std::size_t(1) << 24, std::size_t(1) << 24};
// A thumbnail: several are drawn at once on the import's workers, each only a small picture, and
// the models people print stay well inside this.
inline constexpr Budget thumbnailBudget{std::int64_t(64) << 20, std::size_t(4) << 20, std::size_t(4) << 20};

// data: the whole file. The result has at least one triangle; throws ThreeMFReaderError.
ThreeMFModel readModel(const QByteArray &data, const Budget &budget = viewBudget);

} // namespace ThreeMFReader
} // namespace pondlark
