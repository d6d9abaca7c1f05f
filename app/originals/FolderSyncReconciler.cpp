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
#include <deque>
#include <span>
#include <string>
#include <utility>

#include <fcntl.h>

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

// Appends the path's bytes when it is ASCII, whose bytes are its code units; false, with nothing
// appended, otherwise.
bool appendASCII(std::string &block, const QString &path)
{
    if (std::ranges::any_of(path, [](QChar character) { return character.unicode() >= 0x80; }))
        return false;
    const std::size_t at = block.size();
    block.resize(at + std::size_t(path.size()));
    std::ranges::transform(path, block.begin() + std::ptrdiff_t(at),
                           [](QChar character) { return char(character.unicode()); });
    return true;
}

// Every code point below U+0300 is NFC and combines with nothing before it.
bool mayNeedNormalizing(const QString &path)
{
    return std::any_of(path.cbegin(), path.cend(),
                       [](QChar character) { return character.unicode() >= 0x300; });
}

// What one pass over a URL's path (as the URL keeps it) tells: whether it may need normalizing
// (accented), and whether it is plain: an absolute path (not "//", a network share's form) with no
// percent sign, so that nothing in it is encoded and its text is the local path itself, and with
// no unpaired surrogate, so that its bytes name it again.
struct PathSpelling {
    bool accented = false;
    bool plain = false;
};

PathSpelling pathSpelling(const QString &path)
{
    PathSpelling spelling;
    bool encodedOrUnpaired = false;
    for (const QChar character : path) {
        const char16_t code = character.unicode();
        spelling.accented = spelling.accented || code >= 0x300;
        encodedOrUnpaired = encodedOrUnpaired || code == u'%' || character.isSurrogate();
    }
    spelling.plain = !encodedOrUnpaired && path.startsWith(u'/') && !path.startsWith(QStringLiteral("//"));
    return spelling;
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

    FolderSyncScan result;
    result.files.reserve(arguments.knownFingerprints.size());

    // The saved fingerprints by the bytes of their paths, as the walk spells them, so that a listed
    // file whose fingerprint still holds is identified without making its path's text or URL: a
    // key is taken only when it is the very URL its path makes, which the results then share. A
    // path two keys share is left to the lookup by URL. Every taken file below the folder goes
    // into the results here, in the saved ones' order, while its URL is at hand, as a rescan of an
    // unchanged folder finds them all; those the walk does not confirm leave again after it.
    // The fingerprint's size and date are copied in, so that the walk compares them without
    // reaching into the saved table; the path's bytes lie in one block, each NUL-ended.
    struct KnownFile {
        std::string_view path;
        std::size_t hash = 0;
        const QUrl *url = nullptr;
        const FolderSyncKnownFingerprint *fingerprint = nullptr;
        std::int64_t size = 0;
        CatalogTime modified = 0;
        bool taken = false;
        bool shared = false;
        bool inResults = false;
        bool confirmed = false;
    };
    const std::string folderBytes = QFile::encodeName(folderPath).toStdString();
    const auto isBelowFolder = [&](std::string_view path) {
        return path.size() > folderBytes.size() && path.starts_with(folderBytes) &&
               (folderBytes.back() == '/' || path[folderBytes.size()] == '/');
    };
    std::vector<KnownFile> knownFiles;
    knownFiles.reserve(std::size_t(arguments.knownFingerprints.size()));
    std::string knownPaths;
    const bool bySpelling = findsSavedFingerprintsBySpelling.load(std::memory_order_relaxed);
    // Lookups by URL go by the URL as listed; only paths with accents, which may be spelt composed
    // on one side and decomposed on the other, also need their NFC keys.
    QHash<QString, FolderSyncKnownFingerprint> accentedKnown;
    for (auto entry = arguments.knownFingerprints.cbegin(); entry != arguments.knownFingerprints.cend(); ++entry) {
        KnownFile &known = knownFiles.emplace_back();
        known.url = &entry.key();
        known.fingerprint = &entry.value();
        known.size = entry->size;
        known.modified = entry->modified;
        // The path as the URL keeps it, which is its decoded text unless it holds a "%".
        const QString spelt = known.url->path(QUrl::PrettyDecoded);
        const PathSpelling spelling = pathSpelling(spelt);
        if (spelling.plain ? spelling.accented : mayNeedNormalizing(known.url->path()))
            accentedKnown.insert(keyOf(*known.url), *known.fingerprint);
        if (!bySpelling)
            continue;
        QString path;
        if (spelling.plain && isPlainLocalFileURL(*known.url)) {
            path = spelt;
        } else {
            path = known.url->toLocalFile();
            if (path.isEmpty() || QUrl::fromLocalFile(path) != *known.url)
                continue;
        }
        const std::size_t at = knownPaths.size();
        if (!appendASCII(knownPaths, path)) {
            const QByteArray bytes = QFile::encodeName(path);
            if (QFile::decodeName(bytes) != path)
                continue;
            knownPaths.append(bytes.constData(), std::size_t(bytes.size()));
        }
        const std::string_view bytes(knownPaths.data() + at, knownPaths.size() - at);
        known.hash = qHash(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        known.path = std::string_view(nullptr, bytes.size());
        known.taken = true;
        if (isBelowFolder(bytes)) {
            result.files.insert(entry.key(), entry->sha256);
            known.inResults = true;
        }
        knownPaths.push_back('\0');
    }
    // The block no longer grows: the paths can point into it.
    PositionTable knownByBytes(knownFiles.size());
    std::size_t nextPath = 0;
    for (std::size_t index = 0; index < knownFiles.size(); ++index) {
        KnownFile &known = knownFiles[index];
        if (!known.taken)
            continue;
        known.path = std::string_view(knownPaths.data() + nextPath, known.path.size());
        nextPath += known.path.size() + 1;
        const std::size_t in = knownByBytes.insert(known.hash, index, [&](std::size_t other) {
            return knownFiles[other].hash == known.hash && knownFiles[other].path == known.path;
        });
        if (in != index)
            knownFiles[in].shared = true;
    }
    const auto knownAtBytes = [&](std::string_view path, std::size_t hash) -> KnownFile * {
        const std::optional<std::size_t> found = knownByBytes.find(hash, [&](std::size_t position) {
            return knownFiles[position].hash == hash && knownFiles[position].path == path;
        });
        return found && !knownFiles[*found].shared ? &knownFiles[*found] : nullptr;
    };
    // Asked only of files that are hashed, which a rescan of an unchanged folder has none of.
    std::optional<QSet<QString>> accentedRecorded;
    const auto accentedRecordedKeys = [&]() -> const QSet<QString> & {
        if (!accentedRecorded) {
            accentedRecorded.emplace();
            for (const QUrl &url : arguments.recordedURLs) {
                if (mayNeedNormalizing(url.path()))
                    accentedRecorded->insert(keyOf(url));
            }
        }
        return *accentedRecorded;
    };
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
        if (arguments.recordedURLs.contains(url))
            return true;
        const QSet<QString> &accented = accentedRecordedKeys();
        return !accented.isEmpty() && accented.contains(identityPath(path));
    };

    result.folderPaths.append(folderPath);
    QSet<QString> listedFolders{folderPath};
    // In walk order, so that the final check stats them as the walk met them; an entry that
    // failed was never added.
    // The path as the walk spelt it, so that the check reads the same entry without encoding it
    // again: kept one after the other in one block, NUL-ended, so that the check reads them in
    // order. The URL is a known file's own or one kept here.
    struct Stamped {
        std::size_t pathAt = 0;
        const QUrl *url = nullptr;
        Stamp stamp;
        bool isFolder = false;
    };
    std::vector<Stamped> stamps;
    std::string stampedPaths;
    std::deque<QUrl> keptURLs;
    const auto stamped = [&](std::string_view path, const QUrl *url, const Stamp &stamp, bool isFolder) {
        stamps.push_back({stampedPaths.size(), url, stamp, isFolder});
        stampedPaths.append(path);
        stampedPaths.push_back('\0');
    };
    // A rescan lists about the files it has fingerprints of.
    stamps.reserve(knownFiles.size() + 1);
    stampedPaths.reserve(knownPaths.size());
    stamped(folderBytes, &keptURLs.emplace_back(folderURL), stampOf(*folderValues), true);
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
    // The files identified by their spelling, whose fingerprints go in once the walk is over: when
    // they are every saved one, as saved, the results share the saved ones whole.
    std::vector<std::pair<const KnownFile *, std::size_t>> reused;
    reused.reserve(knownFiles.size());
    // Saved files the walk identified by their URL, which stay in the results too.
    QSet<QUrl> identifiedByURL;
    std::int64_t identifiedCount = 0;
    bool exactlyAsSaved = true;
    SHA256Context context;
    std::vector<std::byte> buffer(chunkBytes);
    // Files identified by their saved fingerprint come by the thousand a second, far more often
    // than progress is shown: one in so many is reported; every hashed one is.
    constexpr int identifiedPerReport = 256;
    int identifiedSinceReport = 0;
    const auto report = [&](bool hashed) {
        if (!arguments.reporter || (!hashed && ++identifiedSinceReport < identifiedPerReport))
            return;
        identifiedSinceReport = 0;
        const std::int64_t found = identifiedCount;
        if (arguments.progressKind.validating)
            arguments.reporter->report({FolderSyncPhase::Validating{found, result.hashedCount}}, false);
        else
            arguments.reporter->report({FolderSyncPhase::Scanning{arguments.progressKind.folderName, found,
                                                                  result.hashedCount, result.hashReasons}},
                                       false);
    };

    // The known files of a folder's entries, looked up before the walk visits them: in stages
    // over the whole folder, each stage bringing into the cache what the next one reads, so that
    // the lookups wait for memory together rather than one after the other.
    std::vector<KnownFile *> listedKnown;
    std::size_t nextListed = 0;
    std::vector<std::size_t> listedHashes;
    std::string listedPath;
    const auto lookUpListed = [&](const std::string &folder, const std::vector<std::string_view> &names) {
        listedKnown.assign(names.size(), nullptr);
        nextListed = 0;
        // Without the index by spelling nothing is taken, so nothing could be found.
        if (knownFiles.empty() || folderExcluded || !bySpelling)
            return;
        listedPath = folder;
        if (listedPath.empty() || listedPath.back() != '/')
            listedPath += '/';
        const std::size_t prefix = listedPath.size();
        const auto pathOf = [&](std::string_view name) -> std::string_view {
            listedPath.resize(prefix);
            listedPath.append(name);
            return listedPath;
        };
        listedHashes.resize(names.size());
        for (std::size_t index = 0; index < names.size(); ++index) {
            const std::string_view path = pathOf(names[index]);
            listedHashes[index] = qHash(QByteArrayView(path.data(), qsizetype(path.size())));
            knownByBytes.prefetch(listedHashes[index]);
        }
        for (const std::size_t hash : listedHashes) {
            if (const std::optional<std::size_t> position = knownByBytes.firstPosition(hash)) {
                __builtin_prefetch(&knownFiles[*position]);
                __builtin_prefetch(knownFiles[*position].path.data());
            }
        }
        for (std::size_t index = 0; index < names.size(); ++index)
            listedKnown[index] = knownAtBytes(pathOf(names[index]), listedHashes[index]);
    };

    using Visit = DirectoryWalker::Visit;
    const auto visit = [&](const DirectoryWalker::Entry &entry) -> Visit {
        KnownFile *const listed = nextListed < listedKnown.size() ? listedKnown[nextListed] : nullptr;
        ++nextListed;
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
            if (KnownFile *known = listed; known && entry.values()) {
                const Stamp before = stampOf(*entry.values());
                if (before.size && before.modified && *before.size == known->size &&
                    datesAgree(*before.modified, known->modified)) {
                    known->confirmed = true;
                    ++identifiedCount;
                    reused.push_back({known, stamps.size()});
                    stamped(entry.path(), known->url, before, false);
                    exactlyAsSaved = exactlyAsSaved && *before.modified == known->modified;
                    report(false);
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
                stamped(entry.path(), &keptURLs.emplace_back(url), requiredStamp(entry.values(), path), true);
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
            bool hashedNow = false;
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
                hashedNow = true;
            }
            result.files.insert(url, hash);
            if (arguments.knownFingerprints.contains(url))
                identifiedByURL.insert(url);
            ++identifiedCount;
            if (before.size && before.modified)
                result.fingerprints.insert(url, {hash, *before.size, *before.modified});
            stamped(entry.path(), &keptURLs.emplace_back(url), before, false);
            report(hashedNow);
        } catch (const CancellationError &) {
            throw;
        } catch (...) {
            if (!arguments.tolerant)
                throw;
            result.unstablePaths.insert(url);
            result.files.remove(url);
            identifiedByURL.remove(url);
            result.fingerprints.remove(url);
        }
        return Visit::skip;
    };
    const DirectoryWalker::Result walked = DirectoryWalker::walk(folderBytes, visit, {true, lookUpListed});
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
        // Every file is one the saved fingerprints name, as saved: the results are theirs.
        result.fingerprints = arguments.knownFingerprints;
    } else {
        for (const auto &[known, at] : reused) {
            const Stamp &before = stamps[at].stamp;
            result.fingerprints.insert(*known->url, {known->fingerprint->sha256, *before.size, *before.modified});
        }
        for (const KnownFile &known : knownFiles) {
            if (known.inResults && !known.confirmed && !identifiedByURL.contains(*known.url))
                result.files.remove(*known.url);
        }
    }
    throwIfFolderReplaced();
    // Whatever changed after it was identified is set aside too: every entry is read again, the
    // whole walk over, in walk order, so that a failure or change is told for the first entry it
    // holds for. On one thread: the entries' values are in memory by now, and reading them on
    // several cores costs more processor time than it saves.
    for (std::size_t index = 0; index < stamps.size(); ++index) {
        throwIfStopped(arguments.stop);
        const auto &[pathAt, url, stored, isFolder] = stamps[index];
        if (arguments.tolerant && isFolder)
            continue;
        const std::optional<FileEntryValues> now =
            readFileEntryValues(AT_FDCWD, stampedPaths.data() + pathAt);
        if (arguments.tolerant) {
            if (!now || stampOf(*now) != stored) {
                result.unstablePaths.insert(*url);
                result.files.remove(*url);
                result.fingerprints.remove(*url);
            }
        } else if (requiredStamp(now, url->toLocalFile()) != stored) {
            throw ScanError::changedDuringScan(*url);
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
