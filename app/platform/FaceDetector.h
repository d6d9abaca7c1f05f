// Frontal faces in a picture, the layer that stands in for the system's face rectangles: OpenCV's
// Haar cascade from the distribution's data. The only file that calls OpenCV.
#pragma once

#include <QImage>
#include <QRect>

#include <vector>

namespace pondlark::FaceDetector {

struct Face {
    QRect bounds;
    // How strongly the cascade's neighbouring windows back the face, 0 to 1: min(1, neighbours / 10).
    double confidence = 0;
};

// Whether the face cascade was found and loads; looked for once, and its absence logged once.
bool isAvailable();

// The faces of the picture, upright as given. Empty without the cascade, for an empty picture,
// or when detection fails. Callable from many threads at once: each call leases a classifier of
// its own from a small pool.
std::vector<Face> detectFaces(const QImage &image);

} // namespace pondlark::FaceDetector
