// The field row: its label, its cut value and its copy button.
#include "metadata/views/MetadataFieldRow.h"

#include "appearance/views/RegionColors.h"
#include "metadata/views/MetadataPanelParts.h"
#include "metadata/views/MetadataValueText.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace pondlark {

using namespace MetadataPanelParts;

namespace {

const QString placeholder = QStringLiteral("-");
bool drawsValueItself = true;

} // namespace

MetadataFieldRow::MetadataFieldRow(QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *column = insetColumn(this, 4);
    label_ = caption(QString(), 11, QFont::Normal, ColorRole::secondary, this);
    // A claim's title names its field and basis and may be wider than the pane: the row's width
    // decides, and the title is cut with an ellipsis (whole in its tooltip). A cut costs one
    // measure at a new width, where wrapping would lay the title out again for every width asked.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label_->setMinimumWidth(1);
    column->addWidget(label_);

    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    QWidget *value = nullptr;
    if (drawsValueItself) {
        valueText_ = new MetadataValueText(this);
        value = valueText_;
    } else {
        valueLabel_ = new QLabel(this);
        valueLabel_->setTextFormat(Qt::PlainText);
        valueLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        valueLabel_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        // The row's width decides the lines, not the value's length.
        valueLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        valueLabel_->setMinimumWidth(1);
        value = valueLabel_;
    }
    value->setObjectName(QString::fromLatin1(valueName));
    value->setFont(monospacedFont(12));
    line->addWidget(value, 1);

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
        caption_ = label.toUpper();
        captionWidth_ = label_->fontMetrics().horizontalAdvance(caption_);
        elideLabel();
        copy_->setToolTip(tr("Copy %1").arg(label));
    }
    const int maxLines = fourLines ? 4 : 1;
    if (value != value_ || maxLines != maxLines_) {
        value_ = value;
        maxLines_ = maxLines;
        if (valueText_) {
            valueText_->setAccessibleDescription(value);
            valueText_->setText(value, maxLines);
        } else {
            valueLabel_->setWordWrap(fourLines);
            valueLabel_->setAccessibleDescription(value);
            clampValue();
        }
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
    return valueText_ ? valueText_->shownText() : valueLabel_->text();
}

QString MetadataFieldRow::clampedText(const QString &text, const QFont &font, int width, int maxLines)
{
    return MetadataValueText::clampedText(text, font, width, maxLines);
}

void MetadataFieldRow::setClampsShownPartOnly(bool on)
{
    MetadataValueText::setClampsShownPartOnly(on);
}

void MetadataFieldRow::setDrawsValueItself(bool on)
{
    drawsValueItself = on;
}

void MetadataFieldRow::clampValue()
{
    if (!valueLabel_)
        return;
    const QString shown = clampedText(value_, valueLabel_->font(), valueLabel_->width(), maxLines_);
    if (shown != valueLabel_->text())
        valueLabel_->setText(shown);
}

void MetadataFieldRow::elideLabel()
{
    // Before the row is laid out its label has no width of its own to cut to; a title that fits,
    // as nearly all do, is measured once, not at every width.
    const bool fits = !isVisible() || captionWidth_ <= label_->width();
    const QString shown =
        fits ? caption_ : label_->fontMetrics().elidedText(caption_, Qt::ElideRight, label_->width());
    if (shown != label_->text()) {
        label_->setText(shown);
        label_->setToolTip(fits ? QString() : labelText_);
    }
}

void MetadataFieldRow::applyValueColor()
{
    QWidget &value = valueText_ ? static_cast<QWidget &>(*valueText_) : *valueLabel_;
    if (valueColor_) {
        value.setProperty("pondlarkColorRole", QVariant());
        QPalette palette = value.palette();
        palette.setColor(QPalette::WindowText, *valueColor_);
        value.setPalette(palette);
    } else {
        setColorRole(value, ColorRole::primary);
    }
}

void MetadataFieldRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elideLabel();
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
