/*
 * Finds the turn that makes a picture look most upright by comparing embeddings of its rotated
 * renderings with embeddings of fixed prompts. The prompts are embedded once, when the detector is
 * made, so each evaluation runs only the image encoder, once per candidate. The scores then go to
 * stageResult, which needs them in the same order as the candidates and turns them into a rotation
 * and a confidence.
 */
#include "maintenance/AutoRotateSigLIPDetector.h"

#include "search/SigLIP2Encoders.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numeric>

namespace pondlark {
namespace {

// For unit-length vectors this is the cosine similarity. Empty or unequal lengths give 0, which
// also keeps inner_product from reading past the shorter vector.
double dot(const std::vector<float> &left, const std::vector<float> &right)
{
    if (left.empty() || left.size() != right.size())
        return 0;
    return double(std::inner_product(left.begin(), left.end(), right.begin(), 0.0f));
}

} // namespace

std::shared_ptr<const AutoRotateSigLIPDetector>
AutoRotateSigLIPDetector::make(std::shared_ptr<const SigLIP2ImageEncoder> image,
                               std::shared_ptr<const SigLIP2TextEncoder> text)
{
    if (!image || !text)
        return nullptr;
    // The lambdas share ownership of the encoders, which therefore live as long as the functions
    // that use them.
    return make([image](const QImage &picture) { return image->encode(picture); },
                [text](const QString &prompt) { return text->embedding(prompt); });
}

std::shared_ptr<const AutoRotateSigLIPDetector> AutoRotateSigLIPDetector::make(ImageEmbedding image,
                                                                               const TextEmbedding &text)
{
    if (!image || !text)
        return nullptr;
    try {
        std::vector<float> upright = text(uprightPrompt);
        std::vector<std::vector<float>> rotated;
        for (const QString &prompt : rotatedPrompts)
            rotated.push_back(text(prompt));
        return std::make_shared<const AutoRotateSigLIPDetector>(std::move(image), std::move(upright),
                                                                std::move(rotated));
    } catch (const std::exception &) {
        return nullptr;
    }
}

std::optional<AutoRotateStageResult> AutoRotateSigLIPDetector::evaluate(const AutoRotateAnalysisInput &input) const
{
    if (!input.image)
        return std::nullopt;
    std::vector<double> scores;
    for (const int candidate : input.candidateRotations) {
        const std::optional<QImage> rendered = renderRotatedCandidate(*input.image, candidate);
        // One failed rendering abandons the whole evaluation, since a missing score would break
        // the pairing with the candidates.
        if (!rendered)
            return std::nullopt;
        const std::vector<float> embedding = imageEncoder_(*rendered);
        const double upright = dot(embedding, uprightEmbedding_);
        double rotated = -INFINITY;
        for (const std::vector<float> &prompt : rotatedEmbeddings_)
            rotated = std::max(rotated, dot(embedding, prompt));
        // The score is the lead over the best rotated prompt: 0.30 against 0.25 and 0.20 gives
        // 0.05. Without rotated prompts the maximum would still be minus infinity, so the upright
        // similarity stands alone.
        scores.push_back(rotatedEmbeddings_.empty() ? upright : upright - rotated);
    }
    return stageResult(scores, input.candidateRotations);
}

std::optional<AutoRotateStageResult> AutoRotateSigLIPDetector::stageResult(const std::vector<double> &scores,
                                                                           const std::vector<int> &candidates)
{
    if (scores.empty() || scores.size() != candidates.size())
        return std::nullopt;
    std::vector<double> logits;
    // The factor sharpens small differences: two scores 0.02 apart become 2 apart, giving shares
    // of about 0.88 and 0.12 and a confidence of about 0.76.
    for (const double score : scores)
        logits.push_back(100.0 * score);
    const double largest = *std::max_element(logits.begin(), logits.end());
    double sum = 0;
    std::vector<double> exponentials;
    for (const double logit : logits) {
        // Subtracting the largest makes the top term exp(0) = 1, which avoids overflow and leaves
        // the shares unchanged.
        exponentials.push_back(std::exp(logit - largest));
        sum += exponentials.back();
    }
    // Written as a negation so that a sum that is not a number is turned away too.
    if (!(sum > 0))
        return std::nullopt;
    std::vector<std::pair<std::size_t, double>> ranked;
    for (std::size_t index = 0; index < exponentials.size(); ++index)
        ranked.emplace_back(index, exponentials[index] / sum);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto &left, const auto &right) { return left.second > right.second; });
    // The confidence is the lead over the runner-up, so a tie gives 0 and a single candidate gives
    // 1.
    const double second = ranked.size() > 1 ? ranked[1].second : 0;
    return AutoRotateStageResult{normalizedAutoRotation(candidates[ranked.front().first]),
                                 ranked.front().second - second, AutoRotateDetectorKind::siglip, std::nullopt};
}

} // namespace pondlark
