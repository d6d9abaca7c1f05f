// The lock guards only the slot, never the model loads, so two first callers may both build a
// chain; the first to store it wins and the other's is dropped unlogged.
#include "maintenance/AutoRotateDetectorChain.h"

#include "diagnostics/ApplicationLog.h"
#include "maintenance/AutoRotateLog.h"
#include "maintenance/AutoRotateSigLIPDetector.h"
#include "maintenance/AutoRotateVisionDetector.h"
#include "search/SigLIP2Encoders.h"

#include <chrono>
#include <mutex>

namespace pondlark {
namespace {

std::vector<AutoRotateDetectorKind> kindsOf(const AutoRotateDetectorChain &chain)
{
    std::vector<AutoRotateDetectorKind> kinds;
    for (const auto &detector : chain)
        kinds.push_back(detector->kind());
    return kinds;
}

} // namespace

AutoRotateDetectorChain buildAutoRotateDetectorChain(
    const std::function<std::shared_ptr<const AutoRotateDetecting>()> &makeSigLIP)
{
    // These two detectors are in the chain whatever is installed, so it is never empty. Code that
    // reports missing judges must therefore ask about faces and text separately.
    AutoRotateDetectorChain chain{std::make_shared<const AutoRotateEXIFDetector>(AutoRotateDetectorKind::exif),
                                  std::make_shared<const AutoRotateVisionDetector>()};
    if (makeSigLIP) {
        // A maker may return null, which leaves the chain at two detectors. A null entry must not
        // get in, because kindsOf and autoRotateUnavailableJudges dereference each one unchecked.
        if (std::shared_ptr<const AutoRotateDetecting> siglip = makeSigLIP())
            chain.push_back(std::move(siglip));
    }
    return chain;
}

AutoRotateDetectorChain autoRotateDetectorChain()
{
    static std::mutex mutex;
    static std::optional<AutoRotateDetectorChain> slot;
    {
        // The inner block ends the lock before the models load, so a caller that finds the slot
        // filled never waits for a load. The chain is returned as a copy whose detectors are
        // shared.
        const std::lock_guard lock(mutex);
        if (slot)
            return *slot;
    }
    const auto started = std::chrono::steady_clock::now();
    AutoRotateDetectorChain built = buildAutoRotateDetectorChain([]() -> std::shared_ptr<const AutoRotateDetecting> {
        return AutoRotateSigLIPDetector::make(SigLIP2ImageEncoder::loadFromBundle(),
                                              SigLIP2TextEncoder::loadFromBundle());
    });
    {
        // The slot is tested again because another thread may have filled it during the build.
        // Returning the stored chain makes all callers share one set of detectors.
        const std::lock_guard lock(mutex);
        if (slot)
            return *slot;
        slot = built;
    }
    // Just the thread that filled the slot gets this far, so the line is logged once per process,
    // with the time of the build that was kept.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    appendIndexingLog(AutoRotateLog::detectorsLine(kindsOf(built), seconds));
    return built;
}

// The image-text model is looked for in the given chain, while faces and text are asked of their
// own classes. At most one line concerns text: a missing word list is mentioned only when the
// recognition data is present.
QStringList autoRotateUnavailableJudges(const AutoRotateDetectorChain &chain)
{
    QStringList lines;
    bool hasSigLIP = false;
    for (const auto &detector : chain)
        hasSigLIP = hasSigLIP || detector->kind() == AutoRotateDetectorKind::siglip;
    if (!hasSigLIP)
        lines.append(QStringLiteral("Image-content judging is unavailable: the image-text model is not installed."));
    if (!FaceDetector::isAvailable())
        lines.append(QStringLiteral("Face judging is unavailable: the face cascade (opencv-data) is not installed."));
    if (!TextRecognizer::isAvailable())
        lines.append(QStringLiteral(
            "Text judging is unavailable: the English recognition data (tesseract-ocr-eng) is not installed."));
    else if (!AutoRotateVisionDetector::hasWordList())
        lines.append(QStringLiteral("Text judging is unavailable: the English word list (wamerican) is not installed."));
    return lines;
}

} // namespace pondlark
