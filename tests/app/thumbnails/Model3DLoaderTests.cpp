// 3D models from files written here: loading by extension, the errors, framing, and thumbnails
// compared with a golden image.
#include "app/thumbnails/ZIPFixtures.h"
#include "platform/SceneRenderer.h"
#include "thumbnails/Model3DLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace pondlark {
namespace {

// The unit cube's corners and its twelve triangles, shared by every format below.
const float corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                             {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Each triple holds zero-based indices into corners, wound counter-clockwise seen from outside.
// For {0, 2, 1} the cross product of (1, 1, 0) and (1, 0, 0) is (0, 0, -1), which points out of
// the bottom face. Swapping two indices would turn that triangle inside out in all five formats at
// once.
const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                          {3, 7, 6}, {3, 6, 2}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};

// The material library named here is never written to the test directory, so this cube also shows
// that loading goes on without it.
QByteArray cubeOBJ()
{
    QByteArray text = "# cube\nmtllib missing.mtl\n";
    for (const auto &corner : corners)
        text += QStringLiteral("v %1 %2 %3\n").arg(corner[0]).arg(corner[1]).arg(corner[2]).toUtf8();
    // OBJ counts vertices from 1, hence the + 1: the face {0, 2, 1} is written as "f 1 3 2".
    for (const auto &face : faces)
        text += QStringLiteral("f %1 %2 %3\n").arg(face[0] + 1).arg(face[1] + 1).arg(face[2] + 1).toUtf8();
    return text;
}

// STL has no shared vertices, so the eight corners are written out as 12 x 3 = 36 vertex lines.
// The zero normals carry no direction, which leaves the order of the vertices as the only hint of
// which side faces out.
QByteArray cubeSTL()
{
    QByteArray text = "solid cube\n";
    for (const auto &face : faces) {
        text += "facet normal 0 0 0\nouter loop\n";
        for (const int corner : face)
            text += QStringLiteral("vertex %1 %2 %3\n")
                        .arg(corners[corner][0])
                        .arg(corners[corner][1])
                        .arg(corners[corner][2])
                        .toUtf8();
        text += "endloop\nendfacet\n";
    }
    return text + "endsolid cube\n";
}

QByteArray cubePLY()
{
    // The counts in the header, 8 vertices and 12 faces, tell a reader how many rows follow, so
    // they must change together with corners and faces.
    QByteArray text = "ply\nformat ascii 1.0\nelement vertex 8\nproperty float x\nproperty float "
                      "y\nproperty float z\nelement face 12\nproperty list uchar int "
                      "vertex_indices\nend_header\n";
    for (const auto &corner : corners)
        text += QStringLiteral("%1 %2 %3\n").arg(corner[0]).arg(corner[1]).arg(corner[2]).toUtf8();
    // The leading 3 is the length of the index list that follows. PLY indices start at 0, so the
    // faces go in unchanged.
    for (const auto &face : faces)
        text += QStringLiteral("3 %1 %2 %3\n").arg(face[0]).arg(face[1]).arg(face[2]).toUtf8();
    return text;
}

QByteArray cube3MF()
{
    QString mesh = QStringLiteral("<model><resources><object id=\"1\"><mesh><vertices>");
    for (const auto &corner : corners)
        mesh += QStringLiteral("<vertex x=\"%1\" y=\"%2\" z=\"%3\"/>")
                    .arg(corner[0])
                    .arg(corner[1])
                    .arg(corner[2]);
    mesh += QStringLiteral("</vertices><triangles>");
    for (const auto &face : faces)
        mesh += QStringLiteral("<triangle v1=\"%1\" v2=\"%2\" v3=\"%3\"/>")
                    .arg(face[0])
                    .arg(face[1])
                    .arg(face[2]);
    // The build item is what puts object 1 into the model; a mesh that is only listed under
    // resources counts as nothing to render.
    mesh += QStringLiteral("</triangles></mesh></object></resources><build><item objectid=\"1\"/>"
                           "</build></model>");
    return test::buildZIP({{QStringLiteral("3D/3dmodel.model"), mesh.toUtf8()}});
}

// The points and the indices are each written with a comma after the last element, so the loader
// has to accept a trailing comma inside the brackets.
QByteArray cubeUSDZ()
{
    QByteArray layer = "#usda 1.0\n(\n    defaultPrim = \"Cube\"\n)\n\ndef Xform \"Cube\"\n{\n"
                       "    def Mesh \"Box\"\n    {\n        point3f[] points = [";
    for (const auto &corner : corners)
        layer += QStringLiteral("(%1, %2, %3), ").arg(corner[0]).arg(corner[1]).arg(corner[2]).toUtf8();
    // One count per triangle: twelve threes split the 36 indices below into twelve faces.
    layer += "]\n        int[] faceVertexCounts = [3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3]\n"
             "        int[] faceVertexIndices = [";
    for (const auto &face : faces)
        layer += QStringLiteral("%1, %2, %3, ").arg(face[0]).arg(face[1]).arg(face[2]).toUtf8();
    layer += "]\n    }\n}\n";
    // The false stores the layer without deflating it, as USDZ packages require.
    return test::buildZIP({{QStringLiteral("cube.usda"), layer, false}});
}

// Googletest builds a new fixture for each test, so files of the same name in different tests,
// such as cube.stl, do not meet.
class Model3DLoaderTests : public ::testing::Test {
protected:
    // Writes one input file and returns its path. The extension in the name matters, since the
    // loader picks the format by it. The QFile closes when the method returns, so the bytes are on
    // disk before the caller loads them.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = directory.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Per-channel tolerance; a mismatch leaves actual and expected side by side for a look.
    void expectMatchesGolden(const QImage &actual, const QString &goldenName, const QString &label)
    {
        const QString goldenPath = QStringLiteral(PONDLARK_TEST_FIXTURES "/thumbnails/") + goldenName;
        // A golden image that cannot be read becomes a null image of size 0 x 0, which then fails
        // as a size mismatch instead of passing unnoticed.
        const QImage expected = QImage(goldenPath).convertToFormat(QImage::Format_RGB32);
        // Images of different sizes start at 255, the largest possible difference. That skips the
        // loop, which would otherwise read pixels outside the smaller image.
        int worst = expected.size() == actual.size() ? 0 : 255;
        for (int y = 0; worst < 255 && y < actual.height(); ++y) {
            for (int x = 0; x < actual.width(); ++x) {
                const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
                // This keeps the largest difference of a single channel, not a sum or an average.
                // A whole image that is off by 6 in red passes, while one pixel off by 7 fails.
                // Alpha is not compared.
                worst = std::max({worst, std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                                  std::abs(qBlue(a) - qBlue(e))});
            }
        }
        if (worst <= 6)
            return;
        QImage sideBySide(actual.width() + expected.width(), std::max(actual.height(), expected.height()),
                          QImage::Format_RGB32);
        // Magenta stays visible only where neither image covers the canvas, so a difference in
        // height shows up at once.
        sideBySide.fill(Qt::magenta);
        QPainter painter(&sideBySide);
        painter.drawImage(0, 0, actual);
        painter.drawImage(actual.width(), 0, expected);
        painter.end();
        const QString path = directory.filePath(label + QStringLiteral("-actual-expected.png"));
        sideBySide.save(path);
        // Without this the directory would vanish with the fixture, and the path in the failure
        // message would lead nowhere. The model files of the test are kept along with the picture.
        directory.setAutoRemove(false);
        // The failure is not fatal, so the caller goes on and the remaining formats are compared
        // too.
        ADD_FAILURE() << label.toStdString() << " differs from " << goldenName.toStdString() << " by up to "
                      << worst << "; see " << path.toStdString();
    }

    QTemporaryDir directory;
};

TEST_F(Model3DLoaderTests, EveryFormatDrawsTheSameGoldenCube)
{
    // The upper-case extension in cube.OBJ checks that the format is chosen without regard to
    // case. Since the five files share one golden image, a format that swaps axes, scales or flips
    // faces differs from the rest.
    const std::vector<std::pair<QString, QByteArray>> files{
        {QStringLiteral("cube.OBJ"), cubeOBJ()},   {QStringLiteral("cube.stl"), cubeSTL()},
        {QStringLiteral("cube.ply"), cubePLY()},   {QStringLiteral("cube.3mf"), cube3MF()},
        {QStringLiteral("cube.usdz"), cubeUSDZ()},
    };
    for (const auto &[name, bytes] : files) {
        const auto image = Model3DLoader::renderThumbnail(write(name, bytes), 64, {});
        // An assertion rather than an expectation, because the lines below dereference the
        // optional image.
        ASSERT_TRUE(image) << name.toStdString();
        EXPECT_EQ(image->size(), QSize(64, 64));
        expectMatchesGolden(*image, QStringLiteral("cube-64.png"), name);
    }
}

TEST_F(Model3DLoaderTests, LoadingErrorsKeepTheirTexts)
{
    // Each row fails for one reason. notes.txt holds a valid OBJ line, yet is refused for its
    // extension, which the message repeats in capitals. points.obj has vertices but no face, so it
    // parses and still has nothing to draw. broken.3mf begins with PK like a real archive but has
    // no ZIP structure behind it.
    const std::vector<std::tuple<QString, QByteArray, QString>> cases{
        {QStringLiteral("garbage.stl"), "not a model at all",
         QStringLiteral("The STL model could not be loaded.")},
        {QStringLiteral("notes.txt"), "v 0 0 0", QStringLiteral("The TXT model could not be loaded.")},
        {QStringLiteral("points.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\n",
         QStringLiteral("The model contains no renderable geometry.")},
        {QStringLiteral("binary.usdz"),
         test::buildZIP({{QStringLiteral("root.usdc"), "PXR-USDC\0\0\0", false}}),
         QStringLiteral("The USDZ model could not be loaded.")},
        {QStringLiteral("empty.usdz"),
         test::buildZIP({{QStringLiteral("root.usda"), "#usda 1.0\ndef Xform \"Empty\"\n{\n}\n", false}}),
         QStringLiteral("The model contains no renderable geometry.")},
        {QStringLiteral("broken.3mf"), "PK not really",
         QStringLiteral("The 3MF archive is not a valid ZIP file.")},
    };
    for (const auto &[name, bytes, description] : cases) {
        const QString path = write(name, bytes);
        try {
            (void)Model3DLoader::loadScene(path);
            ADD_FAILURE() << name.toStdString() << " loaded";
        } catch (const Model3DLoaderError &error) {
            // Two unrelated catch clauses check the same text, because a 3MF package can fail with
            // the reader's own error type instead of the loader's. An exception of another type
            // escapes and fails the test.
            EXPECT_EQ(error.errorDescription().toStdString(), description.toStdString());
        } catch (const ThreeMFReaderError &error) {
            EXPECT_EQ(error.errorDescription().toStdString(), description.toStdString());
        }
        // The same failure surfaces differently here: loadScene throws, while renderThumbnail
        // returns an empty result.
        EXPECT_FALSE(Model3DLoader::renderThumbnail(path, 64, {})) << name.toStdString();
    }
    // A missing file has an error type of its own, apart from the two caught above.
    EXPECT_THROW((void)Model3DLoader::loadScene(directory.filePath(QStringLiteral("gone.obj"))),
                 Model3DFileError);
}

TEST_F(Model3DLoaderTests, FramingFollowsTheBoundingSphere)
{
    // A flat model has no extent along one axis, a single point none at all: both still render.
    const QString flat = write(QStringLiteral("flat.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // Three equal vertices still form a face, so the model counts as having geometry although its
    // extent is zero.
    const QString point = write(QStringLiteral("point.obj"), "v 2 2 2\nv 2 2 2\nv 2 2 2\nf 1 2 3\n");
    const Scene pointScene = Model3DLoader::loadScene(point);
    const auto sphere = Model3DLoader::boundingSphere(pointScene.rootNode);
    ASSERT_TRUE(sphere);
    EXPECT_EQ(sphere->centre, QVector3D(2, 2, 2));
    // The true radius of a single point is 0; the loader is expected to report 0.0001 instead,
    // which leaves the framing a positive size to work with.
    EXPECT_FLOAT_EQ(sphere->radius, 0.0001f);
    EXPECT_TRUE(Model3DLoader::renderThumbnail(flat, 32, {}));
    EXPECT_TRUE(Model3DLoader::renderThumbnail(point, 32, {}));

    const QString infinite = write(QStringLiteral("infinite.3mf"),
                                   test::buildZIP({{QStringLiteral("3D/3dmodel.model"),
                                                    "<model><object id=\"1\"><vertex x=\"inf\" y=\"0\" "
                                                    "z=\"0\"/><vertex x=\"0\" y=\"0\" z=\"0\"/><vertex "
                                                    "x=\"0\" y=\"1\" z=\"0\"/><triangle v1=\"0\" v2=\"1\" "
                                                    "v3=\"2\"/></object><item objectid=\"1\"/></model>"}}));
    // Infinite coordinates are legal input for loading. Only the thumbnail gives up, since no
    // finite sphere encloses the model.
    EXPECT_NO_THROW((void)Model3DLoader::loadScene(infinite));
    EXPECT_FALSE(Model3DLoader::renderThumbnail(infinite, 32, {}));

    // The near plane is a hundredth of the radius in both rows. The far plane does not simply
    // scale: it is 20 radii at radius 10 but stays at 100 for radius 1.
    for (const auto &[radius, zNear, zFar] :
         {std::tuple{10.0f, 0.1f, 200.0f}, std::tuple{1.0f, 0.01f, 100.0f}}) {
        // A new scene for each pass keeps the camera of the first radius out of the second.
        Scene scene;
        const SceneNode &camera = makeModelPreviewCamera(scene, {}, radius);
        EXPECT_EQ(camera.name, QStringLiteral("PondlarkModelCamera"));
        EXPECT_FLOAT_EQ(camera.camera->zNear, zNear);
        EXPECT_FLOAT_EQ(camera.camera->zFar, zFar);
    }
}

TEST_F(Model3DLoaderTests, NoThumbnailWithoutSizeDeviceOrWhenCancelled)
{
    const QString cube = write(QStringLiteral("cube.stl"), cubeSTL());
    EXPECT_FALSE(Model3DLoader::renderThumbnail(cube, 0, {}));
    EXPECT_FALSE(Model3DLoader::renderThumbnail(cube, 64, [] { return true; }));
    int calls = 0;
    // The callback answers false on the first call and true from the second on, so this passes
    // only if cancellation is asked about again after the work has begun.
    EXPECT_FALSE(Model3DLoader::renderThumbnail(cube, 64, [&calls] { return ++calls > 1; }));
    // The switch is static and outlives this test, so it must be set back below or later
    // renderings would fail. The check in between is an expectation, which lets the reset run even
    // when it fails.
    SceneRenderer::setDefaultDeviceAvailableForTesting(false);
    EXPECT_FALSE(Model3DLoader::renderThumbnail(cube, 64, {}));
    SceneRenderer::setDefaultDeviceAvailableForTesting(true);
    // The same file and size now succeed, which shows that the empty results above came from their
    // conditions and not from the model.
    EXPECT_TRUE(Model3DLoader::renderThumbnail(cube, 64, {}));
}

// A model part that inflates past what a thumbnail may hold, from a file of a few hundred KB:
// the model view still opens it, the thumbnail gives up without inflating it.
TEST_F(Model3DLoaderTests, AThumbnailKeepsToItsOwnBudgetAndTheModelViewToItsWider)
{
    // The text ends inside an open XML comment. The padding goes into that comment, so it adds
    // bytes to inflate but no geometry.
    const QByteArray model = "<model><object id=\"1\"><vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" "
                             "y=\"0\" z=\"0\"/><vertex x=\"0\" y=\"1\" z=\"0\"/><triangle v1=\"0\" "
                             "v2=\"1\" v3=\"2\"/></object><item objectid=\"1\"/><!--";
    QByteArray padded = model;
    // The spaces alone fill the thumbnail budget, so the model text around them pushes the part
    // beyond it.
    padded.append(qsizetype(ThreeMFReader::thumbnailBudget.maximumModelBytes), ' ');
    padded += "--></model>";
    // If the budgets were changed so that this no longer held, loadScene below would refuse the
    // file as well and the test would not tell the two apart.
    ASSERT_LT(padded.size(), ThreeMFReader::viewBudget.maximumModelBytes);
    const QString path =
        write(QStringLiteral("padded.3mf"), test::buildZIP({{QStringLiteral("3D/3dmodel.model"), padded}}));
    // Long runs of spaces deflate to very little. The file stays under 1 MiB, so its size on disk
    // gives no warning of what it inflates to.
    ASSERT_LT(QFileInfo(path).size(), 1 << 20);
    EXPECT_TRUE(Model3DLoader::hasRenderableGeometry(Model3DLoader::loadScene(path).rootNode));
    EXPECT_FALSE(Model3DLoader::renderThumbnail(path, 32, {}));
}

TEST(SceneRenderer, BandsDrawWhatOneThreadDraws)
{
    // Two interpenetrating bumpy spheres of 24,000 triangles each: enough for the drawing to be
    // split, with faces meeting at equal depths along their seams.
    ThreeMFModel model;
    for (const float offset : {-0.3f, 0.3f}) {
        // Index of the sphere's first vertex: 0 for the first and 101 x 121 = 12,221 for the
        // second.
        const auto base = std::uint32_t(model.vertices.size());
        constexpr int rings = 100, segments = 120;
        for (int ring = 0; ring <= rings; ++ring) {
            // Both loops include their upper bound. The last vertex of a ring repeats the first at
            // phi = 2 pi, so the faces below need no wrap-around.
            for (int segment = 0; segment <= segments; ++segment) {
                const double theta = M_PI * ring / rings, phi = 2 * M_PI * segment / segments;
                const double radius = 1 + 0.05 * std::sin(7 * theta) * std::cos(5 * phi);
                model.vertices.emplace_back(float(radius * std::sin(theta) * std::cos(phi)) + offset,
                                            float(radius * std::cos(theta)),
                                            float(radius * std::sin(theta) * std::sin(phi)));
            }
        }
        for (int ring = 0; ring < rings; ++ring) {
            for (int segment = 0; segment < segments; ++segment) {
                // Here a and b are neighbours on adjacent rings. Ring 1, segment 2 of the first
                // sphere gives a = 121 + 2 = 123 and b = 244, hence the triangles {123, 244, 124}
                // and {124, 244, 245}. On ring 0 the vertices a and a + 1 coincide, so the first
                // triangle has no area.
                const auto a = base + std::uint32_t(ring * (segments + 1) + segment);
                const auto b = a + std::uint32_t(segments + 1);
                model.triangles.push_back({a, b, a + 1});
                model.triangles.push_back({a + 1, b, b + 1});
            }
        }
    }
    Scene scene = Model3DLoader::makeScene(model);
    const auto bounds = Model3DLoader::boundingSphere(scene.rootNode);
    ASSERT_TRUE(bounds);
    // The scene is prepared once and then shared by the snapshots, so a difference between them
    // can only come from the number of workers.
    Model3DLoader::prepareThumbnailScene(scene, bounds->centre, bounds->radius);
    // The single-threaded drawing is the reference. 97 leaves a remainder of 1 when divided by 2,
    // 3 or 8, so the image cannot be split into equal bands.
    const auto serial = SceneRenderer::snapshot(scene, modelCameraNodeName, 97, 1);
    ASSERT_TRUE(serial);
    for (const unsigned workers : {2U, 3U, 8U, 0U}) {
        const auto banded = SceneRenderer::snapshot(scene, modelCameraNodeName, 97, workers);
        ASSERT_TRUE(banded);
        // Equality is exact here, without the tolerance of the golden comparison: a single pixel
        // decided differently where bands or equal depths meet fails the test.
        EXPECT_EQ(*banded, *serial) << workers << " workers";
    }
}

} // namespace
} // namespace pondlark
