// Drawing the section header and saying its state.
#include "metadata/views/MetadataSectionHeader.h"

#include "appearance/TintedIcon.h"
#include "appearance/views/RegionColors.h"
#include "metadata/MetadataPanelRules.h"
#include "metadata/views/MetadataPanelParts.h"

#include <QEvent>
#include <QPainter>

namespace pondlark {

using namespace MetadataPanelParts;

namespace {

constexpr int inset = 16;
constexpr int chevronFrame = 12;
// The symbol is centred in its frame with (12 - 10) / 2 = 1 pixel on each side. The title begins
// at 16 + 12 + 6 = 34.
constexpr int chevronSide = 10;
constexpr int gap = 6;

// Used for both measuring and painting, so the size hint fits the drawn title whatever font the
// widget has.
QFont titleFont()
{
    return systemFont(11, QFont::DemiBold);
}

} // namespace

MetadataSectionHeader::MetadataSectionHeader(MetadataPanelSection section, QWidget *parent)
    : MetadataSectionHeader(MetadataPanelRules::sectionTitle(section),
                            MetadataPanelRules::sectionKey(section), Insets{}, parent)
{
    section_ = section;
}

MetadataSectionHeader::MetadataSectionHeader(const QString &title, const QString &key, Insets insets,
                                             QWidget *parent)
    : QAbstractButton(parent), title_(title), insets_(insets)
{
    setObjectName(key);
    setAccessibleName(title_);
    // The header takes focus by the Tab key but not by a click, so clicking it does not draw the
    // focus frame.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyState();
}

// The constructor has already applied the unfolded state, so setExpanded(true) on a new header
// does nothing.
void MetadataSectionHeader::setExpanded(bool expanded)
{
    if (expanded == expanded_ && stateApplied_)
        return;
    expanded_ = expanded;
    applyState();
}

void MetadataSectionHeader::applyState()
{
    stateApplied_ = true;
    setAccessibleDescription(expanded_ ? tr("expanded") : tr("collapsed"));
    setToolTip(expanded_ ? tr("Collapse %1").arg(title_) : tr("Expand %1").arg(title_));
    // The space below the title depends on the state, so the layout must ask for the size again; a
    // repaint alone would keep the old height.
    updateGeometry();
    update();
}

// With the default insets and a line of 14 pixels, the height is 14 + 14 + 4 = 32 unfolded and 34
// folded. The title is measured in capitals because it is painted so.
QSize MetadataSectionHeader::sizeHint() const
{
    const int line = std::max(QFontMetrics(titleFont()).height(), chevronFrame);
    return {inset * 2 + chevronFrame + gap + QFontMetrics(titleFont()).horizontalAdvance(title_.toUpper()),
            insets_.top + line + (expanded_ ? insets_.bottomExpanded : insets_.bottomFolded)};
}

void MetadataSectionHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor ink = color(ColorRole::secondary);
    // Must be computed as in sizeHint, or the row would no longer fit the height asked for.
    const int line = std::max(QFontMetrics(titleFont()).height(), chevronFrame);
    const QRect row(inset, insets_.top, width() - 2 * inset, line);
    const QString symbol = expanded_ ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
    const QIcon chevron = TintedIcon::make(symbol, chevronSide, ink);
    const QRect chevronRect(row.left() + (chevronFrame - chevronSide) / 2, row.top() + (line - chevronSide) / 2,
                            chevronSide, chevronSide);
    chevron.paint(&painter, chevronRect);
    painter.setFont(titleFont());
    painter.setPen(ink);
    const QRect text(row.left() + chevronFrame + gap, row.top(), row.width() - chevronFrame - gap, line);
    painter.drawText(text, Qt::AlignLeading | Qt::AlignVCenter, title_.toUpper());
    if (hasFocus()) {
        QPen focus(palette().color(QPalette::Highlight));
        painter.setPen(focus);
        // The frame keeps half the inset at the sides and half the top space. The last -1 keeps
        // its lower edge inside the widget, as drawRect reaches one pixel past the rectangle's
        // height.
        painter.drawRect(rect().adjusted(inset / 2, insets_.top / 2, -inset / 2, -1));
    }
}

void MetadataSectionHeader::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // Colour and chevron are fetched anew on each paint, so a repaint is enough.
    if (isPaletteChange(*event))
        update();
}

} // namespace pondlark
