// The image and text encoders of search by meaning: the two towers of the bundle's image-text
// model, each mapping its input to 768 values of unit length in one space. The weights are in
// resources/models; when they are absent the loaders give none and the callers say so.
#pragma once

#include "platform/TransformerEncoder.h"
#include "search/SemanticTextEncoder.h"
#include "search/SigLIP2TextTokenizer.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pondlark {

// The vector scaled to unit length; a norm of 1e-12 or less (or not a number) leaves it as it is.
std::vector<float> l2Normalized(std::vector<float> values);

// An error of either encoder, worded for its tower.
class SemanticEncoderError : public std::runtime_error {
public:
    enum class Tower { image, text };
    enum class Kind { predictionFailed, modelResourceMissing, tokenizerResourceMissing, imageDecodeFailed, badOutput };
    SemanticEncoderError(Tower tower, Kind kind, const std::string &message = {});
    Tower tower() const { return tower_; }
    Kind kind() const { return kind_; }

private:
    Tower tower_;
    Kind kind_;
};

class SigLIP2ImageEncoder {
public:
    using EncoderError = SemanticEncoderError;

    static constexpr const char *resourceName = "models/SigLIP2ImageModel";
    static constexpr int embeddingSize = 768;
    // Thumbnails are decoded at twice the network's input size.
    static constexpr int decodedSize = 448;

    // The published base network, patch 16 at 224 pixels.
    static TransformerEncoder::Config modelConfig();
    static std::optional<QUrl> modelURL();
    static bool isBundled() { return modelURL().has_value(); }
    // None when the file is absent; none with one ERROR line naming it when it is refused.
    static std::shared_ptr<const SigLIP2ImageEncoder> loadFromBundle();

    explicit SigLIP2ImageEncoder(std::shared_ptr<const TransformerEncoder> network);

    // The thumbnail of the file, else of the bytes, its orientation applied; imageDecodeFailed.
    static QImage decodeThumbnail(const std::optional<QUrl> &fileURL, const std::optional<QByteArray> &bytes);
    // 3 planes of size x size values in [-1, 1]: the image stretched onto opaque black.
    static std::vector<float> makePixelValues(const QImage &image, int size);
    // Concurrent calls are safe.
    std::vector<float> encode(const QImage &image) const;
    std::vector<float> embed(const std::optional<QUrl> &fileURL, const std::optional<QByteArray> &bytes) const;

private:
    std::shared_ptr<const TransformerEncoder> network_;
};

class SigLIP2TextEncoder final : public SemanticTextEncoder {
public:
    using EncoderError = SemanticEncoderError;

    static constexpr const char *resourceName = "models/SigLIP2TextModel";
    static constexpr int embeddingSize = 768;

    static TransformerEncoder::Config modelConfig();
    static std::optional<QUrl> modelURL();
    // The model and the tokenizer file are both there (the tokenizer is not read here).
    static bool isBundled() { return modelURL() && SigLIP2TextTokenizer::isBundled(); }
    // None when either is absent; none with one ERROR line when either is refused.
    static std::shared_ptr<SigLIP2TextEncoder> loadFromBundle();

    // workers 0: as many as there are physical cores.
    SigLIP2TextEncoder(std::shared_ptr<const TransformerEncoder> network,
                       std::shared_ptr<const SigLIP2TextTokenizer> tokenizer, unsigned workers = 0);

    // Throws EncoderError. Concurrent calls are safe.
    std::vector<float> embedding(const QString &text) const;
    // The model's own calibration of a cosine into a logit: e^logit_scale and logit_bias, kept
    // beside the tower in its file; none when the file carries no such pair.
    struct LogitCalibration {
        float scale = 1;
        float bias = 0;
    };
    std::optional<LogitCalibration> logitCalibration() const;

    std::optional<std::vector<float>> encode(const QString &text) override;

private:
    std::shared_ptr<const TransformerEncoder> network_;
    std::shared_ptr<const SigLIP2TextTokenizer> tokenizer_;
    unsigned workers_;
};

} // namespace pondlark
