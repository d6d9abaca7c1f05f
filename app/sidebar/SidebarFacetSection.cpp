// The texts by which section identifiers are remembered.
#include "sidebar/SidebarFacetSection.h"

namespace pondlark {

// Scans the table linearly. An identifier with no entry there gives a null QString, so a new
// enumerator needs its own row before it can be remembered.
QString rawValue(SidebarFacetSectionID id)
{
    for (const auto &[value, text] : sidebarFacetSectionIDs) {
        if (value == id)
            return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }
    return {};
}

std::optional<SidebarFacetSectionID> sidebarFacetSectionID(const QString &text)
{
    for (const auto &[value, name] : sidebarFacetSectionIDs) {
        if (text == QLatin1String(name.data(), static_cast<qsizetype>(name.size())))
            return value;
    }
    return std::nullopt;
}

QStringList rawValues(const std::unordered_set<SidebarFacetSectionID> &ids)
{
    QStringList texts;
    for (SidebarFacetSectionID id : ids)
        texts.push_back(rawValue(id));
    return texts;
}

bool canExcludeSidebarFacet(const SidebarFacet &facet)
{
    switch (facet.kind) {
    case SidebarFacet::Kind::smartCatalogSet:
    case SidebarFacet::Kind::fileType:
    case SidebarFacet::Kind::catalog:
    case SidebarFacet::Kind::lastImport:
        return false;
    // A kind not listed above, including one added later, counts as excludable.
    default:
        return true;
    }
}

// Sorting is needed because an unordered_set promises no order: labels and folders give
// "folders,labels" whichever was inserted first, so equal sets store equal text.
QString encodeCollapsedSections(const std::unordered_set<SidebarFacetSectionID> &ids)
{
    QStringList texts = rawValues(ids);
    texts.sort();
    return texts.join(QLatin1Char(','));
}

std::unordered_set<SidebarFacetSectionID> decodeCollapsedSections(const QString &text)
{
    std::unordered_set<SidebarFacetSectionID> ids;
    // Pieces are matched untrimmed, so "labels, folders" yields labels alone; a repeated word
    // collapses in the set.
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (const std::optional<SidebarFacetSectionID> id = sidebarFacetSectionID(piece))
            ids.insert(*id);
    }
    return ids;
}

} // namespace pondlark
