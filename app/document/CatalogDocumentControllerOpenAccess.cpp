// Where the panel granting access to a folder of originals starts.
#include "document/CatalogDocumentController.h"

#include "items/FolderPaths.h"

#include <QFileInfo>

#include <unistd.h>
#include <pwd.h>

namespace pondlark {

namespace {

// The folder holding the file, standardized.
QString parentFolderPath(const QUrl &fileURL)
{
    return QFileInfo(standardizedPath(fileURL)).path();
}

// Splits a path so that its depth can be counted and compared: /home/ana/Photos gives "/", "home",
// "ana", "Photos", four components. Repeated or trailing slashes add none.
QStringList pathComponents(const QString &path)
{
    // The root counts as one component.
    QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (path.startsWith(QLatin1Char('/')))
        components.prepend(QStringLiteral("/"));
    return components;
}

QString loginName()
{
    // The account database comes first; the USER variable serves only when it has no entry or no
    // name for this user.
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

// The top of a mounted disk, where the desktop mounts removable volumes (/run/media/user/name,
// /media/user/name, /mnt/name): as unspecific as a disk's root on any other system.
bool isVolumeTop(const QStringList &components)
{
    const auto is = [&](qsizetype index, const char *name) { return components[index] == QLatin1String(name); };
    // The counts include the root, so /run/media/ana/Disk has five components and /mnt/Disk three.
    // A folder below a volume's top has one more and no longer matches its case.
    switch (components.size()) {
    case 5:
        return is(1, "run") && is(2, "media");
    case 4:
        return is(1, "media");
    case 3:
        return is(1, "mnt");
    default:
        return false;
    }
}

bool isAvailableOriginal(const BrowserItem &item)
{
    return item.fileURL && item.originalStatus == BrowserItemOriginalStatus::available;
}

} // namespace

// Rejects folders too broad to ask access for. With fewer than four components, /home/ana fails
// and /home/ana/Photos passes, unless its last name is "users" or the login name in any case.
bool CatalogDocumentController::isSuggestibleAccessFolder(const QUrl &folder)
{
    const QStringList components = pathComponents(standardizedPath(folder));
    if (components.size() < 4 || isVolumeTop(components))
        return false;
    const QString last = components.last().toLower();
    return last != QStringLiteral("users") && last != loginName().toLower();
}

// Narrows the first available original's folder to the leading components it shares with each
// later one. /data/pics/2023/a and /data/pics/2024 leave /data/pics, in the spelling of the first.
std::optional<QUrl> CatalogDocumentController::commonOriginalsFolder() const
{
    std::optional<QStringList> common;
    for (const BrowserItem &item : session()->items()) {
        if (!isAvailableOriginal(item))
            continue;
        const QStringList components = pathComponents(parentFolderPath(*item.fileURL));
        if (!common) {
            common = components;
            continue;
        }
        qsizetype shared = 0;
        while (shared < common->size() && shared < components.size() &&
               (*common)[shared].compare(components[shared], Qt::CaseInsensitive) == 0)
            ++shared;
        common->resize(shared);
        if (common->isEmpty())
            return std::nullopt;
    }
    if (!common || common->isEmpty())
        return std::nullopt;
    QString path;
    for (const QString &component : *common) {
        if (component == QStringLiteral("/"))
            path = component;
        else
            path += (path.isEmpty() || path.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + component;
    }
    return standardizedFileURL(QUrl::fromLocalFile(path));
}

bool CatalogDocumentController::countOriginalsInsideFolder(const QUrl &folder) const
{
    const QString folderPath = standardizedPath(folder);
    // The closing slash keeps /data/pics from matching /data/pics2.
    const QString prefix = folderPath.endsWith(QLatin1Char('/')) ? folderPath : folderPath + QLatin1Char('/');
    std::int64_t all = 0;
    std::int64_t inside = 0;
    for (const BrowserItem &item : session()->items()) {
        if (!isAvailableOriginal(item))
            continue;
        ++all;
        const QString path = standardizedPath(*item.fileURL);
        if (path == folderPath || path.startsWith(prefix))
            ++inside;
    }
    // True when at least half of the available originals lie inside: 2 of 4 pass, 1 of 3 does not.
    // Without any available original the answer is false.
    return all > 0 && 2 * inside >= all;
}

// Tries the candidates from best to weakest: a specific common folder, the catalog's own folder if
// it holds at least half of the originals, the given item's folder, and last the common folder
// even if too broad. The result is empty when none exists.
std::optional<QUrl> CatalogDocumentController::suggestedOriginalAccessFolder(const std::optional<BrowserItem> &item) const
{
    std::optional<QUrl> itemFolder;
    if (item && item->fileURL)
        itemFolder = QUrl::fromLocalFile(parentFolderPath(*item->fileURL));
    const std::optional<QUrl> common = commonOriginalsFolder();
    if (common && isSuggestibleAccessFolder(*common))
        return common;
    if (const auto &catalogURL = session()->savedCatalogURL()) {
        const QUrl packageFolder = QUrl::fromLocalFile(parentFolderPath(*catalogURL));
        if (countOriginalsInsideFolder(packageFolder))
            return packageFolder;
    }
    return itemFolder ? itemFolder : common;
}

} // namespace pondlark
