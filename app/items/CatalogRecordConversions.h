// The one place where the catalog library's stored items and the window's own items meet, both
// ways.
#pragma once

#include "items/BrowserItem.h"
#include "items/BrowserItemMetadata.h"
#include "records/CatalogItem.h"
#include "records/CatalogItemMetadata.h"
#include "records/StoredText.h"

#include <QUrl>

#include <cstdint>
#include <optional>

namespace pondlark {

// Enumerations cross by their texts, never by their numeric order.
template <class To, class From> To byStoredText(From value, To fallback)
{
    return fromStoredText<To>(storedText(value)).value_or(fallback);
}

// Field-for-field copies; unknown JSON keys travel along.
// Notes made only of blanks and line breaks are no notes; anything else stays exactly as written,
// in the catalog, in its edits and in the notes editor alike.
std::optional<QString> normalizedNotes(const std::optional<QString> &notes);

CatalogItemMetadata catalogItemMetadata(const BrowserItemMetadata &metadata);
BrowserItemMetadata browserItemMetadata(const CatalogItemMetadata &metadata);

// The stored item at the given position of the catalog's list. The rating and rotation are
// stored as they are; only reading brings them into range.
CatalogItem catalogItem(const BrowserItem &item, std::int64_t sortIndex);
// The caller resolves the original's location and fills the thumbnail and asset locations.
BrowserItem browserItem(const CatalogItem &item, const OptionalFileURL &fileURL);

} // namespace pondlark
