// Reading an iView catalog of 10,000 or 100,000 records with 4 KB thumbnails: the parse by its
// "CELL" index against a plain read of the file and one memchr pass for FF D8 over it; the same
// file without its trailer, read by the scan, against the same baseline; and the whole open
// (parse, then the items with the stat of each original) against the parse and a bare stat of
// the same paths. Each pair runs in the same program on the same generated file.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"
#include "app/legacy/IViewCatalogBuilder.h"

#include "document/CatalogDocumentOpening.h"
#include "legacy/IViewCatalogParser.h"
#include "legacy/IViewImporter.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>

#include <sys/stat.h>

namespace {

using namespace pondlark;
using namespace pondlark::testing;

// Times the parsing and opening of generated iView catalogs. catalogOf makes one catalog per
// record count, writes it with and without its trailer, and keeps it for the rest of the run, so
// rows with the same count read the same files. Rows fetch or build their data before the timed
// loop, which keeps generation out of the figures. The parse and open rows each have a cheaper
// reference row over the same data; the hostile rows parse a 16 MiB pattern from memory and have
// none.
struct GeneratedCatalog {
    // Deletes its contents when destroyed, so the struct has to outlive every row that reads the
    // files; the static map in catalogOf sees to that.
    QTemporaryDir folder;
    QString indexed;
    QString unindexed;
    std::vector<QString> originals;
};

// A 4 KB stream: start marker, filler without FF, end marker.
QByteArray thumbnailBytes(int seed)
{
    QByteArray bytes = bytesOf({0xFF, 0xD8, 0xFF, 0xE0});
    // Filler bytes run from 1 to 200, so no FF can form a second marker inside the stream. Four
    // bytes of start, 4,090 of filler and two of end make 4,096.
    for (int i = 0; bytes.size() < 4094; ++i)
        bytes.append(static_cast<char>((i * 31 + seed) % 200 + 1));
    return bytes + bytesOf({0xFF, 0xD9});
}

// Returns the catalog for this record count, building it on the first request only. The library
// may call a benchmark function several times while it settles on an iteration count, and the
// later calls find the catalog here.
const GeneratedCatalog &catalogOf(int records)
{
    static std::map<int, std::unique_ptr<GeneratedCatalog>> made;
    // A new key gets a null pointer, which is how a catalog still to be built is told from a
    // finished one.
    auto &slot = made[records];
    if (slot)
        return *slot;
    slot = std::make_unique<GeneratedCatalog>();
    GeneratedCatalog &catalog = *slot;
    IViewCatalogBuilder builder;
    for (int i = 0; i < records; ++i) {
        const QString original = catalog.folder.filePath(QStringLiteral("originals/%1.jpg").arg(i));
        catalog.originals.push_back(original);
        RecordArea area;
        // The header path is the same path with colons and a disk name in front:
        // /tmp/x/originals/0.jpg becomes Disk:tmp:x:originals:0.jpg. Field 18 below repeats it
        // with slashes.
        area.headerPath = QString(QStringLiteral("Disk") + original).replace(u'/', u':').toUtf8();
        area.fixedBlock = {{4096, 640, 480}};
        area.fields = tlv(18, original.toUtf8()) + tlv(21, bytesOf({0, 1}));
        area.thumbnail = thumbnailBytes(i);
        // Ended by a byte that is no text, as the next area's path must follow one to be found
        // by the scan.
        area.datasets = dataset(25, "Beach") + dataset(5, "Title " + QByteArray::number(i)) + QByteArray(1, '\0');
        builder.addRecord(area.bytes(), static_cast<std::uint32_t>(i), 0x31000000);
    }
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(catalog.folder.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    };
    // Both files come from the same builder and so hold the same records, which lets the indexed
    // and scanned parses be compared.
    catalog.indexed = write(QStringLiteral("indexed.ivc"), builder.finished());
    catalog.unindexed = write(QStringLiteral("unindexed.ivc"), builder.finished(false));
    // Half of the originals are there.
    QDir().mkpath(catalog.folder.filePath(QStringLiteral("originals")));
    // Even positions get an empty file and odd ones none, so of 10,000 stats 5,000 succeed and
    // 5,000 fail. An empty file is enough, as the reference row only asks whether the stat
    // succeeds.
    for (std::size_t i = 0; i < catalog.originals.size(); i += 2) {
        QFile original(catalog.originals[i]);
        original.open(QIODevice::WriteOnly);
    }
    return catalog;
}

// The floor for BM_Parse: the file is read anew in each iteration, then passed over once.
void BM_PlainReadAndStartMarkerPass(benchmark::State &state, bool indexed)
{
    const GeneratedCatalog &catalog = catalogOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::optional<QByteArray> bytes = RegularFile::readWhole(indexed ? catalog.indexed : catalog.unindexed);
        std::int64_t starts = 0;
        const char *at = bytes->constData();
        const char *end = at + bytes->size();
        while (at < end) {
            const void *hit = std::memchr(at, 0xFF, static_cast<std::size_t>(end - at));
            if (!hit)
                break;
            // Stepping only one byte past the hit keeps FF FF D8 countable, since its second FF is
            // the next hit. The bound check covers an FF that is the last byte, and the unsigned
            // cast is needed because a signed char holding D8 would never equal 0xD8.
            at = static_cast<const char *>(hit) + 1;
            starts += at < end && static_cast<std::uint8_t>(*at) == 0xD8;
        }
        benchmark::DoNotOptimize(starts);
    }
}

// The flag picks the file and with it the way the parser finds records: by the index or by the
// scan.
void BM_Parse(benchmark::State &state, bool indexed)
{
    const GeneratedCatalog &catalog = catalogOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const IViewCatalogParser parser =
            IViewCatalogParser::fromFile(QUrl::fromLocalFile(indexed ? catalog.indexed : catalog.unindexed), 0);
        const IViewCatalogParseResult result = parser.parse();
        std::int64_t thumbnails = 0;
        for (const IViewCatalogRecord &record : result.records)
            thumbnails += record.embeddedThumbnailRange.has_value();
        // Every generated record carries a thumbnail, so both counts must equal the argument. A
        // parse that lost some would otherwise show up as a faster one.
        if (static_cast<std::int64_t>(result.records.size()) != state.range(0) || thumbnails != state.range(0))
            state.SkipWithError("records or thumbnails missing");
        benchmark::DoNotOptimize(result);
    }
}

// The reference for BM_WholeOpen: the same parse, then one stat per path with no items made. The
// paths come from the generator's list and not from the parsed records.
void BM_ParseAndBareStats(benchmark::State &state)
{
    const GeneratedCatalog &catalog = catalogOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const IViewCatalogParseResult result = IViewCatalogParser::fromFile(QUrl::fromLocalFile(catalog.indexed), 0).parse();
        std::int64_t found = 0;
        for (const QString &original : catalog.originals) {
            struct stat values {};
            // Encoding the name is timed along with the call, and a missing file costs its stat
            // too, though it is not counted.
            found += ::stat(QFile::encodeName(original).constData(), &values) == 0;
        }
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(result);
    }
}

// What this row takes beyond BM_ParseAndBareStats is the price of making the items. The records
// and items are also destroyed inside the loop, so freeing them is timed.
void BM_WholeOpen(benchmark::State &state)
{
    const GeneratedCatalog &catalog = catalogOf(static_cast<int>(state.range(0)));
    const QUrl url = QUrl::fromLocalFile(catalog.indexed);
    for (auto _ : state) {
        const IViewCatalogParseResult result = IViewCatalogParser::fromFile(url, 0).parse();
        // A fresh tally for each iteration, so that nothing counted in one pass carries into the
        // next.
        IViewImportTally tally;
        std::vector<BrowserItem> items;
        items.reserve(result.records.size());
        for (std::size_t i = 0; i < result.records.size(); ++i)
            items.push_back(CatalogDocumentOpening::makeIViewItem(result.records[i], tally, static_cast<std::int64_t>(i), url));
        benchmark::DoNotOptimize(items);
    }
}

// Patterns a damaged or hostile file of 16 MiB repeats, each parsed whole.
enum class Hostile { unterminatedStarts, plausibleMarks, undecodableDatasets, nearMissPaths, tinyCellAreas };

QByteArray hostileCatalog(Hostile pattern)
{
    constexpr int size = 16 << 20;
    // Appends whole units until the size is reached, so the body may overshoot by less than one
    // unit, which the reserve allows for. A unit of 9 bytes goes in 1,864,136 times and ends 8
    // bytes over.
    const auto repeated = [](const QByteArray &unit) {
        QByteArray body;
        body.reserve(size + unit.size());
        while (body.size() < size)
            body += unit;
        return body;
    };
    switch (pattern) {
    // The repeated unit has a start marker but no FF D9, so none of the 4,194,304 starts finds an
    // end within the filler.
    case Hostile::unterminatedStarts: {
        IViewCatalogBuilder builder("HD:Photos:a.jpg");
        builder.append(repeated(bytesOf({0xFF, 0xD8, 0xFF, 0x00})));
        return builder.finished(false);
    }
    // One ordinary indexed record, with the filler placed in the vocabularies: the number 3 before
    // FF FE, the UTF-16 little-endian byte order mark, over and over.
    case Hostile::plausibleMarks: {
        IViewCatalogBuilder builder;
        RecordArea area;
        area.headerPath = "HD:Photos:a.jpg";
        builder.addRecord(area.bytes(), 1);
        builder.setVocabularies(repeated(u32(3) + bytesOf({0xFF, 0xFE, 0, 0})));
        return builder.finished();
    }
    // One path field comes first, then the same nine-byte unit to the end, read by the scan as
    // there is no trailer.
    case Hostile::undecodableDatasets: {
        IViewCatalogBuilder builder("HD:Photos:a.jpg");
        builder.append(tlv(18, "/Photos/a.jpg", false));
        builder.append(repeated(bytesOf({0x1D, 0x02, 0x05, 0x10, 0x00, 0x01, 0x61, 0x01, 0x61})));
        return builder.finished(false);
    }
    // Each unit has a colon path followed by a field 18 that does not repeat it, unlike the
    // records of catalogOf, where the two agree.
    case Hostile::nearMissPaths: {
        IViewCatalogBuilder builder("HD:Photos:a.jpg");
        builder.append(repeated(QByteArray(1, '\x01') + pascal("HD:Photos:pic.jpg") + bytesOf({0, 0x12, 1}) +
                                tlv(18, "xxxxx", false)));
        return builder.finished(false);
    }
    case Hostile::tinyCellAreas: {
        IViewCatalogBuilder builder;
        // Counts 13 bytes for each record on top of the builder's own size, so the number of
        // one-byte areas is bounded by the total and not by their content alone.
        for (std::uint32_t i = 0; builder.size() + 13 * std::int64_t(i) < size; ++i)
            builder.addRecord(QByteArray(1, '\x01'), i);
        return builder.finished();
    }
    }
    // Every enumerator returns above; this covers a value outside them, as running off the end
    // would be undefined.
    return {};
}

// Parses bytes already in memory, so no file reading is in the time. The record count is reported
// and not checked.
void BM_HostileParse(benchmark::State &state, Hostile pattern)
{
    const QByteArray bytes = hostileCatalog(pattern);
    for (auto _ : state) {
        const IViewCatalogParser parser(bytes, 0);
        const IViewCatalogParseResult result = parser.parse();
        state.counters["records"] = static_cast<double>(result.records.size());
        benchmark::DoNotOptimize(result);
    }
}

// One iteration per pattern, so each hostile row is the time of a single parse.
BENCHMARK_CAPTURE(BM_HostileParse, unterminatedStarts, Hostile::unterminatedStarts)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_HostileParse, plausibleMarks, Hostile::plausibleMarks)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_HostileParse, undecodableDatasets, Hostile::undecodableDatasets)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_HostileParse, nearMissPaths, Hostile::nearMissPaths)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_HostileParse, tinyCellAreas, Hostile::tinyCellAreas)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Each reference row is registered just before the parse of the same file, so the two stand
// together in the output. The argument is the record count that catalogOf receives.
BENCHMARK_CAPTURE(BM_PlainReadAndStartMarkerPass, indexed, true)
    ->Apply(bench::wholeProcess)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, cells, true)
    ->Apply(bench::wholeProcess)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainReadAndStartMarkerPass, unindexed, false)
    ->Apply(bench::wholeProcess)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, scan, false)
    ->Apply(bench::wholeProcess)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndBareStats)
    ->Apply(bench::wholeProcess)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeOpen)->Apply(bench::wholeProcess)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The builder's JPEGs and the items' metadata want the GUI library's image types.
    return pondlark::bench::runQtBenchmarks<QGuiApplication>(argc, argv);
}
