// Originals to the Trash: 1,000 and 10,000 files through the originals' Trash service (identity
// read, the Trash move with its info file, the identity check of the landed file) against a bare
// renameat2 without replacing plus writing the info file, for the same files in the same run.
// The delete command's rows run the same moves for 10,000 items as the window does: on the pool
// (pool:1) and, as before, on the window's thread (pool:0), with the longest stall and wall time.
#include "../WholeProcessTime.h"
#include "FilePassTiming.h"
#include "QtBenchmarkMain.h"

#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogEditController.h"
#include "editing/ItemDeleteCommands.h"
#include "shell/MainWindowControllers.h"

#include "originals/OriginalFilesTrash.h"
#include "platform/Trash.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

namespace {

using namespace pondlark;

struct Tree {
    QTemporaryDir root;
    QString photos;
    QString trash;
    std::vector<QString> files;

    explicit Tree(std::int64_t count)
    {
        photos = root.filePath(QStringLiteral("photos"));
        trash = root.filePath(QStringLiteral("data/Trash"));
        QDir().mkpath(photos);
        QDir().mkpath(trash + QStringLiteral("/files"));
        QDir().mkpath(trash + QStringLiteral("/info"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
        for (std::int64_t index = 0; index < count; ++index) {
            files.push_back(photos + QStringLiteral("/IMG_%1.jpg").arg(index));
            QFile file(files.back());
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
        }
    }
};

// Trashes every file of a fresh tree; the second row sends each through Qt's Trash call instead
// of moving it into the home Trash directly.
void serviceTrash(benchmark::State &state, bool direct)
{
    Trash::setMovesIntoHomeTrashDirectly(direct);
    for (auto _ : state) {
        state.PauseTiming();
        Tree tree(state.range(0));
        std::vector<OriginalFilesTrash::Target> targets;
        for (const QString &path : tree.files)
            targets.push_back({Uuid::random(), path});
        state.ResumeTiming();
        const OriginalFilesTrash::Moved moved = OriginalFilesTrash::moveToTrash(targets);
        benchmark::DoNotOptimize(moved.receipts.size());
        state.PauseTiming();
        if (moved.receipts.size() != tree.files.size())
            state.SkipWithError("not every file went to the Trash");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    Trash::setMovesIntoHomeTrashDirectly(true);
}

void BM_ServiceTrash(benchmark::State &state)
{
    serviceTrash(state, true);
}

void BM_ServiceTrashThroughQt(benchmark::State &state)
{
    serviceTrash(state, false);
}

void BM_RenameAndInfoFile(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Tree tree(state.range(0));
        state.ResumeTiming();
        const QByteArray date = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8();
        for (const QString &path : tree.files) {
            const QString name = path.section(QLatin1Char('/'), -1);
            const QByteArray info = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(path, "/") +
                                    "\nDeletionDate=" + date + "\n";
            QFile infoFile(tree.trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
            if (!infoFile.open(QIODevice::WriteOnly | QIODevice::NewOnly) || infoFile.write(info) != info.size())
                state.SkipWithError("info file");
            infoFile.close();
            const QByteArray from = QFile::encodeName(path);
            const QByteArray to = QFile::encodeName(tree.trash + QStringLiteral("/files/") + name);
            if (::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0)
                state.SkipWithError("rename");
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void thousandsOfFiles(benchmark::internal::Benchmark *run)
{
    run->Apply(bench::wholeProcess)->Arg(1'000)->Arg(10'000)->Iterations(3)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ServiceTrash)->Apply(thousandsOfFiles);
BENCHMARK(BM_ServiceTrashThroughQt)->Apply(thousandsOfFiles);
// Delete with the originals to the Trash over every item of a window whose items are the tree's
// files: the moves, then the removal from the catalog with its undo step.
void BM_DeleteToTrashCommand(benchmark::State &state)
{
    const bench::FilePassOnPool pool(state.range(0) != 0);
    bench::FilePassTimes worst;
    for (auto _ : state) {
        state.PauseTiming();
        Tree tree(10'000);
        MainWindowControllers controllers;
        std::vector<BrowserItem> items;
        std::vector<std::size_t> indexes;
        for (const QString &path : tree.files) {
            BrowserItem item;
            item.id = Uuid::random();
            item.title = QFileInfo(path).fileName();
            item.fileURL = QUrl::fromLocalFile(path);
            item.originalStatus = BrowserItemOriginalStatus::available;
            indexes.push_back(items.size());
            items.push_back(std::move(item));
        }
        controllers.document().session()->setItems(std::move(items));
        EditContext &edit = controllers.edit().context();
        state.ResumeTiming();
        bench::countFilePass(state, worst, bench::timeFilePass(edit, [&] {
                                 ItemDeleteCommands::deleteCatalogItems(edit, indexes, true);
                             }));
        state.PauseTiming();
        if (!controllers.document().session()->items().empty())
            state.SkipWithError("not every item went");
        state.SetLabel(controllers.status().statusText().toStdString());
        state.ResumeTiming();
    }
}

BENCHMARK(BM_DeleteToTrashCommand)
    ->Apply(bench::wholeProcess)
    ->ArgName("pool")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameAndInfoFile)->Apply(thousandsOfFiles);

} // namespace

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
