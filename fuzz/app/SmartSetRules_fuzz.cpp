// A smart set as a catalog stores it: whatever definition a catalog holds, reading it, validating
// it for the editor and evaluating it over a few items must never crash, and what the checks say
// must agree: a set the editor accepts is one the browser can evaluate, and a set with no query
// yields no members.
//
// Input: the definition JSON text of one smart set.
#include "browser/SmartCatalogSetEvaluator.h"
#include "records/CatalogJSON.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::vector<pondlark::BrowserItem> sampleItems()
{
    using namespace pondlark;
    std::vector<BrowserItem> items;
    for (int index = 0; index < 4; ++index) {
        BrowserItem item;
        item.id = Uuid::random();
        item.rating = index * 2 - 1;
        item.keywords = {QStringLiteral("Sunset"), QStringLiteral(" caf\u00e9 ")};
        item.originalStatus = static_cast<BrowserItemOriginalStatus>(index % 3);
        if (index % 2 == 0)
            item.fileURL = QUrl::fromLocalFile(QStringLiteral("/Photos/a.jpg"));
        item.filesystemModifiedAt = 1.7e9 + index * 86400.0;
        if (index > 1) {
            BrowserItemMetadata metadata;
            metadata.captureDate = 1.6e9 + index;
            metadata.keywords = {QStringLiteral("red")};
            item.metadata = metadata;
        }
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    static const std::vector<BrowserItem> items = sampleItems();
    CatalogSmartSet set;
    try {
        set = CatalogSmartSet::fromJSON(parseCatalogJSON(std::string_view(reinterpret_cast<const char *>(data), size)),
                                        {});
    } catch (const CatalogError &) {
        return 0;
    }
    bool editable = true;
    try {
        const CatalogSmartSet validated = SmartCatalogSetEditing::validate(set, {});
        check(!validated.name.empty());
        check(validated.rules == set.rules);
    } catch (const SmartCatalogSetEditing::Invalid &invalid) {
        check(!invalid.message().isEmpty());
        editable = false;
    }
    const std::optional<SmartCatalogSetEvaluator::Query> query = SmartCatalogSetEvaluator::Query::fromSet(set, 1);
    check(query.has_value() == set.isFullySupported());
    if (editable)
        check(query.has_value());
    if (!query)
        return 0;
    SmartCatalogSetEvaluator::Cache cache;
    const std::unordered_set<Uuid> members =
        SmartCatalogSetEvaluator::membership(*query, 1, {items[1].id}, cache, items, {});
    check(members.size() <= items.size());
    check(SmartCatalogSetEvaluator::membership(*query, 1, {items[1].id}, cache, {}, {}) == members);
    check(cache.evaluationCount == 1);
    if (!SmartCatalogSetEvaluator::makePredicate(*query))
        check(members.empty());
    return 0;
}
