// Whatever is typed into the search field becomes a plan, and every item's text is searched with
// its words: any text must give a plan that keeps its own promises, a tokenizer that loses nothing
// but white space, and a whole-word test that agrees with a plain scan of every hit. The searched
// text, as an item's title, caption, keyword and path, folds alike whether the item holds it in
// Latin-1 or in UTF-16, and alike whether it is folded piece by piece or whole.
//
// Input: one byte of switches (whole-word flag, search-by-meaning preference, UTF-16 input), then
// the query and, after the first U+0000, the text searched in.
#include "items/BrowserItem.h"
#include "items/BrowserText.h"
#include "search/BrowserSearchPlan.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace {

bool isBoundary(const QString &text, qsizetype index)
{
    return index < 0 || index >= text.size() || !text[index].isLetterOrNumber();
}

bool wholeWordByScan(const QString &needle, const QString &haystack)
{
    if (needle.isEmpty())
        return false;
    for (qsizetype start = 0; start + needle.size() <= haystack.size(); ++start) {
        if (QStringView(haystack).sliced(start, needle.size()) == needle && isBoundary(haystack, start - 1) &&
            isBoundary(haystack, start + needle.size()))
            return true;
    }
    return false;
}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkTokens(const QStringList &tokens, const QString &text)
{
    QString withoutSpace;
    for (const QChar character : text) {
        if (!character.isSpace())
            withoutSpace.append(character);
    }
    QString joined;
    for (const QString &token : tokens) {
        check(!token.isEmpty());
        for (const QChar character : token)
            check(!character.isSpace());
        joined += token;
    }
    check(joined == withoutSpace);
}

pondlark::BrowserItem itemHolding(const QString &text)
{
    pondlark::BrowserItem item;
    item.title = text;
    item.keywords = {text};
    item.sidecarPath = text;
    pondlark::BrowserItemMetadata metadata;
    metadata.caption = text;
    item.metadata = metadata;
    item.fileURL = QUrl::fromLocalFile(QStringLiteral("/Photos/") + text + QStringLiteral("/") + text);
    return item;
}

void checkItemTextsFoldAlike(const QString &text)
{
    std::atomic<bool> &latin1 = pondlark::OptionalText::storesLatin1Texts();
    latin1 = false;
    const pondlark::BrowserItem utf16 = itemHolding(text);
    latin1 = true;
    const pondlark::BrowserItem held = itemHolding(text);
    for (const bool direct : {true, false}) {
        pondlark::setFoldsSearchTextsDirectly(direct);
        const std::string folded = pondlark::foldedBrowserSearchText(held, {});
        check(folded == pondlark::foldedBrowserSearchText(utf16, {}));
        check(folded == pondlark::foldedUTF8Text(pondlark::browserSearchText(held, {})));
        const std::string path = pondlark::foldedBrowserPathSearchText(held);
        check(path == pondlark::foldedBrowserPathSearchText(utf16));
        check(path == pondlark::foldedUTF8Text(pondlark::browserPathSearchText(held)));
    }
    pondlark::setFoldsSearchTextsDirectly(true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t switches = data[0];
    const char *rest = reinterpret_cast<const char *>(data + 1);
    const auto restSize = static_cast<qsizetype>(size - 1);
    const QString input = (switches & 4)
                              ? QString::fromUtf16(reinterpret_cast<const char16_t *>(rest), restSize / 2)
                              : QString::fromUtf8(rest, restSize);
    const qsizetype separator = input.indexOf(QChar(0));
    // Through UTF-8 and back, as the folded texts are held: a lone surrogate becomes a replacement
    // character in both forms, so the byte search and the scan below see the same text.
    const QString query = QString::fromStdString((separator < 0 ? input : input.first(separator)).toStdString());
    const QString haystack =
        QString::fromStdString((separator < 0 ? QString() : input.sliced(separator + 1)).toStdString());

    checkTokens(pondlark::tokenizeSearchQuery(query), query);
    checkTokens(pondlark::tokenizeSearchQuery(haystack), haystack);
    checkItemTextsFoldAlike(input);

    const bool wholeWord = pondlark::containsWholeWord(query.toStdString(), haystack.toStdString());
    check(wholeWord == wholeWordByScan(query, haystack));
    check(!wholeWord || haystack.contains(query));

    const pondlark::BrowserSearchPlan plan(query.trimmed(), switches & 1, switches & 2);
    for (const QString &token : plan.tokens) {
        check(!token.isEmpty());
        for (const QChar character : token)
            check(!character.isSpace());
        check(pondlark::containsWholeWord(token.toStdString(), haystack.toStdString()) ==
              wholeWordByScan(token, haystack));
    }
    check(plan.semanticQuery || !plan.isImplicitSemantic);
    check(!plan.semanticQuery || !plan.semanticQuery->isEmpty());
    if (plan.semanticQuery && !plan.isImplicitSemantic)
        check(plan.tokens.isEmpty() && !plan.lastTokenIsWholeWord);
    if (plan.pathFilter)
        check(plan.includesPaths);
    return 0;
}
