// Number characters as ICU classifies them.
#include "records/UnicodeNumbers.h"

#include <unicode/uchar.h>

namespace pondlark::text {

bool isNumberCharacter(char32_t character)
{
    switch (u_charType(static_cast<UChar32>(character))) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
        return true;
    default:
        return false;
    }
}

} // namespace pondlark::text
