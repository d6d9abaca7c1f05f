// The optional Community Forensics classifier: whether its model is bundled, the model's input
// made from one original (decode, resize and centre crop in one triangle-filter pass, channel
// normalisation), the uncalibrated score and the model line it adds to an AI-origin assessment.
// The score never decides an origin label.
#pragma once

#include "records/AIOriginAssessment.h"

#include <QImage>
#include <QString>
#include <QUrl>

#include <array>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pondlark {

class CommunityForensicsDetector {
public:
    struct Result {
        float logit = 0;
        float probability = 0;
        QString sourceFingerprint;
        QString detectorVersion;
        friend bool operator==(const Result &, const Result &) = default;
    };

    class DetectorError : public std::exception {
    public:
        enum class Kind { predictionFailed, resourceMissing, decodeFailed, badOutput };
        explicit DetectorError(Kind kind, QString message = {});
        Kind kind() const { return kind_; }
        QString errorDescription() const;
        const char *what() const noexcept override { return description_.c_str(); }

    private:
        Kind kind_;
        QString message_;
        std::string description_;
    };

    // The network: "pixel_values" (1 x 3 x 384 x 384, channels first) in, the values of "logit"
    // out. It may throw; its message becomes the prediction failure's.
    using Network = std::function<std::vector<float>(const std::vector<float> &pixelValues)>;

    static constexpr int cropSize = 384;
    static constexpr int resizedShorterSide = 440;
    static constexpr int maximumDecodedSide = 2048;
    static constexpr std::array<float, 3> mean{0.485f, 0.456f, 0.406f};
    static constexpr std::array<float, 3> standardDeviation{0.229f, 0.224f, 0.225f};
    static constexpr const char *detectorVersion =
        "community-forensics-384@6076002bf0d9dd37537f965ee2f06f826c333b61";
    static constexpr const char *modelResourceName = "models/CommunityForensics384Model";

    // The weights in the bundle ("models/CommunityForensics384Model.safetensors"), if any.
    static std::optional<QUrl> modelURL();
    static bool isModelAvailable();
    // No detector when the model is not bundled; otherwise its vision transformer, loaded once
    // (ModelRuntimeError when the weights are damaged or made for another input or output).
    static std::optional<CommunityForensicsDetector> fromBundle();

    explicit CommunityForensicsDetector(Network network) : network_(std::move(network)) {}

    // Decode, input, network, fingerprint; throws DetectorError, and file errors of the
    // fingerprint as std::runtime_error.
    Result predict(const QUrl &fileURL) const;

    // The score as the only new model line, merged onto the existing evidence; kind and the
    // user's correction stay, and a status that belonged to other bytes goes.
    static AIOriginAssessment updatedAssessment(const std::optional<AIOriginAssessment> &existing,
                                                const Result &result);

    // The image with its orientation applied, its longer side at most 2048 pixels.
    static QImage decodeImage(const QUrl &fileURL);

    struct Geometry {
        int resizedWidth = 0;
        int resizedHeight = 0;
        int offsetX = 0;
        int offsetY = 0;
        friend bool operator==(const Geometry &, const Geometry &) = default;
    };
    static Geometry geometry(int width, int height);
    // The first and last source index the triangle filter reads for one output index.
    static std::pair<int, int> sourceWindow(int outputIndex, int offset, int sourceSize, int resizedSize);
    // 3 x 384 x 384 normalised values, from the image's premultiplied RGBA bytes.
    static std::vector<float> makeInput(const QImage &image);
    // Lower-case SHA-256 of the whole file.
    static QString sourceFingerprint(const QUrl &fileURL);

private:
    Network network_;
};

} // namespace pondlark
