// Reading and writing sidecars item by item, with the sync state each outcome leaves.
#include "editing/SidecarCommands.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/EditContext.h"
#include "editing/EditFilePass.h"
#include "editing/LocalItemWrites.h"
#include "items/BrowserItem.h"
#include "items/BrowserText.h"
#include "items/PondlarkError.h"
#include "metadata/SidecarSyncRules.h"
#include "metadata/XMPSidecarManager.h"
#include "platform/FileValues.h"
#include "platform/SecurityScopedBookmark.h"
#include "records/CatalogTime.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace pondlark::SidecarCommands {

namespace {

// Runs the two sidecar passes and the conflict report, and builds the texts they show. A pass
// copies its target items on the main thread, does the file work on those copies in a worker, and
// collects one outcome per item reached, in target order. The worker then hands back a closure
// that finishes on the main thread, where the outcomes go into the catalog in one write. Each
// outcome is paired by position with a stamp of its item as the pass started, so an item edited in
// the meantime is left alone. Both passes share the start, the stamping and the finish, and differ
// in the work between.
QString plural(std::int64_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

std::optional<QString> originalPathOf(const BrowserItem &item)
{
    // An item without a file URL has no original to look beside, and both passes count it as
    // missing.
    if (!item.fileURL)
        return std::nullopt;
    return (*item.fileURL).toLocalFile();
}

std::optional<QString> optionalText(const OptionalText &text)
{
    return text ? std::optional<QString>(*text) : std::nullopt;
}

std::optional<double> modifiedAt(const std::optional<QString> &path)
{
    // Taking the path as an optional lets a caller pass on the result of a sidecar lookup
    // directly: no sidecar gives no time.
    if (!path)
        return std::nullopt;
    return readFileValues(*path).modifiedAt;
}

// What a run found for one target, applied to the items in one write once every file is done.
struct Outcome {
    Uuid id;
    // writeSidecars leaves this default in place while a sidecar is only staged; commitPending
    // must replace it, since applyOutcomes takes this event to mean there is nothing to record.
    SidecarSyncEvent event = SidecarSyncEvent::readWithoutSidecar;
    SidecarSyncFacts facts;
    // Filled only by a read that succeeded. Its presence makes applyOutcomes lay the sidecar's
    // values over the item, and originalPath is set along with it.
    std::optional<XMPSidecar> read;
    QString originalPath;
};

// What of an item a pass reads and writes. An item whose fields moved while the files were worked
// on was edited meanwhile: its outcome is dropped rather than laid over the newer edit.
struct ItemStamp {
    OptionalFileURL fileURL;
    std::int64_t rating = 0;
    std::optional<ColorLabel> colorLabel;
    OptionalText labelText;
    QStringList keywords;
    QStringList hierarchicalKeywords;
    SharedOptional<BrowserItemMetadata> metadata;
    OptionalText sidecarPath;
    MetadataSyncStatus metadataSyncStatus = MetadataSyncStatus::inSync;
    OptionalDouble sidecarLastReadAt;
    OptionalDouble sidecarLastWrittenAt;
    OptionalDouble sidecarModifiedAt;
    OptionalText metadataLoadError;

    static ItemStamp of(const BrowserItem &item)
    {
        // The values fill the members by position, so their order must follow the declarations
        // above. Neighbours of one type, such as the three sidecar times, would swap without a
        // compile error.
        return {item.fileURL,      item.rating,          item.colorLabel,         item.labelText,
                item.keywords,     item.hierarchicalKeywords, item.metadata,      item.sidecarPath,
                item.metadataSyncStatus, item.sidecarLastReadAt, item.sidecarLastWrittenAt,
                item.sidecarModifiedAt, item.metadataLoadError};
    }
    // Compares every member. A field that a pass starts to read or write has to be added both to
    // the struct and to of(), or an edit to it during the pass would go unnoticed.
    friend bool operator==(const ItemStamp &, const ItemStamp &) = default;
};

// What the worker of a pass is handed: the targets' items as the pass started, in session order.
std::vector<BrowserItem> targets(CatalogBrowserModel &browser, const CatalogDocumentSession &session)
{
    std::vector<std::size_t> indices = browser.selection().selectedItemStorageIndices();
    // No selection means the whole catalog: with 4 items the indices become 0, 1, 2, 3.
    if (indices.empty()) {
        indices.resize(session.items().size());
        for (std::size_t index = 0; index < indices.size(); ++index)
            indices[index] = index;
    }
    // Selection indices are put in storage order, so a selection of 7 and 2 is worked on as 2, 7.
    std::sort(indices.begin(), indices.end());
    std::vector<BrowserItem> items;
    items.reserve(indices.size());
    // Copies, because the worker reads them while the main thread may go on changing the session's
    // items.
    for (const std::size_t index : indices)
        items.push_back(session.items()[index]);
    return items;
}

// The outcomes with the stamps of their items as the pass started; made on the worker, applied
// on the main thread.
struct PassResults {
    std::vector<Outcome> outcomes;
    // Parallel to outcomes: stamps[n] belongs to outcomes[n]. Both can be shorter than total when
    // the pass was stopped.
    std::vector<ItemStamp> stamps;
    std::size_t total = 0;
};

// Returns the items a sidecar was read into.
std::unordered_set<Uuid> applyOutcomes(CatalogBrowserModel &browser, CatalogDocumentSession &session,
                                       const PassResults &results)
{
    std::unordered_set<Uuid> read;
    // If no target had a sidecar to read, there is nothing to record, and the write of the items
    // is skipped altogether. A single outcome of another kind is enough to bring all of them into
    // the write.
    const bool changesAny = std::any_of(results.outcomes.begin(), results.outcomes.end(), [](const Outcome &outcome) {
        return outcome.event != SidecarSyncEvent::readWithoutSidecar;
    });
    if (!changesAny)
        return read;
    // Outcomes are matched by id, because items may have been added, removed or reordered since
    // the pass started. The positions are taken right before the write and index the vector handed
    // to the callback, so nothing may reorder the items in between.
    std::unordered_map<Uuid, std::size_t> positions;
    positions.reserve(session.items().size());
    for (std::size_t index = 0; index < session.items().size(); ++index)
        positions.try_emplace(session.items()[index].id, index);
    changeItemsLocally(browser, session, [&](std::vector<BrowserItem> &items) {
        for (std::size_t at = 0; at < results.outcomes.size(); ++at) {
            const Outcome &outcome = results.outcomes[at];
            const auto found = positions.find(outcome.id);
            // The item left the catalog during the pass, so its outcome has nowhere to go.
            if (found == positions.end())
                continue;
            BrowserItem &item = items[found->second];
            // Must come before the two calls below, as both change the item and it would then no
            // longer match its stamp.
            if (!(ItemStamp::of(item) == results.stamps[at]))
                continue;
            // The values go in first and the sync fields after them, since applySidecar leaves the
            // sync state to the event.
            if (outcome.read) {
                applySidecar(*outcome.read, item, outcome.originalPath, outcome.facts.runTime);
                read.insert(item.id);
            }
            applySidecarSyncEvent(item, outcome.event, outcome.facts);
        }
    });
    return read;
}

// The stamps of the items the outcomes were made for, in their order, and the item copies let go
// on the worker.
void stampOutcomes(PassResults &results, std::vector<BrowserItem> &items)
{
    // Taken before the items are let go, and counts the targets rather than the outcomes: a pass
    // over 10 items stopped after 3 has 3 outcomes and a total of 10.
    results.total = items.size();
    results.stamps.reserve(results.outcomes.size());
    // Relies on each pass pushing exactly one outcome per item, in item order and without gaps.
    // The copies have not changed since the start, so stamping them this late still gives the
    // state the pass began with.
    for (std::size_t at = 0; at < results.outcomes.size(); ++at)
        results.stamps.push_back(ItemStamp::of(items[at]));
    // Swapping with an empty vector gives up the storage as well, which clear() would not do.
    std::vector<BrowserItem>().swap(items);
}

// The end of a pass on the main thread: one write of the items, the catalog-changed call when
// the pass changes the catalog, and its summary, saying so when the pass was stopped midway.
void finishPass(EditContext &edit, const PassResults &results, bool changesCatalog, bool stoppedMidway,
                const QString &summary)
{
    const std::unordered_set<Uuid> read = applyOutcomes(edit.browser(), *edit.session(), results);
    // What a sidecar brought (keywords, labels, texts) is found by a search from now on.
    if (changesCatalog && !read.empty())
        noteItemsEdited(edit.browser(), read, true);
    else if (changesCatalog)
        edit.browser().noteCatalogChanged();
    edit.status().setStatusText(stoppedMidway
                                    ? EditFilePass::stoppedText(results.outcomes.size(), results.total, summary)
                                    : summary);
}

// The start both passes share: refused for an empty catalog ("Open or import media before
// <activity>"), else the pass's work over the targets' items on the pool.
template <class Work> void startPass(EditContext &edit, const EditFilePass::Texts &texts, Work work)
{
    if (!edit.session())
        return;
    if (edit.session()->items().empty()) {
        edit.status().setStatusText(QStringLiteral("Open or import media before ") + texts.activityName);
        return;
    }
    std::vector<BrowserItem> items = targets(edit.browser(), *edit.session());
    // Counted before the lambda takes the items, since a moved-from vector would no longer give
    // the number.
    const std::size_t total = items.size();
    // The lambda is mutable because it moves the items on into the work. They are gone after that,
    // so it can do its work only once.
    EditFilePass::start(edit, texts, total,
                        [items = std::move(items), work = std::move(work)](EditFilePass::Steps &steps) mutable {
                            return work(std::move(items), steps);
                        });
}

} // namespace

XMPSidecar makeXMPSidecar(const BrowserItem &item)
{
    // A pointer to the item's own metadata, null when it has none, which avoids a copy.
    const BrowserItemMetadata *metadata = item.metadata ? &*item.metadata : nullptr;
    QStringList keywords = item.keywords;
    // The item's own keywords win. Only when it has none are those of its file metadata written:
    // no item keywords and "sea", "boat" in the metadata gives a sidecar with both.
    if (keywords.isEmpty() && metadata)
        keywords = metadata->keywords;
    XMPSidecar::Texts texts;
    if (metadata) {
        texts.title = optionalText(metadata->title);
        texts.headline = optionalText(metadata->headline);
        texts.caption = optionalText(metadata->caption);
        texts.creator = optionalText(metadata->creator);
        texts.copyright = optionalText(metadata->copyright);
        texts.location = optionalText(metadata->location);
        texts.city = optionalText(metadata->city);
        texts.state = optionalText(metadata->state);
        texts.country = optionalText(metadata->country);
    }
    return XMPSidecar::make(std::move(keywords), item.hierarchicalKeywords, item.rating, item.colorLabel,
                            optionalText(item.labelText), texts);
}

void applySidecar(const XMPSidecar &sidecar, BrowserItem &item, const QString &originalPath, double now)
{
    item.rating = sidecar.rating;
    item.colorLabel = sidecar.colorLabel;
    item.labelText = sidecar.labelText;
    item.keywords = sidecar.keywords;
    item.hierarchicalKeywords = sidecar.hierarchicalKeywords;
    // The metadata is copied, changed and put back as a whole at the end; an item without any
    // starts from an empty record.
    BrowserItemMetadata metadata = item.metadata ? *item.metadata : BrowserItemMetadata{};
    metadata.sourcePath = originalPath;
    metadata.loadedAt = now;
    // A text the sidecar does not carry leaves the item's own in place, unlike the rating, label
    // and keywords above, which are replaced in any case.
    const auto take = [](OptionalText &field, const std::optional<QString> &value) {
        if (value)
            field = *value;
    };
    take(metadata.title, sidecar.title);
    take(metadata.headline, sidecar.headline);
    take(metadata.caption, sidecar.caption);
    take(metadata.creator, sidecar.creator);
    take(metadata.copyright, sidecar.copyright);
    take(metadata.location, sidecar.location);
    take(metadata.city, sidecar.city);
    take(metadata.state, sidecar.state);
    take(metadata.country, sidecar.country);
    if (!sidecar.keywords.isEmpty())
        metadata.keywords = sidecar.keywords;
    item.metadata = std::move(metadata);
}

QString sidecarReadSummary(std::int64_t read, std::int64_t missing, std::int64_t failed, std::int64_t total)
{
    // The read count is given even at 0, while missing and failed appear only when above it. With
    // 5 read, 2 missing, 0 failed and 7 in total: "Read 5 sidecars, 2 missing, from 7 items".
    QStringList pieces{QStringLiteral("Read %1 sidecars").arg(read)};
    if (missing > 0)
        pieces.append(QStringLiteral("%1 missing").arg(missing));
    if (failed > 0)
        pieces.append(QStringLiteral("%1 failed").arg(failed));
    pieces.append(QStringLiteral("from %1 item%2").arg(total).arg(plural(total)));
    return pieces.join(QStringLiteral(", "));
}

QString sidecarWriteSummary(std::int64_t wrote, std::int64_t needRead, std::int64_t missing, std::int64_t failed,
                            std::int64_t total)
{
    // Works like the read summary: 4 written, 1 to read first, 0 missing, 1 failed and 6 in total
    // give "Wrote 4 sidecars, 1 need read/resolve first, 1 failed, from 6 items".
    QStringList pieces{QStringLiteral("Wrote %1 sidecars").arg(wrote)};
    if (needRead > 0)
        pieces.append(QStringLiteral("%1 need read/resolve first").arg(needRead));
    if (missing > 0)
        pieces.append(QStringLiteral("%1 originals missing").arg(missing));
    if (failed > 0)
        pieces.append(QStringLiteral("%1 failed").arg(failed));
    pieces.append(QStringLiteral("from %1 item%2").arg(total).arg(plural(total)));
    return pieces.join(QStringLiteral(", "));
}

ConflictReport metadataConflictReport(const std::vector<BrowserItem> &items)
{
    QStringList lines;
    std::int64_t conflicts = 0;
    for (const BrowserItem &item : items) {
        if (!needsAttention(item.metadataSyncStatus))
            continue;
        // Counts every conflict but lists only the first conflictLinesShown, in item order. The
        // count before the increment is compared, so the 12th still gets a line and the 13th does
        // not.
        if (conflicts++ < conflictLinesShown)
            lines.append(item.title + QStringLiteral(": ") + displayName(item.metadataSyncStatus));
    }
    ConflictReport report;
    report.alert.style = AlertStyle::informational;
    report.alert.buttonTitles = {QStringLiteral("OK")};
    if (conflicts == 0) {
        report.alert.messageText = QStringLiteral("No Metadata Conflicts");
        report.alert.informativeText =
            QStringLiteral("No sidecar conflicts or write problems are currently tracked for this catalog.");
        report.statusText = QStringLiteral("No metadata conflicts");
        return report;
    }
    QString text = lines.join(u'\n');
    // With 15 conflicts, 12 lines are followed by "...and 3 more."; with exactly 12 nothing is
    // added.
    if (conflicts > conflictLinesShown)
        text += QStringLiteral("\n...and %1 more.").arg(conflicts - conflictLinesShown);
    report.alert.messageText = QStringLiteral("Metadata Conflicts");
    report.alert.informativeText = text;
    report.statusText = QStringLiteral("%1 metadata items need attention").arg(conflicts);
    return report;
}

void readSidecars(EditContext &edit)
{
    const EditFilePass::Texts texts{QStringLiteral("reading sidecars"), QStringLiteral("Reading sidecars")};
    startPass(edit, texts, [](std::vector<BrowserItem> items, EditFilePass::Steps &steps) {
        // Taken once, so all items of the pass carry the same time.
        const double now = catalogNow();
        std::int64_t read = 0, missing = 0, failed = 0;
        auto results = std::make_shared<PassResults>();
        results->outcomes.reserve(items.size());
        for (const BrowserItem &item : items) {
            // Asked between items only, so an item has either a complete outcome or none.
            if (steps.stopRequested())
                break;
            Outcome outcome;
            outcome.id = item.id;
            outcome.facts.runTime = now;
            const std::optional<QString> original = originalPathOf(item);
            if (!original) {
                outcome.event = SidecarSyncEvent::readWithoutOriginal;
                // The path declared in this condition stays in scope in the else branch below,
                // where it is known to hold a value.
                ++missing;
            } else if (const std::optional<QString> path = XMPSidecarManager::existingSidecarPath(*original); !path) {
                outcome.event = SidecarSyncEvent::readWithoutSidecar;
                ++missing;
            } else {
                // A sidecar that cannot be read becomes a failed outcome with its reason, and the
                // pass goes on to the next item.
                try {
                    outcome.read = XMPSidecarManager::readSidecarAt(*path);
                } catch (const XMPSidecarReadError &error) {
                    outcome.facts.failure = error.description();
                }
                if (outcome.read) {
                    outcome.event = SidecarSyncEvent::readApplied;
                    outcome.originalPath = *original;
                    outcome.facts.sidecarPath = path;
                    outcome.facts.sidecarModifiedAt = modifiedAt(path);
                    ++read;
                } else {
                    outcome.event = SidecarSyncEvent::readFailed;
                    ++failed;
                }
            }
            results->outcomes.push_back(std::move(outcome));
            steps.done();
        }
        stampOutcomes(*results, items);
        // The closure shares ownership of the results, which keeps them alive from the worker to
        // the finish on the main thread.
        return [results, read, missing, failed](EditContext &edit, bool stoppedMidway) {
            finishPass(edit, *results, read > 0 || failed > 0, stoppedMidway,
                       sidecarReadSummary(read, missing, failed, std::int64_t(results->total)));
        };
    });
}

void writeSidecars(EditContext &edit)
{
    const EditFilePass::Texts texts{QStringLiteral("writing sidecars"), QStringLiteral("Writing sidecars")};
    startPass(edit, texts, [](std::vector<BrowserItem> items, EditFilePass::Steps &steps) {
        const double now = catalogNow();
        std::int64_t wrote = 0, needRead = 0, missing = 0, failed = 0;
        auto results = std::make_shared<PassResults>();
        std::vector<Outcome> &outcomes = results->outcomes;
        outcomes.reserve(items.size());
        // The sidecars are staged and stand in place together; the outcomes of those staged wait here.
        XMPSidecarManager::WriteBatch batch;
        // Positions in outcomes of the staged sidecars, in the order they were added to the batch.
        // Settled outcomes may lie between them, so pending can be 0, 2, 3.
        std::vector<std::size_t> pending;
        std::unordered_set<QString> pendingNames;
        const auto commitPending = [&] {
            const std::vector<std::optional<XMPSidecarWriteError>> answers = batch.commit();
            for (std::size_t at = 0; at < answers.size(); ++at) {
                // Answers come in the order of the batch, so answer n belongs to the n-th pending
                // position. Adding to the batch and to pending must therefore stay in step.
                Outcome &outcome = outcomes[pending[at]];
                if (answers[at]) {
                    outcome.event = SidecarSyncEvent::writeFailed;
                    outcome.facts.failure = answers[at]->description();
                    ++failed;
                } else {
                    outcome.event = SidecarSyncEvent::written;
                    // The time can be read only now that the file stands in place. It is what
                    // tells a later write whether the sidecar was changed by something else.
                    outcome.facts.sidecarModifiedAt = modifiedAt(outcome.facts.sidecarPath);
                    ++wrote;
                }
            }
            // Both are emptied with the batch, so the next staged sidecar starts again at answer
            // 0.
            pending.clear();
            pendingNames.clear();
        };
        for (const BrowserItem &item : items) {
            // A stop leaves the sidecars staged so far to stand in place with their outcomes.
            if (steps.stopRequested())
                break;
            Outcome outcome;
            outcome.id = item.id;
            outcome.facts.runTime = now;
            const std::optional<QString> original = originalPathOf(item);
            // Records an outcome that needs no commit. It moves the outcome away, so it may be
            // called once per item and nothing may use the outcome afterwards.
            const auto settled = [&](SidecarSyncEvent event, std::int64_t &count) {
                outcome.event = event;
                ++count;
                outcomes.push_back(std::move(outcome));
                steps.done();
            };
            if (!original) {
                settled(SidecarSyncEvent::writeWithoutOriginal, missing);
                continue;
            }
            const SecurityScopedBookmark::ScopedAccess access(*original);
            // No sidecar is written beside an original that is not there; the item counts as
            // missing, as one without a file URL does.
            if (!QFileInfo::exists(*original)) {
                settled(SidecarSyncEvent::writeWithoutOriginal, missing);
                continue;
            }
            // Originals sharing one sidecar: the later one finds the earlier one's file on disk, as
            // another tool's, and is refused until it was read.
            const QString sidecarName = XMPSidecarManager::sidecarPath(*original);
            // Has to run before the lookup below, which sees only files already in place and not
            // those still staged.
            if (batch.full() || pendingNames.contains(sidecarName))
                commitPending();
            const std::optional<QString> existing = XMPSidecarManager::existingSidecarPath(*original);
            // A sidecar that already exists is written to under the name it has; otherwise the
            // standard name for the original is used.
            const QString path = existing.value_or(sidecarName);
            outcome.facts.sidecarPath = path;
            // Without a sidecar on disk the time passed is none. A refused item leaves the file as
            // it is and is counted under "need read/resolve first".
            if (sidecarChangedOutside(item, modifiedAt(existing))) {
                settled(SidecarSyncEvent::writeRefusedChanged, needRead);
                continue;
            }
            try {
                // Comes first, since building the record or staging it may throw. Nothing has then
                // been added to pending, and the outcome is still whole for the handlers below to
                // settle as failed.
                batch.add(makeXMPSidecar(item), path);
                // The size before the push is the position this outcome is about to get: with 3
                // outcomes so far it becomes number 3.
                pending.push_back(outcomes.size());
                pendingNames.insert(sidecarName);
                outcomes.push_back(std::move(outcome));
                // Staged is done as far as the count goes: what is staged stands in place, stop or not.
                steps.done();
            } catch (const PondlarkError &error) {
                outcome.facts.failure = error.errorDescriptionText();
                settled(SidecarSyncEvent::writeFailed, failed);
            } catch (const XMPSidecarWriteError &error) {
                outcome.facts.failure = error.description();
                settled(SidecarSyncEvent::writeFailed, failed);
            }
        }
        // Needed after a stop as well as at the normal end. Until it has run, the last staged
        // outcomes have no real event and the counts captured below are incomplete.
        commitPending();
        stampOutcomes(*results, items);
        return [results, wrote, needRead, missing, failed](EditContext &edit, bool stoppedMidway) {
            // A pass stopped before its first item has no outcomes and does not report the catalog
            // as changed.
            finishPass(edit, *results, !results->outcomes.empty(), stoppedMidway,
                       sidecarWriteSummary(wrote, needRead, missing, failed, std::int64_t(results->total)));
        };
    });
}

void showMetadataConflicts(const CatalogDocumentSession &session, WindowStatusModel &status, QWidget *window)
{
    // Goes over all items of the catalog, whatever is selected.
    const ConflictReport report = metadataConflictReport(session.items());
    // The only button is OK, so the answer is ignored.
    Alert::show(report.alert, window, [](int) {});
    status.setStatusText(report.statusText);
}

} // namespace pondlark::SidecarCommands
