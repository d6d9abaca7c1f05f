// Facet membership of one item.
#include "browser/SidebarFacetMatching.h"

#include "browser/BrowserItemSorter.h"
#include "items/BrowserText.h"
#include "metadata/HeuristicAIOriginAssessment.h"

namespace pondlark {

namespace {

// Decides whether one item belongs to a facet. matches picks the test by kind: folders compare
// folded keys, bar-separated paths go through hierarchicalPathMatches so that a parent takes in
// its descendants, and flat names compare whole, without regard to case. For an item with several
// paths one hit is enough, and an item with none does not match.
bool anyMatches(const QStringList &paths, const QString &facetPath)
{
    for (const QString &path : paths) {
        if (hierarchicalPathMatches(path, facetPath))
            return true;
    }
    return false;
}

} // namespace

bool containsCaseInsensitive(const QString &text, const QStringList &list)
{
    return list.contains(text, Qt::CaseInsensitive);
}

bool hierarchicalPathMatches(const QString &path, const QString &facetPath)
{
    const QString item = lowercasedText(path);
    const QString facet = lowercasedText(facetPath);
    // The character after the prefix must be a bar: the facet "Trip" takes "Trip|Rome" but not
    // "Trips". The size test comes first and keeps the index within the text.
    return item == facet ||
           (item.size() > facet.size() && item.startsWith(facet) && item[facet.size()] == u'|');
}

bool matches(const SidebarFacet &facet, const BrowserItem &item)
{
    using Kind = SidebarFacet::Kind;
    const QString payload = facet.text();
    switch (facet.kind) {
    case Kind::folder:
        // An item without a file location is in no folder.
        return item.fileURL &&
               folderKeyIsWithin(folderKey(folderPathOfFile(item.fileURL)), folderKey(payload));
    case Kind::label:
        return item.colorLabelDisplayName().compare(payload, Qt::CaseInsensitive) == 0;
    case Kind::rating:
        // std::get throws when the payload holds no number, so a rating facet must be built with
        // SidebarFacet::rating.
        return item.rating == std::get<std::int64_t>(facet.payload);
    case Kind::catalogSet:
        return anyMatches(item.catalogSets, payload);
    // The item does not tell its membership here: the last import is a set of IDs held elsewhere,
    // and a smart set's facet carries just an identifier.
    case Kind::smartCatalogSet:
    case Kind::lastImport:
        return false;
    case Kind::dateFinder: {
        // An item without a usable date has no path and matches no date facet.
        const std::optional<QString> path = dateFinderPath(item);
        return path && hierarchicalPathMatches(*path, payload);
    }
    case Kind::hierarchicalKeyword:
        return anyMatches(item.hierarchicalKeywords, payload);
    case Kind::keyword:
        return containsCaseInsensitive(payload, item.keywords);
    case Kind::person:
        return containsCaseInsensitive(payload, item.people);
    case Kind::place:
        return anyMatches(placePath(item), payload);
    case Kind::fileType:
        return item.kindDisplayName().compare(payload, Qt::CaseInsensitive) == 0;
    case Kind::catalog:
        return true;
    case Kind::offlineMedia:
        return item.originalStatus == BrowserItemOriginalStatus::offline;
    case Kind::aiMedia:
    case Kind::nonAIMedia: {
        // Missing metadata counts as not AI, so an item matches exactly one of these two facets.
        const bool isAIMedia = item.metadata && countsAsAIMedia(*item.metadata);
        return isAIMedia == (facet.kind == Kind::aiMedia);
    }
    }
    return false;
}

} // namespace pondlark
