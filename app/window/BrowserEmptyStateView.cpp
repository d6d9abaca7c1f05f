// The empty-state placeholder's layout and colours.
#include "window/BrowserEmptyStateView.h"

#include "appearance/AppPalette.h"
#include "appearance/TintedIcon.h"

#include "window/PlainLabel.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>
#include <QLabel>
#include <QVBoxLayout>

namespace pondlark {


// Stacks a tinted symbol, a headline and a wrapping explanation in a centred column. Construction
// and setTexts share showTexts, which fills the labels and sizes the explanation; construction and
// palette changes share applyColors, which tints all three. Both helpers use the labels directly,
// so the constructor creates these before calling either.
BrowserEmptyStateView::BrowserEmptyStateView(QString title, QString systemImage, QString description, QWidget *parent)
    : QWidget(parent), title_(std::move(title)), systemImage_(std::move(systemImage)),
      description_(std::move(description))
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(spacing);
    symbol_ = new QLabel(this);
    symbol_->setAlignment(Qt::AlignHCenter);
    symbol_->setFixedHeight(symbolPixels);
    headline_ = PlainLabel::make(headlinePixels, QFont::DemiBold, this);
    explanation_ = PlainLabel::make(explanationPixels, QFont::Normal, this);
    explanation_->setWordWrap(true);
    showTexts();
    stack->addWidget(symbol_, 0, Qt::AlignHCenter);
    stack->addWidget(headline_, 0, Qt::AlignHCenter);
    stack->addWidget(explanation_, 0, Qt::AlignHCenter);
    // Maximum makes the size hint the upper limit, so a surrounding layout does not stretch the
    // placeholder.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    applyColors();
}

void BrowserEmptyStateView::setTexts(QString title, QString description)
{
    // Unchanged texts return early, which spares the labels a new width and layout pass.
    if (title == title_ && description == description_)
        return;
    title_ = std::move(title);
    description_ = std::move(description);
    showTexts();
}

void BrowserEmptyStateView::showTexts()
{
    headline_->setText(title_);
    explanation_->setText(description_);
    // A wrapping label would take the narrowest width its layout allows: it gets the width of its
    // text, up to the maximum, and wraps only beyond that.
    const QFontMetrics metrics(explanation_->font());
    // A sentence measuring 200 pixels gets a width of 202; one of 500 is held to 340 and wraps.
    // The width is fixed, so it has to be set again whenever the description changes.
    explanation_->setFixedWidth(std::min(explanationMaximumWidth, metrics.horizontalAdvance(description_) + 2));
}

void BrowserEmptyStateView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Reacts to a change of the widget's own palette as well as the application's, since the greys
    // are resolved once and not looked up at paint time.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}

void BrowserEmptyStateView::applyColors()
{
    const bool dark = AppPalette::isDark(palette());
    const QColor secondary = SecondaryTextGray().resolve(dark);
    // The tint is part of the pixmap, so a new colour means making the icon again, unlike the
    // labels, which only take a new text colour.
    symbol_->setPixmap(TintedIcon::make(systemImage_, symbolPixels, secondary).pixmap(symbolPixels, symbolPixels));
    PlainLabel::setTextColor(*headline_, PrimaryTextGray().resolve(dark));
    PlainLabel::setTextColor(*explanation_, secondary);
}

} // namespace pondlark
