// Lines of printed text in a picture, the layer that stands in for the system's text recognition:
// Tesseract's LSTM engine with the distribution's English data, reading the picture as given
// (never turning the page itself). The only file that calls Tesseract, and the Leptonica beneath it.
#pragma once

#include <QImage>
#include <QString>

#include <vector>

namespace pondlark::TextRecognizer {

struct Line {
    QString text;
    // Tesseract's confidence in the line, 0 to 1.
    double confidence = 0;
};

// Whether the English recognition data was found and loads; looked for once, and its absence
// logged once.
bool isAvailable();

// The recognised lines of the picture, in reading order. Empty without the data, for an empty
// picture, or when recognition fails. Callable from many threads at once: each call leases an
// engine of its own from a small pool.
std::vector<Line> recognizeLines(const QImage &image);

} // namespace pondlark::TextRecognizer
