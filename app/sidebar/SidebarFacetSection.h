// What the sidebar shows: its section identifiers, and the sections and rows made from a
// catalog's items, each row naming the facet that selecting it filters by.
#pragma once

#include "browser/SidebarFacet.h"
#include "items/ColorLabel.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pondlark {

enum class SidebarFacetSectionID {
    slideshows,
    library,
    folders,
    labels,
    ratings,
    catalogSets,
    dateFinder,
    hierarchicalKeywords,
    keywords,
    people,
    places,
    fileTypes,
};

// Every section identifier in its order, with the text it is remembered by.
inline constexpr std::array<std::pair<SidebarFacetSectionID, std::string_view>, 12> sidebarFacetSectionIDs{{
    {SidebarFacetSectionID::slideshows, "slideshows"},
    {SidebarFacetSectionID::library, "library"},
    {SidebarFacetSectionID::folders, "folders"},
    {SidebarFacetSectionID::labels, "labels"},
    {SidebarFacetSectionID::ratings, "ratings"},
    {SidebarFacetSectionID::catalogSets, "catalogSets"},
    {SidebarFacetSectionID::dateFinder, "dateFinder"},
    {SidebarFacetSectionID::hierarchicalKeywords, "hierarchicalKeywords"},
    {SidebarFacetSectionID::keywords, "keywords"},
    {SidebarFacetSectionID::people, "people"},
    {SidebarFacetSectionID::places, "places"},
    {SidebarFacetSectionID::fileTypes, "fileTypes"},
}};

QString rawValue(SidebarFacetSectionID id);
// Exactly one of the twelve texts, letter case included; anything else is none.
std::optional<SidebarFacetSectionID> sidebarFacetSectionID(const QString &rawValue);
// The texts of the identifiers, in the set's order; the caller sorts and joins them to remember
// collapsed sections.
QStringList rawValues(const std::unordered_set<SidebarFacetSectionID> &ids);
// The stored form of collapsed sections: the texts sorted and joined with ",", no blanks.
QString encodeCollapsedSections(const std::unordered_set<SidebarFacetSectionID> &ids);
// The sections a stored text names; empty pieces and unknown words, from another version or a
// hand edit, are passed over.
std::unordered_set<SidebarFacetSectionID> decodeCollapsedSections(const QString &text);

// Whether the browser can hide the facet's items: every facet but a smart set, a file type (which
// has a filter of its own), the whole catalog and the last import.
bool canExcludeSidebarFacet(const SidebarFacet &facet);

struct SidebarFacetRow {
    SidebarFacet facet;
    QString title;
    std::int64_t count = 0;
    // The symbol before the title; none for nested rows of path trees.
    std::optional<QString> systemImage;
    std::optional<ColorLabel> colorLabel;
    std::optional<QString> fileType;
    // Only the "All Types" row, which clears the file-type filter.
    bool isFileTypeReset = false;
    std::int64_t depth = 0;

    friend bool operator==(const SidebarFacetRow &, const SidebarFacetRow &) = default;
};

struct SidebarFacetSection {
    SidebarFacetSectionID id = SidebarFacetSectionID::library;
    QString title;
    std::vector<SidebarFacetRow> rows;

    friend bool operator==(const SidebarFacetSection &, const SidebarFacetSection &) = default;
};

} // namespace pondlark
