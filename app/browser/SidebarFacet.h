// The browser's filter key: which slice of the catalog a window shows.
#pragma once

#include "records/Uuid.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

namespace pondlark {

struct BrowserItem;

struct SidebarFacet {
    enum class Kind {
        catalog,
        offlineMedia,
        lastImport,
        aiMedia,
        nonAIMedia,
        folder,
        label,
        rating,
        catalogSet,
        smartCatalogSet,
        dateFinder,
        hierarchicalKeyword,
        keyword,
        person,
        place,
        fileType,
    };
    Kind kind = Kind::catalog;
    // The text of the text cases, the number of rating, the identifier of smartCatalogSet.
    std::variant<std::monostate, QString, std::int64_t, Uuid> payload;

    static SidebarFacet of(Kind kind) { return {kind, std::monostate{}}; }
    static SidebarFacet withText(Kind kind, QString text) { return {kind, std::move(text)}; }
    static SidebarFacet rating(std::int64_t stars) { return {Kind::rating, stars}; }
    static SidebarFacet smartCatalogSet(const Uuid &id) { return {Kind::smartCatalogSet, id}; }

    QString text() const;
    // The display title: "Missing Originals", "3 Stars", a folder's last component, the payload.
    QString title() const;
    // The plain textual form: the case name, then the text in brackets for the text cases, as in
    // "folder(/Photos/2024)".
    QString description() const;

    friend bool operator==(const SidebarFacet &, const SidebarFacet &) = default;
};

// Feeds the case's declared position first, then the payload, so that facets of different cases
// with one text (a label and a keyword "Red") land apart.
struct SidebarFacetHash {
    std::size_t operator()(const SidebarFacet &facet) const;
};

// "2024|03 March|07": year, month with its name, day of the item's date in the current time zone.
std::optional<QString> dateFinderPath(const BrowserItem &item);

} // namespace pondlark
