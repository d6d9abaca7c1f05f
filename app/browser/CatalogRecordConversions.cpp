// The one place where the catalog library's stored records and the window's own records meet.
#include "browser/CatalogRecordConversions.h"

#include "browser/BrowserText.h"

namespace pondlark {

// Builds a fresh stored record field by field: text goes through utf8Text or utf8Texts, while
// numbers, dates and the other values are assigned directly. browserItemMetadata mirrors it line
// for line, and the two have to stay in step. A field handled in only one direction comes back
// with its default value after a round trip, and the compiler does not notice, because both
// records start out default-made.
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
    // Shutter speed is text in both records, unlike the aperture above and the ISO value below, so
    // it needs the text conversion.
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
    c.keywords = utf8Texts(m.keywords);
    c.credit = utf8Text(m.credit);
    c.digitalSourceType = utf8Text(m.digitalSourceType);
    c.software = utf8Text(m.software);
    c.userComment = utf8Text(m.userComment);
    c.makerNote = utf8Text(m.makerNote);
    c.exportTransformation = utf8Text(m.exportTransformation);
    // Assigned without conversion, as are the import and review values below, so the types on both
    // sides have to stay assignable in both directions.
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

// Takes numbers and dates as stored, with no range check and no substitute value, so an odd number
// in the catalog reaches the window unchanged.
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
    // Keys dropped here could not be written back by catalogItemMetadata, so an item loaded and
    // then saved would lose them.
    m.unknownFields = c.unknownFields;
    return m;
}

} // namespace pondlark
