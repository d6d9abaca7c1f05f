// The state of one open update window: its phase (checking, a result, a download and its
// outcome), the weekly-check setting its checkbox edits, and the running download. Main thread.
#pragma once

#include "settings/UpdateCheckClient.h"
#include "settings/UpdateDownloader.h"
#include "settings/UpdateRelease.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace pondlark {

class UpdateWeeklyCheckPolicy;

struct UpdateSheetPhase {
    enum class Case { available, error, downloading, downloaded, downloadFailed, checking, upToDate };
    Case kind = Case::checking;
    UpdateRelease release; // available, downloading, downloaded, downloadFailed
    QString message;       // error, downloadFailed
    double fraction = 0;   // downloading
    QString fileLocation;  // downloaded

    static UpdateSheetPhase checking() { return {}; }
    static UpdateSheetPhase upToDate() { return {Case::upToDate, {}, {}, 0, {}}; }
    static UpdateSheetPhase error(QString text) { return {Case::error, {}, std::move(text), 0, {}}; }
    static UpdateSheetPhase available(UpdateRelease r) { return {Case::available, std::move(r), {}, 0, {}}; }
    static UpdateSheetPhase downloading(UpdateRelease r, double f) { return {Case::downloading, std::move(r), {}, f, {}}; }
    static UpdateSheetPhase downloaded(UpdateRelease r, QString file)
    {
        return {Case::downloaded, std::move(r), {}, 0, std::move(file)};
    }
    static UpdateSheetPhase downloadFailed(UpdateRelease r, QString text)
    {
        return {Case::downloadFailed, std::move(r), std::move(text), 0, {}};
    }
    friend bool operator==(const UpdateSheetPhase &, const UpdateSheetPhase &) = default;
};

class UpdateSheetModel : public QObject {
    Q_OBJECT

public:
    struct Running {
        // "Pondlark 1.0 Beta 2".
        QString title;
        // The build number, "unknown" when the build has none.
        QString build;
        // The label fixed when the program was built ("Beta 2"); may be empty.
        QString releaseLabel;
        // The running application's, read from the build's information.
        static Running current();
    };

    UpdateSheetModel(Running running, std::unique_ptr<UpdateCheckClient> client,
                     std::unique_ptr<UpdateDownloader> downloader, UpdateWeeklyCheckPolicy &weeklyPolicy,
                     std::function<void()> dismiss, QObject *parent = nullptr);
    ~UpdateSheetModel() override;

    const UpdateSheetPhase &phase() const { return phase_; }
    void setPhase(UpdateSheetPhase phase);
    bool weeklyCheckEnabled() const { return weeklyCheckEnabled_; }
    // Stores the value under "updates.weeklyCheck" at once, and nothing else.
    void setWeeklyCheckEnabled(bool enabled);
    const Running &running() const { return running_; }
    bool hasDownloadTask() const { return downloadTask_ != nullptr; }
    UpdateCheckClient &client() const { return *client_; }

    void check();
    // Nothing while a download runs.
    void download(const UpdateRelease &release);
    // The phase changes when the task ends, back to the offer.
    void cancelDownload();
    // From any thread: applied at the main thread's next turn, while the phase is downloading.
    void reportProgress(const UpdateRelease &release, double fraction);
    void dismiss();

    // Where downloads go: the user's Downloads folder, else "Downloads" in the home folder.
    static QString defaultDownloadsFolder();
    // Tests keep downloads and system versions of their own.
    void setDownloadsFolder(QString folder) { downloadsFolder_ = std::move(folder); }
    void setSystemVersion(SystemVersion version) { systemVersion_ = version; }

Q_SIGNALS:
    void changed();

private:
    UpdateSheetPhase phase_;
    bool weeklyCheckEnabled_ = false;
    Running running_;
    std::unique_ptr<UpdateCheckClient> client_;
    std::unique_ptr<UpdateDownloader> downloader_;
    UpdateWeeklyCheckPolicy &weeklyPolicy_;
    std::function<void()> dismiss_;
    std::shared_ptr<UpdateDownloadTask> downloadTask_;
    QString downloadsFolder_;
    std::optional<SystemVersion> systemVersion_;
};

} // namespace pondlark
