// The characters a file name made from catalog text must not hold, one rule for every place that
// writes such a name (exports, renames of originals).
#pragma once

#include <QString>
#include <QStringList>

namespace pondlark {

// True when the scalar is in Unicode general category Cc or Cf: control characters, and format
// characters such as direction overrides and zero-width spaces that make a name look like another.
bool isControlCharacter(char32_t scalar);

// The characters of text that no name may hold, each once in the order met, written "U+202E": Cc
// and Cf characters, and UTF-16 surrogates without their partner, which no file name can carry
// (they would reach the disk as U+FFFD, a name other than the one planned).
QStringList forbiddenNameCharacters(const QString &text);
bool holdsForbiddenNameCharacter(const QString &text);

} // namespace pondlark
