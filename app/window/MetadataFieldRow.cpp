// The field row: its label, its cut value and its copy button.
#include "window/MetadataFieldRow.h"

#include "window/MetadataPanelParts.h"
#include "window/RegionColors.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace pondlark {

using namespace MetadataPanelParts;

namespace {

const QString placeholder = QStringLiteral("-");
bool clampsShownPartOnly = true;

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

// A head of the rest twice as wide as the line at least, which elides to the same text as the
// whole rest: elision keeps what fits from the start and, of the cut part, only direction
// controls, so a tail without them is never shaped.
QString elisionHead(const QString &rest, const QFontMetrics &metrics, int width)
{
    for (qsizetype length = 64; length < rest.size(); length *= 2) {
        const QString head = rest.left(length);
        if (metrics.horizontalAdvance(head) > 2 * width)
            return holdsDirectionControls(QStringView(rest).mid(length)) ? rest : head;
    }
    return rest;
}

} // namespace

MetadataFieldRow::MetadataFieldRow(QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *column = insetColumn(this, 4);
    label_ = caption(QString(), 11, QFont::Normal, ColorRole::secondary, this);
    column->addWidget(label_);

    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    valueLabel_ = new QLabel(this);
    valueLabel_->setObjectName(QString::fromLatin1(valueName));
    valueLabel_->setTextFormat(Qt::PlainText);
    valueLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    valueLabel_->setFont(monospacedFont(12));
    valueLabel_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // The row's width decides the lines, not the value's length.
    valueLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    valueLabel_->setMinimumWidth(1);
    line->addWidget(valueLabel_, 1);

    copy_ = new QToolButton(this);
    copy_->setObjectName(QString::fromLatin1(copyName));
    copy_->setAutoRaise(true);
    copy_->setFocusPolicy(Qt::NoFocus);
    copy_->setCursor(Qt::PointingHandCursor);
    setSymbol(*copy_, QStringLiteral("doc.on.doc"), 11, ColorRole::secondary);
    copy_->hide();
    connect(copy_, &QToolButton::clicked, this, [this] {
        // setText replaces everything the clipboard held with the one plain text.
        QGuiApplication::clipboard()->setText(value_);
    });
    line->addWidget(copy_, 0, Qt::AlignTop);
    column->addLayout(line);
}

void MetadataFieldRow::setContent(const QString &label, const QString &value, bool fourLines, bool copyable,
                                  std::optional<QColor> valueColor)
{
    if (label != labelText_) {
        labelText_ = label;
        label_->setText(label.toUpper());
        copy_->setToolTip(tr("Copy %1").arg(label));
    }
    const int maxLines = fourLines ? 4 : 1;
    if (value != value_ || maxLines != maxLines_) {
        value_ = value;
        maxLines_ = maxLines;
        valueLabel_->setWordWrap(fourLines);
        valueLabel_->setAccessibleDescription(value);
        clampValue();
    }
    copy_->setVisible(copyable && value != placeholder);
    if (!valueColorSet_ || valueColor != valueColor_) {
        valueColorSet_ = true;
        valueColor_ = valueColor;
        applyValueColor();
    }
}

QString MetadataFieldRow::shownValue() const
{
    return valueLabel_->text();
}

QString MetadataFieldRow::clampedText(const QString &text, const QFont &font, int width, int maxLines)
{
    if (width <= 0 || text.isEmpty())
        return text;
    // The value's own line breaks end lines as the label draws them; the same length keeps the
    // positions of the layout those of the text. The shown lines lie within the first maxLines of
    // the value's own lines, so where more follow, the rest is neither laid out nor shaped.
    QString laidOut = clampsShownPartOnly ? text.left(decidingHeadLength(text, maxLines)) : text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option(Qt::AlignLeading);
    option.setWrapMode(maxLines > 1 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    std::vector<int> lineStarts;
    bool tooWide = false;
    layout.beginLayout();
    // One line beyond those shown says the value was cut; the lines after it change nothing.
    for (QTextLine line = layout.createLine();
         line.isValid() && (!clampsShownPartOnly || int(lineStarts.size()) <= maxLines);
         line = layout.createLine()) {
        line.setLineWidth(width);
        lineStarts.push_back(line.textStart());
        tooWide = tooWide || line.naturalTextWidth() > width;
    }
    layout.endLayout();
    if (int(lineStarts.size()) <= maxLines && !tooWide)
        return text;
    const int lastStart = lineStarts[std::size_t(std::min<int>(maxLines, int(lineStarts.size())) - 1)];
    const QFontMetrics metrics(font);
    QString rest = text.mid(lastStart);
    if (clampsShownPartOnly)
        rest = elisionHead(rest, metrics, width);
    rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString last = metrics.elidedText(rest, Qt::ElideRight, width);
    // A rest that fits was still cut, at a line break: the ellipsis says so.
    if (last == rest)
        last = metrics.elidedText(rest + QChar(0x2026), Qt::ElideRight, width);
    return text.left(lastStart) + last;
}

void MetadataFieldRow::setClampsShownPartOnly(bool on)
{
    clampsShownPartOnly = on;
}

void MetadataFieldRow::clampValue()
{
    const QString shown = clampedText(value_, valueLabel_->font(), valueLabel_->width(), maxLines_);
    if (shown != valueLabel_->text())
        valueLabel_->setText(shown);
}

void MetadataFieldRow::applyValueColor()
{
    if (valueColor_) {
        valueLabel_->setProperty("pondlarkColorRole", QVariant());
        QPalette palette = valueLabel_->palette();
        palette.setColor(QPalette::WindowText, *valueColor_);
        valueLabel_->setPalette(palette);
    } else {
        setColorRole(*valueLabel_, ColorRole::primary);
    }
}

void MetadataFieldRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    clampValue();
}

void MetadataFieldRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (isPaletteChange(*event)) {
        setSymbol(*copy_, QStringLiteral("doc.on.doc"), 11, ColorRole::secondary);
        applyValueColor();
    }
}

} // namespace pondlark
