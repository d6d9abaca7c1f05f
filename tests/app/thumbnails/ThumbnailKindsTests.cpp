// Decoding by kind: RAW previews, PDF pages, audio waveforms, and damaged or hostile files,
// which give no image and never block or crash.
#include "platform/AudioSampleReader.h"
#include "thumbnails/ThumbnailDecoding.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include "app/metadata/MediaFixtures.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QtEndian>

#include <cmath>

#include <sys/stat.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

using namespace pondlark;

namespace {

// Qt PDF's engine keeps about a kilobyte of each damaged document it gives up on; that is the
// library's to mend, so its allocations on this thread go unchecked while this value lives.
class PDFEngineLeaksIgnored {
public:
#ifdef __SANITIZE_ADDRESS__
    // The two calls must pair up on one thread, which a local variable's scope provides. In a
    // build without the address sanitizer the class is empty and does nothing.
    PDFEngineLeaksIgnored() { __lsan_disable(); }
    ~PDFEngineLeaksIgnored() { __lsan_enable(); }
#endif
};

std::optional<QImage> decodedOriginal(const QString &path)
{
    ThumbnailImageRequest request;
    request.id = QUuid::createUuid();
    request.filePath = path;
    request.originalFileIsAvailable = true;
    request.maxPixelSize = 240;
    return ThumbnailImageLoader::defaultDecodeImage(request);
}

// The bytes are the only source: with no path set, the format has to be found from the content
// alone.
std::optional<QImage> decodedCarried(const QByteArray &bytes)
{
    ThumbnailImageRequest request;
    request.thumbnailData = bytes;
    request.maxPixelSize = 240;
    return ThumbnailImageLoader::defaultDecodeImage(request);
}

QString text(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // ASSERT leaves only this function; the test that called it goes on, though marked as failed.
    ASSERT_TRUE(fixtures::writeFile(path, bytes));
}

QByteArray littleEndian(std::uint32_t value, int bytes)
{
    // Lowest byte first: 8000 is 0x1f40, so four bytes give 40 1f 00 00. At most four may be asked
    // for, since shifting a 32-bit value by 32 or more is undefined.
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
    return out;
}

// A mono 16-bit PCM WAV file of the given samples at 8 kHz.
QByteArray wav(const std::vector<std::int16_t> &samples)
{
    QByteArray data;
    for (const std::int16_t sample : samples)
        data += littleEndian(std::uint16_t(sample), 2);
    // In order: PCM tag 1, one channel, 8000 frames a second, 16000 bytes a second, 2 bytes a
    // frame, 16 bits a sample.
    QByteArray format = littleEndian(1, 2) + littleEndian(1, 2) + littleEndian(8000, 4) +
                        littleEndian(16000, 4) + littleEndian(2, 2) + littleEndian(16, 2);
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus the samples. For 16000 samples that is 32036.
    return "RIFF" + littleEndian(std::uint32_t(36 + data.size()), 4) + "WAVE" + "fmt " + littleEndian(16, 4) +
           format + "data" + littleEndian(std::uint32_t(data.size()), 4) + data;
}

// The bars are blue on a grey ground.
bool isBar(QRgb pixel)
{
    return qBlue(pixel) - qRed(pixel) > 40;
}

// The preview is 40 x 30 and red, the raw image 64 x 48: the size tells which one was decoded.
QByteArray dngWithPreview(std::uint16_t orientation)
{
    return fixtures::dngWithPreview(40, 30, QByteArray("\xd0\x20\x20", 3), orientation);
}

class ThumbnailKindsTest : public ::testing::Test {
protected:
    pondlark::testing::TemporaryDirectory folder;
};

} // namespace

TEST_F(ThumbnailKindsTest, ARawFileIsDecodedFromItsPreviewTurnedByTheCamerasFlip)
{
    const QString upright = text(folder / "upright.dng");
    writeFile(upright, dngWithPreview(1));
    // The limit of 180 is above the preview's size, and the preview comes back at its own 40 x 30,
    // not enlarged.
    const auto image = decodeFileThumbnail(upright, 180, {});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(40, 30));
    EXPECT_GT(qRed(image->pixel(20, 15)), 150);

    const QString turned = text(folder / "turned.dng");
    writeFile(turned, dngWithPreview(6));
    const auto portrait = decodeFileThumbnail(turned, 180, {});
    ASSERT_TRUE(portrait);
    EXPECT_EQ(portrait->size(), QSize(30, 40));
}

TEST_F(ThumbnailKindsTest, HEICAndAVIFAreDecodedAndFitted)
{
    const QString png = text(folder / "source.png");
    QImage source(400, 200, QImage::Format_RGB32);
    source.fill(QColor(200, 30, 30));
    ASSERT_TRUE(source.save(png));
    for (const char *extension : {"heic", "avif"}) {
        const QString encoded = text(folder / ("picture." + std::string(extension)));
        QProcess convert;
        convert.start(QStringLiteral("convert"), {png, encoded});
        // Skipping leaves the whole test, so a missing HEIC encoder also passes over AVIF. A
        // program that cannot start makes waitForFinished return false as well.
        if (!convert.waitForFinished(60000) || convert.exitCode() != 0 || !QFileInfo::exists(encoded))
            GTEST_SKIP() << "ImageMagick cannot write " << extension;
        const auto image = decodeFileThumbnail(encoded, 180, {});
        ASSERT_TRUE(image) << extension;
        EXPECT_EQ(image->size(), QSize(180, 90)) << extension;
        EXPECT_GT(qRed(image->pixel(90, 45)), 150) << extension;
        // The same bytes carried by the item.
        QFile file(encoded);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto carried = ImageThumbnailSource::fromData(file.readAll());
        ASSERT_TRUE(carried) << extension;
        EXPECT_EQ(carried->thumbnail(100, ImageThumbnailSource::Creation::fromImageAlways)->size(), QSize(100, 50));
    }
}

TEST_F(ThumbnailKindsTest, APDFShowsItsFirstPageOnWhite)
{
    const QString path = text(folder / "document.pdf");
    {
        // The block ends the painter and then the writer, which completes the file before it is
        // copied and read below.
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // At 72 dots an inch one unit is one point, so the A4 page is about 595 x 842 units, the
        // numbers used to find the square again.
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.fillRect(QRectF(200, 300, 100, 100), Qt::red);
        // Were this second page drawn instead of the first, the sampled point would be blue and
        // the red check would fail.
        writer.newPage();
        painter.fillRect(QRectF(0, 0, 500, 800), Qt::blue);
    }
    // Named as something else: the content decides.
    const QString misnamed = text(folder / "document.bin");
    ASSERT_TRUE(QFile::copy(path, misnamed));
    for (const QString &file : {path, misnamed}) {
        const auto image = decodeFileThumbnail(file, 240, {});
        ASSERT_TRUE(image) << file.toStdString();
        EXPECT_EQ(std::max(image->width(), image->height()), 240);
        EXPECT_LT(image->width(), image->height());
        EXPECT_EQ(image->pixel(2, 2), qRgb(255, 255, 255));
        // Scales the page point 250, 350, well inside the red square, to the image: at 170 x 240
        // that is pixel 71, 99.
        const QPoint square(int(250 * image->width() / 595.0), int(350 * image->height() / 842.0));
        EXPECT_GT(qRed(image->pixel(square)), 200);
        EXPECT_LT(qBlue(image->pixel(square)), 60);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto carried = ImageThumbnailSource::fromData(file.readAll());
    ASSERT_TRUE(carried);
    EXPECT_TRUE(carried->thumbnail(100, ImageThumbnailSource::Creation::fromImageAlways));
}

TEST_F(ThumbnailKindsTest, AudioFilesDrawTheirWaveform)
{
    const int size = 200;
    const double middle = 0.5 * size;
    const int column = size / 2;

    // Loud in the middle of the file only: the middle bars stand tall, the outer ones short.
    std::vector<std::int16_t> samples(16000, 0);
    // Frames 6000 to 9999 of 16000 are the middle quarter. The peak of 30000 stays inside the
    // 16-bit limit of 32767.
    for (std::size_t i = 6000; i < 10000; ++i)
        samples[i] = std::int16_t(std::lround(30000 * std::sin(double(i) * 0.3)));
    const QString loud = text(folder / "loud.wav");
    writeFile(loud, wav(samples));
    const auto image = decodeFileThumbnail(loud, size, {});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(size, size));
    // Forty pixels above the centre line a loud bar must still be there, while towards the left
    // edge, at x = 40, even 20 pixels above it is already ground.
    EXPECT_TRUE(isBar(image->pixel(column, int(middle - 0.2 * size))));
    EXPECT_FALSE(isBar(image->pixel(int(0.2 * size), int(middle - 0.1 * size))));
    EXPECT_EQ(image->pixel(2, 2), QColor::fromRgbF(0.9f, 0.9f, 0.9f).rgb());

    // Silence keeps its zero levels: every bar at 0.05 of the area's height (5.2 of 104 here).
    const QString silent = text(folder / "silent.wav");
    writeFile(silent, wav(std::vector<std::int16_t>(16000, 0)));
    const auto quiet = audioWaveformThumbnail(silent, size, {});
    ASSERT_TRUE(quiet);
    // The centre column may fall into the gap between two bars, so its neighbour is tried too.
    EXPECT_TRUE(isBar(quiet->pixel(column, int(middle))) || isBar(quiet->pixel(column + 1, int(middle))));
    EXPECT_FALSE(isBar(quiet->pixel(column, int(middle - 6))));

    // Only a file that cannot be read draws the synthetic wave.
    const QString damaged = text(folder / "damaged.wav");
    writeFile(damaged, "RIFF not really");
    const auto synthetic = audioWaveformThumbnail(damaged, size, {});
    ASSERT_TRUE(synthetic);
    // Passing no levels draws the synthetic wave, which an unreadable file must match exactly. The
    // check after it keeps such a file distinguishable from real silence.
    EXPECT_EQ(*synthetic, drawAudioWaveformImage({}, size));
    EXPECT_NE(*synthetic, *quiet);

    // A stop test that already answers true gives no image even for a good file. The .txt name
    // gives none either, where the damaged .wav still got the synthetic wave.
    EXPECT_FALSE(audioWaveformThumbnail(loud, size, [] { return true; }));
    EXPECT_FALSE(audioWaveformThumbnail(text(folder / "notes.txt"), size, {}));
}

// A mono WAV of 8000 frames in the given format: silence, then a square wave of half the full
// scale. Each stored sample is the encoding of -1...1 at that width.
QByteArray halfLoudWAV(std::uint16_t formatTag, std::uint16_t bits)
{
    const int bytesPerSample = bits / 8;
    QByteArray data;
    for (int i = 0; i < 8000; ++i) {
        // The second half alternates between -0.5 at even frames and 0.5 at odd ones, so every
        // window inside it has a peak of 0.5.
        const double value = i < 4000 ? 0.0 : (i % 2 ? 0.5 : -0.5);
        if (formatTag == 3) {
            const float sample = float(value);
            data.append(reinterpret_cast<const char *>(&sample), 4);
        } else if (bits == 8) {
            // Eight-bit WAV samples are unsigned around 128: 0 becomes 128, 0.5 becomes 192 and
            // -0.5 becomes 64.
            data.append(char(std::uint8_t(std::lround(128 + value * 128))));
        } else {
            // 0.5 becomes 16384 at 16 bits and 4194304 at 24. The shifted one is 64 bits wide
            // because two to the power of 31 does not fit a 32-bit int.
            const auto sample = std::int64_t(std::llround(value * double(1ll << (bits - 1))));
            data += littleEndian(std::uint32_t(sample), bytesPerSample);
        }
    }
    const QByteArray format = littleEndian(formatTag, 2) + littleEndian(1, 2) + littleEndian(8000, 4) +
                              littleEndian(std::uint32_t(8000 * bytesPerSample), 4) +
                              littleEndian(std::uint32_t(bytesPerSample), 2) + littleEndian(bits, 2);
    return "RIFF" + littleEndian(std::uint32_t(36 + data.size()), 4) + "WAVE" + "fmt " + littleEndian(16, 4) +
           format + "data" + littleEndian(std::uint32_t(data.size()), 4) + data;
}

TEST_F(ThumbnailKindsTest, EveryStoredSampleFormatIsReadAsFloat)
{
    const struct {
        const char *name;
        std::uint16_t tag;
        std::uint16_t bits;
    } formats[] = {{"u8", 1, 8}, {"s16", 1, 16}, {"s24", 1, 24}, {"s32", 1, 32}, {"f32", 3, 32}};
    for (const auto &format : formats) {
        const QString path = text(folder / (std::string(format.name) + ".wav"));
        writeFile(path, halfLoudWAV(format.tag, format.bits));
        const auto reader =
            AudioSampleReader::open(path, std::chrono::steady_clock::now() + pondlark::testing::eventTimeout);
        ASSERT_TRUE(reader) << format.name;
        EXPECT_EQ(reader->lengthInFrames(), 8000) << format.name;
        EXPECT_NEAR(reader->peak(1000, 512).value_or(-1), 0.0, 0.01) << format.name;
        // A missing peak turns into -1, which no check here accepts. The next window, 3700 to
        // 4211, begins in silence and takes its 0.5 from the 212 loud frames at its end.
        EXPECT_NEAR(reader->peak(6000, 512).value_or(-1), 0.5, 0.01) << format.name;
        // Read back after a later window: the seek goes backwards.
        EXPECT_NEAR(reader->peak(3700, 512).value_or(-1), 0.5, 0.01) << format.name;
        EXPECT_NEAR(reader->peak(0, 512).value_or(-1), 0.0, 0.01) << format.name;
    }
}

TEST(ThumbnailAudio, AudioIsKnownByExtensionOrRegisteredType)
{
    for (const char *name : {"a.mp3", "b.WAV", "c.flac", "d.aif", "e.ogg", "f.opus"})
        EXPECT_TRUE(isAudioFile(QString::fromLatin1(name))) << name;
    for (const char *name : {"a.jpg", "b.mp4", "c", "d.txt"})
        EXPECT_FALSE(isAudioFile(QString::fromLatin1(name))) << name;
}

TEST(ThumbnailAudio, SyntheticWaveHasNinetySixBars)
{
    // 96 bars over the area of a 1000-point image: the step is wide enough to count them.
    const QImage image = drawAudioWaveformImage({}, 1000);
    const int row = 500;
    int bars = 0;
    bool inside = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool bar = isBar(image.pixel(x, row));
        // Counts only the step from ground to bar, so a bar several pixels wide adds one.
        bars += bar && !inside;
        inside = bar;
    }
    EXPECT_EQ(bars, 96);
}

TEST_F(ThumbnailKindsTest, DamagedAndHostileFilesGiveNoImage)
{
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QImageWriter(&jpeg, "jpeg").write(picture);

    const QString truncated = text(folder / "truncated.jpg");
    writeFile(truncated, jpeg.data().left(60));
    const QString empty = text(folder / "empty.png");
    writeFile(empty, {});
    const QString heic = text(folder / "garbage.heic");
    // The text is split after the escape because the f of ftyp is a hex digit and would join it.
    // The length is given because the bytes start with zeros.
    writeFile(heic, QByteArray("\0\0\0\x18"
                               "ftypheic",
                               12) +
                        QByteArray(300, '\x7f'));
    // A valid header that declares 10 billion pixels over a few bytes of data.
    const QString huge = text(folder / "huge.png");
    writeFile(huge, fixtures::pngSignature() + fixtures::pngHeader(100000, 100000) + fixtures::pngImageData() +
                        fixtures::pngEnd());
    const QString fifo = text(folder / "pipe.jpg");
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here: a decoder that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString fifoAudio = text(folder / "pipe.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoAudio).constData(), 0600), 0);
    const QString raw = text(folder / "noise.nef");
    // The TIFF signature is followed by ff bytes, so the offset of the first directory reads as
    // 4294967295, far past the end of the 5004-byte file.
    writeFile(raw, QByteArray("II*\0", 4) + QByteArray(5000, '\xff'));

    // Each file is tried three ways: decoded directly, as the original through the loader, and as
    // a byte range of a catalog thumbnail file with no original path set.
    for (const QString &path : {truncated, empty, heic, huge, fifo, fifoAudio, raw}) {
        EXPECT_FALSE(decodeFileThumbnail(path, 240, {})) << path.toStdString();
        EXPECT_FALSE(decodedOriginal(path)) << path.toStdString();
        ThumbnailImageRequest request;
        request.id = QUuid::createUuid();
        request.thumbnailFilePath = path;
        request.thumbnailRange = ThumbnailByteRange{0, 64};
        request.maxPixelSize = 240;
        EXPECT_FALSE(ThumbnailImageLoader::defaultDecodeImage(request)) << path.toStdString();
    }
    for (const QByteArray &bytes : {jpeg.data().left(60), QByteArray()})
        EXPECT_FALSE(decodedCarried(bytes));

    // Lives from here to the end of the test, so both PDF checks run under it and the decodes
    // above stay leak-checked.
    [[maybe_unused]] const PDFEngineLeaksIgnored ignored;
    const QString pdf = text(folder / "broken.pdf");
    writeFile(pdf, "%PDF-1.7\n1 0 obj << /Type /Catalog >>\nendobj\n%%EOF");
    EXPECT_FALSE(decodedOriginal(pdf));
    EXPECT_FALSE(decodedCarried("%PDF-garbage"));
}

// A picture decoded into a kept buffer shares it: one still held keeps its pixels when the next
// decode comes, and the buffer's memory serves again once the earlier picture is let go.
TEST_F(ThumbnailKindsTest, ADecodeBufferServesAgainOnlyOnceItsPictureIsLetGo)
{
    const auto saved = [this](const char *name, Qt::GlobalColor colour) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = text(folder / name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return ImageThumbnailSource::fromFile(path);
    };
    const auto red = saved("red.png", Qt::red);
    const auto blue = saved("blue.png", Qt::blue);
    ASSERT_TRUE(red && blue);
    QImage buffer;
    const auto full = ImageThumbnailSource::Creation::fromImageAlways;
    std::optional<QImage> first = red->thumbnail(64, full, &buffer);
    ASSERT_TRUE(first);
    // Reading the address with constBits does not detach; bits would copy the shared pixels and
    // the addresses would differ.
    const uchar *memory = first->constBits();
    EXPECT_EQ(buffer.constBits(), memory);
    // Leaves the buffer as the only holder of the pixels, which is what lets the next decode write
    // into the same memory.
    first.reset();

    const std::optional<QImage> second = blue->thumbnail(64, full, &buffer);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->constBits(), memory);
    // The blue picture is still held and shares the buffer, so this decode has to go to other
    // memory; writing over it would make the blue check below fail.
    const std::optional<QImage> third = red->thumbnail(64, full, &buffer);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->pixel(5, 5), QColor(Qt::red).rgb());
    EXPECT_EQ(second->pixel(5, 5), QColor(Qt::blue).rgb());
    EXPECT_EQ(red->thumbnail(32, full, &buffer)->size(), QSize(32, 24));
}
