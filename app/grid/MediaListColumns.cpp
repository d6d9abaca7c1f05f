/*
 * Builds the list's column set from the visible metadata fields and produces the text and fonts
 * for its cells. columns() puts the fixed columns around the fields that listMetadataFields() lets
 * through, and cellText() later switches on the kind stored in such a column, using its field for
 * metadata columns. The functions keep no state, so a column list goes stale when the visible
 * fields or the file name setting change and has to be built again.
 */
#include "grid/MediaListColumns.h"

#include <QFontDatabase>

namespace pondlark::MediaListColumns {

bool isFixedColumnField(BrowserMetadataField field)
{
    return field == BrowserMetadataField::rating || field == BrowserMetadataField::label ||
           field == BrowserMetadataField::dimensions;
}

// Keeps the caller's order and any duplicates; an empty result just means no metadata columns
// between Label and Size.
std::vector<BrowserMetadataField> listMetadataFields(const std::vector<BrowserMetadataField> &visible)
{
    std::vector<BrowserMetadataField> listed;
    for (BrowserMetadataField field : visible) {
        if (!isFixedColumnField(field))
            listed.push_back(field);
    }
    return listed;
}

// Widths in points. columns() asks only for fields that pass listMetadataFields(), so the rating,
// label and dimensions cases don't set the widths of the Rating, Label and Size columns, which are
// written out there.
double metadataColumnWidth(BrowserMetadataField field)
{
    switch (field) {
    case BrowserMetadataField::date:
    case BrowserMetadataField::captureDate:
    case BrowserMetadataField::createdDate:
    case BrowserMetadataField::modifiedDate:
    case BrowserMetadataField::camera:
    case BrowserMetadataField::creator:
    case BrowserMetadataField::software:
    case BrowserMetadataField::aiGenerator:
        return 150;
    case BrowserMetadataField::fileSize:
    case BrowserMetadataField::dimensions:
        return 112;
    case BrowserMetadataField::rating:
        return 72;
    case BrowserMetadataField::label:
    case BrowserMetadataField::volume:
        return 120;
    case BrowserMetadataField::keywords:
    case BrowserMetadataField::catalogSets:
    case BrowserMetadataField::path:
        return 190;
    case BrowserMetadataField::originalStatus:
        return 132;
    }
    // Reached only by a value that no case names. Without a default case, a compiler that checks
    // enum switches can point out a newly added field.
    return 150;
}

// With rating, camera and keywords visible, rating is dropped as fixed, giving eight columns: Name
// 320, Type 90, Rating 72, Label 120, camera 150, keywords 190, Size 120 and Path. All but Path
// add up to 1062 points. showsFileNames changes only the first title, not its kind or sort key.
std::vector<MediaListColumn> columns(const std::vector<BrowserMetadataField> &visible, bool showsFileNames)
{
    using Kind = MediaListColumn::Kind;
    std::vector<MediaListColumn> result{
        {Kind::name, showsFileNames ? QStringLiteral("File Name") : QStringLiteral("Item"), BrowserSortKey::fileName,
         nameWidth, std::nullopt},
        {Kind::type, QStringLiteral("Type"), BrowserSortKey::fileType, 90, std::nullopt},
        {Kind::rating, QStringLiteral("Rating"), BrowserSortKey::rating, 72, std::nullopt},
        {Kind::label, QStringLiteral("Label"), BrowserSortKey::label, 120, std::nullopt},
    };
    for (BrowserMetadataField field : listMetadataFields(visible))
        result.push_back({Kind::metadata, displayTitle(field), sortKey(field), metadataColumnWidth(field), field});
    // Sorted by file size although the column shows the pixel dimensions.
    result.push_back({Kind::size, QStringLiteral("Size"), BrowserSortKey::fileSize, 120, std::nullopt});
    result.push_back({Kind::path, QStringLiteral("Path"), BrowserSortKey::path, std::nullopt, std::nullopt});
    return result;
}

QString pathText(const BrowserItem &item, bool showsFileNames)
{
    if (showsFileNames)
        return item.pathText();
    // Names are hidden from here on, so both path sources are cut to their folder; the subtitle
    // fallback is returned as it stands.
    if (item.fileURL)
        return folderPathOfFile(item.fileURL);
    // The stored path is a plain string, so it becomes a file URL to go through the same helper.
    if (item.metadata && item.metadata->sourcePath)
        return folderPathOfFile(QUrl::fromLocalFile(*item.metadata->sourcePath));
    return item.subtitle;
}

QFont cellFont(double points, bool semibold)
{
    // A default-constructed QFont takes the application's font, so only size and weight are set
    // here.
    QFont font;
    font.setPointSizeF(points);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    return font;
}

QFont pathFont()
{
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(12);
    return mono;
}

QString cellText(const MediaListColumn &column, const BrowserItem &item, bool showsFileNames,
                 const BrowserMetadataDateFormat &format, const BrowserItem::CardFacts &original)
{
    using Kind = MediaListColumn::Kind;
    switch (column.kind) {
    case Kind::name:
        return showsFileNames ? item.title : QString();
    case Kind::type:
        return item.kindDisplayName();
    case Kind::rating:
        // A rating of 3 gives "3"; 0 or less gives a dash.
        return item.rating >= 1 ? QString::number(item.rating) : QStringLiteral("-");
    case Kind::label:
        return item.colorLabelDisplayName();
    case Kind::metadata:
        // Answered from the caller's facts about the original, so it is handled before the general
        // field text, which isn't given them.
        if (column.field == BrowserMetadataField::originalStatus)
            return item.originalStateText(original);
        // A metadata column must carry a field, as those from columns() do, because it is
        // dereferenced unchecked. A field without a value shows a dash.
        return metadataFieldText(item, *column.field, format).value_or(QStringLiteral("-"));
    case Kind::size:
        return item.dimensionsText();
    case Kind::path:
        return pathText(item, showsFileNames);
    }
    return {};
}

} // namespace pondlark::MediaListColumns
