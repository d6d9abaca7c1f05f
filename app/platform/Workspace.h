// Handing files to the desktop: opening locations with their own applications, showing files in
// the file manager and starting a chosen application on them. Tests replace the opener, the file
// manager's bus call and the launcher, so that nothing is started.
#pragma once

#include "platform/DesktopEntry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace pondlark::Workspace {

// True when the desktop accepted the location.
bool openURL(const QUrl &url);
// Installs an opener (none restores the desktop's).
void setOpener(std::function<bool(const QUrl &)> opener);

// Shows the files selected in the file manager through the session bus's FileManager1 service;
// when no file manager answers, the folders that hold them are opened instead. Returns at once;
// done, when given, is called once on the main thread when that is settled: with none when the
// files or their folders were shown, else with why they were not.
using RevealDone = std::function<void(std::optional<QString> failure)>;
void revealFiles(const QList<QUrl> &fileURLs, RevealDone done = {});
// The bus call: asks for the URIs to be shown and reports through done whether the file manager
// took them. None restores the session bus's.
using FileManagerCall = std::function<void(const QStringList &uris, std::function<void(bool shown)> done)>;
void setFileManagerCall(FileManagerCall call);

// Starts a program chosen by hand detached with an argument list, never through a shell; false
// when it could not start. None restores the real launcher. Desktop entries start through the
// desktop's own launcher.
using Launcher = std::function<bool(const QString &program, const QStringList &arguments)>;
void setLauncher(Launcher launcher);

// An application files can be opened with: a desktop entry, or an executable file chosen by hand.
struct Application {
    QString name;
    QString path;
};

// The application at a path: a desktop entry that can be launched, or a regular executable file
// (named after its file); none otherwise.
std::optional<DesktopEntry> applicationAt(const QString &path);
// Opens the files with the application at the path. None on success, else what went wrong.
std::optional<QString> openWithApplication(const QString &applicationPath, const QList<QUrl> &files);

// Whether a catalog's original may go to the desktop's application for it: only a regular file,
// and never one the desktop would run rather than show (a desktop launcher, a program, a shared
// library or a script, by content type, execute permission or the "#!" and ELF signatures).
// None when it may, else the status text to show.
std::optional<QString> originalFileOpenRefusal(const QString &path);

} // namespace pondlark::Workspace
