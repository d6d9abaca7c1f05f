// Rules of paths and folder names.
#include "items/FolderPaths.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <sys/stat.h>

namespace pondlark {

QString identityPath(const QString &path)
{
    QString standardized = standardizedPath(path);
    // Every code point below U+0300 is NFC and combines with nothing before it, so most paths
    // need no pass through the normalizer, which would cost a catalog-wide rewrite most of its time.
    if (std::ranges::all_of(standardized, [](QChar character) { return character.unicode() < 0x300; }))
        return standardized;
    return standardized.normalized(QString::NormalizationForm_C);
}

namespace {

// True when cleaning would give the path back as it is: absolute, with no empty, "." or ".." part
// and no closing "/". Nearly every path a catalog holds is such, and the test costs a fraction of
// the cleaning; a part that merely starts with "." is left to the cleaning.
bool isCleanAbsolutePath(QStringView path)
{
    if (path.isEmpty() || path.front() != u'/')
        return false;
    const qsizetype last = path.size() - 1;
    for (qsizetype index = 0; index < last; ++index) {
        if (path[index] == u'/' && (path[index + 1] == u'/' || path[index + 1] == u'.'))
            return false;
    }
    return last == 0 || path[last] != u'/';
}

} // namespace

QString standardizedPath(const QString &path)
{
    return isCleanAbsolutePath(path) ? path : QDir::cleanPath(path);
}

bool isPlainLocalFileURL(const QUrl &url)
{
    return url.isLocalFile() && url.authority().isEmpty() && !url.hasQuery() && !url.hasFragment();
}

QString localFilePath(const QUrl &url)
{
    // The path as the URL keeps it is its decoded text unless it holds a "%".
    if (isPlainLocalFileURL(url)) {
        QString path = url.path(QUrl::PrettyDecoded);
        if (!path.contains(u'%'))
            return path;
    }
    return url.toLocalFile();
}

QString standardizedPath(const QUrl &fileURL)
{
    return standardizedPath(fileURL.isLocalFile() ? fileURL.toLocalFile() : fileURL.path());
}

QString standardizedPath(const OptionalFileURL &fileURL)
{
    if (!fileURL)
        return {};
    return standardizedPath(fileURL->isLocalFile() ? fileURL->toLocalFile() : fileURL->path());
}

QUrl standardizedFileURL(const QUrl &url)
{
    return QUrl::fromLocalFile(standardizedPath(url));
}

std::optional<QString> standardizedFolderPath(const QString &path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // A relative text names a folder below the current directory, as the catalog library takes it.
    return standardizedPath(QDir::isAbsolutePath(trimmed) ? trimmed : QDir::current().absoluteFilePath(trimmed));
}

std::optional<QString> normalizedCatalogSetPath(const QString &path)
{
    QStringList parts;
    for (const QString &part : path.split(u'|')) {
        QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts.push_back(std::move(trimmed));
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(u'|');
}

QStringList catalogSetAncestorPaths(const QString &path)
{
    QStringList ancestors;
    QString prefix;
    for (const QString &part : path.split(u'|', Qt::SkipEmptyParts)) {
        prefix = prefix.isEmpty() ? part : prefix + u'|' + part;
        ancestors.push_back(prefix);
    }
    return ancestors;
}

std::optional<QString> validatedFolderName(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(u'/') || trimmed.contains(u':'))
        return std::nullopt;
    return trimmed;
}

bool isSameOrDescendantPath(const QString &path, const QString &ancestor)
{
    const QString candidate = identityPath(path);
    const QString base = identityPath(ancestor);
    if (candidate == base)
        return true;
    return candidate.startsWith(base.endsWith(u'/') ? base : base + u'/');
}

QString rebasedPath(const QString &path, const QString &from, const QString &to)
{
    const QString standardized = standardizedPath(path);
    if (!isSameOrDescendantPath(path, from))
        return standardized;
    const QString base = identityPath(from);
    const QString target = standardizedPath(to);
    const QString candidate = identityPath(path);
    if (candidate == base)
        return target;
    // The root ancestor keeps its "/", which belongs to the remainder then.
    const QString remainder = candidate.mid(base.endsWith(u'/') ? base.size() - 1 : base.size());
    return target == u"/" ? remainder : target + remainder;
}

bool containsOnlyHiddenEntries(const QStringList &entryNames)
{
    return std::ranges::all_of(entryNames, [](const QString &name) { return name.startsWith(u'.'); });
}

bool fileOrLinkExists(const QString &path)
{
    struct stat status {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

} // namespace pondlark
