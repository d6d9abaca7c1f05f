// The main window's command that takes the records of items inside catalog packages out of the
// catalog, after the user agrees; the files themselves are never touched.
#pragma once

#include "catalog/CatalogDocumentSession.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace pondlark {

struct MainWindowItemRemoval {
    bool isWorking = false;
    // The window's current session; none counts as a catalog without items.
    const CatalogDocumentSession *session = nullptr;
    // The edit controller's removal of items at ascending storage positions as one undoable edit
    // under the action name; returns how many went.
    std::function<std::int64_t(const std::vector<std::size_t> &indexes, const QString &actionName,
                               bool registersUndo)>
        removeItemsWithUndo;
    std::function<void(const QString &)> setStatusText;
};

// Asks through an application-modal alert; the positions found before it are the ones removed.
void removeItemsInsideCatalogPackage(MainWindowItemRemoval removal);

} // namespace pondlark
