/*
 * Converts window items to and from the records of the single-file JSON catalog and writes that
 * file. Saving goes through savedItems, which refuses items the format cannot hold and then turns
 * each one into a record; write takes the finished snapshot, repeats the checks on its records,
 * encodes it and hands the bytes to an atomic batch. Opening goes the other way through
 * browserItem, which repairs out-of-range or unknown values instead of failing. Refusals come
 * before anything is staged, so a refused save leaves the destination as it was. Writing and
 * sweeping resolve links the same way and so work in the same folder.
 */
#include "legacy/LegacyCatalogWriter.h"

#include "items/BrowserItemMetadata.h"
#include "items/CatalogRecordConversions.h"
#include "items/SmartCatalogSetEditingError.h"
#include "platform/AtomicFileBatch.h"
#include "platform/CancellationError.h"
#include "platform/StagingNames.h"
#include "records/StoredText.h"

#include <QFileInfo>

#include <algorithm>

namespace pondlark {

namespace {

// These two spellings are stored in the file. browserItem compares the first one exactly, so
// changing it would turn the iView items of existing catalogs into folder imports.
constexpr std::string_view iViewSourceKind = "iViewCatalog";
constexpr std::string_view folderImportSourceKind = "folderImport";

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Absent stays absent and an empty string stays present, so the two remain distinct in the file.
std::optional<std::string> utf8(const std::optional<QString> &text)
{
    return text ? std::optional<std::string>(text->toStdString()) : std::nullopt;
}

std::vector<std::string> utf8(const QStringList &texts)
{
    std::vector<std::string> converted;
    converted.reserve(texts.size());
    for (const QString &text : texts)
        converted.push_back(text.toStdString());
    return converted;
}

QString qt(const std::string &text)
{
    return QString::fromStdString(text);
}

std::optional<QString> qt(const std::optional<std::string> &text)
{
    return text ? std::optional<QString>(QString::fromStdString(*text)) : std::nullopt;
}

// An absent list and an empty one both come out empty; items do not tell them apart.
QStringList qt(const std::optional<std::vector<std::string>> &texts)
{
    QStringList converted;
    if (!texts)
        return converted;
    converted.reserve(qsizetype(texts->size()));
    for (const std::string &text : *texts)
        converted.push_back(QString::fromStdString(text));
    return converted;
}

// Only the local path is stored, not the URL; fileURL builds the URL again from it.
std::optional<std::string> path(const std::optional<QUrl> &url)
{
    return url ? std::optional<std::string>(url->toLocalFile().toStdString()) : std::nullopt;
}

std::optional<QUrl> fileURL(const std::optional<std::string> &path)
{
    return path ? std::optional<QUrl>(QUrl::fromLocalFile(QString::fromStdString(*path))) : std::nullopt;
}

// Notes made only of blanks are no notes.
std::optional<QString> keptNotes(const std::optional<QString> &notes)
{
    // The trimmed copy serves the test alone: " a " is returned with its spaces, "   " gives none.
    if (!notes || notes->trimmed().isEmpty())
        return std::nullopt;
    return notes;
}

} // namespace

bool isLegacyJSONCatalogURL(const QUrl &url)
{
    // The suffix is what follows the last dot of the URL's path, so "a.JSON" and "b.old.json" both
    // match, while a query after the path plays no part.
    return QFileInfo(url.path()).suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) == 0;
}

// Carries over neither originalRelativePath nor undecodedMetadataJSON, which is why savedItems
// turns such items away before calling this.
SavedBrowserItem savedBrowserItem(const BrowserItem &item)
{
    SavedBrowserItem saved;
    saved.id = item.id;
    saved.title = utf8(item.title);
    saved.subtitle = utf8(item.subtitle);
    saved.volumeName = utf8(item.volumeName);
    saved.filePath = path(item.fileURL);
    saved.thumbnailFilePath = path(item.thumbnailFileURL);
    if (item.thumbnailByteRange)
        saved.thumbnailByteRange =
            SavedBrowserItem::SavedByteRange{item.thumbnailByteRange->lowerBound, item.thumbnailByteRange->upperBound};
    saved.presentationAssetFilePath = path(item.presentationAssetFileURL);
    // The item and the record use different enums for the role; the stored text is the bridge, so
    // both must spell a role alike.
    if (item.presentationAssetRole)
        saved.presentationAssetRole = fromStoredText<CatalogPresentationAssetRole>(storedText(*item.presentationAssetRole));
    if (item.source.isIViewCatalog())
        saved.source = {std::string(iViewSourceKind), utf8(item.source.name)};
    else
        saved.source = {std::string(folderImportSourceKind), std::nullopt};
    // Both statuses are stored as the text shown to the user, and browserItem parses that text
    // back. New wording must therefore remain readable by the parsers, along with the old wording
    // in existing files.
    saved.previewStatus = utf8(displayText(item.previewStatus));
    saved.originalStatus = utf8(displayText(item.originalStatus));
    saved.rating = item.rating;
    if (item.colorLabel)
        saved.colorLabel = std::string(storedText(*item.colorLabel));
    saved.labelText = utf8(item.labelText);
    saved.keywords = utf8(item.keywords);
    saved.people = utf8(item.people);
    saved.categories = utf8(item.categories);
    saved.catalogSets = utf8(item.catalogSets);
    // The map is assigned even when empty, so a written record has sort indexes present rather
    // than absent.
    std::map<std::string, std::int64_t> indexes;
    for (const auto &[setPath, index] : item.catalogSetSortIndexes)
        indexes.emplace(utf8(setPath), index);
    saved.catalogSetSortIndexes = std::move(indexes);
    saved.hierarchicalKeywords = utf8(item.hierarchicalKeywords);
    saved.sidecarPath = utf8(item.sidecarPath);
    saved.metadataSyncStatus = std::string(storedText(item.metadataSyncStatus));
    saved.sidecarLastReadAt = item.sidecarLastReadAt;
    saved.sidecarLastWrittenAt = item.sidecarLastWrittenAt;
    saved.sidecarModifiedAt = item.sidecarModifiedAt;
    saved.metadataModifiedAt = item.metadataModifiedAt;
    saved.filesystemCreatedAt = item.filesystemCreatedAt;
    saved.originalContentSHA256 = utf8(item.originalContentSHA256);
    // Dropping blank notes here also matters to checkPreservable, which refuses a record with any
    // notes: an item whose notes are only spaces can still be saved.
    saved.notes = utf8(keptNotes(item.notes));
    saved.filesystemModifiedAt = item.filesystemModifiedAt;
    saved.rotationDegrees = item.rotationDegrees;
    saved.isFlippedHorizontally = item.isFlippedHorizontally;
    saved.isFlippedVertically = item.isFlippedVertically;
    if (item.metadata)
        saved.metadata = catalogItemMetadata(*item.metadata);
    return saved;
}

// Lenient by design of its fallbacks: missing or odd values are replaced or dropped one by one, so
// one bad field does not cost the item.
BrowserItem browserItem(const SavedBrowserItem &saved)
{
    BrowserItem item;
    item.id = saved.id;
    item.title = qt(saved.title);
    item.subtitle = qt(saved.subtitle);
    item.volumeName = qt(saved.volumeName);
    item.fileURL = fileURL(saved.filePath);
    item.thumbnailFileURL = fileURL(saved.thumbnailFilePath);
    // An empty or reversed range is dropped: 10 to 10 and 20 to 10 both leave the item without
    // one.
    if (saved.thumbnailByteRange && saved.thumbnailByteRange->lowerBound < saved.thumbnailByteRange->upperBound)
        item.thumbnailByteRange =
            BrowserItemByteRange{saved.thumbnailByteRange->lowerBound, saved.thumbnailByteRange->upperBound};
    item.presentationAssetFileURL = fileURL(saved.presentationAssetFilePath);
    if (saved.presentationAssetRole)
        item.presentationAssetRole = fromStoredText<PresentationAssetRole>(storedText(*saved.presentationAssetRole));
    // The kind is compared exactly: another spelling is a folder import.
    const bool fromIView = saved.source.kind == iViewSourceKind;
    item.source = fromIView ? BrowserItemSource::iViewCatalog(
                                  qt(saved.source.name).value_or(QStringLiteral("Saved iView catalog")))
                            : BrowserItemSource::folderImport();
    item.previewStatus = parseBrowserItemPreviewStatus(
        qt(saved.previewStatus), fromIView ? std::optional<QString>(item.source.name) : std::nullopt,
        saved.thumbnailFilePath.has_value() || saved.thumbnailByteRange.has_value());
    item.originalStatus = parseBrowserItemOriginalStatus(qt(saved.originalStatus));
    // A missing rating becomes 0, 9 becomes 5 and -1 becomes 0.
    item.rating = std::clamp<std::int64_t>(saved.rating.value_or(0), 0, 5);
    if (saved.colorLabel)
        item.colorLabel = fromStoredText<ColorLabel>(*saved.colorLabel);
    item.labelText = qt(saved.labelText);
    item.keywords = qt(saved.keywords);
    item.people = qt(saved.people);
    item.categories = qt(saved.categories);
    item.catalogSets = qt(saved.catalogSets);
    if (saved.catalogSetSortIndexes)
        for (const auto &[setPath, index] : *saved.catalogSetSortIndexes)
            item.catalogSetSortIndexes.emplace(qt(setPath), index);
    item.hierarchicalKeywords = qt(saved.hierarchicalKeywords);
    item.sidecarPath = qt(saved.sidecarPath);
    // A text that names no known status counts as in sync; a missing one leaves the item's
    // default.
    if (saved.metadataSyncStatus)
        item.metadataSyncStatus =
            fromStoredText<MetadataSyncStatus>(*saved.metadataSyncStatus).value_or(MetadataSyncStatus::inSync);
    item.sidecarLastReadAt = saved.sidecarLastReadAt;
    item.sidecarLastWrittenAt = saved.sidecarLastWrittenAt;
    item.sidecarModifiedAt = saved.sidecarModifiedAt;
    item.metadataModifiedAt = saved.metadataModifiedAt;
    item.filesystemCreatedAt = saved.filesystemCreatedAt;
    item.originalContentSHA256 = qt(saved.originalContentSHA256);
    item.filesystemModifiedAt = saved.filesystemModifiedAt;
    // The remainder keeps the sign of the dividend, so negative turns need 360 added: -90 stays
    // -90 and becomes 270, while 450 gives 90 and -720 gives 0. The result lies from 0 to 359.
    const std::int64_t rotation = saved.rotationDegrees % 360;
    item.rotationDegrees = rotation < 0 ? rotation + 360 : rotation;
    item.isFlippedHorizontally = saved.isFlippedHorizontally.value_or(false);
    item.isFlippedVertically = saved.isFlippedVertically.value_or(false);
    if (saved.metadata)
        item.metadata = browserItemMetadata(*saved.metadata);
    item.notes = keptNotes(qt(saved.notes));
    return item;
}

namespace LegacyCatalogWriter {

// The text promises an unchanged file, so this may only be thrown before anything is staged.
WriteError::WriteError(Case errorCase)
    : CatalogError("Use Save Catalog As\u2026 to save a .plk package and preserve this catalog's metadata. "
                   "The legacy JSON file was not changed."),
      case_(errorCase)
{
}

QString smartSetsRefusalText()
{
    return QStringLiteral("Legacy JSON cannot preserve Smart Sets. Save As a Pondlark catalog instead.");
}

std::vector<SavedBrowserItem> savedItems(const std::vector<BrowserItem> &items)
{
    // Metadata kept as unread bytes has no place in the file either: writing the item without it
    // would lose it.
    for (const BrowserItem &item : items) {
        // An item with both decoded metadata and raw bytes passes, since the decoded form is what
        // gets written.
        if (item.originalRelativePath || (!item.metadata && item.undecodedMetadataJSON))
            throw WriteError(WriteError::Case::requiresPackage);
    }
    std::vector<SavedBrowserItem> saved;
    saved.reserve(items.size());
    for (const BrowserItem &item : items)
        saved.push_back(savedBrowserItem(item));
    // The second check runs on the records, because it must see the notes after blank ones were
    // dropped.
    checkPreservable(saved);
    return saved;
}

// Also called by write, so a snapshot whose records did not come from savedItems meets the same
// rule.
void checkPreservable(const std::vector<SavedBrowserItem> &items)
{
    for (const SavedBrowserItem &item : items) {
        // Metadata as such is allowed; only an import provenance, a family review or fields this
        // program does not know call for a package.
        const bool metadataNeedsPackage =
            item.metadata && (item.metadata->provenanceImport || item.metadata->familyReview ||
                              !item.metadata->unknownFields.empty());
        if (item.originalContentSHA256 || item.notes || metadataNeedsPackage)
            throw WriteError(WriteError::Case::requiresPackage);
    }
}

namespace {

// A catalog reached through a link is written where the link leads, as it always was.
QString writtenPath(const QString &path)
{
    // A link whose target is gone has no canonical path, so the existence test keeps the link's
    // own path instead of returning an empty one.
    if (const QFileInfo target(path); target.isSymLink() && target.exists())
        return target.canonicalFilePath();
    return path;
}

} // namespace

// Resolves the path as write does; otherwise, for a linked catalog, it would search the link's
// folder while the staged copies lie beside the target.
int removeAbandonedSaves(const QString &path)
{
    const QFileInfo written(writtenPath(path));
    return StagingNames::removeAbandoned(written.absolutePath(), written.fileName());
}

std::int64_t write(const PondlarkCatalogSnapshot &snapshot, const QUrl &destination,
                   const std::function<bool()> &isCancelled)
{
    // Smart sets are refused first and with their own text, so a catalog that has both smart sets
    // and unpreservable items reports the sets.
    if (!snapshot.smartSets.empty())
        throw SmartCatalogSetEditing::Invalid(smartSetsRefusalText());
    checkPreservable(snapshot.items);
    // An empty function means the save cannot be cancelled. The second question comes after
    // encoding, the last point before the disk is touched.
    if (isCancelled && isCancelled())
        throw CancellationError();
    const std::string data = snapshot.encoded();
    if (isCancelled && isCancelled())
        throw CancellationError();

    // The batch stages under the program's staging names, so what a killed save leaves is swept by
    // the next write into the folder or the next open of the catalog, and a failure gives the
    // system's own reason.
    const QString path = writtenPath(destination.toLocalFile());
    AtomicFileBatch batch(AtomicFileBatch::Sync::eachFile);
    // The byte array borrows the bytes of data without copying them, so data must stay alive and
    // unchanged while the batch uses it. It is declared before the batch and thus outlives it.
    std::optional<MoveFailure> failure =
        batch.stage(path, QByteArray::fromRawData(data.data(), qsizetype(data.size())));
    if (!failure) {
        // Only one file was staged, so the first answer is the one that counts; no answers at all
        // is taken as success.
        std::vector<std::optional<MoveFailure>> answers = batch.commit();
        if (!answers.empty())
            failure = std::move(answers.front());
    }
    if (failure)
        throw CatalogError(("The catalog file could not be written: " + failure->description).toStdString());
    const QFileInfo written(path);
    // If the file cannot be found after the commit, the length of the encoded text stands in for
    // its size.
    return written.exists() ? written.size() : std::int64_t(data.size());
}

} // namespace LegacyCatalogWriter
} // namespace pondlark
