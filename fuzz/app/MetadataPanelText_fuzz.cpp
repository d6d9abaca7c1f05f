// Text typed or pasted into the metadata panel's keyword and label fields, and label texts read
// from a catalog: the token lists and label changes made of them must never crash and must keep
// their promises: tokens are trimmed, non-empty, pairwise different ignoring case and found in the
// text; a label change names the colour its text names; the custom menu entries are ordered.
//
// Input: UTF-8 bytes, read as the text of a field and, split at NUL, as a catalog's label texts.
#include "items/BrowserText.h"
#include "metadata/MetadataPanelRules.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    namespace Rules = MetadataPanelRules;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const QStringList tokens = Rules::normalizedTokens(text);
    QSet<QString> keys;
    for (const QString &token : tokens) {
        check(!token.isEmpty() && token == token.trimmed());
        check(text.contains(token));
        const QString key = lowercasedText(token);
        check(!keys.contains(key));
        keys.insert(key);
    }
    const Rules::LabelChange change = Rules::applyLabelText(text);
    check(change.label == colorLabelFromLabelText(text));
    check(!change.text || (*change.text == text.trimmed() && !change.text->isEmpty()));
    const QString tag = Rules::labelSelectionTag(std::nullopt, text);
    (void)Rules::applyLabelSelection(tag, text);
    (void)Rules::applyLabelSelection(text, text);

    const QStringList names = Rules::customLabelNames(text.split(QChar(u'\0')));
    for (qsizetype index = 1; index < names.size(); ++index)
        check(naturalCompare(names[index - 1], names[index]) < 0);
    return 0;
}
