// Lookups over the scene graph of 3D previews.
#include "platform/SceneGraph.h"

#include <cmath>
#include <limits>
#include <utility>

namespace pondlark {

// Walks the scene graph with explicit stacks instead of recursion, once to find a node by name and
// once to measure its vertices. The name search pushes children in reverse so that the first is
// popped first; among equal names the first in depth-first order wins. The box search carries each
// node's accumulated matrix beside its pointer. Both only read the tree, and the pointers they
// hold need it to stay unchanged meanwhile.
const SceneNode *SceneNode::childNode(const QString &wanted) const
{
    // Explicit stack: a scene built from a file may nest deeply.
    std::vector<const SceneNode *> pending{this};
    while (!pending.empty()) {
        const SceneNode *node = pending.back();
        pending.pop_back();
        if (node->name == wanted)
            return node;
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            pending.push_back(&*child);
    }
    return nullptr;
}

std::optional<SceneBoundingBox> sceneBoundingBox(const SceneNode &node)
{
    std::optional<SceneBoundingBox> box;
    // Starting from the node's own transform puts the result in its parent's space: a shift of 2
    // in x turns vertices at x 0 and 1 into a box from 2 to 3.
    std::vector<std::pair<const SceneNode *, QMatrix4x4>> pending{{&node, node.transform}};
    while (!pending.empty()) {
        // Copied out, since the pop destroys the entry and the pushes below may move the storage.
        auto [current, world] = pending.back();
        pending.pop_back();
        if (current->geometry) {
            for (const QVector3D &vertex : current->geometry->vertices) {
                const QVector3D point = world.map(vertex);
                if (!std::isfinite(point.x()) || !std::isfinite(point.y()) || !std::isfinite(point.z())) {
                    // One bad coordinate makes the whole box unusable, not just that vertex.
                    const float infinity = std::numeric_limits<float>::infinity();
                    const QVector3D unbounded(infinity, infinity, infinity);
                    return SceneBoundingBox{unbounded, unbounded};
                }
                // The first vertex seeds both corners; starting from a zero box would wrongly
                // include the origin.
                if (!box) {
                    box = SceneBoundingBox{point, point};
                    continue;
                }
                box->minimum =
                    QVector3D(std::min(box->minimum.x(), point.x()), std::min(box->minimum.y(), point.y()),
                              std::min(box->minimum.z(), point.z()));
                box->maximum =
                    QVector3D(std::max(box->maximum.x(), point.x()), std::max(box->maximum.y(), point.y()),
                              std::max(box->maximum.z(), point.z()));
            }
        }
        for (const SceneNode &child : current->children)
            pending.emplace_back(&child, world * child.transform);
    }
    return box;
}

} // namespace pondlark
