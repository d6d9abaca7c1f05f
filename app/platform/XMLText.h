// Text that XML 1.0 can carry, for every writer of XML parts and packets.
#pragma once

#include <QString>

namespace pondlark::XMLText {

// Tab, line feed, carriage return and the characters from U+0020 on are kept; lone surrogates,
// U+FFFE, U+FFFF and the other controls are dropped, so the text is also valid UTF-8.
QString withoutUnwritableCharacters(const QString &text);

enum class Apostrophe { kept, escaped };
// The writable characters with "&", "\"", "<" and ">" as entities (and "'" when asked), for
// element text and attribute values alike.
QString escaped(const QString &text, Apostrophe apostrophe = Apostrophe::kept);

} // namespace pondlark::XMLText
