// Writes the iView fuzzer's seeds with the catalog builder, into the folder named by
// PONDLARK_FUZZ_SEEDS; run by hand with --gtest_also_run_disabled_tests.
#include "IViewCatalogBuilder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using namespace pondlark::testing;

// Builds three catalogs in memory and writes each to its own file. The first combines two records
// with vocabularies, while the other two append loose tags, thumbnails and datasets after a header
// path and finish with false. The folder is checked and created first, because the write helper
// opens files directly inside it and creates no directories.
TEST(IViewFuzzSeeds, DISABLED_Written)
{
    const QString folder = qEnvironmentVariable("PONDLARK_FUZZ_SEEDS");
    ASSERT_FALSE(folder.isEmpty());
    QDir().mkpath(folder);
    // ASSERT_TRUE returns from this lambda only, so a seed that can't be opened fails the test
    // while the later seeds are still attempted.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };

    IViewCatalogBuilder cells;
    RecordArea area;
    area.headerPath = "Studio:Photos:2004:pic.jpg";
    area.shortName = "pic#1A2B.jpg";
    area.fixedBlock = {{1234, 64, 48}};
    area.fields = tlv(14, countedUTF16BE(QStringLiteral("pic at the lake.jpg"))) + tlv(15, countedUTF16BE(QStringLiteral("Studio"))) +
                  tlv(18, "/Photos/2004/pic.jpg") + tlv(2, "Archive:Photos:2004:pic.jpg") + tlv(20, u32(64) + u32(48)) +
                  tlv(21, bytesOf({0, 1}));
    area.thumbnail = jpeg(8, 8);
    area.datasets = dataset(5, "Title") + dataset(10, "3") + dataset(25, "Beach") + dataset(118, "Ann");
    cells.addRecord(area.bytes(), 7, 0x35000000);
    // Only the path is set, so this record sits beside the full one with every optional part left
    // at its default.
    RecordArea bare;
    bare.headerPath = "STUDIO:Photos:b.jpg";
    cells.addRecord(bare.bytes(), 8, 0x20000000);
    // Trips lists 7 and 8, Rome only 7 and France only 8, the same numbers passed to addRecord
    // above, so change them together.
    cells.setVocabularies(cmrsHeader(162) + cmrsTerm({7, 8}, QStringLiteral("Trips")) + bytesOf({1, 2}) +
                          cmrsTerm({7}, QStringLiteral("Rome")) + u32(72) + bytesOf({1, 1}) + QByteArray(4, '\0') +
                          cmrsTerm({8}, QStringLiteral("France")));
    write(QStringLiteral("cells.ivc"), cells.finished());

    IViewCatalogBuilder scanned("HD:Photos:first.jpg");
    scanned.append(tlv(18, "/Photos/first.jpg", false) + jpeg(4, 4) + dataset(5, "Dawn") + dataset(10, "2"));
    scanned.append(QByteArray(1, '\x01') + pascal("Archive:Photos:2004:pic.jpg") + tlv(14, "pic.jpg", false) +
                   tlv(16, hfsDate(1000000000), false));
    write(QStringLiteral("scan.ivc"), scanned.finished(false));

    IViewCatalogBuilder header("only a path");
    // The single x bytes keep the tags and the two thumbnails from lying directly against each
    // other.
    header.append(tlv(14, "first.jpg", false) + tlv(2, "HD:b.jpg", false) + "x" + jpeg(4, 4) + "x" + jpeg(4, 4));
    write(QStringLiteral("header.ivc"), header.finished(false));
}

} // namespace
} // namespace pondlark
