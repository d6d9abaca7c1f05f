// Where the catalog library's stored presentations, playback settings, folder grants and
// presentation assets meet the window's own records, both ways.
#pragma once

#include "presentations/OriginalFolderAccessGrant.h"
#include "presentations/PresentationAssetRecord.h"
#include "presentations/SavedSlideshow.h"
#include "records/CatalogDocument.h"
#include "records/CatalogSlideshow.h"

namespace pondlark {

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
