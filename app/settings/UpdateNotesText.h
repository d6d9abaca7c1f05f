// A release's notes, written in a small subset of Markdown: one shown line per non-blank line,
// headings and bullets by their first characters, and inline emphasis, code, strikethrough and
// links within a line. Block syntax stays literal.
#pragma once

#include <QString>

#include <vector>

namespace pondlark::UpdateNotesText {

struct Line {
    enum class Kind { heading, bullet, plain };
    Kind kind = Kind::plain;
    // The line's own text after its heading marks or bullet, Markdown still in it; a bullet's
    // shown prefix is not part of it.
    QString markdown;
    // Rich text of the whole shown line: a bullet's "•  " plain in front, the rest styled.
    QString html;
    friend bool operator==(const Line &, const Line &) = default;
};

// CR LF counts as one break; lines trimmed of tabs and spaces; blank lines dropped.
std::vector<Line> lines(const QString &markdown);
// One trimmed line: a heading after any number of "#", a bullet after "- ", "* " or "• ".
Line lineText(const QString &trimmedLine);
// Inline Markdown as rich text, whitespace kept; links only to http and https addresses.
QString inlineHTML(const QString &markdown);

} // namespace pondlark::UpdateNotesText
