// Model files become scenes by format: 3MF through our reader, USDZ through its root layer (text or
// crate), the mesh formats through the model library; thumbnails are drawn by the software renderer.
#include "thumbnails/Model3DLoader.h"

#include "platform/RegularFile.h"
#include "platform/SceneFileImporter.h"
#include "platform/SceneRenderer.h"
#include "thumbnails/MinimalZIPArchive.h"
#include "thumbnails/USDAReader.h"
#include "thumbnails/USDCReader.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace pondlark {
namespace {

// The extension matters only for unsupportedFormat: "stl" gives "The STL model could not be
// loaded."
QString describe(Model3DLoaderError::Kind kind, const QString &extension)
{
    if (kind == Model3DLoaderError::Kind::emptyScene)
        return QStringLiteral("The model contains no renderable geometry.");
    return QStringLiteral("The %1 model could not be loaded.").arg(extension.toUpper());
}

// Read, never mapped: a file that shrinks while mapped would kill the process.
QByteArray readWholeFile(const QString &path)
{
    QFile file;
    if (!RegularFile::openInto(path, file))
        throw Model3DFileError("The model file is not a regular file or cannot be read.");
    // Refuses an oversized file before any of it is read; the later size check covers a file that
    // grows after this one.
    if (file.size() > Model3DLoader::maximumFileSize)
        throw Model3DFileError("The model file is too large.");
    // Asks for one byte more than the limit, so a file that is too large shows itself instead of
    // being cut off at the limit.
    QByteArray bytes = file.read(Model3DLoader::maximumFileSize + 1);
    // A failed read can still return some bytes, so the error state is checked before they are
    // used.
    if (file.error() != QFileDevice::NoError)
        throw Model3DFileError(file.errorString().toStdString());
    if (bytes.size() > Model3DLoader::maximumFileSize)
        throw Model3DFileError("The model file is too large.");
    return bytes;
}

// The package's first file is its root layer, text or crate; ".usd" may be either.
std::optional<Scene> loadUSDZ(const QByteArray &bytes, const ThreeMFReader::Budget &budget)
{
    // Archive errors become nullopt here, which loadScene reports as unsupportedFormat. Other
    // exceptions pass through.
    try {
        const MinimalZIPArchive archive(bytes);
        if (archive.entries().empty())
            return std::nullopt;
        const MinimalZIPArchive::Entry &root = archive.entries().front();
        if (!root.name.endsWith(QStringLiteral(".usda"), Qt::CaseInsensitive) &&
            !root.name.endsWith(QStringLiteral(".usdc"), Qt::CaseInsensitive) &&
            !root.name.endsWith(QStringLiteral(".usd"), Qt::CaseInsensitive))
            return std::nullopt;
        const QByteArray layer = archive.extract(root, budget.maximumModelBytes);
        // The leading bytes decide between crate and text, not the name, so a crate layer named
        // ".usda" still reaches the crate reader. Only the crate reader takes the budget; the text
        // layer is bounded by the extract limit above.
        const auto geometries = layer.startsWith(USDCReader::magic) ? USDCReader::readMeshes(layer, budget)
                                                                    : USDAReader::readMeshes(layer);
        if (!geometries)
            return std::nullopt;
        Scene scene;
        for (const SceneGeometry &geometry : *geometries) {
            SceneNode node;
            node.name = geometry.name;
            // Each geometry is copied so that its material can be replaced before the node takes
            // shared ownership of it.
            auto shared = std::make_shared<SceneGeometry>(geometry);
            shared->material = Model3DLoader::neutralMaterial();
            node.geometry = std::move(shared);
            scene.rootNode.children.push_back(std::move(node));
        }
        return scene;
    } catch (const ThreeMFReaderError &) {
        return std::nullopt;
    }
}

} // namespace

const QSet<QString> &model3DExtensions()
{
    static const QSet<QString> extensions{QStringLiteral("3mf"), QStringLiteral("usdz"),
                                          QStringLiteral("obj"), QStringLiteral("stl"),
                                          QStringLiteral("ply")};
    return extensions;
}

// The base class is built first, so the message comes from the parameters; kind_ and extension_
// are not set yet at that point.
Model3DLoaderError::Model3DLoaderError(Kind kind, const QString &extension)
    : std::runtime_error(describe(kind, extension).toStdString()), kind_(kind), extension_(extension)
{
}

Model3DLoaderError Model3DLoaderError::unsupportedFormat(const QString &extension)
{
    return {Kind::unsupportedFormat, extension};
}

Model3DLoaderError Model3DLoaderError::emptyScene()
{
    return {Kind::emptyScene, {}};
}

QString Model3DLoaderError::errorDescription() const
{
    return describe(kind_, extension_);
}

// Places the camera on a fixed diagonal above the model, far enough out for the bounding sphere to
// fit the view, and aims it at the centre. Expects a radius above zero, which boundingSphere
// guarantees; with zero the eye would sit on the centre and have no direction to look in.
SceneNode &makeModelPreviewCamera(Scene &scene, const QVector3D &centre, float radius)
{
    SceneCamera camera;
    camera.fieldOfView = 35;
    // The clip planes scale with the model but have floors, so a tiny one still gets a near plane
    // above zero. Radius 10 gives 0.1 and 200; radius 1 gives 0.01 and 100.
    camera.zNear = std::max(0.01f * radius, 0.00001f);
    camera.zFar = std::max(20 * radius, 100.0f);
    const QVector3D direction = QVector3D(1.45f, 1.05f, 1.75f).normalized();
    // Dividing by 360 instead of 180 gives half the field of view in radians, here 17.5 degrees.
    // Radius 1 gives a distance of about 3.17 × 1.28 = 4.06, beyond the 3.33 at which the sphere
    // would just touch the edges of the view.
    const float distance = radius / std::tan(camera.fieldOfView * float(M_PI) / 360.0f) * 1.28f;
    const QVector3D eye = centre + direction * distance;

    SceneNode node;
    node.name = modelCameraNodeName;
    node.camera = camera;
    QMatrix4x4 view;
    view.lookAt(eye, centre, QVector3D(0, 1, 0));
    // lookAt yields the world-to-camera matrix, while a node's transform places it in the world,
    // hence the inverse.
    node.transform = view.inverted();
    scene.rootNode.children.push_back(std::move(node));
    // The reference points into the root's children, so adding another child may invalidate it.
    // prepareThumbnailScene adds its lights after this call and does not keep it.
    return scene.rootNode.children.back();
}

namespace Model3DLoader {

const SceneMaterial &neutralMaterial()
{
    static const SceneMaterial material{QStringLiteral("Neutral Model"),
                                        QColor::fromRgbF(0.66f, 0.69f, 0.73f, 1), 0.72f, 0.04f, true};
    return material;
}

Scene loadScene(const QString &path, const ThreeMFReader::Budget &budget)
{
    // suffix() takes the text after the last dot, so "part.v2.STL" gives "stl". It is checked
    // before the file is opened.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (!model3DExtensions().contains(extension))
        throw Model3DLoaderError::unsupportedFormat(extension);
    const QByteArray bytes = readWholeFile(path);
    std::optional<Scene> scene;
    if (extension == u"3mf") {
        // Errors from the 3MF reader are not translated: callers see ThreeMFReaderError here, but
        // unsupportedFormat for a broken USDZ or a failed import.
        scene = makeScene(ThreeMFReader::readModel(bytes, budget));
    } else if (extension == u"usdz") {
        scene = loadUSDZ(bytes, budget);
    } else {
        scene = SceneFileImporter::importScene(bytes, extension.toStdString());
        if (scene) {
            // One material for every model: previews show shape, and files differ in colour rules.
            for (SceneNode &node : scene->rootNode.children) {
                if (!node.geometry)
                    continue;
                // The geometry may be shared, so a copy takes the new material and the node is
                // pointed at the copy.
                auto geometry = std::make_shared<SceneGeometry>(*node.geometry);
                geometry->material = neutralMaterial();
                node.geometry = std::move(geometry);
            }
        }
    }
    if (!scene)
        throw Model3DLoaderError::unsupportedFormat(extension);
    // Catches files that parse well but hold no triangles, such as a bare point cloud.
    if (!hasRenderableGeometry(scene->rootNode))
        throw Model3DLoaderError::emptyScene();
    // The return type is not the optional's own type, so without the move the whole scene would be
    // copied.
    return std::move(*scene);
}

bool hasRenderableGeometry(const SceneNode &node)
{
    // An explicit stack keeps a deeply nested scene from exhausting the call stack. The pointers
    // stay valid because the tree is not changed during the walk.
    std::vector<const SceneNode *> pending{&node};
    while (!pending.empty()) {
        const SceneNode *current = pending.back();
        pending.pop_back();
        if (current->geometry && current->geometry->triangleCount() > 0)
            return true;
        for (const SceneNode &child : current->children)
            pending.push_back(&child);
    }
    return false;
}

// The reader has already applied every transform, so the whole model fits in one geometry under
// one untransformed node.
Scene makeScene(const ThreeMFModel &model)
{
    auto geometry = std::make_shared<SceneGeometry>();
    geometry->name = QStringLiteral("3MF Model");
    geometry->vertices = model.vertices;
    geometry->triangleIndices.reserve(model.triangles.size() * 3);
    for (const ThreeMFModel::Triangle &triangle : model.triangles)
        geometry->triangleIndices.insert(geometry->triangleIndices.end(),
                                         {triangle.v1, triangle.v2, triangle.v3});
    geometry->material = neutralMaterial();
    Scene scene;
    SceneNode node;
    node.geometry = std::move(geometry);
    scene.rootNode.children.push_back(std::move(node));
    return scene;
}

// The sphere is centred on the bounding box and reaches its corners. A box from (0, 0, 0) to (2,
// 4, 4) has centre (1, 2, 2), diagonal 6 and radius 3.
std::optional<ModelBoundingSphere> boundingSphere(const SceneNode &node)
{
    const std::optional<SceneBoundingBox> box = sceneBoundingBox(node);
    if (!box)
        return std::nullopt;
    const QVector3D centre = (box->minimum + box->maximum) / 2;
    const QVector3D extent = box->maximum - box->minimum;
    // The floor keeps the camera off the centre when all points coincide. The length must stay the
    // first argument: std::max then passes a NaN on to the finite check below instead of replacing
    // it with the floor.
    const float radius = std::max(extent.length() / 2, 0.0001f);
    // Vertices may hold infinite or NaN coordinates, for which no camera position can be worked
    // out.
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y()) || !std::isfinite(centre.z()) ||
        !std::isfinite(radius))
        return std::nullopt;
    return ModelBoundingSphere{centre, radius};
}

void prepareThumbnailScene(Scene &scene, const QVector3D &centre, float radius)
{
    scene.background = QColor::fromRgbF(0.94f, 0.94f, 0.94f, 1);
    makeModelPreviewCamera(scene, centre, radius);
    // Angles come in radians and rotate takes degrees, so -0.75 becomes about -43.
    auto addLight = [&scene](SceneLight::Type type, const QColor &color, float intensity,
                             const QVector3D &eulerAngles) {
        SceneNode node;
        node.light = SceneLight{type, color, intensity};
        // Yaw, then pitch, then roll, outermost first: roll acts on the light first.
        node.transform.rotate(qRadiansToDegrees(eulerAngles.y()), 0, 1, 0);
        node.transform.rotate(qRadiansToDegrees(eulerAngles.x()), 1, 0, 0);
        node.transform.rotate(qRadiansToDegrees(eulerAngles.z()), 0, 0, 1);
        scene.rootNode.children.push_back(std::move(node));
    };
    // A strong white light, a weaker bluish one from another side and an ambient light that lifts
    // the shadows. The ambient light's angles are zero because it has no direction.
    addLight(SceneLight::Type::directional, Qt::white, 1050, {-0.75f, 0.65f, 0});
    addLight(SceneLight::Type::directional, QColor::fromRgbF(0.76f, 0.84f, 1, 1), 500, {-0.2f, -1.7f, 0});
    addLight(SceneLight::Type::ambient, QColor::fromRgbF(0.82f, 0.82f, 0.82f, 1), 420, {0, 0, 0});
}

std::optional<QImage> renderThumbnail(const QString &path, int size, const std::function<bool()> &isCancelled)
{
    // Calling an empty std::function throws, so one that is not set counts as never cancelled.
    const auto cancelled = [&isCancelled] { return isCancelled && isCancelled(); };
    // The cheap refusals come first, before the file is read.
    if (!model3DExtensions().contains(QFileInfo(path).suffix().toLower()) || size <= 0 || cancelled() ||
        !SceneRenderer::defaultDeviceAvailable())
        return std::nullopt;
    std::optional<Scene> scene;
    try {
        scene = loadScene(path, ThreeMFReader::thumbnailBudget);
    } catch (const std::exception &) {
        // Whatever standard exception loading throws, running out of memory included, the caller
        // just gets no thumbnail.
        return std::nullopt;
    }
    // Cancellation is polled between the stages only; a load or a render that has begun runs to
    // its end.
    if (cancelled())
        return std::nullopt;
    // Measured before the camera and lights join the scene, so the framing depends on the model
    // alone.
    const auto sphere = boundingSphere(scene->rootNode);
    if (!sphere)
        return std::nullopt;
    prepareThumbnailScene(*scene, sphere->centre, sphere->radius);
    if (cancelled())
        return std::nullopt;
    // The renderer is given the camera by name, so this must be the name makeModelPreviewCamera
    // gave its node.
    return SceneRenderer::snapshot(*scene, modelCameraNodeName, size);
}

} // namespace Model3DLoader
} // namespace pondlark
