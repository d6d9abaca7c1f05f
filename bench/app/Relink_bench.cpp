// Relinking offline originals over a generated tree (files in folders of a hundred, warm cache):
// the tree index build, matching entries of every rule, and the missing-originals search, each
// against a bare readdir + fstatat walk of the same tree in the same program; and picture
// fingerprints against a plain QImageReader scaled decode of the same JPEGs. The index and the
// matching run on the cores: every row takes wall time and the whole process's CPU.
#include "../WholeProcessTime.h"
#include "QtBenchmarkMain.h"

#include "items/ImportPathExclusion.h"
#include "originals/AdaptiveRelinkLearning.h"
#include "originals/OfflineOriginalRelinkMatcher.h"
#include "originals/OriginalRelinkResolver.h"
#include "originals/RelinkFileTreeIndex.h"
#include "originals/RelinkThumbnailFingerprint.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace pondlark;

// Times the relink engine on generated files next to plain system-call and decoder baselines.
// treeOf and pictures make their files on first use and keep them until the program ends, so rows
// of the same size share one tree, and making it stays outside the timed loops. The walk, index,
// matching and search rows work on such a tree. entriesOf derives its recorded paths from the
// numbering treeOf uses, so the folder and file name patterns of the two must change together.
constexpr int filesPerFolder = 100;

// The temporary directory owns the files on disk, so a tree must live as long as paths into it are
// used.
struct Tree {
    QTemporaryDir directory;
    int files = 0;
    QString root() const { return directory.filePath(QStringLiteral("root")); }
};

// File number n lies in Roll n / 100, and fifty rolls share a year: file 12345 becomes root/Year
// 2/Roll 123/IMG_12345.JPG.
const Tree &treeOf(int files)
{
    // The library may call a benchmark function several times while it settles the iteration
    // count; the static map keeps those calls from making the tree again.
    static std::map<int, std::unique_ptr<Tree>> trees;
    auto &tree = trees[files];
    if (tree)
        return *tree;
    tree = std::make_unique<Tree>();
    tree->files = files;
    for (int folder = 0; folder * filesPerFolder < files; ++folder) {
        const QString path = tree->root() + QStringLiteral("/Year %1/Roll %2").arg(folder / 50).arg(folder);
        const QByteArray encoded = QFile::encodeName(path);
        std::filesystem::create_directories(encoded.constData());
        // The second condition ends a last folder that is not full: 250 files give two folders of
        // 100 and one of 50.
        for (int file = 0; file < filesPerFolder && folder * filesPerFolder + file < files; ++file) {
            const QByteArray name = encoded + "/IMG_" + QByteArray::number(folder * filesPerFolder + file) + ".JPG";
            // The files stay empty, as the rows on the tree work from names and paths. Closing at
            // once keeps the number of open descriptors flat.
            const int descriptor = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
            if (descriptor >= 0)
                ::close(descriptor);
        }
    }
    return *tree;
}

// readdir and fstatat of every entry, links not followed, hidden entries passed by.
std::size_t bareWalk(int folder)
{
    // From here the stream owns the descriptor, and closedir closes both, so a caller must pass a
    // fresh descriptor and not use it again.
    DIR *listing = ::fdopendir(folder);
    if (!listing)
        return 0;
    std::size_t count = 0;
    while (const dirent *entry = ::readdir(listing)) {
        // This also drops "." and "..", without which the recursion would walk the same folder
        // again and climb out of the tree.
        if (entry->d_name[0] == '.')
            continue;
        struct stat status {};
        // Looking names up relative to the open folder spares building and resolving a full path
        // for each entry.
        if (::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            const int child = ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (child >= 0)
                count += bareWalk(child);
        } else if (S_ISREG(status.st_mode)) {
            ++count;
        }
    }
    ::closedir(listing);
    return count;
}

std::int64_t residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm is the resident set in pages: 5,000 pages of 4,096 bytes give
    // 20,480,000. Text without a second field gives 0.
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

void BM_BareWalk(benchmark::State &state)
{
    const Tree &tree = treeOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Opened anew in each iteration, because bareWalk uses the descriptor up.
        const int root = ::open(QFile::encodeName(tree.root()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        benchmark::DoNotOptimize(bareWalk(root));
    }
    state.SetItemsProcessed(state.iterations() * tree.files);
}

// The index lives for one iteration, so its destruction is timed along with its build, and so are
// the two reads of the resident size.
void BM_IndexBuild(benchmark::State &state)
{
    const Tree &tree = treeOf(static_cast<int>(state.range(0)));
    const ImportPathExclusion exclusion(std::nullopt);
    std::int64_t grown = 0;
    for (auto _ : state) {
        const std::int64_t before = residentBytes();
        const RelinkFileTreeIndex index(QUrl::fromLocalFile(tree.root()), exclusion);
        // The largest growth is kept: memory freed by an earlier index may stay with the process
        // and be used again, so later iterations can show little growth or none.
        grown = std::max(grown, residentBytes() - before);
        benchmark::DoNotOptimize(index.fileCount());
    }
    state.counters["indexMiB"] = double(grown) / (1024 * 1024);
    state.SetItemsProcessed(state.iterations() * tree.files);
}

// Found by folder suffix, by name elsewhere (ranked), by a truncated name, and
// not at all, a quarter each or one kind alone; every entry's recorded path is missing, so rules 1 and 2 probe and fail.
// rule: 0 to 3 for one kind alone, 4 for all four in turn.
std::vector<RelinkCatalogEntry> entriesOf(int count, int files, int rule)
{
    std::vector<RelinkCatalogEntry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        // 7919 is prime and shares no factor with 20,000 or 200,000, so the entries jump about the
        // tree and no file repeats before i reaches files. 100,000 entries name 100,000 different
        // files of the large tree, and each file of the small one five times. The product stays
        // within int up to i = 271,181.
        const int file = (i * 7919) % files;
        const int folder = file / filesPerFolder;
        RelinkCatalogEntry entry;
        entry.id = Uuid::random();
        // With rule 4 the kinds alternate by position: entry 0 is a suffix match, 1 a name match,
        // 2 a truncated name, 3 unmatched, and 4 a suffix match again.
        switch (rule < 4 ? rule : i % 4) {
        case 0:
            // Entry 1 is file 7919, folder 79: "Year 1/Roll 79/IMG_7919.JPG" under the old volume,
            // the same ending as the file has under the tree's root.
            entry.recordedPath = QStringLiteral("/Volumes/Old/Year %1/Roll %2/IMG_%3.JPG").arg(folder / 50).arg(folder).arg(file);
            break;
        case 1:
            // The neighbouring roll number and the other extension keep the folder suffix from
            // matching: file 7919 lies in Roll 79 but is recorded in Roll 80 as IMG_7919.jpeg.
            entry.recordedPath = QStringLiteral("/Volumes/Old/Elsewhere/Roll %1/IMG_%2.jpeg").arg(folder + 1).arg(file);
            break;
        case 2:
            entry.recordedPath = QStringLiteral("/Volumes/Old/x/IMG_%1#A1B2.JPG").arg(file);
            break;
        default:
            // Numbered by entry and not by file, with an extension the tree does not hold, so no
            // file has this name.
            entry.recordedPath = QStringLiteral("/Volumes/Old/x/missing %1.png").arg(i);
            break;
        }
        entry.recordedAbsolutePaths = {entry.recordedPath};
        entry.volumeName = QStringLiteral("Old");
        entries.push_back(std::move(entry));
    }
    return entries;
}

void BM_MatchEntries(benchmark::State &state)
{
    const Tree &tree = treeOf(static_cast<int>(state.range(0)));
    // Index, entries and matcher are made once before the loop, so the row times matching alone.
    // The index is declared before the matcher and so outlives it.
    const RelinkFileTreeIndex index(QUrl::fromLocalFile(tree.root()), ImportPathExclusion(std::nullopt));
    const std::vector<RelinkCatalogEntry> entries = entriesOf(100'000, tree.files, int(state.range(1)));
    const OfflineOriginalRelinkMatcher matcher(index, nullptr, MountedVolumes::current());
    for (auto _ : state)
        benchmark::DoNotOptimize(RelinkPlan::matchEntries(entries, matcher).size());
    // The rate here is entries per second, not files as in the walk and index rows.
    state.SetItemsProcessed(state.iterations() * std::int64_t(entries.size()));
}

// The same on the calling thread alone: what matching on all cores gains.
void BM_MatchEntriesOneCore(benchmark::State &state)
{
    RelinkPlan::setMatchesOnAllCores(false);
    BM_MatchEntries(state);
    // The setting outlasts this function, so it is put back for the benchmarks that run
    // afterwards.
    RelinkPlan::setMatchesOnAllCores(true);
}

void BM_ResolverSearch(benchmark::State &state)
{
    const Tree &tree = treeOf(static_cast<int>(state.range(0)));
    QSet<QString> names;
    // A thousand different names in lower case, while the tree holds IMG_7919.JPG and the like: a
    // file name has to be folded to lower case before it can match.
    for (int i = 0; i < 1000; ++i)
        names.insert(QStringLiteral("img_%1.jpg").arg((i * 7919) % tree.files));
    for (auto _ : state)
        benchmark::DoNotOptimize(OriginalRelinkResolver::search(QUrl::fromLocalFile(tree.root()), names).size());
    // Counted in files of the tree, not names sought, so that the rate compares with the bare
    // walk.
    state.SetItemsProcessed(state.iterations() * tree.files);
}

const std::vector<QString> &pictures()
{
    // Static, so the JPEGs stay on disk for both picture rows and their repeated calls.
    static QTemporaryDir directory;
    static std::vector<QString> paths;
    if (!paths.empty())
        return paths;
    for (int i = 0; i < 200; ++i) {
        QImage image(1600, 1200, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i % 360, 160, 200));
        // A coloured line on every fortieth row, thirty in all, shifted by the picture's number,
        // so that the pictures are neither flat nor alike.
        for (int y = 0; y < image.height(); y += 40)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x + i) % 256, y % 256, 128));
        const QString path = directory.filePath(QStringLiteral("p%1.jpg").arg(i));
        image.save(path, "JPEG", 85);
        paths.push_back(path);
    }
    return paths;
}

void BM_Fingerprints(benchmark::State &state)
{
    const std::vector<QString> &paths = pictures();
    for (auto _ : state) {
        for (const QString &path : paths)
            benchmark::DoNotOptimize(RelinkThumbnailFingerprint::fromFile(path));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(paths.size()));
}

void BM_PlainScaledDecode(benchmark::State &state)
{
    const std::vector<QString> &paths = pictures();
    for (auto _ : state) {
        for (const QString &path : paths) {
            QImageReader reader(path);
            // The size has to be set before read() for the decoder to make use of it. Keeping the
            // aspect ratio turns 1600 x 1200 into 64 x 48.
            reader.setScaledSize(reader.size().scaled(64, 64, Qt::KeepAspectRatio));
            benchmark::DoNotOptimize(reader.read());
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(paths.size()));
}

BENCHMARK(BM_BareWalk)->Apply(bench::wholeProcess)->Arg(20'000)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexBuild)
    ->Apply(bench::wholeProcess)
    ->Arg(20'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond);
// The second argument: 0 suffix, 1 same name, 2 truncated name, 3 unmatched, 4 all in turn.
BENCHMARK(BM_MatchEntries)
    ->Apply(bench::wholeProcess)
    ->ArgsProduct({{20'000, 200'000}, {4}})
    ->Args({200'000, 0})
    ->Args({200'000, 1})
    ->Args({200'000, 2})
    ->Args({200'000, 3})
    ->Unit(benchmark::kMillisecond);
// One row only, with the same arguments as the 200,000 file, all-kinds row of BM_MatchEntries,
// which is the one to compare it with.
BENCHMARK(BM_MatchEntriesOneCore)
    ->Apply(bench::wholeProcess)
    ->Args({200'000, 4})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolverSearch)
    ->Apply(bench::wholeProcess)
    ->Arg(20'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fingerprints)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScaledDecode)->Apply(bench::wholeProcess)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return pondlark::bench::runQtBenchmarks<QGuiApplication>(argc, argv);
}
