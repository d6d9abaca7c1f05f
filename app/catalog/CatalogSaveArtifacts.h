// The file-system guard of one write of a catalog package: an exclusive lock on the package
// folder (a new package is built in a hidden folder beside its name and takes the name at the
// commit), a private staging folder inside it, moves into the package that never replace a file,
// and a record of exactly what this write created and what existed before, so that a write that
// never commits is undone and one that commits removes only superseded files it recorded.
#pragma once

#include "records/CatalogError.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

class CatalogSaveArtifactsError : public CatalogError {
public:
    enum class Case { unsafeArtifactPath, saveInProgress };

    static CatalogSaveArtifactsError unsafeArtifactPath(const QString &path);
    static CatalogSaveArtifactsError saveInProgress();

    Case errorCase() const { return case_; }
    // The offending path of unsafeArtifactPath; empty otherwise.
    const QString &path() const { return path_; }

private:
    CatalogSaveArtifactsError(Case errorCase, QString path);
    Case case_;
    QString path_;
};

// A failed file-system call, with the system's text for its error number.
class CatalogFileSystemError : public CatalogError {
public:
    CatalogFileSystemError(int errorNumber, const QString &description);
    int errorNumber() const { return errorNumber_; }

private:
    int errorNumber_;
};

class CatalogSaveArtifacts {
public:
    // lstat values of a regular file; a file replaced or rewritten since has another identity.
    struct Identity {
        std::int32_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanos = 0;
        friend bool operator==(const Identity &, const Identity &) = default;
    };

    // Locks the package folder and creates the staging folder in it. A missing package is built
    // in a hidden folder of its own beside its name, which it takes only at the commit, so that
    // the name holds a whole package or nothing. Removes what saves that were cut short left: a
    // package's other staging folders, and the hidden folders beside it that no save holds any
    // more. Throws CatalogPackageError::notADirectory, CatalogFileSystemError or
    // CatalogSaveArtifactsError.
    explicit CatalogSaveArtifacts(const QUrl &packageURL);
    ~CatalogSaveArtifacts();
    CatalogSaveArtifacts(const CatalogSaveArtifacts &) = delete;
    CatalogSaveArtifacts &operator=(const CatalogSaveArtifacts &) = delete;

    const QString &packagePath() const { return packagePath_; }
    // Where the package's files are written: the package itself, or the hidden folder a new one is
    // built in until the commit. The install calls take paths in the package and write here.
    const QString &buildingPath() const { return buildingPath_; }
    const QString &stagingPath() const { return stagingPath_; }
    const QString &token() const { return token_; }
    bool createdPackage() const { return createdPackage_; }
    bool databaseCommitted() const { return databaseCommitted_; }
    // Once the new database is the package's: from here on the save stands.
    void setDatabaseCommitted() { databaseCommitted_ = true; }
    // The commit of a save that wrote its database in the staging folder: the database moves into
    // the building folder, where its name must be free, and a new package's folder, synced, then
    // takes the package's name, which must be free still. Throws CatalogFileSystemError, leaving
    // the package's name as it was.
    void commitStagedDatabase(const QString &stagedDatabase);
    bool finished() const { return finished_; }
    const std::unordered_map<QString, Identity> &previousFiles() const { return previousFiles_; }
    const std::unordered_map<QString, Identity> &installedFiles() const { return installedFiles_; }

    // Records the identity of every given file that is an artifact in an artifact folder.
    void recordPreviousFiles(const std::vector<QString> &paths);
    // The files of the artifact folders under a name only a save gives (a token and an id), other
    // than this save's. Needs nothing recorded, so a save may list them on another thread while it
    // reads what its package names; call before any install.
    std::vector<QString> filesUnderSaveNames() const;
    // Records as previous files too those of underSaveNames (as filesUnderSaveNames gave them)
    // that are neither recorded already nor among the named ones: what saves left that never
    // committed, or that ended before removing what they superseded, and no catalog names. The
    // lock shows that no save is writing them now.
    void recordFilesOfUnfinishedSaves(const std::vector<QString> &namedPaths, std::vector<QString> underSaveNames);
    // The files the call above recorded.
    const std::vector<QString> &filesOfUnfinishedSaves() const { return filesOfUnfinishedSaves_; }
    // Moves a staged file into an artifact folder under this save's token, or keeps an equal
    // previous file of an earlier save there; returns the path the catalog must name. The caller
    // syncs the staged file first (thumbnails are synced by the workers that write them).
    QString installFile(const QString &stagedPath, const QString &destinationFolder,
                        const std::optional<QString> &previousPath);
    // Throws CatalogFileSystemError; never replaces what is at the destination.
    static void moveExclusively(const QString &source, const QString &destination);
    // Whether anything, even a dangling link, has this name.
    static bool entryExists(const QString &path);
    // Moves a staged folder of regular files, named as installed, into the package as one of its
    // artifact folders, which must not exist yet; until the commit its files and the folder are
    // taken out again like single installs.
    void installFolder(const QString &stagedFolder, const QString &destinationFolder);
    // Syncs every folder this save moved files into: their new names reach the disk before the
    // database that names them is committed.
    void syncInstalledFolders();
    // Forces everything written on the package's file system to stable storage, new names
    // included: one call in place of a sync per file when a save stages many.
    void syncFileSystem() const;
    // Only after the commit: removes recorded previous files outside the keep set that are still
    // the very file recorded. Never throws.
    void removeUnreferencedPreviousFiles(const std::unordered_set<QString> &keepPaths);
    // The same for the given previous files, as recorded (standard paths): each goes only when it
    // is a recorded previous file, still the very file recorded, in a real artifact folder.
    void removePreviousFiles(const std::vector<QString> &paths);
    // Rolls back what this save installed unless the database was committed, removes the staging
    // folder and releases the lock. Runs once; never throws.
    void finish();

    bool isSafeArtifactDirectory(const QString &folder) const;
    void ensureArtifactDirectory(const QString &folder);
    static bool isArtifactFileName(const QString &name);
    static std::optional<Identity> fileIdentity(const QString &path);

private:
    void removeStagingFoldersOfOtherSaves() const;
    // Throws saveInProgress when a save is building a new package of the same name.
    void removeUnfinishedNewPackagesBeside() const;
    // The path in the building folder for a path in the package.
    QString building(const QString &path) const;

    QString packagePath_;
    QString buildingPath_;
    QString stagingPath_;
    QString token_;
    int directoryDescriptor_ = -1;
    bool createdPackage_ = false;
    std::unordered_map<QString, Identity> installedFiles_;
    std::vector<QString> createdDirectories_;
    std::unordered_map<QString, Identity> previousFiles_;
    std::vector<QString> filesOfUnfinishedSaves_;
    std::unordered_set<QString> foldersToSync_;
    // Folders this save has made sure of; a save installs many files into each.
    std::unordered_set<QString> ensuredFolders_;
    bool databaseCommitted_ = false;
    bool finished_ = false;
};

} // namespace pondlark
