// The metadata the browser can print under thumbnails and in list columns, the text each field
// gives for an item, and the stored list of visible fields.
#pragma once

#include "browser/BrowserMetadataDateFormat.h"
#include "browser/BrowserSortKey.h"
#include "items/BrowserItem.h"
#include "records/StoredText.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace pondlark {

class UserDefaults;

// Declaration order is the canonical order of every visible-field list.
enum class BrowserMetadataField {
    date,
    captureDate,
    createdDate,
    modifiedDate,
    fileSize,
    dimensions,
    rating,
    label,
    keywords,
    catalogSets,
    originalStatus,
    volume,
    camera,
    creator,
    software,
    aiGenerator,
    path,
};

template <> struct StoredTexts<BrowserMetadataField> {
    static constexpr std::array<std::pair<BrowserMetadataField, std::string_view>, 17> table{{
        {BrowserMetadataField::date, "date"},
        {BrowserMetadataField::captureDate, "captureDate"},
        {BrowserMetadataField::createdDate, "createdDate"},
        {BrowserMetadataField::modifiedDate, "modifiedDate"},
        {BrowserMetadataField::fileSize, "fileSize"},
        {BrowserMetadataField::dimensions, "dimensions"},
        {BrowserMetadataField::rating, "rating"},
        {BrowserMetadataField::label, "label"},
        {BrowserMetadataField::keywords, "keywords"},
        {BrowserMetadataField::catalogSets, "catalogSets"},
        {BrowserMetadataField::originalStatus, "originalStatus"},
        {BrowserMetadataField::volume, "volume"},
        {BrowserMetadataField::camera, "camera"},
        {BrowserMetadataField::creator, "creator"},
        {BrowserMetadataField::software, "software"},
        {BrowserMetadataField::aiGenerator, "aiGenerator"},
        {BrowserMetadataField::path, "path"},
    }};
};

inline constexpr std::string_view visibleMetadataFieldsSettingsKey = "browserVisibleMetadataFields";

QString displayTitle(BrowserMetadataField field);
// The short label before a field's text in a metadata line under a thumbnail ("Captured", "Sets").
QString metadataLineLabel(BrowserMetadataField field);
// The key a list column of the field sorts by.
BrowserSortKey sortKey(BrowserMetadataField field);

// What the item has to show for the field; absent when it has nothing.
std::optional<QString> metadataFieldText(const BrowserItem &item, BrowserMetadataField field,
                                         const BrowserMetadataDateFormat &format);

// Trimmed, blanks dropped, joined with ", "; absent when nothing is left.
std::optional<QString> joinedDisplayList(const QStringList &texts);

// Canonical order without repeats, whatever the stored order; unreadable text is no field.
std::vector<BrowserMetadataField> decodedMetadataFieldList(const std::optional<QString> &stored);
QString encodedMetadataFieldList(const std::vector<BrowserMetadataField> &fields);
std::vector<BrowserMetadataField>
toggleVisibleMetadataField(BrowserMetadataField field, bool visible,
                           const std::vector<BrowserMetadataField> &current);

std::vector<BrowserMetadataField> storedVisibleMetadataFields(const UserDefaults &defaults);
void storeVisibleMetadataFields(UserDefaults &defaults, const std::vector<BrowserMetadataField> &fields);

// The one shared formatter of the File Size field.
QString metadataByteCountText(std::int64_t byteCount);

} // namespace pondlark
