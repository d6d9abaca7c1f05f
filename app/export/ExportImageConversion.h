// Converted copies of still images: the settings, the check whether they can be applied to one
// original, the conversion itself and the formats this system can write.
#pragma once

#include "export/ExportFailure.h"
#include "platform/ImageThumbnailSource.h"

#include <QImage>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace pondlark {

// The error of an export step: its message is what the user is shown, unchanged.
struct CollectionExportFailure : ExportFailure {
    using ExportFailure::ExportFailure;
};

struct ExportImageConversion {
    enum class Format { jpeg, png, tiff, heic };
    enum class Background { white, black };

    Format format = Format::jpeg;
    int longestEdge = 2048;
    double jpegQuality = 0.9;
    bool convertsToSRGB = true;
    std::optional<Background> background;

    friend bool operator==(const ExportImageConversion &, const ExportImageConversion &) = default;

    // Every case, in the order the pickers show them.
    static const std::vector<Format> &allFormats();
    static QString rawValue(Format format);
    static std::optional<Format> formatFromRawValue(const QString &text);
    static QString rawValue(Background background);
    static std::optional<Background> backgroundFromRawValue(const QString &text);
    static QString fileExtension(Format format);
    // The MIME type the output is written as.
    static QString mimeType(Format format);
    // The formats this system writes, computed once per process; HEIC only with an HEVC encoder.
    static const std::vector<Format> &writableCases();

    // Throws CollectionExportFailure with the user's text when these settings cannot be applied.
    void validate(const QString &sourcePath) const;
    // Writes one converted file at destinationPath, a name that must not exist yet (the caller
    // names and later removes it); nothing stays there when it throws.
    // Throws CollectionExportFailure, or CancellationError when shouldStop answers yes.
    void convert(const QString &sourcePath, const QString &destinationPath, int rotationDegrees,
                 bool flippedHorizontally, bool flippedVertically, const QVariantMap &iptcOverrides,
                 const std::function<bool()> &shouldStop = {}) const;
    QString summary() const;

    // Encoding in the stored form, with the keys "format", "longestEdge", "jpegQuality",
    // "convertsToSRGB" and "background" (only when present); decoding requires the four others.
    QVariantMap encoded() const;
    static std::optional<ExportImageConversion> decoded(const QVariantMap &values);
};

// The one way an export decodes an original, through the image-source layer (CMYK JPEGs and TIFFs
// with a profile through Little CMS): the image with the orientation tag applied and the longest
// side at most maxPixelSize (never enlarged), under the reader's allocation limit and the pixel
// budget.
// None when the original cannot be decoded.
std::optional<QImage> decodeOriginalForExport(const QString &sourcePath, int maxPixelSize);

// Originals beyond this many pixels are not decoded for a converted copy: the ceiling of the
// image-source layer they are decoded through.
inline constexpr qint64 exportPixelBudget = ImageThumbnailSource::maximumPixelCount;

} // namespace pondlark
