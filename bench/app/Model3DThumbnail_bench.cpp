// 3D previews: a thumbnail of a 100,000-triangle model (from the file, and drawing alone), and
// 3MF reading in bytes per second.
#include "app/thumbnails/ZIPFixtures.h"
#include "platform/SceneRenderer.h"
#include "thumbnails/Model3DLoader.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace pondlark::bench {
namespace {

// A UV sphere of about `triangles` triangles, as vertex positions and index triples.
struct Sphere {
    // Points on a sphere of radius 1 around the origin, stored ring by ring from the +y pole to
    // the -y pole.
    std::vector<QVector3D> vertices;
    // Three entries per triangle, each a position in `vertices`.
    std::vector<std::uint32_t> indices;
};

// The count is rounded down to a whole grid: 100000 gives 223 rings and 224 segments, so 2 * 223 *
// 224 = 99904 triangles over 224 * 225 = 50400 vertices. `triangles` must be at least 2, or
// `rings` becomes 0 and is then divided by.
Sphere makeSphere(int triangles)
{
    const int rings = int(std::sqrt(triangles / 2.0));
    const int segments = triangles / (2 * rings);
    Sphere sphere;
    for (int ring = 0; ring <= rings; ++ring) {
        const double theta = M_PI * ring / rings;
        // The inclusive bound repeats the first position of the ring at its end, so the last quad
        // needs no wrap back to index 0.
        for (int segment = 0; segment <= segments; ++segment) {
            const double phi = 2 * M_PI * segment / segments;
            sphere.vertices.emplace_back(float(std::sin(theta) * std::cos(phi)), float(std::cos(theta)),
                                         float(std::sin(theta) * std::sin(phi)));
        }
    }
    for (int ring = 0; ring < rings; ++ring) {
        for (int segment = 0; segment < segments; ++segment) {
            // A row holds segments + 1 vertices, hence the stride. With 224 segments, ring 1,
            // segment 0 gives a = 225 and, one ring below, b = 450. In the rows touching the
            // poles, one triangle of each quad collapses to no area but still counts.
            const auto a = std::uint32_t(ring * (segments + 1) + segment);
            const auto b = a + std::uint32_t(segments + 1);
            sphere.indices.insert(sphere.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
    return sphere;
}

// Binary STL shares no vertices, so each triangle repeats its three corners in a 50-byte record
// after an 84-byte start: 99904 triangles take 4,995,284 bytes.
QByteArray binarySTL(const Sphere &sphere)
{
    QByteArray bytes(80, ' ');
    // Copied in the host's byte order, which is the order STL expects on a little-endian machine.
    const auto count = std::uint32_t(sphere.indices.size() / 3);
    bytes.append(reinterpret_cast<const char *>(&count), 4);
    for (std::size_t first = 0; first < sphere.indices.size(); first += 3) {
        // The first three floats are the facet normal and stay zero; the corners fill 3 to 11.
        float record[12] = {};
        for (int corner = 0; corner < 3; ++corner) {
            const QVector3D &v = sphere.vertices[sphere.indices[first + std::size_t(corner)]];
            record[3 + corner * 3] = v.x();
            record[4 + corner * 3] = v.y();
            record[5 + corner * 3] = v.z();
        }
        bytes.append(reinterpret_cast<const char *>(record), sizeof record);
        // The two-byte attribute field that ends each STL record.
        bytes.append(2, '\0');
    }
    return bytes;
}

QByteArray threeMF(const Sphere &sphere)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model unit=\"millimeter\" "
                     "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">"
                     "<resources><object id=\"1\" type=\"model\"><mesh><vertices>";
    // Vertices are written in array order because the triangles below refer to them by position.
    for (const QVector3D &v : sphere.vertices)
        xml += QStringLiteral("<vertex x=\"%1\" y=\"%2\" z=\"%3\"/>")
                   .arg(v.x(), 0, 'g', 8)
                   .arg(v.y(), 0, 'g', 8)
                   .arg(v.z(), 0, 'g', 8)
                   .toUtf8();
    xml += "</vertices><triangles>";
    for (std::size_t first = 0; first < sphere.indices.size(); first += 3)
        xml += QStringLiteral("<triangle v1=\"%1\" v2=\"%2\" v3=\"%3\"/>")
                   .arg(sphere.indices[first])
                   .arg(sphere.indices[first + 1])
                   .arg(sphere.indices[first + 2])
                   .toUtf8();
    xml += "</triangles></mesh></object></resources><build><item objectid=\"1\"/></build></model>";
    return test::buildZIP({{QStringLiteral("3D/3dmodel.model"), xml}});
}

// The file is closed, and so flushed, before the caller gets the path. The path is returned even
// if the open failed.
QString writeFile(const QTemporaryDir &directory, const QString &name, const QByteArray &bytes)
{
    const QString path = directory.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

void BM_ModelThumbnailFromFile(benchmark::State &state)
{
    // Must outlive the loop, since its destructor deletes the model that every iteration reads
    // again.
    QTemporaryDir directory;
    const QString path =
        writeFile(directory, QStringLiteral("sphere.stl"), binarySTL(makeSphere(int(state.range(1)))));
    const int size = int(state.range(0));
    for (auto _ : state) {
        auto image = Model3DLoader::renderThumbnail(path, size, {});
        if (!image)
            state.SkipWithError("no thumbnail");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_ModelThumbnailFromFile)
    ->ArgsProduct({{180, 320, 960}, {100000}})
    ->ArgNames({"size", "triangles"})
    ->Unit(benchmark::kMillisecond);

// Building the scene and framing it happen before the loop, so only the snapshot is timed, unlike
// the benchmark above, which also pays for reading the file.
void BM_ModelThumbnailDrawing(benchmark::State &state)
{
    const Sphere sphere = makeSphere(int(state.range(1)));
    ThreeMFModel model;
    model.vertices = sphere.vertices;
    for (std::size_t first = 0; first < sphere.indices.size(); first += 3)
        model.triangles.push_back(
            {sphere.indices[first], sphere.indices[first + 1], sphere.indices[first + 2]});
    Scene scene = Model3DLoader::makeScene(model);
    const auto sphereBounds = Model3DLoader::boundingSphere(scene.rootNode);
    Model3DLoader::prepareThumbnailScene(scene, sphereBounds->centre, sphereBounds->radius);
    const int size = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(SceneRenderer::snapshot(scene, modelCameraNodeName, size));
}
BENCHMARK(BM_ModelThumbnailDrawing)
    ->ArgsProduct({{180, 320, 960}, {100000}})
    ->ArgNames({"size", "triangles"})
    ->Unit(benchmark::kMillisecond);

void BM_ThreeMFReading(benchmark::State &state)
{
    const QByteArray package = threeMF(makeSphere(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(ThreeMFReader::readModel(package));
    // The rate is based on the size of the ZIP package, not of the XML inside it.
    state.SetBytesProcessed(state.iterations() * package.size());
    state.counters["package_bytes"] = double(package.size());
}
BENCHMARK(BM_ThreeMFReading)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->ArgName("triangles")
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pondlark::bench

BENCHMARK_MAIN();
