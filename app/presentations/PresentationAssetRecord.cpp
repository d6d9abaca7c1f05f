// Where a presentation asset's file lies under a package.
#include "presentations/PresentationAssetRecord.h"

#include "database/CatalogPackageLayout.h"

#include <QDir>

namespace pondlark {

std::string_view presentationAssetFolderName(PresentationAssetRole role)
{
    // Video alone has a folder of its own; any other role falls through to the images folder.
    return role == PresentationAssetRole::video ? CatalogPackageLayout::presentationVideosDirectoryName
                                                : CatalogPackageLayout::presentationImagesDirectoryName;
}

QUrl PresentationAssetRecord::fileURL(const QUrl &rootFolder) const
{
    const QString folder = QString::fromUtf8(presentationAssetFolderName(role));
    const QString assets = QString::fromUtf8(CatalogPackageLayout::presentationAssetsDirectoryName);
    // rootFolder has to be a file URL, since toLocalFile gives an empty string for other schemes.
    // With the root /tmp/p, a video v.mov gives /tmp/p/presentation-assets/videos/v.mov.
    return QUrl::fromLocalFile(rootFolder.toLocalFile() + u'/' + assets + u'/' + folder + u'/' + filename);
}

} // namespace pondlark
