// The exclusion rule. Linux file systems keep names as bytes while catalogs made on the Mac
// carry decomposed names, so paths are compared after both sides are put into NFC.
#include "items/ImportPathExclusion.h"

#include "items/FolderPaths.h"
#include "platform/DirectoryWalker.h"

namespace pondlark {
namespace {

// Decides what a folder walk leaves out, from a folder's name, its bundle extension and the
// catalog package's path. The constructor stores the package path once in NFC, and the package
// tests bring the other side to NFC before comparing; without a local catalog that path stays
// empty and those tests are passed over. shouldSkipDirectory judges one folder and may end by
// asking the platform about its extension, while excludesPath works on the text of a whole path.
QString extensionOf(QStringView component)
{
    // Only the last dot counts: "Old.app.PKG" gives "pkg". A name without a dot and one ending in
    // a dot both give an empty string, which the excluded set does not hold.
    const qsizetype dot = component.lastIndexOf(u'.');
    return dot < 0 ? QString() : component.sliced(dot + 1).toString().toLower();
}

} // namespace

ImportPathExclusion::ImportPathExclusion(const std::optional<QUrl> &catalogURL)
{
    if (!catalogURL || !catalogURL->isLocalFile())
        return;
    // A URL whose path Qt cannot give back (a "//name" path reads as a host) names no package.
    const QUrl url = QUrl::fromLocalFile(standardizedPath(*catalogURL));
    const QString path = url.toLocalFile();
    if (path.isEmpty())
        return;
    // Both members are set together, after the early returns, so either both name the package or
    // both are empty. The URL keeps its own spelling; only the path used for comparing is
    // normalized.
    catalogPackageURL = url;
    packagePath_ = path.normalized(QString::NormalizationForm_C);
}

const QSet<QString> &ImportPathExclusion::excludedBundleExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("plk"),          QStringLiteral("app"),           QStringLiteral("photoslibrary"),
        QStringLiteral("bundle"),       QStringLiteral("framework"),     QStringLiteral("xcodeproj"),
        QStringLiteral("xcworkspace"),  QStringLiteral("playground"),    QStringLiteral("pkg"),
        QStringLiteral("mpkg"),         QStringLiteral("kext"),          QStringLiteral("plugin"),
        QStringLiteral("appex"),        QStringLiteral("lproj"),         QStringLiteral("nib"),
        QStringLiteral("rtfd"),         QStringLiteral("scptd"),         QStringLiteral("fcpbundle"),
        QStringLiteral("imovielibrary"), QStringLiteral("aplibrary"),    QStringLiteral("lrcat"),
        QStringLiteral("lrdata"),       QStringLiteral("musiclibrary"),  QStringLiteral("tvlibrary"),
        QStringLiteral("photolibrary"), QStringLiteral("theaterlibrary")};
    return extensions;
}

const QString &ImportPathExclusion::backupFolderName()
{
    static const QString name = QStringLiteral("Pondlark Backups");
    return name;
}

bool ImportPathExclusion::shouldSkipDirectory(const QUrl &url) const
{
    const QString path = standardizedPath(url);
    // Without a slash lastIndexOf gives -1, so the slice starts at 0 and takes the whole text. The
    // view points into path, which must outlive it.
    const QStringView name = QStringView(path).sliced(path.lastIndexOf(u'/') + 1);
    if (name == backupFolderName())
        return true;
    const QString extension = extensionOf(name);
    if (excludedBundleExtensions().contains(extension))
        return true;
    if (!packagePath_.isEmpty() && path.normalized(QString::NormalizationForm_C) == packagePath_)
        return true;
    // What the Mac reports as a package, by its declared type.
    return !extension.isEmpty() && isPackageDirectoryExtension(extension.toStdString());
}

bool ImportPathExclusion::excludesPath(const QString &standardizedPath) const
{
    if (!packagePath_.isEmpty()) {
        const QString path = standardizedPath.normalized(QString::NormalizationForm_C);
        if (path == packagePath_ || isInsideCatalog(path))
            return true;
    }
    // Each component is tested, the last one too: "/a/Tool.app/Contents/x.png" is excluded because
    // of "Tool.app", though "png" is not in the set.
    for (const QStringView component : QStringView(standardizedPath).split(u'/', Qt::SkipEmptyParts)) {
        if (excludedBundleExtensions().contains(extensionOf(component)))
            return true;
    }
    return false;
}

bool ImportPathExclusion::isInsideCatalog(const QString &path) const
{
    if (packagePath_.isEmpty())
        return false;
    const QString normalized = path.normalized(QString::NormalizationForm_C);
    // The longer size keeps the package itself out and makes the index after the prefix valid.
    // With "/p/A.plk" as the package, "/p/A.plk/x" is inside, but "/p/A.plk2" is not, as "2"
    // stands where the slash must be.
    return normalized.size() > packagePath_.size() && normalized.startsWith(packagePath_) &&
           (packagePath_.endsWith(u'/') || normalized[packagePath_.size()] == u'/');
}

} // namespace pondlark
