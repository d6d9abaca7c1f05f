// What the widgets of the metadata panel share: their fonts at logical pixel sizes, their colours
// by role (resolved again when the appearance changes), their symbols, and the body a section
// shows under its header.
#pragma once

#include "window/MainMetadataRegion.h"

#include <QFont>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace pondlark {

namespace MetadataPanelParts {

enum class ColorRole { primary, secondary };

QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont monospacedFont(int pixelSize);
QColor color(ColorRole role);
// The widget's text takes the role's colour now and after every change of the appearance.
void setColorRole(QWidget &widget, ColorRole role);
// Gives every widget under root that has a role its colour of the moment.
void applyColorRoles(QWidget &root);

// A label of plain text (never markup) that a user cannot edit.
QLabel *caption(const QString &text, int pixelSize, QFont::Weight weight, ColorRole role, QWidget *parent);
// The button's icon is the named symbol at side logical pixels in the role's colour; made again
// only when the symbol or the colour changed.
void setSymbol(QAbstractButton &button, const QString &symbol, int side, ColorRole role);
// A column inset 16 points left and right and 6 above and below, with the given spacing.
QVBoxLayout *insetColumn(QWidget *owner, int spacing);

} // namespace MetadataPanelParts

// The content of one section, made when the section unfolds and refreshed in place after that.
class MetadataSectionBody : public QWidget {
    Q_OBJECT

public:
    // callbacks: the panel's, alive as long as the panel.
    explicit MetadataSectionBody(const MetadataPanelCallbacks &callbacks, QWidget *parent = nullptr)
        : QWidget(parent), callbacks_(callbacks)
    {
    }
    // Brings the body in line with the shown item; calls no callback.
    virtual void refresh(const MetadataPanelInputs &inputs, const BrowserItem &item) = 0;

protected:
    const MetadataPanelCallbacks &callbacks_;
};

} // namespace pondlark
