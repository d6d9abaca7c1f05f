// Where the catalog library's stored presentations, playback settings, folder grants and
// presentation assets meet the window's own records, both ways.
#pragma once

#include "originals/OriginalFolderAccessGrant.h"
#include "presentations/PresentationAssetRecord.h"
#include "presentations/SavedSlideshow.h"
#include "records/CatalogDocument.h"
#include "records/CatalogSlideshow.h"

namespace pondlark {

// The twins raise an interval below one second to one second, both ways; the JSON forms, which
// keep values as they stand, cross as stored.
enum class TwinInterval { raised, asStored };
// The raised interval: at least one second; NaN and the infinities become one second.
double atLeastOneSecond(double interval);

// Entries copied one to one, in order.
CatalogSlideshow catalogSlideshow(const SavedSlideshow &slideshow, TwinInterval interval = TwinInterval::raised);
SavedSlideshow savedSlideshow(const CatalogSlideshow &slideshow, TwinInterval interval = TwinInterval::raised);
CatalogSlideshowSettings catalogSlideshowSettings(const SlideshowSettings &settings,
                                                  TwinInterval interval = TwinInterval::raised);
SlideshowSettings slideshowSettings(const CatalogSlideshowSettings &settings,
                                    TwinInterval interval = TwinInterval::raised);
CatalogSlideshowItem catalogSlideshowItem(const SavedSlideshowItem &entry);
SavedSlideshowItem savedSlideshowItem(const CatalogSlideshowItem &entry);
// Enumerations by their stored texts.
CatalogSlideshowLayout catalogSlideshowLayout(SavedSlideshowLayout layout);
CatalogFitMode catalogFitMode(SlideshowFitMode fitMode);

// Field by field, both ways.
OriginalFolderAccessGrant originalFolderAccessGrant(const CatalogFolderAccessGrant &stored);
CatalogFolderAccessGrant catalogFolderAccessGrant(const OriginalFolderAccessGrant &grant);
// Role and source kind carried over by their stored texts, both ways.
PresentationAssetRecord presentationAssetRecord(const CatalogPresentationAsset &stored);
CatalogPresentationAsset catalogPresentationAsset(const PresentationAssetRecord &record);

} // namespace pondlark
