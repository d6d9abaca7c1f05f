// Off-screen drawing of a scene graph into an image: our own rasteriser with a depth buffer and
// 2×2 supersampling, standing in for a GPU renderer.
#pragma once

#include "platform/SceneGraph.h"

#include <QImage>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace pondlark::SceneRenderer {

// The pieces of a drawing that every renderer of a scene shares, so that the GPU's frame and this
// rasteriser's frame agree on placement, light and colour.
struct PlacedNode {
    const SceneNode *node;
    QMatrix4x4 world;
};
// Every node with its world transform, depth first in file order.
std::vector<PlacedNode> placedNodes(const SceneNode &root);
// The first placed node named cameraName that holds a camera; nullptr without one.
const PlacedNode *placedCamera(const std::vector<PlacedNode> &placed, const QString &cameraName);

struct Lighting {
    QVector3D ambient;
    // Direction towards the light, and its colour times intensity, both in linear light.
    std::vector<std::pair<QVector3D, QVector3D>> directional;
};
Lighting sceneLighting(const std::vector<PlacedNode> &placed);

// An sRGB colour's components in linear light.
QVector3D linearColor(const QColor &color);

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
