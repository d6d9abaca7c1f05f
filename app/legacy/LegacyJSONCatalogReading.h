// Reading an older single-file JSON catalog into what a window installs: the items in file order,
// the catalog's lists in their clean forms, and the set and folder libraries collected. Nothing
// of a file that fails to read is used; reading never writes the file.
#pragma once

#include "items/BrowserItem.h"
#include "originals/OriginalFolderAccessGrant.h"
#include "presentations/SavedSlideshow.h"
#include "records/CatalogSmartSet.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string_view>
#include <vector>

namespace pondlark {

struct LegacyJSONCatalogContents {
    std::vector<BrowserItem> items;
    std::vector<CatalogSmartSet> smartSets;
    // In their normal forms: settings and presentations cleaned, grants at standardized folders.
    SlideshowSettings slideshowSettings;
    std::vector<SavedSlideshow> savedSlideshows;
    std::vector<OriginalFolderAccessGrant> originalFolderAccessGrants;
    QStringList catalogSetLibrary;
    QStringList catalogFolderLibrary;

    // Pure; runs on any thread. Throws CatalogDecodingError for a document that does not decode.
    static LegacyJSONCatalogContents decoded(std::string_view text);
    // The largest file read; anything larger is refused before it is read.
    static const std::int64_t maximumFileSize;

    // The file at the path, read only when it is a regular file, so that a FIFO under a catalog's
    // name never holds the reading thread. Throws CatalogPackageError for a file that is missing or
    // may not be read, CatalogError for one that is no regular file, is larger than
    // maximumFileSize or does not start as a JSON object, and as decoded does.
    static LegacyJSONCatalogContents read(const QString &path);
};

} // namespace pondlark
