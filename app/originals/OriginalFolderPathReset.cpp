// File tests of the originals, through the platform's stat and open: nothing here writes.
#include "originals/OriginalFolderPathReset.h"

#include "items/FolderPaths.h"
#include "platform/FileValues.h"

namespace pondlark::OriginalFolderPathReset {

namespace {

bool existsAsNonFolder(const QString &path)
{
    const FileStatus status = readFileStatus(path);
    return status.error == 0 && !status.isDirectory;
}

// tif <-> tiff and jpg <-> jpeg of a path, lower-case; empty otherwise.
QString equivalentExtensionPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash + 1)
        return {};
    const QString extension = path.mid(dot + 1).toLower();
    QString other;
    if (extension == u"tif")
        other = QStringLiteral("tiff");
    else if (extension == u"tiff")
        other = QStringLiteral("tif");
    else if (extension == u"jpg")
        other = QStringLiteral("jpeg");
    else if (extension == u"jpeg")
        other = QStringLiteral("jpg");
    else
        return {};
    return standardizedPath(path.left(dot + 1) + other);
}

} // namespace

bool isReadableRegularFile(const QUrl &fileURL)
{
    if (!fileURL.isLocalFile())
        return false;
    const QString path = fileURL.toLocalFile();
    const FileStatus status = readFileStatus(path);
    return status.error == 0 && status.isRegularFile && opensForReading(path);
}

std::optional<QUrl> existingFileURL(const QUrl &fileURL)
{
    if (!fileURL.isLocalFile())
        return std::nullopt;
    const std::optional<QString> path = existingFilePath(fileURL.toLocalFile());
    if (!path)
        return std::nullopt;
    return QUrl::fromLocalFile(*path);
}

std::optional<QString> existingFilePath(const QString &path)
{
    const QString standardized = standardizedPath(path);
    if (existsAsNonFolder(standardized))
        return standardized;
    const QString variant = equivalentExtensionPath(standardized);
    if (!variant.isEmpty() && existsAsNonFolder(variant))
        return variant;
    return std::nullopt;
}

std::vector<QUrl> equivalentExtensionURLs(const QUrl &fileURL)
{
    if (!fileURL.isLocalFile())
        return {};
    const QString variant = equivalentExtensionPath(fileURL.toLocalFile());
    if (variant.isEmpty())
        return {};
    return {QUrl::fromLocalFile(variant)};
}

} // namespace pondlark::OriginalFolderPathReset
