// The quick-filter status texts and the hash of facets.
#include "browser/BrowserStateSnapshot.h"

namespace pondlark {

namespace {

struct QuickFilterNouns {
    const char *singular;
    const char *plural;
};

QuickFilterNouns nouns(CatalogQuickFilter filter)
{
    switch (filter) {
    case CatalogQuickFilter::rated:
        return {"rated item", "rated items"};
    case CatalogQuickFilter::labeled:
        return {"labeled item", "labeled items"};
    case CatalogQuickFilter::missing:
        return {"missing original", "missing originals"};
    case CatalogQuickFilter::duplicates:
        return {"exact duplicate file", "exact duplicate files"};
    case CatalogQuickFilter::similar:
        return {"similar image", "similar images"};
    }
    return {"item", "items"};
}

} // namespace

QString quickFilterDescription(std::int64_t count, CatalogQuickFilter filter)
{
    const QuickFilterNouns noun = nouns(filter);
    if (count < 1)
        return QStringLiteral("No %1 found").arg(QLatin1String(noun.plural));
    return QStringLiteral("Showing %1 %2")
        .arg(count)
        .arg(QLatin1String(count == 1 ? noun.singular : noun.plural));
}

std::size_t SidebarFacetHash::operator()(const SidebarFacet &facet) const
{
    std::size_t payload = 0;
    if (const auto *text = std::get_if<QString>(&facet.payload))
        payload = qHash(*text);
    else if (const auto *number = std::get_if<std::int64_t>(&facet.payload))
        payload = std::hash<std::int64_t>{}(*number);
    else if (const auto *id = std::get_if<Uuid>(&facet.payload))
        payload = std::hash<Uuid>{}(*id);
    return payload * 31 + static_cast<std::size_t>(facet.kind);
}

} // namespace pondlark
