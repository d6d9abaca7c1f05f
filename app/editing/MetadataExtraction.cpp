// Reading the originals' embedded metadata again.
#include "editing/MetadataExtraction.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "catalog/PondlarkCatalogStore.h"
#include "database/ParallelFor.h"
#include "editing/EditContext.h"
#include "editing/LocalItemWrites.h"
#include "metadata/BrowserItemMetadataLoading.h"
#include "metadata/StoredMetadataMerge.h"
#include "platform/FileValues.h"
#include "platform/MainThread.h"
#include "platform/SecurityScopedBookmark.h"
#include "records/CatalogTime.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <memory>
#include <unordered_map>

namespace pondlark::MetadataExtraction {

std::vector<Target> targets(EditContext &edit)
{
    const std::vector<BrowserItem> &items = edit.session()->items();
    std::vector<Target> made;
    const std::vector<std::size_t> selected = edit.browser().selection().selectedItemStorageIndices();
    auto add = [&](const BrowserItem &item) { made.push_back({item.id, item.fileURL, item.metadata}); };
    if (selected.empty()) {
        made.reserve(items.size());
        for (const BrowserItem &item : items)
            add(item);
    } else {
        for (const std::size_t index : selected) {
            if (index < items.size())
                add(items[index]);
        }
    }
    return made;
}

void start(EditContext &edit)
{
    std::vector<Target> work = targets(edit);
    if (work.empty()) {
        edit.status().setStatusText(QStringLiteral("Open or import media before extracting metadata"));
        return;
    }
    edit.status().setWorkActivityName(QStringLiteral("metadata extraction"));
    edit.status().setIsWorking(true);
    edit.status().setWorkProgressText(std::nullopt);
    edit.status().setStatusText(QStringLiteral("Extracting metadata..."));
    QPointer<EditContext> receiver(&edit);
    (void)QtConcurrent::run([receiver, work = std::move(work)] {
        Results results = readEmbeddedMetadata(work);
        postToMainThread(receiver, [results = std::move(results)](EditContext &controller) mutable {
            finish(controller, std::move(results));
        });
    });
}

Results readEmbeddedMetadata(const std::vector<Target> &targets)
{
    Results results;
    results.total = targets.size();
    const CatalogTime now = catalogNow();
    for (const Target &target : targets) {
        if (!target.fileURL || !target.fileURL->isLocalFile()) {
            results.failures.emplace_back(target.id, QStringLiteral("No original path available."));
            ++results.missing;
            continue;
        }
        const QString path = target.fileURL->toLocalFile();
        const SecurityScopedBookmark::ScopedAccess access(path);
        if (readFileStatus(path).error != 0) {
            results.failures.emplace_back(target.id, QStringLiteral("Original file is offline."));
            ++results.missing;
            continue;
        }
        try {
            BrowserItemMetadata metadata = scanEmbeddedMetadata(path);
            metadata.loadedAt = now;
            results.extracted.push_back(prepared(target, std::move(metadata)));
        } catch (const BrowserItemMetadataError &error) {
            results.failures.emplace_back(target.id, error.errorDescription());
        } catch (const std::exception &error) {
            // Any other failure of one file is that file's alone; the run goes on.
            results.failures.emplace_back(target.id, QString::fromStdString(error.what()));
        }
    }
    return results;
}

Extracted prepared(const Target &target, BrowserItemMetadata read)
{
    Extracted made{target.id, {}, target.previous, {}};
    if (target.previous) {
        made.read = read;
        mergeStoredValues(read, *target.previous);
    }
    made.metadata = std::move(read);
    return made;
}

namespace {

// Where the item of each result stands now. Results come in the order of their targets, which is
// the order of the items unless the items changed meanwhile, so each is looked for from just after
// the one before, up to the end: a selection, or the failures among all items, is found in one
// walk with nothing hashed. The first that is not there means the items moved or went, and that
// result and every later one is found through one hash of the positions, built once and then only
// read, by several threads for a long list. The walk never goes back within a list, so each list
// costs at most one walk over the items besides the hash. (Item IDs are unique in a catalog;
// should one repeat, the walk takes the one it meets.)
class ItemPositions {
public:
    explicit ItemPositions(const std::vector<BrowserItem> &items) : items_(items) {}

    // The positions of the items of count results, idOf(index) naming each; none for a result
    // whose item is gone.
    template <class IDOf> std::vector<std::optional<std::size_t>> of(std::size_t count, const IDOf &idOf)
    {
        std::vector<std::optional<std::size_t>> positions(count);
        std::size_t result = 0;
        for (std::size_t next = 0; !hashed_ && result < count; ++result) {
            const Uuid &id = idOf(result);
            while (next < items_.size() && !(items_[next].id == id))
                ++next;
            if (next == items_.size())
                break;
            positions[result] = next++;
        }
        if (result == count)
            return positions;
        hashPositions();
        const std::size_t rest = count - result;
        const unsigned workers = rest >= parallelFrom ? std::min(8U, physicalCoreCount()) : 1U;
        parallelFor(rest, workers, [&](std::size_t offset) {
            const auto found = byID_.find(idOf(result + offset));
            if (found != byID_.end())
                positions[result + offset] = found->second;
        });
        return positions;
    }

private:
    static constexpr std::size_t parallelFrom = 4096;

    void hashPositions()
    {
        if (hashed_)
            return;
        byID_.reserve(items_.size());
        for (std::size_t index = 0; index < items_.size(); ++index)
            byID_.try_emplace(items_[index].id, index);
        hashed_ = true;
    }

    const std::vector<BrowserItem> &items_;
    std::unordered_map<Uuid, std::size_t> byID_;
    bool hashed_ = false;
};

bool isSameRecord(const SharedOptional<BrowserItemMetadata> &a, const SharedOptional<BrowserItemMetadata> &b)
{
    return a.has_value() == b.has_value() && (!a || &*a == &*b);
}

} // namespace

std::size_t applyToItems(Results &results, std::vector<BrowserItem> &items)
{
    ItemPositions positions(items);
    const std::vector<std::optional<std::size_t>> extractedAt =
        positions.of(results.extracted.size(),
                     [&](std::size_t index) -> const Uuid & { return results.extracted[index].id; });
    std::size_t extracted = 0;
    for (std::size_t index = 0; index < results.extracted.size(); ++index) {
        if (!extractedAt[index])
            continue;
        Extracted &entry = results.extracted[index];
        BrowserItem &item = items[*extractedAt[index]];
        if (!isSameRecord(item.metadata, entry.filledFrom)) {
            // The item's record changed while the files were read: what it holds now fills the gaps.
            BrowserItemMetadata fresh = entry.read ? *entry.read : *entry.metadata;
            if (item.metadata)
                mergeStoredValues(fresh, *item.metadata);
            entry.metadata = std::move(fresh);
        }
        if (item.keywords.isEmpty())
            item.keywords = entry.metadata->keywords;
        // A swap: the results take the old record along to be freed in the background, and no
        // count of its holders changes here.
        std::swap(item.metadata, entry.metadata);
        item.metadataLoadError = std::nullopt;
        ++extracted;
    }
    const std::vector<std::optional<std::size_t>> failedAt =
        positions.of(results.failures.size(),
                     [&](std::size_t index) -> const Uuid & { return results.failures[index].first; });
    for (std::size_t index = 0; index < results.failures.size(); ++index) {
        if (failedAt[index])
            items[*failedAt[index]].metadataLoadError = results.failures[index].second;
    }
    return extracted;
}

void finish(EditContext &edit, Results results)
{
    std::size_t extracted = 0;
    if (edit.session() && (!results.extracted.empty() || !results.failures.empty()))
        changeItemsLocally(edit.browser(), *edit.session(), [&](std::vector<BrowserItem> &items) {
            extracted = applyToItems(results, items);
        });
    if (extracted > 0)
        edit.browser().noteCatalogChanged();
    edit.status().setIsWorking(false);
    edit.status().setWorkProgressText(std::nullopt);
    const std::size_t unreadable =
        results.failures.size() > results.missing ? results.failures.size() - results.missing : 0;
    edit.status().setStatusText(summary(extracted, results.missing, unreadable, results.total));
    PondlarkCatalogStore::releaseInBackground(std::make_shared<Results>(std::move(results)));
}

QString summary(std::size_t extracted, std::size_t missing, std::size_t unreadable, std::size_t total)
{
    QStringList pieces{QStringLiteral("Extracted metadata from %1 originals").arg(extracted)};
    if (missing > 0)
        pieces.append(QStringLiteral("%1 originals missing").arg(missing));
    if (unreadable > 0)
        pieces.append(QStringLiteral("%1 unreadable").arg(unreadable));
    pieces.append(
        QStringLiteral("from %1 item%2").arg(total).arg(total == 1 ? QString() : QStringLiteral("s")));
    return pieces.join(QStringLiteral(", "));
}

} // namespace pondlark::MetadataExtraction
