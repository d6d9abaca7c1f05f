// Busy check, search, confirmation and removal of catalog entries in bulk.
#include "shell/MainWindowItemRemoval.h"

#include "catalog/CatalogPackageItemRemoval.h"
#include "editing/LocalItemWrites.h"
#include "platform/Alert.h"

#include <unordered_set>

namespace pondlark {

namespace {

// Two bulk removals share one path: each gathers the positions of matching entries, fills this
// record with its wording, and hands both to the common confirmation step. That step turns
// positions into ids before asking, and back into positions once the answer arrives, so the
// removal acts on the list as it then stands. A busy window or an empty search ends with a status
// text and no question. Every other outcome also ends in the status text: canceled, or the count
// the removal reports.
struct RemovalTexts {
    QString busy;
    QString nothingFound;
    AlertContent question;
    QString actionName;
    // A function, because the count is known only after the removal has run.
    std::function<QString(std::int64_t)> result;
    // Shown both when the user declines and when the window's session is no longer the one asked
    // about.
    QString canceled;
};

// The indexes are not range-checked, so they must come from this same session with no change to
// its items in between.
std::vector<Uuid> idsAt(const CatalogDocumentSession &session, const std::vector<std::size_t> &indexes)
{
    std::vector<Uuid> ids;
    ids.reserve(indexes.size());
    for (const std::size_t index : indexes)
        ids.push_back(session.items()[index].id);
    return ids;
}

// The positions of the given entries in the session as it is now, ascending.
std::vector<std::size_t> indexesOf(const CatalogDocumentSession &session, const std::vector<Uuid> &ids)
{
    return sessionPositionsOf(session, std::unordered_set<Uuid>(ids.begin(), ids.end()));
}

// Needs a session that is not null and at least one index. Both callers ensure this by returning
// early on an empty search, which is also what a missing session gives.
void confirmAndRemove(MainWindowItemRemoval removal, const std::vector<std::size_t> &indexes, RemovalTexts texts)
{
    // Kept by id and session: the question's nested loop may change either.
    std::vector<Uuid> ids = idsAt(*removal.session, indexes);
    std::weak_ptr<const CatalogDocumentSession> asked = removal.session;
    // A copy, since texts is moved into the callback within the same call that reads the question.
    AlertContent question = texts.question;
    Alert::show(question, nullptr,
                [removal = std::move(removal), ids = std::move(ids), asked, texts = std::move(texts)](int response) {
                    // Only the first button removes; every other response counts as a cancel.
                    if (response != alertFirstButtonReturn) {
                        removal.setStatusText(texts.canceled);
                        return;
                    }
                    const std::shared_ptr<CatalogDocumentSession> current =
                        removal.currentSession ? removal.currentSession() : nullptr;
                    const std::shared_ptr<const CatalogDocumentSession> before = asked.lock();
                    // Sessions are compared by address, so the same catalog reopened in a new
                    // session also counts as a change.
                    if (!current || !before || current.get() != before.get()) {
                        // Another catalog took the window meanwhile; nothing of it is removed.
                        removal.setStatusText(texts.canceled);
                        return;
                    }
                    // Positions are looked up afresh: entries asked about at 3 and 5 are found at
                    // 2 and 4 if entry 0 has gone meanwhile.
                    const std::int64_t removed =
                        removal.removeItemsWithUndo(indexesOf(*current, ids), texts.actionName, true);
                    removal.setStatusText(texts.result(removed));
                });
}

// Only a count of 1 stays singular: 1 gives "1 Missing Item", 0 and 3 give "0 Missing Items" and
// "3 Missing Items". The noun must therefore form its plural with a plain s.
QString counted(std::int64_t count, const QString &singular)
{
    return QString::number(count) + QLatin1Char(' ') + singular + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

void removeMissingItems(MainWindowItemRemoval removal)
{
    if (removal.isWorking) {
        removal.setStatusText(
            QStringLiteral("Wait for the current operation to finish before removing missing items"));
        return;
    }
    std::vector<std::size_t> indexes;
    // Without a session the list stays empty and the user is told that nothing was found.
    if (removal.session) {
        const std::vector<BrowserItem> &items = removal.session->items();
        for (std::size_t index = 0; index < items.size(); ++index) {
            // The status held in the item decides; the loop itself does not look at the disk.
            if (items[index].originalStatus == BrowserItemOriginalStatus::offline)
                indexes.push_back(index);
        }
    }
    if (indexes.empty()) {
        removal.setStatusText(QStringLiteral("No missing originals found"));
        return;
    }
    const auto count = static_cast<std::int64_t>(indexes.size());
    RemovalTexts texts;
    texts.question.style = AlertStyle::warning;
    texts.question.messageText = QStringLiteral("Remove ") + counted(count, QStringLiteral("Missing Item")) +
                                 QStringLiteral("?");
    texts.question.informativeText = QStringLiteral(
        "This removes only catalog entries whose originals are offline. Existing original files are not moved.");
    // The order matters: the callback takes the first button as consent, so the removing title
    // must stay first.
    texts.question.buttonTitles = {QStringLiteral("Remove from Catalog"), QStringLiteral("Cancel")};
    texts.actionName = QStringLiteral("Remove Missing Items");
    texts.result = [](std::int64_t removed) {
        return QStringLiteral("Removed ") + counted(removed, QStringLiteral("missing item")) +
               QStringLiteral(" from catalog");
    };
    texts.canceled = QStringLiteral("Remove missing items canceled");
    confirmAndRemove(std::move(removal), indexes, std::move(texts));
}

void removeItemsInsideCatalogPackage(MainWindowItemRemoval removal)
{
    if (removal.isWorking) {
        removal.setStatusText(QStringLiteral(
            "Wait for the current operation to finish before removing items inside the catalog package"));
        return;
    }
    std::vector<std::size_t> indexes;
    if (removal.session)
        indexes = CatalogPackageItemRemoval::itemIndexesInsidePackages(removal.session->savedCatalogURL(),
                                                                       removal.session->items());
    if (indexes.empty()) {
        removal.setStatusText(QStringLiteral("No items inside a catalog package found"));
        return;
    }
    const auto confirmation =
        CatalogPackageItemRemoval::confirmationTexts(static_cast<std::int64_t>(indexes.size()));
    RemovalTexts texts;
    texts.question.style = AlertStyle::warning;
    texts.question.messageText = confirmation.messageText;
    texts.question.informativeText = confirmation.informativeText;
    // As with missing items, the removing title has to come first.
    texts.question.buttonTitles = {confirmation.removeButtonTitle, confirmation.cancelButtonTitle};
    texts.actionName = QStringLiteral("Remove Items Inside the Catalog Package");
    texts.result = [](std::int64_t removed) { return CatalogPackageItemRemoval::resultText(removed); };
    texts.canceled = QStringLiteral("Remove items inside the catalog package canceled");
    confirmAndRemove(std::move(removal), indexes, std::move(texts));
}

} // namespace pondlark
