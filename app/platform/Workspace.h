// Opening locations with the desktop's own applications (the file manager for a folder); tests
// replace the opener so that nothing is launched.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace pondlark::Workspace {

// True when the desktop accepted the location.
bool openURL(const QUrl &url);
// Installs an opener (none restores the desktop's).
void setOpener(std::function<bool(const QUrl &)> opener);

// Hands a catalog's original to the desktop's application for it, as a file location. Only a
// regular file is handed over, and never one the desktop would run rather than show: a desktop
// launcher, a program, a shared library or a script (by content type, execute permission or the
// "#!" and ELF signatures). None when the desktop accepted it, else the status text to show.
std::optional<QString> openOriginalFile(const QString &path);
// The reason the file is not handed over, none when it may be.
std::optional<QString> originalFileOpenRefusal(const QString &path);

} // namespace pondlark::Workspace
