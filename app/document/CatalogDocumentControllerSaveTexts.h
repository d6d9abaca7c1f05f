// The texts a window's saves and preview builds show and log.
#pragma once

#include "catalog/PondlarkCatalogSave.h"
#include "thumbnails/ThumbnailPreviewBuilder.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pondlark {

enum class IndexingPerformance;

// "START save catalog="C.plk" items=3 workers=6 performance=balanced".
QString saveStartLogLine(const QString &catalogName, std::int64_t items, int workers, IndexingPerformance performance);
// "Saving C.plk: Building thumbnails 10 of 20 items, 10 thumbnails cached (4 KB), ...".
QString saveProgressText(const PondlarkCatalogWriteProgress &progress, const QString &catalogName);
// "Saved 3 items, 3 thumbnails (...) to /path", with the unsaved-changes note and the warnings.
QString packageSaveSummaryText(const PondlarkCatalogWriteSummary &summary, const QString &path,
                               bool newerUnsavedChanges);

// "No previews needed", "Built previews for 1 item", "Built previews for 8 of 10 items; skipped 2".
QString previewBuildSummaryText(const ThumbnailPreviewBuildResult &result);
// The point size of preview builds from the stored "thumbnailSize" value: 160 when missing or not
// a whole number, else at least 120 and at most 640.
int previewBuildPointSize(const std::optional<QString> &storedThumbnailSize);

} // namespace pondlark
