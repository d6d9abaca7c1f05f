// The legacy JSON catalog read into a window's items and lists.
#include "legacy/LegacyJSONCatalogReading.h"

#include "database/CatalogPackageError.h"
#include "database/CatalogPathProbe.h"
#include "items/FolderPaths.h"
#include "items/BrowserText.h"
#include "legacy/CatalogPathCollections.h"
#include "legacy/LegacyCatalogFileSize.h"
#include "legacy/LegacyCatalogWriter.h"
#include "platform/RegularFile.h"
#include "presentations/PresentationRecordConversions.h"

#include <QFileInfo>

#include <algorithm>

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

// An item as the writer writes it takes about 1.6 KB of the file, one with the metadata an import
// reads (camera, exposure, place, keywords, a caption of 300 characters) about 2.7 KB. A million
// items of 8 KiB, three times that, is 8 GiB: no catalog this format served comes near it.
const std::int64_t LegacyJSONCatalogContents::maximumFileSize = std::int64_t(8) << 30;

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
    const auto unreadable = [&path] {
        return CatalogError(QFileInfo(path).fileName().toStdString() + " is not a catalog file that can be read.");
    };
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file)
        throw unreadable();
    // A large file is judged by its first bytes before it is read whole: the document is an object,
    // so anything but "{" after a byte order mark and white space is no catalog. A small one is
    // read at once, so that the decoder names what is wrong with it.
    constexpr qint64 headerSize = 4096;
    if (file->size() > headerSize) {
        const std::optional<QByteArray> header = file->read(0, headerSize);
        if (!header)
            throw unreadable();
        QByteArrayView rest(*header);
        if (rest.startsWith("\xEF\xBB\xBF"))
            rest = rest.sliced(3);
        const qsizetype first = std::find_if(rest.begin(), rest.end(), [](char c) {
                                    return c != ' ' && c != '\t' && c != '\n' && c != '\r';
                                }) - rest.begin();
        if (first < rest.size() && rest[first] != '{')
            throw unreadable();
    }
    LegacyCatalogFileSize::refuseLargerThan(path, file->size(), maximumFileSize);
    const std::optional<QByteArray> bytes = file->read(0, file->size());
    if (!bytes)
        throw unreadable();
    return decoded(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
}

} // namespace pondlark
