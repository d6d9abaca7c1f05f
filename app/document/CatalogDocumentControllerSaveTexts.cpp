/*
 * Builds the English sentences and the one log line that report catalog saves and preview builds,
 * and turns a stored thumbnail size into a usable point size. Each function works from its
 * arguments alone and keeps no state, so they can be called in any order. The save texts share the
 * plural helper for count endings and fileStyleText for byte amounts. The words are joined here as
 * fixed English, without a translation step.
 */
#include "document/CatalogDocumentControllerSaveTexts.h"

#include "import/ImportStageLog.h"
#include "import/IndexingPerformance.h"
#include "platform/ByteCountFormatter.h"

#include <algorithm>
#include <cmath>

namespace pondlark {

namespace {

using ByteCountFormatter::fileStyleText;

// Only exactly 1 drops the ending, so a count of 0 reads "0 presentation assets".
QString plural(std::int64_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

} // namespace

QString saveStartLogLine(const QString &catalogName, std::int64_t items, int workers, IndexingPerformance performance)
{
    return importStageStartLine(QStringLiteral("save"), catalogName, items, workers,
                                IndexingPerformances::rawValue(performance));
}

// "items" is fixed while the thumbnail and asset nouns follow their own counts. The phase comes
// straight before the numbers, so it has to read well in front of "10 of 20 items".
QString saveProgressText(const PondlarkCatalogWriteProgress &progress, const QString &catalogName)
{
    return QStringLiteral("Saving ") + catalogName + QStringLiteral(": ") + progress.phase + u' ' +
           QString::number(progress.processedItems) + QStringLiteral(" of ") + QString::number(progress.totalItems) +
           QStringLiteral(" items, ") + QString::number(progress.thumbnailCount) + QStringLiteral(" thumbnail") +
           plural(progress.thumbnailCount) + QStringLiteral(" cached (") +
           fileStyleText(progress.thumbnailByteCount) + QStringLiteral("), ") +
           QString::number(progress.presentationAssetCount) + QStringLiteral(" presentation asset") +
           plural(progress.presentationAssetCount) + QStringLiteral(" embedded (") +
           fileStyleText(progress.presentationAssetByteCount) + u')';
}

QString packageSaveSummaryText(const PondlarkCatalogWriteSummary &summary, const QString &path,
                               bool newerUnsavedChanges)
{
    // "thumbnails" stays plural whatever the count.
    QString text = QStringLiteral("Saved ") + QString::number(summary.itemCount) + QStringLiteral(" items, ") +
                   QString::number(summary.thumbnailCount) + QStringLiteral(" thumbnails (") +
                   fileStyleText(summary.thumbnailByteCount) + QStringLiteral(" cache), and ") +
                   QString::number(summary.presentationAssetCount) + QStringLiteral(" presentation asset") +
                   plural(summary.presentationAssetCount) + QStringLiteral(" (") +
                   fileStyleText(summary.presentationAssetByteCount) + QStringLiteral("; ") +
                   QString::number(summary.presentationAssetsGenerated) + QStringLiteral(" generated, ") +
                   QString::number(summary.presentationAssetsReused) + QStringLiteral(" reused, ") +
                   QString::number(summary.presentationAssetsSkipped) + QStringLiteral(" skipped) to ") + path;
    // Both additions follow the path, each opened by "; ". With newer changes and the warnings A
    // and B the text ends "to /path; newer unsaved changes remain; A; B".
    if (newerUnsavedChanges)
        text += QStringLiteral("; newer unsaved changes remain");
    if (!summary.warnings.isEmpty())
        text += QStringLiteral("; ") + summary.warnings.join(QStringLiteral("; "));
    return text;
}

QString previewBuildSummaryText(const ThumbnailPreviewBuildResult &result)
{
    if (result.totalItems < 1)
        return QStringLiteral("No previews needed");
    // Without failures only the ready count is named, and the noun follows it. Once something
    // failed, the noun follows the total instead, as in "8 of 10 items".
    if (result.failedItems < 1)
        return QStringLiteral("Built previews for ") + QString::number(result.readyItems) + QStringLiteral(" item") +
               plural(result.readyItems);
    return QStringLiteral("Built previews for ") + QString::number(result.readyItems) + QStringLiteral(" of ") +
           QString::number(result.totalItems) + QStringLiteral(" item") + plural(result.totalItems) +
           QStringLiteral("; skipped ") + QString::number(result.failedItems);
}

int previewBuildPointSize(const std::optional<QString> &storedThumbnailSize)
{
    constexpr int fallback = 160;
    if (!storedThumbnailSize)
        return fallback;
    bool isNumber = false;
    const double value = storedThumbnailSize->trimmed().toDouble(&isNumber);
    // The size bound comes before the conversion below, because turning a double outside the range
    // of int into one is undefined behaviour. "12.5", "abc" and "2000000000" all give 160.
    if (!isNumber || !std::isfinite(value) || value != std::trunc(value) || std::abs(value) > 1e9)
        return fallback;
    const int points = int(value);
    // Whole numbers are clamped rather than refused: "-5" and "90" give 120, " 200.0 " gives 200
    // and "1000" gives 640.
    return points < 121 ? 120 : std::min(points, 640);
}

} // namespace pondlark
