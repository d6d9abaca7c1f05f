// The menu bar's view of the focused browser window: each window publishes its command-actions
// record, and the one router follows QApplication::activeWindow() to the window whose record the
// menus read. A window's own sheets and popups keep it current. Main thread only.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "shell/PondlarkCommandActions.h"
#endif

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace pondlark {

// A window's current record; a child of the window, found by the router.
class CommandActionsPublication : public QObject {
    Q_OBJECT

public:
    explicit CommandActionsPublication(QWidget *window);

    const PondlarkCommandActions &actions() const { return actions_; }
    // Told only when the record differs from the one published before.
    void publish(PondlarkCommandActions actions);

    // The publication of the window that holds the widget (a sheet or popup counts as its window).
    static CommandActionsPublication *of(QWidget *widget);

Q_SIGNALS:
    void changed();

private:
    PondlarkCommandActions actions_;
};

class CommandRouter : public QObject {
    Q_OBJECT

public:
    // Follows the application's focus from now on.
    explicit CommandRouter(QObject *parent = nullptr);

    // The focused browser window's record; none when no browser window is focused.
    std::optional<PondlarkCommandActions> current() const;
    QWidget *currentWindow() const { return window_.data(); }

    // Follows the given active window (what QApplication::activeWindow() says).
    void follow(QWidget *activeWindow);

Q_SIGNALS:
    // The record appeared, went away, or changed.
    void actionsChanged();

private:
    QPointer<QWidget> window_;
    QPointer<CommandActionsPublication> publication_;
    const CommandActionsPublication *tracked_ = nullptr;
    QMetaObject::Connection publicationConnection_;
    QMetaObject::Connection destroyedConnection_;
};

} // namespace pondlark
