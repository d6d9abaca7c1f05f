// What the export windows share: their captions, headings and titled panels, the folder panel
// that picks a destination, and placing a new window on the screen the user works on.
#pragma once

#include "export/ExportImageConversion.h"

#include <QString>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QScrollArea;
class QSlider;
class QSpinBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QVBoxLayout;
class QWidget;

namespace pondlark {

// A small, wrapping, secondary text.
QLabel *exportCaption(const QString &text, QWidget *parent);
// A bold, wrapping text, scale times the font's size.
QLabel *exportHeading(const QString &text, QWidget *parent, double scale = 1.0);
// The scrolling column of an export dialog's settings, added to outer; returns the column's
// layout, 20 points from every edge, spacing between its elements.
QVBoxLayout *exportScrollColumn(QWidget *dialog, QVBoxLayout *outer, int spacing, QScrollArea *&scroll);

// Under a divider, the footer row of an export dialog, added to outer: a spinner and a one-line
// message on the leading side, then flexible space; the caller adds its buttons to the row.
QHBoxLayout *exportFooter(QWidget *dialog, QVBoxLayout *outer, QProgressBar *&spinner, QLabel *&message);

// A titled panel on a faint rounded background, added to column; returns the layout its
// controls go into.
QVBoxLayout *exportSection(const QString &title, QVBoxLayout *column, QWidget *parent);
// Exclusive buttons side by side, like a segmented control, identified by their index; added to
// layout.
QButtonGroup *exportSegments(const QStringList &titles, QVBoxLayout *layout, QWidget *parent);
// A row of a title and a control that takes the rest of the width, added to layout.
QWidget *exportLabelledRow(const QString &title, QWidget *control, QVBoxLayout *layout, QWidget *parent);

// The settings of converted copies as rows of controls added to a layout: format, longest edge,
// sRGB, quality and transparency background. An edit by the user goes to changed; show sets the
// controls to a conversion without calling it.
class ExportConversionControls {
public:
    using Edit = std::function<void(ExportImageConversion &)>;
    struct Options {
        QString qualityTitle;
        // "Choose for transparent images" (no colour) is offered before White and Black.
        bool offersNoBackground = false;
        // The longest edge changes with every keystroke, not only when the field is left.
        bool edgeOnEveryKeystroke = false;
    };

    ExportConversionControls(QVBoxLayout *layout, QWidget *parent, const Options &options,
                             std::function<void(const Edit &)> changed);
    void show(const ExportImageConversion &conversion);

    QWidget *formatRow;
    QWidget *edgeRow;
    QCheckBox *sRGB;
    QWidget *qualityRow;
    QWidget *backgroundRow;

private:
    QComboBox *format_;
    QSpinBox *edge_;
    QSlider *quality_;
    QComboBox *background_;
};

// A window-modal folder panel over owner's window, starting in start: prompt confirms, new
// folders can be made, files cannot be chosen; a message, when given, titles the panel. chosen
// runs only with a folder, and not at all once owner is gone.
void presentExportFolderPanel(QWidget *owner, const QString &start, std::function<void(const QString &)> chosen,
                              const QString &prompt = QStringLiteral("Choose"), const QString &message = {});

} // namespace pondlark
