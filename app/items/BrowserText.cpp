// The one bridge between QString and the kit's UTF-8 text rules.
#include "items/BrowserText.h"

#include "records/UnicodeText.h"

#include <algorithm>

namespace pondlark {

std::optional<std::string> utf8Text(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return utf8Text(*text);
}

std::optional<QString> qtText(const std::optional<std::string> &text)
{
    if (!text)
        return std::nullopt;
    return qtText(*text);
}

std::vector<std::string> utf8Texts(const QStringList &texts)
{
    std::vector<std::string> result;
    result.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString &text : texts)
        result.push_back(utf8Text(text));
    return result;
}

QStringList qtTexts(const std::vector<std::string> &texts)
{
    QStringList result;
    result.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string &text : texts)
        result.push_back(qtText(text));
    return result;
}

std::optional<QString> trimmedOrAbsent(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // QChar::isSpace covers the same white space and line breaks as the kit's rule.
    QString result = text->trimmed();
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

QString foldedText(const QString &text)
{
    return qtText(foldedUTF8Text(text));
}

std::string foldedUTF8Text(const QString &text)
{
    std::string folded = text::folded(utf8Text(text));
    // The folding appends piece by piece, so the text's buffer may hold twice its length; a cache
    // of 100,000 of them keeps only what they use.
    folded.shrink_to_fit();
    return folded;
}

QString caseFoldedText(const QString &text)
{
    return qtText(text::caseFolded(utf8Text(text)));
}

QString lowercasedText(const QString &text)
{
    // Qt's case mapping ignores the user's locale, which is the root locale's mapping.
    return text.toLower();
}

int naturalCompare(const QString &left, const QString &right)
{
    if (left == right)
        return 0;
    return text::naturalCompare(utf8Text(left), utf8Text(right));
}

void sortNaturally(QStringList &texts)
{
    struct Keyed {
        std::string key;
        std::string text;
        qsizetype position;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<std::size_t>(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        std::string text = utf8Text(texts[i]);
        std::string key = text::naturalSortKey(text);
        keyed.push_back({std::move(key), std::move(text), i});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        return text::naturalCompareKeyed(a.key, a.text, b.key, b.text) < 0;
    });
    QStringList sorted;
    sorted.reserve(texts.size());
    for (const Keyed &entry : keyed)
        sorted.push_back(texts[entry.position]);
    texts = std::move(sorted);
}

} // namespace pondlark
