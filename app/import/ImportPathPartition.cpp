// Path keys and the partition of an import batch.
#include "import/ImportPathPartition.h"

#include "database/ParallelFor.h"
#include "items/FolderPaths.h"


namespace pondlark {
namespace {

// A catalog made on the Mac keeps decomposed names; the files here may carry composed ones.
QString pathKeyText(const QString &path)
{
    // Composed and decomposed spellings of an accented name end as the same string here, so they
    // also hash and compare alike as keys.
    return standardizedPath(path).normalized(QString::NormalizationForm_C);
}

QString countedItems(std::int64_t count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

} // namespace

// Adds a path once, in its standardized form. The duplicate test must come after standardizing, or
// two spellings of one path would both get in. A missing or blank path adds nothing.
void ImportPathPartition::appendCandidatePath(const std::optional<QString> &path, QStringList &paths)
{
    if (!path || path->trimmed().isEmpty())
        return;
    const QString standardized = pathKeyText(*path);
    if (standardized.isEmpty() || paths.contains(standardized))
        return;
    paths.append(standardized);
}

// The order matters, because pathKey takes the last entry when an item has no file URL: the more
// specific folder-plus-title path is therefore offered after the bare folder. A file URL that is
// not local gives an empty toLocalFile() and adds nothing.
QStringList ImportPathPartition::candidatePaths(const BrowserItem &item)
{
    QStringList paths;
    if (item.fileURL)
        appendCandidatePath(item.fileURL->toLocalFile(), paths);
    if (item.metadata)
        appendCandidatePath(item.metadata->sourcePath, paths);
    const QString subtitle = item.subtitle.trimmed();
    if (!subtitle.isEmpty()) {
        appendCandidatePath(subtitle, paths);
        const QString title = item.title.trimmed();
        if (!title.isEmpty())
            appendCandidatePath(subtitle + u'/' + title, paths);
    }
    return paths;
}

QString ImportPathPartition::pathKey(const BrowserItem &item)
{
    // A file URL settles the key alone; metadata and subtitle are then not consulted. A URL that
    // is not local is matched by its path part.
    if (item.fileURL)
        return pathKeyText(item.fileURL->isLocalFile() ? item.fileURL->toLocalFile() : item.fileURL->path());
    // With subtitle "/photos", title "a.jpg" and no source path, the candidates are "/photos" and
    // "/photos/a.jpg", and the second becomes the key.
    if (const QStringList paths = candidatePaths(item); !paths.isEmpty())
        return paths.last();
    // Reached only when no candidate survived; the raw text is returned, neither standardized nor
    // normalized.
    if (item.metadata && item.metadata->sourcePath)
        return *item.metadata->sourcePath;
    return item.subtitle;
}

std::optional<QHash<QString, Uuid>>
ImportPathPartition::existingItemIDsByPath(const std::vector<BrowserItem> &items,
                                           const IsCancelled &isCancelled)
{
    if (isCancelled())
        return std::nullopt;
    QHash<QString, Uuid> index;
    // Only a size hint of two paths an item; the hash still grows when items have more.
    index.reserve(static_cast<qsizetype>(items.size() * 2));
    for (std::size_t position = 0; position < items.size(); ++position) {
        if (position % cancellationStride == 0 && isCancelled())
            return std::nullopt;
        for (const QString &path : candidatePaths(items[position])) {
            // QHash::insert would replace the earlier id, so this test is what keeps the first
            // item known by a path.
            if (!index.contains(path))
                index.insert(path, items[position].id);
        }
    }
    if (isCancelled())
        return std::nullopt;
    return index;
}

// Splits the batch into new and existing items and counts repeats, keeping batch order. For keys
// A, B, A, C with B in the catalog, the result is new A and C, existing B and one duplicate.
std::optional<ImportPathPartition> ImportPathPartition::make(std::vector<BrowserItem> items,
                                                             const QSet<QString> &existingPathKeys,
                                                             const IsCancelled &isCancelled)
{
    // Keys are made first, on several threads for a large batch; the partition itself keeps
    // batch order on one.
    std::vector<QString> keys(items.size());
    // All keys must be finished before the loop below starts moving items, since pathKey reads
    // them. Each call writes only its own slot of keys, so the threads need no lock.
    if (!parallelForUnlessStopped(items.size(), cancellationStride, isCancelled,
                                  [&](std::size_t position) { keys[position] = pathKey(items[position]); }))
        return std::nullopt;
    // New elements are moved forward within the batch itself, which then becomes the list of
    // them: an item is large, and a second list of all of them would be written afresh.
    ImportPathPartition partition;
    QSet<QString> seen;
    seen.reserve(qsizetype(items.size()));
    std::size_t kept = 0;
    for (std::size_t position = 0; position < items.size(); ++position) {
        if (position % cancellationStride == 0 && isCancelled())
            return std::nullopt;
        const QString &key = keys[position];
        // Tested before the catalog lookup, so a file chosen twice that the catalog already holds
        // is one existing element and one duplicate, not two existing elements.
        if (seen.contains(key)) {
            ++partition.withinBatchDuplicateCount;
            continue;
        }
        seen.insert(key);
        if (existingPathKeys.contains(key)) {
            partition.existingElements.push_back(std::move(items[position]));
        } else {
            // kept never passes position, so the target slot has already been dealt with. In the
            // example above C moves from slot 3 to slot 1; the test avoids moving an item onto
            // itself.
            if (kept != position)
                items[kept] = std::move(items[position]);
            ++kept;
        }
    }
    if (isCancelled())
        return std::nullopt;
    // What lies from kept onwards is moved-from items and duplicates; in the example slots 2 and 3
    // go.
    items.erase(items.begin() + std::ptrdiff_t(kept), items.end());
    partition.newElements = std::move(items);
    return partition;
}

// The first count that is not zero opens the sentence and later ones join with commas.
// destinationPhrase is appended as it stands, so it must bring its own leading space. With all
// counts zero the text is empty.
QString ImportPathPartition::summaryText(std::int64_t imported, std::int64_t updated,
                                         std::int64_t alreadyPresent, const QString &destinationPhrase,
                                         const std::optional<QString> &destinationName)
{
    const QString destination = destinationName.value_or(QStringLiteral("the catalog"));
    QString text;
    if (imported >= 1)
        text = QStringLiteral("Imported ") + countedItems(imported) + destinationPhrase;
    if (updated >= 1) {
        if (!text.isEmpty())
            text += QStringLiteral(", updated ") + QString::number(updated) + QStringLiteral(" in ") +
                    destination;
        else
            text = QStringLiteral("Updated ") + countedItems(updated) + QStringLiteral(" in ") + destination;
    }
    // Alone, 1 gives "That item is already in the catalog" and 4 gives "All 4 items are already in
    // the catalog"; after an import or update the count becomes a "skipped" clause.
    if (alreadyPresent >= 1) {
        if (!text.isEmpty())
            text += QStringLiteral(", skipped ") + QString::number(alreadyPresent) +
                    QStringLiteral(" already in ") + destination;
        else if (alreadyPresent == 1)
            text = QStringLiteral("That item is already in ") + destination;
        else
            text = QStringLiteral("All ") + QString::number(alreadyPresent) +
                   QStringLiteral(" items are already in ") + destination;
    }
    return text;
}

} // namespace pondlark
