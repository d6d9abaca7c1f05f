// The list's columns: which exist for the chosen metadata fields, their titles, sort keys and
// widths, and the text of each cell.
#pragma once

#include "browser/BrowserMetadataDateFormat.h"
#include "browser/BrowserMetadataField.h"
#include "browser/BrowserSortKey.h"
#include "items/BrowserItem.h"

#include <QFont>
#include <QString>

#include <optional>
#include <vector>

namespace pondlark {

struct MediaListColumn {
    enum class Kind { name, type, rating, label, metadata, size, path };

    Kind kind = Kind::name;
    QString title;
    BrowserSortKey sortKey = BrowserSortKey::fileName;
    // Points; none for Path, which takes the width left.
    std::optional<double> width;
    std::optional<BrowserMetadataField> field;

    friend bool operator==(const MediaListColumn &, const MediaListColumn &) = default;
};

namespace MediaListColumns {

inline constexpr double rowHeight = 36;
inline constexpr double headerHeight = 28;
inline constexpr double nameWidth = 320;
inline constexpr double cellPadding = 10;
inline constexpr double thumbnailWidth = 26;
inline constexpr double thumbnailHeight = 22;
// The point size the list's thumbnails are asked for: the smallest decode size.
inline constexpr double thumbnailPointSize = 44;

// Rating, label and dimensions have columns of their own and are never listed again.
bool isFixedColumnField(BrowserMetadataField field);
std::vector<BrowserMetadataField> listMetadataFields(const std::vector<BrowserMetadataField> &visible);
double metadataColumnWidth(BrowserMetadataField field);
// File Name (or Item), Type, Rating, Label, the listed fields, Size, Path.
std::vector<MediaListColumn> columns(const std::vector<BrowserMetadataField> &visible, bool showsFileNames);

// The file's path, else the stored source path, else the subtitle; the folder instead while
// file names are hidden.
QString pathText(const BrowserItem &item, bool showsFileNames);
// The system font at a point size, semibold or regular; the path column's is the fixed-pitch one
// at 12 points.
QFont cellFont(double points, bool semibold = false);
QFont pathFont();
// The plain text of a cell; the name cell's is the title (or nothing while names are hidden), the
// Original column's the original's state as the window knows it (BrowserItem::originalStateText).
QString cellText(const MediaListColumn &column, const BrowserItem &item, bool showsFileNames,
                 const BrowserMetadataDateFormat &format, const BrowserItem::CardFacts &original = {});

} // namespace MediaListColumns

} // namespace pondlark
