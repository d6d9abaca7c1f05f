/*
 * Scores an image against a list of words by comparing its vector with the text vector of a short
 * sentence about each word. loadFromBundle reads the word file and builds the model key, and
 * fromTowers obtains the sentence vectors from memory, then from the disk cache, and last from the
 * text tower. classifier joins them with the image encoder into the function that labels one image
 * at a time. An empty Classify means that a needed part is absent or unusable. Vocabularies are
 * shared across the process through the map in cachedVocabulary.
 */
#include "search/SemanticLabelClassifier.h"

#include "diagnostics/ApplicationLog.h"
#include "platform/BundleResources.h"
#include "platform/SHA256.h"
#include "records/CatalogEnumerations.h"
#include "search/SigLIP2Encoders.h"
#include "search/VisionTagPromptCache.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cmath>
#include <map>
#include <mutex>
#include <unordered_set>

namespace pondlark::SemanticLabelClassifier {

namespace {

void logUnusable(const QString &fileName, const QString &reason)
{
    appendIndexingLog(QStringLiteral("ERROR vision-tags file=") + quotedLogValue(fileName) +
                      QStringLiteral(" ") + escapedLogValue(reason));
}

// Format characters such as a zero-width space are invisible, so two words that look identical
// could otherwise both pass the duplicate test.
bool holdsControlCharacter(const QString &text)
{
    for (const QChar character : text) {
        if (character.category() == QChar::Other_Control || character.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

} // namespace

std::vector<std::string> parseVocabulary(QByteArrayView bytes)
{
    std::vector<std::string> words;
    std::unordered_set<std::string> seen;
    qsizetype start = 0;
    // The limit counts accepted words; blank lines, comments and duplicates do not use it up. Once
    // it is reached, the rest of the file is not looked at.
    while (start < bytes.size() && words.size() < maximumWords) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n')
            ++end;
        const QByteArrayView line = bytes.sliced(start, end - start);
        // Steps over the newline. In "cat\n\ndog" the lines start at 0, 4 and 5; the last one ends
        // at 8 without a newline, so start becomes 9 and the loop ends.
        start = end + 1;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Building the QString is what runs the decoder, so hasError can be asked only afterwards.
        // Trimming also removes the carriage return of a Windows line ending.
        const QString text = QString(decoder(line)).trimmed();
        if (decoder.hasError() || text.isEmpty() || text.startsWith(QLatin1Char('#')) ||
            holdsControlCharacter(text))
            continue;
        std::string word = text.toStdString();
        // The length is in UTF-8 bytes, not characters. Duplicates are compared exactly, so "Cat"
        // and "cat" are two words, and the first occurrence keeps its place.
        if (word.size() > maximumWordBytes || !seen.insert(word).second)
            continue;
        words.push_back(std::move(word));
    }
    return words;
}

QString promptText(const std::string &word)
{
    // The word "cat" gives "This is a photo of cat." Neither cache key built in this code covers
    // this wording, so after a change to it, vectors made from the old sentence would still match.
    return QStringLiteral("This is a photo of ") + QString::fromStdString(word) + QStringLiteral(".");
}

Vocabulary embedVocabulary(std::vector<std::string> words,
                           const std::function<std::vector<float>(const QString &)> &embedText,
                           float logitScale, float logitBias)
{
    Vocabulary vocabulary;
    vocabulary.logitScale = logitScale;
    vocabulary.logitBias = logitBias;
    vocabulary.promptVectors.reserve(words.size());
    // Vectors are matched to words by position, and unit length lets classify use a plain dot
    // product as the cosine. The words are moved into the result only after this loop has read
    // them.
    for (const std::string &word : words)
        vocabulary.promptVectors.push_back(l2Normalized(embedText(promptText(word))));
    vocabulary.words = std::move(words);
    return vocabulary;
}

std::shared_ptr<const Vocabulary>
cachedVocabulary(const QString &textModelKey, QByteArrayView vocabularyFile,
                 const std::function<std::shared_ptr<const Vocabulary>(std::vector<std::string>)> &make)
{
    // Embedding a vocabulary takes the text tower seconds, and every window's passes use the same.
    static std::mutex lock;
    static std::map<std::pair<QString, QString>, std::shared_ptr<const Vocabulary>> made;
    const std::pair<QString, QString> key{textModelKey, sha256Hex(vocabularyFile)};
    // Held while make runs, so a second caller with the same key waits and then finds the finished
    // entry instead of embedding again. make must not call this function itself, because the mutex
    // is not recursive.
    const std::lock_guard guard(lock);
    if (const auto found = made.find(key); found != made.end())
        return found->second;
    std::shared_ptr<const Vocabulary> vocabulary;
    try {
        vocabulary = make(parseVocabulary(vocabularyFile));
    } catch (const std::exception &) {
        return nullptr;
    }
    // A failure is not remembered, so the next call tries again. Successful entries stay for the
    // life of the process.
    if (vocabulary)
        made.emplace(key, vocabulary);
    return vocabulary;
}

std::vector<std::pair<std::string, double>> classify(std::span<const float> imageVector,
                                                     const Vocabulary &vocabulary)
{
    std::vector<std::pair<std::string, double>> observations;
    const std::size_t count = std::min(vocabulary.words.size(), vocabulary.promptVectors.size());
    observations.reserve(count);
    for (std::size_t word = 0; word < count; ++word) {
        const std::vector<float> &prompt = vocabulary.promptVectors[word];
        // A prompt of another length cannot be compared and is left out, so the result may hold
        // fewer entries than there are words.
        if (prompt.size() != imageVector.size())
            continue;
        double cosine = 0;
        for (std::size_t i = 0; i < prompt.size(); ++i)
            cosine += double(prompt[i]) * double(imageVector[i]);
        // With a scale of 100 and a bias of -10, a cosine of 0.10 gives logit 0 and probability
        // 0.5, and 0.12 gives logit 2 and about 0.88. Each word is judged on its own, so the
        // values need not add up to 1, and no threshold is applied here.
        const double logit = double(vocabulary.logitScale) * cosine + double(vocabulary.logitBias);
        observations.emplace_back(vocabulary.words[word], 1.0 / (1.0 + std::exp(-logit)));
    }
    return observations;
}

SemanticLabelScanner::Classify classifier(SemanticImageIndexer::Encode encode,
                                          std::shared_ptr<const Vocabulary> vocabulary,
                                          std::shared_ptr<const StoredImageVectors> stored)
{
    // The function owns its encoder and shares the vocabulary and stored rows, so it can outlive
    // the call that made it. The vocabulary is dereferenced unchecked and must not be null.
    return [encode = std::move(encode), vocabulary = std::move(vocabulary),
            stored = std::move(stored)](const SemanticLabelScanner::LabelInput &input) {
        // A stored vector stands in for the encoder only if its fingerprint matches the input, as
        // otherwise it belongs to another version of the image. Bytes that do not decode fall
        // through to the encoder as well.
        if (stored) {
            const auto row = stored->find(input.itemID);
            if (row != stored->end() &&
                row->second.sourceFingerprint == input.sourceFingerprint.toStdString()) {
                if (const auto vector =
                        SemanticImageIndexer::decodeVector(row->second.vector, row->second.dims))
                    return classify(*vector, *vocabulary);
            }
        }
        const std::vector<float> vector = encode(input);
        return classify(vector, *vocabulary);
    };
}

SemanticLabelScanner::Classify fromTowers(SemanticImageIndexer::Encode encode, const LoadTextTower &loadText,
                                          const QString &textModelKey, QByteArrayView vocabularyFile,
                                          std::shared_ptr<const StoredImageVectors> stored)
{
    // The file at fault and what is wrong with it.
    std::optional<std::pair<QString, QString>> failure;
    const QString textModelFile = QStringLiteral("SigLIP2TextModel.safetensors");
    // The lambda runs inside this call, if at all, so it can write failure by reference and the
    // code below can read it.
    const auto vocabulary = cachedVocabulary(
        textModelKey, vocabularyFile,
        [&](std::vector<std::string> words) -> std::shared_ptr<const Vocabulary> {
            if (words.empty()) {
                failure =
                    std::pair{QStringLiteral("VisionTagVocabulary.txt"), QStringLiteral("holds no word")};
                return nullptr;
            }
            const QString diskKey = textModelKey + QLatin1Char('|') + sha256Hex(vocabularyFile);
            const std::size_t dims = std::size_t(SigLIP2TextEncoder::embeddingSize);
            if (auto entry = VisionTagPromptCache::read(diskKey, words.size(), dims)) {
                auto kept = std::make_shared<Vocabulary>();
                // The cache entry supplies vectors but no words; these come from the parsed file
                // and are paired by position. The key covers the file's bytes, not the parsing
                // rules, so a change to the order or filtering in parseVocabulary needs a new key.
                kept->words = std::move(words);
                kept->promptVectors = std::move(entry->promptVectors);
                kept->logitScale = entry->logitScale;
                kept->logitBias = entry->logitBias;
                return kept;
            }
            // Loaded only to embed the prompts, and let go once they are.
            const std::shared_ptr<const SigLIP2TextEncoder> text = loadText();
            // Leaves failure unset, so an absent text tower ends in an empty Classify without a
            // log line from here.
            if (!text)
                return nullptr;
            const auto calibration = text->logitCalibration();
            if (!calibration) {
                failure = std::pair{
                    textModelFile,
                    QStringLiteral("has no logit_scale and logit_bias; convert the checkpoint again")};
                return nullptr;
            }
            try {
                auto embedded = std::make_shared<const Vocabulary>(embedVocabulary(
                    std::move(words), [&](const QString &prompt) { return text->embedding(prompt); },
                    calibration->scale, calibration->bias));
                // Reached only after every prompt has been embedded, so a failure halfway through
                // writes no partial entry.
                VisionTagPromptCache::write(
                    diskKey, {embedded->logitScale, embedded->logitBias, embedded->promptVectors});
                return embedded;
            } catch (const std::exception &error) {
                failure = std::pair{textModelFile, QStringLiteral("could not embed the vocabulary: ") +
                                                       QString::fromUtf8(error.what())};
                return nullptr;
            }
        });
    if (!vocabulary) {
        if (failure)
            logUnusable(failure->first, failure->second);
        return {};
    }
    return classifier(std::move(encode), vocabulary, std::move(stored));
}

SemanticLabelScanner::Classify loadFromBundle(SemanticImageIndexer::Encode encode,
                                              std::shared_ptr<const StoredImageVectors> stored)
{
    const std::optional<QUrl> vocabularyURL =
        BundleResources::url(QLatin1String(vocabularyResourceName), QStringLiteral("txt"));
    const std::optional<QUrl> textModelURL = SigLIP2TextEncoder::modelURL();
    // An absent model or word file is not logged, unlike a word file that is present but cannot be
    // used.
    if (!encode || !vocabularyURL || !textModelURL)
        return {};
    QFile file(vocabularyURL->toLocalFile());
    const QString fileName = QFileInfo(file).fileName();
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumFileBytes) {
        // Whether the file is open tells the two causes apart: an open file can only have failed
        // the size test.
        logUnusable(fileName, file.isOpen() ? QStringLiteral("is larger than 1 MB") : file.errorString());
        return {};
    }
    // The read is bounded too, so a file that grows after the size test still yields no more than
    // the limit.
    const QByteArray bytes = file.read(maximumFileBytes);
    // The prompts are the text tower's, so a replaced model file is a new key.
    const QString modelPath = textModelURL->toLocalFile();
    const std::optional<CatalogFileStamp> stamp = CatalogFileStamp::ofFile(modelPath.toStdString());
    const QString modelKey = modelPath + QLatin1Char('|') +
                             (stamp ? QString::number(stamp->modificationDate, 'f', 6) + QLatin1Char('|') +
                                          QString::number(stamp->byteSize)
                                    : QString());
    // The text tower is passed as a loader, so it is loaded only when neither cache holds the
    // vectors. bytes is lent as a view for this call, and the returned function does not keep it.
    return fromTowers(
        std::move(encode),
        [] { return std::shared_ptr<const SigLIP2TextEncoder>(SigLIP2TextEncoder::loadFromBundle()); },
        modelKey, bytes, std::move(stored));
}

} // namespace pondlark::SemanticLabelClassifier
