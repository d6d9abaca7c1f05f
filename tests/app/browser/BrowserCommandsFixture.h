// A browser model over a session of five titled items A to E, with settings of its own.
#pragma once

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "platform/UserDefaults.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pondlark::testing {

// Builds the common ground for browser tests: a model over a session of five items titled A to E,
// each with a fresh random id. SetUp fills the session before it creates the model and then
// attaches the model to it. Tests name items by position through id, and let deferred work run
// with waitFor or settle.
inline BrowserItem titledItem(const QString &title)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = title;
    item.subtitle = title;
    return item;
}

class BrowserCommandsTest : public ::testing::Test {
protected:
    BrowserCommandsTest() : defaults(QString::fromStdString((directory.path() / "settings.ini").string())) {}

    void SetUp() override
    {
        for (const char *title : {"A", "B", "C", "D", "E"})
            items.push_back(titledItem(QString::fromLatin1(title)));
        session.setItems(items);
        model = std::make_unique<CatalogBrowserModel>(status, session, defaults);
        model->setSession(session); // follows the session's commits as a window does
    }

    const Uuid &id(int index) const { return items[std::size_t(index)].id; }
    // Lets deferred work (scroll requests, background results) run.
    void waitFor(const std::function<bool()> &condition) { ASSERT_TRUE(waitUntil(condition)); }
    void settle()
    {
        // Work handled in one round may queue more, which a later round then picks up.
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    }
    void reportNavigationList()
    {
        const BrowserDisplayedItemsSnapshot &shown = model->displayed().displayedSnapshot();
        model->selection().setVisibleNavigationItems(shown.itemIDs, shown.indexByItemID);
    }
    QString statusText() const { return status.statusText(); }

    // The order of these members matters: defaults is built from a path inside directory, and
    // model, declared last, is destroyed before the status, session and settings it was given.
    TemporaryDirectory directory;
    UserDefaults defaults;
    WindowStatusModel status;
    CatalogDocumentSession session;
    std::vector<BrowserItem> items;
    std::unique_ptr<CatalogBrowserModel> model;
};

} // namespace pondlark::testing
