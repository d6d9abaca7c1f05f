// Reading the originals' embedded metadata again.
#include "editing/MetadataExtraction.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogEditController.h"
#include "editing/LocalItemWrites.h"
#include "metadata/BrowserItemMetadataLoading.h"
#include "metadata/MetadataGapFilling.h"
#include "platform/FileValues.h"
#include "platform/MainThread.h"
#include "platform/SecurityScopedBookmark.h"
#include "records/CatalogTime.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <unordered_map>

namespace pondlark::MetadataExtraction {

std::vector<Target> targets(CatalogEditController &edit)
{
    const std::vector<BrowserItem> &items = edit.session->items();
    std::vector<Target> made;
    const std::vector<std::size_t> selected = edit.browser.selection().selectedItemStorageIndices();
    auto add = [&](const BrowserItem &item) { made.push_back({item.id, item.fileURL}); };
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

void start(CatalogEditController &edit)
{
    std::vector<Target> work = targets(edit);
    if (work.empty()) {
        edit.status.setStatusText(QStringLiteral("Open or import media before extracting metadata"));
        return;
    }
    edit.status.setWorkActivityName(QStringLiteral("metadata extraction"));
    edit.status.setIsWorking(true);
    edit.status.setWorkProgressText(std::nullopt);
    edit.status.setStatusText(QStringLiteral("Extracting metadata..."));
    QPointer<CatalogEditController> receiver(&edit);
    (void)QtConcurrent::run([receiver, work = std::move(work)] {
        Results results = readEmbeddedMetadata(work);
        postToMainThread(receiver, [results = std::move(results)](CatalogEditController &controller) mutable {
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
            results.extracted.emplace_back(target.id, std::move(metadata));
        } catch (const BrowserItemMetadataError &error) {
            results.failures.emplace_back(target.id, error.errorDescription());
        } catch (const std::exception &error) {
            // Any other failure of one file is that file's alone; the run goes on.
            results.failures.emplace_back(target.id, QString::fromStdString(error.what()));
        }
    }
    return results;
}

std::size_t applyToItems(Results &results, std::vector<BrowserItem> &items)
{
    // Results come in the order of their targets, which is the order of the items unless the
    // items changed meanwhile: each is looked for first just after the one before it (item IDs
    // are unique in a catalog), and the hash of positions is built only when one is not there.
    std::unordered_map<Uuid, std::size_t> positions;
    std::size_t next = 0;
    auto positionOf = [&](const Uuid &id) -> std::optional<std::size_t> {
        if (next < items.size() && items[next].id == id)
            return next;
        if (positions.empty()) {
            positions.reserve(items.size());
            for (std::size_t index = 0; index < items.size(); ++index)
                positions.try_emplace(items[index].id, index);
        }
        const auto found = positions.find(id);
        if (found == positions.end())
            return std::nullopt;
        return found->second;
    };
    std::size_t extracted = 0;
    for (auto &[id, fresh] : results.extracted) {
        const std::optional<std::size_t> position = positionOf(id);
        if (!position)
            continue;
        next = *position + 1;
        BrowserItem &item = items[*position];
        if (item.metadata)
            fillGaps(fresh, *item.metadata);
        if (item.keywords.isEmpty())
            item.keywords = fresh.keywords;
        item.metadata = std::move(fresh);
        item.metadataLoadError = std::nullopt;
        ++extracted;
    }
    next = 0;
    for (const auto &[id, text] : results.failures) {
        if (const std::optional<std::size_t> position = positionOf(id)) {
            next = *position + 1;
            items[*position].metadataLoadError = text;
        }
    }
    return extracted;
}

void finish(CatalogEditController &edit, Results results)
{
    std::size_t extracted = 0;
    if (edit.session && (!results.extracted.empty() || !results.failures.empty()))
        changeItemsLocally(edit.browser, *edit.session,
                           [&](std::vector<BrowserItem> &items) { extracted = applyToItems(results, items); });
    if (extracted > 0)
        edit.browser.noteCatalogChanged();
    edit.status.setIsWorking(false);
    edit.status.setWorkProgressText(std::nullopt);
    const std::size_t unreadable =
        results.failures.size() > results.missing ? results.failures.size() - results.missing : 0;
    edit.status.setStatusText(summary(extracted, results.missing, unreadable, results.total));
}

QString summary(std::size_t extracted, std::size_t missing, std::size_t unreadable, std::size_t total)
{
    QStringList pieces{QStringLiteral("Extracted metadata from %1 originals").arg(extracted)};
    if (missing > 0)
        pieces.append(QStringLiteral("%1 originals missing").arg(missing));
    if (unreadable > 0)
        pieces.append(QStringLiteral("%1 unreadable").arg(unreadable));
    pieces.append(QStringLiteral("from %1 item%2").arg(total).arg(total == 1 ? QString() : QStringLiteral("s")));
    return pieces.join(QStringLiteral(", "));
}

} // namespace pondlark::MetadataExtraction
