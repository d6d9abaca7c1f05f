// A text broken where its words end onto at most a number of lines of one width, as the window
// shows a name or a sentence that one line cannot hold: a word longer than a line is broken where
// the line ends, and only what the last line cannot hold is cut, at its end.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace pondlark {

struct WrappedLines {
    // Each line as drawn, white space at its ends left off; never empty.
    QStringList lines{QString()};
    // Where the last line begins in the text.
    qsizetype lastStart = 0;
    // The lines hold the whole text; else the last is cut at its end with "…".
    bool whole = true;

    static WrappedLines of(const QString &text, const QFont &font, qreal width, int maximumLines);

    // What the lines show, as one text: the text itself when they hold it whole.
    QString shown(const QString &text) const { return whole ? text : text.left(lastStart) + lines.back(); }

    friend bool operator==(const WrappedLines &, const WrappedLines &) = default;
};

} // namespace pondlark
