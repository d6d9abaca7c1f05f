// Desktop entries, the files through which the desktop names its applications and the types of
// file each opens, read and launched through GIO, so that the applications of a type, their
// order and the default are the file manager's (mimeapps.list in every folder, the current
// desktop's own list, added and removed associations).
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace pondlark {

struct DesktopEntry {
    QString filePath;
    // In the user's language where the entry has one.
    QString name;
    // A theme icon's name or an image file's path, as the entry gives it.
    QString icon;
};

namespace DesktopEntries {

// The application entry at the path; none when it is no application, does not parse or names a
// program that is not installed.
std::optional<DesktopEntry> read(const QString &path);

// The desktop's applications for the MIME type: its default first, then the others that open it
// or a type it belongs to (those meant for menus only), each entry once.
std::vector<DesktopEntry> applicationsFor(const QString &mimeType);

// Starts the entry's application on the local files; each goes in as its path or file URI, as the
// entry's command line asks, never through a shell. None on success, else what went wrong.
std::optional<QString> launch(const QString &path, const QList<QUrl> &files);

} // namespace DesktopEntries

} // namespace pondlark
