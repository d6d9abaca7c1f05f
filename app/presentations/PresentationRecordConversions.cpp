// Where the catalog library's stored presentations, playback settings, folder grants and
// presentation assets meet the window's own records.
#include "presentations/PresentationRecordConversions.h"

#include "items/BrowserText.h"
#include "items/CatalogRecordConversions.h"

#include <algorithm>
#include <cmath>

namespace pondlark {

namespace {

// Carries values across one field at a time, Qt texts on the window's side and UTF-8 on the
// catalog's. A whole presentation is put together from the settings and entry conversions, and the
// interval rule its caller picks is handed down to the settings. The playback interval is the one
// number a crossing may change. Texts are not trimmed and cells are not rearranged here, so a
// normal form has to be made before or after the crossing.
double intervalFor(double interval, TwinInterval rule)
{
    // NaN or 0.25 leaves here untouched, which the JSON forms rely on.
    if (rule == TwinInterval::asStored)
        return interval;
    // Finiteness is tested first because std::max(NaN, 1.0) gives back NaN and positive infinity
    // would win the comparison. So 0.25 becomes 1, 5 stays 5 and infinity becomes 1.
    return std::isfinite(interval) ? std::max(interval, 1.0) : 1.0;
}

} // namespace

double atLeastOneSecond(double interval)
{
    return intervalFor(interval, TwinInterval::raised);
}

CatalogSlideshowLayout catalogSlideshowLayout(SavedSlideshowLayout layout)
{
    // Matching goes by text, not by enumerator value, so the two enumerations need not list their
    // members in the same order.
    return byStoredText(layout, CatalogSlideshowLayout::linear);
}

CatalogFitMode catalogFitMode(SlideshowFitMode fitMode)
{
    return byStoredText(fitMode, CatalogFitMode::fit);
}

CatalogSlideshowSettings catalogSlideshowSettings(const SlideshowSettings &settings, TwinInterval interval)
{
    CatalogSlideshowSettings stored;
    stored.titlePageEnabled = settings.titlePageEnabled;
    stored.titleLines = utf8Texts(settings.titleLines);
    stored.autoPlay = settings.autoPlay;
    // The default rule turns an interval of 0.5 into 1; a caller that must keep 0.5 has to pass
    // asStored.
    stored.intervalSeconds = intervalFor(settings.intervalSeconds, interval);
    stored.loop = settings.loop;
    stored.random = settings.random;
    stored.fitMode = catalogFitMode(settings.fitMode);
    stored.controlsHiddenByDefault = settings.controlsHiddenByDefault;
    return stored;
}

SlideshowSettings slideshowSettings(const CatalogSlideshowSettings &stored, TwinInterval interval)
{
    SlideshowSettings settings;
    settings.titlePageEnabled = stored.titlePageEnabled;
    settings.titleLines = qtTexts(stored.titleLines);
    settings.autoPlay = stored.autoPlay;
    settings.intervalSeconds = intervalFor(stored.intervalSeconds, interval);
    settings.loop = stored.loop;
    settings.random = stored.random;
    settings.fitMode = byStoredText(stored.fitMode, SlideshowFitMode::fit);
    settings.controlsHiddenByDefault = stored.controlsHiddenByDefault;
    return settings;
}

CatalogSlideshowItem catalogSlideshowItem(const SavedSlideshowItem &entry)
{
    // Values are matched by position: id and itemID share a type, and so do row and column, so a
    // swap would still compile.
    return {entry.id, entry.itemID, utf8Text(entry.caption), entry.row, entry.column};
}

SavedSlideshowItem savedSlideshowItem(const CatalogSlideshowItem &entry)
{
    return {entry.id, entry.itemID, qtText(entry.caption), entry.row, entry.column};
}

CatalogSlideshow catalogSlideshow(const SavedSlideshow &slideshow, TwinInterval interval)
{
    CatalogSlideshow stored;
    stored.id = slideshow.id;
    stored.title = utf8Text(slideshow.title);
    stored.groupPath = utf8Text(slideshow.groupPath);
    stored.kind = byStoredText(slideshow.kind, CatalogSlideshowKind::manual);
    stored.layout = catalogSlideshowLayout(slideshow.layout);
    // The rule has to be named in this call; left out, the default would raise the interval even
    // for a caller that asked for asStored.
    stored.settings = catalogSlideshowSettings(slideshow.settings, interval);
    stored.items.reserve(slideshow.items.size());
    for (const SavedSlideshowItem &entry : slideshow.items)
        stored.items.push_back(catalogSlideshowItem(entry));
    stored.createdAt = slideshow.createdAt;
    stored.modifiedAt = slideshow.modifiedAt;
    return stored;
}

SavedSlideshow savedSlideshow(const CatalogSlideshow &stored, TwinInterval interval)
{
    SavedSlideshow slideshow;
    slideshow.id = stored.id;
    slideshow.title = qtText(stored.title);
    slideshow.groupPath = qtText(stored.groupPath);
    slideshow.kind = byStoredText(stored.kind, SavedSlideshowKind::manual);
    slideshow.layout = byStoredText(stored.layout, SavedSlideshowLayout::linear);
    slideshow.settings = slideshowSettings(stored.settings, interval);
    // Entry order must survive the crossing: missingReferences reports an entry by its position in
    // this list.
    slideshow.items.reserve(stored.items.size());
    for (const CatalogSlideshowItem &entry : stored.items)
        slideshow.items.push_back(savedSlideshowItem(entry));
    slideshow.createdAt = stored.createdAt;
    slideshow.modifiedAt = stored.modifiedAt;
    return slideshow;
}

OriginalFolderAccessGrant originalFolderAccessGrant(const CatalogFolderAccessGrant &stored)
{
    return {stored.id, qtText(stored.folderPath), qtText(stored.bookmarkDataBase64), stored.createdAt,
            stored.modifiedAt};
}

CatalogFolderAccessGrant catalogFolderAccessGrant(const OriginalFolderAccessGrant &grant)
{
    return {grant.id, utf8Text(grant.folderPath), utf8Text(grant.bookmarkDataBase64), grant.createdAt,
            grant.modifiedAt};
}

PresentationAssetRecord presentationAssetRecord(const CatalogPresentationAsset &stored)
{
    // The braces fill the record from left to right, two values to a row, so the role comes second
    // and the source kind last.
    return {stored.itemID,           byStoredText(stored.role, PresentationAssetRole::stillImage),
            qtText(stored.filename), qtText(stored.mediaType),
            stored.pixelWidth,       stored.pixelHeight,
            stored.byteCount,        qtText(stored.sourceFingerprint),
            stored.generatedAt,      byStoredText(stored.sourceKind, PresentationAssetSourceKind::original)};
}

CatalogPresentationAsset catalogPresentationAsset(const PresentationAssetRecord &record)
{
    // The values stand in the same order as in the reverse conversion, with width directly before
    // height.
    return {record.itemID,
            byStoredText(record.role, CatalogPresentationAssetRole::stillImage),
            utf8Text(record.filename),
            utf8Text(record.mediaType),
            record.pixelWidth,
            record.pixelHeight,
            record.byteCount,
            utf8Text(record.sourceFingerprint),
            record.generatedAt,
            byStoredText(record.sourceKind, CatalogPresentationAssetSourceKind::original)};
}

} // namespace pondlark
