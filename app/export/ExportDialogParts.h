// What the export windows share: their captions, headings and titled panels, the folder panel
// that picks a destination, and placing a new window on the screen the user works on.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace pondlark {

// A small, wrapping, secondary text.
QLabel *exportCaption(const QString &text, QWidget *parent);
// A bold, wrapping text, scale times the font's size.
QLabel *exportHeading(const QString &text, QWidget *parent, double scale = 1.0);
// A titled panel on a faint rounded background, added to column; returns the layout its
// controls go into.
QVBoxLayout *exportSection(const QString &title, QVBoxLayout *column, QWidget *parent);
// Exclusive buttons side by side, like a segmented control, identified by their index; added to
// layout.
QButtonGroup *exportSegments(const QStringList &titles, QVBoxLayout *layout, QWidget *parent);
// A row of a title and a control that takes the rest of the width, added to layout.
QWidget *exportLabelledRow(const QString &title, QWidget *control, QVBoxLayout *layout, QWidget *parent);

// A window-modal folder panel over owner's window, starting in start: "Choose" confirms, new
// folders can be made, files cannot be chosen. chosen runs only with a folder, and not at all
// once owner is gone.
void presentExportFolderPanel(QWidget *owner, const QString &start, std::function<void(const QString &)> chosen);

// Centres window on the screen of the active window, when there is one; otherwise the window
// system places it.
void centreOnActiveScreen(QWidget &window);

} // namespace pondlark
