// Judges by the image-text model: each candidate turn's image embedding is compared with an upright
// prompt and with rotated prompts, and a sharp softmax over the candidates gives the verdict.
// Immutable once made, and shared by every job of a run.
#pragma once

#include "maintenance/AutoRotateRecords.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace pondlark {

class SigLIP2ImageEncoder;
class SigLIP2TextEncoder;

class AutoRotateSigLIPDetector final : public AutoRotateDetecting {
public:
    // Unit-length embeddings; either may throw.
    using ImageEmbedding = std::function<std::vector<float>(const QImage &)>;
    using TextEmbedding = std::function<std::vector<float>(const QString &)>;

    inline static const QString uprightPrompt = QStringLiteral("an upright photograph");
    inline static const QStringList rotatedPrompts{QStringLiteral("an upside-down photograph"),
                                                   QStringLiteral("a sideways photograph")};

    // None when either encoder is missing or a prompt fails to embed.
    static std::shared_ptr<const AutoRotateSigLIPDetector> make(std::shared_ptr<const SigLIP2ImageEncoder> image,
                                                                std::shared_ptr<const SigLIP2TextEncoder> text);
    static std::shared_ptr<const AutoRotateSigLIPDetector> make(ImageEmbedding image, const TextEmbedding &text);

    AutoRotateDetectorKind kind() const override { return AutoRotateDetectorKind::siglip; }
    // Throws what the image encoder throws.
    std::optional<AutoRotateStageResult> evaluate(const AutoRotateAnalysisInput &input) const override;

    static std::optional<AutoRotateStageResult> stageResult(const std::vector<double> &scores,
                                                            const std::vector<int> &candidates);

    AutoRotateSigLIPDetector(ImageEmbedding image, std::vector<float> upright, std::vector<std::vector<float>> rotated)
        : imageEncoder_(std::move(image)), uprightEmbedding_(std::move(upright)), rotatedEmbeddings_(std::move(rotated))
    {
    }

private:
    ImageEmbedding imageEncoder_;
    std::vector<float> uprightEmbedding_;
    std::vector<std::vector<float>> rotatedEmbeddings_;
};

} // namespace pondlark
