// 3D models (3MF, USDZ, OBJ, STL, PLY) as scenes: loading, checking, framing, and square
// thumbnails under fixed lighting.
#pragma once

#include "platform/SceneGraph.h"
#include "thumbnails/ThreeMFReader.h"

#include <QImage>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace pondlark {

// Lower-cased path extensions shown as 3D models.
const QSet<QString> &model3DExtensions();

class Model3DLoaderError : public std::runtime_error {
public:
    enum class Kind { unsupportedFormat, emptyScene };

    static Model3DLoaderError unsupportedFormat(const QString &extension);
    static Model3DLoaderError emptyScene();

    Kind kind() const { return kind_; }
    const QString &extension() const { return extension_; }
    QString errorDescription() const;

    friend bool operator==(const Model3DLoaderError &a, const Model3DLoaderError &b)
    {
        return a.kind_ == b.kind_ && a.extension_ == b.extension_;
    }

private:
    Model3DLoaderError(Kind kind, const QString &extension);

    Kind kind_;
    QString extension_;
};

// A model file that cannot be read whole.
class Model3DFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ModelBoundingSphere {
    QVector3D centre;
    float radius = 0;
};

inline const QString modelCameraNodeName = QStringLiteral("PondlarkModelCamera");

// Adds the camera node to the scene's root and returns it.
SceneNode &makeModelPreviewCamera(Scene &scene, const QVector3D &centre, float radius);

namespace Model3DLoader {

// Model files above this size are not read.
inline constexpr qint64 maximumFileSize = qint64(256) << 20;

const SceneMaterial &neutralMaterial();

// Throws Model3DLoaderError, ThreeMFReaderError or Model3DFileError. The budget bounds a 3MF
// model and a USDZ's crate layer; the thumbnail renderer passes the thumbnail's.
Scene loadScene(const QString &path, const ThreeMFReader::Budget &budget = ThreeMFReader::viewBudget);
bool hasRenderableGeometry(const SceneNode &node);
Scene makeScene(const ThreeMFModel &model);
std::optional<ModelBoundingSphere> boundingSphere(const SceneNode &node);
void prepareThumbnailScene(Scene &scene, const QVector3D &centre, float radius);
// size × size; nullopt on every failure.
std::optional<QImage> renderThumbnail(const QString &path, int size,
                                      const std::function<bool()> &isCancelled);

} // namespace Model3DLoader
} // namespace pondlark
