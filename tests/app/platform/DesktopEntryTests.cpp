// Desktop entries from text, their command lines made into argument lists, the applications of
// a type with the default first, and the file manager's bus call on a private session bus.
#include "platform/DesktopEntry.h"
#include "platform/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pondlark {
namespace {

TEST(DesktopEntry, TheMainGroupIsReadWithItsEscapes)
{
    const std::optional<DesktopEntry> entry = DesktopEntries::parse("# comment\n"
                                                                    "[Desktop Entry]\n"
                                                                    "Type = Application\n"
                                                                    "Name=Photo\\sViewer\n"
                                                                    "Name[de]=Bildbetrachter\n"
                                                                    "Exec=viewer %U\n"
                                                                    "MimeType=image/jpeg;image/png;;\n"
                                                                    "[Desktop Action New]\n"
                                                                    "Exec=viewer --new\n"
                                                                    "NoDisplay=true\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, QStringLiteral("Photo Viewer"));
    EXPECT_EQ(entry->exec, QStringLiteral("viewer %U"));
    EXPECT_EQ(entry->mimeTypes, (QStringList{QStringLiteral("image/jpeg"), QStringLiteral("image/png")}));
    EXPECT_TRUE(entry->isLaunchable()) << "keys of other groups do not count";

    EXPECT_FALSE(DesktopEntries::parse("[Other]\nExec=x\n"));
    EXPECT_FALSE(DesktopEntries::parse(QByteArray(DesktopEntries::byteLimit + 1, '#')));
    EXPECT_FALSE(DesktopEntries::parse("[Desktop Entry]\nType=Application\nExec=x\nHidden=true\n")->isLaunchable());
}

TEST(DesktopEntry, CommandLinesBecomeArgumentListsOrAreRefused)
{
    const QList<QUrl> files{QUrl::fromLocalFile("/p/a b.jpg"), QUrl::fromLocalFile("/p/-x.jpg")};
    const QString a = QStringLiteral("/p/a b.jpg");
    const QString x = QStringLiteral("/p/-x.jpg");
    const QString aURL = QStringLiteral("file:///p/a%20b.jpg");
    const QString xURL = QStringLiteral("file:///p/-x.jpg");
    using Commands = std::vector<DesktopEntryCommand>;
    struct Case {
        QString exec;
        std::optional<Commands> expected;
    };
    const Case cases[] = {
        {"viewer %F", Commands{{"viewer", {a, x}}}},
        {"viewer %U", Commands{{"viewer", {aURL, xURL}}}},
        {"viewer --one %f", Commands{{"viewer", {"--one", a}}, {"viewer", {"--one", x}}}},
        {"viewer --file=%u", Commands{{"viewer", {"--file=" + aURL}}, {"viewer", {"--file=" + xURL}}}},
        {"viewer", Commands{{"viewer", {a, x}}}},
        {"\"/opt/My Viewer/run\" --title \"%c\" 100%% %i %F", Commands{{"/opt/My Viewer/run", {"--title", "Viewer", "100%", "--icon", "eye", a, x}}}},
        {"viewer \"say \\\"hi\\\" \\$HOME\" %F", Commands{{"viewer", {"say \"hi\" $HOME", a, x}}}},
        {"viewer %d %m %F", Commands{{"viewer", {a, x}}}},
        {"sh -c 'rm -rf ~' ; %F", Commands{{"sh", {"-c", "'rm", "-rf", "~'", ";", a, x}}}},
        {"viewer %z", std::nullopt},
        {"viewer 50%", std::nullopt},
        {"viewer \"open", std::nullopt},
        {"", std::nullopt},
        {"%F", std::nullopt},
        {"%c %F", std::nullopt},
    };
    for (const Case &c : cases) {
        DesktopEntry entry;
        entry.name = QStringLiteral("Viewer");
        entry.icon = QStringLiteral("eye");
        entry.exec = c.exec;
        EXPECT_EQ(DesktopEntries::commands(entry, files), c.expected) << c.exec.toStdString();
    }
    DesktopEntry relative;
    relative.exec = QStringLiteral("viewer %F");
    EXPECT_EQ(DesktopEntries::commands(relative, {QUrl(QStringLiteral("file:relative.jpg"))}), std::nullopt)
        << "only absolute paths are handed over";
}

TEST(DesktopEntry, ATypesApplicationsListItsDefaultFirst)
{
    QTemporaryDir home;
    const QString applications = home.filePath(QStringLiteral("data/applications"));
    ASSERT_TRUE(QDir().mkpath(applications + QStringLiteral("/vendor")));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("config"))));
    auto write = [](const QString &path, const QByteArray &text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(applications + QStringLiteral("/aaa.desktop"),
          "[Desktop Entry]\nType=Application\nName=Alpha\nExec=alpha %F\nMimeType=image/jpeg;\n");
    write(applications + QStringLiteral("/vendor/zed.desktop"),
          "[Desktop Entry]\nType=Application\nName=Zed\nExec=zed %F\nMimeType=image/jpeg;\n");
    write(applications + QStringLiteral("/hidden.desktop"),
          "[Desktop Entry]\nType=Application\nName=Hidden\nExec=h %F\nMimeType=image/jpeg;\nNoDisplay=true\n");
    write(applications + QStringLiteral("/text.desktop"),
          "[Desktop Entry]\nType=Application\nName=Text\nExec=t %F\nMimeType=text/plain;\n");
    write(home.filePath(QStringLiteral("config/mimeapps.list")),
          "[Default Applications]\nimage/jpeg=missing.desktop;vendor-zed.desktop;\n");
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_DATA_DIRS", home.filePath(QStringLiteral("none")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", home.filePath(QStringLiteral("none")).toUtf8());
    QStringList names;
    for (const DesktopEntry &entry : DesktopEntries::applicationsFor(QStringLiteral("image/jpeg")))
        names.append(entry.name);
    for (const char *name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
        qunsetenv(name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Zed"), QStringLiteral("Alpha")}));
}

// Answers ShowItems on the bus as a file manager would.
class FakeFileManager : public QDBusVirtualObject {
public:
    QStringList shown;

    QString introspect(const QString &path) const override
    {
        (void)path;
        return {};
    }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != u"ShowItems" || message.arguments().isEmpty())
            return false;
        shown += message.arguments().front().toStringList();
        connection.send(message.createReply());
        return true;
    }
};

// Run by CTest on a private bus of its own (dbus-run-session); skipped without a session bus.
TEST(FileManagerBus, RevealAsksTheFileManagerAndFallsBackToTheFolder)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !qEnvironmentVariableIsSet("PONDLARK_PRIVATE_SESSION_BUS"))
        GTEST_SKIP() << "needs a private session bus";
    QList<QUrl> opened;
    Workspace::setOpener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    const QList<QUrl> files{QUrl::fromLocalFile("/Photos/a.jpg"), QUrl::fromLocalFile("/Photos/b c.jpg")};

    // No file manager on this bus yet: the folder opens.
    Workspace::revealFiles(files);
    QTRY_COMPARE_WITH_TIMEOUT(opened, QList<QUrl>{QUrl::fromLocalFile("/Photos")}, 10000);

    FakeFileManager manager;
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    opened.clear();
    Workspace::revealFiles(files);
    QTRY_COMPARE_WITH_TIMEOUT(manager.shown,
                              (QStringList{QStringLiteral("file:///Photos/a.jpg"), QStringLiteral("file:///Photos/b%20c.jpg")}),
                              10000);
    EXPECT_TRUE(opened.isEmpty());
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    Workspace::setOpener(nullptr);
}

} // namespace
} // namespace pondlark
