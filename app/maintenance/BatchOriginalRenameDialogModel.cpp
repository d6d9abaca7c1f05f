// Every answer from the background is applied only while its revision is still the model's: a
// newer preview or a cancel makes it stale. A rename that finished for a model no longer there is
// put back at once, since no catalog will record it.
#include "maintenance/BatchOriginalRenameDialogModel.h"

#include "maintenance/OriginalFileWork.h"

#include <QPointer>

#include <algorithm>
#include <unordered_map>

namespace pondlark {
namespace {

// Only the window's own rename goes back: another catalog's may be pending beside it. False when
// its journal is not there.
bool rollBackOwnRename(const BatchOriginalRenameService &service, const BatchRenamePlan &executed)
{
    // A plan without a journal id yields false before the service is asked for anything.
    return executed.journalOperationID && service.recoverInterrupted(executed.journalOperationID);
}

} // namespace

// Starts no preview: until preview() runs, directly or through a changed field, there is no plan
// and canApply() is false.
BatchOriginalRenameDialogModel::BatchOriginalRenameDialogModel(std::vector<BrowserItem> items,
                                                               std::shared_ptr<BatchOriginalRenameService> service,
                                                               QUrl catalogURL, std::shared_ptr<RenamePart> part,
                                                               QObject *parent)
    : QObject(parent), selectedItems_(std::move(items)), service_(std::move(service)),
      catalogURL_(std::move(catalogURL)), part_(std::move(part))
{
}

int BatchOriginalRenameDialogModel::originalCount(const BatchRenamePlan &plan)
{
    return int(std::ranges::count_if(plan.moves, [](const BatchRenameMove &move) { return !move.isSidecar; }));
}

BatchRenameRequest BatchOriginalRenameDialogModel::makeRequest(std::vector<BrowserItem> items) const
{
    // A full copy of the fields, so the planner in the background never reads the model while the
    // main thread edits it.
    BatchRenameRequest request;
    request.items = std::move(items);
    request.nameTemplate = nameTemplate;
    request.search = search;
    request.replacement = replacement;
    request.start = start;
    request.padding = padding;
    request.dateFormat = dateFormat;
    request.includeSidecars = includeSidecars;
    return request;
}

void BatchOriginalRenameDialogModel::setMessage(QString text)
{
    message_ = std::move(text);
    // Listeners read the model's state on this signal, so callers set their flags and plan before
    // they set the message.
    Q_EMIT changed();
}

void BatchOriginalRenameDialogModel::preview()
{
    // A new revision during a rename would make its result stale and send the files back. A field
    // changed meanwhile keeps its new value but brings no preview.
    if (running_)
        return;
    const std::uint64_t revision = ++revision_;
    // Without a plan, and with checking_ set, canApply() refuses until the new answer is in.
    plan_.reset();
    checking_ = true;
    setMessage(QStringLiteral("Preparing preview…"));
    runOriginalFileWork(QPointer<BatchOriginalRenameDialogModel>(this),
                  [service = service_, request = makeRequest()] { return service->makePlan(request); },
                  [revision](BatchOriginalRenameDialogModel &model, OriginalFileWorkOutcome<BatchRenamePlan> outcome) {
                      // checking_ is left alone here because a newer request still owns it: after
                      // two quick edits that raise revisions 5 and 6, the answer to 5 changes
                      // nothing and the answer to 6 clears the flag.
                      if (model.revision_ != revision)
                          return;
                      model.checking_ = false;
                      if (!outcome.value) {
                          model.setMessage(outcome.error);
                          return;
                      }
                      model.plan_ = std::move(*outcome.value);
                      model.setMessage(QStringLiteral("Ready to rename ") +
                                       QString::number(originalCount(*model.plan_)) + QStringLiteral(" original files."));
                  });
}

void BatchOriginalRenameDialogModel::finishApply(const std::optional<QString> &message)
{
    // Cleared before the signal, so listeners already see the run as ended. Without a message, the
    // text set earlier stays.
    running_ = false;
    if (message)
        setMessage(*message);
    else
        Q_EMIT changed();
}

void BatchOriginalRenameDialogModel::apply()
{
    if (!canApply())
        return;
    const BatchRenamePlan previewed = *plan_;
    // apply() takes the revision without raising it. While running_ is set, preview() and cancel()
    // return early, so the number holds for the whole run.
    const std::uint64_t revision = revision_;
    running_ = true;
    setMessage(QStringLiteral("Rechecking files…"));
    std::unordered_map<Uuid, BrowserItem> current;
    for (BrowserItem &item : part_->currentItems())
        current.insert_or_assign(item.id, std::move(item));
    std::vector<BrowserItem> refreshed;
    // The catalog's present items are taken in the order of the selection, because the planner
    // numbers them in that order. In another order the same files could get other numbers and fail
    // the comparison in executePlan.
    for (const BrowserItem &item : selectedItems_) {
        const auto found = current.find(item.id);
        if (found == current.end()) {
            finishApply(QStringLiteral("The catalog selection changed. Preview the rename again."));
            return;
        }
        refreshed.push_back(found->second);
    }
    runOriginalFileWork(QPointer<BatchOriginalRenameDialogModel>(this),
                  [service = service_, request = makeRequest(std::move(refreshed))] { return service->makePlan(request); },
                  [revision, previewed](BatchOriginalRenameDialogModel &model, OriginalFileWorkOutcome<BatchRenamePlan> outcome) {
                      if (model.revision_ != revision)
                          return;
                      if (!outcome.value) {
                          model.finishApply(outcome.error);
                          return;
                      }
                      model.executePlan(previewed, std::move(*outcome.value), revision);
                  });
}

void BatchOriginalRenameDialogModel::executePlan(const BatchRenamePlan &previewed, BatchRenamePlan fresh,
                                                 std::uint64_t revision)
{
    // References hold each item's id, source, destination and sidecar paths, so a difference in
    // any of these stops the run. When they agree, it is the fresh plan that is executed, not the
    // previewed one.
    if (fresh.references != previewed.references) {
        finishApply(QStringLiteral("The source files or proposed names changed. Preview the rename again."));
        return;
    }
    if (const std::optional<QString> refusal = part_->validateBeforeExecute(fresh)) {
        finishApply(*refusal);
        return;
    }
    // Announced only after both checks have passed, so the refusals above owe the part no matching
    // false.
    part_->executionStateChanged(true);
    // The model may be destroyed while the files move. The job therefore holds it weakly, but
    // holds the service and the part by shared pointer, since both are needed even when the model
    // is gone.
    QPointer<BatchOriginalRenameDialogModel> weak(this);
    startAtUtilityPriority([weak, revision, service = service_, part = part_, plan = std::move(fresh),
                            catalogURL = catalogURL_] {
        OriginalFileWorkOutcome<BatchRenamePlan> outcome;
        try {
            outcome.value = service->execute(plan, catalogURL);
        } catch (const std::exception &error) {
            outcome.error = renameErrorDescription(error);
        }
        // Whether the model still lives is asked on the main thread, where it is used, and not in
        // the worker.
        postToMainThread([weak, revision, service, part, outcome = std::move(outcome)] {
            BatchOriginalRenameDialogModel *model = weak.data();
            const bool current = model && model->revision_ == revision;
            if (outcome.value && !current) {
                // Nobody will record these names: the files go back before the window hears of it.
                startAtUtilityPriority([service, part, executed = *outcome.value] {
                    try {
                        rollBackOwnRename(*service, executed);
                    } catch (const std::exception &) {
                        // The journal stays for the catalog's next open.
                    }
                    // Sent after the attempt whether or not it worked, so the part is not left
                    // believing that a rename is running.
                    postToMainThread([part] { part->executionStateChanged(false); });
                });
                return;
            }
            // The part hears of a failure even without a model; the error text needs a current one
            // to show it.
            if (!outcome.value) {
                part->executionStateChanged(false);
                if (current)
                    model->finishApply(outcome.error);
                return;
            }
            // Reached only with an executed plan and a current model, which is why the model is
            // used below without a check. The files already bear their new names here, so a
            // refusal has to move them back.
            if (const std::optional<QString> refusal = part->applyMappings(*outcome.value)) {
                runOriginalFileWork(weak, [service, executed = *outcome.value] { return rollBackOwnRename(*service, executed); },
                              [refusal, part](BatchOriginalRenameDialogModel &target, OriginalFileWorkOutcome<bool> rolledBack) {
                                  // Three endings are told apart: true means the files are back,
                                  // false that the journal was not found, and no value that the
                                  // attempt failed with an error of its own.
                                  const QString text =
                                      rolledBack.value && *rolledBack.value
                                          ? *refusal + QStringLiteral(" The file rename was rolled back.")
                                          : *refusal + QStringLiteral(" Filesystem rollback also failed: ") +
                                                (rolledBack.value ? QStringLiteral("the rename's journal is no longer there.")
                                                                  : rolledBack.error);
                                  part->executionStateChanged(false);
                                  target.finishApply(text);
                              });
                return;
            }
            // Set directly and not through setMessage, so that changed() goes out once, from
            // finishApply, when running_ is already false.
            model->message_ = QStringLiteral("Renamed ") + QString::number(originalCount(*outcome.value)) +
                              QStringLiteral(" original files.");
            part->executionStateChanged(false);
            model->finishApply(std::nullopt);
            // Last, because it hands control to the presenter's callback; nothing of the model is
            // used after it.
            model->close();
        });
    });
}

void BatchOriginalRenameDialogModel::cancel()
{
    if (running_)
        return;
    // Makes a preview still under way stale, so its answer cannot alter the model after the dialog
    // has been dismissed.
    ++revision_;
    close();
}

} // namespace pondlark
