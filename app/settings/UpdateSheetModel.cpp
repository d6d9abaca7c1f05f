// The update window's phases and its download.
#include "settings/UpdateSheetModel.h"

#include "platform/BundleResources.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "settings/ProductVersionName.h"
#include "settings/UpdateWeeklyCheckPolicy.h"

#include <QDir>
#include <QPointer>
#include <QStandardPaths>

namespace pondlark {

UpdateSheetModel::Running UpdateSheetModel::Running::current()
{
    const BundleInfo &info = BundleInfo::main();
    const QString version = info.stringValue(QStringLiteral("CFBundleShortVersionString")).value_or(QStringLiteral("1.0"));
    const QString label = info.stringValue(QStringLiteral("PondlarkReleaseLabel")).value_or(QString());
    QString build = info.stringValue(QStringLiteral("CFBundleVersion")).value_or(QString()).trimmed();
    // A build that is absent or only whitespace becomes "unknown", so later comparisons and the
    // window get a non-empty value.
    if (build.isEmpty())
        build = QStringLiteral("unknown");
    return {productVersionDisplayName(version, label), build, label};
}

UpdateSheetModel::UpdateSheetModel(Running running, std::unique_ptr<UpdateCheckClient> client,
                                   std::unique_ptr<UpdateDownloader> downloader, UpdateWeeklyCheckPolicy &weeklyPolicy,
                                   std::function<void()> dismiss, QObject *parent)
    : QObject(parent),
      weeklyCheckEnabled_(weeklyPolicy.defaults().boolValue(UpdateWeeklyCheckPolicy::weeklyCheckKey(), false)),
      running_(std::move(running)), client_(std::move(client)), downloader_(std::move(downloader)),
      weeklyPolicy_(weeklyPolicy), dismiss_(std::move(dismiss))
{
}

// A download still running ends with the model and leaves no file behind.
UpdateSheetModel::~UpdateSheetModel() = default;

// Setting an equal phase is silent. The new phase is stored before the signal, so a slot that
// reads it sees the new one.
void UpdateSheetModel::setPhase(UpdateSheetPhase phase)
{
    if (phase_ == phase)
        return;
    phase_ = std::move(phase);
    Q_EMIT changed();
}

void UpdateSheetModel::setWeeklyCheckEnabled(bool enabled)
{
    // The setting is written even when the value in memory is already equal, so an explicit choice
    // of the default is stored too.
    weeklyPolicy_.defaults().setBool(UpdateWeeklyCheckPolicy::weeklyCheckKey(), enabled);
    if (weeklyCheckEnabled_ == enabled)
        return;
    weeklyCheckEnabled_ = enabled;
    Q_EMIT changed();
}

void UpdateSheetModel::check()
{
    // The phase has to be checking before the request starts, because the answer is accepted only
    // in that phase.
    setPhase(UpdateSheetPhase::checking());
    // A set systemVersion_ takes the place of the real system version.
    const SystemVersion system = systemVersion_.value_or(SystemVersion::current());
    QPointer<UpdateSheetModel> model(this);
    // The client belongs to this model: once the model is gone, no answer arrives.
    client_->fetchLatestRelease([model, build = running_.build, system](UpdateCheckClient::FetchResult fetched) {
        // The verdict is computed from captured copies alone, so this part does not touch the
        // model, which is tested only afterwards.
        const UpdateCheckResult result =
            std::holds_alternative<UpdateRelease>(fetched)
                ? UpdateCheckClient::evaluate(std::get<UpdateRelease>(fetched), build, system)
                : UpdateCheckResult::error(std::get<UpdateCheckFailure>(fetched).message);
        // An answer that comes after the phase has moved on, for example to downloading, is
        // dropped instead of replacing what the window shows.
        if (!model || model->phase_.kind != UpdateSheetPhase::Case::checking)
            return;
        switch (result.kind) {
        case UpdateCheckResult::Case::available:
            model->setPhase(UpdateSheetPhase::available(result.release));
            break;
        case UpdateCheckResult::Case::error:
            model->setPhase(UpdateSheetPhase::error(result.message));
            break;
        case UpdateCheckResult::Case::upToDate:
            model->setPhase(UpdateSheetPhase::upToDate());
            break;
        }
    });
}

QString UpdateSheetModel::defaultDownloadsFolder()
{
    // When the platform names no download folder, or an empty one, Downloads in the home folder is
    // used.
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::DownloadLocation);
    if (!folders.isEmpty() && !folders.front().isEmpty())
        return folders.front();
    return QDir::home().filePath(QStringLiteral("Downloads"));
}

void UpdateSheetModel::download(const UpdateRelease &release)
{
    // The task is held while a download runs, so a second request does nothing, whichever release
    // it names.
    if (downloadTask_)
        return;
    // The phase is set before the task starts because reportProgress ignores fractions in any
    // other phase.
    setPhase(UpdateSheetPhase::downloading(release, 0));
    const QString folder = downloadsFolder_.isEmpty() ? defaultDownloadsFolder() : downloadsFolder_;
    // Both callbacks hold a guarded pointer, which turns null when the model is destroyed, and
    // their own copy of release.
    QPointer<UpdateSheetModel> model(this);
    auto progress = [model, release](double fraction) {
        if (model)
            model->reportProgress(release, fraction);
    };
    downloadTask_ = downloader_->download(release, folder, progress, [model, release](UpdateDownloadOutcome outcome) {
        if (!model)
            return;
        // A finished file leads to downloaded, a failure to downloadFailed with its message, and a
        // stop back to available, where the same release is offered again.
        if (const QString *file = std::get_if<QString>(&outcome))
            model->setPhase(UpdateSheetPhase::downloaded(release, *file));
        else if (std::holds_alternative<UpdateDownloadCancelled>(outcome))
            model->setPhase(UpdateSheetPhase::available(release));
        else
            model->setPhase(UpdateSheetPhase::downloadFailed(release, std::get<UpdateDownloadError>(outcome).message()));
        // Releasing the task lets download start again. It comes after the phase change, so a call
        // to download from a slot of changed is still refused.
        model->downloadTask_.reset();
    });
}

// This only asks the task to stop. The phase changes when the completion arrives with
// UpdateDownloadCancelled; with no task held, nothing happens.
void UpdateSheetModel::cancelDownload()
{
    if (downloadTask_)
        downloadTask_->cancel();
}

void UpdateSheetModel::reportProgress(const UpdateRelease &release, double fraction)
{
    // The posted call may run after the download has ended, so the phase is tested when it runs
    // and not when it is posted. Otherwise a late fraction of 1.0 could turn downloaded back into
    // downloading.
    postToMainThread(QPointer<UpdateSheetModel>(this), [release, fraction](UpdateSheetModel &model) {
        if (model.phase_.kind == UpdateSheetPhase::Case::downloading)
            model.setPhase(UpdateSheetPhase::downloading(release, fraction));
    });
}

void UpdateSheetModel::dismiss()
{
    // Calling an empty std::function would throw, so a model built without a dismiss action does
    // nothing here.
    if (dismiss_)
        dismiss_();
}

} // namespace pondlark
