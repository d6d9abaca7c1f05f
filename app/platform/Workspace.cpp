// QDesktopServices behind the workspace opener.
#include "platform/Workspace.h"

#include "platform/RegularFile.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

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

std::optional<QString> originalFileOpenRefusal(const QString &path)
{
    QFile file;
    // Opened as the regular file it must be, so that what is checked is what the desktop gets.
    if (!RegularFile::openInto(path, file))
        return quoted(path) + QStringLiteral(" could not be opened because it is not a readable file.");
    const QString runnable = quoted(path) + QStringLiteral(" was not opened because it is a program or a launcher.");
    const QFile::Permissions exec = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    if (file.permissions() & exec)
        return runnable;
    const QByteArray head = file.peek(4);
    if (head.startsWith("#!") || head.startsWith("\x7f" "ELF"))
        return runnable;
    const QMimeDatabase types;
    if (isRunnableType(types.mimeTypeForFile(path)) || isRunnableType(types.mimeTypeForData(&file)))
        return runnable;
    return std::nullopt;
}

std::optional<QString> openOriginalFile(const QString &path)
{
    if (auto refusal = originalFileOpenRefusal(path))
        return refusal;
    if (!openURL(QUrl::fromLocalFile(path)))
        return quoted(path) + QStringLiteral(" could not be opened: no application is set up for it.");
    return std::nullopt;
}

} // namespace pondlark::Workspace
