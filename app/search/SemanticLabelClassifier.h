// Labels by meaning: an image vector compared with the text vectors of a fixed vocabulary of photo
// concepts, each comparison turned into a confidence by the model's own logit scale and bias.
#pragma once

#include "search/SemanticImageIndexer.h"
#include "search/SemanticLabelScanner.h"

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace pondlark::SemanticLabelClassifier {

struct Vocabulary {
    // The label identifiers, in vocabulary order.
    std::vector<std::string> words;
    // One unit-length prompt vector per word.
    std::vector<std::vector<float>> promptVectors;
    float logitScale = 1;
    float logitBias = 0;
};

// (word, sigmoid(scale x cosine + bias)) for every word, in vocabulary order; a prompt vector of
// another length than the image vector gives that word no pair.
std::vector<std::pair<std::string, double>> classify(std::span<const float> imageVector,
                                                     const Vocabulary &vocabulary);

// A classifier over the image tower; it throws when the image cannot be embedded.
SemanticLabelScanner::Classify classifier(SemanticImageIndexer::Encode encode,
                                          std::shared_ptr<const Vocabulary> vocabulary);

// No classifier while the towers or the vocabulary are not installed.
SemanticLabelScanner::Classify loadFromBundle();

} // namespace pondlark::SemanticLabelClassifier
