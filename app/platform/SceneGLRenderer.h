// Drawing of a scene graph through OpenGL: the same placement, flat shading, lights and sRGB
// output as the software rasteriser, so that a view may draw with either and look the same.
#pragma once

#include "platform/SceneGraph.h"

#include <QOpenGLBuffer>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QSize>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace pondlark {

// A scene's triangles in world space, three corners each carrying the face's normal: flat shading
// without derivatives, which GLSL ES 1.00 lacks. Built on any thread, uploaded on the GUI thread.
struct SceneGLMesh {
    struct Part {
        int firstCorner = 0;
        int cornerCount = 0;
        // Linear light.
        QVector3D albedo;
        bool doubleSided = false;
    };
    // x, y, z, then the normal's x, y, z, per corner.
    std::vector<float> corners;
    std::vector<Part> parts;

    static constexpr int floatsPerCorner = 6;
    std::size_t byteCount() const { return corners.size() * sizeof(float); }
};

// Above this much vertex data a scene is drawn by the software rasteriser instead: a larger upload
// stalls the GUI thread and can exhaust a small or shared graphics memory, where the software
// frame degrades only in speed.
inline constexpr std::size_t sceneGLBudgetBytes = std::size_t(256) << 20;

// nullopt when the scene's vertex data would exceed budgetBytes, or the scene has no triangle.
std::optional<SceneGLMesh> makeSceneGLMesh(const Scene &scene, std::size_t budgetBytes = sceneGLBudgetBytes);

// The GPU side of one mesh, in one context: every call but the constructor needs that context
// current, release() included, which the owner calls before the context goes.
class SceneGLRenderer {
public:
    SceneGLRenderer() = default;
    ~SceneGLRenderer() = default;
    SceneGLRenderer(const SceneGLRenderer &) = delete;
    SceneGLRenderer &operator=(const SceneGLRenderer &) = delete;

    // Compiles and links the shader once; false when the context cannot run it, and the caller
    // draws in software.
    bool initialize();
    bool isReady() const { return ready_; }
    void upload(const SceneGLMesh &mesh);
    bool hasMesh() const { return !parts_.empty(); }
    // Fills the bound framebuffer of pixels device pixels: the camera's frame in its centred
    // square, as the software snapshot frames it, and the same view continued to the sides. False,
    // drawing nothing, without that camera, a mesh or a working shader, or with more directional
    // lights than the shader takes.
    bool draw(const Scene &scene, const QString &cameraName, QSize pixels);
    void release();

private:
    static constexpr int maximumDirectionalLights = 8;

    // With the program bound: the buffer's layout into the shader's attributes.
    void setUpAttributes();

    std::unique_ptr<QOpenGLShaderProgram> program_;
    QOpenGLBuffer buffer_{QOpenGLBuffer::VertexBuffer};
    QOpenGLVertexArrayObject vertexArray_;
    std::vector<SceneGLMesh::Part> parts_;
    bool ready_ = false;
    bool failed_ = false;
};

} // namespace pondlark
