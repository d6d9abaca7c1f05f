// The one place where the catalog library's stored records and the window's own records meet:
// items, their metadata, presentations and playback settings, both ways.
#pragma once

#include "browser/BrowserItem.h"
#include "browser/BrowserItemMetadata.h"
#include "presentations/OriginalFolderAccessGrant.h"
#include "presentations/PresentationAssetRecord.h"
#include "presentations/SavedSlideshow.h"
#include "records/CatalogDocument.h"
#include "records/CatalogItem.h"
#include "records/CatalogItemMetadata.h"
#include "records/CatalogSlideshow.h"

#include <QUrl>

#include <cstdint>
#include <optional>

namespace pondlark {

// Field-for-field copies; unknown JSON keys travel along.
CatalogItemMetadata catalogItemMetadata(const BrowserItemMetadata &metadata);
BrowserItemMetadata browserItemMetadata(const CatalogItemMetadata &metadata);

// The stored item at the given position of the catalog's list. The rating and rotation are
// stored as they are; only reading brings them into range.
CatalogItem catalogItem(const BrowserItem &item, std::int64_t sortIndex);
// The caller resolves the original's location and fills the thumbnail and asset locations.
BrowserItem browserItem(const CatalogItem &item, const OptionalFileURL &fileURL);

// Entries copied in order; an interval below one second becomes one second, both ways.
CatalogSlideshow catalogSlideshow(const SavedSlideshow &slideshow);
SavedSlideshow savedSlideshow(const CatalogSlideshow &slideshow);
CatalogSlideshowSettings catalogSlideshowSettings(const SlideshowSettings &settings);
SlideshowSettings slideshowSettings(const CatalogSlideshowSettings &settings);

// Field by field, both ways.
OriginalFolderAccessGrant originalFolderAccessGrant(const CatalogFolderAccessGrant &stored);
CatalogFolderAccessGrant catalogFolderAccessGrant(const OriginalFolderAccessGrant &grant);
// Role and source kind carried over by their stored texts.
PresentationAssetRecord presentationAssetRecord(const CatalogPresentationAsset &stored);

} // namespace pondlark
