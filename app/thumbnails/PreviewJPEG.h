// JPEG bytes of a preview image, the form previews and thumbnails are stored in.
#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace pondlark {

// quality runs from 0 to 1; none for a null image or a failed write.
std::optional<QByteArray> previewJPEGData(const QImage &image, double quality);

} // namespace pondlark
