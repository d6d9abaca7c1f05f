// The folders where the program keeps its own files on this platform.
#include "platform/StandardLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>
#include <set>

namespace pondlark::StandardLocations {

namespace {

const QString applicationFolderName = QStringLiteral("Pondlark");

// The XDG base-directory rule: a relative value is invalid and is ignored.
QString stateHome()
{
    const QString configured = qEnvironmentVariable("XDG_STATE_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return QDir::homePath() + QStringLiteral("/.local/state");
}

} // namespace

bool isTestHost()
{
    return qEnvironmentVariableIsSet("PONDLARK_TEST_HOST");
}

QString logsFolder()
{
    return stateHome() + QLatin1Char('/') + applicationFolderName;
}

QString cachesFolder()
{
    if (isTestHost())
        return processTemporaryPath(QStringLiteral("pondlark-test-caches-%1"));
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

QString temporaryFolder()
{
    return QDir::tempPath();
}

QString processTemporaryPath(const QString &pattern)
{
    const QString path = QDir(temporaryFolder()).filePath(pattern.arg(QCoreApplication::applicationPid()));
    static std::mutex lock;
    static std::set<QString> cleared;
    std::lock_guard guard(lock);
    if (cleared.insert(path).second) {
        const QFileInfo entry(path);
        if (entry.isDir() && !entry.isSymLink())
            QDir(path).removeRecursively();
        else if (entry.exists() || entry.isSymLink())
            QFile::remove(path);
    }
    return path;
}

} // namespace pondlark::StandardLocations
