// A collection export before anything is written: the user's order checked field by field, and
// one planned file per distinct original with the name its copy gets in the export.
#pragma once

#include "catalog/CollectionExportSource.h"
#include "export/ExportImageConversion.h"
#include "records/Uuid.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <unordered_set>
#include <vector>

namespace pondlark {

struct CollectionExportRequest {
    CollectionExportSource source;
    // The folder that receives the export.
    QString destination;
    // The exported folder's name; the archive's without ".zip"; the package's and catalog set's.
    QString name;
    bool zip = false;
    // Absent keeps the original file names.
    std::optional<QString> templateText;
    std::int64_t start = 1;
    int padding = 3;
    // Absent copies the originals byte for byte.
    std::optional<ExportImageConversion> conversion;
};

struct CollectionExportFile {
    // The first source item of the group.
    Uuid id;
    // That item's file location as stored, not resolved.
    OptionalFileURL sourceURL;
    QString originalName;
    // The copy's name inside the export's "Images" folder.
    QString exportedName;
    std::unordered_set<Uuid> itemIDs;
    // 0 when the original could not be read.
    std::int64_t bytes = 0;
    // Where the check found the original, with every link resolved, and which file it was there: a
    // run that reads it later reads only that file.
    QString resolvedPath;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // Why the file cannot be exported; absent for a ready file.
    std::optional<QString> issue;

    // Plans one group of items sharing an original: names its copy (the key of the name taken is
    // added to usedKeys), appending the file to files; the check of the original is left to the
    // caller, except that an item without a file location gets its issue. Throws
    // CollectionExportFailure when a generated name is invalid.
    static void plan(const BrowserItem &first, std::unordered_set<Uuid> groupItemIDs,
                     const CollectionExportRequest &request, std::int64_t index,
                     std::unordered_set<QString> &usedKeys, std::vector<CollectionExportFile> &files);
};

struct CollectionExportPreflight {
    CollectionExportRequest request;
    // In the order each original first appears among the source's items.
    std::vector<CollectionExportFile> files;

    std::vector<CollectionExportFile> readyFiles() const;
    std::vector<CollectionExportFile> blockedFiles() const;
    std::int64_t readyBytes() const;
    std::int64_t omittedPresentationEntryCount() const;
};

// Throws CollectionExportFailure with "Enter a non-empty name without /, :, or control
// characters (maximum 240 bytes)." for the export name and for every planned file name.
void validateCollectionExportName(const QString &name);

// Where the export is put in place: the destination joined with the name, plus ".zip" when zipping.
QString collectionExportFinalPath(const CollectionExportRequest &request);

// Switches of the preflight's and the run's speed mechanisms, on by default; each changes how the
// work is done, never the plan or what the export holds.
struct CollectionExportMechanisms {
    // The originals of a long list are resolved and examined by several workers at once.
    bool parallelLookups = true;
    // The copies are named while the originals are examined instead of after.
    bool namesBesideChecks = true;
    // A ZIP export reads each original straight into the archive instead of copying it aside first
    // (where the destination can hold symbolic links, which stand for the originals meanwhile).
    bool streamsOriginalsIntoArchive = true;
};

// Checks the request and plans every file, reading the file system and changing nothing but a
// probe file it creates and removes in the destination; any thread. Throws CollectionExportFailure, or CancellationError once stop is requested.
CollectionExportPreflight validateCollectionExport(const CollectionExportRequest &request, std::stop_token stop = {},
                                                   const CollectionExportMechanisms &mechanisms = {});

// Writes the export aside, puts it in place only when complete and returns the path of the
// folder or archive it made. progress is called from the run's thread with each progress text.
// Throws CollectionExportFailure, a failing step's error, or CancellationError once stop is
// requested; in every case nothing it staged is left and the destination is as it was.
QString exportCollection(const CollectionExportPreflight &preflight, bool skipUnavailable,
                         const std::function<void(const QString &)> &progress, std::stop_token stop = {},
                         const CollectionExportMechanisms &mechanisms = {});

} // namespace pondlark
