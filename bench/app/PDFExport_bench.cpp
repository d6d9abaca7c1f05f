// PDF contact sheets against the bare work they rest on: rendering generated JPEG originals on an
// 8 × 8 sheet (decoding ahead of the drawing, and after it) beside decoding the same files at the
// same size on the same workers, and the check beside one header read per file.
// PONDLARK_BENCH_PDF_COUNT sets how many originals (5,000 unless given); the rendered size is
// reported as a counter.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"
#include "database/ParallelFor.h"
#include "export/ExportPreviewSource.h"
#include "export/PDFExportWriter.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace pondlark {
namespace {

constexpr unsigned workers = 2;

int photoCount()
{
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("PONDLARK_BENCH_PDF_COUNT", &ok);
    return ok && count > 0 ? count : 5000;
}

struct Originals {
    QTemporaryDir folder;
    PDFExportRequest request;
    Originals()
    {
        QImage image(1600, 1200, QImage::Format_RGB32);
        for (int index = 0; index < photoCount(); ++index) {
            image.fill(QColor::fromHsv(index * 37 % 360, 160, 200));
            QPainter(&image).drawEllipse(200 + index % 400, 100, 800, 800);
            const QString path = folder.filePath(QStringLiteral("IMG_%1.jpg").arg(index, 5, 10, QChar(u'0')));
            QImageWriter(path, "jpeg").write(image);
            BrowserItem item;
            item.id = Uuid::random();
            item.title = QStringLiteral("IMG_%1").arg(index);
            item.fileURL = OptionalFileURL::fromLocalFile(path);
            request.source.items.push_back(item);
        }
        request.columns = 8;
        request.rows = 8;
        request.margins = 36;
    }
};

Originals &originals()
{
    static Originals made;
    return made;
}

// Argument 0: the next batch is decoded while one is drawn; 1: only after it, for comparison.
void BM_RenderSheet(benchmark::State &state)
{
    const PDFExportPreflight checked = PDFExportWriter::preflight(originals().request);
    const auto decoding = state.range(0) == 0 ? PDFExportWriter::Decoding::aheadOfDrawing
                                              : PDFExportWriter::Decoding::afterDrawing;
    QByteArray pdf;
    for (auto _ : state)
        pdf = PDFExportWriter::renderPDF(checked, {}, workers, decoding);
    state.counters["pdf_MB"] = double(pdf.size()) / 1e6;
    // For a look at the document itself (qpdf --check): PONDLARK_BENCH_PDF names where it goes.
    if (const QString keep = qEnvironmentVariable("PONDLARK_BENCH_PDF"); !keep.isEmpty()) {
        QFile file(keep);
        if (file.open(QIODevice::WriteOnly))
            file.write(pdf);
    }
}

// What the render decodes, at the size it decodes: the cell's longest side at 300 per inch.
void BM_DecodeAtCellSize(benchmark::State &state)
{
    const PDFExportPageLayout layout(originals().request);
    const int size = int(std::ceil(std::max(layout.cellWidth, layout.cellHeight) / 72.0 * PDFExportWriter::decodePixelsPerInch));
    const auto &items = originals().request.source.items;
    for (auto _ : state)
        parallelFor(items.size(), workers, [&](std::size_t index) {
            if (const auto source = exportOriginalSource(items[index]))
                benchmark::DoNotOptimize(source->thumbnail(size, ImageThumbnailSource::Creation::fromImageAlways));
        });
}

void BM_Preflight(benchmark::State &state)
{
    originals();
    for (auto _ : state)
        benchmark::DoNotOptimize(PDFExportWriter::preflight(originals().request).records.size());
}

void BM_HeaderReads(benchmark::State &state)
{
    originals();
    for (auto _ : state)
        for (const BrowserItem &item : originals().request.source.items)
            if (const auto source = ImageThumbnailSource::fromFile(item.fileURL.toLocalFile()))
                benchmark::DoNotOptimize(source->header().pixelSize);
}

BENCHMARK(BM_RenderSheet)
    ->Apply(bench::wholeProcess)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_DecodeAtCellSize)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_Preflight)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_HeaderReads)
    ->Apply(bench::wholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

} // namespace
} // namespace pondlark

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QGuiApplication>(argc, argv);
}
