// The logs and caches folders under the XDG state and cache homes, the test-host switch and a
// process's own temporary entries.
#include "platform/StandardLocations.h"

#include "support/ScopedVariable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <optional>

namespace pondlark {
namespace {

using testing::ScopedVariable;

TEST(StandardLocations, LogsAndCachesAreThePondlarkFoldersOfTheStateAndCacheHomes)
{
    struct Folder {
        const char *variable;
        QString (*folder)();
        QString fallback;
    };
    const Folder folders[] = {
        {"XDG_STATE_HOME", StandardLocations::logsFolder, QDir::homePath() + QStringLiteral("/.local/state/Pondlark")},
        {"XDG_CACHE_HOME", StandardLocations::cachesFolder, QDir::homePath() + QStringLiteral("/.cache/Pondlark")},
    };
    ScopedVariable host("PONDLARK_TEST_HOST", std::nullopt);
    for (const Folder &folder : folders) {
        const std::pair<std::optional<QByteArray>, QString> cases[] = {
            {QByteArray("/srv/home/"), QStringLiteral("/srv/home/Pondlark")},
            {std::nullopt, folder.fallback},
            {QByteArray(""), folder.fallback},
            // A relative home is invalid and ignored.
            {QByteArray("home"), folder.fallback},
        };
        for (const auto &[value, expected] : cases) {
            ScopedVariable home(folder.variable, value);
            EXPECT_EQ(folder.folder(), expected) << folder.variable << "=" << value.value_or("<unset>").toStdString();
        }
    }
}

TEST(StandardLocations, ATestHostKeepsItsCachesInTheTemporaryFolder)
{
    const QString processFolder = StandardLocations::processTemporaryPath(QStringLiteral("pondlark-test-caches-%1"));
    const QString ownHome = QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/pondlark-own-cache-home");
    const std::pair<std::optional<QByteArray>, QString> cases[] = {
        // A test that points the cache home into the temporary folder gets a fresh cache there.
        {QFile::encodeName(ownHome), ownHome + QStringLiteral("/Pondlark")},
        // The user's own cache home is never written by a test.
        {QByteArray("/srv/cache"), processFolder},
        {std::nullopt, processFolder},
    };
    ScopedVariable host("PONDLARK_TEST_HOST", QByteArray("1"));
    for (const auto &[value, expected] : cases) {
        ScopedVariable cacheHome("XDG_CACHE_HOME", value);
        EXPECT_EQ(StandardLocations::cachesFolder(), expected) << value.value_or("<unset>").toStdString();
    }
}

TEST(StandardLocations, TestHostIsMarkedByItsVariable)
{
    {
        ScopedVariable host("PONDLARK_TEST_HOST", QByteArray("1"));
        EXPECT_TRUE(StandardLocations::isTestHost());
    }
    ScopedVariable host("PONDLARK_TEST_HOST", std::nullopt);
    EXPECT_FALSE(StandardLocations::isTestHost());
}

TEST(StandardLocations, AProcessStartsItsTemporaryEntriesWithNothingAnEarlierProcessLeft)
{
    // What a finished process of the same number left, a file and a folder with a file in it.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString file =
        QDir::tempPath() + QStringLiteral("/pondlark-location-test-") + pid + QStringLiteral(".log");
    const QString folder =
        QDir::tempPath() + QStringLiteral("/pondlark-location-test-") + pid + QStringLiteral("-dir");
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(file, "an earlier process's line\n"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(write(folder + QStringLiteral("/left.txt"), "old"));

    EXPECT_EQ(StandardLocations::processTemporaryPath(QStringLiteral("pondlark-location-test-%1.log")), file);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(StandardLocations::processTemporaryPath(QStringLiteral("pondlark-location-test-%1-dir")),
              folder);
    EXPECT_FALSE(QFileInfo::exists(folder));

    // This process's own entries stay for the rest of its life.
    ASSERT_TRUE(write(file, "this process's line\n"));
    EXPECT_EQ(StandardLocations::processTemporaryPath(QStringLiteral("pondlark-location-test-%1.log")), file);
    EXPECT_TRUE(QFileInfo::exists(file));
    QFile::remove(file);
}

} // namespace
} // namespace pondlark
