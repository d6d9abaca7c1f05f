// What the panel regions' tests share: a window's controllers over a small catalog, items made
// from a name, and settings in a temporary file.
#pragma once

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "items/BrowserItem.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindowControllers.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace pondlark::testing {

inline BrowserItem regionItem(const QString &fileName, std::int64_t rating = 0)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = fileName;
    item.fileURL = QUrl::fromLocalFile(QStringLiteral("/photos/trip/") + fileName);
    item.rating = rating;
    return item;
}

struct RegionWindow {
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("settings.ini"))};
    MainWindowControllers controllers;

    CatalogBrowserModel &browser() const { return controllers.browser(); }
    CatalogDocumentController &document() const { return controllers.document(); }
    WindowStatusModel &status() const { return controllers.status(); }
    CatalogDocumentSession &session() const { return *controllers.document().session(); }

    std::vector<BrowserItem> setItems(std::vector<BrowserItem> items)
    {
        session().setItems(items);
        return items;
    }
    void select(std::optional<Uuid> focused, std::unordered_set<Uuid> set = {})
    {
        browser().selection().setSelectedItemIDs(std::move(set));
        browser().selection().setSelectedItemID(std::move(focused));
    }
};

// Runs the turns a queued evaluation waits for, and the deletions they left behind.
inline void settle()
{
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace pondlark::testing
