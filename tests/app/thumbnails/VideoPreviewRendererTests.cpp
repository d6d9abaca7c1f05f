// Video frames: the frame-time rule, the retry, the tile for files that cannot be decoded, and
// frames of films that ffmpeg makes for each test.
#include "thumbnails/VideoPreviewRenderer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace pondlark {
namespace {

using namespace std::chrono_literals;
using Kind = VideoFrameOutcome::Kind;

// ASSERT leaves this helper but not the test that called it. The bytes are flushed when the QFile
// is destroyed on return.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

bool runFFmpeg(QStringList arguments)
{
    // -y lets ffmpeg overwrite an existing file instead of asking, which would hold up the test.
    arguments = QStringList{"-hide_banner", "-loglevel", "error", "-y"} + arguments;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    // waitForFinished is also false when ffmpeg could not be started or runs past 60 seconds, so a
    // machine without ffmpeg gets false here and not a hang.
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

// A one-second 320 x 240 film of a red picture with a blue block in its top-left corner.
bool makeFilm(const QString &path)
{
    // This needs an ffmpeg with the libx264 encoder. The block takes a quarter of the width and of
    // the height, so it is still easy to sample after scaling.
    return runFFmpeg({"-f", "lavfi", "-i", "color=c=red:s=320x240:d=1:r=10", "-vf",
                      "drawbox=x=0:y=0:w=80:h=60:color=blue:t=fill", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                      path});
}

// The same film with a display matrix that turns it a quarter counterclockwise, as a phone held
// on its side records it.
bool makeRotatedFilm(const QString &folder, const QString &path)
{
    const QString plain = folder + QStringLiteral("/unrotated.mp4");
    // Copying the stream leaves the coded pictures unturned and adds just the rotation, so an
    // upright frame has to come from the reader applying it.
    return makeFilm(plain) && runFFmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", path});
}

// Video coding is lossy and shifts colours a little, so these tests accept a range. It is narrow
// enough that no pixel is both blue and red.
bool isBlue(QRgb pixel)
{
    return qBlue(pixel) > 180 && qRed(pixel) < 80;
}
bool isRed(QRgb pixel)
{
    return qRed(pixel) > 180 && qBlue(pixel) < 80;
}

TEST(VideoPreviewRenderer, FrameTimeFollowsTheDuration)
{
    // The rule is a tenth of the duration, at most one second, and half a second when the duration
    // is unknown: 20 would give 2 and is cut to 1, while 0.5 gives 0.05.
    const std::pair<std::optional<double>, double> cases[] = {
        {20.0, 1.0}, {4.0, 0.4}, {std::nullopt, 0.5}, {10.0, 1.0}, {0.5, 0.05}};
    for (const auto &[duration, expected] : cases)
        EXPECT_DOUBLE_EQ(VideoPreviewRenderer::frameTime(duration), expected) << duration.value_or(-1);
}

// Steps whose outcomes a test picks, recording the frame times asked for.
struct ScriptedSteps {
    VideoDecodability decodability = VideoDecodability::decodable;
    std::optional<double> duration = 4.0;
    // One outcome for each frame request, in order. A request beyond the list makes at() throw, so
    // an unexpected extra attempt fails the test.
    std::vector<VideoFrameOutcome> frames;
    std::vector<double> asked;
    int durationLoads = 0;

    // The returned functions keep a pointer to this object, so the script must stay alive and in
    // place while they are in use.
    VideoPreviewRenderer::Steps steps()
    {
        return {[this](std::chrono::milliseconds) { return decodability; },
                [this](std::chrono::milliseconds) {
                    ++durationLoads;
                    return duration;
                },
                [this](int, double seconds, std::chrono::milliseconds) {
                    // The time is recorded first, so asked.size() - 1 is the index of the present
                    // request.
                    asked.push_back(seconds);
                    const VideoFrameOutcome outcome = frames.at(asked.size() - 1);
                    return outcome;
                }};
    }
};

TEST(VideoPreviewRenderer, RetriesAtTheStartAfterNoFrameButNotAfterATimeout)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    struct Case {
        std::optional<double> duration;
        std::vector<VideoFrameOutcome> frames;
        std::vector<double> expectedTimes;
        Kind expected;
    };
    // A duration of 4 asks for 0.4 and, after no frame, for 0.0. A timeout ends the attempts at
    // once, and a timeout in the retry is what gets reported.
    const Case cases[] = {
        {4.0, {VideoFrameOutcome::noFrame(), VideoFrameOutcome::ofImage(picture)}, {0.4, 0.0}, Kind::image},
        {4.0, {VideoFrameOutcome::timedOut()}, {0.4}, Kind::timedOut},
        {4.0, {VideoFrameOutcome::noFrame(), VideoFrameOutcome::noFrame()}, {0.4, 0.0}, Kind::noFrame},
        {std::nullopt, {VideoFrameOutcome::ofImage(picture)}, {0.5}, Kind::image},
        // A zero duration is unknown.
        {0.0, {VideoFrameOutcome::noFrame(), VideoFrameOutcome::timedOut()}, {0.5, 0.0}, Kind::timedOut},
    };
    for (const Case &c : cases) {
        ScriptedSteps script;
        script.duration = c.duration;
        script.frames = c.frames;
        const auto outcome = VideoPreviewRenderer::frameImage("/films/a.MOV", 64, nullptr, script.steps());
        EXPECT_EQ(outcome.kind, c.expected);
        EXPECT_EQ(script.asked, c.expectedTimes);
    }
}

TEST(VideoPreviewRenderer, StopTestsComeBeforeTheDurationAndTheRetry)
{
    ScriptedSteps script;
    script.frames = {VideoFrameOutcome::noFrame(), VideoFrameOutcome::noFrame()};
    int tests = 0;
    // False for the first test only: the duration load is skipped.
    const std::function<bool()> stopAfterFirst = [&] { return ++tests > 1; };
    EXPECT_EQ(VideoPreviewRenderer::frameImage("/f/a.mp4", 64, &stopAfterFirst, script.steps()).kind,
              Kind::noFrame);
    EXPECT_EQ(script.durationLoads, 0);

    ScriptedSteps retry;
    retry.frames = {VideoFrameOutcome::noFrame(), VideoFrameOutcome::noFrame()};
    // Both stop functions count in the same variable, so it has to start again from zero.
    tests = 0;
    // The first two tests pass, so the duration is loaded and 0.4 is asked for. The third comes
    // before the retry. A second outcome is scripted so that a wrong retry would show up in the
    // recorded times.
    const std::function<bool()> stopBeforeRetry = [&] { return ++tests > 2; };
    VideoPreviewRenderer::frameImage("/f/a.mp4", 64, &stopBeforeRetry, retry.steps());
    EXPECT_EQ(retry.asked, std::vector<double>{0.4});
}

TEST(VideoPreviewRenderer, TileOnlyForFilesThatExist)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString garbage = folder.filePath("broken.mp4");
    const QString windowsMedia = folder.filePath("clip.WMV");
    writeFile(garbage, QByteArray(4096, 'x'));
    writeFile(windowsMedia, QByteArray(16, 'x'));

    for (const QString &path : {garbage, windowsMedia}) {
        const auto tile = VideoPreviewRenderer::frameImage(path, 100);
        ASSERT_EQ(tile.kind, Kind::image) << path.toStdString();
        EXPECT_EQ(tile.image.size(), QSize(100, 100));
        // The corner lies away from the centred label, so it shows the tile's plain background.
        EXPECT_EQ(tile.image.pixel(1, 1), QColor::fromRgbF(0.9f, 0.9f, 0.9f).rgb());
        QFile::remove(path);
        // The same path yields no tile once its file is gone, so the tile stands for a file that
        // exists but cannot be decoded.
        EXPECT_EQ(VideoPreviewRenderer::frameImage(path, 100).kind, Kind::noFrame) << path.toStdString();
    }
    // A tile is at least 16 pixels on a side, whatever smaller size is asked.
    EXPECT_EQ(VideoPreviewRenderer::placeholderImage("/x/a.mov", 8).size(), QSize(16, 16));
}

TEST(VideoPreviewRenderer, TileLabelIsTheUpperCaseExtensionCentred)
{
    // The label is 0.14 of the side but at least 9: 16 would give 2.24 and is raised to 9, while
    // 480 gives 67.2.
    EXPECT_EQ(VideoPreviewRenderer::placeholderLabelPixelSize(16), 9.0);
    EXPECT_DOUBLE_EQ(VideoPreviewRenderer::placeholderLabelPixelSize(480), 67.2);

    const QImage upper = VideoPreviewRenderer::placeholderImage("/x/clip.MOV", 480);
    EXPECT_EQ(upper, VideoPreviewRenderer::placeholderImage("/x/clip.mov", 480));
    // Without an extension there is no label, so the centre shows the background.
    EXPECT_EQ(VideoPreviewRenderer::placeholderImage("/x/clip", 480).pixel(240, 240),
              QColor::fromRgbF(0.9f, 0.9f, 0.9f).rgb());

    // The ink: its darkest pixel is the label grey, its box centred and as tall as capitals of a
    // 67-pixel font.
    QRect ink;
    int darkest = 255;
    for (int y = 0; y < upper.height(); ++y)
        for (int x = 0; x < upper.width(); ++x) {
            const int grey = qGray(upper.pixel(x, y));
            // The background is about 0.9 * 255, or 230, so a limit of 220 leaves it out and the
            // box grows around the label alone.
            if (grey < 220)
                ink |= QRect(x, y, 1, 1);
            darkest = std::min(darkest, grey);
        }
    // The centre and size of an empty box would mean nothing in the checks that follow.
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(darkest, 158, 3);
    EXPECT_NEAR(ink.center().x(), 240, 4);
    EXPECT_NEAR(ink.center().y(), 240, 12);
    EXPECT_GT(ink.height(), 35);
    EXPECT_LT(ink.height(), 60);
    // Three capitals side by side are more than twice as wide as they are high.
    EXPECT_GT(ink.width(), ink.height() * 2);
}

TEST(VideoPreviewRenderer, JPEGOnlyForVideoExtensions)
{
    QTemporaryDir folder;
    // The still is a readable picture, so its refusal comes from the extension and not from its
    // content.
    const QString still = folder.filePath("still.png");
    QImage red(32, 32, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(still));
    EXPECT_FALSE(VideoPreviewRenderer::jpegData(still, 480, 0.84));

    const QString garbage = folder.filePath("broken.avi");
    writeFile(garbage, "RIFF");
    // The four bytes are no film, so the JPEG returned holds the tile.
    const auto jpeg = VideoPreviewRenderer::jpegData(garbage, 480, 0.84);
    ASSERT_TRUE(jpeg);
    EXPECT_TRUE(jpeg->startsWith("\xFF\xD8"));
}

TEST(VideoPreviewRenderer, FramesOfRealFilmsAreFittedAndUpright)
{
    QTemporaryDir folder;
    const QString plain = folder.filePath("plain.mp4");
    const QString rotated = folder.filePath("rotated.MP4");
    ASSERT_TRUE(makeFilm(plain));
    ASSERT_TRUE(makeRotatedFilm(folder.path(), rotated));

    const auto frame = VideoPreviewRenderer::frameImage(plain, 160);
    ASSERT_EQ(frame.kind, Kind::image);
    // At half size the blue block covers 40 x 30 pixels, so (10, 10) is inside it and (150, 110)
    // far outside.
    EXPECT_EQ(frame.image.size(), QSize(160, 120));
    EXPECT_TRUE(isBlue(frame.image.pixel(10, 10)));
    EXPECT_TRUE(isRed(frame.image.pixel(150, 110)));

    // Turned a quarter counterclockwise, the top-left block lands bottom-left.
    const auto upright = VideoPreviewRenderer::frameImage(rotated, 480);
    ASSERT_EQ(upright.kind, Kind::image);
    ASSERT_EQ(upright.image.size(), QSize(240, 320));
    // After the turn the block is 60 wide and 80 high, over rows 240 to 319. An unturned frame
    // would be blue at (10, 10), and one turned the other way would have the block at the top
    // right. The 480 asked does not enlarge the frame.
    EXPECT_TRUE(isBlue(upright.image.pixel(10, 310)));
    EXPECT_TRUE(isRed(upright.image.pixel(10, 10)));
    EXPECT_TRUE(isRed(upright.image.pixel(230, 310)));

    const auto jpeg = VideoPreviewRenderer::jpegData(plain, 480, 0.84);
    ASSERT_TRUE(jpeg);
    QBuffer buffer(const_cast<QByteArray *>(&*jpeg));
    // The reader takes the size from the JPEG's own header: the film's 320 x 240, not enlarged to
    // 480.
    EXPECT_EQ(QImageReader(&buffer, "jpeg").size(), QSize(320, 240));
}

TEST(VideoFrameReader, ZeroDeadlineTimesOutAndAMissingFileIsUndecodable)
{
    QTemporaryDir folder;
    const QString film = folder.filePath("film.mov");
    ASSERT_TRUE(makeFilm(film));
    VideoFrameReader late(film);
    // Running out of time says nothing about the file, so the answer is unknown and not
    // undecodable, which is kept for files that fail to open.
    EXPECT_EQ(late.decodability(0ms), VideoDecodability::unknown);
    EXPECT_EQ(late.frame(64, 0, 0ms).kind, Kind::timedOut);
    // A later step with time enough opens the file anew.
    EXPECT_EQ(late.decodability(3s), VideoDecodability::decodable);
    EXPECT_NEAR(late.duration(3s).value_or(0), 1.0, 0.2);

    VideoFrameReader missing(folder.filePath("gone.mov"));
    EXPECT_EQ(missing.decodability(3s), VideoDecodability::undecodable);
    // A missing file reports no frame and not a timeout, since there was time enough and nothing
    // to read.
    EXPECT_EQ(missing.frame(64, 0, 8s).kind, Kind::noFrame);
}

} // namespace
} // namespace pondlark
