// The process's one update coordinator: the launch check once per process when the weekly check
// is due, the newer release it found (which every window's status bar offers), and the update
// window with its model, attached as a sheet to a catalog window or standing alone. Main thread.
#pragma once

// moc needs none of these.
#ifndef Q_MOC_RUN
#include "settings/UpdateCheckClient.h"
#include "settings/UpdateDownloader.h"
#include "settings/UpdateRelease.h"
#include "settings/UpdateSheetModel.h"
#include "settings/UpdateWeeklyCheckPolicy.h"
#endif

#include <QDateTime>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pondlark {

class UserDefaults;

class UpdateCheckCoordinator : public QObject {
    Q_OBJECT

public:
    // Tests replace how the update window is shown: the opener is told the release the window
    // opens on (none for a fresh check), and no window is made.
    using WindowOpener = std::function<void(const std::optional<UpdateRelease> &)>;

    struct Dependencies {
        UserDefaults *defaults = nullptr;
        std::function<std::unique_ptr<UpdateCheckClient>()> makeClient;
        std::function<std::unique_ptr<UpdateDownloader>()> makeDownloader;
        std::function<QDateTime()> now;
        std::function<UpdateSheetModel::Running()> running;
        std::function<SystemVersion()> systemVersion;
        // Where the window's downloads go; empty: the user's Downloads folder.
        QString downloadsFolder;
        // The host the checkbox's help tag names.
        QString updateHost;
        // Over the program's settings, the build's update source and the system clock.
        static Dependencies standard();
    };

    // The standard dependencies.
    explicit UpdateCheckCoordinator(QObject *parent = nullptr);
    explicit UpdateCheckCoordinator(Dependencies dependencies, QObject *parent = nullptr);
    ~UpdateCheckCoordinator() override;

    static UpdateCheckCoordinator &shared();

    const std::optional<UpdateRelease> &availableUpdate() const { return availableUpdate_; }
    // What a launch check that found a newer release publishes.
    void setAvailableUpdate(std::optional<UpdateRelease> release);
    void setWindowOpener(WindowOpener opener) { windowOpener_ = std::move(opener); }

    // The launch check; only the first call of a process acts, and only when the check is due.
    void recordCheckDate();
    // Help › Check for Updates…: clears the notice; brings an open update window forward, or opens
    // one and starts a fresh check.
    void checkNow();
    void checkForUpdates() { checkNow(); }
    // The notice's action: opens the window on the release found, without asking the server
    // again; without one, the same as checkNow.
    void showAvailableUpdate();
    void presentSheet();
    void dismissSheet();
    void sheetDidEnd();

    UpdateSheetModel *model() const { return model_.get(); }
    QDialog *sheetWindow() const { return sheetWindow_; }
    QWidget *sheetParent() const { return sheetParent_; }
    bool didRunLaunchCheck() const { return didRunLaunchCheck_; }
    bool isLaunchCheckRunning() const { return launchClient_ != nullptr; }
    UpdateWeeklyCheckPolicy &weeklyPolicy() { return weeklyPolicy_; }

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<UpdateSheetModel> makeModel();

    std::optional<UpdateRelease> availableUpdate_;
    Dependencies dependencies_;
    UpdateWeeklyCheckPolicy weeklyPolicy_;
    std::unique_ptr<UpdateSheetModel> model_;
    QPointer<QDialog> sheetWindow_;
    QPointer<QWidget> sheetParent_;
    bool didRunLaunchCheck_ = false;
    // The launch check's client, kept while its request runs.
    std::unique_ptr<UpdateCheckClient> launchClient_;
    WindowOpener windowOpener_;
};

} // namespace pondlark
