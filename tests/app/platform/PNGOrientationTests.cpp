// A PNG's orientation: written into its Exif by our own chunk writer and read back by the
// metadata library, applied by the decoders exactly as Qt applies a JPEG's, and written only where
// the decoders' reader reaches.
#include "app/metadata/MediaFixtures.h"
#include "platform/ImageProperties.h"
#include "platform/ImageThumbnailSource.h"
#include "platform/OrientationTag.h"
#include "platform/PNGOrientation.h"
#include "support/FileBytes.h"
#include "support/GeneratedPictures.h"
#include "support/TemporaryDirectory.h"

#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace pondlark {
namespace {

using fixtures::pngChunk;
using testing::pngChunks;
using testing::readFile;
using testing::writeFile;
using Chunks = std::vector<std::pair<QByteArray, QByteArray>>;

// Gives the path as the QString the code under test takes. Most tests build a PNG as a list of
// chunks, write it to such a path, let the orientation code change it, then split the result into
// chunks again to compare.
QString inFolder(const testing::TemporaryDirectory &folder, const char *name)
{
    return QString::fromStdString((folder / name).string());
}

// pngChunk frames every pair anew, so after a test edits, drops or reorders chunks the lengths and
// checksums still fit, and only the intended damage is left.
QByteArray assembled(const Chunks &chunks)
{
    QByteArray png = fixtures::pngSignature();
    for (const auto &[type, data] : chunks)
        png += pngChunk(type, data);
    return png;
}

// The drawn picture as Qt writes it, with chunks put right after its header.
QByteArray pictureWith(const Chunks &extra)
{
    // Index 0 is the header, which has to stay first, so the extra chunks go in at index 1, before
    // the image data.
    Chunks chunks = pngChunks(testing::drawnPicture("PNG"));
    chunks.insert(chunks.begin() + 1, extra.begin(), extra.end());
    return assembled(chunks);
}

// The types in file order, repeats included, so a comparison shows an added, lost or moved chunk.
std::vector<QByteArray> typesOf(const QByteArray &png)
{
    std::vector<QByteArray> types;
    for (const auto &[type, data] : pngChunks(png))
        types.push_back(type);
    return types;
}

// The data of the first chunk of that type. A missing chunk and one without data both give an
// empty array.
QByteArray chunkData(const QByteArray &png, const QByteArray &wanted)
{
    for (const auto &[type, data] : pngChunks(png))
        if (type == wanted)
            return data;
    return {};
}

// A TIFF block whose first directory holds Make, Software and, when given, Orientation.
QByteArray tiffBlock(bool littleEndian, std::optional<int> orientation)
{
    // The low byte goes first in little-endian order and last in big-endian: 0x0112 becomes 12 01
    // or 01 12.
    const auto u16 = [&](int value) {
        QByteArray bytes(2, '\0');
        bytes[littleEndian ? 0 : 1] = char(value);
        bytes[littleEndian ? 1 : 0] = char(value >> 8);
        return bytes;
    };
    const auto u32 = [&](quint32 value) {
        return littleEndian ? u16(int(value & 0xffff)) + u16(int(value >> 16)) : u16(int(value >> 16)) + u16(int(value & 0xffff));
    };
    const QByteArray make("Pondcam\0", 8), software("Tests 1\0", 8);
    const int entries = orientation ? 3 : 2;
    // Where the strings start: 8 bytes of header, 2 for the entry count, 12 an entry and 4 for the
    // next directory's offset. That is 50 with the orientation and 38 without.
    const quint32 dataStart = 8 + 2 + 12 * entries + 4;
    // The header's u32(8) puts the first directory right behind the header.
    QByteArray tiff = (littleEndian ? QByteArray("II*\0", 4) : QByteArray("MM\0*", 4)) + u32(8) + u16(entries);
    // Tag, type 2 (text), length and offset. Eight bytes do not fit the 4-byte value field, so the
    // entry points to the string instead. The entries are written in rising tag order, as TIFF
    // asks: 0x010f, 0x0112, 0x0131.
    tiff += u16(0x010f) + u16(2) + u32(8) + u32(dataStart);
    if (orientation)
        tiff += u16(0x0112) + u16(3) + u32(1) + u16(*orientation) + u16(0);
    tiff += u16(0x0131) + u16(2) + u32(8) + u32(dataStart + 8);
    // The zero offset says that no other directory follows. The strings come next, Make first,
    // which is why Software points 8 bytes further on.
    return tiff + u32(0) + make + software;
}

// The legacy text form of an Exif payload, as image tools write it.
QByteArray rawProfile(const QByteArray &payload)
{
    // The byte count is padded to 8 columns, and each line holds up to 36 bytes as 72 hex digits.
    QByteArray text = "\nexif\n" + QByteArray::number(payload.size()).rightJustified(8, ' ');
    for (qsizetype index = 0; index < payload.size(); index += 36)
        text += '\n' + payload.mid(index, 36).toHex();
    return text + '\n';
}

QByteArray legacyChunkData(const QByteArray &payload, bool compressed)
{
    // The keyword and its NUL are 22 bytes. In a zTXt chunk a compression method byte of 0 and a
    // zlib stream follow, in a tEXt chunk the plain text.
    const QByteArray text = rawProfile(payload);
    return QByteArray("Raw profile type exif\0", 22) +
           (compressed ? QByteArray(1, '\0') + fixtures::zlibCompressed(text) : text);
}

// Reads Make through the metadata library, as a check that the other tags outlived a write. A file
// without properties gives an empty string, so the comparison fails rather than the read.
QString makeOf(const QString &path)
{
    const auto properties = ImageProperties::read(path);
    return properties ? properties->value(QLatin1String(ImageProperties::tiffDictionary))
                            .toMap()
                            .value(QLatin1String(ImageProperties::tiff::make))
                            .toString()
                      : QString();
}

TEST(PNGOrientation, AMinimalEXIfGoesBeforeTheImageDataAndEveryOtherChunkStays)
{
    testing::TemporaryDirectory folder;
    const QString path = inFolder(folder, "a.png");
    const QByteArray before = pictureWith({{"tEXt", QByteArray("Comment\0kept", 12)}});
    writeFile(path, before);
    // A PNG without any tag counts as orientation 1, upright.
    EXPECT_EQ(OrientationTag::read(path), 1);
    // writeInCopy returns a failure and verify a message, so an empty result is success and the
    // assertions on both expect false.
    ASSERT_FALSE(OrientationTag::writeInCopy(path, 6));
    const QByteArray once = readFile(path);
    std::vector<QByteArray> expected = typesOf(before);
    const auto firstData = std::find(expected.begin(), expected.end(), QByteArray("IDAT"));
    expected.insert(firstData, "eXIf");
    EXPECT_EQ(typesOf(once), expected);
    // Every chunk but the new one keeps its bytes, checksum included.
    QByteArray withoutExif = once;
    // indexOf finds the chunk's type, which follows a 4-byte length. Length, type and checksum add
    // 12 bytes to the data, so this cuts out exactly one whole chunk.
    withoutExif.remove(once.indexOf("eXIf") - 4, chunkData(once, "eXIf").size() + 12);
    EXPECT_EQ(withoutExif, before);
    EXPECT_EQ(OrientationTag::read(path), 6);
    EXPECT_FALSE(OrientationTag::verify(path, 6));

    // A second write changes that chunk where it stands.
    ASSERT_FALSE(OrientationTag::writeInCopy(path, 3));
    const QByteArray twice = readFile(path);
    // An equal size and the same list of types show that the value was replaced and no second eXIf
    // added.
    EXPECT_EQ(twice.size(), once.size());
    EXPECT_EQ(typesOf(twice), expected);
    EXPECT_FALSE(OrientationTag::verify(path, 3));
}

TEST(PNGOrientation, AnEXIfKeepsItsOtherTagsAndByteOrder)
{
    // An empty orientation stands for a block that lacks the entry, so that the write has to add
    // one.
    struct Case {
        bool littleEndian;
        std::optional<int> orientation;
    };
    for (const Case &c : {Case{true, 1}, Case{false, 1}, Case{true, std::nullopt}, Case{false, std::nullopt}}) {
        SCOPED_TRACE(::testing::Message() << c.littleEndian << " " << c.orientation.value_or(0));
        testing::TemporaryDirectory folder;
        const QString path = inFolder(folder, "tagged.png");
        const QByteArray tiff = tiffBlock(c.littleEndian, c.orientation);
        writeFile(path, pictureWith({{"eXIf", tiff}}));
        // Checks the starting point: unless Make is readable before the write, finding it
        // afterwards would prove nothing.
        ASSERT_EQ(makeOf(path), QStringLiteral("Pondcam"));
        ASSERT_FALSE(OrientationTag::writeInCopy(path, 8));
        const QByteArray written = readFile(path);
        const QByteArray exif = chunkData(written, "eXIf");
        // The first two bytes are the II or MM mark, so the block was not converted to the other
        // byte order.
        EXPECT_EQ(exif.left(2), tiff.left(2));
        if (c.orientation) {
            EXPECT_EQ(exif.size(), tiff.size()) << "the entry changed in place";
        } else {
            // Only the first 4 bytes are compared, since the next 4 hold the offset of the first
            // directory, which has to change to reach the appended one.
            EXPECT_TRUE(exif.startsWith(tiff.mid(0, 4))) << "the old directory stays, a new one is appended";
            // Starts behind the 8-byte header and the 2-byte count; 24 bytes are the two old
            // entries of 12 each.
            EXPECT_EQ(exif.mid(8 + 2, 24), tiff.mid(8 + 2, 24)) << "the old entries keep their bytes";
        }
        EXPECT_EQ(makeOf(path), QStringLiteral("Pondcam"));
        EXPECT_FALSE(OrientationTag::verify(path, 8));
        EXPECT_EQ(OrientationTag::read(path), 8);
    }
}

TEST(PNGOrientation, ALegacyExifTextChunkIsDroppedOnlyWhenTheEXIfHoldsAllOfIt)
{
    // The legacy form puts "Exif" and two NULs in front of the TIFF block.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiffBlock(false, 1);
    for (const bool compressed : {true, false}) {
        SCOPED_TRACE(compressed);
        testing::TemporaryDirectory folder;
        // Alone, its Exif becomes the new eXIf with the orientation changed, and it goes.
        const QString alone = inFolder(folder, "alone.png");
        const QByteArray type = compressed ? "zTXt" : "tEXt";
        writeFile(alone, pictureWith({{type, legacyChunkData(payload, compressed)}}));
        EXPECT_EQ(makeOf(alone), QStringLiteral("Pondcam"));
        ASSERT_FALSE(OrientationTag::writeInCopy(alone, 6));
        const QByteArray written = readFile(alone);
        const std::vector<QByteArray> types = typesOf(written);
        // The text chunk is gone, yet Make can still be read below, so its tags have moved into
        // the new eXIf.
        EXPECT_EQ(std::count(types.begin(), types.end(), type), 0);
        EXPECT_EQ(makeOf(alone), QStringLiteral("Pondcam"));
        EXPECT_FALSE(OrientationTag::verify(alone, 6));

        // Beside an eXIf that lacks its tags, it stays, carrying the new orientation too: without
        // the eXIf the metadata library reads that from it.
        const QString beside = inFolder(folder, "beside.png");
        // This eXIf is a valid but empty TIFF block: the header, an entry count of 0 and no next
        // directory, 14 bytes in all. Dropping the text chunk would therefore lose Make and
        // Software.
        writeFile(beside, pictureWith({{type, legacyChunkData(payload, compressed)},
                                       {"eXIf", QByteArray("MM\0*\0\0\0\x08\0\0\0\0\0\0", 14)}}));
        ASSERT_FALSE(OrientationTag::writeInCopy(beside, 7));
        EXPECT_FALSE(OrientationTag::verify(beside, 7));
        Chunks chunks = pngChunks(readFile(beside));
        ASSERT_EQ(std::count_if(chunks.begin(), chunks.end(), [&](const auto &c) { return c.first == type; }), 1);
        // With the eXIf taken out, the text chunk is the only source left, so verify and makeOf
        // now show what was written into it.
        std::erase_if(chunks, [](const auto &c) { return c.first == "eXIf"; });
        writeFile(beside, assembled(chunks));
        EXPECT_FALSE(OrientationTag::verify(beside, 7));
        EXPECT_EQ(makeOf(beside), QStringLiteral("Pondcam"));
    }
}

TEST(PNGOrientation, DamagedFilesAreRefusedUntouched)
{
    const QByteArray good = testing::drawnPicture("PNG");
    Chunks noData = pngChunks(good);
    std::erase_if(noData, [](const auto &c) { return c.first == "IDAT"; });
    Chunks headerLater = pngChunks(good);
    std::swap(headerLater[0], headerLater[1]);
    QByteArray badChecksum = good;
    badChecksum[badChecksum.indexOf("IDAT") + 6] ^= 0x01;
    QByteArray hugeLength = good;
    // 8 bytes of signature and 8 + 13 + 4 of header chunk lead to the second chunk's length. With
    // 0x7f as its highest byte the length is over 2 billion, far past the end.
    hugeLength[8 + 8 + 13 + 4] = char(0x7f);
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // The closing chunk has no data and is 12 bytes long. Cutting 12 bytes removes it whole, while
    // cutting 20 also takes the checksum and some data of the chunk before it.
    for (const Case &c : {Case{"no signature", good.mid(1)}, Case{"image data checksum", badChecksum},
                          Case{"cut in a chunk", good.left(good.size() - 20)}, Case{"no end", good.left(good.size() - 12)},
                          Case{"length past the end", hugeLength}, Case{"no image data", assembled(noData)},
                          Case{"header not first", assembled(headerLater)}}) {
        SCOPED_TRACE(c.name);
        const PNGOrientation::Rewritten rewritten = PNGOrientation::withOrientation(c.bytes, 6);
        EXPECT_TRUE(rewritten.damaged);
        EXPECT_TRUE(rewritten.bytes.isEmpty());
    }
    // Every chunk is intact here, so the file is not called damaged, but with two eXIf chunks the
    // rewrite stops with a problem.
    const PNGOrientation::Rewritten twoExif =
        PNGOrientation::withOrientation(pictureWith({{"eXIf", tiffBlock(true, 1)}, {"eXIf", tiffBlock(true, 1)}}), 6);
    EXPECT_FALSE(twoExif.damaged);
    EXPECT_EQ(twoExif.problem, QStringLiteral("the file holds more than one eXIf chunk"));

    testing::TemporaryDirectory folder;
    const QString path = inFolder(folder, "damaged.png");
    writeFile(path, badChecksum);
    const auto failure = OrientationTag::writeInCopy(path, 6);
    ASSERT_TRUE(failure);
    // The same damage through the file-level call is reported as unreadable, and the file keeps
    // its bytes.
    EXPECT_EQ(failure->failure, OrientationTag::WriteFailure::unreadable);
    EXPECT_EQ(readFile(path), badChecksum);
}

TEST(PNGOrientation, TheEXIfComesFirstThenTheLegacyChunk)
{
    // The legacy chunk says 3 while the valid eXIf blocks below say 6 or nothing, so each result
    // shows which source was used.
    const QByteArray legacy = legacyChunkData(QByteArray("Exif\0\0", 6) + tiffBlock(true, 3), true);
    // The last argument gives the chunk a wrong checksum, so its 8 must not be believed.
    QByteArray badExif = pngChunk("eXIf", tiffBlock(true, 8), true);
    struct Case {
        const char *name;
        QByteArray png;
        std::optional<int> expected;
    };
    const QByteArray plain = testing::drawnPicture("PNG");
    QByteArray withBadExif = plain;
    // 33 bytes in, right behind the signature and the 25-byte header chunk. It is inserted as raw
    // bytes because assembled would write a correct checksum.
    withBadExif.insert(8 + 25, badExif);
    // The eXIf wins even where the legacy chunk stands before it, and an eXIf without the tag
    // gives 1 without falling back to the legacy 3. Data that is no PNG, or is cut inside the
    // header, gives no value instead of 1.
    for (const Case &c : {Case{"nothing", plain, 1}, Case{"eXIf", pictureWith({{"eXIf", tiffBlock(false, 6)}}), 6},
                          Case{"legacy", pictureWith({{"zTXt", legacy}}), 3},
                          Case{"both", pictureWith({{"zTXt", legacy}, {"eXIf", tiffBlock(false, 6)}}), 6},
                          Case{"eXIf without the tag", pictureWith({{"eXIf", tiffBlock(false, {})}, {"zTXt", legacy}}), 1},
                          Case{"eXIf failing its checksum", withBadExif, 1}, Case{"not a PNG", plain.mid(8), {}},
                          Case{"cut in its header", plain.left(20), {}}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PNGOrientation::read(c.png), c.expected);
    }
}

// The reference is Qt's own reading of a JPEG with the same tag: size, corner and transform alike.
TEST(PNGOrientation, DecodersTurnATaggedPNGAsQtTurnsATaggedJPEG)
{
    testing::TemporaryDirectory folder;
    // Exif defines the values 1 to 8, four of them mirrored, so a turn in the wrong direction or a
    // missed mirroring shows up in at least one round.
    for (int value = 1; value <= 8; ++value) {
        SCOPED_TRACE(value);
        const QString jpeg = inFolder(folder, "reference.jpg");
        writeFile(jpeg, testing::drawnPicture("JPEG"));
        ASSERT_FALSE(OrientationTag::writeInCopy(jpeg, value));
        QImageReader reader(jpeg);
        // Qt applies the tag only when asked to, and this must come before read, or the reference
        // would be the picture as stored.
        reader.setAutoTransform(true);
        const QImage reference = reader.read();
        const QString png = inFolder(folder, "tagged.png");
        writeFile(png, testing::drawnPicture("PNG"));
        ASSERT_FALSE(OrientationTag::writeInCopy(png, value));

        // A picture can come from a path or from bytes in memory, and both ways have to find the
        // tag.
        const auto fromFile = ImageThumbnailSource::fromFile(png);
        const auto fromData = ImageThumbnailSource::fromData(readFile(png));
        ASSERT_TRUE(fromFile && fromData);
        for (const ImageThumbnailSource &source : {*fromFile, *fromData}) {
            const std::optional<QImage> shown =
                source.thumbnail(64, ImageThumbnailSource::Creation::fromImageAlways);
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->size(), reference.size());
            EXPECT_EQ(testing::redCorner(*shown), testing::redCorner(reference));
            EXPECT_EQ(source.header().transformation, reader.transformation());
        }
    }
    // The last round left the PNG tagged with 8. Its corner is checked against a fixed answer, so
    // that the test does not rest on comparison with Qt alone.
    const auto turned = ImageThumbnailSource::fromFile(inFolder(folder, "tagged.png"));
    EXPECT_EQ(testing::redCorner(*turned->thumbnail(64, ImageThumbnailSource::Creation::fromImageAlways)), "bl")
        << "8 turns the picture a quarter anticlockwise";
}

// An eXIf lands just before the first IDAT: the decoders' reader looks at the first 4,096 chunks,
// so image data at index 4,095 takes one that the program shows, and image data any later is
// refused untouched rather than given a tag only other programs would read.
TEST(PNGOrientation, AnEXIfIsWrittenOnlyWhereTheDecodersReaderReachesIt)
{
    const QString tooFar = QStringLiteral(
        "the image data comes after more than 4,095 other chunks, past what the orientation can be read from");
    // imageDataAt is the index of the first IDAT, counted from 0 with the header as 0.
    struct Case {
        std::size_t imageDataAt;
        bool written;
    };
    testing::TemporaryDirectory folder;
    for (const Case &c : {Case{4'095, true}, Case{4'096, false}, Case{5'000, false}}) {
        SCOPED_TRACE(c.imageDataAt);
        const QString path = inFolder(folder, "many.png");
        const QByteArray before = fixtures::drawnPNGWithImageDataAt(c.imageDataAt);
        // Checks the fixture, as the cases below mean nothing if the image data is one place off.
        ASSERT_EQ(pngChunks(before).at(c.imageDataAt).first, QByteArray("IDAT"));
        writeFile(path, before);
        const auto failure = OrientationTag::writeInCopy(path, 6);
        if (!c.written) {
            ASSERT_TRUE(failure);
            // writeFailed rather than unreadable: the file itself is in order, there is just no
            // place for the tag within reach.
            EXPECT_EQ(failure->failure, OrientationTag::WriteFailure::writeFailed);
            EXPECT_EQ(failure->message, tooFar);
            EXPECT_EQ(readFile(path), before);
            continue;
        }
        ASSERT_FALSE(failure) << failure->message.toStdString();
        // The new chunk takes the index the image data had. At 4,095 it is the 4,096th chunk, the
        // last one looked at.
        EXPECT_EQ(typesOf(readFile(path)).at(c.imageDataAt), QByteArray("eXIf"));
        EXPECT_EQ(OrientationTag::read(path), 6);
        EXPECT_FALSE(OrientationTag::verify(path, 6));
        const auto source = ImageThumbnailSource::fromFile(path);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->header().transformation, QImageIOHandler::TransformationRotate90);
        const std::optional<QImage> shown = source->thumbnail(64, ImageThumbnailSource::Creation::fromImageAlways);
        ASSERT_TRUE(shown);
        // Orientation 6 is a quarter turn clockwise, so the wide picture is shown upright with its
        // longer side, the height, at the 64 asked for.
        EXPECT_EQ(shown->size(), QSize(40, 64));
        EXPECT_EQ(testing::redCorner(*shown), QStringLiteral("tr"));
    }

    // A legacy chunk the new eXIf makes redundant goes, and with it one chunk before the image data.
    Chunks withLegacy = pngChunks(fixtures::drawnPNGWithImageDataAt(4'096));
    // Replaces a chunk instead of adding one, so the image data is still at 4,096, one too far.
    // Dropping the redundant legacy chunk moves it to 4,095, where the eXIf then fits: the limit
    // applies to the file as written, not as read.
    withLegacy[1] = {"zTXt", legacyChunkData(QByteArray("Exif\0\0", 6) + tiffBlock(false, 1), true)};
    const PNGOrientation::Rewritten shifted = PNGOrientation::withOrientation(assembled(withLegacy), 6);
    ASSERT_FALSE(shifted.bytes.isEmpty()) << shifted.problem.toStdString();
    EXPECT_EQ(typesOf(shifted.bytes).at(4'095), QByteArray("eXIf"));
    EXPECT_EQ(PNGOrientation::read(shifted.bytes), 6);

    // An eXIf already standing past the reach, or one larger than the reader takes, is refused too.
    Chunks farExif = pngChunks(fixtures::drawnPNGWithImageDataAt(4'097));
    // Put in front of image data at 4,097, this eXIf has index 4,096, one past the last that is
    // looked at. Changing its value in place would not help, so it is refused.
    farExif.insert(farExif.begin() + 4'096, {"eXIf", tiffBlock(true, 1)});
    EXPECT_EQ(PNGOrientation::withOrientation(assembled(farExif), 6).problem, tooFar);
    // The padding alone is the full 1,048,576 bytes, so together with the TIFF block the Exif is
    // over the limit, even though its orientation entry could be changed in place.
    const PNGOrientation::Rewritten large =
        PNGOrientation::withOrientation(pictureWith({{"eXIf", tiffBlock(true, 1) + QByteArray(1'048'576, '\0')}}), 6);
    EXPECT_TRUE(large.bytes.isEmpty());
    EXPECT_EQ(large.problem, QStringLiteral("the Exif would be larger than 1,048,576 bytes, more than the orientation "
                                            "can be read from"));
}

// The check reads a PNG as the decoders do: a tag past their reach, which the metadata library
// still finds, does not pass, and neither does a header Qt's reader cannot take.
TEST(PNGOrientation, TheCheckReadsTheTagTheDecodersApply)
{
    testing::TemporaryDirectory folder;
    const QString path = inFolder(folder, "far.png");
    Chunks chunks = pngChunks(fixtures::drawnPNGWithImageDataAt(5'000));
    // The tag says 6, but at index 5,000, so the two readers of the file disagree about it.
    chunks.insert(chunks.begin() + 5'000, {"eXIf", tiffBlock(false, 6)});
    writeFile(path, assembled(chunks));
    EXPECT_EQ(makeOf(path), QStringLiteral("Pondcam")) << "the metadata library reads that far";
    // The message gives the value the decoders would use, 1 for no tag found, and not the 6 stored
    // in the file.
    EXPECT_EQ(OrientationTag::verify(path, 6), QStringLiteral("orientation tag is 1, expected 6"));
    EXPECT_EQ(OrientationTag::read(path), 1);

    Chunks zeroWide = pngChunks(pictureWith({{"eXIf", tiffBlock(false, 6)}}));
    // The first 4 bytes of the header's data are the width. assembled then writes a matching
    // checksum, so it is the zero width that stops Qt's reader, and verify reports this although
    // the eXIf holds the expected 6.
    zeroWide[0].second.replace(0, 4, QByteArray(4, '\0'));
    writeFile(path, assembled(zeroWide));
    EXPECT_EQ(OrientationTag::verify(path, 6), QStringLiteral("the image header could not be decoded"));
}

} // namespace
} // namespace pondlark
