// Frontal faces in a picture, the layer that stands in for the system's face rectangles: OpenCV's
// Haar cascade from the distribution's data, with a confidence of its own. The only file that
// calls OpenCV.
#pragma once

#include <QImage>
#include <QRect>

#include <vector>

namespace pondlark::FaceDetector {

struct Face {
    QRect bounds;
    // How likely the cascade's hit is a face, 0 to 1: both its neighbouring windows and the margin
    // of its strongest window over the cascade's last stage must be high. A hit backed by few
    // windows, or by many weak ones (clouds, noise), stays well below one half.
    double confidence = 0;
};

// Whether the face cascade was found and loads; looked for once, and its absence logged once.
bool isAvailable();

// The faces of the picture, upright as given. Empty without the cascade, for an empty picture,
// or when detection fails. Callable from many threads at once: each call leases a classifier of
// its own from a small pool.
std::vector<Face> detectFaces(const QImage &image);

// The confidence of a hit the cascade grouped from that many windows, the strongest of which
// passed the last stage by that margin.
double faceConfidence(int neighbours, double levelWeight);

} // namespace pondlark::FaceDetector
