// Folder sync's reconciliation of one catalog folder with the disk, without changing either: the
// scan that identifies every media file by the SHA-256 of its bytes (reusing a saved fingerprint
// whose size and time still match), the plan of what a sync would do, and the two conversions
// between items and saved fingerprints. Stateless; the scan blocks on the disk and runs on a
// background thread.
#pragma once

#include "items/BrowserItem.h"
#include "items/ImportPathExclusion.h"
#include "originals/FolderSyncProgress.h"
#include "records/CatalogTime.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

// A saved byte identity of an original; dates compare exactly.
struct FolderSyncKnownFingerprint {
    QString sha256;
    std::int64_t size = 0;
    CatalogTime modified = 0;
    friend bool operator==(const FolderSyncKnownFingerprint &, const FolderSyncKnownFingerprint &) = default;
};

// Keyed by standardized file URL.
using FolderSyncKnownFingerprints = QHash<QUrl, FolderSyncKnownFingerprint>;

struct FolderSyncScan {
    // Every identified media file: standardized file URL to its SHA-256.
    QHash<QUrl, QString> files;
    // Files this scan read; reused fingerprints do not count.
    std::int64_t hashedCount = 0;
    // For the identified files whose stamp had a size and a date: ready to be saved.
    FolderSyncKnownFingerprints fingerprints;
    // The scanned folder, then every subfolder entered, in the order met, each once.
    QStringList folderPaths;
    FolderSyncHashReasons hashReasons;
    // Entries that could not be identified reliably (a read error or a change during the scan).
    QSet<QUrl> unstablePaths;
    // Subfolders that could not be read, and places the walk could not list, in the order met.
    std::vector<QUrl> unreadableFolders;
    // Media files and folders whose names are not valid UTF-8, which no record can name and the
    // sync leaves alone: their paths with the name escaped as the log quotes names (an invalid
    // byte as \xNN), in the order met.
    QStringList unreadableNames;
    friend bool operator==(const FolderSyncScan &, const FolderSyncScan &) = default;
};

// What a sync would do; item identifiers are BrowserItem ids, URLs are the scan's.
struct FolderSyncPlan {
    // New media files to import, by path.
    std::vector<QUrl> additions;
    // Not at the recorded place and not moved; the ambiguous records are among them.
    std::unordered_set<Uuid> missing;
    // At the recorded place while recorded as not available.
    std::unordered_set<Uuid> restored;
    // Moved: the one new file with the same bytes.
    std::unordered_map<Uuid, QUrl> moves;
    // At the recorded place with other bytes, or, without a saved hash, a moved modification time.
    std::unordered_set<Uuid> changed;
    // Missing records that one or more new files fit without a proved move.
    std::unordered_set<Uuid> ambiguous;
    // The new files that fit each ambiguous record, by path.
    std::unordered_map<Uuid, std::vector<QUrl>> ambiguityCandidates;
    // At the recorded place without a saved hash: the hash to save.
    std::unordered_map<Uuid, QString> baselines;
    friend bool operator==(const FolderSyncPlan &, const FolderSyncPlan &) = default;
};

namespace FolderSyncReconciler {

// What the file system says of an entry now: a rewrite in place shows in size or date, a
// replacement in the identifier (device and inode).
struct Stamp {
    std::optional<std::int64_t> size;
    std::optional<CatalogTime> modified;
    // The file-system (device) number and the file (inode) number; kept as numbers, since a scan
    // compares a stamp of every file twice and only equality matters.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const Stamp &, const Stamp &) = default;

    // "device:inode".
    QString identifier() const { return QString::number(device) + u':' + QString::number(inode); }
};

class ScanError : public std::exception {
public:
    enum class Case { unavailable, incomplete, changedDuringScan, filesChangedDuringReview };

    static ScanError unavailable(const QUrl &url) { return ScanError(Case::unavailable, url); }
    static ScanError incomplete(const QUrl &url) { return ScanError(Case::incomplete, url); }
    static ScanError changedDuringScan(const QUrl &url) { return ScanError(Case::changedDuringScan, url); }
    static ScanError filesChangedDuringReview(std::int64_t proposal, std::int64_t validation);

    Case errorCase() const { return case_; }
    const QUrl &url() const { return url_; }
    std::int64_t proposal() const { return proposal_; }
    std::int64_t validation() const { return validation_; }
    // The text of the error in the log: "unavailable path=/Photos" and the like.
    const QString &description() const { return description_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    ScanError(Case errorCase, QUrl url, std::int64_t proposal = 0, std::int64_t validation = 0);

    Case case_;
    QUrl url_;
    std::int64_t proposal_;
    std::int64_t validation_;
    QString description_;
    QByteArray utf8_;
};

// An entry whose values or bytes could not be read.
class FileSystemError : public std::exception {
public:
    explicit FileSystemError(const QString &text) : utf8_(text.toUtf8()) {}
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QByteArray utf8_;
};

// The progress a scan reports: the first scan's, with the folder's name, or the revalidation's.
struct ProgressKind {
    bool validating = false;
    QString folderName;
    static ProgressKind scanning(QString folderName) { return {false, std::move(folderName)}; }
    static ProgressKind validation() { return {true, {}}; }
};

struct ScanArguments {
    QUrl folder;
    FolderSyncKnownFingerprints knownFingerprints;
    // Standardized file URLs the catalog's items point at; a hashed file among them counts as
    // changed or without baseline, any other as new.
    QSet<QUrl> recordedURLs;
    ImportPathExclusion exclusion{std::nullopt};
    // On, a problem with one entry sets it aside; off, it ends the scan.
    bool tolerant = true;
    // None reports nothing.
    FolderSyncProgressReporter *reporter = nullptr;
    ProgressKind progressKind;
    std::stop_token stop;
    // Runs before each chunk of a hashed file is added (before the stop test): for tests that
    // change the disk at that moment.
    std::function<void(const QUrl &hashedFile)> beforeChunk;
};

// Throws ScanError, CancellationError once stopped, or FileSystemError for the folder's own values.
FolderSyncScan scan(const ScanArguments &arguments);
// Speed switch, on by default: off, a scan finds the saved fingerprint of every listed file by the
// URL made of its path, as it does those the index by spelling leaves out. Process-wide; for
// benchmarks.
void setFindsSavedFingerprintsBySpelling(bool on);
// The entry itself (a link is the link); throws FileSystemError when it cannot be examined.
Stamp stamp(const QUrl &url);
// The saved fingerprints of items addressed by absolute path, by standardized URL; a URL two
// items give different fingerprints has none.
FolderSyncKnownFingerprints knownFingerprints(const std::vector<BrowserItem> &items);
// The item with the fingerprint written in; unchanged without one.
BrowserItem applyingFingerprint(BrowserItem item,
                                const std::optional<FolderSyncKnownFingerprint> &fingerprint);

// givenItems: the catalog items in the synced folder; savedHashes: item id to its saved SHA-256
// over the whole catalog. Reads only the modification date of records at their place without a
// saved hash; never fails.
FolderSyncPlan plan(const FolderSyncScan &scan, const std::vector<BrowserItem> &givenItems,
                    const std::unordered_map<Uuid, QString> &savedHashes);
// The same items in the same order with the plan's effects written in.
std::vector<BrowserItem> applyPlan(const FolderSyncPlan &plan, std::vector<BrowserItem> items,
                                   const FolderSyncKnownFingerprints &fingerprints);
// The synced folder, the scanned folders and the folders of the items, each once, first place kept.
QStringList foldersToAdd(const FolderSyncScan &scan, const QString &folderPath,
                         const std::vector<BrowserItem> &items);

} // namespace FolderSyncReconciler

} // namespace pondlark
