// The comparison window's undo keys and the size it leaves behind.
#include "comparison/views/ImageComparisonWindow.h"

#include "comparison/views/ImageComparisonWindowPresenter.h"

#include <QAction>
#include <QCloseEvent>
#include <QVBoxLayout>

namespace pondlark {

// Sets up an empty layout that the presenter fills with the comparison widget, routes both
// shortcuts through undoManager(), and on closing stores the size from which the presenter frames
// the next window.
ImageComparisonWindow::ImageComparisonWindow() : QWidget(nullptr, Qt::Window)
{
    setWindowTitle(QStringLiteral("Compare Images"));
    // Closing only hides the window; the presenter deletes it through deleteLater().
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto addStep = [this](QKeySequence::StandardKey key, void (UndoManager::*step)()) {
        auto *action = new QAction(this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        // The manager is looked up at each trigger, so the shortcuts follow the switch once
        // comparisonUndoManager clears.
        connect(action, &QAction::triggered, this, [this, step] { (undoManager().*step)(); });
        addAction(action);
    };
    addStep(QKeySequence::Undo, &UndoManager::undo);
    addStep(QKeySequence::Redo, &UndoManager::redo);
}

void ImageComparisonWindow::closeEvent(QCloseEvent *event)
{
    // A full-screen size is not stored, so the earlier remembered size, if any, stays in force.
    if (!isFullScreen())
        ImageComparisonWindowFrame::setRememberedSize(QSizeF(size()));
    QWidget::closeEvent(event);
}

} // namespace pondlark
