// A small reader of binary USD crate layers (.usdc): the points and faces of Mesh prims, for USDZ
// previews, giving what USDAReader gives for the same scene as text.
#pragma once

#include "platform/SceneGraph.h"
#include "thumbnails/ThreeMFReader.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace pondlark::USDCReader {

// The crate's first bytes.
inline constexpr char magic[] = "PXR-USDC";

// One triangulated geometry per Mesh prim with faces, each after the prims inside it, siblings in
// the layer's order; transforms, materials, variants' selection, references and time samples are
// not read. nullopt when the bytes are not a crate layer this reader knows, when anything in it
// points outside the file or does not decode, when a mesh's face arrays do not fit its points, and
// when reading would pass the budget: its model bytes bound everything decoded, its vertices and
// triangles the meshes' totals.
std::optional<std::vector<SceneGeometry>> readMeshes(const QByteArray &crate,
                                                     const ThreeMFReader::Budget &budget);

} // namespace pondlark::USDCReader
