// The sort orders of the browser, in menu order; stored by their raw texts.
#pragma once

#include "records/StoredText.h"

#include <QString>

#include <array>
#include <string_view>
#include <utility>

namespace pondlark {

// The enumerators take the values 0 (manual) to 24 (aiGenerator) from their position, so inserting
// or moving one renumbers those after it. The stored texts are tied to the names and stay as they
// are. A new key needs a row in the table below and a case in displayTitle.
enum class BrowserSortKey {
    manual,
    random,
    fileName,
    date,
    captureDate,
    createdDate,
    modifiedDate,
    fileSize,
    dimensions,
    pixelWidth,
    pixelHeight,
    rating,
    label,
    fileType,
    path,
    volume,
    originalStatus,
    catalogSet,
    keyword,
    people,
    place,
    creator,
    camera,
    software,
    aiGenerator,
};

template <> struct StoredTexts<BrowserSortKey> {
    // The size is written out and must grow with the enum. A row too many does not compile, but a
    // row too few does: the last element would then be value-initialized to manual with an empty
    // text, a second entry for manual.
    static constexpr std::array<std::pair<BrowserSortKey, std::string_view>, 25> table{{
        {BrowserSortKey::manual, "manual"},
        {BrowserSortKey::random, "random"},
        {BrowserSortKey::fileName, "fileName"},
        {BrowserSortKey::date, "date"},
        {BrowserSortKey::captureDate, "captureDate"},
        {BrowserSortKey::createdDate, "createdDate"},
        {BrowserSortKey::modifiedDate, "modifiedDate"},
        {BrowserSortKey::fileSize, "fileSize"},
        {BrowserSortKey::dimensions, "dimensions"},
        {BrowserSortKey::pixelWidth, "pixelWidth"},
        {BrowserSortKey::pixelHeight, "pixelHeight"},
        {BrowserSortKey::rating, "rating"},
        {BrowserSortKey::label, "label"},
        {BrowserSortKey::fileType, "fileType"},
        {BrowserSortKey::path, "path"},
        {BrowserSortKey::volume, "volume"},
        {BrowserSortKey::originalStatus, "originalStatus"},
        {BrowserSortKey::catalogSet, "catalogSet"},
        {BrowserSortKey::keyword, "keyword"},
        {BrowserSortKey::people, "people"},
        {BrowserSortKey::place, "place"},
        {BrowserSortKey::creator, "creator"},
        {BrowserSortKey::camera, "camera"},
        {BrowserSortKey::software, "software"},
        {BrowserSortKey::aiGenerator, "aiGenerator"},
    }};
};

// Gives an empty string for a value that is no enumerator.
QString displayTitle(BrowserSortKey key);

} // namespace pondlark
