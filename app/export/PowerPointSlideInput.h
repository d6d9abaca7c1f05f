// What one slide of a deck needs, detached from the catalog: the options of a deck, the slide
// sources of a presentation in slide order, each slide's texts and where its picture is read
// from, and the picture itself, read, sized, turned and encoded.
#pragma once

#include "export/ExportFailure.h"
#include "items/BrowserItem.h"
#include "presentations/PresentationBrowserItem.h"
#include "presentations/PresentationExportOrder.h"
#include "presentations/SavedSlideshow.h"
#include "records/StoredText.h"
#include "records/Uuid.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class QImage;

namespace pondlark {

struct PowerPointExportOptions {
    enum class ImageSize { original, fit3840, fit1920 };
    enum class Background { black, white };

    ImageSize imageSize = ImageSize::fit3840;
    Background background = Background::black;
    bool includesCaptionLine = false;
    // 0 to 1.
    double jpegQuality = 0.9;

    friend bool operator==(const PowerPointExportOptions &, const PowerPointExportOptions &) = default;
};

template <> struct StoredTexts<PowerPointExportOptions::ImageSize> {
    static constexpr std::array<std::pair<PowerPointExportOptions::ImageSize, std::string_view>, 3> table{
        {{PowerPointExportOptions::ImageSize::original, "original"},
         {PowerPointExportOptions::ImageSize::fit3840, "fit3840"},
         {PowerPointExportOptions::ImageSize::fit1920, "fit1920"}}};
};
template <> struct StoredTexts<PowerPointExportOptions::Background> {
    static constexpr std::array<std::pair<PowerPointExportOptions::Background, std::string_view>, 2> table{
        {{PowerPointExportOptions::Background::black, "black"}, {PowerPointExportOptions::Background::white, "white"}}};
};

struct PresentationSlideSources {
    std::vector<PresentationBrowserItem> sources;
    // Entries whose item is not among the window's items; they leave no gap.
    std::int64_t missingCount = 0;
};

// The normalised presentation's entries paired with their items (the first item wins when two
// share an id), in slide order.
PresentationSlideSources presentationSlideSources(const SavedSlideshow &presentation,
                                                  const std::vector<BrowserItem> &items, MatrixExportOrder order);

struct PowerPointSlideInput {
    Uuid entryID;
    QString title;
    QString caption;
    QString notes;
    std::int64_t rating = 0;
    QString label;
    QString fileName;
    // Only when the catalog says the original is available.
    std::optional<QString> originalPath;
    std::optional<QByteArray> previewData;
    std::optional<QString> previewPath;
    std::optional<BrowserItemByteRange> previewByteRange;
    // 0 to 359, clockwise.
    int rotationDegrees = 0;
    bool isFlippedHorizontally = false;
    bool isFlippedVertically = false;

    static PowerPointSlideInput make(const SavedSlideshowItem &entry, const BrowserItem &item);
    // "Title: ", "Caption: ", "Notes: " and the notes' further lines, "Rating: ", "Label: ",
    // "File: ", then the status note when there is one.
    QStringList notesLines(const std::optional<QString> &statusNote) const;

    friend bool operator==(const PowerPointSlideInput &, const PowerPointSlideInput &) = default;
};

struct PowerPointSlideImage {
    QByteArray data;
    // "jpg" or "png".
    QString fileExtension;
    int pixelWidth = 0;
    int pixelHeight = 0;
    bool usedPreview = false;
};

class PowerPointSlideImageFailure : public ExportFailure {
public:
    using ExportFailure::ExportFailure;
};

namespace PowerPointSlideImages {

// The longest side a picture is decoded at: never more than the image's own.
int maximumPixelSize(PowerPointExportOptions::ImageSize size, int longestSide);

// The original when it is readable and holds an image, else the catalog preview; decoded at the
// size, turned by the catalog, encoded as PNG for a PNG showing transparency, else as JPEG on
// white. Throws PowerPointSlideImageFailure, or CancellationError once isCancelled says so.
// The original is decoded into decodeBuffer when one is given (ImageThumbnailSource::thumbnail).
PowerPointSlideImage make(const PowerPointSlideInput &input, PowerPointExportOptions::ImageSize size,
                          double jpegQuality, const std::function<bool()> &isCancelled = {},
                          QImage *decodeBuffer = nullptr);

} // namespace PowerPointSlideImages

} // namespace pondlark
