/*
 * Gives a plain widget the look of an export window, places and shows it, and makes a close action
 * that can outlive it.
 */
#include "export/ExportWindowFrame.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace pondlark {

void frameExportWindow(QWidget &window, const QString &objectName, const QString &title, QWidget *dialog, QSize size)
{
    window.setObjectName(objectName);
    window.setWindowTitle(title);
    window.setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the dialog to the window's layout makes it the window's child, so it is deleted with
    // the window.
    layout->addWidget(dialog);
    window.resize(size);
}

void presentExportWindow(QWidget &window)
{
    QWidget *active = QApplication::activeWindow();
    if (active && active != &window && active->screen()) {
        const QRect visible = active->screen()->availableGeometry();
        const QRect frame = window.frameGeometry();
        // On an area of 1920 × 1040 at the origin the centre is (959, 519), so a 600 × 400 frame
        // moves to (659, 319).
        window.move(visible.center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
    window.show();
    window.raise();
    window.activateWindow();
}

std::function<void()> closeActionFor(QWidget &window)
{
    return [weak = QPointer<QWidget>(&window)] {
        if (weak)
            weak->close();
    };
}

} // namespace pondlark
