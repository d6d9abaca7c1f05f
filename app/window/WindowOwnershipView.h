// An empty widget that a view embeds only to learn which window it is shown in: after every move
// into a window or out of one it reports the window it now belongs to.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace pondlark {

class WindowOwnershipView : public QWidget {
public:
    explicit WindowOwnershipView(QWidget *parent = nullptr);

    // The top-level window the view is shown in; none while it has no parent (a widget of its
    // own is not yet placed anywhere).
    QWidget *owningWindow() const;

    // Called after every move, also into the same window again; listeners tolerate repeats.
    std::function<void(QWidget *window)> onWindowChange;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // An ancestor moving takes the view along without telling it, so every ancestor is watched.
    void watchAncestors();
    void reportWindow();

    std::vector<QPointer<QWidget>> watchedAncestors_;
};

// A view whose reports reach the binding later on the main thread, never in the middle of the
// reparenting that caused them.
WindowOwnershipView *makeWindowOwnershipView(std::function<void(QPointer<QWidget>)> binding,
                                             QWidget *parent = nullptr);

} // namespace pondlark
