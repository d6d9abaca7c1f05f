// The folders where the program keeps its own files on this platform.
#include "platform/StandardLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <optional>
#include <set>

namespace pondlark::StandardLocations {

namespace {

const QString applicationFolderName = QStringLiteral("Pondlark");

// The XDG base-directory rule: a relative value is invalid and is ignored.
QString baseDirectory(const char *variable, const QString &fallbackBelowHome)
{
    // An unset variable reads as an empty string and takes the same way to the fallback as an
    // empty one.
    const QString configured = qEnvironmentVariable(variable);
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    // The fallback brings its own leading slash.
    return QDir::homePath() + fallbackBelowHome;
}

// A base folder the test itself pointed into the temporary folder; none otherwise, so that a
// test host never writes into the user's own folders.
std::optional<QString> testHomeInTemporaryFolder(const char *variable)
{
    const QString configured = qEnvironmentVariable(variable);
    if (configured.isEmpty() || !QDir::isAbsolutePath(configured))
        return std::nullopt;
    const QString home = QDir::cleanPath(configured);
    // Both paths are cleaned before they are compared, so "/tmp/../home/u" counts as "/home/u" and
    // is refused.
    const QString temporary = QDir::cleanPath(temporaryFolder());
    // The slash keeps "/tmp2/x" from passing as inside "/tmp", and also refuses the temporary
    // folder itself.
    if (!home.startsWith(temporary + QLatin1Char('/')))
        return std::nullopt;
    return home;
}

} // namespace

bool isTestHost()
{
    // Only the variable's presence counts; an empty value is enough.
    return qEnvironmentVariableIsSet("PONDLARK_TEST_HOST");
}

QString logsFolder()
{
    return baseDirectory("XDG_STATE_HOME", QStringLiteral("/.local/state")) + QLatin1Char('/') +
           applicationFolderName;
}

QString cachesFolder()
{
    if (isTestHost()) {
        if (const auto home = testHomeInTemporaryFolder("XDG_CACHE_HOME"))
            return *home + QLatin1Char('/') + applicationFolderName;
        // Also taken when the variable points outside the temporary folder. The first call clears
        // the path, later ones only return it.
        return processTemporaryPath(QStringLiteral("pondlark-test-caches-%1"));
    }
    return baseDirectory("XDG_CACHE_HOME", QStringLiteral("/.cache")) + QLatin1Char('/') + applicationFolderName;
}

QString applicationSupportFolder()
{
    if (isTestHost()) {
        if (const auto home = testHomeInTemporaryFolder("XDG_DATA_HOME"))
            return *home + QLatin1Char('/') + applicationFolderName;
        return processTemporaryPath(QStringLiteral("pondlark-test-data-%1"));
    }
    return baseDirectory("XDG_DATA_HOME", QStringLiteral("/.local/share")) + QLatin1Char('/') +
           applicationFolderName;
}

QString temporaryFolder()
{
    return QDir::tempPath();
}

QString processTemporaryPath(const QString &pattern)
{
    // Process 4321 and the pattern "pondlark-test-data-%1" give "pondlark-test-data-4321" in the
    // temporary folder.
    const QString path = QDir(temporaryFolder()).filePath(pattern.arg(QCoreApplication::applicationPid()));
    static std::mutex lock;
    static std::set<QString> cleared;
    // Held through the removal too, so a second thread asking for the same path gets it only after
    // the old contents are gone and cannot lose what it then writes.
    std::lock_guard guard(lock);
    // The insertion succeeds once per path; clearing again on a later call would delete this
    // process's own files.
    if (cleared.insert(path).second) {
        const QFileInfo entry(path);
        // isDir() follows links, so a link to a folder needs the second test: it goes to the
        // branch below, which removes the link and leaves the folder it leads to. There exists()
        // is false for a dangling link, hence isSymLink() again.
        if (entry.isDir() && !entry.isSymLink())
            QDir(path).removeRecursively();
        else if (entry.exists() || entry.isSymLink())
            QFile::remove(path);
    }
    return path;
}

} // namespace pondlark::StandardLocations
