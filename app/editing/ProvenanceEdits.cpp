#include "editing/ProvenanceEdits.h"

#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogEditController.h"
#include "records/CatalogTime.h"

#include <unordered_map>

namespace pondlark {

std::int64_t applyC2PAChecks(CatalogEditController &edit, const std::vector<C2PAItemCheck> &checks,
                             const std::string &cacheVersion)
{
    std::int64_t changed = 0;
    if (edit.session) {
        const std::vector<BrowserItem> &items = edit.session->items();
        std::unordered_map<Uuid, std::size_t> positionByID;
        positionByID.reserve(items.size());
        for (std::size_t index = 0; index < items.size(); ++index)
            positionByID.try_emplace(items[index].id, index);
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
        if (!positions.empty()) {
            changed = edit.editItems(
                positions, [&](BrowserItem &item) { item.metadata = written.at(positionByID.at(item.id)); },
                QStringLiteral("Verify C2PA Provenance"), false);
        }
    }
    edit.browser.selection().loadSelectedItemMetadata();
    return changed;
}

} // namespace pondlark
