// Presentation assets and records: stills built from 24-megapixel JPEGs against a bare reader
// decode and q90 writer encode of the same files, the reuse of unchanged items, the video copy
// against cp, the peak resident size of one still, and presentations read from JSON against the
// catalog library's own reader. Each comparison alternates its two sides inside one iteration.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"

#include "presentations/PresentationAssetBuilder.h"
#include "presentations/SavedSlideshow.h"
#include "records/CatalogSlideshow.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>

namespace {

using namespace pondlark;

// The directory is made on first use and removed when the process ends. The cached photos, movie
// and small files keep paths into it, so it has to be one static object for all benchmarks.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Builds and the removal of the old video copy share this one package path, so a later build finds
// what an earlier one left there.
QUrl packageURL()
{
    return QUrl::fromLocalFile(folder().filePath(QStringLiteral("Bench.plk")));
}

// 6000 x 4000 with smooth shading and per-pixel grain, so the JPEG holds a camera's amount of
// detail rather than a flat field's.
QImage grainyPhoto(std::uint32_t seed)
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    // The fixed seed gives the same picture in every run. Seeds 0 and 1 yield the same grain,
    // since minstd_rand turns 0 into 1; the shade, shifted by 40 per seed, keeps those two
    // pictures apart.
    std::minstd_rand grain(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Wraps at 200, which with a speck of 0 to 31 keeps each channel within a byte: red
            // peaks at 30 + 99 + 31 = 160, green at 20 + 199 + 15 = 234, and blue stays between 41
            // and 250.
            const int shade = (x / 24 + y / 16 + int(seed) * 40) % 200;
            const int speck = int(grain() % 32);
            row[x] = qRgb(30 + shade / 2 + speck, 20 + shade + speck / 2, 240 - shade + speck / 3);
        }
    }
    return image;
}

// The first call generates and saves the four files; later calls return the same paths. Callers
// ask for a path before they start their own timer, so generation stays out of their counters.
const std::vector<QString> &photos()
{
    static const std::vector<QString> paths = [] {
        std::vector<QString> made;
        for (std::uint32_t index = 0; index < 4; ++index) {
            made.push_back(folder().filePath(QStringLiteral("photo-%1.jpg").arg(index)));
            grainyPhoto(index).save(made.back(), "jpeg", 92);
        }
        return made;
    }();
    return paths;
}

QByteArray bareDecodeAndEncode(const QString &path)
{
    QImageReader reader(path);
    // Applies the orientation stored in the file while reading, so the bare side includes that
    // step too.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

// What writing a still through QSaveFile adds (its commit syncs the file to disk).
void savedThroughSaveFile(const QByteArray &bytes)
{
    // The name stays the same, so each commit replaces the previous file instead of adding one.
    QSaveFile file(folder().filePath(QStringLiteral("bare.jpg")));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.commit();
}

// With the defaults the builder gets no existing records and is told to rebuild, so repeated calls
// for the same id do the work again. The reuse benchmark calls buildPresentationAsset itself to
// pass false.
PresentationAssetBuildResult buildFrom(const QString &path, const Uuid &id,
                                       const std::map<PresentationAssetRole, PresentationAssetRecord> &existing = {},
                                       bool forceRebuild = true)
{
    return buildPresentationAsset({id, QStringLiteral("item"), QUrl::fromLocalFile(path), std::nullopt}, existing,
                                  packageURL(), forceRebuild, std::nullopt, 0);
}

// Times the two sides with its own timer and reports them as counters, because the benchmark's own
// row time covers both sides together.
void BM_StillAgainstBareDecodeAndEncode(benchmark::State &state)
{
    double bareSeconds = 0, builderSeconds = 0, writeSeconds = 0, bytes = 0;
    std::size_t next = 0;
    const Uuid id = Uuid::random();
    for (auto _ : state) {
        const QString &path = photos()[next % photos().size()];
        QElapsedTimer timer;
        // Alternate which side goes first, so neither always finds the file warmer.
        for (int side = 0; side < 2; ++side) {
            // In round 0 the builder is side 0; in round 1 side 0 compares true with false, so the
            // bare side runs first and the builder is side 1.
            const bool builder = (side == 0) == (next % 2 == 0);
            timer.start();
            if (builder) {
                const auto result = buildFrom(path, id);
                // A record made from anything but the original would mean the full-size decode was
                // not what was timed, so the run is reported as an error.
                if (!result.record || result.record->sourceKind != PresentationAssetSourceKind::original)
                    state.SkipWithError("no still from the original");
                else
                    bytes += double(result.record->byteCount);
                builderSeconds += double(timer.nsecsElapsed()) / 1e9;
            } else {
                const QByteArray encoded = bareDecodeAndEncode(path);
                bareSeconds += double(timer.nsecsElapsed()) / 1e9;
                // Restarting here keeps the disk write apart from decoding and encoding, so the
                // ratio can be given with and without it.
                timer.restart();
                savedThroughSaveFile(encoded);
                writeSeconds += double(timer.nsecsElapsed()) / 1e9;
            }
        }
        ++next;
    }
    const double count = double(state.iterations());
    state.counters["bare_ms"] = bareSeconds / count * 1e3;
    state.counters["builder_ms"] = builderSeconds / count * 1e3;
    state.counters["ratio"] = builderSeconds / bareSeconds;
    state.counters["savefile_ms"] = writeSeconds / count * 1e3;
    // With 200 ms bare, 20 ms for the write and 230 ms for the builder, ratio is 1.15 and this one
    // about 1.05.
    state.counters["ratio_with_write"] = builderSeconds / (bareSeconds + writeSeconds);
    state.counters["still_MB"] = bytes / count / 1e6;
}
// Twelve rounds visit each of the four photos three times.
BENCHMARK(BM_StillAgainstBareDecodeAndEncode)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12);

// Passes each item the record of its own earlier build, with the source file untouched in between,
// and times how fast the builder recognises that nothing has to be done.
void BM_ReuseOfUnchangedItems(benchmark::State &state)
{
    constexpr int count = 2000;
    // Static because no iteration count is fixed: the library may call this function several times
    // to find one, and the 2,000 assets should be built just once, outside the timed loop.
    static const auto prepared = [] {
        std::vector<std::pair<PresentationAssetSource, std::map<PresentationAssetRole, PresentationAssetRecord>>> items;
        QByteArray tiny;
        QBuffer buffer(&tiny);
        buffer.open(QIODevice::WriteOnly);
        QImage(16, 16, QImage::Format_RGB32).save(&buffer, "jpeg");
        QDir().mkpath(folder().filePath(QStringLiteral("small")));
        for (int index = 0; index < count; ++index) {
            const QString path = folder().filePath(QStringLiteral("small/%1.jpg").arg(index));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(tiny);
            // Closing writes out the buffered bytes before the builder reads the file.
            file.close();
            const Uuid id = Uuid::random();
            const auto made = buildFrom(path, id);
            items.push_back({{id, QStringLiteral("item"), QUrl::fromLocalFile(path), std::nullopt},
                             {{PresentationAssetRole::stillImage, *made.record}}});
        }
        return items;
    }();
    for (auto _ : state) {
        for (const auto &[source, existing] : prepared) {
            const auto result = buildPresentationAsset(source, existing, packageURL(), false, std::nullopt, 0);
            // Any other outcome means that a build was timed instead of a reuse.
            if (result.disposition != PresentationAssetBuildDisposition::reused)
                state.SkipWithError("not reused");
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ReuseOfUnchangedItems)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);

// Copies the same 512 MiB file through the builder and through cp, swapping the order each round.
void BM_VideoCopyAgainstCp(benchmark::State &state)
{
    static const QString movie = [] {
        const QString path = folder().filePath(QStringLiteral("movie.mov"));
        std::ofstream out(path.toStdString(), std::ios::binary);
        std::vector<char> block(1 << 20);
        // Pseudo-random bytes leave a filesystem nothing to compress, and the fixed seed makes the
        // same movie in every run.
        std::minstd_rand bytes(7);
        for (int megabyte = 0; megabyte < 512; ++megabyte) {
            for (char &byte : block)
                byte = char(bytes());
            out.write(block.data(), std::streamsize(block.size()));
        }
        return path;
    }();
    const QString copy = folder().filePath(QStringLiteral("cp-copy.mov"));
    // One id for all rounds, because the builder's output is removed below by a name made from it;
    // a fresh id per round would leave another 512 MiB behind each time.
    const Uuid id = Uuid::random();
    double builderSeconds = 0, cpSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const bool builder = (side == 0) == (round % 2 == 0);
            QElapsedTimer timer;
            timer.start();
            if (builder) {
                // Like cp's, the previous copy goes before the clock starts: freeing its blocks
                // is no part of copying.
                QFile::remove(packageURL().toLocalFile() + QStringLiteral("/presentation-assets/videos/") +
                              QString::fromStdString(id.uuidString()) + QStringLiteral(".mov"));
                timer.restart();
                if (!buildFrom(movie, id).record)
                    state.SkipWithError("no copy");
                builderSeconds += double(timer.nsecsElapsed()) / 1e9;
            } else {
                QFile::remove(copy);
                timer.restart();
                // Starts cp and waits for it to finish, so its time includes launching the
                // process.
                QProcess::execute(QStringLiteral("cp"), {movie, copy});
                cpSeconds += double(timer.nsecsElapsed()) / 1e9;
            }
        }
        ++round;
    }
    const double count = double(state.iterations());
    // The file is 512 blocks of 1 MiB, so six rounds taking 3 seconds in total give 512 * 6 / 3 =
    // 1024.
    state.counters["builder_MBps"] = 512 * count / builderSeconds;
    state.counters["cp_MBps"] = 512 * count / cpSeconds;
    // Above 1 the builder is faster than cp.
    state.counters["speed_vs_cp"] = cpSeconds / builderSeconds;
}
BENCHMARK(BM_VideoCopyAgainstCp)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(6);

// Finds the line that begins with the field name, colon included, and turns its kB figure into
// bytes: "VmRSS: 1234 kB" gives 1234 * 1024 = 1,263,616. The number parser skips the blanks before
// the figure and stops at the unit. A field that is not listed gives 0.
std::int64_t statusBytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::strlen(field))) * 1024;
    }
    return 0;
}

// Measures how far resident memory rises above its starting level during one build, and sets that
// against the size of the decoded picture.
void BM_PeakResidentOfOneStill(benchmark::State &state)
{
    const QString &path = photos().front();
    // Takes the size from the file's header without decoding the pixels.
    const QSize size = QImageReader(path).size();
    // Four bytes per pixel: 6000 * 4000 * 4 is 96 MB.
    const double decoded = double(size.width()) * size.height() * 4;
    double worst = 0;
    for (auto _ : state) {
        ::malloc_trim(0);
        // Writing 5 resets the kernel's peak figure (VmHWM) to the current resident size; without
        // it the peak of earlier work would be read back. The temporary stream closes at the end
        // of the statement, so the reset is done before the baseline is read. Trimming the heap
        // first keeps freed memory from raising that baseline and hiding growth.
        std::ofstream("/proc/self/clear_refs") << "5";
        const double before = double(statusBytes("VmRSS:"));
        benchmark::DoNotOptimize(buildFrom(path, Uuid::random()));
        // Keeps the largest growth of all rounds, not the mean.
        worst = std::max(worst, double(statusBytes("VmHWM:")) - before);
    }
    state.counters["peak_growth_MB"] = worst / 1e6;
    state.counters["decoded_MB"] = decoded / 1e6;
    state.counters["ratio"] = worst / decoded;
}
BENCHMARK(BM_PeakResidentOfOneStill)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Builds 1,000 presentations of 100 items once and shares the value. Every third is a matrix, the
// rest are linear, and every fourth item has a caption, so both readers meet present and absent
// values.
const CatalogJSONValue &presentationsJSON()
{
    static const CatalogJSONValue value = [] {
        CatalogJSONValue::Array presentations;
        const CatalogJSONEncoder encoder = CatalogJSONEncoder::catalog();
        for (int index = 0; index < 1000; ++index) {
            SavedSlideshow slideshow;
            slideshow.id = Uuid::random();
            slideshow.title = QStringLiteral("Presentation %1").arg(index);
            slideshow.groupPath = QStringLiteral("Trips/%1").arg(index % 20);
            slideshow.layout = index % 3 ? SavedSlideshowLayout::linear : SavedSlideshowLayout::matrix;
            for (int entry = 0; entry < 100; ++entry) {
                // The last two numbers split the index into tens and units: entry 37 gives 3 and
                // 7.
                slideshow.items.push_back({Uuid::random(), Uuid::random(),
                                           entry % 4 ? std::nullopt : std::optional(QStringLiteral("caption")),
                                           entry / 10, entry % 10});
            }
            presentations.push_back(slideshow.toJSON(encoder));
        }
        return CatalogJSONValue::array(std::move(presentations));
    }();
    return value;
}

// Both readers start from the same parsed value, so neither is charged for parsing the text; that
// is timed once per round and reported separately.
void BM_PresentationsFromJSONAgainstTheKitReader(benchmark::State &state)
{
    const CatalogJSONValue &value = presentationsJSON();
    const CatalogJSONDecoder decoder = CatalogJSONDecoder::catalog();
    const std::string text = CatalogJSONEncoder::catalog().text(value);
    double appSeconds = 0, kitSeconds = 0, parseSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(parseCatalogJSON(text));
        parseSeconds += double(timer.nsecsElapsed()) / 1e9;
        for (int side = 0; side < 2; ++side) {
            const bool app = (side == 0) == (round % 2 == 0);
            timer.restart();
            if (app) {
                benchmark::DoNotOptimize(json::decodeEach(value, {}, [&](const CatalogJSONValue &each, const JSONCodingPath &path) {
                    return SavedSlideshow::fromJSON(each, path, decoder);
                }));
                appSeconds += double(timer.nsecsElapsed()) / 1e9;
            } else {
                benchmark::DoNotOptimize(json::decodeEach(value, {}, [&](const CatalogJSONValue &each, const JSONCodingPath &path) {
                    return CatalogSlideshow::fromJSON(each, path, decoder);
                }));
                kitSeconds += double(timer.nsecsElapsed()) / 1e9;
            }
        }
        ++round;
    }
    const double count = double(state.iterations());
    state.counters["app_ms"] = appSeconds / count * 1e3;
    state.counters["kit_ms"] = kitSeconds / count * 1e3;
    state.counters["parse_ms"] = parseSeconds / count * 1e3;
    // Above 1 SavedSlideshow takes longer than CatalogSlideshow.
    state.counters["ratio"] = appSeconds / kitSeconds;
    state.counters["JSON_MB"] = double(text.size()) / 1e6;
}
// An even number of rounds lets each reader go first equally often, five times here.
BENCHMARK(BM_PresentationsFromJSONAgainstTheKitReader)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    // QCoreApplication is enough, as QImage and its readers and writers work without a GUI
    // application.
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
