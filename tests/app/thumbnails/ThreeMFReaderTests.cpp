// The 3MF reader against packages built here: every error text, number forms, transforms and
// component expansion, and the limits that keep hostile packages cheap.
#include "app/thumbnails/ZIPFixtures.h"
#include "thumbnails/MinimalZIPArchive.h"
#include "thumbnails/ThreeMFReader.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using test::buildZIP;
using test::ZIPFixtureEntry;

// Both arguments go in as raw markup, so a test can pass broken elements on purpose. The
// two-argument form of arg replaces both places in one pass, and a percent sign within resources
// is not taken for a place to fill.
QByteArray modelXML(const QString &resources, const QString &build)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<model unit=\"millimeter\" "
                          "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">"
                          "<resources>%1</resources><build>%2</build></model>")
        .arg(resources, build)
        .toUtf8();
}

// Other tests count on this object's exact content: id 1, three vertices, one triangle, and the
// literal v3="2", which one error case replaces.
const QString triangleObject = QStringLiteral(
    "<object id=\"1\" type=\"model\"><mesh><vertices>"
    "<vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" y=\"0\" z=\"0\"/><vertex x=\"0\" y=\"1\" "
    "z=\"0\"/></vertices><triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/></triangles></mesh>"
    "</object>");

// The model is the second entry, so its directory record is the last one in the archive, and a
// reader cannot simply take the first entry. The deflate flag affects the model part only.
QByteArray package(const QByteArray &xml, bool deflate = true)
{
    return buildZIP({{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                     {QStringLiteral("3D/3dmodel.model"), xml, deflate}});
}

TEST(ThreeMFReaderTests, ReadsMeshesThroughTransformsAndSharedComponents)
{
    // Object 2 uses object 1 twice; the item moves the whole by (10, 0, 0).
    const QString resources =
        triangleObject + QStringLiteral("<object id=\"2\"><components>"
                                        "<component objectid=\"1\"/>"
                                        "<component objectid=\"1\" transform=\"2 0 0 0 2 0 0 0 2 0 0 5\"/>"
                                        "</components></object>");
    // A transform lists twelve numbers, the last three being the translation. The component's
    // transform applies first and the item's after it: (1, 0, 0) is doubled to (2, 0, 0), moved to
    // (2, 0, 5), and then by the item to (12, 0, 5).
    const QByteArray xml =
        modelXML(resources, QStringLiteral("<item objectid=\"2\" transform=\"1 0 0 0 1 0 0 0 1 "
                                           "10 0 0\"/>"));
    // Stored and deflated entries take different paths out of the archive and must give the same
    // model.
    for (const bool deflate : {true, false}) {
        const ThreeMFModel model = ThreeMFReader::readModel(package(xml, deflate));
        const std::vector<QVector3D> expected{{10, 0, 0}, {11, 0, 0}, {10, 1, 0},
                                              {10, 0, 5}, {12, 0, 5}, {10, 2, 5}};
        EXPECT_EQ(model.vertices, expected);
        // Each use of a shared object gets its own copy of the vertices, so the second triangle's
        // indices are shifted by the three vertices before it.
        const std::vector<ThreeMFModel::Triangle> triangles{{0, 1, 2}, {3, 4, 5}};
        EXPECT_EQ(model.triangles, triangles);
    }
}

TEST(ThreeMFReaderTests, NamesAndNumbersFollowTheLenientForms)
{
    // Prefixed names, capital element names, a leading-slash entry name, hexadecimal and
    // exponent floats, "+" on indices, and line breaks inside the transform.
    const QByteArray xml =
        "<m:model xmlns:m=\"urn:x\"><m:resources><m:OBJECT m:id=\"+7\"><m:vertex x=\"0x1p1\" "
        "y=\"1e0\" z=\"-0\"/><vertex x=\"inf\" y=\"0\" z=\"0\"/><vertex x=\"0\" y=\"0\" z=\"1\"/>"
        "<m:triangle v1=\"+0\" v2=\"1\" v3=\"2\"/></m:OBJECT></m:resources><build><item "
        "objectid=\"7\" transform=\"1 0 0\n0 1 0 x 0 0 1 0 0 0\"/></build></m:model>";
    // The entry still counts as the model part: letter case and the slashes at either end of its
    // name are ignored. The object id "+7" and the reference "7" also have to meet as the same
    // number.
    const ThreeMFModel model =
        ThreeMFReader::readModel(buildZIP({{QStringLiteral("/3d/3DModel.MODEL/"), xml}}));
    ASSERT_EQ(model.vertices.size(), 3u);
    // 0x1p1 is 2, 1e0 is 1, and -0 compares equal to 0. The stray x in the transform is skipped,
    // which leaves twelve numbers that form the identity, so the vertex does not move.
    EXPECT_EQ(model.vertices[0], QVector3D(2, 1, 0));
    // Only x is checked, since infinity times the zeros of a transform can turn the other
    // coordinates into NaN.
    EXPECT_TRUE(std::isinf(model.vertices[1].x()));
}

// The name appears only in failure messages; the description is compared with the error text
// character by character.
struct ErrorCase {
    const char *name;
    QByteArray archive;
    QString description;
};

TEST(ThreeMFReaderTests, EveryErrorHasItsText)
{
    const QString invalidZIP = QStringLiteral("The 3MF archive is not a valid ZIP file.");
    const QString invalidXML = QStringLiteral("The 3MF model XML is malformed.");
    const QString missingBuild = QStringLiteral("The 3MF model has no renderable build items.");
    const QString item1 = QStringLiteral("<item objectid=\"1\"/>");
    const QByteArray good = package(modelXML(triangleObject, item1));

    QByteArray wrongDirectory = good;
    // Breaks the last byte of the first central directory signature and leaves the rest of the
    // package intact. The length 4 is passed explicitly because the pattern holds unprintable
    // bytes.
    wrongDirectory[wrongDirectory.indexOf(QByteArray("PK\x01\x02", 4)) + 3] = 9;
    // Bit 0 of the flags marks an encrypted entry, and 0x0800 marks the name as UTF-8.
    QByteArray encrypted = buildZIP({{QStringLiteral("3D/3dmodel.model"), "x", true, 0x0801}});
    // The flags are zero, so the name is read as Latin-1. It is plain ASCII and still matches; the
    // case then expects an XML error for the content "x", which shows that the entry was found.
    QByteArray latinName = buildZIP({{QStringLiteral("3D/3dmodel.model"), "x", true, 0}});
    QByteArray badUTF8 = good;
    // The replacement has the same 16 bytes in length, so the offsets in the archive stay right
    // and only the decoding of the name fails. The literal is split because the e after \xfe would
    // otherwise be read as another hexadecimal digit.
    badUTF8.replace("3D/3dmodel.model", "3D/3dm\xff\xfe"
                                        "el.model");

    // The last number in three of the ZIP rows is the declared size: "abcdef" inflates to 6 bytes,
    // and both 7 and 5 are refused. The index case asks for vertex 3 of an object whose indices
    // end at 2. In the cycle the build enters object 5, goes on to 6 and returns to 5, so the
    // error names 5, the object met twice.
    const std::vector<ErrorCase> cases{
        {"short", "PK\x05\x06", invalidZIP},
        {"no end record", QByteArray(100, 'x'), invalidZIP},
        {"wrong directory signature", wrongDirectory, invalidZIP},
        {"undecodable name", badUTF8, invalidZIP},
        {"stored sizes differ", buildZIP({{QStringLiteral("3D/3dmodel.model"), "abc", false, 0x0800, {}, 4}}),
         invalidZIP},
        {"deflate shorter than declared",
         buildZIP({{QStringLiteral("3D/3dmodel.model"), "abcdef", true, 0x0800, {}, 7}}), invalidZIP},
        {"deflate longer than declared",
         buildZIP({{QStringLiteral("3D/3dmodel.model"), "abcdef", true, 0x0800, {}, 5}}), invalidZIP},
        {"encrypted", encrypted,
         QStringLiteral("The 3MF archive uses an unsupported ZIP feature: encrypted entries.")},
        {"method", buildZIP({{QStringLiteral("3D/3dmodel.model"), "x", false, 0x0800, 12}}),
         QStringLiteral("The 3MF archive uses an unsupported ZIP feature: compression method 12.")},
        {"no model", buildZIP({{QStringLiteral("3D/other.model"), "x"}}),
         QStringLiteral("The 3MF archive does not contain 3D/3dmodel.model.")},
        {"latin-1 name, no model", latinName, invalidXML},
        {"parser failure", package("<model><resources>"), invalidXML},
        {"missing coordinate",
         package(modelXML(QStringLiteral("<object id=\"1\"><vertex x=\"0\" y=\"0\"/></object>"), item1)),
         invalidXML},
        {"float with a space",
         package(
             modelXML(QStringLiteral("<object id=\"1\"><vertex x=\" 0\" y=\"0\" z=\"0\"/></object>"), item1)),
         invalidXML},
        {"negative index",
         package(modelXML(QStringLiteral("<object id=\"1\"><triangle v1=\"-1\" v2=\"0\" v3=\"0\"/>"
                                         "</object>"),
                          item1)),
         invalidXML},
        {"index past its object's vertices",
         package(modelXML(
             QString(triangleObject).replace(QStringLiteral("v3=\"2\""), QStringLiteral("v3=\"3\"")), item1)),
         invalidXML},
        {"eleven transform values",
         package(modelXML(triangleObject,
                          QStringLiteral("<item objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 0 0\"/>"))),
         invalidXML},
        {"missing object", package(modelXML(triangleObject, QStringLiteral("<item objectid=\"4\"/>"))),
         QStringLiteral("The 3MF model refers to missing object 4.")},
        {"cycle",
         package(modelXML(QStringLiteral("<object id=\"5\"><component objectid=\"6\"/></object>"
                                         "<object id=\"6\"><component objectid=\"5\"/></object>"),
                          QStringLiteral("<item objectid=\"5\"/>"))),
         QStringLiteral("The 3MF model contains a component cycle at object 5.")},
        {"no items", package(modelXML(triangleObject, {})), missingBuild},
        {"items without triangles", package(modelXML(QStringLiteral("<object id=\"1\"/>"), item1)),
         missingBuild},
    };
    for (const ErrorCase &errorCase : cases) {
        try {
            (void)ThreeMFReader::readModel(errorCase.archive);
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << errorCase.name << ": no error";
        } catch (const ThreeMFReaderError &error) {
            EXPECT_EQ(error.errorDescription(), errorCase.description) << errorCase.name;
        }
    }
}

TEST(ThreeMFReaderTests, LatinOneNamesAreReadWithoutTheUTF8Flag)
{
    const QByteArray archive = buildZIP({{QStringLiteral("caf\u00e9.txt"), "x", true, 0}});
    const MinimalZIPArchive zip(archive);
    ASSERT_EQ(zip.entries().size(), 1u);
    // The fixture writes the accented letter as the UTF-8 bytes C3 A9. Without the flag each byte
    // becomes a character of its own, so one letter comes back as two.
    EXPECT_EQ(zip.entries()[0].name, QStringLiteral("caf\u00c3\u00a9.txt"));
    EXPECT_EQ(zip.extract(zip.entries()[0]), QByteArray("x"));
    // Reads outside the archive yield no value: first a negative offset, then a two-byte read with
    // only one byte left.
    EXPECT_EQ(zip.readUInt32(-1), std::nullopt);
    EXPECT_EQ(zip.readUInt16(archive.size() - 1), std::nullopt);
}

TEST(ThreeMFReaderTests, RefusesForgedSizesAndRunawayBuilds)
{
    // A 4 GiB entry declared over a few bytes is refused before anything is allocated.
    QByteArray huge = package(modelXML(triangleObject, QStringLiteral("<item objectid=\"1\"/>")));
    // The last directory record belongs to the model part, which package writes second.
    const qsizetype directory = huge.lastIndexOf(QByteArray("PK\x01\x02", 4));
    for (int index = 0; index < 4; ++index)
        huge[directory + 24 + index] = char(0xFF);
    // The try block below would pass silently if nothing were thrown, so this line checks that an
    // error occurs and the block then checks its kind. The declared size sits at offset 24 of the
    // record, and four bytes of 0xFF make it 4,294,967,295.
    EXPECT_THROW((void)ThreeMFReader::readModel(huge), ThreeMFReaderError);
    try {
        (void)ThreeMFReader::readModel(huge);
    } catch (const ThreeMFReaderError &error) {
        EXPECT_EQ(error.kind(), ThreeMFReaderError::Kind::invalidZIP);
    }

    // A chain of 10,000 components, and a tree of shared components that would expand to
    // 20^8 copies of one triangle.
    QString chain = triangleObject;
    // Each object refers to the one before it, so building object 10000 means descending through
    // the whole chain to the triangle in object 1. There is no cycle; it is the depth that must be
    // refused.
    for (int id = 2; id <= 10000; ++id)
        chain +=
            QStringLiteral("<object id=\"%1\"><component objectid=\"%2\"/></object>").arg(id).arg(id - 1);
    QString tree = triangleObject;
    // Eight levels of 20 references are only 160 component elements in the file, yet they stand
    // for 25,600,000,000 triangles. The size of the XML therefore says nothing about the cost of
    // building it.
    for (int level = 2; level <= 9; ++level) {
        tree += QStringLiteral("<object id=\"%1\">").arg(level);
        for (int copy = 0; copy < 20; ++copy)
            tree += QStringLiteral("<component objectid=\"%1\"/>").arg(level - 1);
        tree += QStringLiteral("</object>");
    }
    for (const auto &[resources, top] : {std::pair{chain, 10000}, std::pair{tree, 9}}) {
        const QByteArray archive =
            package(modelXML(resources, QStringLiteral("<item objectid=\"%1\"/>").arg(top)));
        try {
            (void)ThreeMFReader::readModel(archive);
            ADD_FAILURE() << "object " << top << " was expanded";
        } catch (const ThreeMFReaderError &error) {
            // Both refusals arrive as invalidXML, the kind also used for malformed models, so a
            // caller cannot tell them apart by kind.
            EXPECT_EQ(error.kind(), ThreeMFReaderError::Kind::invalidXML);
        }
    }
}

// Each bound of a read's budget, one below what a small package needs and exactly at it: the
// inflated model part, the vertices and triangles the file lists (counted while it is read, also
// for an object no build item uses), and those the build expands to.
TEST(ThreeMFReaderTests, EachBudgetRefusesAModelOneBeyondIt)
{
    // Adds two vertices and one triangle that the build never uses. The file then lists 5 vertices
    // and 2 triangles, while the build still needs only 3 and 1.
    const QString unusedObject =
        QStringLiteral("<object id=\"2\"><vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" y=\"0\" z=\"0\"/>"
                       "<triangle v1=\"0\" v2=\"1\" v3=\"0\"/></object>");
    const QByteArray single = modelXML(triangleObject, QStringLiteral("<item objectid=\"1\"/>"));
    const QByteArray listedUnused =
        modelXML(triangleObject + unusedObject, QStringLiteral("<item objectid=\"1\"/>"));
    // The opposite situation: the file lists 3 vertices and 1 triangle, and the two items expand
    // them to 6 and 2.
    const QByteArray twice =
        modelXML(triangleObject, QStringLiteral("<item objectid=\"1\"/><item objectid=\"1\"/>"));
    const auto budget = [](std::int64_t bytes, std::size_t vertices, std::size_t triangles) {
        return ThreeMFReader::Budget{bytes, vertices, triangles};
    };
    // Large enough that the byte limit cannot be what refuses the cases about counts.
    constexpr std::int64_t plenty = 1 << 20;
    struct Case {
        const char *name;
        QByteArray xml;
        bool deflate;
        ThreeMFReader::Budget within;
        ThreeMFReader::Budget beyond;
        ThreeMFReaderError::Kind refusal;
    };
    // In each row the two budgets differ by one in a single bound, so that bound alone causes the
    // refusal. With a limit of 4, the 5 listed vertices are refused although the build needs 3;
    // with a limit of 5, the 3 listed ones pass and the 6 built ones do not. Too many bytes are
    // reported as invalidZIP, too many vertices or triangles as invalidXML.
    const std::vector<Case> cases{
        {"deflated model part", single, true, budget(single.size(), 3, 1), budget(single.size() - 1, 3, 1),
         ThreeMFReaderError::Kind::invalidZIP},
        {"stored model part", single, false, budget(single.size(), 3, 1), budget(single.size() - 1, 3, 1),
         ThreeMFReaderError::Kind::invalidZIP},
        {"vertices listed", listedUnused, true, budget(plenty, 5, 2), budget(plenty, 4, 2),
         ThreeMFReaderError::Kind::invalidXML},
        {"triangles listed", listedUnused, true, budget(plenty, 5, 2), budget(plenty, 5, 1),
         ThreeMFReaderError::Kind::invalidXML},
        {"vertices built", twice, true, budget(plenty, 6, 2), budget(plenty, 5, 2),
         ThreeMFReaderError::Kind::invalidXML},
        {"triangles built", twice, true, budget(plenty, 6, 2), budget(plenty, 6, 1),
         ThreeMFReaderError::Kind::invalidXML},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray archive = package(c.xml, c.deflate);
        // The limits are inclusive: a model that needs exactly its budget is read. An exception
        // here is not caught and ends the test.
        EXPECT_FALSE(ThreeMFReader::readModel(archive, c.within).triangles.empty());
        try {
            (void)ThreeMFReader::readModel(archive, c.beyond);
            ADD_FAILURE() << "read beyond its budget";
        } catch (const ThreeMFReaderError &error) {
            EXPECT_EQ(error.kind(), c.refusal);
        }
    }
}

} // namespace
} // namespace pondlark
