// The folder scan walks names it did not choose: a tree made from the input, its names any bytes
// a name may hold, must be scanned without a fault; every identified file has a name that is
// text, and every name that is not comes back listed, escaped into whole text without controls.
// The tree is then scanned again with the first scan's fingerprints, as a sync's confirm does:
// nothing changed on the disk, so the rescan finds the same files without reading any it has a
// fingerprint of, finding them by their paths' bytes or by URL alike, with every fingerprint and
// with half of them; and the revalidation of a plan made from the first scan drops nothing.
#include "items/FolderPaths.h"
#include "items/ImportableFileExtensions.h"
#include "originals/FolderSyncReconciler.h"
#include "originals/FolderSyncRevalidation.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// One folder for every input, removed when the process ends.
struct ScratchFolder {
    ScratchFolder() : path(QDir::tempPath().toStdString() + "/pondlark-fuzz-scan-XXXXXX")
    {
        check(::mkdtemp(path.data()) != nullptr);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

const std::string &scratchRoot()
{
    static const ScratchFolder folder;
    return folder.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    const std::string root = scratchRoot();
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(root, ignored))
        std::filesystem::remove_all(entry.path(), ignored);

    // Records split at zero bytes: a kind byte, then the name. Kind bit 0 makes a folder, which
    // the records after it go into; bit 1 goes back to the top first. A "/" in a name is a "_".
    const QList<QByteArray> records = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    std::string parent = root;
    int made = 0;
    for (const QByteArray &record : records) {
        if (record.size() < 2 || made >= 48)
            continue;
        const auto kind = static_cast<std::uint8_t>(record[0]);
        std::string name = record.sliced(1, std::min<qsizetype>(record.size() - 1, 200)).toStdString();
        for (char &c : name)
            if (c == '/')
                c = '_';
        if (name == "." || name == "..")
            continue;
        if (kind & 2)
            parent = root;
        const std::string path = parent + '/' + name;
        if (kind & 1) {
            if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST)
                parent = path;
        } else {
            const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (descriptor >= 0) {
                (void)!::write(descriptor, name.data(), name.size());
                ::close(descriptor);
            }
        }
        ++made;
    }

    FolderSyncReconciler::ScanArguments arguments;
    arguments.folder = QUrl::fromLocalFile(QString::fromStdString(root));
    arguments.exclusion = ImportPathExclusion(std::nullopt);
    arguments.tolerant = true;
    FolderSyncScan scan;
    try {
        scan = FolderSyncReconciler::scan(arguments);
    } catch (const FolderSyncReconciler::ScanError &) {
        return 0;
    }
    for (auto file = scan.files.cbegin(); file != scan.files.cend(); ++file) {
        check(QFile::encodeName(file.key().toLocalFile()).isValidUtf8());
        // Keys are standardized already; the quick test of a clean path must agree with cleaning.
        check(standardizedPath(file.key()) == QDir::cleanPath(file.key().toLocalFile()));
    }
    // The scan takes a file by its extension in any case and no other: every visible file with a
    // text name in a folder it entered is among its files exactly when its extension is importable.
    const auto importable = [](const QString &path) {
        return importableFileExtensions().contains(QFileInfo(path).suffix().toLower());
    };
    for (const QString &folder : scan.folderPaths) {
        for (const auto &entry : std::filesystem::directory_iterator(QFile::encodeName(folder).toStdString(), ignored)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file(ignored) || entry.is_symlink(ignored) || name.starts_with('.') ||
                !QByteArray::fromStdString(name).isValidUtf8())
                continue;
            const QString path = QFile::decodeName(QByteArray::fromStdString(entry.path().string()));
            check(scan.files.contains(QUrl::fromLocalFile(path)) == importable(path));
        }
    }
    for (const QString &name : scan.unreadableNames) {
        check(name.isValidUtf16());
        check(name.startsWith(QString::fromStdString(root) + u'/'));
        for (const QChar c : name)
            check(c.unicode() >= 0x20 && c.unicode() != 0x7F);
    }

    // Every other file, in path order, is a record without a saved hash whose original was
    // offline: the plan restores it and takes its hash as baseline; the rest are additions.
    QList<QUrl> found = scan.files.keys();
    std::ranges::sort(found, [](const QUrl &a, const QUrl &b) { return a.toLocalFile() < b.toLocalFile(); });
    std::vector<BrowserItem> items;
    for (qsizetype index = 0; index < found.size(); index += 2) {
        BrowserItem item;
        Uuid::Bytes bytes{};
        bytes[0] = std::uint8_t(index);
        bytes[1] = std::uint8_t(index >> 8);
        item.id = Uuid(bytes);
        item.fileURL = found[index];
        item.originalStatus = BrowserItemOriginalStatus::offline;
        items.push_back(item);
    }
    const FolderSyncPlan plan = FolderSyncReconciler::plan(scan, items, {});

    arguments.knownFingerprints = scan.fingerprints;
    // Strict when the first scan met no problem, so that its final check of every entry runs too.
    arguments.tolerant = !scan.unstablePaths.isEmpty() || !scan.unreadableFolders.empty();
    for (const QUrl &url : found)
        arguments.recordedURLs.insert(url);
    FolderSyncScan fresh;
    try {
        fresh = FolderSyncReconciler::scan(arguments);
    } catch (const FolderSyncReconciler::ScanError &) {
        __builtin_trap();
    }
    check(fresh.files == scan.files);
    check(fresh.fingerprints == scan.fingerprints);
    check(fresh.unstablePaths == scan.unstablePaths);
    check(fresh.unreadableNames == scan.unreadableNames);
    check(fresh.hashedCount == std::int64_t(scan.files.size() - scan.fingerprints.size()));

    // Finding the saved fingerprints by the bytes of their paths gives the scan that finding each
    // file by its URL gives, with every fingerprint saved and with every other one left out.
    const auto byURL = [&] {
        FolderSyncReconciler::setFindsSavedFingerprintsBySpelling(false);
        FolderSyncScan scanned;
        try {
            scanned = FolderSyncReconciler::scan(arguments);
        } catch (const FolderSyncReconciler::ScanError &) {
            __builtin_trap();
        }
        FolderSyncReconciler::setFindsSavedFingerprintsBySpelling(true);
        return scanned;
    };
    check(byURL() == fresh);
    qsizetype kept = 0;
    for (auto print = arguments.knownFingerprints.begin(); print != arguments.knownFingerprints.end();)
        print = kept++ % 2 ? arguments.knownFingerprints.erase(print) : std::next(print);
    try {
        check(FolderSyncReconciler::scan(arguments) == byURL());
    } catch (const FolderSyncReconciler::ScanError &) {
        __builtin_trap();
    }

    const FolderSyncRevalidation revalidation = FolderSyncReconciler::revalidate(plan, {}, scan, fresh, items, items);
    check(revalidation.skipped.total() == 0);
    check(revalidation.plan == plan);
    return 0;
}
