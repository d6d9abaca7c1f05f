// The shared fonts, colours and symbols of the metadata panel.
#include "metadata/views/MetadataPanelParts.h"

#include "appearance/AppPalette.h"
#include "appearance/TintedIcon.h"
#include "window/PlainLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QVBoxLayout>

namespace pondlark::MetadataPanelParts {

namespace {

// Supplies the panel's fonts, text colours, captions and tinted symbols. A widget's colour role is
// stored on it as a property, so applyColorRoles can later go through a whole tree and resolve
// each role against the current application palette. Symbols are not part of that walk: a button
// gets a new tint when setSymbol is called again.
const char *const roleProperty = "pondlarkColorRole";
const char *const symbolProperty = "pondlarkSymbol";

void applyRole(QWidget &widget)
{
    const QVariant role = widget.property(roleProperty);
    // A widget that was never given a role keeps its palette.
    if (!role.isValid())
        return;
    const QColor text = color(ColorRole(role.toInt()));
    QPalette palette = widget.palette();
    // Labels, buttons and text fields draw their text with different palette entries, so one role
    // sets all three.
    for (const QPalette::ColorRole part : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(part, text);
    // Setting a palette sends change events to the widget and its children, which an equal one
    // does not need.
    if (palette != widget.palette())
        widget.setPalette(palette);
}

} // namespace

QFont systemFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont monospacedFont(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    return font;
}

QColor color(ColorRole role)
{
    const QPalette palette = QApplication::palette();
    return role == ColorRole::primary ? AppPalette::primaryText().resolve(palette)
                                      : AppPalette::secondaryText().resolve(palette);
}

void setColorRole(QWidget &widget, ColorRole role)
{
    widget.setProperty(roleProperty, int(role));
    applyRole(widget);
}

void applyColorRoles(QWidget &root)
{
    // findChildren goes through all levels below the root but leaves out the root itself.
    applyRole(root);
    for (QWidget *child : root.findChildren<QWidget *>())
        applyRole(*child);
}

QLabel *caption(const QString &text, int pixelSize, QFont::Weight weight, ColorRole role, QWidget *parent)
{
    QLabel *label = PlainLabel::make(pixelSize, weight, parent);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    label->setText(text);
    setColorRole(*label, role);
    return label;
}

void setSymbol(QAbstractButton &button, const QString &symbol, int side, ColorRole role)
{
    const QColor tint = color(role);
    // The tint is part of the key, so the same symbol is drawn again after a palette change, while
    // a repeated call with nothing new returns early.
    const QString key = symbol + QLatin1Char(' ') + tint.name(QColor::HexArgb);
    if (button.property(symbolProperty).toString() == key)
        return;
    button.setProperty(symbolProperty, key);
    button.setIcon(TintedIcon::make(symbol, side, tint));
    button.setIconSize(QSize(side, side));
    // The symbol's name is the button's value for the accessibility tree and for tests.
    button.setAccessibleDescription(symbol);
}

QVBoxLayout *insetColumn(QWidget *owner, int spacing)
{
    // Installs the layout on the owner, which must not have one yet.
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(16, 6, 16, 6);
    column->setSpacing(spacing);
    return column;
}

} // namespace pondlark::MetadataPanelParts
