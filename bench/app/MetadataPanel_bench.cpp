// The metadata panel: one update in place for another item, plain or with 256 provenance
// observations in its loaded metadata, with its 95th percentile, its field rows' values drawn by
// their own text widget and, for the rows without it, by selectable labels; and one keystroke in the
// Keywords field with 10,000 of 100,000 items selected on the main thread (the key event, the edit
// of the selection and the region's next evaluation of the panel), against the same edit run
// without the panel in the same run.
#include "QtBenchmarkMain.h"

#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogEditFields.h"
#include "editing/CatalogUndoCoordinator.h"
#include "items/BrowserItemMetadata.h"
#include "metadata/MetadataPanelFoldState.h"
#include "metadata/MetadataPanelRules.h"
#include "metadata/MetadataPreviewAspect.h"
#include "metadata/views/MetadataFieldRow.h"
#include "metadata/views/MetadataPanel.h"
#include "metadata/views/MetadataRatingAndLabels.h"
#include "metadata/views/MetadataValueText.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindowControllers.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <unordered_set>

namespace {

using namespace pondlark;

constexpr int catalogSize = 100'000;
constexpr int selectedCount = 10'000;

BrowserItem panelItem(int index, int observations)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = QStringLiteral("IMG_%1.JPG").arg(index, 6, 10, QLatin1Char('0'));
    item.rating = index % 6;
    item.labelText = QStringLiteral("Client %1").arg(index % 3);
    item.keywords = {QStringLiteral("coast"), QStringLiteral("trip %1").arg(index)};
    item.people = {QStringLiteral("Ana"), QStringLiteral("Bo")};
    item.notes = QStringLiteral("Notes of item %1").arg(index);
    if (observations > 0) {
        BrowserItemMetadata metadata;
        metadata.captureDate = 1.7e9;
        metadata.cameraMake = QStringLiteral("Maker");
        metadata.keywords = {QStringLiteral("coast")};
        AIProvenanceImport provenance;
        provenance.version = 1;
        for (int observation = 0; observation < observations; ++observation) {
            AIProvenanceImport::Observation entry;
            entry.field = AIProvenanceImport::Field::prompt;
            entry.value = "a prompt of some length, number " + std::to_string(observation);
            entry.source = "PNG[" + std::to_string(observation) + "]/parameters";
            provenance.observations.push_back(std::move(entry));
        }
        metadata.provenanceImport = provenance;
        item.metadata = metadata;
    }
    return item;
}

double percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, std::size_t(fraction * double(samples.size())))];
}

MetadataPanelFoldState &foldState()
{
    static QTemporaryDir folder;
    static UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    static MetadataPanelFoldState state(defaults);
    return state;
}

// Inputs for one selected item of a large catalog, shown at the panel's width.
MetadataPanelInputs singleItemInputs()
{
    MetadataPanelInputs inputs;
    inputs.itemCount = catalogSize;
    inputs.selectedItemCount = 1;
    inputs.previewWidth = 300;
    inputs.foldState = &foldState();
    return inputs;
}

// Arguments: the provenance observations of the items shown (0: plain items), and 1: the field
// rows' values drawn by their own widget, 0: by selectable labels (the rows' switch off). The
// panel's rows are made for both items before the timing and the window's events run once, so
// that the rows have the widths a shown panel gives them.
void BM_PanelUpdateForAnotherItem(benchmark::State &state)
{
    const int observations = int(state.range(0));
    MetadataFieldRow::setDrawsValueItself(state.range(1) != 0);
    const std::array<BrowserItem, 2> items{panelItem(1, observations), panelItem(2, observations)};
    MetadataPanel panel;
    panel.resize(300, 1200);
    panel.show();
    MetadataPanelInputs inputs = singleItemInputs();
    inputs.labelNames = {QStringLiteral("Client 0"), QStringLiteral("Client 1"), QStringLiteral("Client 2")};
    const MetadataPanelCallbacks callbacks;
    for (const BrowserItem &item : items) {
        inputs.item = item;
        panel.show(inputs, callbacks);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        bench::settleEvents();
    }
    std::vector<double> milliseconds;
    std::size_t next = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        inputs.item = items[next];
        panel.show(inputs, callbacks);
        // The layout the update asks for, as the next paint would run it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
        next = 1 - next;
    }
    MetadataFieldRow::setDrawsValueItself(true);
    state.counters["p95_ms"] = percentile(milliseconds, 0.95);
    state.counters["median_ms"] = percentile(milliseconds, 0.5);
    state.SetLabel(std::string(observations ? "256 provenance observations" : "plain item") +
                   (state.range(1) ? ", own value text" : ", selectable labels"));
}
BENCHMARK(BM_PanelUpdateForAnotherItem)->ArgsProduct({{0, 256}, {1, 0}})->Unit(benchmark::kMicrosecond);

// An item whose provenance import has 256 observations that disagree on two fields, and import
// notes: about 300 rows in the Source / Provenance section.
BrowserItem provenanceRichItem(int index)
{
    BrowserItem item = panelItem(index, 0);
    BrowserItemMetadata metadata;
    metadata.aiPrompt = QStringLiteral("a heron at dawn %1").arg(index);
    metadata.pixelWidth = 4000;
    metadata.pixelHeight = 3000;
    AIProvenanceImport provenance;
    provenance.version = 1;
    for (int observation = 0; observation < 256; ++observation) {
        AIProvenanceImport::Observation entry;
        entry.field =
            observation % 2 ? AIProvenanceImport::Field::generator : AIProvenanceImport::Field::seed;
        entry.value = "claimed value " + std::to_string(observation % 7 + index);
        entry.source = "PNG[" + std::to_string(observation) + "]/parameters";
        provenance.observations.push_back(std::move(entry));
    }
    for (int note = 0; note < 16; ++note)
        provenance.diagnostics.push_back("Import note number " + std::to_string(note));
    metadata.provenanceImport = provenance;
    item.metadata = metadata;
    return item;
}

// Argument 0: the whole panel updated for the provenance-rich item; 1: the same number of
// reused field rows given new texts alone, the floor any update in place pays; 2: the panel again
// with the field rows' values laid out and elided whole (the rows' clamp switch off); 3 and 4: the
// panel and the reused rows with their values drawn by selectable labels (the rows' value-text
// switch off); 5: the panel with a layout made for each width its rows are asked about (the
// value text's sharing switch off); 6: the panel with every own line of a changed value laid out
// again (the value text's line reuse switch off); 7: the panel with the rating's buttons free to
// take other widths, so that other stars ask for a layout pass (the rating's width switch off). The panel's
// rows are made for both items before the timing, as the reference's are, and the window's events
// run once, so that the rows have the widths a shown panel gives them.
void BM_ProvenanceRichUpdateAgainstLabelTexts(benchmark::State &state)
{
    const bool wholePanel = state.range(0) != 1 && state.range(0) != 4;
    MetadataFieldRow::setClampsShownPartOnly(state.range(0) != 2);
    MetadataFieldRow::setDrawsValueItself(state.range(0) < 3 || state.range(0) >= 5);
    MetadataValueText::setSharesLayoutAcrossWidths(state.range(0) != 5);
    MetadataValueText::setReusesUnchangedLines(state.range(0) != 6);
    MetadataRatingAndLabels::setHoldsSymbolWidths(state.range(0) != 7);
    const std::array<BrowserItem, 2> items{provenanceRichItem(1), provenanceRichItem(2)};
    constexpr int rowCount = 300;
    QWidget column;
    std::vector<MetadataFieldRow *> rows;
    MetadataPanel panel;
    panel.resize(300, 1200);
    MetadataPanelInputs inputs = singleItemInputs();
    const MetadataPanelCallbacks callbacks;
    if (wholePanel) {
        panel.show();
        for (const BrowserItem &item : items) {
            inputs.item = item;
            panel.show(inputs, callbacks);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            bench::settleEvents();
        }
    } else {
        auto *layout = new QVBoxLayout(&column);
        for (int row = 0; row < rowCount; ++row) {
            rows.push_back(new MetadataFieldRow(&column));
            layout->addWidget(rows.back());
        }
        column.resize(300, 1200);
        column.show();
        bench::settleEvents();
    }
    std::vector<double> milliseconds;
    std::size_t next = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (wholePanel) {
            inputs.item = items[next];
            panel.show(inputs, callbacks);
        } else {
            for (int row = 0; row < rowCount; ++row)
                rows[std::size_t(row)]->setContent(QStringLiteral("Row %1").arg(row),
                                                   QStringLiteral("value %1 of item %2").arg(row).arg(next),
                                                   true, true);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
        next = 1 - next;
    }
    MetadataFieldRow::setClampsShownPartOnly(true);
    MetadataFieldRow::setDrawsValueItself(true);
    MetadataValueText::setSharesLayoutAcrossWidths(true);
    MetadataValueText::setReusesUnchangedLines(true);
    MetadataRatingAndLabels::setHoldsSymbolWidths(true);
    state.counters["p95_ms"] = percentile(milliseconds, 0.95);
    state.counters["median_ms"] = percentile(milliseconds, 0.5);
    static const char *labels[] = {"panel, provenance-rich item", "300 reused rows, texts alone",
                                   "panel, whole values clamped", "panel, selectable labels",
                                   "300 reused label rows, texts alone", "panel, a layout for each width",
                                   "panel, every own line laid out again",
                                   "panel, rating buttons' widths free"};
    state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_ProvenanceRichUpdateAgainstLabelTexts)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

// The panel shown for the provenance-rich item dragged wider a pixel at a time, each width new to
// its rows, as a user resizing the window gives them; argument 1: a value that fits a width it was
// laid out for shares that layout (the value text's sharing switch on), 0: a layout for each width.
void BM_PanelDraggedWider(benchmark::State &state)
{
    MetadataValueText::setSharesLayoutAcrossWidths(state.range(0) != 0);
    MetadataPanel panel;
    panel.resize(300, 1200);
    MetadataPanelInputs inputs = singleItemInputs();
    inputs.item = provenanceRichItem(1);
    panel.show();
    panel.show(inputs, MetadataPanelCallbacks{});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    bench::settleEvents();
    int width = 300;
    for (auto _ : state) {
        // Back to widths whose layouts the rows no longer keep.
        if (++width > 700)
            width = 300;
        panel.resize(width, 1200);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    MetadataValueText::setSharesLayoutAcrossWidths(true);
    state.SetLabel(state.range(0) != 0 ? "layouts shared across widths" : "a layout for each width");
}
BENCHMARK(BM_PanelDraggedWider)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// One field row of a shown column given, in turn, two values of 256 claims each (a conflict row's
// value); argument 1: the rows' speed switch on (laid out and elided as far as the shown lines
// reach), 0: off (the whole value).
void BM_ManyLineValueIntoFieldRow(benchmark::State &state)
{
    MetadataFieldRow::setClampsShownPartOnly(state.range(0) != 0);
    std::array<QString, 2> values;
    for (std::size_t value = 0; value < values.size(); ++value)
        for (int claim = 0; claim < 256; ++claim)
            values[value] += QStringLiteral("PNG[%1]/parameters: claimed value %2\n").arg(claim).arg(claim % 7 + int(value));
    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    auto *row = new MetadataFieldRow(&column);
    layout->addWidget(row);
    layout->addStretch(1);
    column.resize(300, 400);
    column.show();
    bench::settleEvents();
    std::size_t next = 0;
    for (auto _ : state) {
        row->setContent(QStringLiteral("Conflicting Seed"), values[next], true, false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        next = 1 - next;
    }
    MetadataFieldRow::setClampsShownPartOnly(true);
    state.SetLabel(state.range(0) ? "shown part clamped" : "whole value clamped");
}
BENCHMARK(BM_ManyLineValueIntoFieldRow)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// The ratio the preview frames with at once: from the metadata's sizes, else the thumbnail bytes.
void BM_QuickAspectRatio(benchmark::State &state)
{
    BrowserItem item = panelItem(1, 0);
    if (state.range(0) == 0) {
        BrowserItemMetadata metadata;
        metadata.pixelWidth = 4000;
        metadata.pixelHeight = 3000;
        item.metadata = metadata;
    } else {
        QImage image(256, 170, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        item.thumbnailData = bytes;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(MetadataPreviewAspect::quickAspectRatio(item));
    state.SetLabel(state.range(0) == 0 ? "metadata sizes" : "thumbnail JPEG bytes");
}
BENCHMARK(BM_QuickAspectRatio)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// Bytes this process has read through read calls so far (Linux: rchar of /proc/self/io).
double bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toDouble();
    return 0;
}

// The background measurement of an original that carries nothing in memory: a large JPEG (0) and
// a thumbnail held as a byte range inside a larger file (1), with the bytes read per call against
// the file's size.
void BM_MeasuredAspectRatioBytesRead(benchmark::State &state)
{
    static QTemporaryDir folder;
    QImage image(4000, 3000, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 100);
    BrowserItem item = panelItem(1, 0);
    QByteArray content = jpeg;
    if (state.range(0) == 1) {
        QByteArray thumbnail;
        QBuffer small(&thumbnail);
        small.open(QIODevice::WriteOnly);
        image.scaled(256, 192).save(&small, "JPEG");
        content = jpeg + thumbnail + jpeg;
        item.thumbnailByteRange = BrowserItemByteRange{jpeg.size(), jpeg.size() + thumbnail.size()};
    }
    const QString path = folder.filePath(QStringLiteral("measured-%1.jpg").arg(state.range(0)));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    file.close();
    if (state.range(0) == 1)
        item.thumbnailFileURL = QUrl::fromLocalFile(path);
    else
        item.fileURL = QUrl::fromLocalFile(path);
    double read = 0;
    for (auto _ : state) {
        const double before = bytesReadSoFar();
        benchmark::DoNotOptimize(MetadataPreviewAspect::measuredAspectRatio(item));
        read += bytesReadSoFar() - before;
    }
    state.counters["bytes_read_per_call"] = read / double(state.iterations());
    state.counters["file_bytes"] = double(content.size());
    state.SetLabel(state.range(0) == 0 ? "original JPEG" : "thumbnail byte range");
}
BENCHMARK(BM_MeasuredAspectRatioBytesRead)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// A region host that shows nothing: the region's own evaluation without the panel.
struct NullPanel : MetadataPanelHost {
    QWidget view;
    QWidget *widget() override { return &view; }
    void show(const MetadataPanelInputs &inputs, const MetadataPanelCallbacks &) override
    {
        benchmark::DoNotOptimize(inputs.item.has_value());
    }
};

enum class EditPath { editAlone, regionWithoutPanel, typedIntoPanel };

struct EditWindow {
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    MainWindowControllers controllers;
    UndoManager undo;
    MainMetadataRegion *region = nullptr;
    MetadataPanel *panel = nullptr;
    QPlainTextEdit *keywords = nullptr;

    explicit EditWindow(EditPath path)
    {
        controllers.undo().undoManager = &undo;
        std::vector<BrowserItem> items;
        items.reserve(catalogSize);
        for (int index = 0; index < catalogSize; ++index)
            items.push_back(panelItem(index, 0));
        std::unordered_set<Uuid> ids;
        for (int index = 0; index < catalogSize; index += catalogSize / selectedCount)
            ids.insert(items[std::size_t(index)].id);
        const Uuid focused = items[0].id;
        controllers.document().session()->setItems(std::move(items));
        controllers.browser().selection().setSelectedItemIDs(std::move(ids));
        controllers.browser().selection().setSelectedItemID(focused);
        if (path == EditPath::editAlone)
            return;
        CatalogEditController &edit = controllers.edit();
        MetadataRegionOperations operations;
        operations.setKeywords = [&edit](const QStringList &list, const QString &) {
            edit.fields().setKeywords(list);
        };
        std::unique_ptr<MetadataPanelHost> host;
        if (path == EditPath::typedIntoPanel) {
            auto made = std::make_unique<MetadataPanel>();
            panel = made.get();
            host = std::move(made);
        } else {
            host = std::make_unique<NullPanel>();
        }
        region = new MainMetadataRegion(controllers.browser(), controllers.document(), std::move(operations),
                                        std::move(host), &defaults);
        region->resize(300, 1200);
        region->show();
        region->evaluateNow();
        if (!panel)
            return;
        keywords = panel->findChild<QPlainTextEdit *>(QStringLiteral("metadata.keywords.keywords"));
        keywords->setFocus();
        keywords->moveCursor(QTextCursor::End);
    }
    ~EditWindow() { delete region; }
};

void sendKey(QWidget &target, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&target, &release);
}

// Argument 2: typed into the panel's field, the region evaluated after the edit; 1: the same lists
// handed to the region's callback and the region evaluated without a panel; 0: the edit alone.
void BM_KeystrokeEditOfTenThousandSelected(benchmark::State &state)
{
    const auto path = EditPath(state.range(0));
    EditWindow window(path);
    CatalogEditController &edit = window.controllers.edit();
    QString text = MetadataPanelRules::tokenDisplayText({QStringLiteral("coast"), QStringLiteral("trip 0")});
    bool typing = true;
    std::vector<double> milliseconds;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (path == EditPath::typedIntoPanel) {
            if (typing)
                sendKey(*window.keywords, Qt::Key_X, QStringLiteral("x"));
            else
                sendKey(*window.keywords, Qt::Key_Backspace, QString());
            window.region->evaluateNow();
        } else {
            text = typing ? text + QLatin1Char('x') : text.chopped(1);
            const QStringList list = MetadataPanelRules::normalizedTokens(text);
            if (path == EditPath::editAlone) {
                edit.fields().setKeywords(list);
            } else {
                window.region->callbacks().onKeywordsChange(list);
                window.region->evaluateNow();
            }
        }
        milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
        typing = !typing;
        state.PauseTiming();
        // The undo steps of earlier keystrokes are no part of the next one.
        window.undo.removeAllActions();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["p95_ms"] = percentile(milliseconds, 0.95);
    state.counters["median_ms"] = percentile(milliseconds, 0.5);
    static const char *labels[] = {"edit alone", "region without panel", "typed into the panel"};
    state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_KeystrokeEditOfTenThousandSelected)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

} // namespace

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QApplication>(argc, argv);
}
