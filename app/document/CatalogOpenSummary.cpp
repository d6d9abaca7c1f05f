// Counts of a read package put into words, and the failure line.
#include "document/CatalogOpenSummary.h"

#include "catalog/PondlarkCatalogStore.h"
#include "diagnostics/ApplicationLog.h"
#include "document/CatalogOpenFailureAlert.h"
#include "platform/ByteCountFormatter.h"

#include <QFileInfo>

#include <unordered_set>

namespace pondlark {

namespace {

// Returns only the suffix, so callers put it straight after the noun: a count of 1 gives "1
// presentation asset", while 2 gives "2 presentation assets".
QString plural(std::int64_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}
QString bytes(std::int64_t count)
{
    return ByteCountFormatter::fileStyleText(count);
}
QString number(std::int64_t count)
{
    return QString::number(count);
}

// The order of the tests matters. An empty catalog also has nothing cached, so it is caught first
// and not reported as lacking thumbnails. When the cached count equals the item count the "of"
// form is dropped: 200 cached for 200 items reads "200 package thumbnails cached (...)", while 150
// reads "150 of 200 package thumbnails cached (...)".
QString thumbnailPart(const PondlarkCatalogDocument &document)
{
    const auto itemCount = static_cast<std::int64_t>(document.items.size());
    const std::int64_t cached = document.thumbnailCacheCount;
    if (itemCount == 0)
        return QStringLiteral("no thumbnail cache needed");
    if (cached == 0)
        return QStringLiteral("no package thumbnails cached");
    const QString size = QStringLiteral(" (") + bytes(document.thumbnailCacheByteCount) + QStringLiteral(")");
    if (cached == itemCount)
        return number(cached) + QStringLiteral(" package thumbnails cached") + size;
    return number(cached) + QStringLiteral(" of ") + number(itemCount) +
           QStringLiteral(" package thumbnails cached") + size;
}

// Each fragment brings its own leading "; " and is left out when its count is zero. The result can
// therefore be appended directly to the summary, and is empty when there is nothing to report.
QString presentationAssetPart(const PondlarkCatalogDocument &document)
{
    QString text;
    if (const auto count = document.presentationAssetCount; count > 0)
        text += QStringLiteral("; ") + number(count) + QStringLiteral(" presentation asset") + plural(count) +
                QStringLiteral(" embedded (") + bytes(document.presentationAssetByteCount) +
                QStringLiteral(")");
    if (const auto count = document.missingPresentationAssetReferenceCount; count > 0)
        text += QStringLiteral("; ") + number(count) +
                QStringLiteral(" missing presentation asset reference") + plural(count);
    if (const auto count = document.orphanPresentationAssetCount; count > 0)
        text += QStringLiteral("; ") + number(count) + QStringLiteral(" unused presentation asset") +
                plural(count) + QStringLiteral(" ignored (") +
                bytes(document.orphanPresentationAssetByteCount) + QStringLiteral(")");
    return text;
}

// Missing references are counted per slideshow entry, not per distinct item. With items A and B
// and two slideshows holding A, C and C, the entry C counts twice and the text is "; 2 saved
// presentations, 2 missing references".
QString presentationPart(const PondlarkCatalogDocument &document)
{
    if (document.savedSlideshows.empty())
        return {};
    // Collecting the identifiers once keeps the check below to one hash lookup per entry, where
    // scanning the items for each entry would grow with the product of both sizes.
    std::unordered_set<Uuid> itemIDs;
    itemIDs.reserve(document.items.size());
    for (const BrowserItem &item : document.items)
        itemIDs.insert(item.id);
    std::int64_t missing = 0;
    for (const SavedSlideshow &slideshow : document.savedSlideshows)
        for (const SavedSlideshowItem &entry : slideshow.items)
            missing += itemIDs.contains(entry.itemID) ? 0 : 1;
    const auto count = static_cast<std::int64_t>(document.savedSlideshows.size());
    QString text =
        QStringLiteral("; ") + number(count) + QStringLiteral(" saved presentation") + plural(count);
    // Joined with a comma, not "; ", because it qualifies the presentations just counted and is
    // not a part of its own.
    if (missing > 0)
        text +=
            QStringLiteral(", ") + number(missing) + QStringLiteral(" missing reference") + plural(missing);
    return text;
}

} // namespace

// The opening sentence and the thumbnail part are always present; what follows appears only for
// counts above zero. The path is the full local one, and toLocalFile() gives an empty string for a
// URL that is not a local file.
QString catalogOpenSummaryText(const PondlarkCatalogDocument &document, const QUrl &catalogURL)
{
    QString text = QStringLiteral("Opened ") + number(static_cast<std::int64_t>(document.items.size())) +
                   QStringLiteral(" items from ") + catalogURL.toLocalFile() + QStringLiteral("; ") +
                   thumbnailPart(document);
    if (const auto count = document.missingThumbnailReferenceCount; count >= 1)
        text += QStringLiteral("; ") + number(count) +
                QStringLiteral(" missing package thumbnails will use originals");
    if (const auto count = document.orphanThumbnailCount; count >= 1)
        text += QStringLiteral("; ") + number(count) + QStringLiteral(" unused thumbnail files ignored (") +
                bytes(document.orphanThumbnailByteCount) + QStringLiteral(")");
    return text + presentationAssetPart(document) + presentationPart(document);
}

// An ordinary open carries no reload field at all, so a search for "reload=true" finds reloads
// only. The catalog is logged by its last path component: "/a/b/Trip" appears as "Trip", unlike
// the summary text, which shows the whole path. The description and the file name pass through
// quotedLogValue, the reason is written bare.
QString catalogOpenFailureLogLine(const std::exception &error, const QUrl &catalogURL, bool isReload)
{
    // The alert's message is the error's description as the user reads it.
    const QString description = CatalogOpenFailureAlert(error, catalogURL).message;
    return QStringLiteral("CATALOG-OPEN FAILED") + (isReload ? QStringLiteral(" reload=true") : QString()) +
           QStringLiteral(" reason=") + catalogPackageErrorLogName(error) + QStringLiteral(" error=") +
           quotedLogValue(description) + QStringLiteral(" catalog=") +
           quotedLogValue(QFileInfo(catalogURL.path()).fileName());
}

void logCatalogOpenFailure(const std::exception &error, const QUrl &catalogURL, bool isReload)
{
    appendIndexingLog(catalogOpenFailureLogLine(error, catalogURL, isReload));
}

} // namespace pondlark
