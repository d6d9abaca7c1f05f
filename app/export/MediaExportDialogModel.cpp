/*
 * Drives a media export from the main thread: prepare() plans it on a pool thread, finishPlan()
 * publishes the plan, start() runs that plan on the pool, and finishRun() publishes the result.
 * Each new check or run raises generation_, and a completion that carries an older number is
 * dropped, so a late job can't overwrite newer state. The jobs work on copies of the entries,
 * settings and engine functions, share only the stop flag and stop token, and reach the model
 * through postToMainThread. A run needs a finished plan, and its result blocks another run until
 * prepare() clears it.
 */
#include "export/MediaExportDialogModel.h"

#include "diagnostics/ApplicationLog.h"
#include "import/IndexingPerformance.h"
#include "items/BrowserItem.h"
#include "platform/MainThread.h"
#include "platform/UtilityPriority.h"

#include <QPointer>
#include <QThreadPool>

namespace pondlark {

MediaExportDialogModel::MediaExportDialogModel(const std::vector<BrowserItem> &items, QString sourceName,
                                               std::optional<QString> destination, MediaExportEngine engine,
                                               QObject *parent)
    : QObject(parent), sourceName_(std::move(sourceName)), engine_(std::move(engine))
{
    entries_.reserve(items.size());
    std::vector<MediaExportKind> kinds;
    for (const BrowserItem &item : items) {
        entries_.push_back(MediaExportEntry::forItem(item));
        kinds.push_back(entries_.back().kind);
    }
    summary_ = mediaExportSummaryText(kinds);
    // Set directly rather than through setDestination(), so no signal goes out. There is no plan
    // until prepare() is called.
    destination_ = std::move(destination);
}

MediaExportDialogModel::~MediaExportDialogModel()
{
    // A closed window ends its check; a running export is stopped by the window's owner first.
    if (task_)
        task_->request_stop();
}

template <class T>
void MediaExportDialogModel::assign(T &field, const T &value, void (MediaExportDialogModel::*changed)())
{
    // An equal value ends here, so a view that writes back what it was just told starts no new
    // round of signals. The signal follows the write, so a slot reads the new value.
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*changed)();
}

void MediaExportDialogModel::setMode(MediaExportMode mode) { assign(mode_, mode, &MediaExportDialogModel::modeChanged); }
void MediaExportDialogModel::setConversion(const ExportImageConversion &conversion)
{
    assign(conversion_, conversion, &MediaExportDialogModel::conversionChanged);
}
void MediaExportDialogModel::setIncludesMetadata(bool includesMetadata)
{
    assign(includesMetadata_, includesMetadata, &MediaExportDialogModel::includesMetadataChanged);
}
void MediaExportDialogModel::setNaming(MediaExportNamingStyle naming)
{
    assign(naming_, naming, &MediaExportDialogModel::namingChanged);
}
void MediaExportDialogModel::setDestination(const std::optional<QString> &destination)
{
    assign(destination_, destination, &MediaExportDialogModel::destinationChanged);
}
void MediaExportDialogModel::setSkipUnavailable(bool skipUnavailable)
{
    assign(skipUnavailable_, skipUnavailable, &MediaExportDialogModel::skipUnavailableChanged);
}
void MediaExportDialogModel::setStatus(const QString &status)
{
    assign(status_, status, &MediaExportDialogModel::statusChanged);
}

MediaExportOptions MediaExportDialogModel::options() const
{
    return {mode_, conversion_, includesMetadata_, naming_};
}

bool MediaExportDialogModel::canExport() const
{
    // A stored result refuses a second run of the same plan. One unavailable original is enough to
    // refuse, unless skipping was chosen.
    return plan_ && !checking_ && !running_ && !result_ && !plan_->files.empty()
           && (plan_->unavailableCount() == 0 || skipUnavailable_);
}

QString MediaExportDialogModel::readySummary(const MediaExportPlan &plan)
{
    // Files copied unchanged stay in this count and only unavailable ones leave it: 14 planned
    // files with 2 unavailable and 3 unchanged read as 12 files, 3 unchanged, 2 unavailable.
    const int files = int(plan.files.size()) - plan.unavailableCount();
    QStringList parts{QStringLiteral("Ready: ") + QString::number(files)
                      + (files == 1 ? QStringLiteral(" file") : QStringLiteral(" files"))};
    if (plan.copiedUnchangedCount() > 0)
        parts.append(QString::number(plan.copiedUnchangedCount())
                     + QStringLiteral(" will be copied unchanged (not convertible)"));
    if (plan.unavailableCount() > 0)
        parts.append(QString::number(plan.unavailableCount()) + QStringLiteral(" unavailable"));
    return parts.join(QStringLiteral(" · "));
}

void MediaExportDialogModel::cancelTask()
{
    // This only asks the job to stop and doesn't wait for it. The job's token keeps the request
    // visible after the source is dropped.
    if (task_)
        task_->request_stop();
    task_.reset();
}

void MediaExportDialogModel::prepare()
{
    // A run holds task_, and finishRun() still reads plan_, so neither may be replaced before it
    // ends.
    if (running_)
        return;
    cancelTask();
    // Raised before the early return for a missing destination, so a check already under way can't
    // publish its plan after the folder was cleared.
    const std::uint64_t generation = ++generation_;
    if (plan_) {
        plan_.reset();
        Q_EMIT planChanged();
    }
    if (result_) {
        result_.reset();
        Q_EMIT resultChanged();
    }
    // The choice to skip belongs to one plan; the next may have other unavailable originals, so
    // the user has to choose again.
    setSkipUnavailable(false);
    if (!destination_) {
        assign(checking_, false, &MediaExportDialogModel::checkingChanged);
        setStatus(QStringLiteral("Choose a destination folder."));
        return;
    }
    assign(checking_, true, &MediaExportDialogModel::checkingChanged);
    setStatus(QStringLiteral("Checking %1 originals…").arg(entries_.size()));
    task_ = std::make_shared<std::stop_source>();
    QPointer<MediaExportDialogModel> receiver(this);
    startOnPool(*QThreadPool::globalInstance(), [receiver, generation, stop = task_->get_token(),
                                                 planner = engine_.plan, probe = engine_.probe,
                                                 entries = entries_, options = options(),
                                                 destination = *destination_] {
        MediaExportPlan plan = planner(entries, options, destination, stop);
        // A stopped planner may return only the entries it got through, and such a partial plan
        // must not be shown as ready.
        if (stop.stop_requested())
            return;
        // Ready only where a file can really be written, not after converting everything in vain.
        std::optional<QString> problem = probe(destination);
        postToMainThread(receiver, [generation, plan = std::move(plan),
                                    problem = std::move(problem)](MediaExportDialogModel &model) mutable {
            model.finishPlan(generation, std::move(plan), problem);
        });
    });
}

void MediaExportDialogModel::finishPlan(std::uint64_t generation, MediaExportPlan plan,
                                        const std::optional<QString> &destinationProblem)
{
    if (generation != generation_ || running_)
        return;
    task_.reset();
    // plan_ is still empty from prepare(), so canExport() keeps refusing while the problem is
    // shown.
    if (destinationProblem) {
        assign(checking_, false, &MediaExportDialogModel::checkingChanged);
        setStatus(*destinationProblem);
        return;
    }
    // Built before the move below, which takes the files out of plan.
    const QString ready = readySummary(plan);
    plan_ = std::move(plan);
    // checking_ is still true here, so canExport() can turn true only with the checkingChanged
    // that follows.
    Q_EMIT planChanged();
    assign(checking_, false, &MediaExportDialogModel::checkingChanged);
    setStatus(ready);
}

void MediaExportDialogModel::start()
{
    if (!canExport())
        return;
    const std::uint64_t generation = ++generation_;
    assign(running_, true, &MediaExportDialogModel::runningChanged);
    assign(stopping_, false, &MediaExportDialogModel::stoppingChanged);
    // One flag object serves successive runs. It is reset before the job is queued, because a
    // reset inside the job could wipe out a stop() made while the job was waiting.
    stopFlag_->reset(stopAfterItemsForTesting_);
    const MediaExportPlan plan = *plan_;
    setStatus(QStringLiteral("Starting export of %1 files…").arg(int(plan.files.size()) - plan.unavailableCount()));
    appendIndexingLog(mediaExportStartLogLine(plan.options.mode, int(plan.files.size()), plan.destination));
    task_ = std::make_shared<std::stop_source>();
    QPointer<MediaExportDialogModel> receiver(this);
    const auto progress = [receiver, generation](const QString &text) {
        postToMainThread(receiver, [generation, text](MediaExportDialogModel &model) {
            // The running_ test drops progress text that arrives after finishRun() has set the
            // closing status, when the generation still matches.
            if (model.generation_ == generation && model.running_)
                model.setStatus(text);
        });
    };
    // Conversions take as many workers as the other background builds of the chosen performance.
    const auto workers = unsigned(IndexingPerformances::workerCount(IndexingPerformances::current()));
    startOnPool(*QThreadPool::globalInstance(), [receiver, generation, plan, skip = skipUnavailable_,
                                                 runner = engine_.run, stopFlag = stopFlag_,
                                                 stop = task_->get_token(), progress, workers] {
        MediaExportProgressThrottle throttle;
        std::optional<MediaExportResult> result;
        QString failure;
        try {
            // The lambda shares ownership of the flag, so this raw pointer stays valid even if the
            // model is destroyed during the run.
            result = runner(plan, skip, {stopFlag.get(), &throttle, progress, stop, workers});
        } catch (const CollectionExportFailure &error) {
            failure = error.message();
        } catch (const std::exception &error) {
            failure = QString::fromLocal8Bit(error.what());
        }
        // An empty result tells finishRun() that the runner threw and that failure holds the
        // reason.
        postToMainThread(receiver, [generation, result = std::move(result), failure](MediaExportDialogModel &model) {
            model.finishRun(generation, result, failure);
        });
    });
}

void MediaExportDialogModel::finishRun(std::uint64_t generation, std::optional<MediaExportResult> result,
                                       const QString &failure)
{
    if (generation != generation_)
        return;
    task_.reset();
    // The plan keeps the mode the run used, while mode_ may have been edited since.
    const MediaExportMode mode = plan_ ? plan_->options.mode : mode_;
    const int count = plan_ ? int(plan_->files.size()) : 0;
    if (result) {
        appendIndexingLog(mediaExportFinishLogLine(mode, count, *result));
        setStatus(result->cancelled ? QStringLiteral("Export stopped.") : QStringLiteral("Export finished."));
    } else {
        appendIndexingLog(mediaExportErrorLogLine(mode, count, failure));
        // A thrown failure becomes a result with one failed entry, so result_ is set after failed
        // runs too.
        result = MediaExportResult{};
        result->destination = plan_ ? plan_->destination : QString();
        result->failed.push_back({QStringLiteral("Export"), failure});
        setStatus(failure);
    }
    // Set before running_ falls; in the other order canExport() could briefly be true and let the
    // same plan start twice.
    result_ = std::move(result);
    Q_EMIT resultChanged();
    assign(running_, false, &MediaExportDialogModel::runningChanged);
    assign(stopping_, false, &MediaExportDialogModel::stoppingChanged);
}

void MediaExportDialogModel::stop()
{
    if (!running_)
        return;
    assign(stopping_, true, &MediaExportDialogModel::stoppingChanged);
    setStatus(QStringLiteral("Stopping… removing files written so far"));
    // running_ stays true until the runner returns and finishRun() arrives. The stop goes through
    // this flag; during a run, only the destructor uses task_ for it.
    stopFlag_->requestStop();
}

void MediaExportDialogModel::cancelOrClose()
{
    // During a run this only requests the stop and leaves the window open; a further call after
    // finishRun() closes it.
    if (running_) {
        stop();
        return;
    }
    cancelTask();
    close_();
}

} // namespace pondlark
