// The characters no generated file name holds.
#include "items/NameCharacters.h"

namespace pondlark {

// Scans text for characters that file names must not hold, joining UTF-16 surrogate pairs into one
// scalar before testing its Unicode category. The yes-or-no check builds the same list and asks
// whether it is empty, so both give the same verdict.
bool isControlCharacter(char32_t scalar)
{
    const QChar::Category category = QChar::category(scalar);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

QStringList forbiddenNameCharacters(const QString &text)
{
    QStringList found;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar unit = text[index];
        char32_t scalar = unit.unicode();
        bool forbidden = false;
        if (unit.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(unit, text[index + 1]);
            ++index;
            forbidden = isControlCharacter(scalar);
        } else {
            forbidden = unit.isSurrogate() || isControlCharacter(scalar);
        }
        if (!forbidden)
            continue;
        // Pads to at least four digits: a tab becomes "U+0009", while U+E0001 keeps its five.
        const QString notation =
            QStringLiteral("U+") + QString::number(scalar, 16).toUpper().rightJustified(4, u'0');
        if (!found.contains(notation))
            found << notation;
    }
    return found;
}

bool holdsForbiddenNameCharacter(const QString &text)
{
    return !forbiddenNameCharacters(text).isEmpty();
}

} // namespace pondlark
