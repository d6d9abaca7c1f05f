// What the export windows share around their dialogs: the frame, the first placement and the
// close action their models call.
#pragma once

#include <QSize>
#include <QString>

#include <functional>

class QWidget;

namespace pondlark {

// A titled, resizable window without a minimise button, holding its dialog edge to edge.
void frameExportWindow(QWidget &window, const QString &objectName, const QString &title, QWidget *dialog, QSize size);
// Centres the window on the visible area of the active window's screen (the window system
// places it when no other window is active), then shows it in front.
void presentExportWindow(QWidget &window);
// Closes the window; nothing once it is gone.
std::function<void()> closeActionFor(QWidget &window);

} // namespace pondlark
