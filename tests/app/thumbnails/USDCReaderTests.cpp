// The crate reader against layers written by the reference USD library (tests/fixtures/usd, made by
// scripts/make-usdc-fixtures from the text layers beside them): the same meshes as the text reader
// finds, the .usdz packages through the model loader, and damaged crates refused without a crash.
#include "support/FileBytes.h"
#include "thumbnails/Model3DLoader.h"
#include "thumbnails/USDAReader.h"
#include "thumbnails/USDCReader.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

namespace pondlark {
namespace {

QByteArray fixture(const QString &name)
{
    const QByteArray bytes = testing::readFile(QStringLiteral(PONDLARK_TEST_FIXTURES "/usd/") + name);
    EXPECT_FALSE(bytes.isEmpty()) << name.toStdString();
    return bytes;
}

std::size_t triangleCount(const std::vector<SceneGeometry> &geometries)
{
    std::size_t count = 0;
    for (const SceneGeometry &geometry : geometries)
        count += geometry.triangleCount();
    return count;
}

// What any reading that succeeds must hold, whatever the bytes were.
void expectConsistent(const std::vector<SceneGeometry> &geometries)
{
    for (const SceneGeometry &geometry : geometries) {
        ASSERT_EQ(geometry.triangleIndices.size() % 3, 0u);
        for (const std::uint32_t index : geometry.triangleIndices)
            ASSERT_LT(index, geometry.vertices.size());
    }
}

struct FixtureScene {
    const char *name;
    std::size_t meshes;
    std::size_t triangles;
};

// The cube and the grid have integer arrays long enough to be written compressed (the grid's
// with varied deltas); "several" nests meshes in an Xform and a Scope beside a material and a
// mesh without faces, with a float3[] and a one-face array; "transform" moves its mesh by ops the
// text reader leaves unread, and writes its face indices as int64[] for the 64-bit coding.
const FixtureScene scenes[] = {{"cube", 1, 12}, {"grid", 1, 1152}, {"several", 3, 7}, {"transform", 1, 12}};

TEST(USDCReaderTests, CrateLayersGiveTheMeshesOfTheirTextLayers)
{
    for (const FixtureScene &scene : scenes) {
        SCOPED_TRACE(scene.name);
        const auto text = USDAReader::readMeshes(fixture(QStringLiteral("%1.usda").arg(scene.name)));
        const auto crate = USDCReader::readMeshes(fixture(QStringLiteral("%1.usdc").arg(scene.name)),
                                                  ThreeMFReader::thumbnailBudget);
        ASSERT_TRUE(text);
        ASSERT_TRUE(crate);
        EXPECT_EQ(crate->size(), scene.meshes);
        EXPECT_EQ(triangleCount(*crate), scene.triangles);
        ASSERT_EQ(crate->size(), text->size());
        for (std::size_t index = 0; index < crate->size(); ++index) {
            EXPECT_EQ((*crate)[index].name, (*text)[index].name);
            EXPECT_EQ((*crate)[index].vertices, (*text)[index].vertices);
            EXPECT_EQ((*crate)[index].triangleIndices, (*text)[index].triangleIndices);
        }
    }
}

TEST(USDCReaderTests, PackagesWithCrateLayersLoadAndRenderAsTheirTextLayers)
{
    QTemporaryDir directory;
    for (const FixtureScene &scene : scenes) {
        SCOPED_TRACE(scene.name);
        const QString path = directory.filePath(QStringLiteral("%1.usdz").arg(scene.name));
        testing::writeFile(path, fixture(QStringLiteral("%1.usdz").arg(scene.name)));
        const Scene loaded = Model3DLoader::loadScene(path);
        std::size_t triangles = 0;
        for (const SceneNode &node : loaded.rootNode.children)
            triangles += node.geometry ? node.geometry->triangleCount() : 0;
        EXPECT_EQ(triangles, scene.triangles);

        const auto text = USDAReader::readMeshes(fixture(QStringLiteral("%1.usda").arg(scene.name)));
        ASSERT_TRUE(text);
        SceneNode textRoot;
        for (const SceneGeometry &geometry : *text)
            textRoot.children.push_back({{}, {}, std::make_shared<SceneGeometry>(geometry), {}, {}, {}});
        const auto box = sceneBoundingBox(loaded.rootNode);
        const auto textBox = sceneBoundingBox(textRoot);
        ASSERT_TRUE(box && textBox);
        EXPECT_EQ(box->minimum, textBox->minimum);
        EXPECT_EQ(box->maximum, textBox->maximum);
        EXPECT_TRUE(Model3DLoader::renderThumbnail(path, 32, {}));
    }
}

// Little-endian 64-bit values at an offset, for damaging a crate where its table points.
std::uint64_t word(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<std::uint64_t>(bytes.constData() + at);
}
QByteArray withWord(QByteArray bytes, qsizetype at, std::uint64_t value)
{
    qToLittleEndian(value, bytes.data() + at);
    return bytes;
}
// The start of a named section, from the table of contents.
qsizetype sectionStart(const QByteArray &crate, const char *name)
{
    const auto toc = qsizetype(word(crate, 16));
    for (std::uint64_t index = 0; index < word(crate, toc); ++index) {
        const qsizetype entry = toc + 8 + qsizetype(index) * 32;
        if (std::strcmp(crate.constData() + entry, name) == 0)
            return qsizetype(word(crate, entry + 16));
    }
    ADD_FAILURE() << "no section " << name;
    return 0;
}

TEST(USDCReaderTests, DamagedCratesAreRefusedWithoutACrash)
{
    const QByteArray cube = fixture(QStringLiteral("cube.usdc"));
    const auto toc = qsizetype(word(cube, 16));
    const std::uint64_t huge = std::uint64_t(1) << 46;
    const std::vector<std::pair<const char *, QByteArray>> cases{
        {"text layer", "#usda 1.0\n"},
        {"header only", cube.left(88)},
        {"version 0.3.0", QByteArray(cube).replace(9, 1, "\x03")},
        {"version 1.0.0", QByteArray(cube).replace(8, 1, "\x01")},
        {"table past the end", withWord(cube, 16, std::uint64_t(cube.size()))},
        {"table count past the end", withWord(cube, toc, 1000)},
        {"section past the end", withWord(cube, toc + 8 + 24, std::uint64_t(cube.size()))},
        {"tokens counted past their bytes", withWord(cube, sectionStart(cube, "TOKENS"), huge)},
        {"tokens inflating past the budget", withWord(cube, sectionStart(cube, "TOKENS") + 8, huge)},
        {"fields counted past the budget", withWord(cube, sectionStart(cube, "FIELDS"), huge)},
        {"paths counted past the budget", withWord(cube, sectionStart(cube, "PATHS"), huge)},
        {"encoded paths past the budget", withWord(cube, sectionStart(cube, "PATHS") + 8, huge)},
        {"specs counted past the budget", withWord(cube, sectionStart(cube, "SPECS"), huge)},
        {"compressed size past the end", withWord(cube, sectionStart(cube, "SPECS") + 8, huge)},
    };
    for (const auto &[label, bytes] : cases)
        EXPECT_FALSE(USDCReader::readMeshes(bytes, ThreeMFReader::thumbnailBudget)) << label;

    // Every cut, and every byte set to each of a few values: nothing crashes or allocates past the
    // budget, and whatever still reads is consistent.
    for (qsizetype size = 0; size < cube.size(); ++size)
        EXPECT_FALSE(USDCReader::readMeshes(cube.left(size), ThreeMFReader::thumbnailBudget)) << size;
    for (qsizetype at = 0; at < cube.size(); ++at) {
        for (const char value : {'\x00', '\x01', '\x7f', '\xff'}) {
            QByteArray damaged = cube;
            damaged[at] = value;
            if (const auto meshes = USDCReader::readMeshes(damaged, ThreeMFReader::thumbnailBudget))
                expectConsistent(*meshes);
        }
    }
}

TEST(USDCReaderTests, TheBudgetBoundsBytesVerticesAndTriangles)
{
    const QByteArray grid = fixture(QStringLiteral("grid.usdc"));
    const ThreeMFReader::Budget enough{std::int64_t(1) << 20, 625, 1152};
    EXPECT_TRUE(USDCReader::readMeshes(grid, enough));
    for (const ThreeMFReader::Budget &budget : {ThreeMFReader::Budget{std::int64_t(16) << 10, 625, 1152},
                                                ThreeMFReader::Budget{std::int64_t(1) << 20, 624, 1152},
                                                ThreeMFReader::Budget{std::int64_t(1) << 20, 625, 1151}})
        EXPECT_FALSE(USDCReader::readMeshes(grid, budget))
            << budget.maximumModelBytes << " " << budget.maximumVertices << " " << budget.maximumTriangles;
}

TEST(USDCReaderTests, AnUnreadableCrateInAPackageIsTheFormatsError)
{
    // A face index past the points, written as the reference library keeps it: refused as text is.
    const QByteArray pastPoints = fixture(QStringLiteral("past-points.usdc"));
    EXPECT_FALSE(USDAReader::readMeshes(fixture(QStringLiteral("past-points.usda"))));
    EXPECT_FALSE(USDCReader::readMeshes(pastPoints, ThreeMFReader::viewBudget));

    QTemporaryDir directory;
    // The crate starts on the package's first 64-byte boundary; there its table offset points
    // nowhere.
    const std::vector<std::pair<QString, QByteArray>> packages{
        {QStringLiteral("past-points.usdz"), fixture(QStringLiteral("past-points.usdz"))},
        {QStringLiteral("damaged.usdz"),
         withWord(fixture(QStringLiteral("cube.usdz")), 64 + 16, std::uint64_t(1) << 40)},
    };
    for (const auto &[name, bytes] : packages) {
        const QString path = directory.filePath(name);
        testing::writeFile(path, bytes);
        try {
            (void)Model3DLoader::loadScene(path);
            ADD_FAILURE() << name.toStdString() << " loaded";
        } catch (const Model3DLoaderError &error) {
            EXPECT_EQ(error.errorDescription().toStdString(), "The USDZ model could not be loaded.");
        }
    }
}

} // namespace
} // namespace pondlark
