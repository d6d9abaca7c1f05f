// The preparation's phases, each reported to the run and written to the log once.
#include "import/ImportPreparation.h"

#include "database/ParallelFor.h"
#include "diagnostics/ApplicationLog.h"
#include "diagnostics/Elapsed.h"
#include "import/ImportPathPartition.h"
#include "platform/LargeAllocation.h"

#include <QLocale>
#include <QSet>

#include <array>

namespace pondlark {
namespace {

// Carries chosen URLs through collecting, item making, duplicate matching, tagging and preview
// ordering, and returns one plan. prepareImportPlan drives the steps in that order, each consuming
// what the one before it produced, and reports the phases through logImportPreparationPhase. A
// stop seen at any of its checks ends the work with no plan instead of a partial one. The stride
// is the number of elements between two stop checks in the loops here.
constexpr std::size_t stride = 256;

// The elapsed time runs from startedAt, which prepareImportPlan sets once, so the lines show time
// since the preparation began and not the length of a single phase.
void logPrepLine(const QString &phase, std::int64_t itemCount, ImportPreparationClock::time_point startedAt)
{
    appendIndexingLog(QStringLiteral("IMPORT-PREP phase=%1 items=%2 elapsed=%3s")
                          .arg(phase)
                          .arg(itemCount)
                          .arg(secondsSince(startedAt), 0, 'f', 2));
}

// Built on first use. Several worker threads may ask at once from prioritizeImportItems; C++
// initializes a function-local static exactly once, and afterwards the set is only read. Entries
// must be lower case, as extensionOfLocation lowers what it returns.
const QSet<QString> &commonImageExtensions()
{
    static const QSet<QString> extensions{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                          QStringLiteral("gif"),  QStringLiteral("tif"),  QStringLiteral("tiff"),
                                          QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("bmp"),
                                          QStringLiteral("webp"), QStringLiteral("avif")};
    return extensions;
}

const QSet<QString> &rawImageExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("cr2"), QStringLiteral("cr3"), QStringLiteral("crw"), QStringLiteral("dng"),
        QStringLiteral("nef"), QStringLiteral("nrw"), QStringLiteral("arw"), QStringLiteral("srf"),
        QStringLiteral("sr2"), QStringLiteral("raf"), QStringLiteral("orf"), QStringLiteral("rw2"),
        QStringLiteral("rwl"), QStringLiteral("pef"), QStringLiteral("ptx"), QStringLiteral("x3f"),
        QStringLiteral("mos"), QStringLiteral("dcr"), QStringLiteral("kdc"), QStringLiteral("3fr"),
        QStringLiteral("fff"), QStringLiteral("iiq"), QStringLiteral("erf"), QStringLiteral("mef"),
        QStringLiteral("raw")};
    return extensions;
}

// "Photo.JPG" gives "jpg". A dot in first place does not count, so ".jpg" has no extension, and
// neither has an item without a file URL; both end in the last bucket of prioritizeImportItems.
QString extensionOfLocation(const BrowserItem &item)
{
    if (!item.fileURL)
        return QString();
    // The URL's file name is its path after the last "/".
    const QString name = item.fileURL->fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.sliced(dot + 1).toLower() : QString();
}

} // namespace

std::optional<ImportPreparationPhase> importPreparationPhaseFromRawValue(int rawValue)
{
    // Casting an int outside the enumerators would give a phase the switches below have no case
    // for, so the range is tested first. It must follow the enum when a phase is added.
    if (rawValue < 1 || rawValue > 4)
        return std::nullopt;
    return static_cast<ImportPreparationPhase>(rawValue);
}

QString caseName(ImportPreparationPhase phase)
{
    switch (phase) {
    case ImportPreparationPhase::ordering:
        return QStringLiteral("ordering");
    case ImportPreparationPhase::creatingItems:
        return QStringLiteral("creatingItems");
    case ImportPreparationPhase::deduplicating:
        return QStringLiteral("deduplicating");
    case ImportPreparationPhase::prioritizing:
        return QStringLiteral("prioritizing");
    }
    // Reached only by a value that is none of the enumerators. The switch has no default, which
    // lets a compiler warn when a new phase is not handled.
    return {};
}

QString progressText(ImportPreparationPhase phase, std::int64_t itemCount)
{
    const QString count = QLocale().toString(qlonglong(itemCount));
    switch (phase) {
    case ImportPreparationPhase::ordering:
        return QStringLiteral("Ordering ") + count + QStringLiteral(" files...");
    case ImportPreparationPhase::creatingItems:
        return QStringLiteral("Preparing ") + count + QStringLiteral(" items...");
    case ImportPreparationPhase::deduplicating:
        return QStringLiteral("Checking ") + count + QStringLiteral(" items for duplicates...");
    case ImportPreparationPhase::prioritizing:
        return QStringLiteral("Prioritizing previews for ") + count + QStringLiteral(" items...");
    }
    return {};
}

void logImportPreparationPhase(ImportPreparationPhase phase, std::int64_t itemCount,
                               ImportPreparationClock::time_point startedAt, const ImportPhaseCallback &onPhase)
{
    // The log line is written whether or not a callback was given.
    logPrepLine(caseName(phase), itemCount, startedAt);
    if (onPhase)
        onPhase(phase, itemCount);
}

// A stable three-way split. For a.cr2, b.jpg, c.mov, d.png the buckets are 1, 0, 2, 0, and the
// result is b.jpg, d.png, a.cr2, c.mov.
std::optional<std::vector<BrowserItem>> prioritizeImportItems(std::vector<BrowserItem> items,
                                                              const ImportIsCancelled &isCancelled)
{
    // Common images stay where they are, moved forward over the others; only RAW and other files
    // go aside. An item is large, and a second list of all of them would be written afresh.
    std::vector<std::uint8_t> buckets(items.size());
    if (!parallelForUnlessStopped(items.size(), stride, isCancelled, [&](std::size_t index) {
            const QString extension = extensionOfLocation(items[index]);
            buckets[index] = commonImageExtensions().contains(extension) ? 0
                             : rawImageExtensions().contains(extension)  ? 1
                                                                         : 2;
        }))
        return std::nullopt;
    std::vector<BrowserItem> raw;
    std::vector<BrowserItem> others;
    std::size_t kept = 0;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (buckets[index] == 0) {
            // Skips the move of an item onto itself, which happens as long as nothing has gone
            // aside yet.
            if (kept != index)
                items[kept] = std::move(items[index]);
            ++kept;
        } else {
            (buckets[index] == 1 ? raw : others).push_back(std::move(items[index]));
        }
    }
    if (isCancelled())
        return std::nullopt;
    // The moved-from tail has to go before the appends, or empty items would sit between the
    // common images and the RAW files. In the example kept is 2, so slots 2 and 3 are erased and
    // then a.cr2 and c.mov follow.
    items.erase(items.begin() + std::ptrdiff_t(kept), items.end());
    std::move(raw.begin(), raw.end(), std::back_inserter(items));
    std::move(others.begin(), others.end(), std::back_inserter(items));
    return items;
}

// Runs start to finish on the calling thread, apart from the parallel loops. isStopped is also
// handed to those loops, so it must bear being called from several threads at once. existingItems
// is only read and has to stay unchanged until the return.
std::optional<ImportPlan> prepareImportPlan(const QList<QUrl> &urls, const std::vector<BrowserItem> &existingItems,
                                            const std::optional<QString> &targetSetPath,
                                            const std::optional<ImportLabel> &importLabel,
                                            const ImportPathExclusion &exclusion,
                                            const ImportCountCallback &onDiscoveryProgress,
                                            const ImportPhaseCallback &onPhase, const ImportIsCancelled &isStopped)
{
    const ImportPreparationClock::time_point startedAt = ImportPreparationClock::now();
    std::optional<CollectedMedia> collected = collectMediaURLs(
        urls, exclusion, onDiscoveryProgress,
        [&](std::int64_t count) {
            // The ordering phase is reported from inside collectMediaURLs, through this callback,
            // because that is where the count becomes known.
            logImportPreparationPhase(ImportPreparationPhase::ordering, count, startedAt, onPhase);
        },
        isStopped);
    if (!collected)
        return std::nullopt;
    if (collected->undecodableNameCount > 0)
        appendIndexingLog(QStringLiteral("IMPORT-SKIPPED names=%1 reason=not-utf8")
                              .arg(collected->undecodableNameCount));
    // Taken now because the file list is emptied further down, while the plan still reports this
    // number.
    const auto collectedCount = std::int64_t(collected->files.size());
    logImportPreparationPhase(ImportPreparationPhase::creatingItems, collectedCount, startedAt, onPhase);
    if (isStopped())
        return std::nullopt;

    // Items are made on several threads for a large import; each slice tests the stop flag before
    // every 256th file, as one loop would.
    std::vector<BrowserItem> made = reservedLargeVector<BrowserItem>(collected->files.size());
    // Every slot must exist before the loop, as the threads assign by index and cannot append.
    // That also keeps the items in the collected order however the threads are scheduled.
    made.resize(collected->files.size());
    if (!parallelForUnlessStopped(made.size(), stride, isStopped,
                                  [&](std::size_t index) {
                                      made[index] = browserItemForCollectedURL(*collected, index);
                                  }) ||
        isStopped())
        return std::nullopt;
    // The items are made, so the lists they were made from can go before the index of existing
    // items is built. clear() alone keeps the capacity; shrink_to_fit() asks for it back.
    // folderPaths stays, since the plan takes it at the end.
    collected->files.clear();
    collected->files.shrink_to_fit();
    collected->localPaths.clear();
    collected->localPaths.shrink_to_fit();

    logImportPreparationPhase(ImportPreparationPhase::deduplicating, std::int64_t(made.size()), startedAt, onPhase);
    // Serves twice: its keys decide which candidates are already present, and its values later
    // name the catalog items they matched.
    const std::optional<QHash<QString, Uuid>> index =
        ImportPathPartition::existingItemIDsByPath(existingItems, isStopped);
    if (!index)
        return std::nullopt;
    QSet<QString> existingKeys;
    existingKeys.reserve(index->size());
    std::size_t position = 0;
    // Iterates over the keys alone; the separate position exists only to space out the stop
    // checks.
    for (auto key = index->keyBegin(); key != index->keyEnd(); ++key, ++position) {
        if (position % stride == 0 && isStopped())
            return std::nullopt;
        existingKeys.insert(*key);
    }
    std::optional<ImportPathPartition> partition = ImportPathPartition::make(std::move(made), existingKeys, isStopped);
    if (!partition)
        return std::nullopt;

    ImportPlan plan;
    // Without a set or label there is nothing to apply to items the catalog already holds, so
    // their ids are not looked up and the list stays empty.
    if (targetSetPath || importLabel) {
        for (std::size_t element = 0; element < partition->existingElements.size(); ++element) {
            if (element % stride == 0 && isStopped())
                return std::nullopt;
            // pathKey gives the same key that make matched with, as the item was moved unchanged.
            // Two candidates with different keys can lead to one catalog item known by both paths,
            // which is how an id comes to repeat.
            const auto found = index->constFind(ImportPathPartition::pathKey(partition->existingElements[element]));
            if (found != index->constEnd())
                plan.existingItemIDs.push_back(*found);
        }
    }
    if (isStopped())
        return std::nullopt;
    std::vector<BrowserItem> tagged = std::move(partition->newElements);
    for (std::size_t element = 0; element < tagged.size(); ++element) {
        if (element % stride == 0 && isStopped())
            return std::nullopt;
        // Replaces the item's sets with the target alone; it does not add to them.
        if (targetSetPath)
            tagged[element].catalogSets = QStringList{*targetSetPath};
        // Both fields are written together, so a label without a color also clears any color the
        // item had.
        if (importLabel) {
            tagged[element].colorLabel = importLabel->colorLabel;
            tagged[element].labelText = importLabel->text;
        }
    }
    // The count is now that of the new items, so it can be smaller than in the earlier phases.
    logImportPreparationPhase(ImportPreparationPhase::prioritizing, std::int64_t(tagged.size()), startedAt, onPhase);
    std::optional<std::vector<BrowserItem>> prioritized = prioritizeImportItems(std::move(tagged), isStopped);
    if (!prioritized)
        return std::nullopt;
    logPrepLine(QStringLiteral("ready"), std::int64_t(prioritized->size()), startedAt);

    plan.items = std::move(*prioritized);
    // Counted from the partition and not from existingItemIDs, which is empty without a set or
    // label. With 10 files collected, 2 already present and 1 repeat within the batch, items holds
    // 7, this is 2, and the repeat appears in neither.
    plan.matchedExistingCount = std::int64_t(partition->existingElements.size());
    plan.collectedCount = collectedCount;
    plan.folderPaths = std::move(collected->folderPaths);
    plan.undecodableNameCount = collected->undecodableNameCount;
    return plan;
}

} // namespace pondlark
