// A picture cut short keeps a whole header: only a decode to its end tells it from a whole one.
#include "platform/WholeImageDecode.h"

#include "platform/PictureStructure.h"

#include "support/FileBytes.h"
#include "support/GeneratedPictures.h"
#include "support/HEICPictures.h"
#include "support/MultiPageTIFF.h"
#include "support/TemporaryDirectory.h"

#include <QBuffer>
#include <QImageWriter>

#include <gtest/gtest.h>

using namespace pondlark;

TEST(WholeImageDecode, TellsAPictureCutShortFromAWholeOne)
{
    pondlark::testing::TemporaryDirectory folder;
    const QString path = QString::fromStdString((folder / "picture").string());
    const QByteArray heic = pondlark::testing::encodedHEIC(pondlark::testing::cornerPicture(128, 64));
    ASSERT_FALSE(heic.isEmpty()) << "scripts/setup installs libheif's programs";
    const std::vector<std::pair<const char *, QByteArray>> pictures{
        {"JPEG", pondlark::testing::drawnPicture("JPEG", 3)},
        {"PNG", pondlark::testing::drawnPicture("PNG", 3)},
        {"TIFF", pondlark::testing::drawnPicture("TIFF", 3)},
        {"HEIC", heic},
    };
    for (const auto &[format, bytes] : pictures) {
        SCOPED_TRACE(format);
        pondlark::testing::writeFile(path, bytes);
        EXPECT_FALSE(wholeImageDecodeFailure(path));
        // Cut past its header, as an overwrite in place killed halfway leaves it.
        pondlark::testing::writeFile(path, bytes.left(bytes.size() * 3 / 4));
        EXPECT_TRUE(wholeImageDecodeFailure(path));
    }
    pondlark::testing::writeFile(path, QByteArray());
    EXPECT_EQ(wholeImageDecodeFailure(path), QStringLiteral("the file is empty"));
    // Content that is no picture is not judged here.
    pondlark::testing::writeFile(path, "the user's own words");
    EXPECT_FALSE(wholeImageDecodeFailure(path));
}

using pondlark::testing::bigEndianBytes;

// A phone's JPEG carries more pictures after its first, and a HEIF file several items: a file cut
// after its first picture still decodes whole. Its structure tells: every block it declares lies
// within it, and what follows the first picture is the tail the writer left there.
TEST(PictureStructure, DeclaredPicturesAndBlocksMustAllBeThere)
{
    using pondlark::testing::drawnPicture;
    const QByteArray jpeg = drawnPicture("JPEG", 3);
    const QByteArray appended = pondlark::testing::jpegWithSecondPicture(false, 3);
    const QByteArray indexed = pondlark::testing::jpegWithSecondPicture(true, 3);
    const qsizetype indexedFirstEnd = indexed.size() - (appended.size() - jpeg.size());
    const QByteArray png = drawnPicture("PNG", 3);
    // Several scans with tables between them.
    QByteArray progressive;
    {
        QBuffer buffer(&progressive);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "JPEG");
        writer.setProgressiveScanWrite(true);
        ASSERT_TRUE(writer.write(pondlark::testing::cornerPicture(64, 48)));
    }
    ASSERT_GT(progressive.count(QByteArrayView("\xFF\xDA", 2)), 1);
    const QByteArray heic = pondlark::testing::encodedHEIC(pondlark::testing::cornerPicture(128, 64),
                                                           {.second = pondlark::testing::cornerPicture(96, 64)});
    ASSERT_FALSE(heic.isEmpty()) << "scripts/setup installs libheif's programs";
    const qsizetype meta = pondlark::testing::topLevelBox(heic, "meta");
    const qsizetype mdat = pondlark::testing::topLevelBox(heic, "mdat");
    ASSERT_TRUE(meta > 0 && mdat > meta);
    const qsizetype metaEnd = meta + pondlark::testing::declaredBoxSize(heic, meta);
    // The data box cut inside the second item and its size made to say so: the boxes tile the
    // file, but an item's data lies past its end.
    QByteArray heicItemCut = heic.left(heic.size() - 40);
    heicItemCut.replace(mdat, 4, bigEndianBytes(quint64(heicItemCut.size() - mdat), 4));
    // Hostile sizes.
    QByteArray jpegSegmentTooLong = jpeg;
    jpegSegmentTooLong.insert(2, QByteArray("\xFF\xE1\xFF\xFF", 4));
    QByteArray jpegSegmentTooShort = jpeg;
    jpegSegmentTooShort.insert(2, QByteArray("\xFF\xE1\x00\x01", 4));
    QByteArray indexHuge = indexed;
    // The second picture's size: in its entry (the second of 16 bytes, at 50 into the index, which
    // follows the start marker, the segment's marker and length and "MPF\0").
    indexHuge.replace(2 + 4 + 4 + 50 + 16 + 4, 4, bigEndianBytes(0xFFFFFFF0, 4));
    QByteArray pngChunkHuge = png;
    pngChunkHuge.replace(8, 4, bigEndianBytes(0xFFFFFFFF, 4));
    QByteArray heicBoxHuge = heic;
    heicBoxHuge.replace(mdat, 4, bigEndianBytes(1, 4));
    heicBoxHuge.insert(mdat + 8, bigEndianBytes(~quint64(0), 8));

    pondlark::testing::TemporaryDirectory folder;
    pondlark::testing::writeMultiPageTIFF(folder / "pages.tif", 3);
    const QByteArray pages = pondlark::testing::readFile(QString::fromStdString((folder / "pages.tif").string()));
    ASSERT_FALSE(pages.isEmpty());
    // One directory whose next one is itself.
    const QByteArray tiffLoop = QByteArray("II*\0\x08\0\0\0\0\0\x08\0\0\0", 14);
    // One directory with one strip that lies far past the end.
    const QByteArray tiffStripHuge = QByteArray("II*\0\x08\0\0\0\x02\0", 10) +
                                     QByteArray("\x11\x01\x04\0\x01\0\0\0\0\0\0\x70", 12) +
                                     QByteArray("\x17\x01\x04\0\x01\0\0\0\x10\0\0\0", 12) + QByteArray(4, '\0');

    struct Case {
        const char *name;
        QByteArray bytes;
        bool whole;
        std::optional<qsizetype> firstPictureEnd;
    };
    const std::vector<Case> cases{
        {"JPEG", jpeg, true, jpeg.size()},
        {"JPEG, cut in its picture", jpeg.left(jpeg.size() - 10), false, 0},
        {"JPEG, cut before its end marker", jpeg.left(jpeg.size() - 1), false, 0},
        {"JPEG, progressive", progressive, true, progressive.size()},
        {"JPEG, progressive, cut after its first scan",
         progressive.left(progressive.indexOf(QByteArray("\xFF\xC4", 2), progressive.indexOf(QByteArray("\xFF\xDA", 2)))),
         false, 0},
        {"JPEG with a second picture", appended, true, jpeg.size()},
        {"JPEG with a second picture, cut in it", appended.left(appended.size() - 100), true, jpeg.size()},
        {"JPEG with an indexed second picture", indexed, true, indexedFirstEnd},
        {"JPEG with an indexed second picture, cut in it", indexed.left(indexed.size() - 100), false, 0},
        {"JPEG with an indexed second picture, cut after the first", indexed.left(indexedFirstEnd), false, 0},
        {"JPEG, trailing junk", jpeg + "junk", true, jpeg.size()},
        {"JPEG, a segment longer than the file", jpegSegmentTooLong, false, 0},
        {"JPEG, a segment shorter than its length", jpegSegmentTooShort, false, 0},
        {"JPEG, an index declaring a picture past the end", indexHuge, false, 0},
        {"JPEG, its start marker only", QByteArray("\xFF\xD8", 2), false, 0},
        {"PNG", png, true, png.size()},
        {"PNG, cut in a chunk", png.left(png.size() - 20), false, 0},
        {"PNG, cut in its end chunk", png.left(png.size() - 4), false, 0},
        {"PNG, trailing junk", png + "junk", true, png.size()},
        {"PNG, a chunk of impossible length", pngChunkHuge, false, 0},
        {"HEIC with two pictures", heic, true, metaEnd},
        {"HEIC, cut in its last item", heic.left(heic.size() - 40), false, 0},
        {"HEIC, cut after its meta box", heic.left(metaEnd), false, 0},
        {"HEIC, an item past the end of the file", heicItemCut, false, 0},
        {"HEIC, trailing junk", heic + "junk", false, 0},
        {"HEIC, a box of the largest size", heicBoxHuge, false, 0},
        {"TIFF of three pages", pages, true, std::nullopt},
        {"TIFF of three pages, cut in its last page", pages.left(pages.size() - 20), false, 0},
        {"TIFF, a directory chain that loops", tiffLoop, false, 0},
        {"TIFF, a strip past the end", tiffStripHuge, false, 0},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const PictureStructure structure = PictureStructure::of(test.bytes);
        EXPECT_EQ(!structure.failure, test.whole) << structure.failure.value_or(QString()).toStdString();
        if (test.whole)
            EXPECT_EQ(structure.firstPictureEnd, test.firstPictureEnd);
        else
            EXPECT_FALSE(structure.firstPictureEnd);
    }
    // Any cut of a TIFF leaves a directory, a value or a strip its structure declares past the end.
    for (qsizetype keep = 8; keep < pages.size(); ++keep)
        ASSERT_TRUE(PictureStructure::of(pages.left(keep)).failure) << keep;
    EXPECT_EQ(PictureStructure::of(drawnPicture("TIFF", 3)), PictureStructure{});
    // Anything else is not judged by its structure.
    EXPECT_EQ(PictureStructure::of("the user's own words"), PictureStructure{});
}

// A written file is whole only with the tail its writer left after the first picture: a cut
// inside that tail, or other bytes there, is not; bytes added before the picture (a keyword
// written in place) keep it.
TEST(WholeImageDecode, AFileIsWholeOnlyWithTheTailItsWriterLeft)
{
    pondlark::testing::TemporaryDirectory folder;
    const QString path = QString::fromStdString((folder / "picture").string());
    const QByteArray appended = pondlark::testing::jpegWithSecondPicture(false, 5);
    pondlark::testing::writeFile(path, appended);
    const std::optional<PictureTail> tail = pictureTailOf(path);
    ASSERT_TRUE(tail);
    const qsizetype firstEnd = pondlark::testing::drawnPicture("JPEG", 5).size();
    EXPECT_EQ(tail->size, appended.size() - firstEnd);
    EXPECT_FALSE(wholeImageDecodeFailure(path, tail));
    const std::vector<std::pair<const char *, QByteArray>> notWhole{
        {"cut in the tail", appended.left(appended.size() - 100)},
        {"cut right after the first picture", appended.left(firstEnd)},
        {"more after the tail", appended + "junk"},
    };
    for (const auto &[name, bytes] : notWhole) {
        SCOPED_TRACE(name);
        pondlark::testing::writeFile(path, bytes);
        // Its first picture decodes whole all the same.
        EXPECT_FALSE(wholeImageDecodeFailure(path));
        EXPECT_EQ(wholeImageDecodeFailure(path, tail), QStringLiteral("the data after its picture is not what was written"));
    }
    QByteArray keyword = appended;
    keyword.insert(2, QByteArray("\xFF\xFE\x00\x0A" "holiday!", 12));
    pondlark::testing::writeFile(path, keyword);
    EXPECT_FALSE(wholeImageDecodeFailure(path, tail));
    // A file whose structure is not read has no end to its first picture, and no tail it could
    // match.
    pondlark::testing::writeFile(path, pondlark::testing::drawnPicture("TIFF", 5));
    EXPECT_FALSE(pictureTailOf(path));
    EXPECT_TRUE(wholeImageDecodeFailure(path, PictureTail{}));
}
