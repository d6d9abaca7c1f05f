// Release notes line by line.
#include "settings/UpdateNotesText.h"

#include <QUrl>

#include <array>

namespace pondlark::UpdateNotesText {

namespace {

// Tab is a control character in Unicode, so it needs its own test; the category covers the
// ordinary space and others such as the no-break space. Carriage return is not blank here.
bool isBlank(QChar character)
{
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

QString trimmedBlanks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    // The bound end > start matters for a line of blanks only: for three spaces the first loop
    // stops at 3, this one does not run, and the result is empty.
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.sliced(start, end - start).toString();
}

// Inline Markdown over one line. Every delimiter's next occurrence is looked up in tables made
// once, so that a line of thousands of unmatched marks still takes linear time per nesting level.
class InlineWriter {
public:
    // The writer keeps a view, so the text must outlive it. Each table gives, per position, where
    // its mark next starts, with n for none. For "a*b*" the star table reads 1, 1, 3, 3, 4, 4.
    explicit InlineWriter(QStringView text) : text_(text)
    {
        const qsizetype n = text.size();
        for (auto &table : next_)
            table.assign(std::size_t(n + 2), n);
        // Filling runs from the end because entry i copies entry i + 1 when no mark starts at i.
        for (qsizetype i = n - 1; i >= 0; --i) {
            for (std::size_t kind = 0; kind < marks.size(); ++kind) {
                const QStringView mark = marks[kind];
                next_[kind][std::size_t(i)] = text.sliced(i).startsWith(mark) ? i : next_[kind][std::size_t(i + 1)];
            }
        }
    }

    QString write() { return write(0, text_.size(), 0); }

private:
    // The values index both marks and next_, so the order here must match the order of marks.
    enum Mark : std::size_t { backtick, strongStar, strongUnderscore, strike, star, underscore, closeBracket, closeParen };
    static constexpr std::array<QStringView, 8> marks = {u"`", u"**", u"__", u"~~", u"*", u"_", u"]", u")"};
    // Bounds the recursion between write and span. At this depth marks are written as plain
    // characters.
    static constexpr int maximumDepth = 16;

    // The first occurrence of mark at or after from and before to (to when none).
    qsizetype find(Mark mark, qsizetype from, qsizetype to) const
    {
        // Returning to for none lets callers nest ranges: a mark that exists only beyond the
        // current span counts as not found.
        if (from >= to)
            return to;
        return std::min(next_[mark][std::size_t(from)], to);
    }

    static QString escaped(QStringView text) { return text.toString().toHtmlEscaped(); }

    // Positions before the start or past the end count as no word character, so underscores at the
    // edges of a line can open and close.
    bool wordCharacter(qsizetype at) const
    {
        return at >= 0 && at < text_.size() && text_.at(at).isLetterOrNumber();
    }

    // At each position an escape is tried first, then a span, then the single character. Text from
    // the notes is HTML-escaped on the way out, so tags written in them show literally.
    QString write(qsizetype from, qsizetype to, int depth)
    {
        QString out;
        qsizetype i = from;
        while (i < to) {
            const QChar c = text_.at(i);
            // A backslash before ASCII punctuation drops out and the character loses its meaning,
            // so "1\*2" shows 1*2. Before a letter it stays, as in "C:\new".
            if (c == u'\\' && i + 1 < to && text_.at(i + 1).unicode() < 128 && text_.at(i + 1).isPunct()) {
                out += escaped(text_.sliced(i + 1, 1));
                i += 2;
                continue;
            }
            if (depth < maximumDepth) {
                // span leaves out untouched when it returns i, so falling through to the plain
                // character writes nothing twice.
                if (const qsizetype end = span(i, to, depth, out); end > i) {
                    i = end;
                    continue;
                }
            }
            out += escaped(text_.sliced(i, 1));
            ++i;
        }
        return out;
    }

    // Writes the styled span that starts at i and returns where it ends; i when none starts there.
    qsizetype span(qsizetype i, qsizetype to, int depth, QString &out)
    {
        const QChar c = text_.at(i);
        // Code content is only escaped and never goes through write, so marks inside it stay
        // literal.
        if (c == u'`') {
            const qsizetype close = find(backtick, i + 1, to);
            if (close == to)
                return i;
            out += QStringLiteral("<code>") + escaped(text_.sliced(i + 1, close - i - 1)) + QStringLiteral("</code>");
            return close + 1;
        }
        if (c == u'[') {
            const qsizetype close = find(closeBracket, i + 1, to);
            // The first test covers both a missing bracket (close equals to) and one at the very
            // end, before the next character is read.
            if (close + 1 >= to || text_.at(close + 1) != u'(')
                return i;
            const qsizetype end = find(closeParen, close + 2, to);
            if (end >= to)
                return i;
            const QUrl url(text_.sliced(close + 2, end - close - 2).toString(), QUrl::StrictMode);
            const QString scheme = url.scheme().toLower();
            // Any other scheme, or no host, makes the "[" an ordinary character; the rest of the
            // line is then read on from there.
            if (!url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http"))
                return i;
            out += QStringLiteral("<a href=\"") + escaped(url.toString(QUrl::FullyEncoded)) + QStringLiteral("\">")
                   + write(i + 1, close, depth + 1) + QStringLiteral("</a>");
            return end + 1;
        }
        struct Style {
            Mark mark;
            const char16_t *open;
            const char16_t *close;
        };
        // Two-character marks stand before their one-character forms; otherwise "**a**" would be
        // tried as italics first.
        static constexpr Style styles[] = {{strongStar, u"<b>", u"</b>"},   {strongUnderscore, u"<b>", u"</b>"},
                                           {strike, u"<s>", u"</s>"},        {star, u"<i>", u"</i>"},
                                           {underscore, u"<i>", u"</i>"}};
        for (const Style &style : styles) {
            const QStringView mark = marks[style.mark];
            if (!text_.sliced(i).startsWith(mark))
                continue;
            const bool underscored = mark.front() == u'_';
            // An underscore inside a word opens nothing, so snake_case stays as written. The
            // single underscore would fail on the same preceding character, hence no further style
            // is tried.
            if (underscored && wordCharacter(i - 1))
                return i;
            const qsizetype inner = i + mark.size();
            // Searching from inner + 1 demands at least one character of content, so a line of
            // just "**" stays literal.
            qsizetype close = find(style.mark, inner + 1, to);
            // An underscore followed by a letter or digit does not close. In "_a_b_" the one at 2
            // is skipped because of the b, and the one at 4 closes, giving a_b in italics.
            while (close < to && underscored && wordCharacter(close + mark.size()))
                close = find(style.mark, close + 1, to);
            // A two-character mark may start inside the range and end beyond it; that is no
            // closing mark for this span. Going on lets the one-character style have its turn.
            if (close >= to || close + mark.size() > to)
                continue;
            out += QString::fromUtf16(style.open) + write(inner, close, depth + 1) + QString::fromUtf16(style.close);
            return close + mark.size();
        }
        return i;
    }

    QStringView text_;
    std::array<std::vector<qsizetype>, 8> next_;
};

} // namespace

QString inlineHTML(const QString &markdown)
{
    return InlineWriter(markdown).write();
}

Line lineText(const QString &trimmedLine)
{
    Line line;
    // No space is needed after the marks: "#12" is a heading with the text 12. A line of marks
    // alone gives a heading with empty text.
    if (trimmedLine.startsWith(u'#')) {
        qsizetype marks = 0;
        while (marks < trimmedLine.size() && trimmedLine.at(marks) == u'#')
            ++marks;
        line.kind = Line::Kind::heading;
        line.markdown = trimmedBlanks(QStringView(trimmedLine).sliced(marks));
        line.html = QStringLiteral("<b>") + inlineHTML(line.markdown) + QStringLiteral("</b>");
        return line;
    }
    // Each prefix is two characters long, which is why sliced(2) fits all three. "**bold**" is no
    // bullet, as its second character is not a space.
    if (trimmedLine.startsWith(u"- ") || trimmedLine.startsWith(u"* ") || trimmedLine.startsWith(u"• ")) {
        line.kind = Line::Kind::bullet;
        line.markdown = trimmedLine.sliced(2);
        line.html = QStringLiteral("•  ") + inlineHTML(line.markdown);
        return line;
    }
    line.markdown = trimmedLine;
    line.html = inlineHTML(trimmedLine);
    return line;
}

std::vector<Line> lines(const QString &markdown)
{
    QString text = markdown;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::vector<Line> result;
    // The pieces are views into text, which must stay unchanged during the loop.
    for (const QStringView piece : QStringView(text).split(u'\n')) {
        const QString trimmed = trimmedBlanks(piece);
        if (!trimmed.isEmpty())
            result.push_back(lineText(trimmed));
    }
    return result;
}

} // namespace pondlark::UpdateNotesText
