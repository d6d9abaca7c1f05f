/*
 * Walks the face counts and the flat index list in step, checking each face's indices before
 * emitting its triangles.
 */
#include "thumbnails/USDMesh.h"

namespace pondlark {

std::optional<SceneGeometry> USDMesh::triangulated() const
{
    SceneGeometry geometry;
    geometry.name = name;
    geometry.vertices = points;
    std::size_t next = 0;
    for (const std::int64_t count : faceVertexCounts) {
        // Comparing with what remains, as next never passes the size, keeps a huge count from
        // overflowing a sum.
        if (count < 0 || std::uint64_t(count) > faceVertexIndices.size() - next)
            return std::nullopt;
        for (std::int64_t corner = 0; corner < count; ++corner) {
            const std::int64_t index = faceVertexIndices[next + std::size_t(corner)];
            if (index < 0 || std::uint64_t(index) >= points.size())
                return std::nullopt;
        }
        // Corners 7 8 9 10 give 7 8 9 and 7 9 10; a face under three corners gives none, though
        // its indices are still checked and consumed.
        for (std::int64_t corner = 2; corner < count; ++corner) {
            geometry.triangleIndices.push_back(std::uint32_t(faceVertexIndices[next]));
            geometry.triangleIndices.push_back(
                std::uint32_t(faceVertexIndices[next + std::size_t(corner) - 1]));
            geometry.triangleIndices.push_back(std::uint32_t(faceVertexIndices[next + std::size_t(corner)]));
        }
        next += std::size_t(count);
    }
    if (next != faceVertexIndices.size())
        return std::nullopt;
    return geometry;
}

} // namespace pondlark
