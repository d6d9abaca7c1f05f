// Write Sidecars and Read Sidecars over 10,000 originals in one folder, each beside the bare
// library loop that does the same file work: Exiv2 writing the same records into new sidecars and
// into existing ones that carry another tool's develop settings, and a QXmlStreamReader pass over
// the same files. Each command's row reports the longest stall of the window's thread and the
// pass's wall time, with its file work on the pool (pool:1) and, as the commands ran before, on the
// window's thread (pool:0). The writes run with their sidecars synced together and, in the row
// without (together:0), one by one.
#include "../WholeProcessTime.h"
#include "FilePassTiming.h"
#include "QtBenchmarkMain.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogEditController.h"
#include "editing/SidecarCommands.h"
#include "metadata/XMPSidecarManager.h"
#include "platform/ImageProperties.h"
#include "shell/MainWindowControllers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <algorithm>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace pondlark {
namespace {

// Sets the length of the fixture's lists and the bound of each write loop. Items, originals,
// sidecars and records are filled in step, so one index below this count names the same photo in
// all of them.
constexpr int itemCount = 10'000;

// What every row works on: a folder of originals, a session holding one item per original, and the
// records that the bare loops write. The two references point into `controllers`, so it has to
// stay declared before them; members are initialized in declaration order.
struct Fixture {
    QTemporaryDir folder;
    MainWindowControllers controllers;
    CatalogDocumentSession &session = *controllers.document().session();
    EditContext &edit = controllers.edit().context();
    QStringList originals;
    QStringList sidecars;
    std::vector<XMPSidecar> records;
    QByteArray foreignPacket;

    Fixture()
    {
        std::vector<BrowserItem> items;
        items.reserve(itemCount);
        for (int index = 0; index < itemCount; ++index) {
            BrowserItem item;
            item.id = Uuid::random();
            item.title = QStringLiteral("IMG_%1.CR2").arg(index);
            const QString original = folder.filePath(item.title);
            // Creates an empty original. The temporary QFile closes again at the end of the
            // statement, so 10,000 files never stay open at once.
            QFile(original).open(QIODevice::WriteOnly);
            item.fileURL = QUrl::fromLocalFile(original);
            // The values vary by index so that the packets differ. Index 100 gets rating 4, no
            // label (100 % 3 is 1), "day 10" and "roll 2" (100 / 36, rounded down).
            item.rating = index % 6;
            if (index % 3 == 0)
                item.colorLabel = ColorLabel::green;
            item.keywords = {QStringLiteral("trip"), QStringLiteral("day %1").arg(index % 30),
                             QStringLiteral("roll %1").arg(index / 36)};
            item.hierarchicalKeywords = {QStringLiteral("Places|Coast|Bay %1").arg(index % 7)};
            BrowserItemMetadata metadata;
            metadata.title = QStringLiteral("Frame %1").arg(index);
            metadata.city = QStringLiteral("Brest");
            metadata.creator = QStringLiteral("Ann Lee");
            item.metadata = metadata;
            originals.append(original);
            sidecars.append(XMPSidecarManager::sidecarPath(original));
            // Has to come before the item is moved into the list on the next line. The bare Exiv2
            // loops thus write records derived from the very items that the commands work on.
            records.push_back(SidecarCommands::makeXMPSidecar(item));
            items.push_back(std::move(item));
        }
        session.setItems(std::move(items));
        ImageProperties::initialize();
        // The packet standing for another tool's sidecar. `fill` does not touch its crs and xmpMM
        // properties, so a merge has something to preserve, while the rating 1 is a value that a
        // merge replaces.
        Exiv2::XmpData foreign;
        foreign["Xmp.crs.Version"] = "15.0";
        foreign["Xmp.crs.Exposure2012"] = "+0.35";
        foreign["Xmp.crs.Temperature"] = "5400";
        foreign["Xmp.crs.Contrast2012"] = "+12";
        foreign["Xmp.crs.Highlights2012"] = "-40";
        foreign["Xmp.xmp.Rating"] = "1";
        foreign["Xmp.xmpMM.DocumentID"] = "xmp.did:0123456789";
        std::string packet;
        Exiv2::XmpParser::encode(packet, foreign, Exiv2::XmpParser::useCompactFormat);
        foreignPacket = QByteArray::fromStdString(packet);
    }

    // No selection: the commands take every item. Sync times as the case needs.
    void prepare(std::optional<double> lastWritten)
    {
        session.changeItems([&](std::vector<BrowserItem> &items) {
            for (BrowserItem &item : items) {
                item.sidecarLastReadAt = std::nullopt;
                item.sidecarModifiedAt = std::nullopt;
                item.sidecarLastWrittenAt = lastWritten;
            }
        });
        // After the commit, which makes the first item active again.
        controllers.browser().selection().setSelectedItemIDs({});
        controllers.browser().selection().setSelectedItemID(std::nullopt);
    }
    // A sidecar that isn't there, as before the first pass, makes `remove` return false, which is
    // ignored here.
    void removeSidecars()
    {
        for (const QString &path : sidecars)
            QFile::remove(path);
    }
    // Truncating matters because a merged sidecar from an earlier pass may be longer than this
    // packet, and its tail would otherwise remain behind the new content.
    void writeForeignSidecars()
    {
        for (const QString &path : sidecars) {
            QFile file(path);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(foreignPacket);
        }
    }
};

// Built on the first call and then kept for the whole process, so the 10,000 items are set up
// once. The rows therefore inherit each other's files and session state, and each one has to put
// both into the condition it needs before its timed work.
Fixture &fixture()
{
    static Fixture shared;
    return shared;
}

// Puts a record into XMP data that may be empty or already hold another tool's properties. Only
// the properties a record covers are changed; all others stay as they were.
void fill(Exiv2::XmpData &data, const XMPSidecar &record)
{
    // These are removed first for two reasons: `add` appends without looking for an existing
    // entry, so a second subject list would appear, and a field missing from the record would keep
    // its old value. The rating needs no removal, since it is always assigned and assignment
    // replaces.
    for (const char *key : {"Xmp.dc.subject", "Xmp.lr.hierarchicalSubject", "Xmp.dc.title", "Xmp.dc.creator",
                            "Xmp.photoshop.City", "Xmp.xmp.Label"}) {
        const auto found = data.findKey(Exiv2::XmpKey(key));
        if (found != data.end())
            data.erase(found);
    }
    const auto bag = [&](const char *key, const QStringList &values) {
        Exiv2::XmpArrayValue value(Exiv2::xmpBag);
        // Each `read` on an array value appends one element, so the loop collects the keywords
        // instead of overwriting them.
        for (const QString &text : values)
            value.read(text.toStdString());
        // `add` clones the value, so the local one may go out of scope.
        data.add(Exiv2::XmpKey(key), &value);
    };
    bag("Xmp.dc.subject", record.keywords);
    bag("Xmp.lr.hierarchicalSubject", record.hierarchicalKeywords);
    data["Xmp.xmp.Rating"] = std::to_string(record.rating);
    if (record.labelText)
        data["Xmp.xmp.Label"] = record.labelText->toStdString();
    // The title is a language alternative; the prefix tells Exiv2 which language the text belongs
    // to.
    if (record.title)
        data["Xmp.dc.title"] = "lang=x-default " + record.title->toStdString();
    if (record.creator) {
        Exiv2::XmpArrayValue seq(Exiv2::xmpSeq);
        seq.read(record.creator->toStdString());
        data.add(Exiv2::XmpKey("Xmp.dc.creator"), &seq);
    }
    if (record.city)
        data["Xmp.photoshop.City"] = record.city->toStdString();
}

// The first argument selects syncing together, the second the pool. Removing the sidecars and
// resetting the sync times happen with the clock paused, so each pass starts with no sidecar on
// disk.
void BM_WriteSidecarsNew(benchmark::State &state)
{
    Fixture &f = fixture();
    XMPSidecarManager::setSyncsBatchesTogether(state.range(0) != 0);
    const bench::FilePassOnPool pool(state.range(1) != 0);
    bench::FilePassTimes worst;
    for (auto _ : state) {
        state.PauseTiming();
        f.removeSidecars();
        f.prepare(std::nullopt);
        state.ResumeTiming();
        bench::countFilePass(state, worst,
                             bench::timeFilePass(f.edit, [&] { SidecarCommands::writeSidecars(f.edit); }));
    }
    // The setting is static and outlives this row, so it is put back for whatever runs next.
    XMPSidecarManager::setSyncsBatchesTogether(true);
    // Shows the status text left by the last pass, which lets a reader of the results see how the
    // command ended.
    state.SetLabel(f.controllers.status().statusText().toStdString());
}

void BM_Exiv2WriteNew(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.removeSidecars();
        state.ResumeTiming();
        for (int index = 0; index < itemCount; ++index) {
            Exiv2::Image::AutoPtr image =
                Exiv2::ImageFactory::create(Exiv2::ImageType::xmp, QFile::encodeName(f.sidecars[index]).toStdString());
            // Fresh data for each file, so the removal step in `fill` finds nothing here.
            Exiv2::XmpData data;
            fill(data, f.records[std::size_t(index)]);
            image->setXmpData(data);
            image->writeMetadata();
        }
    }
}

void BM_WriteSidecarsMerge(benchmark::State &state)
{
    Fixture &f = fixture();
    XMPSidecarManager::setSyncsBatchesTogether(state.range(0) != 0);
    const bench::FilePassOnPool pool(state.range(1) != 0);
    bench::FilePassTimes worst;
    for (auto _ : state) {
        state.PauseTiming();
        // Restored before every pass, because the previous one left merged sidecars; without this,
        // later passes would merge into our own output.
        f.writeForeignSidecars();
        // Written by the catalog a moment after the other tool: no refusals.
        f.prepare(catalogNow() + 60);
        state.ResumeTiming();
        bench::countFilePass(state, worst,
                             bench::timeFilePass(f.edit, [&] { SidecarCommands::writeSidecars(f.edit); }));
    }
    XMPSidecarManager::setSyncsBatchesTogether(true);
    state.SetLabel(f.controllers.status().statusText().toStdString());
}

void BM_Exiv2WriteMerge(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.writeForeignSidecars();
        state.ResumeTiming();
        for (int index = 0; index < itemCount; ++index) {
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(f.sidecars[index]).toStdString());
            // Has to precede `fill`: writing without reading first would lose the other tool's
            // settings. `fill` then edits the image's own data through the reference, so no
            // `setXmpData` is needed.
            image->readMetadata();
            fill(image->xmpData(), f.records[std::size_t(index)]);
            image->writeMetadata();
        }
    }
}

// Gives both read rows identical input, made by our own formatter from the shared records. Called
// before the timing loop, so its cost isn't measured.
void writeOurSidecars(Fixture &f)
{
    for (int index = 0; index < itemCount; ++index) {
        QFile file(f.sidecars[index]);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(XMPSidecarFormat::packet(f.records[std::size_t(index)]));
    }
}

void BM_ReadSidecars(benchmark::State &state)
{
    Fixture &f = fixture();
    writeOurSidecars(f);
    const bench::FilePassOnPool pool(state.range(0) != 0);
    bench::FilePassTimes worst;
    for (auto _ : state) {
        state.PauseTiming();
        // Clears the sync times and the selection that the previous pass or an earlier row may
        // have left, so that each pass starts from the same state.
        f.prepare(std::nullopt);
        state.ResumeTiming();
        bench::countFilePass(state, worst,
                             bench::timeFilePass(f.edit, [&] { SidecarCommands::readSidecars(f.edit); }));
    }
    state.SetLabel(f.controllers.status().statusText().toStdString());
}

void BM_BareXmlStreamRead(benchmark::State &state)
{
    Fixture &f = fixture();
    writeOurSidecars(f);
    std::int64_t elements = 0;
    for (auto _ : state) {
        for (const QString &path : f.sidecars) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QXmlStreamReader reader(file.readAll());
            // Leaves prefixes as part of the names instead of resolving them, which keeps this
            // reference down to plain tokenizing.
            reader.setNamespaceProcessing(false);
            // `atEnd` also turns true after a parse error, so a malformed file ends its loop
            // rather than hanging it.
            while (!reader.atEnd())
                elements += reader.readNext() == QXmlStreamReader::StartElement ? 1 : 0;
        }
    }
    // Uses the count, so that the compiler can't drop the work that produced it.
    benchmark::DoNotOptimize(elements);
}

// Three rows: together on the pool, together on the window's thread, and one by one on the pool.
// The fixed iteration count keeps the library from choosing its own, which would repeat the long
// untimed setup as well.
BENCHMARK(BM_WriteSidecarsNew)
    ->Apply(bench::wholeProcess)
    ->ArgNames({"together", "pool"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_Exiv2WriteNew)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteSidecarsMerge)
    ->Apply(bench::wholeProcess)
    ->ArgNames({"together", "pool"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_Exiv2WriteMerge)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadSidecars)
    ->Apply(bench::wholeProcess)
    ->ArgName("pool")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_BareXmlStreamRead)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace pondlark

// QCoreApplication needs no platform plugin, so no QPA platform is set here before the application
// exists.
int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
