// A 200-slide deck's entries (pre-encoded pictures stored, XML parts deflated) through the deck
// writer, beside minizip writing the same entries with its own deflate at the same level.
#include "export/PowerPointPackage.h"
#include "export/ZipArchiveWriter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <benchmark/benchmark.h>
#include <zip.h>

#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace pondlark;

struct Entry {
    QString name;
    QByteArray data;
    bool compress;
};

const std::vector<Entry> &deckEntries()
{
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> made;
        QRandomGenerator generator(200);
        for (int slide = 1; slide <= 200; ++slide) {
            // Encoded pictures do not compress: random bytes stand in for a 600 KB JPEG.
            QByteArray picture(600 * 1024, Qt::Uninitialized);
            generator.fillRange(reinterpret_cast<quint32 *>(picture.data()), picture.size() / 4);
            made.push_back({QStringLiteral("ppt/media/image%1.jpg").arg(slide), picture, false});
            PowerPointPackage::SlideSpec spec;
            spec.number = slide;
            spec.image = PowerPointPackage::SlideImage{QStringLiteral("jpg"), 3840, 2560};
            spec.pictureName = spec.fallbackText = QStringLiteral("IMG_%1.jpg").arg(slide);
            spec.notesLines = {QStringLiteral("Title: slide %1").arg(slide), QStringLiteral("Caption: "),
                               QStringLiteral("Notes: ")};
            made.push_back({QStringLiteral("ppt/slides/slide%1.xml").arg(slide),
                            PowerPointPackage::slideXML(spec, 12'192'000, 6'858'000, false).toUtf8(), true});
            made.push_back({QStringLiteral("ppt/notesSlides/notesSlide%1.xml").arg(slide),
                            PowerPointPackage::notesSlideXML(spec).toUtf8(), true});
        }
        return made;
    }();
    return entries;
}

QString benchPath()
{
    return QDir::temp().filePath(QStringLiteral("pondlark-deck-bench.zip"));
}

void BM_DeckWriter(benchmark::State &state)
{
    const auto &entries = deckEntries();
    for (auto _ : state) {
        ZipArchiveWriter writer(benchPath());
        for (const Entry &entry : entries)
            writer.append(entry.name, entry.data, entry.compress);
        writer.finish();
    }
    QFile::remove(benchPath());
}

// The deck writer flushes the finished file to disk before it is renamed into place; syncWrites
// does the same after minizip, so that the two can be compared with and without the flush.
void writeWithMinizip(benchmark::State &state, bool syncWrites)
{
    const auto &entries = deckEntries();
    for (auto _ : state) {
        zipFile zip = zipOpen64(QFile::encodeName(benchPath()).constData(), APPEND_STATUS_CREATE);
        for (const Entry &entry : entries) {
            zip_fileinfo info{};
            info.dosDate = 0x0021UL << 16;
            const QByteArray name = entry.name.toUtf8();
            zipOpenNewFileInZip4_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    entry.compress ? Z_DEFLATED : 0, entry.compress ? 6 : 0, 0, -MAX_WBITS, 8,
                                    Z_DEFAULT_STRATEGY, nullptr, 0, 20, 0x0800, 0);
            zipWriteInFileInZip(zip, entry.data.constData(), unsigned(entry.data.size()));
            zipCloseFileInZip(zip);
        }
        zipClose(zip, nullptr);
        if (syncWrites) {
            const int descriptor = ::open(QFile::encodeName(benchPath()).constData(), O_RDONLY | O_CLOEXEC);
            ::fsync(descriptor);
            ::close(descriptor);
        }
    }
    QFile::remove(benchPath());
}

void BM_MinizipAlone(benchmark::State &state)
{
    writeWithMinizip(state, false);
}

void BM_MinizipAloneSynced(benchmark::State &state)
{
    writeWithMinizip(state, true);
}

// Run with --benchmark_enable_random_interleaving, so that the noisy machine weighs on all alike.
BENCHMARK(BM_DeckWriter)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_MinizipAlone)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_MinizipAloneSynced)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

BENCHMARK_MAIN();
