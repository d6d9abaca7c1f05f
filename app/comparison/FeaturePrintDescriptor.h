// Our own feature print of an image: 144 numbers that describe its layout of light and dark, its
// tones and colours, and the direction of its edges, so that a copy re-encoded, resized, slightly
// brightened or trimmed stays near the original and other pictures lie farther off.
#pragma once

#include "comparison/VisualSimilarityScanner.h"

#include <QImage>

#include <cstddef>

namespace pondlark::FeaturePrintDescriptor {

// The picture is averaged onto a 32 × 32 grid of BT.601 luma and chroma (transparency over mid
// grey); the print is, in order:
// - 64 luma means of 8 × 8 cells, less their mean, at unit length (zeros for a flat picture),
//   weighted 0.74: the layout;
// - 48 means of luma, blue and red chroma on 4 × 4 cells, centred on zero and scaled by 1/4,
//   weighted 0.45: tone and colour;
// - 32 gradient magnitudes, central differences binned by unsigned orientation into 8 bins per
//   quadrant, at unit length, weighted 0.50: the edges.
// The weights' squares sum to 1, so Euclidean distances lie between 0 and about 2. Measured on
// painted scenes of 1600 × 1200 pixels decoded at 128 pixels (the tests' figures): the picture
// itself 0, halved 0.001, 10 % brighter 0.03, re-encoded as JPEG at quality 60 0.05, 5 % cropped
// 0.13, other scenes 1.3 to 1.4. No threshold is drawn from them: the search ranks by distance
// alone.
inline constexpr std::size_t printLength = 144;

// Sums run in double in a fixed order and are stored as float, so the same picture always gives
// the same bytes. A null image gives the print of a flat mid-grey one.
FeaturePrint compute(const QImage &image);

} // namespace pondlark::FeaturePrintDescriptor
