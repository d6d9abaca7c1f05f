// UTF-8 lengths of texts held as UTF-16.
#include "metadata/MetadataText.h"

namespace pondlark {

qsizetype utf8Length(QStringView text, qsizetype stopAbove)
{
    qsizetype length = 0;
    for (qsizetype index = 0; index < text.size() && length <= stopAbove; ++index) {
        const char16_t unit = text[index].unicode();
        if (unit < 0x80) {
            length += 1;
        } else if (unit < 0x800) {
            length += 2;
        } else if (QChar::isHighSurrogate(unit) && index + 1 < text.size() &&
                   QChar::isLowSurrogate(text[index + 1].unicode())) {
            length += 4;
            ++index;
        } else {
            length += 3; // a lone surrogate is written as U+FFFD
        }
    }
    return length;
}

} // namespace pondlark
