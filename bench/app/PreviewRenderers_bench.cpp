// Times one frame of a 1080p H.264 film and the own drawing of an 8 MB EPS file, in one piece
// and in bands.
#include "../WholeProcessTime.h"
#include "thumbnails/VectorArtworkPreviewRenderer.h"
#include "thumbnails/VideoPreviewRenderer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace pondlark;

// Holds both the film and the artwork; made at the first call and removed at normal exit.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A ten-second 1920 x 1080 test pattern, made once.
const QString &film()
{
    // The first call runs ffmpeg and later calls return the stored path. The benchmark calls it
    // ahead of its loop, so encoding the 300 frames is not timed.
    static const QString path = [] {
        const QString file = folder().filePath(QStringLiteral("film.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      "testsrc2=size=1920x1080:rate=30:duration=10", "-c:v", "libx264", "-preset", "veryfast",
                      "-pix_fmt", "yuv420p", file});
        // -1 waits without a limit; the default of 30 seconds could return while ffmpeg is still
        // writing.
        ffmpeg.waitForFinished(-1);
        return file;
    }();
    return path;
}

// Artwork just under the renderer's cap: filled and stroked curved shapes in CMYK.
const QString &artwork()
{
    static const QString path = [] {
        QByteArray text = "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Adobe Illustrator(R) 24.0\n"
                          "%%BoundingBox: 0 0 612 792\n%%EndSetup\n";
        // A shape adds fewer than 100 bytes, so stopping 200 bytes early keeps the text below the
        // cap even after the last one. The remainders keep x below 560 and y below 740, so the
        // farthest points, x + 50 and y + 50, stay inside the 612 × 792 bounding box.
        for (int i = 0; text.size() < VectorArtworkPreviewRenderer::maximumFileBytes - 200; ++i) {
            const int x = (i * 37) % 560, y = (i * 53) % 740;
            // Shape 1 starts at (37, 53), runs a line to (77, 53), then a curve to (47, 93) with
            // control points (87, 73) and (67, 103); it is then closed, filled and stroked. The
            // first ink steps from 0 to 0.9 with the shape's number.
            text += QByteArray::number(i % 10 / 10.0) + " 0.3 0.6 0 k 0.5 w\n" + QByteArray::number(x) + ' ' +
                    QByteArray::number(y) + " m\n" + QByteArray::number(x + 40) + ' ' +
                    QByteArray::number(y) + " l\n" + QByteArray::number(x + 50) + ' ' +
                    QByteArray::number(y + 20) + ' ' + QByteArray::number(x + 30) + ' ' +
                    QByteArray::number(y + 50) + ' ' + QByteArray::number(x + 10) + ' ' +
                    QByteArray::number(y + 40) + " c\nh B\n";
        }
        const QString file = folder().filePath(QStringLiteral("art.eps"));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(text);
        return file;
    }();
    return path;
}

void BM_VideoFrame1080p(benchmark::State &state)
{
    const QString &path = film();
    for (auto _ : state) {
        const auto outcome = VideoPreviewRenderer::frameImage(path, 480);
        if (outcome.kind != VideoFrameOutcome::Kind::image)
            state.SkipWithError("no frame");
        benchmark::DoNotOptimize(outcome.image.constBits());
    }
}
BENCHMARK(BM_VideoFrame1080p)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);

void BM_OwnRendererEPS8MB(benchmark::State &state)
{
    const QString &path = artwork();
    for (auto _ : state) {
        // Takes the path, so reading the file is part of each round, unlike in the bands benchmark
        // below.
        const auto image = VectorArtworkPreviewRenderer::renderedImage(path, 480);
        if (!image)
            state.SkipWithError("no image");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_OwnRendererEPS8MB)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);

// The same drawing in a chosen number of bands, 1 being the single painter.
void BM_OwnRendererEPS8MBBands(benchmark::State &state)
{
    QFile file(artwork());
    file.open(QIODevice::ReadOnly);
    // Read once ahead of the loop, which leaves drawing from memory as the timed work.
    const QByteArray bytes = file.readAll();
    for (auto _ : state) {
        const auto image =
            VectorArtworkPreviewRenderer::renderCGImage(bytes, 480, static_cast<int>(state.range(0)));
        if (!image)
            state.SkipWithError("no image");
        benchmark::DoNotOptimize(image);
    }
}
// The row with 1 band is the base that the speed-up of the others is judged by.
BENCHMARK(BM_OwnRendererEPS8MBBands)
    ->Apply(bench::wholeProcess)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(6)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);

} // namespace

// This main makes no Qt application object. The ffmpeg run gets by without one because
// waitForFinished blocks and needs no running event loop.
BENCHMARK_MAIN();
