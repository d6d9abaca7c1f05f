// Where an original is: whether it can be read, the file at a location that may carry the other
// spelling of its extension, the location of an item once a moved folder is given its new place,
// the path with its links resolved, and every record of one file; shared by the availability,
// relink, folder reset and viewer code. Nothing here writes to the file system.
#pragma once

#include "items/BrowserItem.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>
#include <unordered_set>
#include <vector>

namespace pondlark::OriginalLocations {

// A regular file (links followed) that opens for reading; false on any error.
bool isReadableRegularFile(const QUrl &fileURL);
// The same test on a local path.
bool isReadableRegularPath(const QString &path);
// The standardised URL when something other than a folder exists there, else the first
// equivalent-extension spelling that exists and is no folder, else nothing. Readability is not
// tested.
std::optional<QUrl> existingFileURL(const QUrl &fileURL);
// The same test on a local path, answering with the path found.
std::optional<QString> existingFilePath(const QString &path);
// tif <-> tiff and jpg <-> jpeg (judged lower-cased, produced lower-case); empty otherwise.
std::vector<QUrl> equivalentExtensionURLs(const QUrl &fileURL);

// One record of a folder reset: the item as the review captured it, where it lies under the new
// root, and whether it can be linked there.
struct Row {
    BrowserItem item;
    QUrl target;
    bool readable = false;
};

// The item's location (its file URL, else an absolute metadata source path) with the old root's
// leading components, compared exactly, replaced by the new root. Nothing for an item addressed
// through a folder grant, a location outside or equal to the old root, a ".." anywhere, or a
// location or target inside a package. Touches no file.
std::optional<QUrl> mappedTarget(const BrowserItem &item, const QUrl &oldRoot, const QUrl &newRoot);
// Whether a mapped target may be linked: with links resolved it still lies under the resolved new
// root, neither it nor any folder above it is a package or the catalog's own, and it is a regular
// file that opens for reading. Any failure, realpath's included, answers false.
bool isReadableTarget(const QUrl &target, const QUrl &newRoot, const std::optional<QUrl> &catalogURL);
// The path of the file URL made standard, its links resolved as far as they exist, in NFC: two
// catalog paths reaching one file through a linked folder name one original.
QString resolvedOriginalPath(const QUrl &fileURL);
// Every item, in catalog order and once, whose file (links resolved) is the file of a selected
// item that is available: what a command changing the file (its name, its orientation) must change
// in every item pointing at it. An offline selection alone widens to nothing.
std::vector<BrowserItem> itemsSharingOriginals(const std::vector<BrowserItem> &items,
                                               const std::unordered_set<Uuid> &selectedIDs);

// The first test of existingFilePath for many paths in a row, each given as folder and name
// (the path folder + "/" + name), without making the path as a text: a folder that follows
// itself is encoded once. One per thread.
class PlainPathTest {
public:
    // True: existingFilePath(folder + "/" + name) gives that path itself, which standardizing
    // leaves as it is and where something other than a folder exists. False tells nothing: the
    // path may need standardizing, hold characters left to the full conversion, or be missing.
    bool existsAsGiven(QAnyStringView folder, QAnyStringView name);

private:
    QString folder_;
    bool folderIsPlain_ = false;
    // The folder's bytes, then those of the last name.
    QByteArray path_;
    qsizetype folderBytes_ = 0;
};

} // namespace pondlark::OriginalLocations
