// Labels by meaning: an image vector compared with the text vectors of a fixed vocabulary of photo
// concepts, each comparison turned into a confidence by the model's own logit scale and bias. The
// vocabulary is a file of resources/models whose words are the label identifiers; its prompts go
// through the text tower once per text model and vocabulary, and an image the embedding pass has
// already turned into a vector is not run through the image tower again.
#pragma once

#include "database/CatalogSemanticStore.h"
#include "records/Uuid.h"
#include "search/SemanticImageIndexer.h"
#include "search/SemanticLabelScanner.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pondlark {
class SigLIP2TextEncoder;
}

namespace pondlark::SemanticLabelClassifier {

inline constexpr const char *vocabularyResourceName = "models/VisionTagVocabulary";
inline constexpr std::size_t maximumWords = 4096;
inline constexpr std::size_t maximumWordBytes = 64;
inline constexpr qsizetype maximumFileBytes = 1024 * 1024;

struct Vocabulary {
    // The label identifiers, in vocabulary order.
    std::vector<std::string> words;
    // One unit-length prompt vector per word.
    std::vector<std::vector<float>> promptVectors;
    float logitScale = 1;
    float logitBias = 0;
};

// The stored image rows of the items a pass classifies, by item.
using StoredImageVectors = std::unordered_map<Uuid, CatalogSemanticEmbedding>;

// The words of a vocabulary file, in file order: UTF-8 text, one word per line, "#" opening a
// comment line; the blanks around a word and empty lines are dropped, a repeated word keeps its
// first place, and a line that is not valid UTF-8, holds a control character or is longer than
// maximumWordBytes is left out. Words past maximumWords are not read.
std::vector<std::string> parseVocabulary(QByteArrayView bytes);

// The text the tower reads for a word.
QString promptText(const std::string &word);

// The words with their prompts embedded by embedText, which may throw; a prompt vector is scaled
// to unit length.
Vocabulary embedVocabulary(std::vector<std::string> words,
                           const std::function<std::vector<float>(const QString &)> &embedText,
                           float logitScale, float logitBias);

// The vocabulary of this text model (textModelKey names the file and its version) and these
// vocabulary file bytes, made by make from the file's words only the first time the pair is asked
// for in the process. Concurrent callers wait for one make; a make that throws or gives none is
// not kept, so the next pass tries again.
std::shared_ptr<const Vocabulary>
cachedVocabulary(const QString &textModelKey, QByteArrayView vocabularyFile,
                 const std::function<std::shared_ptr<const Vocabulary>(std::vector<std::string>)> &make);

// (word, sigmoid(scale x cosine + bias)) for every word, in vocabulary order; a prompt vector of
// another length than the image vector gives that word no pair.
std::vector<std::pair<std::string, double>> classify(std::span<const float> imageVector,
                                                     const Vocabulary &vocabulary);

// A classifier over the image tower; an item whose stored row has the fingerprint of its image now
// is classified from that row instead. It throws when the image cannot be embedded.
SemanticLabelScanner::Classify classifier(SemanticImageIndexer::Encode encode,
                                          std::shared_ptr<const Vocabulary> vocabulary,
                                          std::shared_ptr<const StoredImageVectors> stored = {});

// The text tower, loaded when the prompts of a vocabulary are first embedded; none when it is
// missing or refused.
using LoadTextTower = std::function<std::shared_ptr<const SigLIP2TextEncoder>()>;

// The classifier of this image tower, text tower and vocabulary file. The prompt vectors come
// from the process's own copy, else from the caches folder's (VisionTagPromptCache), else from the
// text tower, and are then kept in both. None (with an ERROR line naming the file at fault) when
// the file holds no word or the text tower carries no logit scale and bias or cannot embed the
// prompts, and none without a word when the text tower is missing.
SemanticLabelScanner::Classify fromTowers(SemanticImageIndexer::Encode encode, const LoadTextTower &loadText,
                                          const QString &textModelKey, QByteArrayView vocabularyFile,
                                          std::shared_ptr<const StoredImageVectors> stored);

// The same over the installed text tower and vocabulary file, with encode as the image tower;
// none while either tower or the vocabulary is not installed, or encode is none.
SemanticLabelScanner::Classify loadFromBundle(SemanticImageIndexer::Encode encode,
                                              std::shared_ptr<const StoredImageVectors> stored);

} // namespace pondlark::SemanticLabelClassifier
