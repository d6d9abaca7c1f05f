// QDesktopServices behind the workspace opener.
#include "platform/Workspace.h"

#include <QDesktopServices>

namespace pondlark::Workspace {

namespace {

std::function<bool(const QUrl &)> &installedOpener()
{
    static std::function<bool(const QUrl &)> opener;
    return opener;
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

} // namespace pondlark::Workspace
