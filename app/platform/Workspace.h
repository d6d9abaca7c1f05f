// Opening locations with the desktop's own applications (the file manager for a folder); tests
// replace the opener so that nothing is launched.
#pragma once

#include <QUrl>

#include <functional>

namespace pondlark::Workspace {

// True when the desktop accepted the location.
bool openURL(const QUrl &url);
// Installs an opener (none restores the desktop's).
void setOpener(std::function<bool(const QUrl &)> opener);

} // namespace pondlark::Workspace
