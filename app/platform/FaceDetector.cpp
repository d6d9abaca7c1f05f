// A cascade classifier may not be shared between threads and costs more to load than one
// detection, so each call leases one.
#include "platform/FaceDetector.h"

#include "diagnostics/ApplicationLog.h"
#include "platform/LeasedEngines.h"

#include <QFile>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace pondlark::FaceDetector {
namespace {

constexpr const char *cascadeFileName = "haarcascade_frontalface_default.xml";

std::optional<std::string> findCascade()
{
    for (const char *folder : {"/usr/share/opencv4/haarcascades/", "/usr/share/opencv/haarcascades/"}) {
        const QString path = QString::fromLatin1(folder) + QString::fromLatin1(cascadeFileName);
        if (QFile::exists(path))
            return path.toStdString();
    }
    return std::nullopt;
}

std::unique_ptr<cv::CascadeClassifier> loadClassifier(const std::optional<std::string> &path)
{
    if (!path)
        return nullptr;
    try {
        auto classifier = std::make_unique<cv::CascadeClassifier>();
        if (!classifier->load(*path) || classifier->empty())
            return nullptr;
        return classifier;
    } catch (const cv::Exception &) {
        return nullptr;
    }
}

LeasedEngines<cv::CascadeClassifier> &classifiers()
{
    static LeasedEngines<cv::CascadeClassifier> pool(
        [path = findCascade()] {
            // The callers already run in parallel; OpenCV's own threads would only compete with them.
            cv::setNumThreads(1);
            return loadClassifier(path);
        },
        [] {
            appendIndexingLog(QStringLiteral("FACES unavailable cascade=%1 (install opencv-data); no faces are counted")
                                  .arg(QString::fromLatin1(cascadeFileName)));
        });
    return pool;
}

cv::Mat greyMatrix(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // Copied, since the QImage's rows are padded to its own stride and freed with it.
    return cv::Mat(grey.height(), grey.width(), CV_8UC1, const_cast<uchar *>(grey.constBits()),
                   std::size_t(grey.bytesPerLine()))
        .clone();
}

} // namespace

bool isAvailable()
{
    return classifiers().isAvailable();
}

std::vector<Face> detectFaces(const QImage &image)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return {};
    return classifiers().withEngine(
        [&](cv::CascadeClassifier &classifier) {
            std::vector<Face> faces;
            try {
                const cv::Mat grey = greyMatrix(image);
                const int smallest = std::max(1, std::min(image.width(), image.height()) / 20);
                std::vector<cv::Rect> rectangles;
                std::vector<int> neighbours;
                classifier.detectMultiScale(grey, rectangles, neighbours, 1.1, 3, 0, cv::Size(smallest, smallest));
                for (std::size_t index = 0; index < rectangles.size(); ++index) {
                    const cv::Rect &found = rectangles[index];
                    const int backing = index < neighbours.size() ? neighbours[index] : 0;
                    faces.push_back({QRect(found.x, found.y, found.width, found.height),
                                     std::min(1.0, double(backing) / 10.0)});
                }
            } catch (const cv::Exception &) {
                faces.clear();
            }
            return faces;
        },
        [] { return std::vector<Face>{}; });
}

} // namespace pondlark::FaceDetector
