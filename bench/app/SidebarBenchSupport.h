// What the sidebar benchmarks share: settings of their own, a window that connects nothing, and
// waiting for a list to lay out its last row.
#pragma once

#include "platform/UserDefaults.h"
#include "sidebar/SidebarViewActions.h"

#include <QCoreApplication>
#include <QDir>
#include <QListView>

namespace pondlark::bench {

inline UserDefaults &sidebarBenchSettings()
{
    static UserDefaults made(QDir::temp().filePath(QStringLiteral("pondlark-sidebar-bench.ini")));
    return made;
}

inline const SidebarViewActions &noSidebarActions()
{
    static const SidebarViewActions actions;
    return actions;
}

// Until the list has laid out its last row, batch by batch as the event loop turns.
inline void finishLayout(QListView &list, const QAbstractItemModel &model)
{
    const QModelIndex last = model.index(model.rowCount() - 1, 0);
    while (last.isValid() && !list.visualRect(last).isValid())
        QCoreApplication::processEvents();
}

} // namespace pondlark::bench
