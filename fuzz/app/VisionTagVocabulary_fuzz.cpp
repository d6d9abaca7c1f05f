// The vocabulary file of the Vision-tag classifier sits in resources/models, where anyone with
// the install folder can edit it: any bytes give at most maximumWords distinct words, each valid
// UTF-8 of at most maximumWordBytes bytes, trimmed, without a control character or a comment.
#include "search/SemanticLabelClassifier.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::vector<std::string> words = SemanticLabelClassifier::parseVocabulary(bytes);
    if (words.size() > SemanticLabelClassifier::maximumWords)
        __builtin_trap();
    std::set<std::string> seen;
    for (const std::string &word : words) {
        const QString text = QString::fromStdString(word);
        if (word.empty() || word.size() > SemanticLabelClassifier::maximumWordBytes ||
            text.toStdString() != word || text.trimmed() != text || text.startsWith(QLatin1Char('#')) ||
            word.find('\n') != std::string::npos || !seen.insert(word).second)
            __builtin_trap();
        (void)SemanticLabelClassifier::promptText(word);
    }
    return 0;
}
