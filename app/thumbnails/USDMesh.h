// The arrays of one USD Mesh prim as a layer holds them, whatever its encoding, and their triangles.
#pragma once

#include "platform/SceneGraph.h"

#include <QString>
#include <QVector3D>

#include <cstdint>
#include <optional>
#include <vector>

namespace pondlark {

struct USDMesh {
    QString name;
    std::vector<QVector3D> points;
    std::vector<std::int64_t> faceVertexCounts;
    std::vector<std::int64_t> faceVertexIndices;

    // Every face as a fan from its first corner; nullopt when the faces do not fit the points or
    // the indices do not add up to the counts.
    std::optional<SceneGeometry> triangulated() const;
};

} // namespace pondlark
