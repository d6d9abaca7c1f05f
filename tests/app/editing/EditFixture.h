// A window's controllers over a small catalog, with an undo manager in the coordinator as the
// shown window has it, for the edit commands' tests.
#pragma once

#include "app/items/ItemFixtures.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogEditFields.h"
#include "editing/CatalogEditFolders.h"
#include "editing/CatalogEditOrientation.h"
#include "editing/CatalogEditRemoval.h"
#include "editing/CatalogEditSets.h"
#include "editing/CatalogEditSidecars.h"
#include "editing/CatalogEditSmartSets.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/CommunityForensicsEstimate.h"
#include "editing/EditContext.h"
#include "editing/ItemClipboardCommands.h"
#include "platform/UndoManager.h"
#include "shell/MainWindowControllers.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <ostream>
#include <unordered_set>
#include <vector>

// Status texts print as texts when a comparison fails.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace pondlark::testing {

class EditFixture {
public:
    explicit EditFixture(int itemCount = 3, bool withUndoManager = true)
    {
        if (withUndoManager)
            controllers.undo().undoManager = &undo;
        std::vector<BrowserItem> made;
        for (int index = 0; index < itemCount; ++index) {
            BrowserItem item = itemAt(QStringLiteral("/Photos/IMG_%1.jpg").arg(index));
            item.title = QStringLiteral("IMG_%1.jpg").arg(index);
            made.push_back(std::move(item));
        }
        session().setItems(std::move(made));
    }

    CatalogEditController &edit() { return controllers.edit(); }
    CatalogBrowserModel &browser() { return controllers.browser(); }
    CatalogDocumentSession &session()
    {
        settle();
        return *controllers.document().session();
    }
    const std::vector<BrowserItem> &items() { return session().items(); }
    const BrowserItem &item(std::size_t index) { return items()[index]; }
    QString statusText()
    {
        settle();
        return controllers.status().statusText();
    }

    // A pass over many files works on the pool: what a test reads after such a command is what the
    // pass ended with, unless the test looks while it runs.
    void settle()
    {
        EditContext &context = controllers.edit().context();
        if (!settlesFilePasses || !context.filePassStop())
            return;
        QSignalSpy ended(&context, &EditContext::filePassEnded);
        while (context.filePassStop() && ended.isEmpty())
            ended.wait(testing::eventTimeoutMilliseconds);
    }
    bool settlesFilePasses = true;
    void setStatus(const QString &text) { controllers.status().setStatusText(text); }

    // Writes straight into the session, as a change that registers no undo does.
    template <class Change> void changeWithoutUndo(std::size_t index, Change &&change)
    {
        session().changeItems([&](std::vector<BrowserItem> &items) { change(items[index]); });
    }

    QList<Uuid> idsOf(std::initializer_list<std::size_t> indexes)
    {
        QList<Uuid> ids;
        for (const std::size_t index : indexes)
            ids.push_back(item(index).id);
        return ids;
    }

    void select(std::initializer_list<std::size_t> indexes)
    {
        std::unordered_set<Uuid> ids;
        for (const std::size_t index : indexes)
            ids.insert(item(index).id);
        browser().selection().setSelectedItemIDs(ids);
        browser().selection().setSelectedItemID(ids.empty() ? std::nullopt : std::optional<Uuid>(item(*indexes.begin()).id));
    }

    // The session's write count and catalog-changed count, to tell how many of each an edit made.
    std::pair<std::int64_t, std::int64_t> revisions()
    {
        return {session().itemsRevision(), session().changeRevision()};
    }

    MainWindowControllers controllers;
    UndoManager undo;
};

} // namespace pondlark::testing
