// Breaking by Qt's own text layout, which knows where words end in every script.
#include "appearance/WrappedLines.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>

namespace pondlark {

WrappedLines WrappedLines::of(const QString &text, const QFont &font, qreal width, int maximumLines)
{
    const QFontMetricsF metrics(font);
    WrappedLines wrapped;
    // No room at all, as before a first layout: one line, showing nothing.
    if (width <= 0 && !text.isEmpty())
        return {{QString()}, 0, false};
    if (metrics.horizontalAdvance(text) <= width) {
        wrapped.lines = {text};
        return wrapped;
    }
    wrapped.lines.clear();
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int count = 0; count < std::max(maximumLines, 1); ++count) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        wrapped.lastStart = line.textStart();
        wrapped.lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (wrapped.lines.isEmpty())
        wrapped.lines = {QString()};
    const QString rest = text.mid(wrapped.lastStart);
    const QString last = rest.trimmed();
    if (metrics.horizontalAdvance(last) <= width) {
        wrapped.lines.back() = last;
        return wrapped;
    }
    // Eliding measures as drawing does, and may find that the rest fits after all.
    const QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
    wrapped.whole = elided == rest;
    wrapped.lines.back() = wrapped.whole ? last : elided;
    return wrapped;
}

} // namespace pondlark
