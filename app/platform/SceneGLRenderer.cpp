// The OpenGL counterpart of the software rasteriser: both take placement, lights and colours from
// the scene renderer's shared pieces.
#include "platform/SceneGLRenderer.h"

#include "platform/SceneRenderer.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <cmath>
#include <limits>

namespace pondlark {

namespace {

// Written once in GLSL ES 1.00 words; the prefix maps them onto the dialect of the context, so the
// same source runs on desktop GL (compatibility or core) and on GLES 2, Mesa's llvmpipe included.
constexpr char vertexBody[] = R"(
ATTRIBUTE vec3 position;
ATTRIBUTE vec3 normal;
uniform mat4 viewProjection;
VARYING_OUT vec3 worldPosition;
VARYING_OUT vec3 faceNormal;
void main()
{
    worldPosition = position;
    faceNormal = normal;
    gl_Position = viewProjection * vec4(position, 1.0);
}
)";

// Lights each fragment in linear light and encodes to sRGB last; step picks the linear or the
// power branch per channel, so a linear 0.5 leaves as about 0.735. The loop runs over all eight
// entries because GLSL ES 1.00 wants constant bounds; unused lights must therefore arrive as
// zeros. The 8 has to stay equal to maximumDirectionalLights.
constexpr char fragmentBody[] = R"(
VARYING_IN vec3 worldPosition;
VARYING_IN vec3 faceNormal;
uniform vec3 eye;
uniform vec3 albedo;
uniform float doubleSided;
uniform vec3 ambient;
uniform vec3 lightTowards[8];
uniform vec3 lightRadiance[8];
void main()
{
    vec3 n = faceNormal;
    // The face's own normal decides what is seen: files disagree on winding and normals.
    if (dot(n, eye - worldPosition) < 0.0) {
        if (doubleSided < 0.5)
            discard;
        n = -n;
    }
    vec3 light = ambient;
    for (int index = 0; index < 8; ++index)
        light += lightRadiance[index] * max(0.0, dot(n, lightTowards[index]));
    vec3 linear = clamp(albedo * light, 0.0, 1.0);
    vec3 encoded = mix(linear * 12.92, 1.055 * pow(linear, vec3(1.0 / 2.4)) - 0.055,
                       step(vec3(0.0031308), linear));
    FRAGMENT_COLOUR = vec4(encoded, 1.0);
}
)";

// Puts the dialect's prefix before the body. Needs a current context, which it asks for the
// dialect. The #version line has to come first in the source, so nothing may be placed ahead of
// the prefix.
QByteArray shaderSource(const char *body, bool vertex)
{
    const QOpenGLContext *context = QOpenGLContext::currentContext();
    QByteArray prefix;
    if (context->isOpenGLES()) {
        prefix = "#version 100\nprecision highp float;\n#define ATTRIBUTE attribute\n"
                 "#define VARYING_OUT varying\n#define VARYING_IN varying\n#define FRAGMENT_COLOUR gl_FragColor\n";
    } else if (context->format().profile() == QSurfaceFormat::CoreProfile) {
        prefix = "#version 150\n#define ATTRIBUTE in\n#define VARYING_OUT out\n#define VARYING_IN in\n"
                 "#define FRAGMENT_COLOUR fragmentColour\n";
        // The core profile has no gl_FragColor, so the fragment stage declares its own output; a
        // vertex shader must not get this line.
        if (!vertex)
            prefix += "out vec4 fragmentColour;\n";
    } else {
        prefix = "#version 120\n#define ATTRIBUTE attribute\n#define VARYING_OUT varying\n"
                 "#define VARYING_IN varying\n#define FRAGMENT_COLOUR gl_FragColor\n";
    }
    return prefix + body;
}

} // namespace

// Counts first, then fills: the budget is checked before any vertex memory is taken, and the
// reserve fits exactly. Each placed node with triangles yields one part, so a geometry shared by
// two nodes is written twice, once per world transform. Indices are trusted to lie below
// vertices.size(), as SceneGeometry requires.
std::optional<SceneGLMesh> makeSceneGLMesh(const Scene &scene, std::size_t budgetBytes)
{
    const std::vector<SceneRenderer::PlacedNode> placed = SceneRenderer::placedNodes(scene.rootNode);
    std::size_t triangles = 0;
    for (const SceneRenderer::PlacedNode &entry : placed)
        if (entry.node->geometry)
            triangles += entry.node->geometry->triangleCount();
    // 3 corners of 6 floats make 72 bytes, so the default budget of 268,435,456 bytes admits
    // 3,728,270 triangles. Dividing the budget, instead of multiplying the count, keeps the test
    // free of overflow.
    const std::size_t bytesPerTriangle = 3 * SceneGLMesh::floatsPerCorner * sizeof(float);
    // A draw call counts corners in an int.
    if (triangles == 0 || triangles > budgetBytes / bytesPerTriangle ||
        triangles * 3 > std::size_t(std::numeric_limits<int>::max()))
        return std::nullopt;

    SceneGLMesh mesh;
    mesh.corners.reserve(triangles * 3 * SceneGLMesh::floatsPerCorner);
    for (const SceneRenderer::PlacedNode &entry : placed) {
        const SceneGeometry *geometry = entry.node->geometry.get();
        if (!geometry || geometry->triangleCount() == 0)
            continue;
        SceneGLMesh::Part part;
        // Parts lie end to end in one array. After a part of 2 triangles, the next starts at
        // corner 6; if it has 5 triangles its cornerCount is 15.
        part.firstCorner = int(mesh.corners.size() / SceneGLMesh::floatsPerCorner);
        part.albedo = SceneRenderer::linearColor(geometry->material.diffuse);
        part.doubleSided = geometry->material.doubleSided;
        const std::vector<std::uint32_t> &indices = geometry->triangleIndices;
        for (std::size_t first = 0; first + 2 < indices.size(); first += 3) {
            const QVector3D a = entry.world.map(geometry->vertices[indices[first]]);
            const QVector3D b = entry.world.map(geometry->vertices[indices[first + 1]]);
            const QVector3D c = entry.world.map(geometry->vertices[indices[first + 2]]);
            // Taken from the corners after the world transform, so scaling in a node cannot skew
            // it. A triangle without area gets a zero normal, and covers no pixel anyway.
            const QVector3D normal = QVector3D::crossProduct(b - a, c - a).normalized();
            for (const QVector3D &corner : {a, b, c})
                mesh.corners.insert(mesh.corners.end(),
                                    {corner.x(), corner.y(), corner.z(), normal.x(), normal.y(), normal.z()});
        }
        part.cornerCount = int(mesh.corners.size() / SceneGLMesh::floatsPerCorner) - part.firstCorner;
        mesh.parts.push_back(part);
    }
    return mesh;
}

// Tries once and remembers the outcome either way, so a caller may ask before every frame without
// compiling again. Only release() clears a failure and allows another attempt.
bool SceneGLRenderer::initialize()
{
    if (ready_ || failed_)
        return ready_;
    auto program = std::make_unique<QOpenGLShaderProgram>();
    const bool built = program->addShaderFromSourceCode(QOpenGLShader::Vertex, shaderSource(vertexBody, true)) &&
                       program->addShaderFromSourceCode(QOpenGLShader::Fragment, shaderSource(fragmentBody, false));
    // Locations take effect at link time, so they are bound before link(); setUpAttributes()
    // relies on 0 and 1.
    program->bindAttributeLocation("position", 0);
    program->bindAttributeLocation("normal", 1);
    if (!built || !program->link()) {
        qWarning("3D preview: the OpenGL shader did not build, drawing in software: %s", qPrintable(program->log()));
        failed_ = true;
        return false;
    }
    program_ = std::move(program);
    ready_ = true;
    return true;
}

// Replaces the mesh held so far. parts_ is emptied first and filled last, so when the buffer
// cannot be created hasMesh() is false and draw() declines. Does nothing before a successful
// initialize().
void SceneGLRenderer::upload(const SceneGLMesh &mesh)
{
    if (!ready_)
        return;
    parts_.clear();
    if (!buffer_.isCreated() && !buffer_.create())
        return;
    buffer_.bind();
    buffer_.allocate(mesh.corners.data(), int(mesh.byteCount()));
    buffer_.release();
    // Optional on desktop compatibility contexts, required by core ones.
    if (vertexArray_.isCreated() || vertexArray_.create()) {
        QOpenGLVertexArrayObject::Binder binder(&vertexArray_);
        program_->bind();
        setUpAttributes();
        program_->release();
        // The array keeps its attributes; a bound buffer would turn the pointers of a later
        // software frame's painter into offsets.
        buffer_.release();
    }
    parts_ = mesh.parts;
}

void SceneGLRenderer::setUpAttributes()
{
    // Attribute pointers refer to the buffer bound when they are set, so the bind comes first. A
    // corner spans 24 bytes, with the position at byte 0 and the normal at byte 12.
    buffer_.bind();
    const int stride = SceneGLMesh::floatsPerCorner * int(sizeof(float));
    program_->enableAttributeArray(0);
    program_->enableAttributeArray(1);
    program_->setAttributeBuffer(0, GL_FLOAT, 0, 3, stride);
    program_->setAttributeBuffer(1, GL_FLOAT, 3 * int(sizeof(float)), 3, stride);
}

// Every reason to return false is checked before the first GL call, so a refused frame leaves the
// framebuffer and the GL state untouched and the caller can draw in software. The scene supplies
// camera, lights and background at each draw, while triangles and albedo come from the last
// upload(); a changed geometry shows only after another upload.
bool SceneGLRenderer::draw(const Scene &scene, const QString &cameraName, QSize pixels)
{
    // An empty size also has to stop here because the aspect below divides by the height.
    if (!ready_ || parts_.empty() || pixels.isEmpty())
        return false;
    const std::vector<SceneRenderer::PlacedNode> placed = SceneRenderer::placedNodes(scene.rootNode);
    const SceneRenderer::PlacedNode *cameraEntry = SceneRenderer::placedCamera(placed, cameraName);
    if (!cameraEntry)
        return false;
    const SceneRenderer::Lighting lighting = SceneRenderer::sceneLighting(placed);
    if (lighting.directional.size() > std::size_t(maximumDirectionalLights))
        return false;

    // The software frame is a square of the shorter side; the longer side sees further out.
    SceneCamera camera = *cameraEntry->node->camera;
    const float aspect = float(pixels.width()) / float(pixels.height());
    // The field of view is vertical, so a wide view needs no change. A tall one widens it until
    // the width spans the original angle: at 400 by 800 the aspect is 0.5, and 60 degrees become 2
    // * atan(0.577 / 0.5), about 98.2.
    if (aspect < 1) {
        const float halfAngle = qDegreesToRadians(camera.fieldOfView) / 2;
        camera.fieldOfView = qRadiansToDegrees(2 * std::atan(std::tan(halfAngle) / aspect));
    }
    QMatrix4x4 projection;
    projection.perspective(camera.fieldOfView, aspect, camera.zNear, camera.zFar);

    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    gl->glViewport(0, 0, pixels.width(), pixels.height());
    const QColor background = scene.background;
    // Clearing bypasses the shader, so the background goes in as sRGB, not linear.
    gl->glClearColor(float(background.redF()), float(background.greenF()), float(background.blueF()), 1);
    gl->glClearDepthf(1);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LESS);
    // The fragment shader decides by the normal which side is seen; culling by winding would take
    // away the back faces of double-sided parts.
    gl->glDisable(GL_CULL_FACE);
    gl->glDisable(GL_BLEND);

    program_->bind();
    program_->setUniformValue("viewProjection", projection * cameraEntry->world.inverted());
    program_->setUniformValue("eye", cameraEntry->world.map(QVector3D(0, 0, 0)));
    program_->setUniformValue("ambient", lighting.ambient);
    // QVector3D starts as zero and the full arrays are sent, so with 2 lights the other 6 entries
    // add nothing and no light of an earlier frame lingers.
    QVector3D towards[maximumDirectionalLights];
    QVector3D radiance[maximumDirectionalLights];
    for (std::size_t index = 0; index < lighting.directional.size(); ++index) {
        towards[index] = lighting.directional[index].first;
        radiance[index] = lighting.directional[index].second;
    }
    program_->setUniformValueArray("lightTowards", towards, maximumDirectionalLights);
    program_->setUniformValueArray("lightRadiance", radiance, maximumDirectionalLights);
    {
        QOpenGLVertexArrayObject::Binder binder(&vertexArray_);
        // Without a vertex array object the attribute setup is part of every draw.
        if (!vertexArray_.isCreated())
            setUpAttributes();
        for (const SceneGLMesh::Part &part : parts_) {
            program_->setUniformValue("albedo", part.albedo);
            program_->setUniformValue("doubleSided", part.doubleSided ? 1.0f : 0.0f);
            gl->glDrawArrays(GL_TRIANGLES, part.firstCorner, part.cornerCount);
        }
        if (!vertexArray_.isCreated()) {
            program_->disableAttributeArray(0);
            program_->disableAttributeArray(1);
            buffer_.release();
        }
    }
    program_->release();
    // The depth test is switched off again so that later 2D painting in this context is not tested
    // against the scene's depth.
    gl->glDisable(GL_DEPTH_TEST);
    return true;
}

// Returns the object to its initial state, so initialize() and upload() can run again, in another
// context too. Dropping the GL objects needs the old context to be current.
void SceneGLRenderer::release()
{
    parts_.clear();
    if (vertexArray_.isCreated())
        vertexArray_.destroy();
    if (buffer_.isCreated())
        buffer_.destroy();
    program_.reset();
    ready_ = false;
    failed_ = false;
}

} // namespace pondlark
