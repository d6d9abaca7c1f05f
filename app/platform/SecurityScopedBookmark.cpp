// Bookmarks as JSON and a process-wide count of scoped access.
#include "platform/SecurityScopedBookmark.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace pondlark::SecurityScopedBookmark {

namespace {

// Guards the table that counts() hands out by plain reference. counts() does no locking itself, so
// startAccessing, stopAccessing and accessCount take this lock before they call it.
std::mutex countsLock;
// Keyed by the path text exactly as the caller gave it: "/a" and "/a/" are counted apart, so a
// stop must pass the same spelling as its start.
std::map<QString, int> &counts()
{
    static std::map<QString, int> table;
    return table;
}

const QString pathKey = QStringLiteral("path");
const QString inodeKey = QStringLiteral("inode");

} // namespace

std::optional<QByteArray> create(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    struct stat status {};
    // stat follows links, so for a link the inode recorded is that of the folder it leads to;
    // resolve() does the same and the two stay comparable.
    if (::stat(QFile::encodeName(absolute).constData(), &status) != 0)
        return std::nullopt;
    QJsonObject object;
    object.insert(pathKey, absolute);
    // Kept as decimal text, since a JSON number read as a double loses exactness above 2^53.
    object.insert(inodeKey, QString::number(status.st_ino));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Resolution> resolve(const QByteArray &data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QString path = object.value(pathKey).toString();
    // Only an absolute path names a folder; anything else would depend on the current directory.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(u'\0')))
        return std::nullopt;
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    // A missing or non-text inode reads as an empty string, which equals no number, so such a
    // bookmark still resolves but counts as stale.
    const bool sameFile = object.value(inodeKey).toString() == QString::number(status.st_ino);
    return Resolution{QDir::cleanPath(path), !sameFile};
}

bool startAccessing(const QString &path)
{
    if (::access(QFile::encodeName(path).constData(), R_OK) != 0)
        return false;
    std::lock_guard lock(countsLock);
    ++counts()[path];
    return true;
}

void stopAccessing(const QString &path)
{
    std::lock_guard lock(countsLock);
    const auto found = counts().find(path);
    if (found == counts().end())
        return;
    // The table holds only positive counts: of two starts, the first stop leaves 1 and the second
    // erases the entry.
    if (--found->second <= 0)
        counts().erase(found);
}

int accessCount(const QString &path)
{
    std::lock_guard lock(countsLock);
    const auto found = counts().find(path);
    return found == counts().end() ? 0 : found->second;
}

} // namespace pondlark::SecurityScopedBookmark
