// A file's orientation as a clockwise turn with an optional left-right mirror: the transformation
// from the stored pixels to the upright view, mirror first. One to one with EXIF values 1 to 8.
#pragma once

#include <QString>

namespace pondlark {

struct FileOrientation {
    int rotation = 0; // 0, 90, 180 or 270
    bool mirrored = false;

    friend bool operator==(const FileOrientation &, const FileOrientation &) = default;

    // Any other rotation reads "Upright".
    QString label() const;
    int exifValue() const;
    // A catalog view (whole degrees, possibly negative, and the two flips): a top-bottom flip is a
    // mirror plus a half turn, and two mirrors cancel.
    static FileOrientation fromCatalog(int rotationDegrees, bool flippedHorizontally, bool flippedVertically);
    // This orientation with the adjustment applied on top of it.
    FileOrientation applying(const FileOrientation &adjustment) const;
};

// A rotation other than 0, 90, 180 or 270 gives 1.
int exifOrientationValue(int rotation, bool mirrored);
// A value outside 1 to 8 gives upright.
FileOrientation fileOrientationFromEXIF(int value);
// Whole degrees brought into 0 to 359.
int normalizedCatalogRotation(int degrees);

} // namespace pondlark
