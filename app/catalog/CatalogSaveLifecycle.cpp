// Main thread only; the save task reaches it through hops to the main thread.
#include "catalog/CatalogSaveLifecycle.h"

#include "platform/CancellationError.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

namespace pondlark {

CatalogSaveCheckpointHandler CatalogSaveTask::checkpoint() const
{
    return [this](CatalogSaveCheckpoint) {
        if (isCancelled())
            throw CancellationError();
    };
}

std::optional<CatalogSaveLifecycle::Ticket> CatalogSaveLifecycle::begin(const Uuid &sessionID, Completion completion)
{
    if (operation_)
        return std::nullopt;
    Operation operation{Ticket{Uuid::random(), sessionID}, nullptr, {}};
    if (completion)
        operation.completions.push_back(std::move(completion));
    operation_ = std::move(operation);
    return operation_->ticket;
}

void CatalogSaveLifecycle::attachTask(std::shared_ptr<CatalogSaveTask> task, const Ticket &ticket)
{
    if (operation_ && operation_->ticket == ticket) {
        operation_->task = std::move(task);
        return;
    }
    if (task)
        task->cancel();
}

bool CatalogSaveLifecycle::isCurrent(const Ticket &ticket, const Uuid &sessionID) const
{
    return operation_ && operation_->ticket == ticket && ticket.sessionID == sessionID;
}

bool CatalogSaveLifecycle::whenSaveFinishes(Completion completion)
{
    if (!operation_)
        return false;
    if (completion)
        operation_->completions.push_back(std::move(completion));
    return true;
}

bool CatalogSaveLifecycle::end(const Ticket &ticket, const Uuid &currentSessionID,
                               const std::function<bool()> &handleResult)
{
    if (!isCurrent(ticket, currentSessionID))
        return false;
    Operation taken = std::move(*operation_);
    operation_.reset();
    const bool saved = handleResult ? handleResult() : false;
    for (const Completion &completion : taken.completions)
        completion(saved);
    return true;
}

std::optional<CatalogSaveLifecycle::Ticket>
startCatalogPackageSave(CatalogSaveLifecycle &lifecycle, QObject *context, const Uuid &sessionID,
                        PondlarkCatalogDocument content, const QUrl &packageURL,
                        PondlarkCatalogStore::PackageSaveOptions options, std::function<Uuid()> currentSessionID,
                        std::function<bool(CatalogSaveOutcome &)> handleResult,
                        CatalogSaveLifecycle::Completion completion)
{
    const std::optional<CatalogSaveLifecycle::Ticket> ticket = lifecycle.begin(sessionID, std::move(completion));
    if (!ticket)
        return std::nullopt;
    auto task = std::make_shared<CatalogSaveTask>();
    const CatalogSaveCheckpointHandler outer = std::move(options.checkpoint);
    options.checkpoint = [task, outer](CatalogSaveCheckpoint point) {
        if (task->isCancelled())
            throw CancellationError();
        if (outer)
            outer(point);
    };
    lifecycle.attachTask(task, *ticket);
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([=, &lifecycle, content = std::move(content)]() mutable {
        auto outcome = std::make_shared<CatalogSaveOutcome>();
        try {
            outcome->summary = PondlarkCatalogStore::savePackage(content, packageURL, options);
        } catch (const CancellationError &) {
            outcome->cancelled = true;
        } catch (const std::exception &error) {
            outcome->errorDescription = QString::fromUtf8(error.what());
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [=, &lifecycle] {
                // Dropped with the context: the window that asked is gone, and its lifecycle too.
                if (!guard)
                    return;
                lifecycle.end(*ticket, currentSessionID(), [&] { return handleResult(*outcome); });
            },
            Qt::QueuedConnection);
    });
    return ticket;
}

void CatalogSaveLifecycle::stop()
{
    if (!operation_)
        return;
    Operation taken = std::move(*operation_);
    operation_.reset();
    if (taken.task)
        taken.task->cancel();
    for (const Completion &completion : taken.completions)
        completion(false);
}

void applySavedFileLocations(std::vector<BrowserItem> &items,
                             const std::unordered_map<Uuid, QString> &thumbnailFilePathByItemID,
                             const std::unordered_map<Uuid, QString> &presentationAssetFilePathByItemID,
                             const std::unordered_map<Uuid, PresentationAssetRole> &presentationAssetRoleByItemID)
{
    for (BrowserItem &item : items) {
        if (!thumbnailFilePathByItemID.empty()) {
            if (const auto found = thumbnailFilePathByItemID.find(item.id); found != thumbnailFilePathByItemID.end()) {
                item.thumbnailData.reset();
                item.thumbnailFileURL = QUrl::fromLocalFile(found->second);
                item.thumbnailByteRange.reset();
            }
        }
        if (!presentationAssetFilePathByItemID.empty()) {
            if (const auto found = presentationAssetFilePathByItemID.find(item.id);
                found != presentationAssetFilePathByItemID.end()) {
                item.presentationAssetFileURL = QUrl::fromLocalFile(found->second);
                const auto role = presentationAssetRoleByItemID.find(item.id);
                item.presentationAssetRole = role == presentationAssetRoleByItemID.end()
                                                 ? std::nullopt
                                                 : std::optional<PresentationAssetRole>(role->second);
                continue;
            }
        }
        item.presentationAssetFileURL.reset();
        item.presentationAssetRole.reset();
    }
}

bool itemNeedsCatalogPreview(const BrowserItem &item)
{
    return !item.thumbnailData && !item.thumbnailFileURL && item.fileURL;
}

std::vector<BrowserItem> itemsNeedingCatalogPreview(const std::vector<BrowserItem> &items)
{
    std::vector<BrowserItem> needing;
    for (const BrowserItem &item : items) {
        if (itemNeedsCatalogPreview(item))
            needing.push_back(item);
    }
    return needing;
}

} // namespace pondlark
