// The rating and label controls.
#include "metadata/views/MetadataRatingAndLabels.h"

#include "appearance/AppPalette.h"
#include "appearance/views/RegionColors.h"
#include "metadata/MetadataPanelRules.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace pondlark {

using namespace MetadataPanelParts;
namespace Rules = MetadataPanelRules;

namespace {

constexpr int symbolSide = 13;
// Shared by all instances. Turning it off stops later width updates but does not release widths
// that are already fixed.
bool holdsSymbolWidths = true;

// Draws a dot of 8 logical pixels at the screen's density: at a ratio of 2 the pixmap has 16 by 16
// pixels, while the painter still works in 8 by 8. The transparent fill is needed because a new
// pixmap's content is undefined.
QIcon swatch(ColorLabel label)
{
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap pixmap(QSize(8, 8) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppPalette::labelSwatch(label));
    painter.drawEllipse(QRectF(0, 0, 8, 8));
    return QIcon(pixmap);
}

// Makes a button without an icon; applySymbols supplies that and holdSymbolWidths the width. As
// the button has no text, the help string also serves as its accessible name.
QToolButton *symbolButton(const QString &name, const QString &help, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolTip(help);
    button->setAccessibleName(help);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(20);
    return button;
}

} // namespace

// Builds the controls and wires them to the callbacks. No handler here stores the user's choice:
// it goes out, and the item handed to refresh brings it back. applySymbols comes last because it
// dereferences the clear button and all five stars.
MetadataRatingAndLabels::MetadataRatingAndLabels(const MetadataPanelCallbacks &callbacks, QWidget *parent)
    : MetadataSectionBody(callbacks, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *rating = new QWidget(this);
    QVBoxLayout *ratingColumn = insetColumn(rating, 4);
    ratingColumn->addWidget(caption(tr("RATING"), 11, QFont::Normal, ColorRole::secondary, rating));
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(4);
    clear_ = symbolButton(QStringLiteral("metadata.rating.clear"), tr("Clear Rating"), rating);
    // The callback is tested at the click, not when connecting, so it may be empty. Clearing is
    // sent as a rating of 0.
    connect(clear_, &QToolButton::clicked, this, [this] {
        if (callbacks_.onRatingChange)
            callbacks_.onRatingChange(0);
    });
    buttons->addWidget(clear_);
    for (int star = 1; star <= 5; ++star) {
        QToolButton *button =
            symbolButton(QStringLiteral("metadata.rating.star%1").arg(star), Rules::starHelp(star), rating);
        // The star number is captured by value, as the loop variable is gone by the time of a
        // click. Star 5 sends 5 and sits at index 4 of stars_.
        connect(button, &QToolButton::clicked, this, [this, star] {
            if (callbacks_.onRatingChange)
                callbacks_.onRatingChange(star);
        });
        stars_[std::size_t(star - 1)] = button;
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    ratingColumn->addLayout(buttons);
    column->addWidget(rating);

    auto *label = new QWidget(this);
    QVBoxLayout *labelColumn = insetColumn(label, 6);
    labelColumn->addWidget(caption(tr("LABEL"), 11, QFont::Normal, ColorRole::secondary, label));
    menu_ = new QComboBox(label);
    menu_->setObjectName(QStringLiteral("metadata.label.menu"));
    menu_->setAccessibleName(tr("Label"));
    // The menu's width hint does not follow its longest entry, so a long custom label text cannot
    // widen the panel.
    menu_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated comes from the user's choice alone, never from a refresh.
    connect(menu_, &QComboBox::activated, this, &MetadataRatingAndLabels::chooseTag);
    labelColumn->addWidget(menu_);
    text_ = new QLineEdit(label);
    text_->setObjectName(QStringLiteral("metadata.label.text"));
    text_->setPlaceholderText(tr("Label text"));
    text_->setAccessibleName(tr("Label text"));
    text_->setFont(systemFont(12));
    text_->installEventFilter(this);
    // textEdited is emitted for the user's typing but not for setText, so the text that refresh or
    // the focus filter puts in never returns as a change.
    connect(text_, &QLineEdit::textEdited, this, [this](const QString &text) {
        const Rules::LabelChange change = Rules::applyLabelText(text);
        if (callbacks_.onLabelChange)
            callbacks_.onLabelChange(change.label, change.text);
    });
    labelColumn->addWidget(text_);
    column->addWidget(label);
    applySymbols();
}

void MetadataRatingAndLabels::refresh(const MetadataPanelInputs &inputs, const BrowserItem &item)
{
    // rating_ starts at 0 and the constructor has drawn the symbols for it, so a first item
    // without stars needs no new icons.
    if (rating_ != item.rating) {
        rating_ = item.rating;
        applySymbols();
    }
    // customNames_ starts without a value, which differs even from an empty list. The first
    // refresh therefore fills the menu although the catalog may have no custom names.
    const QStringList customNames = Rules::customLabelNames(inputs.labelNames);
    if (customNames != customNames_)
        rebuildMenu(customNames);
    // Stored before the lines below, which compare against it; chooseTag and the focus filter read
    // it later as well.
    labelText_ = item.labelText;
    const QString tag = Rules::labelSelectionTag(item.colorLabel, labelText_);
    int index = menu_->findData(tag);
    // A custom text the catalog's list does not hold yet is still a custom label.
    if (index < 0)
        index = menu_->findData(Rules::customEntryTag);
    // Must follow any rebuild, as refilling the menu makes its first entry current. Setting the
    // index here does not emit activated, so no callback runs.
    if (menu_->currentIndex() != index)
        menu_->setCurrentIndex(index);
    // The field being typed in keeps the user's text (a space at its end, a colour's name in
    // another case); the stored form comes back when the focus leaves it.
    if (!text_->hasFocus() && text_->text() != storedLabelText()) {
        text_->setText(storedLabelText());
        // A text longer than the field shows its start, as it reads.
        text_->setCursorPosition(0);
    }
}

// An item without a label text and one with an empty text both show an empty field.
QString MetadataRatingAndLabels::storedLabelText() const
{
    return labelText_.value_or(QString());
}

// Each entry carries its tag as item data, and refresh and chooseTag work with the tag alone,
// never with the translated title. clear() loses the current entry, so the caller has to select
// one afterwards.
void MetadataRatingAndLabels::rebuildMenu(const QStringList &customNames)
{
    customNames_ = customNames;
    menu_->clear();
    menu_->addItem(tr("None"), Rules::noneTag);
    for (const ColorLabel label : allColorLabels)
        menu_->addItem(swatch(label), displayName(label), Rules::colorTag(label));
    for (const QString &name : customNames)
        menu_->addItem(name, Rules::customTag(name));
    menu_->addItem(tr("Custom"), Rules::customEntryTag);
}

// Turns the chosen entry's tag and the present label text into a change. No change means no
// callback. labelText_ itself is left alone until the next refresh.
void MetadataRatingAndLabels::chooseTag(int index)
{
    const std::optional<Rules::LabelChange> change =
        Rules::applyLabelSelection(menu_->itemData(index).toString(), labelText_);
    if (change && callbacks_.onLabelChange)
        callbacks_.onLabelChange(change->label, change->text);
}

void MetadataRatingAndLabels::setHoldsSymbolWidths(bool on)
{
    holdsSymbolWidths = on;
}

// Icons first, widths second: the size hints have to be asked with the new symbols in place.
void MetadataRatingAndLabels::applySymbols()
{
    setSymbol(*clear_, QStringLiteral("xmark.circle"), symbolSide, ColorRole::secondary);
    for (int star = 1; star <= 5; ++star)
        setSymbol(*stars_[std::size_t(star - 1)], Rules::starSymbol(star, rating_), symbolSide, ColorRole::primary);
    holdSymbolWidths();
}

void MetadataRatingAndLabels::holdSymbolWidths()
{
    if (!holdsSymbolWidths)
        return;
    // A new icon asks the layouts above a button for a new pass unless the button's size is
    // fixed, and that pass measures every row of the panel again; the width is the one the
    // button asks for, which the row gives it anyway.
    clear_->setFixedWidth(clear_->sizeHint().width());
    for (QToolButton *star : stars_)
        star->setFixedWidth(star->sizeHint().width());
}

// Makes up for the text that refresh leaves alone during typing. With "Trip " in the field and
// "Trip" stored, the space stays until the focus leaves. The event is passed on, so the line edit
// still handles its own loss of focus.
bool MetadataRatingAndLabels::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == text_ && event->type() == QEvent::FocusOut && text_->text() != storedLabelText())
        text_->setText(storedLabelText());
    return MetadataSectionBody::eventFilter(watched, event);
}

void MetadataRatingAndLabels::changeEvent(QEvent *event)
{
    MetadataSectionBody::changeEvent(event);
    // The symbols are drawn in colours of the palette and must be made again with it. A new style
    // or font alters only the size hints; without a new measure the buttons would keep the widths
    // fixed for the old one.
    if (isPaletteChange(*event))
        applySymbols();
    else if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        holdSymbolWidths();
}

} // namespace pondlark
