// Rules of paths and folder names: standardized paths and the file URLs matched by them, folder
// names typed by the user, catalog-set paths, and containment and re-basing of paths when a
// catalog folder is renamed or moved.
#pragma once

#include "items/CompactFileURL.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace pondlark {

// Whether the URL is a local file's of nothing but a path (no host, user, port, query or
// fragment): the URL a path makes of itself.
bool isPlainLocalFileURL(const QUrl &url);
// What QUrl::toLocalFile gives, without its decoding pass where the URL keeps a plain path with
// nothing encoded in it, as nearly every original's does.
QString localFilePath(const QUrl &url);
// The path of the URL with "." and ".." resolved and no trailing "/" (the root stays "/").
QString standardizedPath(const QUrl &fileURL);
QString standardizedPath(const QString &path);
// The same for an item's URL, read without making the URL; empty for none.
QString standardizedPath(const OptionalFileURL &fileURL);
// The standardized path in NFC, links left unresolved: the key under which two paths name one file.
QString identityPath(const QString &path);
// The local file URL of that path: sessions, grants and open requests are matched by it.
QUrl standardizedFileURL(const QUrl &url);
// Trimmed, made absolute against the current directory, "." and ".." resolved, no trailing "/";
// absent for an empty text.
std::optional<QString> standardizedFolderPath(const QString &path);

// Parts trimmed, empty parts dropped, joined with "|"; absent when nothing is left.
std::optional<QString> normalizedCatalogSetPath(const QString &path);
// The set and the sets it is nested in, shortest first, empty parts dropped: A|B|C gives A, A|B, A|B|C.
QStringList catalogSetAncestorPaths(const QString &path);
// Trimmed; none when empty or holding "/" or ":".
std::optional<QString> validatedFolderName(const QString &text);

// Paths name files here, so they compare exactly once both are standardized and in NFC (names
// from macOS arrive decomposed); letter case is never folded to decide which folder is meant.
bool isSameOrDescendantPath(const QString &path, const QString &ancestor);
QString rebasedPath(const QString &path, const QString &from, const QString &to);

// True for an empty listing too.
bool containsOnlyHiddenEntries(const QStringList &entryNames);
// A dangling symbolic link exists as well.
bool fileOrLinkExists(const QString &path);

} // namespace pondlark
