// Loading the towers, preparing their inputs and normalising their outputs.
#include "search/SigLIP2Encoders.h"

#include "database/ParallelFor.h"
#include "diagnostics/ApplicationLog.h"
#include "platform/BundleResources.h"
#include "platform/ImageThumbnailSource.h"

#include <QFileInfo>
#include <QPainter>

#include <cmath>
#include <map>
#include <mutex>

namespace pondlark {

namespace {

// Only the file name goes into the line, not its folder. The callers turn a refused file into a
// null result, so this line is the one place where the reason survives.
void logRefusedFile(const QUrl &url, const std::string &reason)
{
    appendIndexingLog(QStringLiteral("ERROR semantic-model file=") + quotedLogValue(QFileInfo(url.toLocalFile()).fileName()) +
                      QStringLiteral(" ") + escapedLogValue(QString::fromStdString(reason)));
}

// One loaded network per file for the whole process: the weights are only read, so every
// window and worker shares them. A refused file gives none and is logged once per load.
std::shared_ptr<const TransformerEncoder> sharedNetwork(const QUrl &url, const TransformerEncoder::Config &config)
{
    // The lock is held through the load itself, so two threads that ask for the same file at once
    // load it once and the second gets the first one's network. The map holds weak pointers: the
    // encoders own the network, and when the last of them goes its memory is freed and the next
    // call loads the file again. The path alone is the key, so a given file must always be asked
    // for with the same config.
    static std::mutex lock;
    static std::map<QString, std::weak_ptr<const TransformerEncoder>> loaded;
    const QString path = url.toLocalFile();
    std::lock_guard guard(lock);
    if (auto network = loaded[path].lock())
        return network;
    try {
        std::set<std::string, std::less<>> kept;
        // Only a network that takes tokens has a token table to name here; for the image network
        // the set stays empty.
        if (config.input == TransformerEncoder::Input::textTokens)
            kept.insert(TransformerEncoder::tokenTableName);
        auto network = std::make_shared<const TransformerEncoder>(ModelWeights::fromFile(path, kept), config);
        // Recorded only after a successful construction. A refused file leaves an empty weak
        // pointer under its path, so a later call tries the file again.
        loaded[path] = network;
        return network;
    } catch (const ModelRuntimeError &error) {
        logRefusedFile(url, error.what());
        return nullptr;
    }
}

// The part both towers share. The width must divide evenly among the heads (768 / 12 = 64 values
// each), and it equals the embedding size that embeddingOf insists on.
TransformerEncoder::Config baseConfig()
{
    TransformerEncoder::Config config;
    config.activation = TransformerEncoder::Activation::tanhGELU;
    config.width = 768;
    config.depth = 12;
    config.heads = 12;
    config.mlpWidth = 3072;
    return config;
}

// The network's output as an embedding: its failure a prediction failure, any count but 768 a
// bad output, the rest scaled to unit length.
template <class Run> std::vector<float> embeddingOf(SemanticEncoderError::Tower tower, const Run &run)
{
    std::vector<float> output;
    try {
        output = run();
    } catch (const ModelRuntimeError &error) {
        throw SemanticEncoderError(tower, SemanticEncoderError::Kind::predictionFailed, error.what());
    }
    // Checked before scaling, since vectors of another length could not be compared with those of
    // the other tower.
    if (output.size() != std::size_t(SigLIP2ImageEncoder::embeddingSize))
        throw SemanticEncoderError(tower, SemanticEncoderError::Kind::badOutput);
    return l2Normalized(std::move(output));
}

} // namespace

// The text is built inside the base class initialiser, before tower_ and kind_ exist, so the
// lambda reads the parameters and not the members. The message is used for predictionFailed alone;
// the other kinds have fixed wording, and badOutput leaves the switch for the last return.
SemanticEncoderError::SemanticEncoderError(Tower tower, Kind kind, const std::string &message)
    : std::runtime_error([&]() -> std::string {
          const std::string name = tower == Tower::image ? "image" : "text";
          switch (kind) {
          case Kind::predictionFailed:
              return "Semantic " + name + " encoder failed: " + message;
          case Kind::modelResourceMissing:
              return std::string(tower == Tower::image ? "SigLIP2ImageModel" : "SigLIP2TextModel") +
                     ".safetensors is missing from the app bundle";
          case Kind::tokenizerResourceMissing:
              return "siglip2_tokenizer.bin is missing from the app bundle";
          case Kind::imageDecodeFailed:
              return "Could not decode the image for semantic embedding";
          case Kind::badOutput:
              break;
          }
          return "Semantic " + name + " encoder returned an unexpected output";
      }()),
      tower_(tower), kind_(kind)
{
}

// Divides by the Euclidean length, so that the dot product of two results is their cosine. For {3,
// 4} the sum is 25, the norm 5 and the result {0.6, 0.8}.
std::vector<float> l2Normalized(std::vector<float> values)
{
    float sum = 0;
    for (const float value : values)
        sum += value * value;
    const float norm = std::sqrt(sum);
    // Written as a negated comparison because every comparison with NaN is false: a NaN norm
    // returns here too, as does a zero vector, which would otherwise divide by zero.
    if (!(norm > 1e-12f))
        return values;
    const float inverse = 1.0f / norm;
    for (float &value : values)
        value *= inverse;
    return values;
}

// A 224 pixel side in patches of 16 gives 14 x 14 = 196 patches. imageSize also decides how large
// encode draws the picture.
TransformerEncoder::Config SigLIP2ImageEncoder::modelConfig()
{
    TransformerEncoder::Config config = baseConfig();
    config.input = TransformerEncoder::Input::imagePatches;
    config.pooling = TransformerEncoder::Pooling::attentionProbe;
    config.channels = 3;
    config.imageSize = 224;
    config.patchSize = 16;
    return config;
}

std::optional<QUrl> SigLIP2ImageEncoder::modelURL()
{
    return BundleResources::url(QLatin1String(resourceName), QStringLiteral("safetensors"));
}

std::shared_ptr<const SigLIP2ImageEncoder> SigLIP2ImageEncoder::loadFromBundle()
{
    const std::optional<QUrl> url = modelURL();
    if (!url)
        return nullptr;
    // The encoder is a thin wrapper made anew on each call; the weights behind it are shared
    // through sharedNetwork.
    auto network = sharedNetwork(*url, modelConfig());
    return network ? std::make_shared<const SigLIP2ImageEncoder>(std::move(network)) : nullptr;
}

SigLIP2ImageEncoder::SigLIP2ImageEncoder(std::shared_ptr<const TransformerEncoder> network)
    : network_(std::move(network))
{
}

QImage SigLIP2ImageEncoder::decodeThumbnail(const std::optional<QUrl> &fileURL, const std::optional<QByteArray> &bytes)
{
    // The thumbnail layer checks the image's size before decoding and applies its orientation.
    std::optional<ImageThumbnailSource> source;
    // A URL, when given, settles the source: the bytes are looked at only without one. A URL that
    // is not a local file, an unreadable image and a call with neither argument all end in the
    // same imageDecodeFailed.
    if (fileURL)
        source = fileURL->isLocalFile() ? ImageThumbnailSource::fromFile(fileURL->toLocalFile()) : std::nullopt;
    else if (bytes)
        source = ImageThumbnailSource::fromData(*bytes);
    std::optional<QImage> image;
    if (source)
        image = source->thumbnail(decodedSize, ImageThumbnailSource::Creation::fromImageAlways);
    if (!image || image->isNull())
        throw SemanticEncoderError(SemanticEncoderError::Tower::image, SemanticEncoderError::Kind::imageDecodeFailed);
    return *image;
}

// The aspect ratio is not kept: a 448 x 224 picture is squeezed to half its width. The result is
// planar, all red values, then all green, then all blue, and not interleaved as in the canvas.
std::vector<float> SigLIP2ImageEncoder::makePixelValues(const QImage &image, int size)
{
    QImage canvas(size, size, QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull() || image.isNull())
        throw SemanticEncoderError(SemanticEncoderError::Tower::image, SemanticEncoderError::Kind::imageDecodeFailed);
    // With an opaque background every canvas pixel ends up opaque, so the premultiplied colour
    // bytes equal the plain ones and can be read without dividing by alpha.
    canvas.fill(Qt::black);
    {
        // The inner scope ends the painter before the canvas is read below.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, size, size), image);
    }
    // Maps a byte from 0..255 to -1..1: 0 gives -1, 51 gives 0.4 - 1 = -0.6 and 255 gives 1.
    const float scale = 1.0f / 127.5f;
    const std::size_t plane = std::size_t(size) * std::size_t(size);
    std::vector<float> values(3 * plane);
    for (int y = 0; y < size; ++y) {
        const uchar *line = canvas.constScanLine(y);
        for (int x = 0; x < size; ++x) {
            const std::size_t index = std::size_t(y) * std::size_t(size) + std::size_t(x);
            // RGBA8888 stores its bytes as R, G, B, A on every platform, so the channel number is
            // the byte offset and alpha is skipped. At size 224 a plane has 50176 values, so the
            // green of x 2, y 1 lands at 50176 + 226 = 50402.
            for (std::size_t channel = 0; channel < 3; ++channel)
                values[channel * plane + index] = float(line[4 * x + int(channel)]) * scale - 1.0f;
        }
    }
    return values;
}

std::vector<float> SigLIP2ImageEncoder::encode(const QImage &image) const
{
    // The size comes from the network's own config, so the number of values always fits the
    // network that receives them.
    const std::vector<float> pixels = makePixelValues(image, network_->config().imageSize);
    return embeddingOf(SemanticEncoderError::Tower::image, [&] { return network_->runImage(pixels); });
}

std::vector<float> SigLIP2ImageEncoder::embed(const std::optional<QUrl> &fileURL,
                                              const std::optional<QByteArray> &bytes) const
{
    return encode(decodeThumbnail(fileURL, bytes));
}

TransformerEncoder::Config SigLIP2TextEncoder::modelConfig()
{
    TransformerEncoder::Config config = baseConfig();
    config.input = TransformerEncoder::Input::textTokens;
    // The embedding is read at the last of the 64 positions, which is why the tokenizer pads each
    // text to the full length, however short it is.
    config.pooling = TransformerEncoder::Pooling::lastPosition;
    config.vocabulary = 256000;
    config.sequenceLength = int(SigLIP2TextTokenizer::sequenceLength);
    config.outputs = embeddingSize;
    return config;
}

std::optional<QUrl> SigLIP2TextEncoder::modelURL()
{
    return BundleResources::url(QLatin1String(resourceName), QStringLiteral("safetensors"));
}

std::shared_ptr<SigLIP2TextEncoder> SigLIP2TextEncoder::loadFromBundle()
{
    const std::optional<QUrl> url = modelURL();
    const std::optional<QUrl> tokenizerURL = SigLIP2TextTokenizer::tokenizerURL();
    // Both files are looked up before either is read, so a half-installed pair gives none without
    // any loading or log line.
    if (!url || !tokenizerURL)
        return nullptr;
    std::string reason;
    // The tokenizer comes first: when it is refused, the network is not loaded at all.
    auto tokenizer = SigLIP2TextTokenizer::loadFromBundle(&reason);
    if (!tokenizer) {
        logRefusedFile(*tokenizerURL, reason);
        return nullptr;
    }
    auto network = sharedNetwork(*url, modelConfig());
    return network ? std::make_shared<SigLIP2TextEncoder>(std::move(network), std::move(tokenizer)) : nullptr;
}

SigLIP2TextEncoder::SigLIP2TextEncoder(std::shared_ptr<const TransformerEncoder> network,
                                       std::shared_ptr<const SigLIP2TextTokenizer> tokenizer, unsigned workers)
    : network_(std::move(network)), tokenizer_(std::move(tokenizer)), workers_(workerCountOrDefault(workers))
{
}

// Tokenizes, runs the network on up to workers_ threads and normalises. An empty text is no error
// here: its input is the end token followed by padding.
std::vector<float> SigLIP2TextEncoder::embedding(const QString &text) const
{
    const SigLIP2TextTokenizer::ModelInput input = tokenizer_->encodeForModel(text);
    // Every position is attended to (the mask is all ones), so the mask needs no step of its own.
    return embeddingOf(SemanticEncoderError::Tower::text, [&] { return network_->runText(input.inputIDs, workers_); });
}

std::optional<SigLIP2TextEncoder::LogitCalibration> SigLIP2TextEncoder::logitCalibration() const
{
    const ModelTensor *scale = network_->weights().find("logit_scale");
    const ModelTensor *bias = network_->weights().find("logit_bias");
    // Accepts a tensor only if it holds exactly one finite value in its values; a missing tensor
    // counts as no value.
    const auto single = [](const ModelTensor *tensor) -> std::optional<float> {
        if (!tensor || tensor->isKeptStored() || tensor->values.size() != 1 || !std::isfinite(tensor->values[0]))
            return std::nullopt;
        return tensor->values[0];
    };
    // The file holds the logarithm of the scale, so the exponential is taken on return, while the
    // bias is used as it stands. The limit of 80 applies to both signs and keeps the result a
    // finite, non-zero float.
    const std::optional<float> logScale = single(scale), shift = single(bias);
    // e^88 is past the largest float; a real model's scale is near e^4.6.
    if (!logScale || !shift || std::abs(*logScale) > 80.0f)
        return std::nullopt;
    return LogitCalibration{std::exp(*logScale), *shift};
}

std::optional<std::vector<float>> SigLIP2TextEncoder::encode(const QString &text)
{
    // Turns the tower's own errors into an empty result for callers of the interface, which lose
    // the reason; embedding throws it. Other exceptions pass through.
    try {
        return embedding(text);
    } catch (const EncoderError &) {
        return std::nullopt;
    }
}

} // namespace pondlark
