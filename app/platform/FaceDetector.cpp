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
#include <cmath>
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
    // The callers already run in parallel; OpenCV's own threads would only compete with them. Set
    // once, before the first engine: changing it while another thread's detection runs on OpenCV's
    // pool tears that pool down under it.
    static const bool oneThread = (cv::setNumThreads(1), true);
    (void)oneThread;
    static LeasedEngines<cv::CascadeClassifier> pool(
        [path = findCascade()] { return loadClassifier(path); },
        [] {
            appendIndexingLog(QStringLiteral("FACES unavailable cascade=%1 (install opencv-data); no faces are counted")
                                  .arg(QString::fromLatin1(cascadeFileName)));
        });
    return pool;
}

// Windows a hit needs before it is a hit at all, and the smallest face, as a share of the
// picture's shorter side, that can tell which way is up.
constexpr int minimumNeighbours = 5;
constexpr int smallestFaceDivisor = 12;
constexpr double groupingEps = 0.2;

double logistic(double value)
{
    return 1.0 / (1.0 + std::exp(-value));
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

double faceConfidence(int neighbours, double levelWeight)
{
    // Fitted on drawn faces and on skies, gradients, textures, noise, colour fields and objects:
    // faces gather 22 or more windows with margins above 5; the pictures without any gather
    // either fewer windows or weaker ones, and stay below a quarter.
    return logistic(0.5 * (neighbours - 18)) * logistic(2.0 * (levelWeight - 5.0));
}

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
                const int smallest = std::max(1, std::min(image.width(), image.height()) / smallestFaceDivisor);
                // Every window that passed the whole cascade, with the margin of its last stage;
                // grouped twice below, once counting the windows and once keeping the strongest
                // margin, which OpenCV's grouping cannot give in one pass.
                std::vector<cv::Rect> windows;
                std::vector<int> levels;
                std::vector<double> weights;
                classifier.detectMultiScale(grey, windows, levels, weights, 1.1, 0, 0, cv::Size(smallest, smallest),
                                            cv::Size(), true);
                std::vector<cv::Rect> counted = windows;
                std::vector<int> neighbours;
                cv::groupRectangles(counted, neighbours, minimumNeighbours, groupingEps);
                std::vector<cv::Rect> weighed = windows;
                cv::groupRectangles(weighed, levels, weights, minimumNeighbours, groupingEps);
                for (std::size_t index = 0; index < counted.size(); ++index) {
                    const cv::Rect &found = counted[index];
                    // Both groupings form the same groups from the same windows.
                    const auto same = std::find(weighed.begin(), weighed.end(), found);
                    if (same == weighed.end() || index >= neighbours.size())
                        continue;
                    const double margin = weights[std::size_t(same - weighed.begin())];
                    faces.push_back({QRect(found.x, found.y, found.width, found.height),
                                     faceConfidence(neighbours[index], margin)});
                }
            } catch (const cv::Exception &) {
                faces.clear();
            }
            return faces;
        },
        [] { return std::vector<Face>{}; });
}

} // namespace pondlark::FaceDetector
