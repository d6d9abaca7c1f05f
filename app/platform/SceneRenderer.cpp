// A small z-buffer rasteriser: flat-shaded triangles, directional and ambient lights, linear-light
// shading, four samples per pixel averaged down.
#include "platform/SceneRenderer.h"

#include "database/ParallelFor.h"

#include <QVector4D>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

namespace pondlark::SceneRenderer {
namespace {

// Renders a scene into a square image on the CPU. The tree is first flattened into nodes with
// world matrices, from which the camera and lights are picked; those helpers also feed the OpenGL
// path. A snapshot then projects each geometry's vertices, turns its triangles into shaded screen
// triangles, fills colour and depth samples band by band, and averages the samples into pixels.
// Threads write to separate ranges, so the shared arrays need no locks, but each stage must be
// finished before the next reads it. The availability flag is separate, process-wide state that
// snapshots do not consult.
std::atomic<bool> deviceAvailable{true};

// The sRGB decoding curve: a straight piece near black, a power above it. A stored 0.5 becomes
// about 0.214.
float toLinear(float value)
{
    return value <= 0.04045f ? value / 12.92f : std::pow((value + 0.055f) / 1.055f, 2.4f);
}

// Linear light to 8-bit sRGB, by table: a pow per channel would dominate large thumbnails.
class SRGBEncoder {
public:
    SRGBEncoder()
    {
        for (std::size_t index = 0; index < table_.size(); ++index) {
            const float value = float(index) / float(table_.size() - 1);
            const float encoded =
                value <= 0.0031308f ? value * 12.92f : 1.055f * std::pow(value, 1 / 2.4f) - 0.055f;
            table_[index] = std::uint8_t(std::lround(std::clamp(encoded, 0.0f, 1.0f) * 255));
        }
    }
    std::uint8_t operator()(float linear) const
    {
        // Light sums may exceed 1, so the value is clamped before it indexes the table. Adding 0.5
        // rounds to the nearest entry, and an input of 1 gives 4095.5, cut to the last index,
        // 4095.
        const float clamped = std::clamp(linear, 0.0f, 1.0f);
        return table_[std::size_t(clamped * float(table_.size() - 1) + 0.5f)];
    }

private:
    std::array<std::uint8_t, 4096> table_{};
};

// A triangle ready to draw: its corners in samples (z in clip depth), its colour and the box of
// samples it may cover.
struct Triangle {
    // Screen positions are in samples, two per pixel each way, with y downwards. inverseArea keeps
    // the sign of the winding, and the four bounds are inclusive.
    QVector3D a, b, c;
    QVector3D shaded;
    float inverseArea;
    int minX, maxX, minY, maxY;
};

// Below these, threads cost more than they save.
constexpr std::size_t parallelVertices = 20'000;
// Also decides whether drawing is split into bands, there by the triangles of the whole scene
// rather than of one geometry.
constexpr std::size_t parallelTriangles = 20'000;

} // namespace

// Lists parents before children, in the same depth-first order as SceneNode::childNode(). The
// entries point into root's tree, so they are valid only while that tree lives unchanged.
std::vector<PlacedNode> placedNodes(const SceneNode &root)
{
    std::vector<PlacedNode> placed;
    std::vector<PlacedNode> pending{{&root, root.transform}};
    while (!pending.empty()) {
        // A copy, because the pushes below can reallocate the stack while its matrix is still
        // needed.
        PlacedNode current = pending.back();
        pending.pop_back();
        placed.push_back(current);
        for (auto child = current.node->children.rbegin(); child != current.node->children.rend(); ++child)
            pending.push_back({&*child, current.world * child->transform});
    }
    return placed;
}

// The first node of that name settles it: without a camera the answer is nullptr, even if a later
// node of the same name has one. The result points into placed.
const PlacedNode *placedCamera(const std::vector<PlacedNode> &placed, const QString &cameraName)
{
    for (const PlacedNode &entry : placed)
        if (entry.node->name == cameraName)
            return entry.node->camera ? &entry : nullptr;
    return nullptr;
}

QVector3D linearColor(const QColor &color)
{
    return {toLinear(float(color.redF())), toLinear(float(color.greenF())), toLinear(float(color.blueF()))};
}

// Ambient lights are summed into one colour wherever they stand; directional ones stay separate,
// in node order. Intensity scales the linear colour, so white at 500 gives 0.5 per channel.
Lighting sceneLighting(const std::vector<PlacedNode> &placed)
{
    Lighting lighting;
    for (const PlacedNode &entry : placed) {
        if (!entry.node->light)
            continue;
        const SceneLight &light = *entry.node->light;
        const QVector3D radiance = linearColor(light.color) * (light.intensity / 1000.0f);
        if (light.type == SceneLight::Type::ambient) {
            lighting.ambient += radiance;
        } else {
            // Lights shine down their own -Z, and shading wants the way back to the light: an
            // unrotated light gives (0, 0, 1). mapVector ignores the node's position, and
            // normalizing removes its scale.
            const QVector3D towards = -entry.world.mapVector(QVector3D(0, 0, -1)).normalized();
            lighting.directional.emplace_back(towards, radiance);
        }
    }
    return lighting;
}

bool defaultDeviceAvailable()
{
    return deviceAvailable.load();
}

// Changes the answer for the whole process until it is set again.
void setDefaultDeviceAvailableForTesting(bool available)
{
    deviceAvailable.store(available);
}

// Zero workers leaves the choice to the overload below.
std::optional<QImage> snapshot(const Scene &scene, const QString &cameraName, int size)
{
    return snapshot(scene, cameraName, size, 0);
}

// nullopt for a size below 1 or when the name does not lead to a camera. The number of workers
// affects speed only, not the picture.
std::optional<QImage> snapshot(const Scene &scene, const QString &cameraName, int size, unsigned requestedWorkers)
{
    if (size <= 0)
        return std::nullopt;
    const std::vector<PlacedNode> placed = placedNodes(scene.rootNode);
    const PlacedNode *cameraEntry = placedCamera(placed, cameraName);
    if (!cameraEntry)
        return std::nullopt;
    const QVector3D eye = cameraEntry->world.map(QVector3D(0, 0, 0));
    const SceneCamera &camera = *cameraEntry->node->camera;
    QMatrix4x4 projection;
    projection.perspective(camera.fieldOfView, 1.0f, camera.zNear, camera.zFar);
    const QMatrix4x4 viewProjection = projection * cameraEntry->world.inverted();
    const Lighting lighting = sceneLighting(placed);

    const int samples = size * 2;
    // Kept linear like the shaded colours, because edge pixels average the two before encoding.
    const QVector3D background = linearColor(scene.background);
    std::vector<QVector3D> color(std::size_t(samples) * std::size_t(samples), background);
    // Infinity lets the first triangle over a sample win, whatever its depth.
    std::vector<float> depth(color.size(), std::numeric_limits<float>::infinity());

    // Large models are set up in slices and drawn in horizontal bands side by side. Every band
    // meets the triangles in file order, so each sample ends as the serial drawing leaves it.
    const unsigned workers = requestedWorkers != 0 ? requestedWorkers : std::min(physicalCoreCount(), 8U);
    std::vector<QVector3D> worldPoints;
    std::vector<QVector4D> screenPoints;
    std::vector<Triangle> triangles;
    for (const PlacedNode &entry : placed) {
        const SceneGeometry *geometry = entry.node->geometry.get();
        if (!geometry)
            continue;
        const QMatrix4x4 transform = viewProjection * entry.world;
        const std::size_t vertexCount = geometry->vertices.size();
        worldPoints.resize(vertexCount);
        screenPoints.resize(vertexCount);
        const unsigned vertexWorkers = vertexCount >= parallelVertices ? workers : 1;
        parallelFor(vertexWorkers, vertexWorkers, [&](std::size_t slice) {
            // Computing both ends from the total leaves no gap or overlap even when the count does
            // not divide evenly. With 20,000 vertices and 8 workers, slice 3 covers 7,500 up to
            // 10,000.
            const std::size_t begin = vertexCount * slice / vertexWorkers;
            const std::size_t end = vertexCount * (slice + 1) / vertexWorkers;
            for (std::size_t index = begin; index < end; ++index) {
                worldPoints[index] = entry.world.map(geometry->vertices[index]);
                const QVector4D clip = transform * QVector4D(geometry->vertices[index], 1);
                // w below zero lies behind the eye; such triangles are dropped whole below.
                const float w = clip.w();
                // Maps -1..1 onto the sample grid and turns y downwards: with 512 samples the
                // centre lands on 256, and the top edge, y = 1, on 0. A w of zero gives unusable
                // numbers here, which the w test below keeps from being drawn.
                screenPoints[index] = QVector4D((clip.x() / w * 0.5f + 0.5f) * float(samples),
                                                (0.5f - clip.y() / w * 0.5f) * float(samples), clip.z() / w, w);
            }
        });
        const QVector3D albedo = linearColor(geometry->material.diffuse);
        const std::vector<std::uint32_t> &indices = geometry->triangleIndices;
        const std::size_t triangleCount = indices.size() / 3;
        const unsigned setupWorkers = triangleCount >= parallelTriangles ? workers : 1;
        // One list per slice, so that threads never append to the same vector; joining the lists
        // in slice order restores file order.
        std::vector<std::vector<Triangle>> slices(setupWorkers);
        parallelFor(setupWorkers, setupWorkers, [&](std::size_t slice) {
            std::vector<Triangle> &out = slices[slice];
            const std::size_t begin = triangleCount * slice / setupWorkers;
            const std::size_t end = triangleCount * (slice + 1) / setupWorkers;
            out.reserve(end - begin);
            for (std::size_t triangle = begin; triangle < end; ++triangle) {
                const std::size_t first = triangle * 3;
                const std::uint32_t ia = indices[first], ib = indices[first + 1], ic = indices[first + 2];
                const QVector4D &a = screenPoints[ia], &b = screenPoints[ib], &c = screenPoints[ic];
                if (a.w() <= 0 || b.w() <= 0 || c.w() <= 0)
                    continue;
                // Twice the signed area on screen. The negated test after it rejects NaN along
                // with zero, so 1 / area further down is never a division by zero.
                const float area = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
                if (!(std::abs(area) > 0))
                    continue;

                // Flat shading from the face itself: files disagree on normals, previews should not.
                QVector3D normal = QVector3D::crossProduct(worldPoints[ib] - worldPoints[ia],
                                                           worldPoints[ic] - worldPoints[ia])
                                       .normalized();
                // A negative product means the face looks away from the eye. This is judged in
                // world space, so the flipped screen y plays no part.
                if (QVector3D::dotProduct(normal, eye - worldPoints[ia]) < 0) {
                    if (!geometry->material.doubleSided)
                        continue;
                    normal = -normal;
                }
                QVector3D light = lighting.ambient;
                for (const auto &[towards, radiance] : lighting.directional)
                    light += radiance * std::max(0.0f, QVector3D::dotProduct(normal, towards));

                // Limited while still float, since converting a float outside int's range is
                // undefined and a corner near the eye can project very far out.
                const float minX = std::max(0.0f, std::floor(std::min({a.x(), b.x(), c.x()})));
                const float maxX = std::min(float(samples - 1), std::ceil(std::max({a.x(), b.x(), c.x()})));
                const float minY = std::max(0.0f, std::floor(std::min({a.y(), b.y(), c.y()})));
                const float maxY = std::min(float(samples - 1), std::ceil(std::max({a.y(), b.y(), c.y()})));
                // Empty ranges mean the triangle lies off the picture: with 512 samples, one
                // spanning x 600 to 700 gets minX 600 and maxX 511.
                if (!(minX <= maxX) || !(minY <= maxY))
                    continue;
                out.push_back({{a.x(), a.y(), a.z()},
                               {b.x(), b.y(), b.z()},
                               {c.x(), c.y(), c.z()},
                               albedo * light,
                               1 / area,
                               int(minX),
                               int(maxX),
                               int(minY),
                               int(maxY)});
            }
        });
        for (std::vector<Triangle> &slice : slices)
            triangles.insert(triangles.end(), slice.begin(), slice.end());
    }

    const unsigned bands = triangles.size() >= parallelTriangles ? workers : 1;
    parallelFor(bands, bands, [&](std::size_t band) {
        // Each band owns its rows of colour and depth. With 512 samples and 8 bands, band 3 takes
        // rows 192 to 255; when there are more bands than rows, some come out empty and their
        // loops do not run.
        const int bandTop = int(std::size_t(samples) * band / bands);
        const int bandBottom = int(std::size_t(samples) * (band + 1) / bands);
        for (const Triangle &t : triangles) {
            const int top = std::max(t.minY, bandTop), bottom = std::min(t.maxY, bandBottom - 1);
            for (int y = top; y <= bottom; ++y) {
                const float py = float(y) + 0.5f;
                for (int x = t.minX; x <= t.maxX; ++x) {
                    const float px = float(x) + 0.5f;
                    // Each weight is a sub-triangle's area over the whole, taken at the sample's
                    // centre. For corners (0,0), (4,0), (0,4) and the centre (0.5, 0.5) they are
                    // 0.75, 0.125 and 0.125. Reversed winding flips both areas, so inside stays
                    // positive.
                    const float w0 = ((t.b.x() - px) * (t.c.y() - py) - (t.b.y() - py) * (t.c.x() - px)) *
                                     t.inverseArea;
                    const float w1 = ((t.c.x() - px) * (t.a.y() - py) - (t.c.y() - py) * (t.a.x() - px)) *
                                     t.inverseArea;
                    const float w2 = 1 - w0 - w1;
                    // Written so that NaN fails every test.
                    if (!(w0 >= 0 && w1 >= 0 && w2 >= 0))
                        continue;
                    const float z = w0 * t.a.z() + w1 * t.b.z() + w2 * t.c.z();
                    // Near and far clipping happens per sample here, so a triangle crossing either
                    // plane is cut, not dropped.
                    if (!(z >= -1 && z <= 1))
                        continue;
                    const std::size_t at = std::size_t(y) * std::size_t(samples) + std::size_t(x);
                    // On equal depth the earlier triangle stays, which is why file order has to
                    // survive the slicing.
                    if (z >= depth[at])
                        continue;
                    depth[at] = z;
                    color[at] = t.shaded;
                }
            }
        }
    });

    // Built on the first snapshot and shared afterwards; the language makes this initialisation
    // thread-safe, and the table is only read from then on.
    static const SRGBEncoder encode;
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            // The top left of the pixel's 2 by 2 block. At size 2 there are 4 samples per row, so
            // pixel (1, 0) averages samples 2, 3, 6 and 7.
            const std::size_t top = std::size_t(2 * y) * std::size_t(samples) + std::size_t(2 * x);
            const std::size_t bottom = top + std::size_t(samples);
            // Averaged before encoding, so a pixel half white and half black becomes 188, not the
            // darker 128 that averaging encoded values would give.
            const QVector3D average =
                (color[top] + color[top + 1] + color[bottom] + color[bottom + 1]) * 0.25f;
            line[x] = qRgb(encode(average.x()), encode(average.y()), encode(average.z()));
        }
    }
    return image;
}

} // namespace pondlark::SceneRenderer
