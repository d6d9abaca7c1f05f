// Loads OBJ, STL, PLY and the other mesh formats the model library reads into a scene graph.
#pragma once

#include "platform/SceneGraph.h"

#include <QByteArray>

#include <optional>
#include <string_view>

namespace pondlark::SceneFileImporter {

// bytes: the whole file; extension: lower-case, picks the reader. Meshes are flattened into the
// root's children with their node transforms applied; points and lines are dropped. Nothing beside
// the file is read (an OBJ's material library included). nullopt when the library rejects the data.
std::optional<Scene> importScene(const QByteArray &bytes, std::string_view extension);

} // namespace pondlark::SceneFileImporter
