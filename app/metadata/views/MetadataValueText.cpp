// The field row's value: its clamp, its painting and its mouse selection from one text layout.
#include "metadata/views/MetadataValueText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pondlark {

namespace {

bool clampsShownPartOnly = true;
bool sharesLayoutAcrossWidths = true;
bool reusesUnchangedLines = true;

// The head of the text that decides its first maxLines lines: its own first maxLines lines and
// the first character after them, so that the layout sees that more follow; the whole text when
// it has no more.
qsizetype decidingHeadLength(const QString &text, int maxLines)
{
    qsizetype at = -1;
    for (int line = 0; line < maxLines; ++line) {
        at = text.indexOf(QLatin1Char('\n'), at + 1);
        if (at < 0)
            return text.size();
    }
    return std::min(text.size(), at + 2);
}

// The direction marks and embeddings that elision keeps from the part it cuts off.
bool holdsDirectionControls(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t code = c.unicode();
        return (code >= 0x200E && code <= 0x200F) || (code >= 0x202A && code <= 0x202E) ||
               (code >= 0x2066 && code <= 0x2069);
    });
}

// Characters of about the font's average width that fill lines of a width lines times over,
// and a quarter more; a guess at a head's length, whose measure then decides.
qsizetype charactersFilling(const QFontMetrics &metrics, int width, int lines)
{
    const int average = std::max(1, metrics.averageCharWidth());
    return qsizetype(lines) * width / average * 5 / 4 + 1;
}

// Characters that start or embed right-to-left runs; none lies below the Hebrew block.
bool holdsRightToLeft(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        if (c.unicode() < 0x0590)
            return false;
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirFSI:
            return true;
        default:
            return false;
        }
    });
}

// Whether a character of the text belongs to a script of its own. Characters of no script of
// their own (spaces, digits, punctuation, U+FFFD) take the script of the one before them, and at
// the start the script of the first one that has one, however far on it comes; that script picks
// their font, and so their width.
bool holdsScriptCharacter(QStringView text)
{
    for (qsizetype index = 0; index < text.size(); ++index) {
        char32_t code = text[index].unicode();
        if (text[index].isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[index], text[index + 1]);
            ++index;
        }
        if (QChar::script(code) > QChar::Script_Common)
            return true;
    }
    return false;
}

// A head of the rest twice as wide as the line at least, which elides to the same text as the
// whole rest: elision keeps what fits from the start, and the cut part can change how that is
// shaped only through its direction (a right-to-left character or a direction control anywhere
// may turn the whole line, or the characters before it) or, while the head holds no character of
// a script, through the script it gives them. Otherwise a tail is never shaped. The first head
// tried is as long as the width asks, so that one measure mostly does, and no more of the rest is
// shaped than needed.
QString elisionHead(const QString &rest, const QFontMetrics &metrics, int width)
{
    if (holdsRightToLeft(rest) || holdsDirectionControls(rest))
        return rest;
    for (qsizetype length = std::max<qsizetype>(16, charactersFilling(metrics, width, 2)); length < rest.size();
         length *= 2) {
        const QString head = rest.left(length);
        if (metrics.horizontalAdvance(head) > 2 * width && holdsScriptCharacter(head))
            return head;
    }
    return rest;
}

// The most a first head of a long own line holds; longer heads are tried as the lines ask.
constexpr qsizetype firstHeadLength = 512;

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// What a screen reader reads: the text as shown, like a label's, as static text.
class ValueTextAccessible : public QAccessibleWidget {
public:
    explicit ValueTextAccessible(MetadataValueText *widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<MetadataValueText *>(widget())->shownText();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *valueTextAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(MetadataValueText::staticMetaObject.className()) && object->isWidgetType())
        return new ValueTextAccessible(static_cast<MetadataValueText *>(object));
    return nullptr;
}

} // namespace

// The value laid out at one width. The lines before the last shown one come from the layouts of
// the text's head, one for each of its own lines (or one for all of it, with the switch off or
// where right-to-left runs may cross its own line breaks); a cut last line is a layout of its own,
// of the elided rest, drawn in its place.
struct MetadataValueText::Clamp {
    // A layout of a part of the text, its lines placed from its own top.
    struct Piece {
        std::shared_ptr<const QTextLayout> layout;
        int start = 0;
        qreal top = 0;
        // All of its text laid out, so a layout of a later text with the same own line can use it.
        bool whole = false;
    };
    struct Line {
        std::size_t piece = 0;
        int index = 0;
    };
    QString shown;
    std::vector<Piece> pieces;
    // The lines laid out, in order, up to the one that says more follow.
    std::vector<Line> lines;
    int bodyLines = 0;
    std::unique_ptr<QTextLayout> tail;
    int tailStart = 0;
    qreal tailTop = 0;
    int height = 0;
    // Where the same layout holds, drawn from the left, where a line's width changes nothing
    // else: a text shown whole holds at every width from its widest line (and the room a last
    // glyph may reach past its advance) up to the width it was laid out at, as lines take what
    // fits and what did not fit there fits no narrower width; one whose lines all end at its own
    // breaks holds at every wider width too.
    bool shownWhole = false;
    bool wrapped = false;
    int laidOutWidth = 0;
    qreal reach = 0;
    qreal widest = 0;
    // What its pieces were laid out with, which a later text's must share to use them.
    QFont font;
    bool wraps = false;
    Qt::LayoutDirection direction = Qt::LeftToRight;

    QTextLine lineAt(std::size_t at) const
    {
        return pieces[lines[at].piece].layout->lineAt(lines[at].index);
    }
    qreal lineTop(std::size_t at) const { return pieces[lines[at].piece].top + lineAt(at).y(); }
};

std::shared_ptr<const MetadataValueText::Clamp> MetadataValueText::makeClamp(const QString &text, const QFont &font,
                                                                       int width, int maxLines,
                                                                       Qt::LayoutDirection direction,
                                                                       const Clamp *previous)
{
    auto clamp = std::make_shared<Clamp>();
    const QFontMetrics metrics(font);
    if (width <= 0 || text.isEmpty()) {
        clamp->shown = text;
        clamp->height = metrics.height();
        clamp->shownWhole = text.isEmpty();
        return clamp;
    }
    clamp->font = font;
    clamp->wraps = maxLines > 1;
    clamp->direction = direction;
    clamp->laidOutWidth = width;
    QTextOption option(Qt::AlignLeading);
    option.setTextDirection(direction);
    option.setWrapMode(clamp->wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // The value's own line breaks end lines; the same length keeps the positions of the layout
    // those of the text. The shown lines lie within the first maxLines of the value's own lines,
    // so where more follow, the rest is neither laid out nor shaped.
    const qsizetype deciding = clampsShownPartOnly ? decidingHeadLength(text, maxLines) : text.size();
    // Own lines break on their own; right-to-left runs may reach across the breaks, from anywhere
    // in the value, so the whole of it is looked at (without being shaped).
    const bool byOwnLine = reusesUnchangedLines && !holdsRightToLeft(text);
    const bool reuses = previous && previous->font == font && previous->wraps == clamp->wraps &&
                        previous->direction == direction && previous->laidOutWidth == width;
    const qsizetype headLength =
        std::clamp<qsizetype>(charactersFilling(metrics, width, maxLines + 2), 64, firstHeadLength);
    // A line too wide means the value is cut. Of one shown line, that decides the text; of
    // several, the cut falls at the last shown one, so the lines up to it are still counted.
    const bool wideDecides = !clamp->wraps;
    bool tooWide = false;
    bool wrapped = false;
    qreal top = 0;
    for (qsizetype start = 0; start < deciding;) {
        qsizetype end = byOwnLine ? text.indexOf(QLatin1Char('\n'), start) : -1;
        end = end < 0 || end >= deciding ? deciding : end + 1;
        const qsizetype partLength = end - start;
        // A layout gives the line break at its end an empty line after it, which counts only
        // where the break ends the text; the other own lines go on in the next piece.
        const bool breakEndsPiece = end < deciding;
        // Of a long own line, a head is laid out, four times longer each time, until the lines
        // show that the shown ones are decided: two lines after them begun, or, of a single shown
        // line, one line already too wide. Right-to-left text is laid out whole: its direction runs
        // can reach past any head. The first head holds about the lines it has to decide at this
        // width, as every character of it is shaped.
        qsizetype length = partLength;
        if (clampsShownPartOnly && partLength > headLength &&
            !holdsRightToLeft(QStringView(text).mid(start, partLength)))
            length = headLength;
        const std::size_t linesBefore = clamp->lines.size();
        for (;;) {
            QString laidOut = text.mid(start, length);
            laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
            Clamp::Piece piece;
            piece.start = int(start);
            piece.top = top;
            piece.whole = length == partLength && breakEndsPiece;
            if (reuses && piece.whole) {
                for (const Clamp::Piece &made : previous->pieces)
                    if (made.whole && made.layout->text() == laidOut)
                        piece.layout = made.layout;
            }
            const bool reused = piece.layout != nullptr;
            std::shared_ptr<QTextLayout> layout;
            if (!reused) {
                layout = std::make_shared<QTextLayout>(laidOut, font);
                layout->setTextOption(option);
                // The layout is drawn as it stands, without shaping the text again.
                layout->setCacheEnabled(true);
                piece.layout = layout;
                layout->beginLayout();
            }
            clamp->lines.resize(linesBefore);
            bool pieceTooWide = false;
            bool pieceWrapped = false;
            qreal pieceWidest = 0;
            // One line beyond those shown says the value was cut; the lines after it change
            // nothing. Of a head, one more says that the break before it is decided.
            const int lineLimit = maxLines + (length < partLength ? 2 : 1);
            qreal pieceTop = 0;
            for (int index = 0; !clampsShownPartOnly || int(clamp->lines.size()) < lineLimit; ++index) {
                QTextLine line;
                if (reused) {
                    if (index >= piece.layout->lineCount())
                        break;
                    line = piece.layout->lineAt(index);
                } else {
                    line = layout->createLine();
                    if (!line.isValid())
                        break;
                    line.setLineWidth(width);
                    line.setPosition(QPointF(0, pieceTop));
                }
                if (breakEndsPiece && line.textStart() >= laidOut.size())
                    break;
                pieceTop += line.height();
                clamp->lines.push_back({clamp->pieces.size(), index});
                pieceTooWide = pieceTooWide || line.naturalTextWidth() > width;
                pieceWidest = std::max(pieceWidest, line.naturalTextWidth());
                const int lineEnd = line.textStart() + line.textLength();
                pieceWrapped =
                    pieceWrapped || (lineEnd < laidOut.size() && laidOut[lineEnd - 1] != QChar::LineSeparator);
            }
            if (!reused)
                layout->endLayout();
            // A head of no script's characters takes its script, and so its font, from further on.
            const bool decided =
                length == partLength ||
                (((wideDecides && pieceTooWide) || int(clamp->lines.size()) >= lineLimit) && holdsScriptCharacter(laidOut));
            if (decided) {
                top += pieceTop;
                tooWide = tooWide || pieceTooWide;
                wrapped = wrapped || pieceWrapped;
                clamp->widest = std::max(clamp->widest, pieceWidest);
                // A piece whose lines stopped at the limit holds no more than those.
                piece.whole = piece.whole && int(clamp->lines.size()) < lineLimit;
                clamp->pieces.push_back(std::move(piece));
                break;
            }
            length = std::min(partLength, length * 4);
        }
        if (clampsShownPartOnly && ((wideDecides && tooWide) || int(clamp->lines.size()) > maxLines))
            break;
        start = end;
    }
    const int lineCount = int(clamp->lines.size());
    if (lineCount <= maxLines && !tooWide) {
        clamp->shown = text;
        clamp->bodyLines = lineCount;
        clamp->height = int(std::ceil(top));
        clamp->shownWhole = direction == Qt::LeftToRight;
        clamp->wrapped = wrapped;
        clamp->reach = clamp->widest + std::max<qreal>(0, -QFontMetricsF(font).minRightBearing()) + 1;
        return clamp;
    }
    const int lastLine = std::min(maxLines, lineCount) - 1;
    const std::size_t last = std::size_t(lastLine);
    const int lastStart = clamp->pieces[clamp->lines[last].piece].start + clamp->lineAt(last).textStart();
    QString rest = text.mid(lastStart);
    if (clampsShownPartOnly)
        rest = elisionHead(rest, metrics, width);
    rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
    // A rest that fits was still cut, at a line break: the ellipsis says so.
    if (elided == rest)
        elided = metrics.elidedText(rest + QChar(0x2026), Qt::ElideRight, width);
    clamp->shown = text.left(lastStart) + elided;
    clamp->bodyLines = lastLine;
    clamp->tailStart = lastStart;
    clamp->tailTop = clamp->lineTop(last);
    clamp->tail = std::make_unique<QTextLayout>(elided, font);
    option.setWrapMode(QTextOption::NoWrap);
    clamp->tail->setTextOption(option);
    clamp->tail->setCacheEnabled(true);
    clamp->tail->beginLayout();
    QTextLine line = clamp->tail->createLine();
    qreal bottom = clamp->tailTop + metrics.height();
    if (line.isValid()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, clamp->tailTop));
        bottom = clamp->tailTop + line.height();
    }
    clamp->tail->endLayout();
    clamp->height = int(std::ceil(bottom));
    return clamp;
}

MetadataValueText::MetadataValueText(QWidget *parent) : QWidget(parent)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(valueTextAccessible), true);
    Q_UNUSED(accessibleInstalled);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // The row's width decides the lines, not the value's length.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(1);
}

MetadataValueText::~MetadataValueText() = default;

void MetadataValueText::setText(const QString &text, int maxLines)
{
    if (text == text_ && maxLines == maxLines_)
        return;
    std::shared_ptr<const Clamp> old;
    for (const auto &[at, clamp] : clamps_)
        if (at == width())
            old = clamp;
    text_ = text;
    maxLines_ = maxLines;
    anchor_ = cursor_ = 0;
    selecting_ = false;
    dropLayouts();
    // A shown value keeps its width, so the new layout is made at it now, from the old one's own
    // lines where they stay, and the row asks for a new layout pass only when the height changed.
    if (isVisible() && clampAt(width(), old.get()).height == (old ? old->height : -1)) {
        update();
        return;
    }
    updateGeometry();
    update();
}

QString MetadataValueText::shownText() const
{
    return clampAt(width()).shown;
}

QString MetadataValueText::selectedText() const
{
    const QString shown = shownText();
    const int start = std::clamp(std::min(anchor_, cursor_), 0, int(shown.size()));
    const int end = std::clamp(std::max(anchor_, cursor_), 0, int(shown.size()));
    return shown.mid(start, end - start);
}

void MetadataValueText::selectAll()
{
    anchor_ = 0;
    cursor_ = int(shownText().size());
    update();
}

QMenu *MetadataValueText::makeContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QAction *copy = menu->addAction(tr("&Copy"), this, [this] { copySelection(QClipboard::Clipboard); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(!selectedText().isEmpty());
    QAction *all = menu->addAction(tr("Select All"), this, [this] { selectAll(); });
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!text_.isEmpty());
    return menu;
}

QString MetadataValueText::clampedText(const QString &text, const QFont &font, int width, int maxLines)
{
    if (width <= 0 || text.isEmpty())
        return text;
    return makeClamp(text, font, width, maxLines, Qt::LeftToRight)->shown;
}

void MetadataValueText::setClampsShownPartOnly(bool on)
{
    clampsShownPartOnly = on;
}

void MetadataValueText::setSharesLayoutAcrossWidths(bool on)
{
    sharesLayoutAcrossWidths = on;
}

void MetadataValueText::setReusesUnchangedLines(bool on)
{
    reusesUnchangedLines = on;
}

QSize MetadataValueText::sizeHint() const
{
    return {fontMetrics().averageCharWidth() * 8, heightForWidth(width())};
}

int MetadataValueText::heightForWidth(int width) const
{
    return clampAt(width).height;
}

const MetadataValueText::Clamp &MetadataValueText::clampAt(int width, const Clamp *previous) const
{
    for (const auto &[at, clamp] : clamps_)
        if (at == width)
            return *clamp;
    // The layout asks about the widths with and without a scroll bar; a text that fits both is
    // laid out for one of them only.
    std::shared_ptr<const Clamp> found;
    for (const auto &[at, clamp] : clamps_)
        if (sharesLayoutAcrossWidths && clamp->shownWhole && clamp->reach <= width && (!clamp->wrapped || width <= clamp->laidOutWidth))
            found = clamp;
    if (!found)
        found = makeClamp(text_, font(), width, maxLines_, layoutDirection(), previous);
    if (clamps_.size() == keptWidths)
        clamps_.erase(clamps_.begin());
    clamps_.emplace_back(width, std::move(found));
    return *clamps_.back().second;
}

void MetadataValueText::dropLayouts()
{
    clamps_.clear();
}

int MetadataValueText::positionAt(QPointF point) const
{
    const Clamp &clamp = clampAt(width());
    if (clamp.tail && (clamp.bodyLines == 0 || point.y() >= clamp.tailTop))
        return clamp.tailStart + clamp.tail->lineAt(0).xToCursor(point.x());
    if (clamp.bodyLines == 0)
        return 0;
    std::size_t index = 0;
    while (int(index) + 1 < clamp.bodyLines &&
           point.y() >= clamp.lineTop(index) + clamp.lineAt(index).height())
        ++index;
    const int start = clamp.pieces[clamp.lines[index].piece].start;
    return std::min(start + clamp.lineAt(index).xToCursor(point.x()), int(clamp.shown.size()));
}

void MetadataValueText::copySelection(QClipboard::Mode mode) const
{
    const QString selected = selectedText();
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected, mode);
}

bool MetadataValueText::event(QEvent *event)
{
    // A window's Copy and Select All shortcuts give way to the selected value, as a label does.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->matches(QKeySequence::Copy) && !selectedText().isEmpty()) ||
            (key->matches(QKeySequence::SelectAll) && !text_.isEmpty())) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void MetadataValueText::paintEvent(QPaintEvent *)
{
    const Clamp &clamp = clampAt(width());
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const int start = std::min(anchor_, cursor_);
    const int end = std::max(anchor_, cursor_);
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    const auto selection = [&](int from, int to) {
        QList<QTextLayout::FormatRange> ranges;
        const int first = std::max(start, from);
        const int last = std::min(end, to);
        if (first < last)
            ranges.append({first - from, last - first, selected});
        return ranges;
    };
    if (clamp.bodyLines > 0) {
        // The lines of the head from the cut one on lie under the tail and are left out.
        const QRectF above(0, 0, width(), clamp.tailTop - 0.5);
        if (clamp.tail) {
            painter.save();
            painter.setClipRect(above);
        }
        const int end = clamp.tail ? clamp.tailStart : int(clamp.shown.size());
        for (const Clamp::Piece &piece : clamp.pieces) {
            if (clamp.tail && piece.top >= clamp.tailTop)
                break;
            const int pieceEnd = std::min(end, piece.start + int(piece.layout->text().size()));
            const QPointF at(0, piece.top);
            if (clamp.tail)
                piece.layout->draw(&painter, at, selection(piece.start, pieceEnd), above);
            else
                piece.layout->draw(&painter, at, selection(piece.start, pieceEnd));
        }
        if (clamp.tail)
            painter.restore();
    }
    if (clamp.tail)
        clamp.tail->draw(&painter, QPointF(0, 0), selection(clamp.tailStart, int(clamp.shown.size())));
}

void MetadataValueText::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        dropLayouts();
        updateGeometry();
        update();
    }
}

void MetadataValueText::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int at = positionAt(event->position());
    // A press on the selection may start dragging it out, as from any text.
    if (at >= std::min(anchor_, cursor_) && at < std::max(anchor_, cursor_)) {
        dragStart_ = event->position();
        return;
    }
    anchor_ = cursor_ = at;
    selecting_ = true;
    update();
}

void MetadataValueText::mouseMoveEvent(QMouseEvent *event)
{
    if (dragStart_ && (event->buttons() & Qt::LeftButton)) {
        if ((event->position() - *dragStart_).manhattanLength() < QApplication::startDragDistance())
            return;
        dragStart_.reset();
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setText(selectedText());
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
        drag->deleteLater();
        return;
    }
    if (!selecting_ || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const int at = positionAt(event->position());
    if (at != cursor_) {
        cursor_ = at;
        update();
    }
}

void MetadataValueText::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && dragStart_) {
        // A click on the selection that never became a drag places the cursor there.
        anchor_ = cursor_ = positionAt(*dragStart_);
        dragStart_.reset();
        update();
        return;
    }
    if (event->button() != Qt::LeftButton || !selecting_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    selecting_ = false;
    if (QGuiApplication::clipboard()->supportsSelection())
        copySelection(QClipboard::Selection);
}

void MetadataValueText::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const QString shown = shownText();
    int start = std::clamp(positionAt(event->position()), 0, int(shown.size()));
    int end = start;
    while (start > 0 && isWordCharacter(shown[start - 1]))
        --start;
    while (end < shown.size() && isWordCharacter(shown[end]))
        ++end;
    anchor_ = start;
    cursor_ = end;
    selecting_ = false;
    update();
    if (QGuiApplication::clipboard()->supportsSelection())
        copySelection(QClipboard::Selection);
}

void MetadataValueText::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection(QClipboard::Clipboard);
        event->accept();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void MetadataValueText::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace pondlark
