// QDesktopServices, the FileManager1 bus service and QProcess behind the workspace.
#include "platform/Workspace.h"

#include "platform/FileValues.h"
#include "platform/RegularFile.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

#include <set>

namespace pondlark::Workspace {

namespace {

// The slot that setOpener writes and openURL reads. It is made on first use, and an empty function
// in it means the desktop's own opener. The two slots below work the same way.
std::function<bool(const QUrl &)> &installedOpener()
{
    static std::function<bool(const QUrl &)> opener;
    return opener;
}

FileManagerCall &installedFileManagerCall()
{
    static FileManagerCall call;
    return call;
}

Launcher &installedLauncher()
{
    static Launcher launcher;
    return launcher;
}

// Without a session bus done is called before this returns; otherwise it is called later from the
// event loop, so a caller must be ready for both.
void callFileManager(const QStringList &uris, std::function<void(bool)> done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done(false);
        return;
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                       QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes the URIs and a startup id; both have to be there to match the method's
    // signature.
    message << uris << QString();
    // Asynchronous, so that a file manager slow to start never holds the window.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 10'000));
    // An error reply, a missing service or no answer within 10,000 ms, ten seconds, all finish the
    // watcher with an error, so done hears of each as false.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher *finished) {
                         const bool shown = !finished->isError();
                         // Deleted later because the watcher is still emitting this signal, and
                         // the running lambda, with the done it holds, goes away with the watcher.
                         finished->deleteLater();
                         done(shown);
                     });
}

bool startDetached(const QString &program, const QStringList &arguments)
{
    if (const Launcher &launcher = installedLauncher())
        return launcher(program, arguments);
    return QProcess::startDetached(program, arguments);
}

// The regular-file test is needed because a directory can carry execute permission too.
bool isExecutableRegularFile(const QString &path)
{
    const FileStatus status = readFileStatus(path);
    return status.error == 0 && status.isRegularFile && QFileInfo(path).isExecutable();
}

} // namespace

bool openURL(const QUrl &url)
{
    if (const auto &opener = installedOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

void setOpener(std::function<bool(const QUrl &)> opener)
{
    installedOpener() = std::move(opener);
}

void revealFiles(const QList<QUrl> &fileURLs, RevealDone done)
{
    // The bus service takes URIs, so they go fully encoded: a space in a name becomes %20.
    QStringList uris;
    for (const QUrl &url : fileURLs)
        uris.append(url.toString(QUrl::FullyEncoded));
    // Holds its own copies of the URLs and of done, since it can run after revealFiles has
    // returned. Both the installed call and the bus call end here, with whether the files were
    // shown.
    auto fallBack = [fileURLs, done = std::move(done)](bool shown) {
        bool foldersOpened = true;
        if (!shown) {
            std::set<QString> folders;
            for (const QUrl &url : fileURLs) {
                const QString folder = QFileInfo(url.toLocalFile()).absolutePath();
                // insert reports false for a folder already seen, so three files in two folders
                // open two folders. One that cannot be opened marks the whole attempt as failed,
                // but the rest are still tried.
                if (folders.insert(folder).second && !openURL(QUrl::fromLocalFile(folder)))
                    foldersOpened = false;
            }
        }
        if (!done)
            return;
        if (shown || foldersOpened)
            done(std::nullopt);
        else
            done(QStringLiteral("no file manager answered, and no application opens folders"));
    };
    if (const FileManagerCall &call = installedFileManagerCall())
        call(uris, std::move(fallBack));
    else
        callFileManager(uris, std::move(fallBack));
}

void setFileManagerCall(FileManagerCall call)
{
    installedFileManagerCall() = std::move(call);
}

void setLauncher(Launcher launcher)
{
    installedLauncher() = std::move(launcher);
}

// The ending alone decides which way is taken: a path ending in .desktop is read as an entry and
// is never tried as a program.
std::optional<DesktopEntry> applicationAt(const QString &path)
{
    if (path.endsWith(QLatin1String(".desktop")))
        return DesktopEntries::read(path);
    if (!isExecutableRegularFile(path))
        return std::nullopt;
    // The name drops only the last suffix: /opt/viewer-1.2.run is named viewer-1.2.
    return DesktopEntry{path, QFileInfo(path).completeBaseName(), QString()};
}

std::optional<QString> openWithApplication(const QString &applicationPath, const QList<QUrl> &files)
{
    // Looked up again at launch, so an application that has gone since it was chosen gets a
    // message instead of a start.
    if (!applicationAt(applicationPath))
        return QStringLiteral("The application cannot be found.");
    if (applicationPath.endsWith(QLatin1String(".desktop")))
        return DesktopEntries::launch(applicationPath, files);
    // A program chosen by hand gets the files as absolute paths, so that none reads as a switch.
    QStringList paths;
    // A URL that is not local yields an empty path, which fails the slash test as a relative path
    // does. One such file refuses the whole call before anything is started.
    for (const QUrl &file : files) {
        const QString path = file.isLocalFile() ? file.toLocalFile() : QString();
        if (!path.startsWith(u'/'))
            return QStringLiteral("Only local files can be opened with an application.");
        paths.append(path);
    }
    // Success means only that the program started, not that it could read the files.
    if (!startDetached(applicationPath, paths))
        return QStringLiteral("The program %1 could not be started.")
            .arg(QFileInfo(applicationPath).fileName());
    return std::nullopt;
}

namespace {

// Types the desktop starts instead of showing.
bool isRunnableType(const QMimeType &type)
{
    static const char *const runnable[] = {
        "application/x-desktop",   "application/x-executable",       "application/x-pie-executable",
        "application/x-sharedlib", "application/x-shellscript",      "application/x-ms-dos-executable",
        "application/x-msdownload", "application/x-perl",            "application/x-python",
        "text/x-python",           "text/x-python3",                 "application/x-ruby",
        "application/x-php",       "application/x-csh",              "application/vnd.appimage",
        "application/x-java-archive",
    };
    // inherits matches a type itself and those derived from it, so a listed parent covers its
    // descendants as well.
    for (const char *name : runnable)
        if (type.inherits(QString::fromLatin1(name)))
            return true;
    return false;
}

QString quoted(const QString &path)
{
    return QStringLiteral("\u2018") + QFileInfo(path).fileName() + QStringLiteral("\u2019");
}

} // namespace

// Runs its tests one after another, and any one of them is enough to refuse: permission bits,
// leading bytes, then content types.
std::optional<QString> originalFileOpenRefusal(const QString &path)
{
    QFile file;
    // Opened as the regular file it must be, so that what is checked is what the desktop gets.
    if (!RegularFile::openInto(path, file))
        return quoted(path) + QStringLiteral(" could not be opened because it is not a readable file.");
    const QString runnable = quoted(path) + QStringLiteral(" was not opened because it is a program or a launcher.");
    const QFile::Permissions exec = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // One execute bit of the three is enough: a photo with mode 0755 is refused, while 0644 goes
    // on to the next test.
    if (file.permissions() & exec)
        return runnable;
    // peek leaves the read position at the start, so the type lookup below still sees the file
    // from its first byte. A shorter file just gives fewer bytes.
    const QByteArray head = file.peek(4);
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7f escape.
    if (head.startsWith("#!") || head.startsWith("\x7f" "ELF"))
        return runnable;
    const QMimeDatabase types;
    // The lookup by path takes the name into account; the lookup by data goes by content alone, so
    // a misleading name does not sway it.
    if (isRunnableType(types.mimeTypeForFile(path)) || isRunnableType(types.mimeTypeForData(&file)))
        return runnable;
    return std::nullopt;
}

} // namespace pondlark::Workspace
