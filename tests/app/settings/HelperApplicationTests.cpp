// The helper applications: the stored list read strictly and normalised, the defaults found on
// disk, the menu titles with their counts, and the availability cache answering at once while
// one background lookup per extension runs.
#include "settings/HelperApplication.h"

#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

#include <atomic>

namespace pondlark {
namespace {

using Apps = std::vector<HelperApplication>;

QStringList namesAndPaths(const Apps &apps)
{
    QStringList out;
    for (const HelperApplication &app : apps)
        out << app.name + u'|' + app.path;
    return out;
}

TEST(HelperApplication, StoredListIsReadStrictlyAndNormalised)
{
    const std::vector<std::pair<QString, QStringList>> cases{
        {"", {}},
        {"[]", {}},
        {"{\"name\":\"A\",\"path\":\"/a\"}", {}},
        {"[{\"name\":\"A\"}]", {}},
        {"[{\"name\":\"A\",\"path\":\"/a\"},{\"name\":\"B\"}]", {}},
        {"[{\"name\":\"A\",\"path\":5}]", {}},
        {"[1]", {}},
        {"[{\"name\":\"Editor\",\"path\":\"/opt/e.desktop\",\"extra\":1}]", {"Editor|/opt/e.desktop"}},
        // Paths differing only by surrounding spaces are one entry, named as the first.
        {"[{\"name\":\" First \",\"path\":\" /x/tool.desktop\"},{\"name\":\"Second\",\"path\":\"/x/tool.desktop \"}]",
         {"First|/x/tool.desktop"}},
        // A blank name shows the file name without its extension; a blank path is dropped; the
        // order is natural (digits by value, case ignored).
        {"[{\"name\":\"Tool 10\",\"path\":\"/t10\"},{\"name\":\"  \",\"path\":\"/apps/Some Editor.desktop\"},"
         "{\"name\":\"x\",\"path\":\"  \"},{\"name\":\"tool 9\",\"path\":\"/t9\"}]",
         {"Some Editor|/apps/Some Editor.desktop", "tool 9|/t9", "Tool 10|/t10"}},
        // A file name ending in a space before its extension gives a trimmed name, so the list
        // reads back as it was stored.
        {"[{\"name\":\"\",\"path\":\"/opt/Too .desktop\"}]", {"Too|/opt/Too .desktop"}},
    };
    for (const auto &[text, expected] : cases) {
        const auto decoded = HelperApplication::decodeList(text);
        EXPECT_EQ(namesAndPaths(decoded), expected) << text.toStdString();
        EXPECT_EQ(HelperApplication::normalizedList(decoded), decoded) << text.toStdString();
    }

    const Apps apps{{"Zed", "/z"}, {"", "/b/Alpha.desktop"}, {"Dup", "/z"}};
    const QString encoded = HelperApplication::encodeList(apps);
    EXPECT_EQ(encoded, R"([{"name":"Alpha","path":"/b/Alpha.desktop"},{"name":"Zed","path":"/z"}])");
    EXPECT_EQ(HelperApplication::decodeList(encoded), HelperApplication::normalizedList(apps));
}

TEST(HelperApplication, DefaultsAreTheCandidatesOnDiskAndStandInForAnEmptyList)
{
    testing::TemporaryDirectory folder;
    const QString present = QString::fromStdString((folder / "viewer.desktop").string());
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Picture Viewer\nExec=/bin/true %F\n");
    file.close();
    const QString executable = QString::fromStdString((folder / "retoucher").string());
    QFile tool(executable);
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.close();
    const QString missing = QString::fromStdString((folder / "gone.desktop").string());

    EXPECT_EQ(namesAndPaths(HelperApplication::defaultsAmong({missing, executable, present})),
              (QStringList{"Picture Viewer|" + present, "retoucher|" + executable}));
    EXPECT_EQ(HelperApplication::effectiveList("[]"), HelperApplication::detectedDefaults());
    EXPECT_EQ(HelperApplication::effectiveList("[{\"name\":\"A\"}]"), HelperApplication::detectedDefaults());
    EXPECT_EQ(namesAndPaths(HelperApplication::effectiveList("[{\"name\":\"A\",\"path\":\"/a\"}]")),
              QStringList{"A|/a"});
}

TEST(HelperApplicationMenuEntry, CountsAndTitlesFollowTheFilesEachApplicationOpens)
{
    const Apps apps{{"Viewer", "/apps/viewer.desktop"}, {"Editor", "/apps/editor.desktop"}, {"Other", "/apps/other"}};
    const std::vector<QString> jpeg{"/apps/./editor.desktop", "/apps/viewer.desktop"};
    const std::vector<QString> raw{"/apps/sub/../viewer.desktop"};
    const std::vector<QString> none;
    // Two of five files opened by Viewer and one by Editor: the most supported first.
    const auto entries = HelperApplicationMenuEntry::makeEntries(apps, {jpeg, raw, none, none, none});
    QStringList titles;
    for (const auto &entry : entries)
        titles << entry.title();
    EXPECT_EQ(titles, (QStringList{"Viewer (supports 2 of 5)", "Editor (supports 1 of 5)", "Other (not registered)"}));

    const std::vector<std::tuple<qsizetype, qsizetype, QString>> cases{
        {0, 0, "Viewer"}, {3, 3, "Viewer"}, {0, 3, "Viewer (not registered)"}, {4, 3, "Viewer (not registered)"},
        {2, 5, "Viewer (supports 2 of 5)"}};
    for (const auto &[supported, total, title] : cases) {
        const HelperApplicationMenuEntry entry{apps[0], supported, total};
        EXPECT_EQ(entry.title(), title);
    }
    // Linux tells paths apart by letter case: another case is another file.
    const auto cased = HelperApplicationMenuEntry::makeEntries({apps[0]}, {{"/Apps/Viewer.desktop"}});
    EXPECT_EQ(cased.front().supportedItemCount, 0);
}

TEST(HelperAppAvailabilityCache, MenusNeverWaitAndEachExtensionIsLookedUpOnce)
{
    std::atomic<int> lookups = 0;
    // The lookups wait until both menus were asked, so the first answers are the names alone.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    HelperAppAvailabilityCache cache([&lookups, released](const QString &extension) {
        released.wait();
        ++lookups;
        return extension == "jpg" ? std::vector<QString>{"/apps/viewer.desktop"} : std::vector<QString>{};
    });
    const Apps apps{{"Viewer", "/apps/viewer.desktop"}, {"Moved", "/apps/moved.desktop"}};
    QList<QUrl> files;
    for (const char *name : {"/p/a.JPG", "/p/b.jpg", "/p/c.jpg", "/p/noext", "/p/d.tif"})
        files << QUrl::fromLocalFile(name);

    QSignalSpy changed(&cache, &HelperAppAvailabilityCache::willChange);
    const auto first = cache.menuEntries(apps, files);
    // Names only at first, from a second menu too, and one lookup covers both.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].title(), "Moved");
    EXPECT_EQ(first[1].title(), "Viewer");
    EXPECT_EQ(cache.menuEntries(apps, files), first);
    release.set_value();
    ASSERT_TRUE(changed.wait(testing::eventTimeoutMilliseconds));
    EXPECT_EQ(lookups.load(), 3) << "jpg, the empty extension and tif";

    // A moved application is still offered, as not registered; the open action reports it gone.
    const auto counted = cache.menuEntries(apps, files);
    ASSERT_EQ(counted.size(), 2u);
    EXPECT_EQ(counted[0].title(), "Viewer (supports 3 of 5)");
    EXPECT_EQ(counted[1].title(), "Moved (not registered)");
    EXPECT_EQ(lookups.load(), 3);
}

constexpr char lookupOutputVariable[] = "PONDLARK_TEST_LOOKUP_OUTPUT";

TEST(HelperAppAvailabilityCacheChild, DISABLED_WritesTheDesktopsApplicationsForJPEG)
{
    const auto lookup = HelperAppAvailabilityCache::desktopLookup();
    QStringList paths;
    for (const QString &path : lookup("jpg"))
        paths.append(path);
    if (!lookup("").empty())
        paths.append(QStringLiteral("(an empty extension found applications)"));
    QFile output(qEnvironmentVariable(lookupOutputVariable));
    ASSERT_TRUE(output.open(QIODevice::WriteOnly));
    output.write(paths.join(u'\n').toUtf8());
}

// The desktop reads its folders once per process: the lookup runs in a child whose data folder
// holds the entry.
TEST(HelperAppAvailabilityCache, TheDesktopRegistersItsEntriesByContentType)
{
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath("applications"));
    const QString entryPath = home.filePath("applications/pondlark-test-viewer.desktop");
    QFile entry(entryPath);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Test Viewer\nExec=/bin/true %F\nMimeType=image/jpeg;\n");
    entry.close();
    // Indexed as an install does: the desktop reads a folder's types from its index.
    QProcess index;
    index.start(QStringLiteral("update-desktop-database"), {home.filePath("applications")});
    ASSERT_TRUE(index.waitForFinished(60'000) && index.exitCode() == 0) << "update-desktop-database";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    environment.insert(QString::fromLatin1(lookupOutputVariable), home.filePath("found.txt"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=HelperAppAvailabilityCacheChild.*"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(60'000));
    ASSERT_EQ(child.exitCode(), 0);
    QFile found(home.filePath("found.txt"));
    ASSERT_TRUE(found.open(QIODevice::ReadOnly));
    const QStringList paths = QString::fromUtf8(found.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(paths.contains(QDir::cleanPath(entryPath))) << paths.join(u' ').toStdString();
    EXPECT_FALSE(paths.contains(QStringLiteral("(an empty extension found applications)")));
}

} // namespace
} // namespace pondlark
