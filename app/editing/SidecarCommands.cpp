// Reading and writing sidecars item by item, with the sync state each outcome leaves.
#include "editing/SidecarCommands.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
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
#include <unordered_set>

namespace pondlark::SidecarCommands {

namespace {

QString plural(std::int64_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

std::optional<QString> originalPathOf(const BrowserItem &item)
{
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
    if (!path)
        return std::nullopt;
    return readFileValues(*path).modifiedAt;
}

// What a run found for one target, applied to the items in one write once every file is done.
struct Outcome {
    std::size_t index = 0;
    SidecarSyncEvent event = SidecarSyncEvent::readWithoutSidecar;
    SidecarSyncFacts facts;
    std::optional<XMPSidecar> read;
    QString originalPath;
};

std::vector<std::size_t> targets(CatalogBrowserModel &browser, const CatalogDocumentSession &session)
{
    std::vector<std::size_t> indices = browser.selection().selectedItemStorageIndices();
    if (indices.empty()) {
        indices.resize(session.items().size());
        for (std::size_t index = 0; index < indices.size(); ++index)
            indices[index] = index;
    }
    std::sort(indices.begin(), indices.end());
    return indices;
}

void applyOutcomes(CatalogBrowserModel &browser, CatalogDocumentSession &session, const std::vector<Outcome> &outcomes)
{
    const bool changesAny = std::any_of(outcomes.begin(), outcomes.end(), [](const Outcome &outcome) {
        return outcome.event != SidecarSyncEvent::readWithoutSidecar;
    });
    if (!changesAny)
        return;
    changeItemsLocally(browser, session, [&](std::vector<BrowserItem> &items) {
        for (const Outcome &outcome : outcomes) {
            BrowserItem &item = items[outcome.index];
            if (outcome.read)
                applySidecar(*outcome.read, item, outcome.originalPath, outcome.facts.runTime);
            applySidecarSyncEvent(item, outcome.event, outcome.facts);
        }
    });
}

} // namespace

XMPSidecar makeXMPSidecar(const BrowserItem &item)
{
    const BrowserItemMetadata *metadata = item.metadata ? &*item.metadata : nullptr;
    QStringList keywords = item.keywords;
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
    BrowserItemMetadata metadata = item.metadata ? *item.metadata : BrowserItemMetadata{};
    metadata.sourcePath = originalPath;
    metadata.loadedAt = now;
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
    if (conflicts > conflictLinesShown)
        text += QStringLiteral("\n...and %1 more.").arg(conflicts - conflictLinesShown);
    report.alert.messageText = QStringLiteral("Metadata Conflicts");
    report.alert.informativeText = text;
    report.statusText = QStringLiteral("%1 metadata items need attention").arg(conflicts);
    return report;
}

void readSidecars(CatalogBrowserModel &browser, CatalogDocumentSession &session, WindowStatusModel &status)
{
    if (session.items().empty()) {
        status.setStatusText(QStringLiteral("Open or import media before reading sidecars"));
        return;
    }
    const std::vector<std::size_t> indices = targets(browser, session);
    const double now = catalogNow();
    std::int64_t read = 0, missing = 0, failed = 0;
    std::vector<Outcome> outcomes;
    outcomes.reserve(indices.size());
    for (const std::size_t index : indices) {
        Outcome outcome;
        outcome.index = index;
        outcome.facts.runTime = now;
        const std::optional<QString> original = originalPathOf(session.items()[index]);
        if (!original) {
            outcome.event = SidecarSyncEvent::readWithoutOriginal;
            ++missing;
        } else if (const std::optional<QString> path = XMPSidecarManager::existingSidecarPath(*original); !path) {
            outcome.event = SidecarSyncEvent::readWithoutSidecar;
            ++missing;
        } else {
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
        outcomes.push_back(std::move(outcome));
    }
    applyOutcomes(browser, session, outcomes);
    if (read > 0 || failed > 0)
        browser.noteCatalogChanged();
    status.setStatusText(sidecarReadSummary(read, missing, failed, std::int64_t(indices.size())));
}

void writeSidecars(CatalogBrowserModel &browser, CatalogDocumentSession &session, WindowStatusModel &status)
{
    if (session.items().empty()) {
        status.setStatusText(QStringLiteral("Open or import media before writing sidecars"));
        return;
    }
    const std::vector<std::size_t> indices = targets(browser, session);
    const double now = catalogNow();
    std::int64_t wrote = 0, needRead = 0, missing = 0, failed = 0;
    std::vector<Outcome> outcomes;
    outcomes.reserve(indices.size());
    // The sidecars are staged and stand in place together; the outcomes of those staged wait here.
    XMPSidecarManager::WriteBatch batch;
    std::vector<std::size_t> pending;
    std::unordered_set<QString> pendingNames;
    const auto commitPending = [&] {
        const std::vector<std::optional<XMPSidecarWriteError>> answers = batch.commit();
        for (std::size_t at = 0; at < answers.size(); ++at) {
            Outcome &outcome = outcomes[pending[at]];
            if (answers[at]) {
                outcome.event = SidecarSyncEvent::writeFailed;
                outcome.facts.failure = answers[at]->description();
                ++failed;
            } else {
                outcome.event = SidecarSyncEvent::written;
                outcome.facts.sidecarModifiedAt = modifiedAt(outcome.facts.sidecarPath);
                ++wrote;
            }
        }
        pending.clear();
        pendingNames.clear();
    };
    for (const std::size_t index : indices) {
        const BrowserItem &item = session.items()[index];
        Outcome outcome;
        outcome.index = index;
        outcome.facts.runTime = now;
        const std::optional<QString> original = originalPathOf(item);
        if (!original) {
            outcome.event = SidecarSyncEvent::writeWithoutOriginal;
            ++missing;
            outcomes.push_back(std::move(outcome));
            continue;
        }
        const SecurityScopedBookmark::ScopedAccess access(*original);
        if (!QFileInfo::exists(*original)) {
            outcome.event = SidecarSyncEvent::writeWithoutOriginal;
            ++missing;
            outcomes.push_back(std::move(outcome));
            continue;
        }
        // Originals sharing one sidecar: the later one finds the earlier one's file on disk, as
        // another tool's, and is refused until it was read.
        const QString sidecarName = XMPSidecarManager::sidecarPath(*original);
        if (batch.full() || pendingNames.contains(sidecarName))
            commitPending();
        const std::optional<QString> existing = XMPSidecarManager::existingSidecarPath(*original);
        const QString path = existing.value_or(sidecarName);
        outcome.facts.sidecarPath = path;
        if (sidecarChangedOutside(item, modifiedAt(existing))) {
            outcome.event = SidecarSyncEvent::writeRefusedChanged;
            ++needRead;
            outcomes.push_back(std::move(outcome));
            continue;
        }
        try {
            batch.add(makeXMPSidecar(item), path);
            pending.push_back(outcomes.size());
            pendingNames.insert(sidecarName);
        } catch (const PondlarkError &error) {
            outcome.event = SidecarSyncEvent::writeFailed;
            outcome.facts.failure = error.errorDescriptionText();
            ++failed;
        } catch (const XMPSidecarWriteError &error) {
            outcome.event = SidecarSyncEvent::writeFailed;
            outcome.facts.failure = error.description();
            ++failed;
        }
        outcomes.push_back(std::move(outcome));
    }
    commitPending();
    applyOutcomes(browser, session, outcomes);
    if (!outcomes.empty())
        browser.noteCatalogChanged();
    status.setStatusText(sidecarWriteSummary(wrote, needRead, missing, failed, std::int64_t(indices.size())));
}

void showMetadataConflicts(const CatalogDocumentSession &session, WindowStatusModel &status, QWidget *window)
{
    const ConflictReport report = metadataConflictReport(session.items());
    Alert::show(report.alert, window, [](int) {});
    status.setStatusText(report.statusText);
}

} // namespace pondlark::SidecarCommands
