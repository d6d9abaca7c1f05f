// Resource lookup relative to the executable, and the bundle information file.
#include "platform/BundleResources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>
#include <mutex>

namespace pondlark {

namespace {

std::mutex foldersLock;
QStringList testingFolders;

} // namespace

QStringList BundleResources::searchFolders()
{
    {
        const std::scoped_lock lock(foldersLock);
        if (!testingFolders.isEmpty())
            return testingFolders;
    }
    // /proc/self/exe rather than the application's folder, so that a lookup before the
    // QApplication exists (or in a program without one) finds the same folders.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (executable.isEmpty())
        return {};
    return searchFoldersFor(QFileInfo(executable).absolutePath());
}

QStringList BundleResources::searchFoldersFor(const QString &executableFolder)
{
    const QString installed = QDir::cleanPath(executableFolder + QStringLiteral("/../share/pondlark"));
    QStringList folders{installed};
    if (QFileInfo(installed).isDir())
        return folders;
#ifdef PONDLARK_BUILD_TREE
    // Only a program of the build tree reads the trees it was made from: an installed one never
    // takes files from a folder that happens to have the build's path.
    const QString buildTree = QFileInfo(QStringLiteral(PONDLARK_BUILD_TREE)).canonicalFilePath();
    const QString folder = QFileInfo(executableFolder).canonicalFilePath();
    if (buildTree.isEmpty() || folder.isEmpty() || !(folder + u'/').startsWith(buildTree + u'/'))
        return folders;
#ifdef PONDLARK_BUILD_RESOURCES
    folders << QStringLiteral(PONDLARK_BUILD_RESOURCES);
#endif
#ifdef PONDLARK_SOURCE_RESOURCES
    folders << QStringLiteral(PONDLARK_SOURCE_RESOURCES);
#endif
#endif
    return folders;
}

void BundleResources::setSearchFoldersForTesting(QStringList folders)
{
    const std::scoped_lock lock(foldersLock);
    testingFolders = std::move(folders);
}

std::optional<QUrl> BundleResources::url(const QString &name, const QString &extension)
{
    // A name may reach into a folder of the bundle ("helpers/c2patool"), never out of it.
    const QStringList components = name.split(QLatin1Char('/'));
    const bool leavesBundle = std::any_of(components.begin(), components.end(), [](const QString &component) {
        return component.isEmpty() || component == QLatin1String(".") || component == QLatin1String("..");
    });
    if (leavesBundle || extension.contains(QLatin1Char('/')))
        return std::nullopt;
    const QString fileName = extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
    for (const QString &folder : searchFolders()) {
        const QFileInfo info(QDir(folder).filePath(fileName));
        if (info.exists())
            return QUrl::fromLocalFile(info.absoluteFilePath());
    }
    return std::nullopt;
}

BundleInfo BundleInfo::fromJSON(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return BundleInfo();
    return BundleInfo(document.object());
}

const BundleInfo &BundleInfo::main()
{
    static const BundleInfo info = [] {
        const auto location = BundleResources::url(QStringLiteral("bundle-info"), QStringLiteral("json"));
        if (!location)
            return BundleInfo();
        QFile file(location->toLocalFile());
        // The file is ours and small; a damaged one reads as no values.
        if (!file.open(QIODevice::ReadOnly))
            return BundleInfo();
        return fromJSON(file.read(1 << 20));
    }();
    return info;
}

std::optional<QString> BundleInfo::stringValue(const QString &key) const
{
    const QJsonValue value = values_.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace pondlark
