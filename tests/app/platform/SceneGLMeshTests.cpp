/*
 * Checks how makeSceneGLMesh flattens a tree of nodes into one array of corners and a list of
 * parts that index into it. The scenes are built by hand from single triangles, one of them below
 * a moved group, so the expected world positions and normals can be worked out on paper. The first
 * test reads corners back out of the float array; the second covers the two cases that give no
 * mesh, a byte budget exceeded and a scene without triangles.
 */
#include "platform/SceneGLRenderer.h"
#include "platform/SceneRenderer.h"

#include <gtest/gtest.h>

using namespace pondlark;

namespace {

// The corners run anticlockwise seen from +z, so the face's normal is (0, 0, 1). No normals are
// set here.
std::shared_ptr<const SceneGeometry> triangle(QColor colour, bool doubleSided)
{
    auto geometry = std::make_shared<SceneGeometry>();
    geometry->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    geometry->triangleIndices = {0, 1, 2};
    geometry->material.diffuse = colour;
    geometry->material.doubleSided = doubleSided;
    return geometry;
}

// A triangle at the origin, and a double-sided copy inside a moved group.
Scene twoTriangles()
{
    Scene scene;
    SceneNode plain;
    plain.geometry = triangle(Qt::white, false);
    scene.rootNode.children.push_back(plain);
    SceneNode group;
    group.transform.translate(0, 0, 5);
    SceneNode moved;
    moved.transform.rotate(90, 0, 1, 0);
    moved.geometry = triangle(QColor(128, 64, 0), true);
    // Nodes are copied into their parent, so a child must be complete before it is pushed; later
    // changes would not reach the scene.
    group.children.push_back(moved);
    scene.rootNode.children.push_back(group);
    return scene;
}

// Corners are counted across the parts: corner 4 is the second corner of the second triangle. The
// offset counts floats within a corner, 0 for the position and 3 for the normal.
QVector3D cornerAt(const SceneGLMesh &mesh, int corner, int offset)
{
    const float *at = &mesh.corners[std::size_t(corner * SceneGLMesh::floatsPerCorner + offset)];
    return {at[0], at[1], at[2]};
}

TEST(SceneGLMesh, CornersLieInWorldSpaceWithTheirFacesNormalAndMaterial)
{
    const std::optional<SceneGLMesh> mesh = makeSceneGLMesh(twoTriangles());
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->parts.size(), 2u);
    EXPECT_EQ(mesh->parts[0].firstCorner, 0);
    EXPECT_EQ(mesh->parts[0].cornerCount, 3);
    EXPECT_EQ(mesh->parts[1].firstCorner, 3);
    EXPECT_FALSE(mesh->parts[0].doubleSided);
    EXPECT_TRUE(mesh->parts[1].doubleSided);
    EXPECT_EQ(mesh->parts[1].albedo, SceneRenderer::linearColor(QColor(128, 64, 0)))
        << "colours go to the shader in linear light, as the rasteriser shades";
    EXPECT_EQ(cornerAt(*mesh, 1, 0), QVector3D(1, 0, 0));
    for (int corner = 0; corner < 3; ++corner)
        EXPECT_EQ(cornerAt(*mesh, corner, 3), QVector3D(0, 0, 1)) << "every corner carries the face's normal";
    // Turned a quarter about y and moved 5 along z, (1, 0, 0) lands at (0, 0, 4).
    const QVector3D moved = cornerAt(*mesh, 4, 0);
    EXPECT_NEAR(moved.x(), 0, 1e-5);
    EXPECT_NEAR(moved.z(), 4, 1e-5);
    // The normal takes the rotation but not the shift: a quarter turn about y carries (0, 0, 1) to
    // (1, 0, 0).
    const QVector3D turnedNormal = cornerAt(*mesh, 4, 3);
    EXPECT_NEAR(turnedNormal.x(), 1, 1e-5);
    EXPECT_NEAR(turnedNormal.z(), 0, 1e-5);
}

TEST(SceneGLMesh, AScenePastTheBudgetOrWithoutTrianglesStaysInSoftware)
{
    // The budget is inclusive: exactly this many bytes still makes a mesh, one byte less does not.
    const std::size_t twoTrianglesBytes = 2 * 3 * SceneGLMesh::floatsPerCorner * sizeof(float);
    EXPECT_TRUE(makeSceneGLMesh(twoTriangles(), twoTrianglesBytes));
    EXPECT_EQ(makeSceneGLMesh(twoTriangles(), twoTrianglesBytes)->byteCount(), twoTrianglesBytes);
    EXPECT_FALSE(makeSceneGLMesh(twoTriangles(), twoTrianglesBytes - 1));
    Scene empty;
    SceneNode node;
    // The node does have a geometry, but one without triangles.
    node.geometry = std::make_shared<SceneGeometry>();
    empty.rootNode.children.push_back(node);
    EXPECT_FALSE(makeSceneGLMesh(empty));
}

} // namespace
