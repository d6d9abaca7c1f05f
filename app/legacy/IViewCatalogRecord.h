// One catalogued file of an iView catalog, as any of the parser's reading modes found it. Every
// field may stay unset; the import turns the record into an item.
#pragma once

#include "items/BrowserItem.h"
#include "records/CatalogTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pondlark {

struct IViewCatalogRecord {
    std::optional<std::int64_t> catalogOffset;
    std::optional<std::int64_t> catalogItemID;
    std::optional<std::uint32_t> catalogCellWord;
    std::optional<QString> hfsPath;
    std::optional<QString> posixPath;
    std::optional<QString> filename;
    std::optional<QString> shortFilename;
    std::optional<QString> volumeName;
    std::optional<CatalogTime> createdAt;
    std::optional<CatalogTime> modifiedAt;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::optional<std::int64_t> fileSizeBytes;
    std::optional<QByteArray> flags;
    std::optional<QByteArray> embeddedThumbnail;
    // Half-open, inside the catalog file.
    std::optional<BrowserItemByteRange> embeddedThumbnailRange;
    std::optional<QString> title;
    std::optional<QString> headline;
    std::optional<QString> caption;
    std::optional<QString> creator;
    std::optional<QString> copyright;
    std::optional<QString> location;
    std::optional<QString> city;
    std::optional<QString> state;
    std::optional<QString> country;
    QStringList keywords;
    QStringList people;
    QStringList categories;
    // Catalog-set paths, levels joined by "|".
    QStringList catalogSets;
    std::optional<QString> credit;
    std::optional<QString> captionWriter;
    // Keyword paths, levels joined by "|".
    QStringList hierarchicalKeywords;
    std::optional<std::int64_t> labelIndex;
    std::optional<std::int64_t> rating;

    static IViewCatalogRecord empty() { return {}; }
    bool isEmpty() const { return *this == IViewCatalogRecord{}; }

    // Thumbnail bytes, or failing them the range of a thumbnail in the catalog file.
    bool hasEmbeddedThumbnail() const { return embeddedThumbnail.has_value() || embeddedThumbnailRange.has_value(); }
    // "Red" for 1, "Purple" for 5, "iView Label <n>" for any other index from 2; none below 1.
    std::optional<QString> labelName() const;

    friend bool operator==(const IViewCatalogRecord &, const IViewCatalogRecord &) = default;
};

} // namespace pondlark
