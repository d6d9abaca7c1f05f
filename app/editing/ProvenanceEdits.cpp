#include "editing/ProvenanceEdits.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/EditContext.h"
#include "comparison/ImageFamilyReviewModel.h"
#include "records/CatalogTime.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <unordered_map>

namespace pondlark {
namespace {

std::atomic<bool> filtersItemLookups{true};
std::atomic<bool> triesPositionHints{true};

// A bit per slot, set for the wanted identifiers: an identifier whose bit is clear is not one of
// them. Sixty-four slots per wanted identifier keep it within the first-level cache for a
// thousand and let about one stranger in sixty-four through to the table.
class IdentifierFilter {
public:
    explicit IdentifierFilter(std::size_t count)
    {
        while ((std::size_t(1) << shift_) < count * 64 && shift_ < 30)
            ++shift_;
        words_.assign((std::size_t(1) << shift_) / 64 + 1, 0);
    }
    void add(const Uuid &id)
    {
        const std::size_t slot = slotOf(id);
        words_[slot / 64] |= std::uint64_t(1) << (slot % 64);
    }
    bool mayHold(const Uuid &id) const
    {
        const std::size_t slot = slotOf(id);
        return ((words_[slot / 64] >> (slot % 64)) & 1U) != 0;
    }

private:
    std::size_t slotOf(const Uuid &id) const
    {
        // The top bits of a multiplicative mix of the identifier's own hash.
        const std::uint64_t mixed = std::uint64_t(std::hash<Uuid>{}(id)) * 0x9E3779B97F4A7C15ULL;
        return shift_ == 0 ? 0 : std::size_t(mixed >> (64 - shift_));
    }
    unsigned shift_ = 0;
    std::vector<std::uint64_t> words_;
};

// No record says where its item stood.
struct NoPositionHint {
    template <class Record> std::optional<std::size_t> operator()(const Record &) const { return std::nullopt; }
};

// The position of each of the identifiers that the items hold: where its record's hint says, when
// the item there has it, else the first. A table of the few wanted identifiers, not of every item:
// one of a whole large catalog costs more than the edit itself. Only the records whose hint misses
// are looked for in a pass over the items.
template <class Records, class IDOf, class HintOf = NoPositionHint>
std::unordered_map<Uuid, std::size_t> positionsOf(const std::vector<BrowserItem> &items, const Records &records,
                                                  IDOf idOf, HintOf hintOf = {})
{
    constexpr std::size_t unseen = std::numeric_limits<std::size_t>::max();
    std::unordered_map<Uuid, std::size_t> positions;
    positions.reserve(records.size());
    const bool hints = triesPositionHints.load(std::memory_order_relaxed);
    std::size_t missing = 0;
    for (const auto &record : records) {
        const auto [entry, added] = positions.try_emplace(idOf(record), unseen);
        if (!added)
            continue;
        const std::optional<std::size_t> hint = hints ? hintOf(record) : std::nullopt;
        if (hint && *hint < items.size() && items[*hint].id == entry->first)
            entry->second = *hint;
        else
            ++missing;
    }
    if (missing > 0) {
        const bool filters = filtersItemLookups.load(std::memory_order_relaxed);
        IdentifierFilter filter(filters ? missing : 0);
        if (filters) {
            for (const auto &entry : positions) {
                if (entry.second == unseen)
                    filter.add(entry.first);
            }
        }
        for (std::size_t index = 0; index < items.size() && missing > 0; ++index) {
            const Uuid &id = items[index].id;
            if (filters && !filter.mayHold(id))
                continue;
            const auto found = positions.find(id);
            if (found != positions.end() && found->second == unseen) {
                found->second = index;
                --missing;
            }
        }
    }
    std::erase_if(positions, [](const auto &entry) { return entry.second == unseen; });
    return positions;
}

// One write of new metadata into the items at the positions, in the position order given.
std::int64_t writeMetadata(EditContext &edit, const std::vector<std::size_t> &positions,
                           std::unordered_map<std::size_t, BrowserItemMetadata> &written,
                           const QString &actionName, bool marksChanged)
{
    if (positions.empty())
        return 0;
    // The edit visits the positions in the order given, so the next one is the item at hand.
    std::size_t next = 0;
    return edit.editItems(
        positions, [&](BrowserItem &item) { item.metadata = std::move(written.at(positions[next++])); },
        actionName, marksChanged);
}

} // namespace

void setFiltersItemLookups(bool on)
{
    filtersItemLookups.store(on, std::memory_order_relaxed);
}

void setTriesPositionHints(bool on)
{
    triesPositionHints.store(on, std::memory_order_relaxed);
}

std::int64_t applyC2PAChecks(EditContext &edit, const std::vector<C2PAItemCheck> &checks,
                             const std::string &cacheVersion)
{
    std::int64_t changed = 0;
    if (edit.session()) {
        const std::vector<BrowserItem> &items = edit.session()->items();
        const std::unordered_map<Uuid, std::size_t> positionByID =
            positionsOf(items, checks, [](const C2PAItemCheck &check) { return check.id; });
        const double now = catalogNow();
        std::vector<std::size_t> positions;
        std::unordered_map<std::size_t, BrowserItemMetadata> written;
        for (const C2PAItemCheck &check : checks) {
            const auto found = positionByID.find(check.id);
            if (found == positionByID.end())
                continue;
            // A later check of the same item builds on what the earlier one wrote.
            BrowserItem item = items[found->second];
            if (const auto earlier = written.find(found->second); earlier != written.end())
                item.metadata = earlier->second;
            std::optional<BrowserItemMetadata> metadata = c2paCheckedMetadata(item, check, cacheVersion, now);
            if (!metadata)
                continue;
            if (written.insert_or_assign(found->second, std::move(*metadata)).second)
                positions.push_back(found->second);
        }
        changed = writeMetadata(edit, positions, written, QStringLiteral("Verify C2PA Provenance"), false);
    }
    edit.browser().selection().loadSelectedItemMetadata();
    return changed;
}

std::int64_t importProvenance(EditContext &edit, const std::vector<ImageProvenanceRefreshResult> &results,
                              const Uuid &sessionID)
{
    if (!edit.session() || edit.session()->id() != sessionID)
        return 0;
    const std::vector<BrowserItem> &items = edit.session()->items();
    const std::unordered_map<Uuid, std::size_t> positionByID = positionsOf(
        items, results, [](const ImageProvenanceRefreshResult &result) { return result.input.id; },
        [](const ImageProvenanceRefreshResult &result) { return result.input.position; });
    std::vector<std::size_t> positions;
    std::unordered_map<std::size_t, BrowserItemMetadata> written;
    for (const ImageProvenanceRefreshResult &result : results) {
        const auto found = positionByID.find(result.input.id);
        // An item written by an earlier result no longer has the metadata the next one was read for.
        if (found == positionByID.end() || written.contains(found->second))
            continue;
        const BrowserItem &item = items[found->second];
        if (!result.isApplicable(item) || (item.metadata && *item.metadata == *result.metadata))
            continue;
        written.emplace(found->second, *result.metadata);
        positions.push_back(found->second);
    }
    const std::int64_t changed =
        writeMetadata(edit, positions, written, QStringLiteral("Import Provenance"), true);
    if (changed > 0)
        edit.browser().selection().loadSelectedItemMetadata();
    return changed;
}

CatalogReviewEditError::CatalogReviewEditError(Kind kind)
    : std::runtime_error(
          kind == Kind::changedSession
              ? "The catalog changed. Open family review again before applying decisions."
              : "The catalog changed after this review was prepared. Review the current suggestions "
                "before applying."),
      kind_(kind)
{
}

void recordFamilyReviewDecisions(EditContext &edit, const std::vector<ImageFamilyReviewDecision> &decisions,
                                 const Uuid &sessionID, std::int64_t changeRevision)
{
    if (!edit.session() || edit.session()->id() != sessionID)
        throw CatalogReviewEditError(CatalogReviewEditError::Kind::changedSession);
    if (edit.session()->changeRevision() != changeRevision)
        throw CatalogReviewEditError(CatalogReviewEditError::Kind::staleReview);
    if (decisions.empty())
        return;
    const std::vector<BrowserItem> &items = edit.session()->items();
    // In item order, as the undo and the status count them; a decision the item holds already
    // changes nothing.
    std::unordered_map<std::size_t, BrowserItemMetadata> written;
    std::vector<std::size_t> positions;
    for (auto &[position, metadata] : ImageFamilyReviewModel::decidedMetadata(decisions, items)) {
        if (items[position].metadata && *items[position].metadata == metadata)
            continue;
        written.emplace(position, std::move(metadata));
        positions.push_back(position);
    }
    const std::int64_t changed =
        writeMetadata(edit, positions, written, QStringLiteral("Review Image Families"), true);
    if (changed == 0)
        return;
    edit.browser().selection().loadSelectedItemMetadata();
    edit.status().setStatusText(
        QStringLiteral("Recorded %1 family review decision%2. Save Catalog to keep them.")
            .arg(changed)
            .arg(changed == 1 ? QString() : QStringLiteral("s")));
}

} // namespace pondlark
