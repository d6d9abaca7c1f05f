// The program's maker of feature prints: still images decoded small by the thumbnails' image
// layer, described by FeaturePrintDescriptor.
#pragma once

#include "comparison/FeaturePrintDescriptor.h"
#include "comparison/VisualSimilarityScanner.h"

#include <QImage>

#include <optional>

namespace pondlark {

class ThumbnailFeaturePrintGenerator : public FeaturePrintGenerator {
public:
    // The long side pictures are decoded at; JPEG decodes scaled, so a large original costs little.
    static constexpr int decodedLongSide = 128;
    // Formats Qt decodes whole before scaling are refused above this many pixels (200 MB at four
    // bytes a pixel, within the reader's default allocation limit), as several decode at once.
    static constexpr qint64 wholeDecodePixelBudget = 50'000'000;

    // None for video, audio, PDF documents, 3D models, damaged data and pictures over the budget.
    std::optional<FeaturePrint> featurePrint(const FeaturePrintInput &input) const override;
    std::optional<std::size_t> printLength() const override { return FeaturePrintDescriptor::printLength; }

    // The picture a print is made of: the first image at the decoded size, orientation applied.
    static std::optional<QImage> decodedPicture(const FeaturePrintInput &input);
};

} // namespace pondlark
