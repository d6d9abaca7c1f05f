// The folders where the program keeps its own files on this platform.
#include "platform/StandardLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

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
        return QDir::tempPath() + QStringLiteral("/pondlark-test-caches-") +
               QString::number(QCoreApplication::applicationPid());
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

QString temporaryFolder()
{
    return QDir::tempPath();
}

} // namespace pondlark::StandardLocations
