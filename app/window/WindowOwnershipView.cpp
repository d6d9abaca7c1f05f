// Following the window of a widget through its own and its ancestors' moves.
#include "window/WindowOwnershipView.h"

#include <QEvent>
#include <QMetaObject>

namespace pondlark {

// Reports the top-level window whenever this widget or one of its ancestors changes parent. Its
// own moves arrive in event(), its ancestors' through the filter installed on each; both paths
// renew the watch list before calling onWindowChange, if set.
WindowOwnershipView::WindowOwnershipView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    watchAncestors();
}

QWidget *WindowOwnershipView::owningWindow() const
{
    // A parentless widget's window() is the widget itself, so that case is reported as null.
    return parentWidget() ? window() : nullptr;
}

bool WindowOwnershipView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange) {
        watchAncestors();
        reportWindow();
    }
    return handled;
}

bool WindowOwnershipView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        watchAncestors();
        reportWindow();
    }
    return QWidget::eventFilter(watched, event);
}

void WindowOwnershipView::watchAncestors()
{
    // Former ancestors would otherwise keep triggering reports; destroyed ones read as null here.
    for (const QPointer<QWidget> &ancestor : watchedAncestors_)
        if (ancestor)
            ancestor->removeEventFilter(this);
    watchedAncestors_.clear();
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        ancestor->installEventFilter(this);
        watchedAncestors_.emplace_back(ancestor);
    }
}

void WindowOwnershipView::reportWindow()
{
    if (onWindowChange)
        onWindowChange(owningWindow());
}

WindowOwnershipView *makeWindowOwnershipView(std::function<void(QPointer<QWidget>)> binding, QWidget *parent)
{
    // Placed only once it listens, so that its first window is reported too.
    auto *view = new WindowOwnershipView;
    view->onWindowChange = [view, binding = std::move(binding)](QWidget *window) {
        // With view as context, a queued call is dropped if the view dies first; a window
        // destroyed meanwhile arrives as null.
        QMetaObject::invokeMethod(
            view, [binding, window = QPointer<QWidget>(window)] { binding(window); }, Qt::QueuedConnection);
    };
    // setParent() sends the ParentChange that event() turns into the first report.
    if (parent)
        view->setParent(parent);
    return view;
}

} // namespace pondlark
