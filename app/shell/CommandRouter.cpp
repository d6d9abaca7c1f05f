// Publishing records and following the focus.
#include "shell/CommandRouter.h"

#include <QApplication>

namespace pondlark {

CommandActionsPublication::CommandActionsPublication(QWidget *window) : QObject(window)
{
    setObjectName(QStringLiteral("pondlarkCommandActions"));
}

void CommandActionsPublication::publish(PondlarkCommandActions actions)
{
    // Compared before the move overwrites the old record, and signalled after it, so listeners
    // that read actions() see the new one.
    const bool differs = !(actions == actions_);
    actions_ = std::move(actions);
    if (differs)
        Q_EMIT changed();
}

// Climbs from window to window: a popup opened from a sheet over a browser window is checked
// first, then the sheet, then the browser window. The nearest publication wins, and a null widget
// or a chain without one gives null.
CommandActionsPublication *CommandActionsPublication::of(QWidget *widget)
{
    for (QWidget *each = widget ? widget->window() : nullptr; each;
         each = each->parentWidget() ? each->parentWidget()->window() : nullptr) {
        if (auto *publication =
                each->findChild<CommandActionsPublication *>(QString(), Qt::FindDirectChildrenOnly))
            return publication;
    }
    return nullptr;
}

// Needs an existing QApplication. The direct call to follow() covers a window that was already
// active, for which no focus change would arrive.
CommandRouter::CommandRouter(QObject *parent) : QObject(parent)
{
    connect(qApp, &QApplication::focusChanged, this, [this] { follow(QApplication::activeWindow()); });
    follow(QApplication::activeWindow());
}

std::optional<PondlarkCommandActions> CommandRouter::current() const
{
    if (!publication_)
        return std::nullopt;
    return publication_->actions();
}

void CommandRouter::follow(QWidget *activeWindow)
{
    CommandActionsPublication *publication = CommandActionsPublication::of(activeWindow);
    // The address tells a destroyed publication apart from none.
    if (publication == tracked_)
        return;
    // The old window must stop reporting here, or its changes would still refresh menus that now
    // show another record.
    disconnect(publicationConnection_);
    disconnect(destroyedConnection_);
    tracked_ = publication;
    publication_ = publication;
    window_ = publication ? qobject_cast<QWidget *>(publication->parent()) : nullptr;
    if (publication) {
        publicationConnection_ =
            connect(publication, &CommandActionsPublication::changed, this, &CommandRouter::actionsChanged);
        // A window that goes away takes its record with it.
        destroyedConnection_ = connect(publication, &QObject::destroyed, this, [this] {
            // Clearing the address as well lets a later publication that happens to be allocated
            // at the same place be recognised as new.
            tracked_ = nullptr;
            publication_ = nullptr;
            window_ = nullptr;
            Q_EMIT actionsChanged();
        });
    }
    // Also sent when the focus moves to a window without a publication, so the menus learn that
    // current() is now empty.
    Q_EMIT actionsChanged();
}

} // namespace pondlark
