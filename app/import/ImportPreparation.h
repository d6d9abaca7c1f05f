// Turning an import's chosen files and folders into a plan: walk, order by path, make one item
// per file, drop what the catalog already holds, tag with the target set or label, and put common
// images first so their previews come first. Runs off the main thread and touches no session.
#pragma once

#include "import/CollectedMediaURL.h"
#include "items/BrowserItem.h"
#include "items/ColorLabel.h"
#include "items/ImportPathExclusion.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pondlark {

enum class ImportPreparationPhase { ordering = 1, creatingItems = 2, deduplicating = 3, prioritizing = 4 };

// 1...4, else none.
std::optional<ImportPreparationPhase> importPreparationPhaseFromRawValue(int rawValue);
// "ordering", "creatingItems", ...: the phase as the log writes it.
QString caseName(ImportPreparationPhase phase);
// "Checking 12,480 items for duplicates...": the count grouped in the default locale.
QString progressText(ImportPreparationPhase phase, std::int64_t itemCount);

struct ImportPlan {
    std::vector<BrowserItem> items;    // new items, in preview-priority order
    std::vector<Uuid> existingItemIDs; // only with a target set or label; an id may repeat
    std::int64_t matchedExistingCount = 0;
    std::int64_t collectedCount = 0;
    QStringList folderPaths;
    // Media files and folders left out because their names are not valid UTF-8.
    std::int64_t undecodableNameCount = 0;
};

struct ImportLabel {
    std::optional<ColorLabel> colorLabel;
    QString text;
};

using ImportPhaseCallback = std::function<void(ImportPreparationPhase, std::int64_t)>;
using ImportPreparationClock = std::chrono::steady_clock;

// None when stopped. The callbacks run on the preparing thread.
std::optional<ImportPlan> prepareImportPlan(const QList<QUrl> &urls, const std::vector<BrowserItem> &existingItems,
                                            const std::optional<QString> &targetSetPath,
                                            const std::optional<ImportLabel> &importLabel,
                                            const ImportPathExclusion &exclusion,
                                            const ImportCountCallback &onDiscoveryProgress,
                                            const ImportPhaseCallback &onPhase, const ImportIsCancelled &isStopped);

// Common raster images, then camera RAW, then everything else, each in the order given; none
// when stopped.
std::optional<std::vector<BrowserItem>> prioritizeImportItems(std::vector<BrowserItem> items,
                                                              const ImportIsCancelled &isCancelled);

// "IMPORT-PREP phase=... items=... elapsed=...s", then onPhase when given.
void logImportPreparationPhase(ImportPreparationPhase phase, std::int64_t itemCount,
                               ImportPreparationClock::time_point startedAt, const ImportPhaseCallback &onPhase);

} // namespace pondlark
