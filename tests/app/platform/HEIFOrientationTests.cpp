// HEIC orientation written by our box code and judged by libheif's own programs: every orientation
// decodes turned the right way on a plain, a grid, a thumbnailed and an Exif-carrying file, the
// coded picture moves unchanged, and damaged files are refused without being touched.
#include "platform/HEIFOrientation.h"
#include "platform/ImageThumbnailSource.h"
#include "platform/OrientationTag.h"
#include "support/FileBytes.h"
#include "support/GeneratedPictures.h"
#include "support/HEICPictures.h"

#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace pondlark {
namespace {

// An Exif orientation as a left-right mirror followed by a clockwise turn in degrees. The order
// matters where both apply: 5 mirrors the top-left corner to the top right, and its turn of 270
// brings it back to the top left. Turned first, the same corner would end at the bottom right.
struct Orientation {
    int exifValue;
    int clockwise;
    bool mirrored;
};

// The red top-left corner of the test picture goes to the top left, top right, bottom right and
// bottom left for 1 to 4, and round the same corners again for 5 to 8. Only 5 to 8 swap width and
// height, so the pictures need unequal sides to tell the two halves apart.
const Orientation orientations[] = {{1, 0, false},  {2, 0, true},  {3, 180, false}, {4, 180, true},
                                    {5, 270, true}, {6, 90, false}, {7, 90, true},   {8, 270, false}};

// The picture as a viewer shows it for the orientation: mirrored left-right first, then turned.
QImage shownAs(const QImage &stored, const Orientation &orientation)
{
    const QImage mirrored = orientation.mirrored ? stored.mirrored(true, false) : stored;
    // QTransform turns clockwise for a positive angle, because y grows downwards in an image, so
    // the table's degrees go in unchanged.
    return mirrored.transformed(QTransform().rotate(orientation.clockwise));
}

int differingBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        count += a[i] != b[i];
    return count;
}

struct Fixture {
    const char *name;
    QSize size;
    testing::HEICOptions options;
};

// A fatal failure in SetUp keeps the test body from running, so a machine without libheif's
// programs reports failed tests here rather than skipped ones.
class HEIFOrientationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testing::haveHEIFTools()) << "scripts/setup installs libheif's programs"; }

    // Tests that loop reuse a name and count on the new bytes replacing the earlier file's.
    QString copyOf(const QByteArray &bytes, const QString &name)
    {
        const QString path = folder.filePath(name);
        testing::writeFile(path, bytes);
        return path;
    }

    // Each test gets a fixture object of its own, and with it a fresh folder that is removed
    // afterwards, so file names need only be distinct within one test.
    QTemporaryDir folder;
};

TEST_F(HEIFOrientationTest, EveryOrientationDecodesTurnedTheRightWay)
{
    const Fixture fixtures[] = {
        {"plain", {128, 64}, {}},
        // Sides that are not whole coding blocks: the encoder makes the primary a one-tile grid.
        {"grid", {64, 48}, {}},
        {"thumbnail", {128, 64}, {32, false}},
        {"exif", {128, 64}, {0, true}},
    };
    for (const Fixture &fixture : fixtures) {
        const QImage stored = testing::cornerPicture(fixture.size.width(), fixture.size.height());
        const QByteArray original = testing::encodedHEIC(stored, fixture.options);
        ASSERT_FALSE(original.isEmpty()) << fixture.name;
        // The thumbnail's sides are not whole blocks either: it is a grid of its own.
        if (std::string_view(fixture.name) != "thumbnail") {
            // Guards the fixtures themselves: the item type stands in the file as four plain
            // letters. If the encoder stopped making a grid for 64x48, the grid case would
            // otherwise pass while testing a plain picture again.
            EXPECT_EQ(original.contains("grid"), std::string_view(fixture.name) == "grid") << fixture.name;
        }
        const QString source = copyOf(original, QStringLiteral("%1.heic").arg(QLatin1String(fixture.name)));
        EXPECT_EQ(OrientationTag::read(source), 1) << fixture.name;
        for (const Orientation &orientation : orientations) {
            SCOPED_TRACE(::testing::Message() << fixture.name << " orientation " << orientation.exifValue);
            // Each orientation is written into a new copy of the unturned file, so no result
            // depends on the value written before it. Writing over an earlier orientation has its
            // own test below.
            const QString path = copyOf(original, QStringLiteral("%1-%2.heic")
                                                      .arg(QLatin1String(fixture.name))
                                                      .arg(orientation.exifValue));
            // Both writeInCopy and verify return a failure, so an empty result is the good one and
            // ASSERT_FALSE reads as success.
            ASSERT_FALSE(OrientationTag::writeInCopy(path, orientation.exifValue));
            EXPECT_EQ(OrientationTag::read(path), orientation.exifValue);
            EXPECT_FALSE(OrientationTag::verify(path, orientation.exifValue));
            // Neither the tiles of a grid nor an embedded thumbnail may count as a further image.
            EXPECT_EQ(OrientationTag::imageCount(path), 1);

            const std::optional<QImage> decoded = testing::decodedHEIC(path);
            ASSERT_TRUE(decoded);
            // The decoder applies the file's own transformations, so its output is held against
            // the stored picture turned by Qt. Only the size and four corners are compared, which
            // leaves room for small changes that coding makes to pixel values.
            const QImage expected = shownAs(stored, orientation);
            ASSERT_EQ(decoded->size(), expected.size());
            for (const bool right : {false, true})
                for (const bool bottom : {false, true})
                    EXPECT_EQ(testing::isRedAt(*decoded, right, bottom), testing::isRedAt(expected, right, bottom))
                        << "corner right " << right << " bottom " << bottom;

            const QByteArray written = testing::readFile(path);
            // An orientation is kept twice in such a file, in the HEIF boxes and in the Exif
            // block, and both must agree. The Exif value takes two bytes, but 1 to 8 fit in the
            // lower one, so one byte differs, or none when 1 is written over 1.
            if (fixture.options.withExif) {
                // The Exif block sits in the coded data's box; only its orientation value changed.
                EXPECT_LE(differingBytes(testing::heicCodedData(written), testing::heicCodedData(original)), 1);
                QByteArray tag;
                // The options ask for the bare value as a number, so the output converts with
                // toInt. Naming IFD0 reads the Exif tag itself, not the transformation boxes that
                // the decode above has already tested.
                ASSERT_TRUE(testing::runTool(QStringLiteral("exiftool"),
                                             {QStringLiteral("-s3"), QStringLiteral("-n"),
                                              QStringLiteral("-IFD0:Orientation"), path},
                                             &tag));
                EXPECT_EQ(tag.trimmed().toInt(), orientation.exifValue);
            } else {
                // Without an Exif block the orientation lives only in the boxes before the coded
                // data, so that data must stay identical byte for byte.
                EXPECT_EQ(testing::heicCodedData(written), testing::heicCodedData(original));
            }
            if (fixture.options.thumbnailSize > 0) {
                // libheif reports a thumbnail's sides after its own transformations.
                const bool sideways = orientation.clockwise % 180 != 0;
                EXPECT_TRUE(testing::heifInfo(path).contains(sideways ? QStringLiteral("thumbnail: 16x32")
                                                                      : QStringLiteral("thumbnail: 32x16")))
                    << testing::heifInfo(path).toStdString();
            }
        }
    }
}

TEST_F(HEIFOrientationTest, RewritingReplacesTheTransformationsWithoutPilingThemUp)
{
    const QImage stored = testing::cornerPicture(128, 64);
    const QByteArray original = testing::encodedHEIC(stored);
    ASSERT_FALSE(original.isEmpty());
    const QString path = copyOf(original, QStringLiteral("again.heic"));
    ASSERT_FALSE(OrientationTag::writeInCopy(path, 7));
    // The size after the first write of 7 is the yardstick. The loop goes through other values,
    // including 1, which needs no transformation, and ends on 7 again. Properties left over from
    // any step would make the last file longer than the first.
    const qint64 firstSize = testing::readFile(path).size();
    for (const int value : {3, 1, 8, 7}) {
        ASSERT_FALSE(OrientationTag::writeInCopy(path, value));
        EXPECT_EQ(OrientationTag::read(path), value);
    }
    EXPECT_EQ(testing::readFile(path).size(), firstSize);
    const std::optional<QImage> decoded = testing::decodedHEIC(path);
    ASSERT_TRUE(decoded);
    // Orientation 7 mirrors the red corner to the top right, and its turn of 90 carries it to the
    // bottom right, while 128x64 becomes 64x128. A transformation applied twice or in the wrong
    // order would miss one of these.
    EXPECT_EQ(decoded->size(), QSize(64, 128));
    EXPECT_TRUE(testing::isRedAt(*decoded, true, true));
    EXPECT_EQ(OrientationTag::verify(path, 6), QStringLiteral("orientation tag is 7, expected 6"));
}

// The encoder's file laid out again in another of the forms the format allows: the item locations
// in another version, with other field widths and base offsets, and boxes with 64-bit sizes or a
// size that runs to the end. Written here, independently of the code under test, for the layouts
// the encoder does not make itself.
struct Layout {
    const char *name;
    int ilocVersion = 1;
    // The three sizes are widths in bytes. A base size of 0 means that no base field is written
    // and that offsets count from the start of the file.
    int offsetSize = 4;
    int lengthSize = 4;
    int baseSize = 0;
    // A large box has 1 in its 32-bit size field and its real size in eight more bytes after the
    // type, which makes the header 16 bytes instead of 8.
    bool largeMeta = false;
    bool largeIprp = false;
    bool largeIpco = false;
    bool largeMdat = false;
    // A size of 0 means the box runs to the end of the file, so only the last box can take this
    // form.
    bool mdatToEnd = false;
    // The Exif block moved into the meta box's idat (construction method 1).
    bool exifInIdat = false;
};

// A count of 0 gives 0, which is how an absent base offset reads as no offset. The cast to quint8
// keeps bytes of 0x80 and above from being sign-extended over the bits already gathered. The
// caller keeps the range within the bytes.
quint64 bigEndian(const QByteArray &bytes, qsizetype at, int count)
{
    quint64 value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

using testing::bigEndianBytes;

// Start is the position of the size field and end is one past the last byte, so the content of a
// plain box begins at start + 8.
struct PlainBox {
    QByteArray type;
    qsizetype start = 0;
    qsizetype end = 0;
};

// Lists the boxes side by side in a range without going into them. It takes the 32-bit size as the
// whole size, so it suits the encoder's files that laidOut takes in, not the large or open-ended
// boxes that laidOut puts out.
std::vector<PlainBox> plainBoxes(const QByteArray &bytes, qsizetype begin, qsizetype end)
{
    std::vector<PlainBox> boxes;
    while (begin + 8 <= end) {
        const qsizetype size = qsizetype(bigEndian(bytes, begin, 4));
        boxes.push_back({bytes.mid(begin + 4, 4), begin, begin + size});
        begin += size;
    }
    return boxes;
}

// The size counts the header too: 10 bytes of content give 18 in the plain form. In the large form
// they give 1 in the first field and 26 in the 64-bit one.
QByteArray boxOf(const char *type, const QByteArray &content, bool large)
{
    if (large)
        return bigEndianBytes(1, 4) + type + bigEndianBytes(quint64(content.size()) + 16, 8) + content;
    return bigEndianBytes(quint64(content.size()) + 8, 4) + type + content;
}

// Reads every item's location into absolute offsets, then writes the meta box again in the wanted
// form. The new meta box may differ in length, which moves the coded data behind it, so each file
// offset is corrected by the distance moved. The coded data itself is copied as it is.
QByteArray laidOut(const QByteArray &file, const Layout &layout)
{
    const std::vector<PlainBox> top = plainBoxes(file, 0, file.size());
    // The type, meta and coded data boxes must come in this order, since everything below assumes
    // that the coded data is last and directly follows meta. The checks here are EXPECT because
    // ASSERT can only return from a void function.
    EXPECT_EQ(top.size(), 3u);
    const PlainBox &ftyp = top[0], &meta = top[1], &mdat = top[2];
    EXPECT_EQ(meta.type, "meta");
    EXPECT_EQ(mdat.type, "mdat");
    struct Item {
        // Method 0 counts offsets from the start of the file and method 1 from the start of the
        // idat content.
        quint64 id, method, reference;
        std::vector<std::pair<quint64, quint64>> extents; // absolute (or idat) offset, length
    };
    std::vector<Item> items;
    // Meta has four bytes of version and flags after its 8-byte header, so its children begin at
    // 12.
    const std::vector<PlainBox> children = plainBoxes(file, meta.start + 12, meta.end);
    for (const PlainBox &child : children) {
        if (child.type != "iloc")
            continue;
        qsizetype at = child.start + 8;
        const int version = quint8(file[at]);
        EXPECT_LE(version, 1) << "the encoder writes version 0, or 1 when it uses idat";
        at += 4;
        // Widths are packed as four-bit halves: bytes 0x44 0x00 mean 4-byte offsets, 4-byte
        // lengths and no base field.
        const int offsetSize = quint8(file[at]) >> 4, lengthSize = quint8(file[at]) & 15,
                  baseSize = quint8(file[at + 1]) >> 4;
        at += 2;
        const quint64 count = bigEndian(file, at, 2);
        at += 2;
        for (quint64 i = 0; i < count; ++i) {
            // Version 1 puts two more bytes after the id, with the method in their low four bits.
            // Version 0 has no such field, so its items are all in the file, and the position
            // moves by 2 instead of 4.
            Item item{bigEndian(file, at, 2), version == 1 ? bigEndian(file, at + 2, 2) & 15 : 0, 0, {}};
            at += version == 1 ? 4 : 2;
            item.reference = bigEndian(file, at, 2);
            at += 2;
            const quint64 base = bigEndian(file, at, baseSize);
            at += baseSize;
            const quint64 extents = bigEndian(file, at, 2);
            at += 2;
            for (quint64 e = 0; e < extents; ++e) {
                // Adding the base here makes the stored offset independent of the form it was read
                // from, so ilocFor can choose another base freely.
                item.extents.emplace_back(base + bigEndian(file, at, offsetSize),
                                          bigEndian(file, at + offsetSize, lengthSize));
                at += offsetSize + lengthSize;
            }
            items.push_back(item);
        }
    }
    QByteArray exifForIdat;
    // The length of the present idat content, 0 if there is none, is also the offset at which an
    // appended Exif block will begin.
    qsizetype idatLength = 0;
    for (const PlainBox &child : children)
        if (child.type == "idat")
            idatLength = child.end - child.start - 8;
    if (layout.exifInIdat) {
        for (Item &item : items) {
            const QByteArray data = file.mid(qsizetype(item.extents[0].first), qsizetype(item.extents[0].second));
            // The encoder's Exif block: a zero offset, then the TIFF header.
            if (item.extents.size() != 1 || (data.mid(4, 4) != QByteArray("MM\0*", 4) && data.mid(4, 4) != QByteArray("II*\0", 4)))
                continue;
            exifForIdat = data;
            // The item now points into idat, so ilocFor leaves its offset unshifted. Its old bytes
            // stay in the coded data, which keeps every other item's extents valid.
            item.method = 1;
            item.extents = {{quint64(idatLength), quint64(data.size())}};
        }
        EXPECT_FALSE(exifForIdat.isEmpty());
    }
    // The widths of the fields depend on the layout and never on the shift, so the box has the
    // same length for any shift. The two-pass calculation of the shift below rests on this.
    const auto ilocFor = [&](qint64 shift) {
        QByteArray content(1, char(layout.ilocVersion));
        content += QByteArray(3, '\0');
        content += char(layout.offsetSize << 4 | layout.lengthSize);
        content += char(layout.baseSize << 4);
        // The id width serves for the item count as well: both take two bytes up to version 1 and
        // four in version 2.
        const int idSize = layout.ilocVersion < 2 ? 2 : 4;
        content += bigEndianBytes(items.size(), idSize);
        for (const Item &item : items) {
            content += bigEndianBytes(item.id, idSize);
            if (layout.ilocVersion >= 1)
                content += bigEndianBytes(item.method, 2);
            else
                EXPECT_EQ(item.method, 0u) << "version 0 has only file offsets";
            content += bigEndianBytes(item.reference, 2);
            const bool inFile = item.method == 0;
            // The base is the first extent's new offset, so that extent is written as 0. With
            // extents at 500 and 700 and a shift of 40, the base is 540 and the offsets are 0 and
            // 200. Items in idat, and layouts without a base field, use 0 and write their offsets
            // whole.
            const quint64 base = inFile && layout.baseSize && !item.extents.empty() ? item.extents[0].first + shift : 0;
            content += bigEndianBytes(base, layout.baseSize);
            content += bigEndianBytes(item.extents.size(), 2);
            for (const auto &[offset, length] : item.extents) {
                content += bigEndianBytes((inFile ? offset + shift : offset) - base, layout.offsetSize);
                content += bigEndianBytes(length, layout.lengthSize);
            }
        }
        return boxOf("iloc", content, false);
    };
    const auto metaFor = [&](qint64 shift) {
        QByteArray content = file.mid(meta.start + 8, 4);
        for (const PlainBox &child : children) {
            if (child.type == "iloc") {
                content += ilocFor(shift);
            } else if (child.type == "iprp" && (layout.largeIprp || layout.largeIpco)) {
                QByteArray parts;
                for (const PlainBox &part : plainBoxes(file, child.start + 8, child.end))
                    parts += part.type == "ipco" ? boxOf("ipco", file.mid(part.start + 8, part.end - part.start - 8),
                                                         layout.largeIpco)
                                                 : file.mid(part.start, part.end - part.start);
                content += boxOf("iprp", parts, layout.largeIprp);
            } else if (child.type == "idat") {
                // The Exif block goes after the existing content, so offsets that already point
                // into idat stay right.
                content += boxOf("idat", file.mid(child.start + 8, child.end - child.start - 8) + exifForIdat, false);
            } else {
                content += file.mid(child.start, child.end - child.start);
            }
        }
        if (idatLength == 0 && !exifForIdat.isEmpty())
            content += boxOf("idat", exifForIdat, false);
        return boxOf("meta", content, layout.largeMeta);
    };
    const qsizetype mdatHeader = layout.largeMdat ? 16 : 8;
    // The first pass with a shift of 0 only measures the new meta box. If the type box ends at 24,
    // the new meta takes 400 and the header 16, the data begins at 440. If it began at 408 before,
    // the shift is 32, and the second pass writes the real offsets.
    const qint64 shift = (ftyp.end + metaFor(0).size() + mdatHeader) - (mdat.start + 8);
    QByteArray mdatBox = boxOf("mdat", file.mid(mdat.start + 8), layout.largeMdat);
    if (layout.mdatToEnd)
        mdatBox.replace(0, 4, QByteArray(4, '\0'));
    return file.left(ftyp.end) + metaFor(shift) + mdatBox;
}

TEST_F(HEIFOrientationTest, EveryItemLocationFormAndBoxSizeFormIsShiftedAlong)
{
    // Values follow the order of the fields in Layout: version, offset, length and base widths,
    // then the flags for large meta, iprp, ipco and mdat, coded data to the end, and Exif in idat.
    const Layout layouts[] = {
        {"as encoded"},
        {"version 0", 0},
        {"version 2, 8-byte fields", 2, 8, 8},
        {"base offsets", 1, 4, 4, 4},
        {"8-byte base offsets, version 0", 0, 4, 4, 8},
        {"64-bit meta, iprp and ipco", 1, 4, 4, 0, true, true, true},
        {"64-bit coded data", 1, 4, 4, 4, false, false, false, true},
        {"coded data to the end", 2, 4, 4, 0, false, false, false, false, true},
        {"Exif in idat", 1, 4, 4, 4, false, false, false, false, false, true},
    };
    const QImage stored = testing::cornerPicture(128, 64);
    const QByteArray withExif = testing::encodedHEIC(stored, {0, true});
    const QByteArray grid = testing::encodedHEIC(testing::cornerPicture(64, 48));
    ASSERT_FALSE(withExif.isEmpty());
    ASSERT_FALSE(grid.isEmpty());
    for (const Layout &layout : layouts) {
        // Version 0 cannot point into idat, where the encoder keeps a grid's description; the grid
        // carries no Exif block.
        for (const QByteArray *original : {&withExif, &grid}) {
            if ((layout.ilocVersion == 0 || layout.exifInIdat) && original == &grid)
                continue;
            SCOPED_TRACE(::testing::Message() << layout.name << (original == &grid ? ", grid" : ", Exif"));
            const QString path = copyOf(laidOut(*original, layout), QStringLiteral("laid-out.heic"));
            // Decoding before the write separates a mistake in laidOut from one in the code under
            // test, and gives the size that the turned picture is compared with.
            const std::optional<QImage> before = testing::decodedHEIC(path);
            ASSERT_TRUE(before) << "the layout itself must decode";
            ASSERT_FALSE(OrientationTag::writeInCopy(path, 5));
            EXPECT_EQ(OrientationTag::read(path), 5);
            const std::optional<QImage> decoded = testing::decodedHEIC(path);
            ASSERT_TRUE(decoded);
            EXPECT_EQ(decoded->size(), before->size().transposed());
            // Transposed: the top-left corner stays where it is.
            EXPECT_TRUE(testing::isRedAt(*decoded, false, false));
            EXPECT_FALSE(testing::isRedAt(*decoded, true, true));
            if (layout.exifInIdat) {
                // exiftool does not read an Exif block from idat: the entry is looked at here. The
                // block in idat, inside the meta box, takes the value; the copy left behind in the
                // coded data, which no item names any more, keeps its old one.
                const QByteArray written = testing::readFile(path);
                // The big-endian Exif entry up to its value: tag 0x0112 for orientation, type 3
                // for a two-byte number, and a count of 1. The value follows at once, hence the 8
                // added to each position below.
                const QByteArray entry("\x01\x12\x00\x03\x00\x00\x00\x01", 8);
                // The meta box stands before the coded data, so the first match is the block in
                // idat and the next one is the copy left behind. If either is missing, the second
                // search gives -1 and the assertion stops the test.
                const qsizetype inIdat = written.indexOf(entry);
                const qsizetype orphan = written.indexOf(entry, inIdat + 1);
                ASSERT_GT(orphan, inIdat);
                EXPECT_EQ(written.mid(inIdat + 8, 2), QByteArray("\0\x05", 2));
                EXPECT_EQ(written.mid(orphan + 8, 2), QByteArray("\0\x01", 2));
            } else if (original == &withExif) {
                QByteArray tag;
                ASSERT_TRUE(testing::runTool(QStringLiteral("exiftool"),
                                             {QStringLiteral("-s3"), QStringLiteral("-n"),
                                              QStringLiteral("-IFD0:Orientation"), path},
                                             &tag));
                EXPECT_EQ(tag.trimmed(), "5");
            }
        }
    }
}

// The check that decodes a HEIF file hands on the thumbnail of that decode: the very picture a
// thumbnail source of the file makes, fitted or not, turned and mirrored by the file's own
// orientation. A file that fails, and one whose check decodes nothing, give none.
TEST_F(HEIFOrientationTest, TheDecodingCheckGivesTheThumbnailOfItsOwnDecode)
{
    // The shown size is that of the turned picture after fitting. 128x64 turned is 64x128 and is
    // not enlarged to 480; mirrored, it fits 48 as 48x24; 64x48 transposed is 48x64 and fits 32 as
    // 24x32.
    const struct {
        const char *name;
        QSize size;
        int exifValue;
        int thumbnailSize;
        QSize shown;
    } cases[] = {
        {"turned, smaller than the thumbnail", {128, 64}, 6, 480, {64, 128}},
        {"mirrored and fitted", {128, 64}, 2, 48, {48, 24}},
        {"a grid, transposed and fitted", {64, 48}, 5, 32, {24, 32}},
    };
    for (const auto &example : cases) {
        SCOPED_TRACE(example.name);
        const QString path = copyOf(testing::encodedHEIC(testing::cornerPicture(example.size.width(),
                                                                                example.size.height())),
                                    QStringLiteral("picture.heic"));
        ASSERT_FALSE(OrientationTag::writeInCopy(path, example.exifValue));
        std::optional<QImage> thumbnail;
        EXPECT_EQ(OrientationTag::verify(path, example.exifValue, example.thumbnailSize, thumbnail), std::nullopt);
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->size(), example.shown);
        const std::optional<ImageThumbnailSource> source = ImageThumbnailSource::fromFile(path);
        ASSERT_TRUE(source);
        const std::optional<QImage> decodedAgain =
            source->thumbnail(example.thumbnailSize, ImageThumbnailSource::Creation::fromImageAlways);
        ASSERT_TRUE(decodedAgain);
        // The pixels must match exactly, since both pictures come from decoding the same file. A
        // thumbnail fitted or turned in another way would differ here even at the right size.
        EXPECT_EQ(*thumbnail, *decodedAgain);
    }

    // libheif mirrors only 8-bit image data, and a picture cut short under boxes that say so is
    // found only by decoding it: the header of either reads well.
    const QString deep = copyOf(testing::encodedHEIC(testing::cornerPicture(64, 48), {.tenBit = true}),
                                QStringLiteral("deep.heic"));
    // Writing the mirror succeeds because it only changes boxes; the refusal comes when the
    // picture is decoded.
    ASSERT_FALSE(OrientationTag::writeInCopy(deep, 2));
    const QByteArray whole = testing::encodedHEIC(testing::cornerPicture(128, 64));
    const QString cut = copyOf(testing::withCodedPictureCut(whole, testing::heicCodedData(whole).size() / 2),
                               QStringLiteral("cut.heic"));
    // The check without decoding passes the cut file, which proves that the failure expected of it
    // below comes from the decode.
    EXPECT_FALSE(OrientationTag::verify(cut, 1));
    const QString jpeg = folder.filePath(QStringLiteral("picture.jpg"));
    ASSERT_TRUE(testing::cornerPicture(64, 48).save(jpeg, "JPEG"));
    const struct {
        const char *name;
        QString path;
        int exifValue;
        bool passes;
    } without[] = {
        {"a mirror libheif refuses", deep, 2, false},
        {"the coded picture cut short", cut, 1, false},
        {"a JPEG, checked by its header", jpeg, 1, true},
        {"the wrong orientation", deep, 6, false},
    };
    for (const auto &example : without) {
        SCOPED_TRACE(example.name);
        // The variable starts out holding a picture, so the last expectation shows that verify
        // clears it. Starting empty, it would pass even if verify left an old thumbnail in place.
        std::optional<QImage> thumbnail = QImage(4, 4, QImage::Format_RGB32);
        const std::optional<QString> failure = OrientationTag::verify(example.path, example.exifValue, 480, thumbnail);
        // Asking for a thumbnail must not change the verdict or its message from those of the
        // plain decoding check.
        EXPECT_EQ(failure, OrientationTag::verify(example.path, example.exifValue, OrientationTag::Check::decoding));
        EXPECT_EQ(!failure, example.passes);
        EXPECT_FALSE(thumbnail);
    }
}

TEST_F(HEIFOrientationTest, DamagedFilesAreRefusedUntouched)
{
    const QByteArray original = testing::encodedHEIC(testing::cornerPicture(128, 64));
    ASSERT_FALSE(original.isEmpty());
    // The type letters follow the four-byte size, so the box starts 4 bytes before the match.
    const qsizetype ipma = original.indexOf("ipma") - 4;
    const qsizetype iloc = original.indexOf("iloc") - 4;
    const qsizetype meta = original.indexOf("meta") - 4;
    ASSERT_GT(ipma, 0);
    ASSERT_GT(iloc, 0);
    // Overwrites bytes in place without changing the length, so no other box or offset moves and
    // the named damage is the only one.
    const auto changed = [&](qsizetype at, const QByteArray &bytes) {
        QByteArray copy = original;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    // In ipma the entry count is at 12, the first item's association count at 18 and its first
    // association at 19, where 0xFF asks for property 127. In iloc the widths are at 12 and the
    // item count at 14. With all widths 0, the first item's extent count is at 20 in version 0 and
    // at 22 in version 1, which has the method field before it.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"cut in the type box", original.left(20)},
        {"cut in the meta box", original.left(meta + 120)},
        {"cut in the coded data", original.left(original.size() - 10)},
        {"meta larger than the file", changed(meta, QByteArray("\x7F\xFF\xFF\xF0", 4))},
        {"meta smaller than its header", changed(meta, QByteArray("\0\0\0\x04", 4))},
        {"association past the properties", changed(ipma + 8 + 4 + 4 + 2 + 1, QByteArray("\xFF", 1))},
        {"association count past the box", changed(ipma + 8 + 4 + 4 + 2, QByteArray("\xFF", 1))},
        {"entry count past the box", changed(ipma + 8 + 4, QByteArray("\xFF\xFF\xFF\xFF", 4))},
        {"offset field of three bytes", changed(iloc + 8 + 4, QByteArray("\x34", 1))},
        {"item count past the box", changed(iloc + 8 + 4 + 2, QByteArray("\xFF\xFF", 2))},
        {"no HEIF brand", changed(8, QByteArray("isom", 4)).replace("mif1", "isom").replace("heic", "isom")},
        // Every field size 0, so that an extent takes no bytes, and the first item counting the
        // most extents there can be.
        {"extents of no bytes past counting",
         changed(iloc + 12, QByteArray(2, '\0')).replace(iloc + (original[iloc + 8] == 0 ? 20 : 22), 2, "\xFF\xFF")},
    };
    for (const auto &damaged : cases) {
        SCOPED_TRACE(damaged.name);
        const QString path = copyOf(damaged.bytes, QStringLiteral("damaged.heic"));
        // Opened for writing as well, so a file left unchanged was spared by the code and not by
        // its access mode.
        const int descriptor = ::open(path.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        EXPECT_FALSE(HEIFOrientation::read(descriptor));
        const auto failure = HEIFOrientation::rewrite(descriptor, 6);
        ::close(descriptor);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, HEIFOrientation::Failure::Kind::unreadable) << failure->message.toStdString();
        // Comparing all the bytes shows that the refusal comes before anything is written, even
        // where the damage lies late in the file.
        EXPECT_EQ(testing::readFile(path), damaged.bytes);
    }
}

} // namespace
} // namespace pondlark
