// Off-screen drawing of a scene graph into an image: our own rasteriser with a depth buffer and
// 2×2 supersampling, standing in for a GPU renderer.
#pragma once

#include "platform/SceneGraph.h"

#include <QImage>
#include <QString>

#include <optional>

namespace pondlark::SceneRenderer {

// Whether a rendering device exists; always true unless a test has switched it off.
bool defaultDeviceAvailable();
void setDefaultDeviceAvailableForTesting(bool available);

// size × size pixels seen through the camera of the node named cameraName (searched from the root),
// lit only by the scene's own lights. nullopt without such a camera or when size is not positive.
std::optional<QImage> snapshot(const Scene &scene, const QString &cameraName, int size);
// The same drawing on at most `workers` threads (0: as many as suit this machine); the image does
// not depend on the count.
std::optional<QImage> snapshot(const Scene &scene, const QString &cameraName, int size, unsigned workers);

} // namespace pondlark::SceneRenderer
