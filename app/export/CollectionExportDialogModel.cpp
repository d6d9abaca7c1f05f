/*
 * Holds the export settings and moves them through two steps: recheck snapshots them into a
 * request and has the engine turn that into a plan, and startExport hands the plan to the engine's
 * run. Each step does its work on a thread pool and ends in a finish method on the main thread,
 * which alone changes the model's state. The flags checking_ and running_, with plan_ and result_,
 * decide which step may start next. A shared stop source in task_ carries cancellation to
 * whichever job is current.
 */
#include "export/CollectionExportDialogModel.h"

#include "platform/CancellationError.h"
#include "platform/MainThread.h"
#include "platform/UtilityPriority.h"

#include <QThreadPool>

#include <algorithm>

namespace pondlark {

namespace {

// Runs work, turning its result into an outcome: a cancel gives neither value nor failure.
template <class Outcome, class Work> Outcome outcomeOf(Work &&work)
{
    // Exceptions become plain data here, so the result can be carried from the pool thread to the
    // main thread in a queued call.
    Outcome outcome;
    try {
        outcome.value = work();
    } catch (const CancellationError &) {
    } catch (const ExportFailure &error) {
        outcome.failure = error.message();
    } catch (const std::exception &error) {
        outcome.failure = QString::fromLocal8Bit(error.what());
    }
    return outcome;
}

} // namespace

CollectionExportDialogModel::CollectionExportDialogModel(std::vector<CollectionExportSource> sources,
                                                         QString destination, CollectionExportEngine engine,
                                                         QObject *parent)
    : QObject(parent), sources_(std::move(sources)), destination_(std::move(destination)),
      engine_(std::move(engine))
{
    // The member is read because the parameter has already been moved from. No signal is needed,
    // as nothing can be connected yet.
    if (!sources_.empty())
        name_ = initialName(sources_.front().name);
}

// Destruction only asks the job to stop and does not wait for it. The job works on its own copies
// and reaches the model through a QPointer, which is null once the model is gone.
CollectionExportDialogModel::~CollectionExportDialogModel()
{
    // A closed window ends its check; the window's owner refuses to close during an export.
    if (task_)
        task_->request_stop();
}

// Replaces the characters that would act as path separators, so "Trips/2024: Rome" becomes
// "Trips-2024- Rome".
QString CollectionExportDialogModel::initialName(const QString &sourceName)
{
    QString name = sourceName;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    return name;
}

// Counts ready files only: a plan with 10 ready and 2 blocked files reports 10.
QString CollectionExportDialogModel::readyText(const CollectionExportPreflight &plan)
{
    return QStringLiteral("Ready to export %1 original files.").arg(plan.readyFiles().size());
}

QString CollectionExportDialogModel::exportedText(const CollectionExportPreflight &plan)
{
    return QStringLiteral("Exported %1 original files and their catalog.").arg(plan.readyFiles().size());
}

template <class T>
void CollectionExportDialogModel::assign(T &field, const T &value,
                                         void (CollectionExportDialogModel::*changed)())
{
    // An equal value emits nothing, so a widget that writes back what it was just told does not
    // start a signal loop. Otherwise the field is set before the signal, so handlers read the new
    // value.
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*changed)();
}

void CollectionExportDialogModel::setSourceIndex(int index)
{
    // An index outside the list is ignored, which keeps the lookup in currentRequest valid. The
    // name stays as it is when the source changes.
    if (index >= 0 && index < int(sources_.size()))
        assign(sourceIndex_, index, &CollectionExportDialogModel::sourceIndexChanged);
}
void CollectionExportDialogModel::setName(const QString &name)
{
    assign(name_, name, &CollectionExportDialogModel::nameChanged);
}
void CollectionExportDialogModel::setDestination(const QString &destination)
{
    assign(destination_, destination, &CollectionExportDialogModel::destinationChanged);
}
void CollectionExportDialogModel::setZip(bool zip)
{
    assign(zip_, zip, &CollectionExportDialogModel::zipChanged);
}
void CollectionExportDialogModel::setRename(bool rename)
{
    assign(rename_, rename, &CollectionExportDialogModel::renameChanged);
}
void CollectionExportDialogModel::setTemplateText(const QString &text)
{
    assign(template_, text, &CollectionExportDialogModel::templateTextChanged);
}
void CollectionExportDialogModel::setStart(std::int64_t start)
{
    assign(start_, start, &CollectionExportDialogModel::startChanged);
}
void CollectionExportDialogModel::setPadding(int padding)
{
    // Out-of-range input is clamped rather than refused: 0 becomes 1 and 20 becomes 12.
    assign(padding_, std::clamp(padding, 1, 12), &CollectionExportDialogModel::paddingChanged);
}
void CollectionExportDialogModel::setConvertsImages(bool convertsImages)
{
    assign(convertsImages_, convertsImages, &CollectionExportDialogModel::convertsImagesChanged);
}
void CollectionExportDialogModel::setConversion(const ExportImageConversion &conversion)
{
    assign(conversion_, conversion, &CollectionExportDialogModel::conversionChanged);
}
void CollectionExportDialogModel::setSkip(bool skip)
{
    assign(skip_, skip, &CollectionExportDialogModel::skipChanged);
}
void CollectionExportDialogModel::setMessage(const QString &message)
{
    assign(message_, message, &CollectionExportDialogModel::messageChanged);
}

CollectionExportRequest CollectionExportDialogModel::currentRequest() const
{
    CollectionExportRequest request;
    request.source = sources_.at(std::size_t(sourceIndex_));
    request.destination = destination_;
    request.name = name_;
    request.zip = zip_;
    // The template and the conversion enter the request only while their switch is on. The model
    // keeps both values meanwhile, so switching back on restores them.
    if (rename_)
        request.templateText = template_;
    request.start = start_;
    request.padding = padding_;
    if (convertsImages_)
        request.conversion = conversion_;
    return request;
}

bool CollectionExportDialogModel::canExport() const
{
    if (!plan_ || checking_ || running_ || result_ || plan_->readyFiles().empty())
        return false;
    // Blocked files or unresolved entries need the user's consent through skip_. With 10 ready and
    // 2 blocked files the export waits for skip_; with no ready file the test above refuses it
    // even with skip_ set.
    const bool clean = plan_->blockedFiles().empty() && plan_->request.source.unresolvedEntryCount == 0;
    return clean || skip_;
}

void CollectionExportDialogModel::cancelTask()
{
    if (task_)
        task_->request_stop();
    task_.reset();
}

void CollectionExportDialogModel::recheck()
{
    if (running_)
        return;
    cancelTask();
    // A new revision marks any earlier check as outdated, so its result is dropped in finishCheck
    // even if that job had already finished and queued it.
    revision_ = Uuid::random();
    const Uuid revision = revision_;
    const CollectionExportRequest request = currentRequest();
    if (plan_) {
        plan_.reset();
        Q_EMIT planChanged();
    }
    // Consent to skip belongs to the plan just dropped; the next plan may leave out other files
    // and has to be agreed to again.
    setSkip(false);
    if (result_) {
        result_.reset();
        Q_EMIT resultChanged();
    }
    assign(checking_, true, &CollectionExportDialogModel::checkingChanged);
    setMessage(QStringLiteral("Checking originals…"));
    task_ = std::make_shared<std::stop_source>();
    QPointer<CollectionExportDialogModel> receiver(this);
    // The job captures copies of the request, token and validator, so later edits to the model
    // cannot change a check under way.
    startOnPool(*QThreadPool::globalInstance(), [receiver, revision, request, stop = task_->get_token(),
                                                 validate = engine_.validate] {
        auto outcome = outcomeOf<Outcome<CollectionExportPreflight>>([&] { return validate(request, stop); });
        postToMainThread(receiver, [revision, stop, outcome = std::move(outcome)](
                                       CollectionExportDialogModel &model) mutable {
            model.finishCheck(revision, stop, std::move(outcome));
        });
    });
}

void CollectionExportDialogModel::finishCheck(const Uuid &revision, const std::stop_token &stop,
                                              Outcome<CollectionExportPreflight> outcome)
{
    if (revision != revision_ || stop.stop_requested() || running_)
        return;
    task_.reset();
    if (outcome.value) {
        // The text is built before the move below, which leaves the outcome's plan in an
        // unspecified state.
        const QString ready = readyText(*outcome.value);
        plan_ = std::move(outcome.value);
        Q_EMIT planChanged();
        assign(checking_, false, &CollectionExportDialogModel::checkingChanged);
        setMessage(ready);
        return;
    }
    assign(checking_, false, &CollectionExportDialogModel::checkingChanged);
    // A check is cancelled only by a newer one or by closing, both caught above; a validator that
    // reports a cancel of its own still leaves a readable line.
    setMessage(outcome.failure.value_or(QStringLiteral("The check was cancelled.")));
}

void CollectionExportDialogModel::startExport()
{
    if (!canExport())
        return;
    assign(running_, true, &CollectionExportDialogModel::runningChanged);
    setMessage(QStringLiteral("Preparing export…"));
    const bool skip = skip_;
    // A stop source cannot be reset once stopped, so each job gets a new one.
    task_ = std::make_shared<std::stop_source>();
    QPointer<CollectionExportDialogModel> receiver(this);
    startOnPool(
        *QThreadPool::globalInstance(),
        [receiver, plan = *plan_, skip, stop = task_->get_token(), run = engine_.run] {
            const auto progress = [receiver](const QString &text) {
                postCollectionExportProgress(text, receiver);
            };
            auto outcome = outcomeOf<Outcome<QString>>([&] { return run(plan, skip, progress, stop); });
            // The same queue as the progress texts: every text posted before the end arrives first.
            postToMainThread(receiver,
                             [outcome = std::move(outcome)](CollectionExportDialogModel &model) mutable {
                                 model.finishRun(std::move(outcome));
                             });
        });
}

void CollectionExportDialogModel::finishRun(Outcome<QString> outcome)
{
    // Unlike finishCheck, this does not look at the stop token: a run that completes despite a
    // late cancel is still reported as exported.
    if (!running_)
        return;
    task_.reset();
    if (outcome.value) {
        result_ = std::move(outcome.value);
        Q_EMIT resultChanged();
        setMessage(plan_ ? exportedText(*plan_) : QString());
    } else if (outcome.failure) {
        setMessage(*outcome.failure);
    } else {
        setMessage(QStringLiteral("Export cancelled. Temporary files removed."));
    }
    // Cleared last, so recheck and startExport stay refused while handlers react to the result and
    // message. After a failure or cancel the plan and skip_ remain, so the export can be started
    // again without a new check; after a success result_ blocks it until the next recheck.
    assign(running_, false, &CollectionExportDialogModel::runningChanged);
}

void CollectionExportDialogModel::cancelOrClose()
{
    if (running_) {
        // task_ is kept and running_ stays true until finishRun, so a cancelled run still reports
        // its end and the window remains open until then.
        if (task_)
            task_->request_stop();
        return;
    }
    cancelTask();
    close_();
}

void postCollectionExportProgress(const QString &text, const QPointer<CollectionExportDialogModel> &model)
{
    postToMainThread(model, [text](CollectionExportDialogModel &target) {
        // Tested when the call is delivered, not when it is posted, because running_ belongs to
        // the main thread and may change in between.
        if (target.running_)
            target.setMessage(text);
    });
}

} // namespace pondlark
