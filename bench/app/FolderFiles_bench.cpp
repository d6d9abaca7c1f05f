// Reorganising originals: Rename Folder over 100,000 items below the folder (the folder moved on
// disk, every path rewritten and committed, the folder list and facets carried) against one bare
// pass rewriting the same 100,000 paths in one write of the session; and moving 1,000 originals
// into another folder of the same file system (free names, the items pointed at their new places,
// the undo step) against 1,000 bare renameat2 calls. Each pair runs in the same program, and each
// run goes back and forth so that every one does the whole work.
#include "../WholeProcessTime.h"
#include "FilePassTiming.h"
#include "GeneratedPhotoItems.h"
#include "QtBenchmarkMain.h"

#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/EditContext.h"
#include "editing/FolderFileCommands.h"
#include "editing/LocalItemWrites.h"
#include "items/FolderPaths.h"
#include "platform/UndoManager.h"
#include "records/UnicodeText.h"
#include "shell/MainWindowControllers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace pondlark;

struct Window {
    MainWindowControllers controllers;
    UndoManager undo;
    QTemporaryDir root;

    Window() { controllers.undo().undoManager = &undo; }
    CatalogDocumentSession &session() { return *controllers.document().session(); }
    CatalogEditController &edit() { return controllers.edit(); }
    CatalogBrowserModel &browser() { return controllers.browser(); }
    QString at(const QString &relative) const { return root.filePath(relative); }
    // The derived caches an edit starts are built before the next measurement.
    void settle()
    {
        for (int round = 0; round < 5; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
    }
    void install(std::vector<BrowserItem> items, const QStringList &folders)
    {
        session().setItems(std::move(items));
        session().commitCatalogFolderLibrary(folders);
        undo.removeAllActions();
        browser().noteCatalogChanged();
        settle();
    }
};

// 100,000 items in 100 subfolders of Trips; only the folders exist on disk.
void installRenameTree(Window &w)
{
    std::vector<BrowserItem> items = bench::availablePhotoItems(100'000);
    QStringList folders{w.at(QStringLiteral("Trips"))};
    for (int folder = 0; folder < 100; ++folder) {
        folders.push_back(w.at(QStringLiteral("Trips/Day %1").arg(folder)));
        QDir().mkpath(folders.back());
    }
    for (std::size_t index = 0; index < items.size(); ++index)
        items[index].fileURL = QUrl::fromLocalFile(folders[1 + index % 100] + QStringLiteral("/IMG_%1.JPG").arg(index));
    w.install(std::move(items), folders);
}

// Argument: whether ASCII text is folded without ICU (the search texts' speed switch).
void BM_RenameFolder(benchmark::State &state)
{
    text::setFoldsASCIIDirectly(state.range(0) != 0);
    Window w;
    installRenameTree(w);
    const QString trips = w.at(QStringLiteral("Trips"));
    const QString journeys = w.at(QStringLiteral("Journeys"));
    bool renamed = false;
    for (auto _ : state) {
        FolderFileCommands::renameFolderTo(w.edit().context(), renamed ? journeys : trips,
                                           renamed ? QStringLiteral("Trips") : QStringLiteral("Journeys"));
        renamed = !renamed;
        state.PauseTiming();
        if (!w.session().items().front().fileURL->toLocalFile().startsWith(renamed ? journeys : trips))
            state.SkipWithError("the items did not follow");
        w.undo.removeAllActions();
        w.settle();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100'000);
    text::setFoldsASCIIDirectly(true);
}

// The same 100,000 paths rebased and set in one write, nothing else.
void BM_RenameFolderReference(benchmark::State &state)
{
    Window w;
    installRenameTree(w);
    const QString trips = w.at(QStringLiteral("Trips"));
    const QString journeys = w.at(QStringLiteral("Journeys"));
    bool renamed = false;
    for (auto _ : state) {
        const QString &from = renamed ? journeys : trips;
        const QString &to = renamed ? trips : journeys;
        changeItemsLocally(w.browser(), w.session(), [&](std::vector<BrowserItem> &items) {
            for (BrowserItem &item : items)
                item.fileURL = QUrl::fromLocalFile(rebasedPath(item.fileURL->toLocalFile(), from, to));
        });
        renamed = !renamed;
    }
    state.SetItemsProcessed(state.iterations() * 100'000);
}

constexpr int movedCount = 1'000;

QString movedFile(const QString &folder, int index)
{
    return folder + QStringLiteral("/IMG_%1.JPG").arg(index);
}

void makeMoveTree(const QString &source, const QString &target, std::vector<BrowserItem> *items)
{
    QDir().mkpath(source);
    QDir().mkpath(target);
    for (int index = 0; index < movedCount; ++index) {
        QFile file(movedFile(source, index));
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
        if (items) {
            BrowserItem item = bench::availablePhotoItems(1).front();
            item.fileURL = QUrl::fromLocalFile(movedFile(source, index));
            items->push_back(std::move(item));
        }
    }
}

void BM_MoveFiles(benchmark::State &state)
{
    Window w;
    const QString source = w.at(QStringLiteral("src"));
    const QString target = w.at(QStringLiteral("dest"));
    std::vector<BrowserItem> items;
    makeMoveTree(source, target, &items);
    QList<Uuid> ids;
    for (const BrowserItem &item : items)
        ids.push_back(item.id);
    w.install(std::move(items), {source, target});
    // On the pool, as the window runs it, or as the command's own call as it was before.
    const bench::FilePassOnPool pool(state.range(0) != 0);
    bench::FilePassTimes worst;
    bool moved = false;
    for (auto _ : state) {
        bool started = false;
        bench::countFilePass(state, worst, bench::timeFilePass(w.edit().context(), [&] {
            started = FolderFileCommands::moveFilesToFolder(w.edit().context(), ids, moved ? source : target);
        }));
        if (!started)
            state.SkipWithError("nothing moved");
        moved = !moved;
        state.PauseTiming();
        w.undo.removeAllActions();
        w.settle();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * movedCount);
}

void BM_MoveFilesReference(benchmark::State &state)
{
    Window w;
    const QString source = w.at(QStringLiteral("src"));
    const QString target = w.at(QStringLiteral("dest"));
    makeMoveTree(source, target, nullptr);
    std::vector<std::pair<QByteArray, QByteArray>> names;
    for (int index = 0; index < movedCount; ++index)
        names.emplace_back(QFile::encodeName(movedFile(source, index)), QFile::encodeName(movedFile(target, index)));
    bool moved = false;
    for (auto _ : state) {
        for (const auto &[from, to] : names) {
            const QByteArray &one = moved ? to : from;
            const QByteArray &other = moved ? from : to;
            if (::syscall(SYS_renameat2, AT_FDCWD, one.constData(), AT_FDCWD, other.constData(), RENAME_NOREPLACE) != 0)
                state.SkipWithError("rename");
        }
        moved = !moved;
    }
    state.SetItemsProcessed(state.iterations() * movedCount);
}

// Alternated pairs, so that the machine's noise falls on both alike.
BENCHMARK(BM_RenameFolder)
    ->Apply(bench::wholeProcess)
    ->ArgName("asciiFolding")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(4)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameFolderReference)
    ->Apply(bench::wholeProcess)
    ->Iterations(4)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveFiles)
    ->Apply(bench::wholeProcess)
    ->ArgName("onPool")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(20)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveFilesReference)
    ->Apply(bench::wholeProcess)
    ->Iterations(20)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
