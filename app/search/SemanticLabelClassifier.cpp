#include "search/SemanticLabelClassifier.h"

#include <cmath>

namespace pondlark::SemanticLabelClassifier {

std::vector<std::pair<std::string, double>> classify(std::span<const float> imageVector,
                                                     const Vocabulary &vocabulary)
{
    std::vector<std::pair<std::string, double>> observations;
    const std::size_t count = std::min(vocabulary.words.size(), vocabulary.promptVectors.size());
    observations.reserve(count);
    for (std::size_t word = 0; word < count; ++word) {
        const std::vector<float> &prompt = vocabulary.promptVectors[word];
        if (prompt.size() != imageVector.size())
            continue;
        double cosine = 0;
        for (std::size_t i = 0; i < prompt.size(); ++i)
            cosine += double(prompt[i]) * double(imageVector[i]);
        const double logit = double(vocabulary.logitScale) * cosine + double(vocabulary.logitBias);
        observations.emplace_back(vocabulary.words[word], 1.0 / (1.0 + std::exp(-logit)));
    }
    return observations;
}

SemanticLabelScanner::Classify classifier(SemanticImageIndexer::Encode encode,
                                          std::shared_ptr<const Vocabulary> vocabulary)
{
    return [encode = std::move(encode), vocabulary = std::move(vocabulary)](
               const SemanticLabelScanner::LabelInput &input) {
        const std::vector<float> vector = encode(input);
        return classify(vector, *vocabulary);
    };
}

SemanticLabelScanner::Classify loadFromBundle()
{
    // The vocabulary of photo concepts and its prompt vectors are not installed yet.
    return {};
}

} // namespace pondlark::SemanticLabelClassifier
