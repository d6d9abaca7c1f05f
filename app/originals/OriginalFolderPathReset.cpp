// File tests of the originals, through the platform's stat and open: nothing here writes.
#include "originals/OriginalFolderPathReset.h"

#include "items/CompactOptional.h"
#include "items/FolderPaths.h"
#include "platform/FileValues.h"

namespace pondlark::OriginalFolderPathReset {

namespace {

bool existsAsNonFolder(const FileStatus &status)
{
    // Only folders are ruled out, so a FIFO or a device counts as existing too.
    return status.error == 0 && !status.isDirectory;
}

bool existsAsNonFolder(const QString &path)
{
    return existsAsNonFolder(readFileStatus(path));
}

// Segments between "/"s that standardizing keeps as they are (none empty, "." or ".."), of
// characters other than NUL and the surrogates, which encode one way only.
// Over Latin-1 or UTF-16 alike.
template <class View> bool isPlainPathTail(View text)
{
    qsizetype segmentStart = 0;
    // The loop runs one step past the last character so that the end of the text closes the last
    // segment just as a "/" does. The size test must stay first, as text[at] is out of range
    // there. An empty text, "a//b" and "a/" each produce an empty segment and are refused.
    for (qsizetype at = 0; at <= text.size(); ++at) {
        if (at == text.size() || text[at].unicode() == u'/') {
            const auto segment = text.sliced(segmentStart, at - segmentStart);
            const auto isDot = [&](qsizetype index) { return segment[index].unicode() == u'.'; };
            // Only the exact segments "." and ".." are refused; ".hidden" and "..." pass.
            if (segment.isEmpty() || (segment.size() == 1 && isDot(0)) ||
                (segment.size() == 2 && isDot(0) && isDot(1)))
                return false;
            segmentStart = at + 1;
            continue;
        }
        const auto c = char16_t(text[at].unicode());
        // A NUL would end the path early when existsAsGiven hands its bytes over as a C string,
        // and appendUtf8 would wrongly encode each half of a surrogate pair by itself.
        if (c == 0 || (c >= 0xD800 && c <= 0xDFFF))
            return false;
    }
    return true;
}

// Appends text as UTF-8, as the file system's encoding of a path gives it; text holds no
// surrogates.
template <class View> void appendUtf8(QByteArray &bytes, View text)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        const auto c = char16_t(text[at].unicode());
        if (c < 0x80) {
            bytes.append(char(c));
        } else if (c < 0x800) {
            // U+00E9 becomes C3 A9: the top five bits go into the lead byte, the low six into the
            // second.
            bytes.append(char(0xC0 | (c >> 6)));
            bytes.append(char(0x80 | (c & 0x3F)));
        } else {
            // U+20AC becomes E2 82 AC. Three bytes are enough for any single UTF-16 unit.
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
    // Covers a name without a dot, a dot that belongs to a folder, and a name that starts with its
    // only dot: in "/a/.tif" the slash is at 2 and the dot at 3, so nothing is returned.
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
    // Only the extension changes: "/p/A.JPG" gives "/p/A.jpeg", and "/p/A.jpg" is not tried.
    return standardizedPath(path.left(dot + 1) + other);
}

} // namespace

bool isReadableRegularFile(const QUrl &fileURL)
{
    if (!fileURL.isLocalFile())
        return false;
    const QString path = fileURL.toLocalFile();
    const FileStatus status = readFileStatus(path);
    // The order matters: the file is opened only once it is known to be a regular one.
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
    // The given spelling wins when both "a.tif" and "a.tiff" exist.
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
    // The path is only respelled; whether a file exists there is left to the caller.
    const QString variant = equivalentExtensionPath(fileURL.toLocalFile());
    if (variant.isEmpty())
        return {};
    return {QUrl::fromLocalFile(variant)};
}

bool PlainPathTest::existsAsGiven(QAnyStringView folder, QAnyStringView name)
{
    // The empty path_ marks the first call. Without that test an empty folder would equal the
    // initial folder_ and skip the setup. Afterwards path_ holds at least "/".
    if (folder != folder_ || path_.isEmpty()) {
        folder_ = folder.toString();
        // An empty folder is the root's: the path is "/" + name.
        folderIsPlain_ = folder.isEmpty() || (folder.front() == u'/' && readHeldText(folder, [](auto view) {
                                                 // The leading "/" is dropped before the segments are
                                                 // tested. A folder given as "/" leaves an empty tail
                                                 // and is not plain, so the root has to be given as
                                                 // empty.
                                                 return isPlainPathTail(view.sliced(1));
                                             }));
        path_.clear();
        // A folder that is not plain is encoded too, but its bytes are never looked up, since the
        // test below returns first.
        readHeldText(folder, [&](auto view) { appendUtf8(path_, view); });
        path_.append('/');
        folderBytes_ = path_.size();
    }
    if (!folderIsPlain_ || !readHeldText(name, [](auto view) { return isPlainPathTail(view); }))
        return false;
    // Cuts off the previous name: for the folder "/p", folderBytes_ is 3, so "/p/a.jpg" shrinks to
    // "/p/" before "b.jpg" is appended.
    path_.truncate(folderBytes_);
    readHeldText(name, [&](auto view) { appendUtf8(path_, view); });
    return existsAsNonFolder(readFileStatus(path_.constData()));
}

} // namespace pondlark::OriginalFolderPathReset
