// File tests of the originals, through the platform's stat and open: nothing here writes.
#include "originals/OriginalFolderPathReset.h"

#include "items/FolderPaths.h"
#include "platform/FileValues.h"

namespace pondlark::OriginalFolderPathReset {

namespace {

bool existsAsNonFolder(const FileStatus &status)
{
    return status.error == 0 && !status.isDirectory;
}

bool existsAsNonFolder(const QString &path)
{
    return existsAsNonFolder(readFileStatus(path));
}

// Segments between "/"s that standardizing keeps as they are (none empty, "." or ".."), of
// characters other than NUL and the surrogates, which encode one way only.
bool isPlainPathTail(QStringView text)
{
    qsizetype segmentStart = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        if (at == text.size() || text[at] == u'/') {
            const QStringView segment = text.sliced(segmentStart, at - segmentStart);
            if (segment.isEmpty() || segment == u"." || segment == u"..")
                return false;
            segmentStart = at + 1;
            continue;
        }
        const char16_t c = text[at].unicode();
        if (c == 0 || (c >= 0xD800 && c <= 0xDFFF))
            return false;
    }
    return true;
}

// Appends text as UTF-8, as the file system's encoding of a path gives it; text holds no
// surrogates.
void appendUtf8(QByteArray &bytes, QStringView text)
{
    for (const QChar character : text) {
        const char16_t c = character.unicode();
        if (c < 0x80) {
            bytes.append(char(c));
        } else if (c < 0x800) {
            bytes.append(char(0xC0 | (c >> 6)));
            bytes.append(char(0x80 | (c & 0x3F)));
        } else {
            bytes.append(char(0xE0 | (c >> 12)));
            bytes.append(char(0x80 | ((c >> 6) & 0x3F)));
            bytes.append(char(0x80 | (c & 0x3F)));
        }
    }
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

bool PlainPathTest::existsAsGiven(QStringView folder, QStringView name)
{
    if (folder != folder_ || path_.isEmpty()) {
        folder_ = folder.toString();
        // An empty folder is the root's: the path is "/" + name.
        folderIsPlain_ = folder.isEmpty() || (folder.front() == u'/' && isPlainPathTail(folder.sliced(1)));
        path_.clear();
        appendUtf8(path_, folder);
        path_.append('/');
        folderBytes_ = path_.size();
    }
    if (!folderIsPlain_ || !isPlainPathTail(name))
        return false;
    path_.truncate(folderBytes_);
    appendUtf8(path_, name);
    return existsAsNonFolder(readFileStatus(path_.constData()));
}

} // namespace pondlark::OriginalFolderPathReset
