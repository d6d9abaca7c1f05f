/*
 * Converts between EXIF numbers, catalog turns with flips, and one turn-plus-mirror form. A single
 * table answers lookups in both directions, so numbers and labels cannot drift apart. Catalog
 * degrees are normalized and folded into that form first, and adjustments are composed in it
 * before a row is sought.
 */
#include "maintenance/FileOrientation.h"

#include <array>

namespace pondlark {
namespace {

struct OrientationRow {
    int exifValue;
    FileOrientation orientation;
    const char *label;
};

// The one table behind the value, the orientation and the label.
const std::array<OrientationRow, 8> orientationRows{{
    {1, {0, false}, "Upright"},
    {2, {0, true}, "Mirrored"},
    {3, {180, false}, "Rotated 180°"},
    {4, {180, true}, "Flipped vertically"},
    {5, {270, true}, "Transposed"},
    {6, {90, false}, "Rotated 90° CW"},
    {7, {90, true}, "Transversed"},
    {8, {270, false}, "Rotated 90° CCW"},
}};

const OrientationRow *rowOf(const FileOrientation &orientation)
{
    for (const OrientationRow &row : orientationRows)
        if (row.orientation == orientation)
            return &row;
    return nullptr;
}

} // namespace

int normalizedCatalogRotation(int degrees)
{
    // The C++ remainder keeps the sign of its dividend, so -90 stays -90 here and becomes 270
    // below, while -360 gives 0.
    const int remainder = degrees % 360;
    return remainder < 0 ? remainder + 360 : remainder;
}

int exifOrientationValue(int rotation, bool mirrored)
{
    const OrientationRow *row = rowOf({rotation, mirrored});
    return row ? row->exifValue : 1;
}

FileOrientation fileOrientationFromEXIF(int value)
{
    for (const OrientationRow &row : orientationRows)
        if (row.exifValue == value)
            return row.orientation;
    return {};
}

QString FileOrientation::label() const
{
    const OrientationRow *row = rowOf(*this);
    return QString::fromUtf8(row ? row->label : "Upright");
}

int FileOrientation::exifValue() const
{
    return exifOrientationValue(rotation, mirrored);
}

FileOrientation FileOrientation::fromCatalog(int rotationDegrees, bool flippedHorizontally, bool flippedVertically)
{
    int rotation = normalizedCatalogRotation(rotationDegrees);
    // The rotation is already within 0 to 359, so one subtraction is enough: 270 with a top-bottom
    // flip goes to 450, then 90, mirrored.
    if (flippedVertically) {
        rotation += 180;
        if (rotation >= 360)
            rotation -= 360;
    }
    return {rotation, flippedHorizontally != flippedVertically};
}

FileOrientation FileOrientation::applying(const FileOrientation &adjustment) const
{
    // A mirror reverses the sense of the rotation beneath it.
    const int beneath = adjustment.mirrored ? -rotation : rotation;
    // A quarter turn under a plain mirror gives 0 - 90, normalized to 270 and mirrored, so EXIF 6
    // becomes 5.
    return {normalizedCatalogRotation(adjustment.rotation + beneath), adjustment.mirrored != mirrored};
}

} // namespace pondlark
