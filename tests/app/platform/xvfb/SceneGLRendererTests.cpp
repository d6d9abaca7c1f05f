// The OpenGL scene renderer in a real context (Mesa on a virtual X display): its frame of a scene
// against the software snapshot of the same scene, and the cases where it draws nothing so that
// the caller falls back to the software frame.
#include "platform/SceneGLRenderer.h"
#include "platform/SceneRenderer.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <gtest/gtest.h>

#include <cmath>

namespace pondlark {
namespace {

const QString camera = QStringLiteral("Camera");

// A red double-sided triangle seen through a camera 3 units up z, under one light of each kind.
Scene litTriangle()
{
    Scene scene;
    scene.background = QColor(30, 60, 90);
    auto geometry = std::make_shared<SceneGeometry>();
    geometry->vertices = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
    // Seen from the camera this order runs clockwise, which by the usual convention shows the
    // triangle's back. It is therefore visible only because the material is double-sided.
    geometry->triangleIndices = {0, 2, 1};
    geometry->material.diffuse = QColor(200, 40, 40);
    geometry->material.doubleSided = true;
    SceneNode mesh;
    mesh.geometry = geometry;
    scene.rootNode.children.push_back(mesh);
    SceneNode eye;
    // Drawing and snapshot select the camera by this node name.
    eye.name = camera;
    eye.camera = SceneCamera{50, 0.5f, 10};
    eye.transform.translate(0, 0, 3);
    scene.rootNode.children.push_back(eye);
    SceneNode sun;
    sun.light = SceneLight{SceneLight::Type::directional, Qt::white, 800};
    sun.transform.rotate(-30, 1, 0, 0);
    scene.rootNode.children.push_back(sun);
    SceneNode ambient;
    ambient.light = SceneLight{SceneLight::Type::ambient, Qt::white, 200};
    scene.rootNode.children.push_back(ambient);
    return scene;
}

enum class Dialect { defaultDesktop, core, es };

// The shader is written once for every kind of context a display may give.
QSurfaceFormat formatOf(Dialect dialect)
{
    // The default desktop dialect leaves the format untouched and takes whatever the platform
    // offers.
    QSurfaceFormat format;
    if (dialect == Dialect::core) {
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
    } else if (dialect == Dialect::es) {
        format.setRenderableType(QSurfaceFormat::OpenGLES);
        format.setVersion(2, 0);
    }
    return format;
}

// Each test runs with a current context and a bound offscreen framebuffer, which the renderer
// draws into and the test reads back. The renderer itself is left uninitialized, so each test
// calls initialize() first.
class SceneGLRendererTests : public ::testing::TestWithParam<Dialect> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        context.setFormat(formatOf(GetParam()));
        ASSERT_TRUE(context.create());
        // A requested format is only a wish, and Qt may create a context of another kind. Without
        // these checks a parameter could silently test the wrong dialect.
        if (GetParam() == Dialect::core) {
            ASSERT_EQ(context.format().profile(), QSurfaceFormat::CoreProfile);
        }
        if (GetParam() == Dialect::es) {
            ASSERT_TRUE(context.isOpenGLES());
        }
        // The surface takes the format the context really got, not the one requested, so that the
        // two fit together in makeCurrent.
        surface.setFormat(context.format());
        surface.create();
        ASSERT_TRUE(context.makeCurrent(&surface));
        QOpenGLFramebufferObjectFormat format;
        // A framebuffer object has no depth buffer unless one is asked for.
        format.setAttachment(QOpenGLFramebufferObject::Depth);
        framebuffer = std::make_unique<QOpenGLFramebufferObject>(side, side, format);
        ASSERT_TRUE(framebuffer->bind());
    }
    void TearDown() override
    {
        // OpenGL objects can be deleted only while their context is current, so the renderer and
        // the framebuffer let go of theirs before doneCurrent.
        renderer.release();
        framebuffer.reset();
        context.doneCurrent();
    }

    static constexpr int side = 96;
    QOpenGLContext context;
    QOffscreenSurface surface;
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer;
    SceneGLRenderer renderer;
};

TEST_P(SceneGLRendererTests, DrawsTheSoftwareSnapshotsPicture)
{
    const Scene scene = litTriangle();
    ASSERT_TRUE(renderer.initialize());
    EXPECT_FALSE(renderer.draw(scene, camera, {side, side})) << "nothing to draw before an upload";
    renderer.upload(*makeSceneGLMesh(scene));
    ASSERT_TRUE(renderer.draw(scene, camera, {side, side}));
    // RGB32 ignores alpha, so the comparisons below concern colour alone.
    const QImage gpu = framebuffer->toImage().convertToFormat(QImage::Format_RGB32);
    const QImage software = *SceneRenderer::snapshot(scene, camera, side);
    // With a side of 96 this is (48, 56), a little below the centre, where the triangle is wider
    // and its edges are further away. The other point, (2, 2), lies in the backdrop.
    const QPoint inside(side / 2, side / 2 + 8);
    for (const QPoint point : {inside, QPoint(2, 2)}) {
        const QColor a = gpu.pixelColor(point), b = software.pixelColor(point);
        // A difference of 2 in 255 leaves room for rounding between the two renderers.
        EXPECT_NEAR(a.red(), b.red(), 2) << point.x() << "," << point.y();
        EXPECT_NEAR(a.green(), b.green(), 2);
        EXPECT_NEAR(a.blue(), b.blue(), 2);
    }
    // If both renderers drew only the background, the comparisons above would still pass; this one
    // would not.
    EXPECT_NE(gpu.pixel(inside), gpu.pixel(2, 2)) << "the triangle stands on the backdrop";
}

TEST_P(SceneGLRendererTests, DrawsNothingWhereTheSoftwareFrameMustStandIn)
{
    Scene scene = litTriangle();
    ASSERT_TRUE(renderer.initialize());
    renderer.upload(*makeSceneGLMesh(scene));
    EXPECT_FALSE(renderer.draw(scene, QStringLiteral("No such camera"), {side, side}));
    EXPECT_FALSE(renderer.draw(scene, camera, {0, side}));
    // The scene already has one directional light, so eight more make nine. The mesh is not
    // uploaded again, which means draw has to count the lights of the scene it is given.
    for (int light = 0; light < 8; ++light) {
        SceneNode extra;
        extra.light = SceneLight{SceneLight::Type::directional, Qt::white, 10};
        scene.rootNode.children.push_back(extra);
    }
    EXPECT_FALSE(renderer.draw(scene, camera, {side, side})) << "nine directional lights, eight in the shader";
    renderer.release();
    EXPECT_FALSE(renderer.hasMesh());
    // The scene and camera are ones that draw after an upload, so the refusal comes from the
    // released mesh and not from the extra lights above.
    EXPECT_FALSE(renderer.draw(litTriangle(), camera, {side, side})) << "released with its context";
}

// Every TEST_P above runs once per dialect, so two tests make six runs, each with a context of its
// own.
INSTANTIATE_TEST_SUITE_P(EveryDialect, SceneGLRendererTests,
                         ::testing::Values(Dialect::defaultDesktop, Dialect::core, Dialect::es));

} // namespace
} // namespace pondlark
