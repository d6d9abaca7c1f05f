// A small scene graph of triangle meshes, camera and lights: what 3D previews load models into and
// what the software renderer draws.
#pragma once

#include <QColor>
#include <QMatrix4x4>
#include <QString>
#include <QVector3D>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pondlark {

struct SceneMaterial {
    QString name;
    // Linear-light components are derived from this when drawing.
    QColor diffuse{Qt::white};
    float roughness = 1;
    float metalness = 0;
    bool doubleSided = false;

    friend bool operator==(const SceneMaterial &, const SceneMaterial &) = default;
};

struct SceneGeometry {
    QString name;
    std::vector<QVector3D> vertices;
    // Three indices per triangle, each below vertices.size().
    std::vector<std::uint32_t> triangleIndices;
    SceneMaterial material;

    std::size_t triangleCount() const { return triangleIndices.size() / 3; }
};

struct SceneCamera {
    // Vertical, in degrees.
    float fieldOfView = 60;
    float zNear = 1;
    float zFar = 100;
};

struct SceneLight {
    enum class Type { directional, ambient };
    Type type = Type::directional;
    QColor color{Qt::white};
    // 1000 is the nominal brightness of a light.
    float intensity = 1000;
};

struct SceneNode {
    QString name;
    // Local to the parent; directional lights and cameras look down their own -Z.
    QMatrix4x4 transform;
    std::shared_ptr<const SceneGeometry> geometry;
    std::optional<SceneCamera> camera;
    std::optional<SceneLight> light;
    std::vector<SceneNode> children;

    // Depth first, this node included; nullptr when none is so named.
    const SceneNode *childNode(const QString &wanted) const;
};

struct SceneBoundingBox {
    QVector3D minimum;
    QVector3D maximum;
};

struct Scene {
    SceneNode rootNode;
    QColor background{Qt::black};
};

// The box of every geometry vertex under node, in node's parent space; nullopt without vertices,
// infinite corners when a coordinate is not finite.
std::optional<SceneBoundingBox> sceneBoundingBox(const SceneNode &node);

} // namespace pondlark
