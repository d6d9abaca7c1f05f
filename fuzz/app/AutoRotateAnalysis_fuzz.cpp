// Hostile bytes reach Auto-Rotate's loader as a media file and as preview bytes, under the catalog
// rotations and flips it draws in, and its text scoring as recognised lines: the loader gives an
// analysis picture of at most 1024 pixels or a skip, and the scores stay finite and within their
// ranges, never a crash.
#include "FuzzInputFile.h"
#include "maintenance/AutoRotateImageLoader.h"
#include "maintenance/AutoRotateVisionDetector.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    if (size < 3)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));
    AutoRotateImageLoader::Source source;
    source.target.currentRotation = std::int64_t(std::int8_t(data[1])) * 90;
    source.flippedHorizontally = data[2] & 1;
    source.flippedVertically = data[2] & 2;
    source.target.hasFlip = source.flippedHorizontally || source.flippedVertically;
    const auto check = [](const AutoRotateImageLoader::LoadOutcome &outcome) {
        if (const auto *input = std::get_if<AutoRotateAnalysisInput>(&outcome)) {
            if (!input->image || std::max(input->image->width(), input->image->height()) > 1024)
                std::abort();
        }
    };
    source.thumbnailData = bytes;
    check(AutoRotateImageLoader::loadAnalysisInput(source));
    static const std::array<const char *, 4> extensions{"jpg", "png", "tif", "heic"};
    const fuzzing::FuzzInputFile input(extensions, data[0], bytes);
    if (input.written()) {
        source.originalURL = QUrl::fromLocalFile(input.path());
        check(AutoRotateImageLoader::loadAnalysisInput(source));
    }
    const QString text = QString::fromUtf8(bytes);
    const double score = AutoRotateVisionDetector::scoreRecognizedLines({{text, double(data[1]) / 255.0}});
    const double plausibility = AutoRotateVisionDetector::wordPlausibility({text});
    if (!std::isfinite(score) || score < 0 || plausibility < 0 || plausibility > 1)
        std::abort();
    return 0;
}
