// Desktop entries read, listed for a type and launched as the desktop does, and the file manager's
// bus call on a private session bus.
#include "platform/DesktopEntry.h"
#include "platform/Workspace.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pondlark {
namespace {

// Runs desktop entries through real files, processes and a real bus: a test writes entry files
// into a temporary folder, calls DesktopEntries on them and compares what comes back. The listing
// test starts this same test program again as a child with a changed environment; the two halves
// meet only through two environment variables and an output file. The launch test uses a shell
// script as the launched application and reads back the arguments it recorded. The bus test
// replaces the opener of Workspace, which is shared state, and puts it back at the end.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    // The bytes reach the disk at the latest when file is destroyed on return, so a caller may
    // read the path or start a program on it straight away.
    file.write(text);
}

TEST(DesktopEntry, OnlyInstalledApplicationsAreRead)
{
    QTemporaryDir folder;
    struct Case {
        const char *text;
        bool read;
    };
    // Only the first text may yield an entry. The others fail for a type that is not an
    // application, a program that cannot be found, a quote in Exec that never closes, and text
    // without any entry group.
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\nName=Viewer\nIcon=eye\nExec=/usr/bin/true %F\n", true},
        {"[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org/\n", false},
        {"[Desktop Entry]\nType=Application\nName=Gone\nExec=no-such-program-here %F\n", false},
        {"[Desktop Entry]\nType=Application\nName=Unclosed\nExec=\"/usr/bin/true %F\n", false},
        {"not an entry at all", false},
    };
    for (const Case &c : cases) {
        const QString path = folder.filePath(QStringLiteral("entry.desktop"));
        // Each round reuses the same path; opening with WriteOnly truncates, so a short text is
        // not followed by the tail of a longer one before it.
        writeFile(path, c.text);
        const std::optional<DesktopEntry> entry = DesktopEntries::read(path);
        EXPECT_EQ(entry.has_value(), c.read) << c.text;
        if (entry && c.read) {
            EXPECT_EQ(entry->name, QStringLiteral("Viewer"));
            EXPECT_EQ(entry->icon, QStringLiteral("eye"));
            EXPECT_EQ(entry->filePath, path);
        }
    }
}

// The desktop's association rules, as the environment of the child running it gives them.
constexpr char applicationsTypeVariable[] = "PONDLARK_TEST_APPLICATIONS_TYPE";
constexpr char applicationsOutputVariable[] = "PONDLARK_TEST_APPLICATIONS_OUTPUT";

// The DISABLED_ prefix keeps this out of ordinary runs, where neither variable is set. The test
// below runs it by passing both a filter with its exact name and the flag that allows disabled
// tests.
TEST(DesktopEntryChild, DISABLED_WritesTheApplicationsOfAType)
{
    QStringList names;
    for (const DesktopEntry &entry :
         DesktopEntries::applicationsFor(qEnvironmentVariable(applicationsTypeVariable)))
        names.append(QFileInfo(entry.filePath).fileName());
    // One file name per line. An empty list gives an empty file, which the parent's SkipEmptyParts
    // turns back into an empty list.
    writeFile(qEnvironmentVariable(applicationsOutputVariable), names.join(u'\n').toUtf8());
}

// GIO reads the folders once per process, so each environment gets a child of its own; the
// answer must be the one the desktop's own tool gives there.
TEST(DesktopEntry, ATypesApplicationsAreTheDesktopsWithItsDefaultFirst)
{
    QTemporaryDir home;
    const QString system = home.filePath(QStringLiteral("system"));
    const QString config = home.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(system + QStringLiteral("/applications")));
    ASSERT_TRUE(QDir().mkpath(config));
    // The three entries differ only in name, so which are listed, and in what order, depends on
    // the association lists written below.
    for (const char *name : {"alpha", "beta", "gamma"})
        writeFile(system + QStringLiteral("/applications/%1.desktop").arg(QLatin1String(name)),
                  QByteArray("[Desktop Entry]\nType=Application\nName=") + name +
                      "\nExec=/usr/bin/true %F\nMimeType=image/jpeg;\n");
    // An entry for another type, which must not turn up among the applications for image/jpeg.
    writeFile(system + QStringLiteral("/applications/text.desktop"),
              "[Desktop Entry]\nType=Application\nName=Text\nExec=/usr/bin/true %F\nMimeType=text/plain;\n");
    // A package's install indexes the folder's types (GIO reads them from that index).
    QProcess index;
    index.start(QStringLiteral("update-desktop-database"), {system + QStringLiteral("/applications")});
    ASSERT_TRUE(index.waitForFinished(60'000) && index.exitCode() == 0) << "update-desktop-database";
    // The general list's default gives way to the current desktop's own; the removed association
    // takes gamma away although its entry names the type.
    writeFile(config + QStringLiteral("/mimeapps.list"),
              "[Default Applications]\nimage/jpeg=alpha.desktop;\n"
              "[Removed Associations]\nimage/jpeg=gamma.desktop;\n");
    // The file name starts with the lower-case form of XDG_CURRENT_DESKTOP, set to Testdesk below.
    // The two must agree, or this list is not consulted and alpha stays the default.
    writeFile(config + QStringLiteral("/testdesk-mimeapps.list"),
              "[Default Applications]\nimage/jpeg=beta.desktop;\n");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The user's data folder and the system configuration folder point at paths that are never
    // created, so entries and defaults of the machine running the test cannot mix in.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), system);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), home.filePath(QStringLiteral("none")));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("Testdesk"));
    const QString output = home.filePath(QStringLiteral("applications.txt"));
    environment.insert(QString::fromLatin1(applicationsTypeVariable), QStringLiteral("image/jpeg"));
    environment.insert(QString::fromLatin1(applicationsOutputVariable), output);

    QProcess child;
    child.setProcessEnvironment(environment);
    // Forwarding lets a failure inside the child show up in this test's own output.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DesktopEntryChild.DISABLED_WritesTheApplicationsOfAType"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(60'000));
    ASSERT_EQ(child.exitCode(), 0);
    QFile written(output);
    // An exit code of 0 does not prove the child test ran, since a filter that matches nothing can
    // also end that way; the output file does.
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QStringList ours = QString::fromUtf8(written.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // beta leads as the default of the current desktop and alpha follows as a remaining
    // association. gamma was removed, and text handles another type.
    EXPECT_EQ(ours.join(u' ').toStdString(), "beta.desktop alpha.desktop");

    QProcess gio;
    gio.setProcessEnvironment(environment);
    gio.start(QStringLiteral("gio"), {QStringLiteral("mime"), QStringLiteral("image/jpeg")});
    ASSERT_TRUE(gio.waitForFinished(60'000));
    const QStringList lines = QString::fromUtf8(gio.readAllStandardOutput()).split(u'\n');
    QString theirDefault;
    QStringList registered;
    bool inRegistered = false;
    for (const QString &line : lines) {
        // Everything after the first colon is the default's file name. The tool lists its
        // applications on tab-indented lines under headings, so an unindented line switches
        // collecting on or off, and the default is left out of the registered ones because it is
        // put in front below.
        if (line.startsWith(QStringLiteral("Default application")))
            theirDefault = line.section(u':', 1).trimmed();
        else if (!line.startsWith(u'\t'))
            inRegistered = line.startsWith(QStringLiteral("Registered applications"));
        else if (inRegistered && line.trimmed() != theirDefault)
            registered.append(line.trimmed());
    }
    EXPECT_EQ(ours.join(u' ').toStdString(),
              (QStringList{theirDefault} + registered).join(u' ').toStdString())
        << lines.join(u'\n').toStdString();
}

TEST(DesktopEntry, ALaunchHandsTheFilesOverAsPathsAndOnlyLocalOnes)
{
    QTemporaryDir folder;
    const QString recorder = folder.filePath(QStringLiteral("record"));
    // Writes one argument per line to a .part file and then renames it to a name ending in the
    // first argument. The rename makes the file appear complete, so the waiting test cannot read a
    // half-written list.
    writeFile(recorder, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.part\" && mv \"$0.part\" \"$0.$1\"\n");
    QFile::setPermissions(recorder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The names hold what a shell or an option parser could misread: spaces, brackets and a
    // leading dash. Each must arrive as one unchanged argument.
    const QString spaced = folder.filePath(QStringLiteral("a b [1].jpg"));
    const QString dashed = folder.filePath(QStringLiteral("-x.jpg"));
    const QList<QUrl> files{QUrl::fromLocalFile(spaced), QUrl::fromLocalFile(dashed)};
    const QString entry = folder.filePath(QStringLiteral("recorder.desktop"));
    // The word files is a fixed argument ahead of %F; it becomes $1 in the script, so the record
    // lands in record.files.
    writeFile(entry, QStringLiteral("[Desktop Entry]\nType=Application\nName=Recorder\nExec=%1 files %F\n")
                         .arg(recorder)
                         .toUtf8());
    // An empty result means the launch succeeded; the two calls at the end expect a failure value
    // instead.
    EXPECT_EQ(DesktopEntries::launch(entry, files), std::nullopt);
    const QString recorded = recorder + QStringLiteral(".files");
    // The launch does not wait for the program to finish, so the record is polled for.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recorded), testing::eventTimeoutMilliseconds);
    QFile arguments(recorded);
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    EXPECT_EQ(
        QString::fromUtf8(arguments.readAll()).split(u'\n', Qt::SkipEmptyParts).join(u'|').toStdString(),
        (QStringList{QStringLiteral("files"), spaced, dashed}).join(u'|').toStdString());
    EXPECT_TRUE(DesktopEntries::launch(entry, {QUrl(QStringLiteral("https://example.org/a.jpg"))}));
    EXPECT_TRUE(DesktopEntries::launch(folder.filePath(QStringLiteral("none.desktop")), files));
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
        // Returning false leaves the message unhandled, so Qt answers it with an error.
        if (message.member() != u"ShowItems" || message.arguments().isEmpty())
            return false;
        shown += message.arguments().front().toStringList();
        // The caller learns from this reply that the files were shown; without it the call would
        // stay unanswered.
        connection.send(message.createReply());
        return true;
    }
};

// Run by CTest on a private bus of its own (dbus-run-session); skipped without a session bus.
TEST(FileManagerBus, RevealAsksTheFileManagerAndFallsBackToTheFolder)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The variable is required as well as the connection, so that a run inside an ordinary desktop
    // session neither claims the file manager's name nor calls the real one.
    if (!bus.isConnected() || !qEnvironmentVariableIsSet("PONDLARK_PRIVATE_SESSION_BUS"))
        GTEST_SKIP() << "needs a private session bus";
    QList<QUrl> opened;
    Workspace::setOpener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    // Both files share a folder, so the fallback opens /Photos once. The space in the second name
    // shows that the bus call carries encoded URLs, with %20.
    const QList<QUrl> files{QUrl::fromLocalFile("/Photos/a.jpg"), QUrl::fromLocalFile("/Photos/b c.jpg")};

    // No file manager on this bus yet: the folder opens.
    Workspace::revealFiles(files);
    QTRY_COMPARE_WITH_TIMEOUT(opened, QList<QUrl>{QUrl::fromLocalFile("/Photos")},
                              testing::eventTimeoutMilliseconds);

    FakeFileManager manager;
    // The object is registered before the service name, so whoever sees the name can already reach
    // the object.
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    opened.clear();
    Workspace::revealFiles(files);
    QTRY_COMPARE_WITH_TIMEOUT(
        manager.shown,
        (QStringList{QStringLiteral("file:///Photos/a.jpg"), QStringLiteral("file:///Photos/b%20c.jpg")}),
        testing::eventTimeoutMilliseconds);
    EXPECT_TRUE(opened.isEmpty());
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    // The opener captures the local list by reference, so it must not outlive this test.
    Workspace::setOpener(nullptr);
}

} // namespace
} // namespace pondlark
