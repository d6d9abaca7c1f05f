// The quick-filter status texts.
#include "browser/BrowserStateSnapshot.h"

namespace pondlark {

namespace {

// Both point to string literals, which live as long as the program, so the struct can be copied
// and returned freely.
struct QuickFilterNouns {
    const char *singular;
    const char *plural;
};

// A value outside the enumerators falls through to the plain "item" and "items".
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
    // Zero and negative counts both end here, with the plural noun.
    if (count < 1)
        return QStringLiteral("No %1 found").arg(QLatin1String(noun.plural));
    // The first arg fills %1 and the second %2: 2 with duplicates gives "Showing 2 exact duplicate
    // files".
    return QStringLiteral("Showing %1 %2")
        .arg(count)
        .arg(QLatin1String(count == 1 ? noun.singular : noun.plural));
}

} // namespace pondlark
