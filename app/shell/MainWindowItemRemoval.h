// The main window's commands that take catalog entries out of the catalog in bulk after the user
// agrees (entries whose originals are offline, entries inside catalog packages); the files
// themselves are never touched.
#pragma once

#include "catalog/CatalogDocumentSession.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pondlark {

struct MainWindowItemRemoval {
    bool isWorking = false;
    // The window's session when the command starts; none counts as a catalog without items.
    std::shared_ptr<const CatalogDocumentSession> session;
    // The window's session after the question: the alert's nested event loop may replace it or
    // let an import change its items, so the entries found before it are found again by id.
    std::function<std::shared_ptr<CatalogDocumentSession>()> currentSession;
    // The edit controller's removal of items at ascending storage positions as one undoable edit
    // under the action name; returns how many went.
    std::function<std::int64_t(const std::vector<std::size_t> &indexes, const QString &actionName,
                               bool registersUndo)>
        removeItemsWithUndo;
    std::function<void(const QString &)> setStatusText;
};

// Each asks through an application-modal alert.
void removeMissingItems(MainWindowItemRemoval removal);
void removeItemsInsideCatalogPackage(MainWindowItemRemoval removal);

} // namespace pondlark
