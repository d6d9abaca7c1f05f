// The legacy JSON catalog read into a window's items and lists.
#include "legacy/LegacyJSONCatalogReading.h"

#include "database/CatalogPackageError.h"
#include "database/CatalogPathProbe.h"
#include "items/FolderPaths.h"
#include "items/BrowserText.h"
#include "legacy/CatalogPathCollections.h"
#include "legacy/LegacyCatalogWriter.h"
#include "platform/RegularFile.h"
#include "presentations/PresentationRecordConversions.h"

#include <QFileInfo>

namespace pondlark {

LegacyJSONCatalogContents LegacyJSONCatalogContents::decoded(std::string_view text)
{
    PondlarkCatalogSnapshot snapshot = PondlarkCatalogSnapshot::decoded(text);
    LegacyJSONCatalogContents contents;
    contents.items.reserve(snapshot.items.size());
    for (SavedBrowserItem &saved : snapshot.items) {
        contents.items.push_back(browserItem(saved));
        // The saved form is not needed again; a large catalog would otherwise be held twice.
        saved = {};
    }
    contents.smartSets = std::move(snapshot.smartSets);
    contents.slideshowSettings = pondlark::slideshowSettings(snapshot.slideshowSettings).normalized();
    contents.savedSlideshows.reserve(snapshot.savedSlideshows.size());
    for (const CatalogSlideshow &slideshow : snapshot.savedSlideshows)
        contents.savedSlideshows.push_back(savedSlideshow(slideshow).normalized());
    contents.originalFolderAccessGrants.reserve(snapshot.originalFolderAccessGrants.size());
    for (const CatalogFolderAccessGrant &stored : snapshot.originalFolderAccessGrants) {
        OriginalFolderAccessGrant grant = originalFolderAccessGrant(stored);
        grant.folderPath = standardizedPath(grant.folderPath);
        contents.originalFolderAccessGrants.push_back(std::move(grant));
    }
    contents.catalogSetLibrary = collectCatalogSetPaths(contents.items, qtTexts(snapshot.catalogSets));
    contents.catalogFolderLibrary = collectCatalogFolderPaths(contents.items, qtTexts(snapshot.catalogFolders));
    return contents;
}

LegacyJSONCatalogContents LegacyJSONCatalogContents::read(const QString &path)
{
    const std::filesystem::path location(path.toStdString());
    switch (CatalogPathProbe::probe(location).probeCase) {
    case CatalogPathProbe::Case::denied:
        throw CatalogPackageError::accessDenied(location);
    case CatalogPathProbe::Case::missing:
        throw CatalogPackageError::missingPackage(location);
    case CatalogPathProbe::Case::directory:
    case CatalogPathProbe::Case::failed:
    case CatalogPathProbe::Case::file:
        break;
    }
    const std::optional<QByteArray> bytes = RegularFile::readWhole(path);
    if (!bytes)
        throw CatalogError(QFileInfo(path).fileName().toStdString() + " is not a catalog file that can be read.");
    return decoded(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
}

} // namespace pondlark
