// Every deletion here is guarded twice: the file must still be the very file recorded, and it
// must lie in one of the package's artifact folders reached through real folders only.
#include "catalog/CatalogSaveArtifacts.h"

#include "database/CatalogPackageError.h"
#include "database/CatalogPackageLayout.h"
#include "database/ParallelFor.h"
#include "items/FolderPaths.h"
#include "items/PackageFileNames.h"
#include "platform/ConcurrentChunks.h"
#include "platform/FileMoves.h"
#include "platform/RegularFile.h"
#include "platform/SHA256.h"
#include "records/Uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {

namespace {

// Brings the files of one save into a catalog package and takes them back if the save fails. The
// constructor locks the folder and makes a staging folder in it, installFile and installFolder
// move staged files into place and note their identities, commitStagedDatabase settles the
// outcome, and finish cleans up. Before the commit the installed files are the ones that may be
// deleted, after it the recorded previous ones; databaseCommitted_ chooses. A new package is built
// in a hidden folder beside its name, and building() maps paths into it until the commit renames
// it.
const std::array<QString, 3> artifactFolderNames{QStringLiteral("thumbnails"),
                                                 QStringLiteral("presentation-assets/images"),
                                                 QStringLiteral("presentation-assets/videos")};

// The staging folder of a save in its package, and the hidden folder a new package is built in
// beside its name: the prefix, a tag of the name and the save's token.
const QString stagingFolderPrefix = QStringLiteral(".save-");
const QString newPackagePrefix = QStringLiteral(".pondlark-package-");
// removeUnfinishedNewPackagesBeside tests for exactly this length, so folders made with another
// value would no longer be recognized.
constexpr qsizetype nameTagLength = 16;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void throwErrorNumber(int errorNumber)
{
    throw CatalogFileSystemError(errorNumber, errorNumberDescription(errorNumber));
}

// The result is never empty: "/a" and a bare "a" both give "/".
QString parentPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// A dot at the start begins no extension: ".a" stays whole, while "x.tar.gz" becomes "x.tar".
QString withoutExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? name : name.left(dot);
}

using PackageFileNames::isUuidText;

// Paths this save builds itself are standard already; the general form is only needed for others.
QString standardized(const QString &path)
{
    // A cheap test for what a standard path does not have: empty steps, "." and ".." steps, and a
    // slash at the end of anything but "/". It spares the general form for each file of a large
    // package.
    const bool plain = path.startsWith(u'/') && !path.contains(QStringLiteral("//")) &&
                       !path.contains(QStringLiteral("/./")) && !path.contains(QStringLiteral("/../")) &&
                       !path.endsWith(QStringLiteral("/.")) && !path.endsWith(QStringLiteral("/..")) &&
                       (path.size() == 1 || !path.endsWith(u'/'));
    return plain ? path : standardizedPath(path);
}

// A link to a folder gives false, as lstat looks at the link itself. Links earlier in the path are
// still followed, which is why callers test level by level.
bool isDirectoryNoFollow(const QString &path)
{
    struct stat status {};
    return ::lstat(encoded(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The names in a folder but "." and ".."; none, with errno set, when it cannot be listed.
std::optional<std::vector<QString>> entryNames(const QString &folder)
{
    DIR *directory = ::opendir(encoded(folder).constData());
    if (directory == nullptr)
        return std::nullopt;
    std::vector<QString> names;
    while (const dirent *entry = ::readdir(directory)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != u'.' && name != QStringLiteral(".."))
            names.push_back(name);
    }
    ::closedir(directory);
    return names;
}

// Tells the hidden folders of new packages of one name from those of others, in few characters.
QString nameTag(const QString &packagePath)
{
    // Only the last component is hashed, because tags are compared among the entries of one parent
    // folder.
    return sha256Hex(encoded(lastComponent(packagePath))).left(nameTagLength);
}

bool contentsEqual(const QString &left, const QString &right)
{
    QFile a;
    QFile b;
    if (!RegularFile::openInto(left, a) || !RegularFile::openInto(right, b) || a.size() != b.size())
        return false;
    // Read 64 KiB at a time, so that large videos are not held whole in memory.
    constexpr qint64 chunk = 1 << 16;
    while (!a.atEnd()) {
        if (a.read(chunk) != b.read(chunk))
            return false;
    }
    return b.atEnd();
}

} // namespace

CatalogSaveArtifactsError::CatalogSaveArtifactsError(Case errorCase, QString path)
    : CatalogError(errorCase == Case::saveInProgress
                       ? "Another save is already updating this catalog. Try saving again when it finishes."
                       : std::string(unsafeCatalogPathDescription),
                   path.toStdString()),
      case_(errorCase), path_(std::move(path))
{
}

CatalogSaveArtifactsError CatalogSaveArtifactsError::unsafeArtifactPath(const QString &path)
{
    return CatalogSaveArtifactsError(Case::unsafeArtifactPath, path);
}

CatalogSaveArtifactsError CatalogSaveArtifactsError::saveInProgress()
{
    return CatalogSaveArtifactsError(Case::saveInProgress, {});
}

CatalogFileSystemError::CatalogFileSystemError(int errorNumber, const QString &description)
    : CatalogError(description.toStdString()), errorNumber_(errorNumber)
{
}

CatalogSaveArtifacts::CatalogSaveArtifacts(const QUrl &packageURL)
{
    // The token names the staging folder and starts the names of installed files, which tells this
    // save's files from those of others.
    token_ = QString::fromStdString(Uuid::random().uuidString());
    packagePath_ = standardizedPath(packageURL);
    const QByteArray package = encoded(packagePath_);

    struct stat status {};
    // stat follows links, so a link to a file is refused too. A path that does not exist goes on
    // as a new package.
    if (::stat(package.constData(), &status) == 0 && !S_ISDIR(status.st_mode))
        throw CatalogPackageError::notADirectory(package.toStdString());
    if (!QDir().mkpath(parentPath(packagePath_)))
        throwErrorNumber(errno != 0 ? errno : EIO);
    buildingPath_ = packagePath_;
    if (!entryExists(packagePath_)) {
        // Comes before the new folder is made, since it throws when another save is building a
        // package of this name.
        removeUnfinishedNewPackagesBeside();
        // The same parent keeps the rename at the commit within one file system.
        buildingPath_ =
            parentPath(packagePath_) + u'/' + newPackagePrefix + nameTag(packagePath_) + u'-' + token_;
        // A failed mkdir is not reported here, since the open below then fails. The flag is true
        // only for a folder made by this save, so the cleanup removes no other.
        createdPackage_ = ::mkdir(encoded(buildingPath_).constData(), 0755) == 0;
    }
    stagingPath_ = buildingPath_ + u'/' + stagingFolderPrefix + token_;
    const QByteArray building = encoded(buildingPath_);
    // O_NOFOLLOW refuses a link in place of the folder. The descriptor carries the lock and later
    // serves syncfs, so it stays open until finish.
    directoryDescriptor_ = ::open(building.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directoryDescriptor_ < 0) {
        // The destructor does not run when a constructor throws, so each failure from here on
        // undoes by hand what exists so far.
        if (createdPackage_)
            ::rmdir(building.constData());
        throw CatalogSaveArtifactsError::unsafeArtifactPath(packagePath_);
    }
    // LOCK_NB makes a second save fail at once instead of waiting. The lock belongs to the open
    // descriptor, not to the path: it survives the rename at the commit and ends with the
    // descriptor, even if the process dies.
    if (::flock(directoryDescriptor_, LOCK_EX | LOCK_NB) != 0) {
        ::close(directoryDescriptor_);
        directoryDescriptor_ = -1;
        // A folder this save created is empty and unlocked by anyone else: keep nothing of it.
        if (createdPackage_)
            ::rmdir(building.constData());
        throw CatalogSaveArtifactsError::saveInProgress();
    }
    // Needs the lock: without it, the staging folder of a running save would be removed.
    if (!createdPackage_)
        removeStagingFoldersOfOtherSaves();
    if (::mkdir(encoded(stagingPath_).constData(), 0700) != 0) {
        ::close(directoryDescriptor_);
        directoryDescriptor_ = -1;
        if (createdPackage_)
            ::rmdir(building.constData());
        throw CatalogSaveArtifactsError::unsafeArtifactPath(stagingPath_);
    }
}

CatalogSaveArtifacts::~CatalogSaveArtifacts()
{
    finish();
}

void CatalogSaveArtifacts::removeStagingFoldersOfOtherSaves() const
{
    // Only a save holds the lock held now, and a save stages only in its own folder: any other is
    // what a save that was cut short left.
    const auto names = entryNames(buildingPath_);
    if (!names)
        return;
    for (const QString &name : *names) {
        // A whole UUID must follow the prefix; a folder whose name merely begins alike is left.
        if (!name.startsWith(stagingFolderPrefix) ||
            !isUuidText(QStringView(name).mid(stagingFolderPrefix.size())))
            continue;
        const QString folder = buildingPath_ + u'/' + name;
        // A link with such a name stays, because its target may lie outside the package.
        if (isDirectoryNoFollow(folder))
            QDir(folder).removeRecursively();
    }
}

void CatalogSaveArtifacts::removeUnfinishedNewPackagesBeside() const
{
    const QString parent = parentPath(packagePath_);
    const QString ownName = newPackagePrefix + nameTag(packagePath_) + u'-';
    const auto names = entryNames(parent);
    if (!names)
        return;
    for (const QString &name : *names) {
        const QStringView rest = QStringView(name).mid(newPackagePrefix.size());
        // Tag, hyphen and UUID text make 16 + 1 + 36 = 53 characters. The length is tested before
        // rest is indexed, which would otherwise read past the end of a short name.
        if (!name.startsWith(newPackagePrefix) || rest.size() != nameTagLength + 1 + 36 ||
            rest[nameTagLength] != u'-' || !isUuidText(rest.mid(nameTagLength + 1)))
            continue;
        const QString folder = parent + u'/' + name;
        const int descriptor =
            ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        // Held while it is removed, so that no save can take it up meanwhile.
        const bool unheld = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
        if (unheld)
            QDir(folder).removeRecursively();
        ::close(descriptor);
        // A held folder with this name's tag means that another save is creating the same package
        // now. Held folders with other tags do not concern this save.
        if (!unheld && name.startsWith(ownName))
            throw CatalogSaveArtifactsError::saveInProgress();
    }
}

// Tells where a path of the package lies now. While a new "/a/Trip.plk" is being built,
// "/a/Trip.plk/thumbnails" becomes "thumbnails" in the hidden folder; for an existing package, and
// after the commit, paths come back unchanged.
QString CatalogSaveArtifacts::building(const QString &path) const
{
    if (buildingPath_ == packagePath_)
        return path;
    if (path == packagePath_)
        return buildingPath_;
    // The slash keeps "/a/Trip.plk2" from counting as inside "/a/Trip.plk". The index is in range,
    // because the equal path has returned already.
    if (path.startsWith(packagePath_) && path.at(packagePath_.size()) == u'/')
        return buildingPath_ + path.mid(packagePath_.size());
    return path;
}

void CatalogSaveArtifacts::commitStagedDatabase(const QString &stagedDatabase)
{
    const QString database =
        buildingPath_ + u'/' + QString::fromUtf8(CatalogPackageLayout::databaseFilename.data(),
                                                 qsizetype(CatalogPackageLayout::databaseFilename.size()));
    moveExclusively(stagedDatabase, database);
    // For a package saved in place the move above is the commit; a new one still has to take its
    // name.
    if (buildingPath_ != packagePath_) {
        const std::optional<Identity> moved = fileIdentity(database);
        // The folder's entries, the database among them, reach the disk before it takes the name.
        std::optional<MoveFailure> failure = syncToStableStorage(buildingPath_);
        if (!failure)
            failure = moveWithoutReplacing(buildingPath_, packagePath_);
        if (failure) {
            // The database must go again, as finish can remove the building folder only when it is
            // empty. Comparing identities makes sure that just the file moved here is unlinked.
            if (moved && fileIdentity(database) == moved)
                ::unlink(encoded(database).constData());
            throw CatalogFileSystemError(failure->errorNumber, failure->description);
        }
        // Both paths must follow the rename, or finish would look for the staging folder where it
        // no longer is.
        buildingPath_ = packagePath_;
        stagingPath_ = packagePath_ + u'/' + stagingFolderPrefix + token_;
    }
    // Set after everything that can throw: until then finish treats the save as failed.
    databaseCommitted_ = true;
}

bool CatalogSaveArtifacts::isArtifactFileName(const QString &name)
{
    return isUuidText(PackageFileNames::withoutExtension(name)) || PackageFileNames::isSaveInstalledName(name);
}

// A link or a folder has no identity. Device and inode tell files apart; size and modification
// time also reveal a file rewritten in place or an inode number used again.
std::optional<CatalogSaveArtifacts::Identity> CatalogSaveArtifacts::fileIdentity(const QString &path)
{
    struct stat status {};
    if (::lstat(encoded(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return Identity{static_cast<std::int32_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                    static_cast<std::int64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
                    static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

bool CatalogSaveArtifacts::isSafeArtifactDirectory(const QString &folder) const
{
    // Callers pass the final path or, from finish, the one in the building folder, which
    // building() leaves as it is.
    QString remainder = building(standardizedPath(folder));
    const QString prefix = buildingPath_ + u'/';
    if (remainder.startsWith(prefix))
        remainder = remainder.mid(prefix.size());
    if (std::find(artifactFolderNames.begin(), artifactFolderNames.end(), remainder) == artifactFolderNames.end())
        return false;
    QString running = buildingPath_;
    // For "presentation-assets/images" both levels must be real folders, since a link at either
    // one would lead a deletion out of the package.
    for (const QString &component : remainder.split(u'/')) {
        running += u'/' + component;
        if (!isDirectoryNoFollow(running))
            return false;
    }
    return true;
}

void CatalogSaveArtifacts::ensureArtifactDirectory(const QString &folder)
{
    const QString standardized = building(standardizedPath(folder));
    const QString prefix = buildingPath_ + u'/';
    // The building folder itself is refused too: the path must name something below it.
    if (!standardized.startsWith(prefix) || standardized.size() == prefix.size())
        throw CatalogSaveArtifactsError::unsafeArtifactPath(folder);
    QString running = buildingPath_;
    for (const QString &component : standardized.mid(prefix.size()).split(u'/')) {
        running += u'/' + component;
        // mkdir also fails when the folder exists, so the test after it decides. Only folders made
        // here are noted, parents first, which lets finish remove them in reverse and leave older
        // ones.
        if (::mkdir(encoded(running).constData(), 0755) == 0)
            createdDirectories_.push_back(running);
        if (!isDirectoryNoFollow(running))
            throw CatalogSaveArtifactsError::unsafeArtifactPath(running);
    }
}

void CatalogSaveArtifacts::recordPreviousFiles(const std::vector<QString> &paths)
{
    // Each path's name check, standard form and lstat, the bulk of the work for a large package,
    // run in parallel chunks; an lstat changes nothing, so it may come before the folder check.
    std::vector<QString> files(paths.size());
    std::vector<std::optional<Identity>> identities(paths.size());
    constexpr std::size_t chunk = 4096;
    // Each index writes only its own slots in the two vectors, so the chunks need no lock.
    forEachChunkOnPool(paths.size(), chunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t index = begin; index < end; ++index) {
            const QString &path = paths[index];
            // A name turned down leaves its identity empty, and the loop below skips it.
            if (!isArtifactFileName(lastComponent(path)))
                continue;
            files[index] = standardized(path);
            identities[index] = fileIdentity(files[index]);
        }
    });
    // Folders are checked once per call: a package has three artifact folders and many files,
    // which mostly come folder by folder.
    std::unordered_map<QString, bool> safeFolders;
    QString lastFolder;
    bool lastSafe = false;
    previousFiles_.reserve(previousFiles_.size() + paths.size());
    for (std::size_t index = 0; index < paths.size(); ++index) {
        if (!identities[index])
            continue;
        const QString &file = files[index];
        // As parentPath gives it, without a copy per file.
        const qsizetype slash = file.lastIndexOf(u'/');
        const QStringView folder = slash <= 0 ? QStringView(u"/") : QStringView(file).left(slash);
        // A thousand thumbnails followed by ten images cost two map lookups. A null lastFolder
        // marks the first turn, as folder is at least "/".
        if (lastFolder.isNull() || folder != lastFolder) {
            lastFolder = folder.toString();
            auto safe = safeFolders.find(lastFolder);
            if (safe == safeFolders.end())
                safe = safeFolders.emplace(lastFolder, isSafeArtifactDirectory(lastFolder)).first;
            lastSafe = safe->second;
        }
        // folder is a view into the string moved away here, so it must not be read after this.
        if (lastSafe)
            previousFiles_.insert_or_assign(std::move(files[index]), *identities[index]);
    }
}

std::vector<QString> CatalogSaveArtifacts::filesUnderSaveNames() const
{
    std::vector<QString> files;
    for (const QString &folderName : artifactFolderNames) {
        const QString folder = packagePath_ + u'/' + folderName;
        if (!isSafeArtifactDirectory(folder))
            continue;
        // Listed where the folder lies now but returned under the final path, the form that
        // recordFilesOfUnfinishedSaves looks up.
        const auto names = entryNames(building(folder));
        if (!names)
            continue;
        for (const QString &name : *names) {
            const qsizetype stemSize = withoutExtension(name).size();
            // A stem of 73 characters is a save's token, a hyphen and the file's own UUID, 36 + 1
            // + 36. Files with this save's token are its own and stay out.
            if (stemSize == 73 && isArtifactFileName(name) && !name.startsWith(token_))
                files.push_back(folder + u'/' + name);
        }
    }
    return files;
}

void CatalogSaveArtifacts::recordFilesOfUnfinishedSaves(const std::vector<QString> &namedPaths,
                                                        std::vector<QString> underSaveNames)
{
    std::unordered_set<QString> named;
    for (const QString &path : namedPaths)
        named.insert(standardized(path));
    for (QString &path : underSaveNames) {
        // A path that is named or already recorded is no leftover. The rest join the previous
        // files and go after the commit unless the keep set holds them.
        if (previousFiles_.contains(path) || named.contains(path))
            continue;
        if (const auto identity = fileIdentity(building(path))) {
            previousFiles_.emplace(path, *identity);
            filesOfUnfinishedSaves_.push_back(std::move(path));
        }
    }
}

void CatalogSaveArtifacts::moveExclusively(const QString &source, const QString &destination)
{
    if (const auto failure = moveWithoutReplacing(source, destination))
        throw CatalogFileSystemError(failure->errorNumber, failure->description);
}

QString CatalogSaveArtifacts::installFile(const QString &stagedPath, const QString &destinationFolder,
                                          const std::optional<QString> &previousPath)
{
    const QString staged = standardized(stagedPath);
    // Only a regular file from this save's own staging folder may be moved, so a wrong path cannot
    // carry off another file.
    if (!staged.startsWith(stagingPath_ + u'/') || !fileIdentity(staged))
        throw CatalogSaveArtifactsError::unsafeArtifactPath(stagedPath);
    const QString folder = building(standardized(destinationFolder));
    // The check goes to the disk for each level, so it is made once per folder and not for each
    // file.
    if (!ensuredFolders_.contains(folder)) {
        ensureArtifactDirectory(destinationFolder);
        ensuredFolders_.insert(folder);
    }
    if (previousPath) {
        const QString previousName = lastComponent(*previousPath);
        // An earlier file is kept when it bears a save's name, lies in the same folder and has the
        // same bytes: the staged copy goes and the old path is returned. The contents are read
        // last, as the costly test. A file with a plain UUID name, 36 characters, is installed
        // anew.
        if (withoutExtension(previousName).size() == 73 &&
            building(standardizedPath(parentPath(*previousPath))) == folder && fileIdentity(*previousPath) &&
            contentsEqual(staged, *previousPath)) {
            if (::unlink(encoded(staged).constData()) != 0)
                throwErrorNumber(errno);
            return *previousPath;
        }
    }
    // Staged thumbnails bear their installed name already.
    const QString stagedName = lastComponent(staged);
    // "A.jpg" becomes the token, a hyphen and "A.jpg", so that files of different saves do not
    // meet under one name.
    const QString installedName =
        stagedName.startsWith(token_ + u'-') ? stagedName : token_ + u'-' + stagedName;
    const QString destination = folder + u'/' + installedName;
    moveExclusively(staged, destination);
    foldersToSync_.insert(folder);
    // The identity lets finish delete exactly this file if the save fails.
    if (const auto identity = fileIdentity(destination))
        installedFiles_.insert_or_assign(destination, *identity);
    // Built from the caller's folder and not from the building folder, whose path ends with the
    // commit.
    return destinationFolder + u'/' + installedName;
}

// Any error but ENOENT counts as existing: when the name cannot be examined, it must not be taken
// for free. A link without a target counts as well.
bool CatalogSaveArtifacts::entryExists(const QString &path)
{
    struct stat status {};
    return ::lstat(encoded(path).constData(), &status) == 0 || errno != ENOENT;
}

void CatalogSaveArtifacts::installFolder(const QString &stagedFolder, const QString &destinationFolder)
{
    const QString staged = standardized(stagedFolder);
    const QString folder = building(standardized(destinationFolder));
    const QString name = lastComponent(folder);
    // The folder must lie directly in the package, so only "thumbnails" can be installed whole;
    // the other two lie one level deeper.
    if (!staged.startsWith(stagingPath_ + u'/') || !isDirectoryNoFollow(staged) ||
        parentPath(folder) != buildingPath_ ||
        std::find(artifactFolderNames.begin(), artifactFolderNames.end(), name) == artifactFolderNames.end())
        throw CatalogSaveArtifactsError::unsafeArtifactPath(stagedFolder);
    const auto listed = entryNames(staged);
    if (!listed)
        throwErrorNumber(errno);
    const std::vector<QString> &names = *listed;
    // Taken before the move, which keeps them: a failure right after it still finds every file.
    std::vector<std::optional<Identity>> identities(names.size());
    parallelFor(names.size(), workerCountOrDefault(0),
                [&](std::size_t index) { identities[index] = fileIdentity(staged + u'/' + names[index]); });
    // Only regular files with artifact names: anything else would stay behind a failed save.
    for (std::size_t index = 0; index < names.size(); ++index) {
        // All names are checked before the move, so a refusal leaves the package as it was.
        if (!identities[index] || !isArtifactFileName(names[index]))
            throw CatalogSaveArtifactsError::unsafeArtifactPath(staged + u'/' + names[index]);
    }
    moveExclusively(staged, folder);
    // Noted as created although it was moved: finish has to remove it after a failure, and its
    // parent needs a sync for the new name.
    createdDirectories_.push_back(folder);
    ensuredFolders_.insert(folder);
    foldersToSync_.insert(folder);
    installedFiles_.reserve(installedFiles_.size() + names.size());
    for (std::size_t index = 0; index < names.size(); ++index)
        installedFiles_.insert_or_assign(folder + u'/' + names[index], *identities[index]);
}

void CatalogSaveArtifacts::syncInstalledFolders()
{
    // For a new package this must run before the commit, because the noted paths lie in the
    // building folder and are gone after the rename.
    for (const QString &folder : foldersToSync_) {
        if (const auto failure = syncToStableStorage(folder))
            throw CatalogFileSystemError(failure->errorNumber, failure->description);
    }
    // A folder this save created is itself a new name in its parent.
    for (const QString &created : createdDirectories_) {
        if (const auto failure = syncToStableStorage(parentPath(created)))
            throw CatalogFileSystemError(failure->errorNumber, failure->description);
    }
    // createdDirectories_ is not cleared, since finish still needs it to undo the save.
    foldersToSync_.clear();
}

void CatalogSaveArtifacts::syncFileSystem() const
{
    // One call writes out the whole file system that holds the package, instead of a sync for each
    // file. After finish the descriptor is -1 and the error is EBADF.
    if (directoryDescriptor_ < 0 || ::syncfs(directoryDescriptor_) != 0)
        throwErrorNumber(directoryDescriptor_ < 0 ? EBADF : errno);
}

void CatalogSaveArtifacts::removeUnreferencedPreviousFiles(const std::unordered_set<QString> &keepPaths)
{
    // Until the commit the catalog's earlier database may still name these files.
    if (!databaseCommitted_)
        return;
    // Most keep sets are standard already and are looked up as they are.
    std::unordered_set<QString> restandardized;
    for (const QString &path : keepPaths) {
        QString standard = standardized(path);
        if (standard != path)
            restandardized.insert(std::move(standard));
    }
    std::vector<QString> unreferenced;
    for (const auto &[path, recorded] : previousFiles_) {
        if (!keepPaths.contains(path) && !restandardized.contains(path))
            unreferenced.push_back(path);
    }
    removePreviousFiles(unreferenced);
}

void CatalogSaveArtifacts::removePreviousFiles(const std::vector<QString> &paths)
{
    if (!databaseCommitted_)
        return;
    std::unordered_map<QString, bool> safeFolders;
    for (const QString &path : paths) {
        // Only a recorded file may go: the identity noted then is what the file is compared with
        // below.
        const auto recorded = previousFiles_.find(path);
        if (recorded == previousFiles_.end())
            continue;
        const QString folder = parentPath(path);
        auto safe = safeFolders.find(folder);
        if (safe == safeFolders.end())
            safe = safeFolders.emplace(folder, isSafeArtifactDirectory(folder)).first;
        // A file replaced or rewritten since it was recorded stays. A failed unlink is ignored, as
        // the save itself is already complete.
        if (safe->second && fileIdentity(path) == recorded->second)
            ::unlink(encoded(path).constData());
    }
}

void CatalogSaveArtifacts::finish()
{
    // The destructor calls this again after an explicit call, and the second time nothing is done.
    if (finished_)
        return;
    finished_ = true;
    if (!databaseCommitted_) {
        for (const auto &[path, recorded] : installedFiles_) {
            // Files go before folders, because rmdir below removes only empty ones.
            if (fileIdentity(path) == recorded && isSafeArtifactDirectory(parentPath(path)))
                ::unlink(encoded(path).constData());
        }
    }
    // The staging folder goes after success and failure alike.
    QDir(stagingPath_).removeRecursively();
    if (!databaseCommitted_) {
        // In reverse, so that "images" goes before the "presentation-assets" that holds it. A
        // folder with anything left in it stays.
        for (auto created = createdDirectories_.rbegin(); created != createdDirectories_.rend(); ++created)
            ::rmdir(encoded(*created).constData());
    }
    // The lock is released only after the removals above, so that no other save of this package
    // starts among them.
    if (directoryDescriptor_ >= 0) {
        ::close(directoryDescriptor_);
        directoryDescriptor_ = -1;
    }
    // The folder a new package was built in goes unless someone else's file is in it still; then
    // a later save beside it removes it once no save holds it.
    if (createdPackage_ && !databaseCommitted_)
        ::rmdir(encoded(buildingPath_).constData());
}

} // namespace pondlark
