// The scan walks the folder with the one directory walker (hidden entries skipped, links never
// followed) and opens each listed file from the walk's open folder, so that what it hashes is the
// entry it listed. It reads no further than the size a file had when opened; a file still being
// written is caught by the stamp taken after hashing, not read without end. Every lookup between
// the disk and the catalog compares paths in NFC, so a name stored decomposed still matches;
// results keep the disk's spelling.
#include "originals/FolderSyncReconciler.h"

#include "diagnostics/ApplicationLog.h"
#include "items/FolderPaths.h"
#include "items/ImportableFileExtensions.h"
#include "items/ItemSlices.h"
#include "items/PositionTable.h"
#include "originals/FilesystemDateValues.h"
#include "originals/OriginalFingerprinting.h"
#include "platform/CancellationError.h"
#include "platform/DirectoryWalker.h"
#include "platform/FileValues.h"
#include "platform/SHA256.h"
#include "platform/SecurityScopedBookmark.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <span>
#include <utility>

namespace pondlark::FolderSyncReconciler {

namespace {

constexpr std::size_t chunkBytes = 1 << 20;

void throwIfStopped(const std::stop_token &stop)
{
    if (stop.stop_requested())
        throw CancellationError();
}

Stamp stampOf(const FileEntryValues &values)
{
    return Stamp{values.values.sizeBytes, values.values.modifiedAt, values.device, values.inode};
}

Stamp requiredStamp(const std::optional<FileEntryValues> &values, const QString &path)
{
    if (!values)
        throw FileSystemError(QStringLiteral("The values of ") + path + QStringLiteral(" cannot be read."));
    return stampOf(*values);
}

// Readable and listable, as a walk needs a folder to be.
bool isReadableFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isReadable() && info.isExecutable();
}

// Whether the last component's extension is one an import takes. A short ASCII extension, as
// nearly every media file has, is lowered in place and looked up without a text of its own.
bool hasImportableExtension(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    const QStringView extension =
        dot < 0 || path.indexOf(u'/', dot) >= 0 ? QStringView() : QStringView(path).sliced(dot + 1);
    std::array<char16_t, 16> lowered{};
    if (extension.size() > qsizetype(lowered.size()) ||
        std::ranges::any_of(extension, [](QChar character) { return character.unicode() >= 0x80; }))
        return importableFileExtensions().contains(extension.toString().toLower());
    std::ranges::transform(extension, lowered.begin(), [](QChar character) {
        const char16_t code = character.unicode();
        return code >= u'A' && code <= u'Z' ? char16_t(code + (u'a' - u'A')) : code;
    });
    return importableFileExtensions().contains(
        QString::fromRawData(reinterpret_cast<const QChar *>(lowered.data()), extension.size()));
}

// The same for an entry's name as the walk spells it (valid UTF-8).
bool hasImportableExtension(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    std::array<char16_t, 16> lowered{};
    if (extension.size() > lowered.size() ||
        std::ranges::any_of(extension, [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }))
        return hasImportableExtension(QString::fromUtf8(name.data(), qsizetype(name.size())));
    std::ranges::transform(extension, lowered.begin(), [](char byte) {
        return byte >= 'A' && byte <= 'Z' ? char16_t(byte + ('a' - 'A')) : char16_t(byte);
    });
    return importableFileExtensions().contains(
        QString::fromRawData(reinterpret_cast<const QChar *>(lowered.data()), qsizetype(extension.size())));
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// Every code point below U+0300 is NFC and combines with nothing before it.
bool mayNeedNormalizing(const QString &path)
{
    return std::any_of(path.cbegin(), path.cend(),
                       [](QChar character) { return character.unicode() >= 0x300; });
}

QString keyOf(const QUrl &url)
{
    return identityPath(url.toLocalFile());
}

// The path of an entry whose name is not valid UTF-8, for the user to find it: its folder (text,
// as a folder of such a name is never entered) and the name's valid runs escaped as the log
// escapes a path, and each byte that starts no valid sequence as \xNN.
QString undecodableNamePath(const DirectoryWalker::Entry &entry)
{
    const std::string_view path = entry.path();
    const std::string_view name = entry.name();
    QString text = escapedLogValue(QFile::decodeName(QByteArray(path.data(), qsizetype(path.size() - name.size()))));
    QByteArray run;
    for (std::size_t at = 0; at < name.size();) {
        std::size_t length = 1;
        while (length <= 4 && at + length <= name.size() &&
               !QByteArrayView(name.data() + at, qsizetype(length)).isValidUtf8())
            ++length;
        if (length <= 4 && at + length <= name.size()) {
            run.append(name.data() + at, qsizetype(length));
        } else {
            text += escapedLogValue(QString::fromUtf8(std::exchange(run, {}))) + QStringLiteral("\\x") +
                    QStringLiteral("%1").arg(static_cast<std::uint8_t>(name[at]), 2, 16, QLatin1Char('0'));
            length = 1;
        }
        at += length;
    }
    return text + escapedLogValue(QString::fromUtf8(run));
}

bool pathOrder(const QUrl &a, const QUrl &b)
{
    return a.toLocalFile() < b.toLocalFile();
}

// The file's bytes up to its size when opened; none on a read error or when it ends early.
std::optional<SHA256Digest> hashOpenedFile(RegularFile &file, SHA256Context &context,
                                           std::vector<std::byte> &buffer,
                                           const std::function<void()> &beforeChunk)
{
    auto remaining = std::int64_t(file.size());
    return sha256OfChunks(
        context,
        [&]() -> SHA256Chunk {
            if (remaining <= 0)
                return std::span<const std::byte>();
            const auto wanted = std::size_t(std::min<std::int64_t>(remaining, std::int64_t(buffer.size())));
            const std::ptrdiff_t count = file.readNext(buffer.data(), wanted);
            if (count <= 0)
                return std::nullopt;
            remaining -= count;
            return std::span<const std::byte>(buffer.data(), std::size_t(count));
        },
        beforeChunk);
}

} // namespace

ScanError::ScanError(Case errorCase, QUrl url, std::int64_t proposal, std::int64_t validation)
    : case_(errorCase), url_(std::move(url)), proposal_(proposal), validation_(validation)
{
    switch (case_) {
    case Case::unavailable:
        description_ = QStringLiteral("unavailable path=") + url_.toLocalFile();
        break;
    case Case::incomplete:
        description_ = QStringLiteral("incomplete path=") + url_.toLocalFile();
        break;
    case Case::changedDuringScan:
        description_ = QStringLiteral("changedDuringScan path=") + url_.toLocalFile();
        break;
    case Case::filesChangedDuringReview:
        description_ = QStringLiteral("files changed during review: proposal=") + QString::number(proposal_) +
                       QStringLiteral(" validation=") + QString::number(validation_);
        break;
    }
    utf8_ = description_.toUtf8();
}

ScanError ScanError::filesChangedDuringReview(std::int64_t proposal, std::int64_t validation)
{
    return ScanError(Case::filesChangedDuringReview, {}, proposal, validation);
}

Stamp stamp(const QUrl &url)
{
    const QString path = url.toLocalFile();
    return requiredStamp(readFileEntryValues(path), path);
}

namespace {
std::atomic<bool> findsSavedFingerprintsBySpelling{true};
} // namespace

void setFindsSavedFingerprintsBySpelling(bool on)
{
    findsSavedFingerprintsBySpelling.store(on, std::memory_order_relaxed);
}

FolderSyncScan scan(const ScanArguments &arguments)
{
    const QString folderPath = standardizedPath(arguments.folder.toLocalFile());
    const QUrl folderURL = QUrl::fromLocalFile(folderPath);
    const SecurityScopedBookmark::ScopedAccess access(folderPath);
    throwIfStopped(arguments.stop);

    const std::optional<FileEntryValues> folderValues = readFileEntryValues(folderPath);
    if (!folderValues || folderValues->kind != FileKind::directory || !isReadableFolder(folderPath))
        throw ScanError::unavailable(folderURL);
    const Stamp folderStamp = stampOf(*folderValues);

    // The saved fingerprints by the bytes of their paths, as the walk spells them, so that a listed
    // file whose fingerprint still holds is identified without making its path's text or URL: a
    // key is taken only when it is the very URL its path makes, which the results then share.
    // Made on the cores; a path two keys share is left to the lookup by URL.
    struct KnownFile {
        QByteArray path;
        std::size_t hash = 0;
        const QUrl *url = nullptr;
        const FolderSyncKnownFingerprint *fingerprint = nullptr;
        bool taken = false;
        bool shared = false;
        bool accented = false;
    };
    std::vector<KnownFile> knownFiles;
    knownFiles.reserve(std::size_t(arguments.knownFingerprints.size()));
    for (auto entry = arguments.knownFingerprints.cbegin(); entry != arguments.knownFingerprints.cend(); ++entry) {
        KnownFile &known = knownFiles.emplace_back();
        known.url = &entry.key();
        known.fingerprint = &entry.value();
    }
    const bool bySpelling = findsSavedFingerprintsBySpelling.load(std::memory_order_relaxed);
    forEachItemSlice(knownFiles.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t index = begin; index < end; ++index) {
            KnownFile &known = knownFiles[index];
            known.accented = mayNeedNormalizing(known.url->path());
            if (!bySpelling)
                continue;
            const QString path = known.url->toLocalFile();
            if (path.isEmpty() || QUrl::fromLocalFile(path) != *known.url)
                continue;
            known.path = QFile::encodeName(path);
            if (QFile::decodeName(known.path) != path)
                continue;
            known.hash = qHash(QByteArrayView(known.path));
            known.taken = true;
        }
    });
    // Lookups by URL go by the URL as listed; only paths with accents, which may be spelt composed
    // on one side and decomposed on the other, also need their NFC keys.
    QHash<QString, FolderSyncKnownFingerprint> accentedKnown;
    PositionTable knownByBytes(knownFiles.size());
    for (std::size_t index = 0; index < knownFiles.size(); ++index) {
        KnownFile &known = knownFiles[index];
        if (known.accented)
            accentedKnown.insert(keyOf(*known.url), *known.fingerprint);
        if (!known.taken)
            continue;
        const std::size_t in = knownByBytes.insert(known.hash, index, [&](std::size_t other) {
            return knownFiles[other].hash == known.hash && knownFiles[other].path == known.path;
        });
        if (in != index)
            knownFiles[in].shared = true;
    }
    const auto knownAtBytes = [&](std::string_view path) -> const KnownFile * {
        const QByteArrayView bytes(path.data(), qsizetype(path.size()));
        const std::size_t hash = qHash(bytes);
        const std::optional<std::size_t> found = knownByBytes.find(hash, [&](std::size_t position) {
            return knownFiles[position].hash == hash && knownFiles[position].path == bytes;
        });
        return found && !knownFiles[*found].shared ? &knownFiles[*found] : nullptr;
    };
    QSet<QString> accentedRecorded;
    for (const QUrl &url : arguments.recordedURLs) {
        if (mayNeedNormalizing(url.path()))
            accentedRecorded.insert(keyOf(url));
    }
    const auto knownFingerprint = [&](const QUrl &url,
                                      const QString &path) -> const FolderSyncKnownFingerprint * {
        if (const auto found = arguments.knownFingerprints.constFind(url);
            found != arguments.knownFingerprints.cend())
            return &*found;
        // A path without accents may still be the composed form of an accented key.
        if (accentedKnown.isEmpty())
            return nullptr;
        const auto found = accentedKnown.constFind(identityPath(path));
        return found == accentedKnown.cend() ? nullptr : &*found;
    };
    const auto isRecorded = [&](const QUrl &url, const QString &path) {
        return arguments.recordedURLs.contains(url) ||
               (!accentedRecorded.isEmpty() && accentedRecorded.contains(identityPath(path)));
    };

    FolderSyncScan result;
    result.files.reserve(arguments.knownFingerprints.size());
    result.fingerprints.reserve(arguments.knownFingerprints.size());
    result.folderPaths.append(folderPath);
    QSet<QString> listedFolders{folderPath};
    // In walk order, so that the final check stats them as the walk met them; an entry that
    // failed was never added.
    // The path as the walk spelt it, so that the check reads the same entry without encoding it
    // again.
    struct Stamped {
        std::string path;
        QUrl url;
        Stamp stamp;
        bool isFolder = false;
    };
    std::vector<Stamped> stamps;
    // A rescan lists about the files it has fingerprints of.
    stamps.reserve(knownFiles.size() + 1);
    stamps.push_back({QFile::encodeName(folderPath).toStdString(), folderURL, stampOf(*folderValues), true});
    QSet<QString> unreadableListed;
    const auto noteUnreadable = [&](const QString &path) {
        if (!unreadableListed.contains(path)) {
            unreadableListed.insert(path);
            result.unreadableFolders.push_back(QUrl::fromLocalFile(path));
        }
    };

    // Subfolders the exclusion names are never entered, and a media file's own name carries no
    // bundle extension, so a file is excluded exactly when the scanned folder is.
    const bool folderExcluded = arguments.exclusion.excludesPath(folderPath);
    SHA256Context context;
    std::vector<std::byte> buffer(chunkBytes);
    const auto report = [&] {
        if (!arguments.reporter)
            return;
        const auto found = std::int64_t(result.files.size());
        if (arguments.progressKind.validating)
            arguments.reporter->report({FolderSyncPhase::Validating{found, result.hashedCount}}, false);
        else
            arguments.reporter->report({FolderSyncPhase::Scanning{arguments.progressKind.folderName, found,
                                                                  result.hashedCount, result.hashReasons}},
                                       false);
    };

    // The files identified by their spelling, whose fingerprints go in once the walk is over:
    // when they are every saved one, as saved, the results share the saved ones whole.
    std::vector<std::pair<const KnownFile *, std::size_t>> reused;
    reused.reserve(knownFiles.size());
    bool exactlyAsSaved = true;

    using Visit = DirectoryWalker::Visit;
    const auto visit = [&](const DirectoryWalker::Entry &entry) -> Visit {
        throwIfStopped(arguments.stop);
        // A name that is not text cannot be named again by the catalog, as imports pass it by too;
        // the review still says which media and folders were left out.
        if (!isTextName(entry.name())) {
            const QString name = QFile::decodeName(QByteArray::fromStdString(std::string(entry.name())));
            if (entry.isDirectory() ||
                (entry.kind() == FileKind::regularFile && !folderExcluded &&
                 hasImportableExtension(name)))
                result.unreadableNames.append(undecodableNamePath(entry));
            return Visit::skip;
        }
        // A media file whose saved fingerprint still holds, found by its spelling.
        if (entry.kind() == FileKind::regularFile && !folderExcluded && hasImportableExtension(entry.name())) {
            if (const KnownFile *known = knownAtBytes(entry.path()); known && entry.values()) {
                const Stamp before = stampOf(*entry.values());
                if (before.size && before.modified && *before.size == known->fingerprint->size &&
                    datesAgree(*before.modified, known->fingerprint->modified)) {
                    result.files.insert(*known->url, known->fingerprint->sha256);
                    stamps.push_back({entry.path(), *known->url, before, false});
                    reused.push_back({known, stamps.size() - 1});
                    exactlyAsSaved = exactlyAsSaved && *before.size == known->fingerprint->size &&
                                     *before.modified == known->fingerprint->modified;
                    report();
                    return Visit::skip;
                }
            }
        }
        const QString path = QFile::decodeName(QByteArray::fromStdString(entry.path()));
        const QUrl url = QUrl::fromLocalFile(path);
        try {
            if (entry.isDirectory()) {
                // A folder that cannot be examined is set aside whole, like one that cannot be
                // read: the records under it are neither missing nor present.
                if (!entry.values() || !isReadableFolder(path)) {
                    if (!arguments.tolerant)
                        throw ScanError::incomplete(url);
                    noteUnreadable(path);
                    return Visit::skip;
                }
                if (arguments.exclusion.shouldSkipDirectory(url))
                    return Visit::skip;
                stamps.push_back({entry.path(), url, requiredStamp(entry.values(), path), true});
                if (!listedFolders.contains(path)) {
                    listedFolders.insert(path);
                    result.folderPaths.append(path);
                }
                return Visit::descend;
            }
            // Links and special files are neither folders nor regular files.
            if (entry.kind() != FileKind::regularFile)
                return Visit::skip;
            if (folderExcluded || !hasImportableExtension(path))
                return Visit::skip;

            const Stamp before = requiredStamp(entry.values(), path);
            QString hash;
            const FolderSyncKnownFingerprint *knownEntry = knownFingerprint(url, path);
            if (knownEntry && before.size && before.modified && *before.size == knownEntry->size &&
                datesAgree(*before.modified, knownEntry->modified)) {
                hash = knownEntry->sha256;
            } else {
                if (!isRecorded(url, path))
                    ++result.hashReasons.newFile;
                else if (knownEntry)
                    ++result.hashReasons.changed;
                else
                    ++result.hashReasons.noBaseline;
                std::optional<RegularFile> file = entry.openRegularFile();
                if (!file)
                    throw FileSystemError(path + QStringLiteral(" cannot be opened as the file listed."));
                file->adviseSequentialRead();
                const std::optional<SHA256Digest> digest = hashOpenedFile(*file, context, buffer, [&] {
                    if (arguments.beforeChunk)
                        arguments.beforeChunk(url);
                    throwIfStopped(arguments.stop);
                });
                if (!digest)
                    throw FileSystemError(path + QStringLiteral(" cannot be read."));
                if (requiredStamp(entry.later().values(), path) != before)
                    throw ScanError::changedDuringScan(url);
                hash = sha256HexString(*digest);
                ++result.hashedCount;
            }
            result.files.insert(url, hash);
            if (before.size && before.modified)
                result.fingerprints.insert(url, {hash, *before.size, *before.modified});
            stamps.push_back({entry.path(), url, before, false});
            report();
        } catch (const CancellationError &) {
            throw;
        } catch (...) {
            if (!arguments.tolerant)
                throw;
            result.unstablePaths.insert(url);
            result.files.remove(url);
            result.fingerprints.remove(url);
        }
        return Visit::skip;
    };
    const DirectoryWalker::Result walked =
        DirectoryWalker::walk(QFile::encodeName(folderPath).toStdString(), visit);
    for (const std::string &unreadable : walked.unreadableFolders) {
        const QString path = QFile::decodeName(QByteArray::fromStdString(unreadable));
        if (path == folderPath)
            throw ScanError::unavailable(folderURL);
        if (!arguments.tolerant)
            throw ScanError::incomplete(folderURL);
        noteUnreadable(path);
    }

    // Another folder put at the same path since the start makes the whole scan meaningless; it
    // is told as such before the entries under it are found gone.
    const auto throwIfFolderReplaced = [&] {
        const std::optional<FileEntryValues> now = readFileEntryValues(folderPath);
        if (!now || now->kind != FileKind::directory || now->device != folderStamp.device ||
            now->inode != folderStamp.inode)
            throw ScanError::unavailable(folderURL);
    };
    if (exactlyAsSaved && result.fingerprints.isEmpty() &&
        reused.size() == std::size_t(arguments.knownFingerprints.size())) {
        result.fingerprints = arguments.knownFingerprints;
    } else {
        for (const auto &[known, at] : reused) {
            const Stamp &before = stamps[at].stamp;
            result.fingerprints.insert(*known->url, {known->fingerprint->sha256, *before.size, *before.modified});
        }
    }
    throwIfFolderReplaced();
    // Whatever changed after it was identified is set aside too. The entries are read again on
    // the cores, the whole walk over, then judged in walk order, so that a failure or change is
    // told for the first entry it holds for.
    std::vector<std::optional<FileEntryValues>> now(stamps.size());
    forEachItemSlice(stamps.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t index = begin; index < end && !arguments.stop.stop_requested(); ++index) {
            if (!arguments.tolerant || !stamps[index].isFolder)
                now[index] = readFileEntryValues(stamps[index].path);
        }
    });
    for (std::size_t index = 0; index < stamps.size(); ++index) {
        throwIfStopped(arguments.stop);
        const auto &[path, url, stored, isFolder] = stamps[index];
        if (arguments.tolerant) {
            if (isFolder)
                continue;
            if (!now[index] || stampOf(*now[index]) != stored) {
                result.unstablePaths.insert(url);
                result.files.remove(url);
                result.fingerprints.remove(url);
            }
        } else if (requiredStamp(now[index], url.toLocalFile()) != stored) {
            throw ScanError::changedDuringScan(url);
        }
    }
    throwIfFolderReplaced();
    throwIfStopped(arguments.stop);
    return result;
}

FolderSyncKnownFingerprints knownFingerprints(const std::vector<BrowserItem> &items)
{
    FolderSyncKnownFingerprints known;
    QSet<QUrl> conflicting;
    for (const BrowserItem &item : items) {
        if (item.originalRelativePath || !item.fileURL || !item.originalContentSHA256 || !item.metadata ||
            !item.metadata->fileSizeBytes || !item.filesystemModifiedAt)
            continue;
        const QUrl url = standardizedFileURL(*item.fileURL);
        const FolderSyncKnownFingerprint fingerprint{
            *item.originalContentSHA256, *item.metadata->fileSizeBytes, *item.filesystemModifiedAt};
        const auto existing = known.constFind(url);
        if (existing != known.cend() && *existing != fingerprint)
            conflicting.insert(url);
        known.insert(url, fingerprint);
    }
    // Two items that disagree on a file vouch for neither fingerprint: it is read again.
    for (const QUrl &url : conflicting)
        known.remove(url);
    return known;
}

BrowserItem applyingFingerprint(BrowserItem item,
                                const std::optional<FolderSyncKnownFingerprint> &fingerprint)
{
    if (!fingerprint)
        return item;
    item.originalContentSHA256 = fingerprint->sha256;
    item.filesystemModifiedAt = fingerprint->modified;
    BrowserItemMetadata metadata;
    if (item.metadata) {
        metadata = *item.metadata;
    } else {
        if (item.fileURL)
            metadata.sourcePath = item.fileURL->toLocalFile();
        metadata.loadedAt = catalogNow();
    }
    metadata.fileSizeBytes = fingerprint->size;
    item.metadata = std::move(metadata);
    return item;
}

FolderSyncPlan plan(const FolderSyncScan &scan, const std::vector<BrowserItem> &givenItems,
                    const std::unordered_map<Uuid, QString> &savedHashes)
{
    FolderSyncPlan result;

    // The scan's files by their NFC key.
    QHash<QString, QUrl> foundURLs;
    foundURLs.reserve(scan.files.size());
    for (auto file = scan.files.cbegin(); file != scan.files.cend(); ++file)
        foundURLs.insert(keyOf(file.key()), file.key());
    QSet<QString> givenKeys;
    for (const BrowserItem &item : givenItems) {
        if (item.fileURL)
            givenKeys.insert(keyOf(*item.fileURL));
    }
    std::vector<QUrl> newFiles;
    for (auto file = foundURLs.cbegin(); file != foundURLs.cend(); ++file) {
        if (!givenKeys.contains(file.key()))
            newFiles.push_back(file.value());
    }

    std::vector<const BrowserItem *> candidates;
    for (const BrowserItem &item : givenItems) {
        if (!item.originalRelativePath && item.fileURL &&
            hasImportableExtension(item.fileURL->toLocalFile()))
            candidates.push_back(&item);
    }

    QStringList unreadablePrefixes;
    for (const QUrl &folder : scan.unreadableFolders) {
        QString prefix = keyOf(folder);
        if (!prefix.endsWith(u'/'))
            prefix += u'/';
        unreadablePrefixes.append(prefix);
    }
    QSet<QString> unstableKeys;
    for (const QUrl &url : scan.unstablePaths)
        unstableKeys.insert(keyOf(url));

    std::vector<const BrowserItem *> missingCandidates;
    for (const BrowserItem *record : candidates) {
        const QUrl recordURL = *record->fileURL;
        const QString key = keyOf(recordURL);
        const auto found = foundURLs.constFind(key);
        if (found == foundURLs.cend()) {
            const bool unvouched = unstableKeys.contains(key) ||
                                   std::any_of(unreadablePrefixes.cbegin(), unreadablePrefixes.cend(),
                                               [&](const QString &prefix) { return key.startsWith(prefix); });
            if (!unvouched)
                missingCandidates.push_back(record);
            continue;
        }
        const QString foundHash = scan.files.value(*found);
        if (const auto saved = savedHashes.find(record->id); saved != savedHashes.end()) {
            if (saved->second != foundHash)
                result.changed.insert(record->id);
        } else if (!record->filesystemModifiedAt) {
            result.baselines.insert_or_assign(record->id, foundHash);
        } else {
            const std::optional<CatalogTime> modified = readFilesystemDateValues(*found).modifiedAt;
            if (modified && !datesAgree(*modified, *record->filesystemModifiedAt))
                result.changed.insert(record->id);
            else
                result.baselines.insert_or_assign(record->id, foundHash);
        }
        if (record->originalStatus != BrowserItemOriginalStatus::available)
            result.restored.insert(record->id);
    }

    QHash<QString, std::vector<QUrl>> newByHash;
    QHash<QString, std::vector<QUrl>> newByName;
    for (const QUrl &url : newFiles) {
        newByHash[scan.files.value(url)].push_back(url);
        newByName[identityPath(lastComponent(url.toLocalFile()))].push_back(url);
    }
    QHash<QString, std::int64_t> savedCounts;
    for (const auto &[id, hash] : savedHashes)
        ++savedCounts[hash];
    QHash<QString, std::int64_t> foundCounts;
    for (const QString &hash : scan.files)
        ++foundCounts[hash];

    QSet<QString> claimed;
    QSet<QString> heldHashes;
    QSet<QString> heldNames;
    const auto sortedByPath = [](std::vector<QUrl> urls) {
        std::sort(urls.begin(), urls.end(), pathOrder);
        return urls;
    };
    for (const BrowserItem *record : missingCandidates) {
        result.missing.insert(record->id);
        if (const auto saved = savedHashes.find(record->id); saved != savedHashes.end()) {
            const auto fits = newByHash.constFind(saved->second);
            if (fits == newByHash.cend() || fits->empty())
                continue;
            if (fits->size() == 1 && savedCounts.value(saved->second) == 1 &&
                foundCounts.value(saved->second) == 1) {
                result.moves.insert_or_assign(record->id, fits->front());
                result.missing.erase(record->id);
                claimed.insert(keyOf(fits->front()));
                continue;
            }
            result.ambiguous.insert(record->id);
            result.ambiguityCandidates.insert_or_assign(record->id, sortedByPath(*fits));
            heldHashes.insert(saved->second);
        } else {
            // A name alone never moves a record; it only asks the user.
            const QString name = identityPath(lastComponent(record->fileURL->toLocalFile()));
            const auto fits = newByName.constFind(name);
            if (fits == newByName.cend() || fits->empty())
                continue;
            result.ambiguous.insert(record->id);
            result.ambiguityCandidates.insert_or_assign(record->id, sortedByPath(*fits));
            heldNames.insert(name);
        }
    }

    for (const QUrl &url : newFiles) {
        if (claimed.contains(keyOf(url)) || heldHashes.contains(scan.files.value(url)) ||
            heldNames.contains(identityPath(lastComponent(url.toLocalFile()))))
            continue;
        result.additions.push_back(url);
    }
    std::sort(result.additions.begin(), result.additions.end(), pathOrder);
    return result;
}

std::vector<BrowserItem> applyPlan(const FolderSyncPlan &plan, std::vector<BrowserItem> items,
                                   const FolderSyncKnownFingerprints &fingerprints)
{
    QHash<QString, FolderSyncKnownFingerprint> fingerprintsByKey;
    for (auto entry = fingerprints.cbegin(); entry != fingerprints.cend(); ++entry)
        fingerprintsByKey.insert(keyOf(entry.key()), entry.value());
    for (BrowserItem &item : items) {
        if (item.originalRelativePath)
            continue;
        if (const auto baseline = plan.baselines.find(item.id); baseline != plan.baselines.end())
            item.originalContentSHA256 = baseline->second;
        if (const auto move = plan.moves.find(item.id); move != plan.moves.end()) {
            item.fileURL = move->second;
            item.subtitle = folderPathOfFile(move->second);
            item.originalStatus = BrowserItemOriginalStatus::available;
        } else if (plan.missing.contains(item.id)) {
            item.originalStatus = BrowserItemOriginalStatus::offline;
        } else if (plan.restored.contains(item.id)) {
            item.originalStatus = BrowserItemOriginalStatus::available;
        }
        if (!item.fileURL)
            continue;
        const auto fingerprint = fingerprintsByKey.constFind(keyOf(*item.fileURL));
        // A record whose saved hash is not the file's, such as a changed one, keeps its old fingerprint.
        if (fingerprint != fingerprintsByKey.cend() && item.originalContentSHA256 &&
            *item.originalContentSHA256 == fingerprint->sha256)
            item = applyingFingerprint(std::move(item), *fingerprint);
    }
    return items;
}

QStringList foldersToAdd(const FolderSyncScan &scan, const QString &folderPath,
                         const std::vector<BrowserItem> &items)
{
    QStringList folders;
    QSet<QString> listed;
    const auto add = [&](const QString &path) {
        if (!listed.contains(identityPath(path))) {
            listed.insert(identityPath(path));
            folders.append(path);
        }
    };
    add(folderPath);
    for (const QString &path : scan.folderPaths)
        add(path);
    for (const BrowserItem &item : items) {
        if (item.fileURL)
            add(folderPathOfFile(item.fileURL));
    }
    return folders;
}

} // namespace pondlark::FolderSyncReconciler
