// The small file tests shared by the availability, relink and viewer code: whether an original
// can be read, and the file at a location that may carry the other spelling of its extension.
#pragma once

#include <QUrl>

#include <optional>
#include <vector>

namespace pondlark::OriginalFolderPathReset {

// A regular file (links followed) that opens for reading; false on any error.
bool isReadableRegularFile(const QUrl &fileURL);
// The standardised URL when something other than a folder exists there, else the first
// equivalent-extension spelling that exists and is no folder, else nothing. Readability is not
// tested.
std::optional<QUrl> existingFileURL(const QUrl &fileURL);
// The same test on a local path, answering with the path found.
std::optional<QString> existingFilePath(const QString &path);
// tif <-> tiff and jpg <-> jpeg (judged lower-cased, produced lower-case); empty otherwise.
std::vector<QUrl> equivalentExtensionURLs(const QUrl &fileURL);

} // namespace pondlark::OriginalFolderPathReset
