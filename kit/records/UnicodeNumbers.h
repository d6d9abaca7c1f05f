// Which characters are numbers, by the Unicode character database: every decimal digit of every
// script (Arabic-Indic, Devanagari, full-width, ...), letter numbers and other numerals.
#pragma once

namespace pondlark::text {

bool isNumberCharacter(char32_t character);

} // namespace pondlark::text
