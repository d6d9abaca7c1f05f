// A small reader of text USD layers: the points and faces of Mesh prims, for USDZ previews.
#pragma once

#include "platform/SceneGraph.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace pondlark::USDAReader {

// One triangulated geometry per Mesh prim with faces, in file order; transforms, materials,
// variants, references and time samples are not read. nullopt when the text is not a USDA layer
// or a mesh's face arrays do not fit its points.
std::optional<std::vector<SceneGeometry>> readMeshes(const QByteArray &text);

} // namespace pondlark::USDAReader
