/*
 * Walks the text once by UTF-16 unit to drop what XML 1.0 refuses, then replaces the markup
 * characters of that cleaned copy one kind at a time, so both functions drop the same characters.
 */
#include "platform/XMLText.h"

namespace pondlark::XMLText {

QString withoutUnwritableCharacters(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    const qsizetype count = text.size();
    for (qsizetype index = 0; index < count; ++index) {
        const QChar character = text[index];
        const char16_t unit = character.unicode();
        if (character.isHighSurrogate()) {
            // A high surrogate stays only with a low one right behind it. The pair is copied
            // together and the index steps over its second half, which the lone-surrogate test
            // below would otherwise drop.
            if (index + 1 < count && text[index + 1].isLowSurrogate()) {
                kept.append(character);
                kept.append(text[++index]);
            }
            continue;
        }
        if (character.isLowSurrogate() || unit == 0xFFFE || unit == 0xFFFF)
            continue;
        if (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r')
            continue;
        kept.append(character);
    }
    return kept;
}

QString escaped(const QString &text, Apostrophe apostrophe)
{
    QString result = withoutUnwritableCharacters(text);
    // The ampersand first, so that the entities written after it stay as they are.
    result.replace(u'&', QStringLiteral("&amp;"));
    result.replace(u'"', QStringLiteral("&quot;"));
    if (apostrophe == Apostrophe::escaped)
        result.replace(u'\'', QStringLiteral("&apos;"));
    result.replace(u'<', QStringLiteral("&lt;"));
    result.replace(u'>', QStringLiteral("&gt;"));
    return result;
}

} // namespace pondlark::XMLText
