// The one place where the catalog library's stored records and the window's own records meet.
#include "items/CatalogRecordConversions.h"

#include "items/BrowserText.h"

namespace pondlark {

// Trimming serves only as the test: the caller gets back the text it passed in, so "  a\n" keeps
// its blanks and line break while " \n" becomes absent. Both catalogItem and browserItem call
// this, so blank notes are neither written nor, if a stored item already holds them, shown.
std::optional<QString> normalizedNotes(const std::optional<QString> &notes)
{
    // QChar::isSpace covers the same white space and line breaks as the kit's rule.
    if (!notes || notes->trimmed().isEmpty())
        return std::nullopt;
    return notes;
}

// Works field by field, with browserItemMetadata as its mirror. A field added to both records has
// to be added to both functions as well: the compiler does not notice a forgotten line, and the
// value would vanish on the next round trip. Optional texts go through the overloads that keep
// absent apart from empty, so an absent title stays absent and an empty one stays present.
CatalogItemMetadata catalogItemMetadata(const BrowserItemMetadata &m)
{
    CatalogItemMetadata c;
    c.sourcePath = utf8Text(m.sourcePath);
    c.loadedAt = m.loadedAt;
    c.fileSizeBytes = m.fileSizeBytes;
    c.createdAt = m.createdAt;
    c.modifiedAt = m.modifiedAt;
    c.pixelWidth = m.pixelWidth;
    c.pixelHeight = m.pixelHeight;
    c.colorSpace = utf8Text(m.colorSpace);
    c.cameraMake = utf8Text(m.cameraMake);
    c.cameraModel = utf8Text(m.cameraModel);
    c.lens = utf8Text(m.lens);
    c.focalLengthMillimeters = m.focalLengthMillimeters;
    c.aperture = m.aperture;
    c.shutterSpeed = utf8Text(m.shutterSpeed);
    c.iso = m.iso;
    c.captureDate = m.captureDate;
    c.gpsLatitude = m.gpsLatitude;
    c.gpsLongitude = m.gpsLongitude;
    c.title = utf8Text(m.title);
    c.headline = utf8Text(m.headline);
    c.caption = utf8Text(m.caption);
    c.creator = utf8Text(m.creator);
    c.copyright = utf8Text(m.copyright);
    c.location = utf8Text(m.location);
    c.city = utf8Text(m.city);
    c.state = utf8Text(m.state);
    c.country = utf8Text(m.country);
    // Order and duplicates survive, as the list is converted entry by entry.
    c.keywords = utf8Texts(m.keywords);
    c.credit = utf8Text(m.credit);
    c.digitalSourceType = utf8Text(m.digitalSourceType);
    c.software = utf8Text(m.software);
    c.userComment = utf8Text(m.userComment);
    c.makerNote = utf8Text(m.makerNote);
    c.exportTransformation = utf8Text(m.exportTransformation);
    c.aiOriginAssessment = m.aiOriginAssessment;
    c.aiGenerator = utf8Text(m.aiGenerator);
    c.aiGenerationID = utf8Text(m.aiGenerationID);
    c.aiPrompt = utf8Text(m.aiPrompt);
    c.aiMetadataSource = utf8Text(m.aiMetadataSource);
    c.provenanceImport = m.provenanceImport;
    c.familyReview = m.familyReview;
    c.unknownFields = m.unknownFields;
    return c;
}

// The reverse of catalogItemMetadata, to be kept in step with it. Texts are decoded as UTF-8 into
// new QStrings, which matters because browserItem passes an unpacked record that lives only as
// long as its if statement. Bytes that are not valid UTF-8 become replacement characters, so only
// valid text comes back unchanged from a round trip.
BrowserItemMetadata browserItemMetadata(const CatalogItemMetadata &c)
{
    BrowserItemMetadata m;
    m.sourcePath = qtText(c.sourcePath);
    m.loadedAt = c.loadedAt;
    m.fileSizeBytes = c.fileSizeBytes;
    m.createdAt = c.createdAt;
    m.modifiedAt = c.modifiedAt;
    m.pixelWidth = c.pixelWidth;
    m.pixelHeight = c.pixelHeight;
    m.colorSpace = qtText(c.colorSpace);
    m.cameraMake = qtText(c.cameraMake);
    m.cameraModel = qtText(c.cameraModel);
    m.lens = qtText(c.lens);
    m.focalLengthMillimeters = c.focalLengthMillimeters;
    m.aperture = c.aperture;
    m.shutterSpeed = qtText(c.shutterSpeed);
    m.iso = c.iso;
    m.captureDate = c.captureDate;
    m.gpsLatitude = c.gpsLatitude;
    m.gpsLongitude = c.gpsLongitude;
    m.title = qtText(c.title);
    m.headline = qtText(c.headline);
    m.caption = qtText(c.caption);
    m.creator = qtText(c.creator);
    m.copyright = qtText(c.copyright);
    m.location = qtText(c.location);
    m.city = qtText(c.city);
    m.state = qtText(c.state);
    m.country = qtText(c.country);
    m.keywords = qtTexts(c.keywords);
    m.credit = qtText(c.credit);
    m.digitalSourceType = qtText(c.digitalSourceType);
    m.software = qtText(c.software);
    m.userComment = qtText(c.userComment);
    m.makerNote = qtText(c.makerNote);
    m.exportTransformation = qtText(c.exportTransformation);
    m.aiOriginAssessment = c.aiOriginAssessment;
    m.aiGenerator = qtText(c.aiGenerator);
    m.aiGenerationID = qtText(c.aiGenerationID);
    m.aiPrompt = qtText(c.aiPrompt);
    m.aiMetadataSource = qtText(c.aiMetadataSource);
    m.provenanceImport = c.provenanceImport;
    m.familyReview = c.familyReview;
    m.unknownFields = c.unknownFields;
    return m;
}

// The position comes from the caller and is not read back by browserItem, so whoever loads the
// items has to keep their order by other means. Some steps depend on earlier ones: the source has
// to be set before the preview status is parsed.
CatalogItem catalogItem(const BrowserItem &item, std::int64_t sortIndex)
{
    CatalogItem stored;
    stored.id = item.id;
    stored.representedCatalogItemID = item.representedCatalogItemID;
    stored.sortIndex = sortIndex;
    stored.title = utf8Text(item.title);
    stored.subtitle = utf8Text(item.subtitle);
    stored.volumeName = utf8Text(item.volumeName);
    // A portable original is found through its grant's folder, never through a stale absolute path.
    if (!item.originalRelativePath && item.fileURL)
        stored.filePath = utf8Text(item.fileURL->path());
    // Only the last part of the path is stored, so "/a/b/12.jpg" becomes "12.jpg"; the folder has
    // to be known to whoever turns the name into a location again.
    if (item.thumbnailFileURL)
        stored.thumbnailFilename = utf8Text(item.thumbnailFileURL->fileName());
    // An absent role stays absent. The fallback applies only to a role whose text the catalog's
    // enumeration does not know.
    if (item.presentationAssetRole)
        stored.presentationAssetRole =
            byStoredText(*item.presentationAssetRole, CatalogPresentationAssetRole::stillImage);
    // The name is kept only for an iView catalog; a folder import is stored without one.
    stored.source = item.source.isIViewCatalog() ? CatalogItemSource::iViewCatalog(utf8Text(item.source.name))
                                                 : CatalogItemSource::folderImport();
    // A thumbnail counts whether it is a file of its own or a byte range, since either one gives
    // the item a picture.
    const bool hasCatalogThumbnail = item.thumbnailFileURL.has_value() || item.thumbnailByteRange.has_value();
    // Both statuses cross as their display texts, which the catalog's parsers read back. Rewording
    // a display text on one side therefore changes what is stored unless the parser on the other
    // side knows the new wording.
    stored.previewStatus = parseCatalogPreviewStatus(utf8Text(displayText(item.previewStatus)), stored.source,
                                                     hasCatalogThumbnail);
    stored.originalStatus = parseCatalogOriginalStatus(utf8Text(displayText(item.originalStatus)));
    stored.rating = item.rating;
    if (item.colorLabel)
        stored.colorLabel = byStoredText(*item.colorLabel, CatalogColorLabel::grey);
    stored.labelText = utf8Text(item.labelText);
    stored.keywords = utf8Texts(item.keywords);
    stored.people = utf8Texts(item.people);
    stored.categories = utf8Texts(item.categories);
    stored.catalogSets = utf8Texts(item.catalogSets);
    // Only the set's path needs converting; the index under it is copied as it is.
    for (const auto &[path, index] : item.catalogSetSortIndexes)
        stored.catalogSetSortIndexes.emplace(utf8Text(path), index);
    stored.hierarchicalKeywords = utf8Texts(item.hierarchicalKeywords);
    stored.sidecarPath = utf8Text(item.sidecarPath);
    stored.metadataSyncStatus = byStoredText(item.metadataSyncStatus, CatalogMetadataSyncStatus::inSync);
    stored.sidecarLastReadAt = item.sidecarLastReadAt;
    stored.sidecarLastWrittenAt = item.sidecarLastWrittenAt;
    stored.sidecarModifiedAt = item.sidecarModifiedAt;
    stored.metadataModifiedAt = item.metadataModifiedAt;
    stored.filesystemCreatedAt = item.filesystemCreatedAt;
    stored.filesystemModifiedAt = item.filesystemModifiedAt;
    stored.rotationDegrees = item.rotationDegrees;
    stored.isFlippedHorizontally = item.isFlippedHorizontally;
    stored.isFlippedVertically = item.isFlippedVertically;
    // The decoded record wins: raw JSON is handed over only when there is no record, so a stored
    // item never gets both from here. The JSON is passed on without being parsed.
    if (item.metadata)
        stored.metadata = catalogItemMetadata(*item.metadata);
    else if (item.undecodedMetadataJSON)
        stored.undecodedMetadataJSON = item.undecodedMetadataJSON->toStdString();
    stored.originalRelativePath = utf8Text(item.originalRelativePath);
    stored.originalContentSHA256 = utf8Text(item.originalContentSHA256);
    stored.notes = utf8Text(normalizedNotes(item.notes));
    return stored;
}

// The URL is taken exactly as given, absent included; the stored file path is not consulted here.
// The thumbnail's location is likewise left unset, although the stored file name still counts for
// the preview status.
BrowserItem browserItem(const CatalogItem &stored, const OptionalFileURL &fileURL)
{
    BrowserItem item;
    item.id = stored.id;
    item.representedCatalogItemID = stored.representedCatalogItemID;
    item.title = qtText(stored.title);
    item.subtitle = qtText(stored.subtitle);
    item.volumeName = qtText(stored.volumeName);
    item.originalRelativePath = qtText(stored.originalRelativePath);
    item.fileURL = fileURL;
    if (stored.presentationAssetRole)
        item.presentationAssetRole =
            byStoredText(*stored.presentationAssetRole, PresentationAssetRole::stillImage);
    // Decided once, because both the source and the preview status below depend on it. Any kind
    // other than an iView catalog reads as a folder import.
    const bool fromIView = stored.source.kind == CatalogItemSource::Kind::iViewCatalog;
    item.source = fromIView ? BrowserItemSource::iViewCatalog(qtText(stored.source.name))
                            : BrowserItemSource::folderImport();
    // This parser takes the iView catalog's name, or nothing for a folder import, where the
    // catalog's parser takes the whole source. The name is read from the item, so item.source has
    // to be set first.
    item.previewStatus =
        parseBrowserItemPreviewStatus(qtText(displayText(stored.previewStatus)),
                                      fromIView ? std::optional<QString>(item.source.name) : std::nullopt,
                                      stored.thumbnailFilename.has_value());
    item.originalStatus = parseBrowserItemOriginalStatus(qtText(displayText(stored.originalStatus)));
    // A stored rating outside 0 to 5 moves to the nearer end: -1 reads as 0 and 9 as 5.
    item.rating = std::clamp<std::int64_t>(stored.rating, 0, 5);
    // A label whose text is unknown here reads as grey, so the item still shows as labelled; an
    // item without a label stays without one.
    if (stored.colorLabel)
        item.colorLabel = byStoredText(*stored.colorLabel, ColorLabel::grey);
    item.labelText = qtText(stored.labelText);
    item.keywords = qtTexts(stored.keywords);
    item.people = qtTexts(stored.people);
    item.categories = qtTexts(stored.categories);
    item.catalogSets = qtTexts(stored.catalogSets);
    for (const auto &[path, index] : stored.catalogSetSortIndexes)
        item.catalogSetSortIndexes.emplace(qtText(path), index);
    item.hierarchicalKeywords = qtTexts(stored.hierarchicalKeywords);
    item.sidecarPath = qtText(stored.sidecarPath);
    item.metadataSyncStatus = byStoredText(stored.metadataSyncStatus, MetadataSyncStatus::inSync);
    item.sidecarLastReadAt = stored.sidecarLastReadAt;
    item.sidecarLastWrittenAt = stored.sidecarLastWrittenAt;
    item.sidecarModifiedAt = stored.sidecarModifiedAt;
    item.metadataModifiedAt = stored.metadataModifiedAt;
    item.filesystemCreatedAt = stored.filesystemCreatedAt;
    item.originalContentSHA256 = qtText(stored.originalContentSHA256);
    item.filesystemModifiedAt = stored.filesystemModifiedAt;
    // The remainder keeps the sign of the stored value, so negative turns need one more full turn
    // to land in 0 to 359: -90 stays -90 and becomes 270, 450 becomes 90, and -360 gives 0. Angles
    // between quarter turns are not rounded.
    const std::int64_t rotation = stored.rotationDegrees % 360;
    item.rotationDegrees = rotation < 0 ? rotation + 360 : rotation;
    item.isFlippedHorizontally = stored.isFlippedHorizontally;
    item.isFlippedVertically = stored.isFlippedVertically;
    // Unpacked without keeping the copy, so a whole catalog's conversion does not leave an
    // unpacked record beside every packed one.
    if (const std::optional<CatalogItemMetadata> metadata = stored.metadata.unpackedCopy())
        item.metadata = browserItemMetadata(*metadata);
    else if (stored.undecodedMetadataJSON)
        item.undecodedMetadataJSON = QByteArray::fromStdString(*stored.undecodedMetadataJSON);
    // The conversion keeps absent notes absent, so the blank test sees either nothing or the
    // decoded text.
    item.notes = normalizedNotes(qtText(stored.notes));
    return item;
}

} // namespace pondlark
