// Grants of folders of originals, and the apply steps of the repair windows with their checks.
#include "document/CatalogDocumentOriginals.h"

#include "browser/BrowserLocalWrite.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "catalog/CatalogSaveLifecycle.h"
#include "document/CatalogDocumentController.h"
#include "document/CatalogDocumentControllerSupport.h"
#include "items/BrowserText.h"
#include "items/FolderPaths.h"
#include "maintenance/RelinkOriginals.h"
#include "originals/AdaptiveRelinkLearning.h"
#include "originals/OriginalLocations.h"
#include "originals/RelinkRecords.h"
#include "platform/FileValues.h"
#include "platform/OpenPanel.h"
#include "platform/SecurityScopedBookmark.h"

#include <QApplication>

#include <algorithm>
#include <cstring>
#include <set>

namespace pondlark {

using documentcontroller::lastPathComponent;

namespace {

QString pluralS(std::int64_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

// A window shown without the relink behind it changes nothing and says so.
QString relinkUnavailableText()
{
    return QStringLiteral("Relinking is not available in this window.");
}

bool sameOptionalText(const OptionalText &left, const OptionalText &right)
{
    if (!left || !right)
        return !left && !right;
    return QString(*left) == QString(*right);
}

// The application's one open panel, for one folder.
void showGrantAccessPanel(const std::optional<QUrl> &startingFolder, QWidget *window,
                          std::function<void(const QUrl &)> chosen)
{
    OpenPanelCoordinator::shared().begin(
        OpenPanelKind::originalFolderAccess, window ? window : QApplication::activeWindow(),
        [chosen = std::move(chosen)](QList<QUrl> urls) {
            if (!urls.isEmpty())
                chosen(urls.first());
        },
        startingFolder);
}

} // namespace

CatalogDocumentOriginals::CatalogDocumentOriginals(CatalogDocumentController &owner)
    : CatalogDocumentPart(owner), folderPanel_(&showGrantAccessPanel)
{
    // The relink engine, which tests may replace to watch what the commands hand it.
    reviewedUpdates_ = &reviewedRelinkUpdates;
    relinkApplier_ = [](const Updates &updates, const std::shared_ptr<CatalogDocumentSession> &session,
                        const Uuid &expectedSessionID, CatalogUndoCoordinator *undo,
                        std::function<bool()> isCurrentSession, std::function<void()> afterRelink) {
        if (!undo)
            return std::unordered_set<Uuid>{};
        const std::set<Uuid> relinked = relinkOriginals(updates, session, expectedSessionID, *undo,
                                                        std::move(isCurrentSession), std::move(afterRelink));
        return std::unordered_set<Uuid>(relinked.begin(), relinked.end());
    };
    recoveredLinkConfirmer_ = [](AdaptiveRelinkLearning &learning, const BrowserItem &before, const QUrl &target) {
        learning.planner().confirm(RelinkCatalogEntry(before), target);
    };
}

void CatalogDocumentOriginals::grantOriginalAccess(const std::optional<QUrl> &suggestedFolder)
{
    QPointer<CatalogDocumentOriginals> weak(this);
    folderPanel_(suggestedFolder, owner_.window(), [weak](const QUrl &folder) {
        if (weak)
            weak->saveOriginalFolderAccess(folder, !weak->session()->items().empty(), true, true);
    });
}

bool CatalogDocumentOriginals::saveOriginalFolderAccess(const QUrl &folder, bool marksChanged, bool buildsPreviews,
                                                        bool reports)
{
    const QUrl standardized = standardizedFileURL(folder);
    const QString path = standardizedPath(standardized);
    const std::optional<QByteArray> bookmark = SecurityScopedBookmark::create(path);
    if (!bookmark) {
        if (reports) {
            const int error = readFileStatus(path).error;
            const QString description = error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                                   : QStringLiteral("The folder could not be bookmarked.");
            status_.setStatusText(QStringLiteral("Could not save access for ") + lastPathComponent(standardized) +
                                  QStringLiteral(": ") + description);
        }
        return false;
    }
    const OriginalFolderAccessGrant grant = OriginalFolderAccessGrant::made(standardized, *bookmark, catalogNow());
    owner_.commitOriginalFolderAccessGrants(mergeOriginalFolderAccessGrants({grant}));
    const OriginalFolderAccessCounts counts =
        owner_.originalFolderAccess().activate(session()->originalFolderAccessGrants());
    browser_.scans().sortKeyDidChange();
    // The grants are saved with the catalog.
    if (marksChanged)
        browser_.noteCatalogChanged(false);
    browser_.selection().loadSelectedItemMetadata();
    if (buildsPreviews) {
        const std::vector<BrowserItem> previews = itemsLackingPreviews(session()->items());
        if (!previews.empty())
            owner_.saving().startPreviewBuild(previews, false);
    }
    if (reports)
        status_.setStatusText(grantAccessStatusText(grant.displayName(), counts.active, counts.stale, counts.failed));
    return counts.active > 0;
}

std::vector<BrowserItem> CatalogDocumentOriginals::itemsLackingPreviews(const std::vector<BrowserItem> &items)
{
    std::vector<BrowserItem> lacking;
    OriginalLocations::PlainPathTest plain;
    for (const BrowserItem &item : items) {
        // Only items without a thumbnail of any kind touch the disk here.
        if (item.thumbnailData || item.thumbnailFileURL || !item.fileURL ||
            item.originalStatus != BrowserItemOriginalStatus::available)
            continue;
        // Most originals lie at a path with nothing to standardize: one stat of its bytes tells.
        const std::optional<LocalPathParts> parts = item.fileURL.localPathParts();
        if ((parts && plain.existsAsGiven(parts->folder, parts->name)) ||
            OriginalLocations::existingFileURL(*item.fileURL))
            lacking.push_back(item);
    }
    return lacking;
}

std::vector<OriginalFolderAccessGrant> CatalogDocumentOriginals::mergeOriginalFolderAccessGrants(
    const std::vector<OriginalFolderAccessGrant> &newGrants) const
{
    return mergedFolderAccessGrants(session()->originalFolderAccessGrants(), newGrants);
}

QString CatalogDocumentOriginals::grantAccessStatusText(const QString &folderName, int active, int stale, int failed)
{
    QString text = QStringLiteral("Granted original access to ") + folderName;
    if (active > 1)
        text += QStringLiteral("; ") + QString::number(active) + QStringLiteral(" folders active");
    if (stale > 0)
        text += QStringLiteral("; ") + QString::number(stale) + QStringLiteral(" bookmark") + pluralS(stale) +
                QStringLiteral(" should be refreshed");
    if (failed > 0)
        text += QStringLiteral("; ") + QString::number(failed) + QStringLiteral(" saved folder") + pluralS(failed) +
                QStringLiteral(" failed");
    return text;
}

std::optional<QString> CatalogDocumentOriginals::applyRefusal(const QPointer<CatalogDocumentController> &controller,
                                                              const Uuid &sessionID, const QString &changedCatalogText)
{
    if (!controller)
        return QStringLiteral("The catalog window has closed.");
    if (controller->session()->id() != sessionID)
        return changedCatalogText;
    if (controller->status().isWorking() || controller->saving().isSavingCatalog())
        return QStringLiteral("Wait for the current operation to finish, then apply these links.");
    return std::nullopt;
}

void CatalogDocumentOriginals::locateMissingOriginals()
{
    const std::shared_ptr<CatalogDocumentSession> &current = session();
    if (current->items().empty()) {
        status_.setStatusText(QStringLiteral("Open a catalog or import media before locating originals"));
        return;
    }
    if (!recoveryPresenter_)
        return;
    std::vector<BrowserItem> snapshot = current->items();
    std::unordered_map<Uuid, BrowserItem> byID;
    byID.reserve(snapshot.size());
    for (const BrowserItem &item : snapshot)
        byID.emplace(item.id, item);
    recoveryPresenter_(std::move(snapshot), [controller = QPointer<CatalogDocumentController>(&owner_),
                                             sessionID = current->id(),
                                             byID = std::move(byID)](const Links &chosen) {
        return applyRecoveredOriginals(chosen, controller, sessionID, byID);
    });
}

std::optional<QString> CatalogDocumentOriginals::applyRecoveredOriginals(
    const Links &chosen, const QPointer<CatalogDocumentController> &controller, const Uuid &sessionID,
    const std::unordered_map<Uuid, BrowserItem> &snapshot)
{
    if (auto refusal = applyRefusal(
            controller, sessionID,
            QStringLiteral("The open catalog has changed. Close this window and review its originals again.")))
        return refusal;
    if (!controller->originals().relinkApplier_)
        return relinkUnavailableText();
    const std::shared_ptr<CatalogDocumentSession> current = controller->session();
    std::unordered_map<Uuid, const BrowserItem *> currentByID;
    currentByID.reserve(current->items().size());
    for (const BrowserItem &item : current->items())
        currentByID.emplace(item.id, &item);
    // All or nothing: one changed record refuses the whole recovery.
    Updates updates;
    for (const auto &[id, file] : chosen) {
        const auto now = currentByID.find(id);
        const auto then = snapshot.find(id);
        if (now == currentByID.end() || then == snapshot.end() || now->second->fileURL != then->second.fileURL ||
            !sameOptionalText(now->second->originalRelativePath, then->second.originalRelativePath))
            return QStringLiteral("An item was removed or its original changed during review. Close this window and "
                                  "review again.");
        updates.emplace(id, relinkedItem(*now->second, file));
    }
    CatalogDocumentOriginals &originals = controller->originals();
    const std::unordered_set<Uuid> relinked = originals.commitRelinkedItems(updates, sessionID);
    if (originals.recoveredLinkConfirmer_) {
        for (const Uuid &id : relinked)
            originals.recoveredLinkConfirmer_(current->adaptiveRelinkLearning(), snapshot.at(id), chosen.at(id));
    }
    const auto count = std::int64_t(updates.size());
    controller->status().setStatusText(QStringLiteral("Relinked ") + QString::number(count) +
                                       QStringLiteral(" original") + pluralS(count) +
                                       QStringLiteral(". Save the catalog to keep these links."));
    return std::nullopt;
}

void CatalogDocumentOriginals::resetOriginalPaths(const std::optional<QUrl> &oldRoot)
{
    const std::shared_ptr<CatalogDocumentSession> &current = session();
    if (current->items().empty()) {
        status_.setStatusText(QStringLiteral("Open a catalog or import media before resetting paths"));
        return;
    }
    if (!offlineRelinkPresenter_)
        return;
    OfflineRelinkWindowRequest request;
    request.snapshot = current->items();
    request.catalogURL = current->savedCatalogURL();
    request.oldRoot = oldRoot;
    request.session = current;
    request.onApply = [controller = QPointer<CatalogDocumentController>(&owner_), sessionID = current->id(),
                       snapshot = request.snapshot](const Links &targets) {
        return applyOfflineRelinks(targets, controller, sessionID, snapshot);
    };
    offlineRelinkPresenter_(std::move(request));
}

OfflineRelinkApplyOutcome CatalogDocumentOriginals::applyOfflineRelinks(const Links &targets,
                                                                   const QPointer<CatalogDocumentController> &controller,
                                                                   const Uuid &sessionID,
                                                                   const std::vector<BrowserItem> &snapshot)
{
    if (const std::optional<QString> refusal = applyRefusal(
            controller, sessionID, QStringLiteral("The open catalog has changed. Close this window and review again.")))
        return {OfflineRelinkApplyOutcome::Failure{*refusal}};
    CatalogDocumentOriginals &originals = controller->originals();
    if (!originals.reviewedUpdates_ || !originals.relinkApplier_)
        return {OfflineRelinkApplyOutcome::Failure{relinkUnavailableText()}};
    const Updates updates = originals.reviewedUpdates_(targets, snapshot, controller->session()->items());
    OfflineRelinkApplyOutcome::Applied applied;
    for (const Uuid &id : originals.commitRelinkedItems(updates, sessionID))
        applied.relinked.insert(id);
    for (const auto &[id, target] : targets)
        if (!applied.relinked.contains(id))
            applied.skipped.insert(id);
    // Always the plural, as the window's own counts read.
    controller->status().setStatusText(QStringLiteral("Relinked ") + QString::number(applied.relinked.size()) +
                                       QStringLiteral(" originals; ") + QString::number(applied.skipped.size()) +
                                       QStringLiteral(" changed or removed during review. Save the catalog to keep "
                                                      "these links."));
    return {std::move(applied)};
}

std::unordered_set<Uuid> CatalogDocumentOriginals::commitRelinkedItems(const Updates &updates,
                                                                       const Uuid &expectedSessionID)
{
    if (session()->id() != expectedSessionID || !relinkApplier_)
        return {};
    const QPointer<CatalogDocumentController> controller(&owner_);
    const auto isCurrentSession = [controller, expectedSessionID] {
        return controller && controller->session()->id() == expectedSessionID;
    };
    const auto afterRelink = [controller, expectedSessionID] { refreshAfterRelink(controller, expectedSessionID); };
    return relinkApplier_(updates, session(), expectedSessionID, owner_.undo(), isCurrentSession, afterRelink);
}

void CatalogDocumentOriginals::refreshAfterRelink(const QPointer<CatalogDocumentController> &controller,
                                                  const Uuid &sessionID)
{
    if (!controller || controller->session()->id() != sessionID)
        return;
    CatalogBrowserModel &browser = controller->browser();
    browser.selection().clearTransientMetadata();
    // The status line keeps what the relink says it did.
    browser.scans().refreshOriginalAvailability(browser.displayed().sortKey() == BrowserSortKey::fileSize,
                                                BrowserScans::AvailabilityReport::quiet);
    browser.selection().loadSelectedItemMetadata();
    const std::vector<BrowserItem> previews = itemsNeedingCatalogPreview(controller->session()->items());
    if (!previews.empty())
        controller->saving().startPreviewBuild(previews, false);
}

} // namespace pondlark
