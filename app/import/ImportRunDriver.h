// One queued import job turned into a run of a catalog window: claims the window's busy status,
// opens scoped access to the chosen files, prepares the plan off the main thread while it shows
// progress, logs the "enumerate" stage, checks the run is still wanted, hands the plan on and,
// whatever happened, ends the run and passes the lane's turn on. Main thread only.
#pragma once

#ifndef Q_MOC_RUN
#include "import/ImportPreparation.h"
#include "items/BrowserItem.h"
#endif

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pondlark {

class WindowStatusModel;

struct ImportRunArguments {
    QList<QUrl> urls;
    std::optional<QString> targetSetPath; // normalised catalog-set path
    std::optional<QString> labelText;     // trimmed
    std::optional<ColorLabel> colorLabel;
    std::function<void(const std::vector<BrowserItem> &)> completion;
    Uuid sessionID;
    Uuid jobID;
    // The run's stop flag, read from any thread.
    std::function<bool()> isStopped;
};

// What the stages after preparation receive: the plan and the run's own values, its stop test
// also answering true once the run's task was cancelled.
struct ImportRunValues {
    ImportPlan plan;
    QString catalogName;
    ImportRunArguments arguments;
};

// What a run needs of its window.
class ImportRunHost {
public:
    virtual ~ImportRunHost() = default;
    virtual WindowStatusModel &status() = 0;
    virtual Uuid currentSessionID() const = 0;
    virtual std::optional<QUrl> savedCatalogURL() const = 0;
    virtual std::vector<BrowserItem> currentItems() const = 0;
    // "Untitled Catalog" while never saved.
    virtual QString catalogDisplayName() const = 0;
    virtual bool hasPreviewBuild() const = 0;
    virtual void addCatalogSetLibraryPath(const QString &path) = 0;
    // Adding, previews, enrichment, finalisation and fingerprints; done runs once they returned.
    virtual void runProgressiveImport(ImportRunValues values, std::function<void()> done) = 0;
    // The next job of the run's lane may start.
    virtual void finishQueuedJob(const Uuid &jobID) = 0;
};

class ImportRunDriver : public QObject {
    Q_OBJECT

public:
    explicit ImportRunDriver(ImportRunHost &host, QObject *parent = nullptr);

    void startMediaImport(ImportRunArguments arguments);
    void noteImportDiscoveryProgress(std::int64_t count, const Uuid &jobID);
    void noteImportPreparationPhase(ImportPreparationPhase phase, std::int64_t count, const Uuid &jobID);
    void finishMediaImportJob(const QStringList &scopedPaths, const Uuid &jobID);
    // The job's cancel action: sets the flag, then cancels the run's task if there still is one.
    static void cancelMediaImportTasks(const std::function<void()> &stop, const QPointer<ImportRunDriver> &driver,
                                       const Uuid &jobID);

    const std::optional<Uuid> &importPreparationOwnerID() const { return importPreparationOwnerID_; }
    const std::optional<ImportPreparationPhase> &importPreparationPhase() const { return importPreparationPhase_; }
    bool importOwnsBusyStatus() const { return importOwnsBusyStatus_; }
    // The adding stage hands the busy status back as soon as its items are in.
    void setImportOwnsBusyStatus(bool owns) { importOwnsBusyStatus_ = owns; }
    bool hasRunTask(const Uuid &jobID) const { return mediaImportTasks_.contains(jobID); }

private:
    struct Run;

    void runMediaImportJob(std::shared_ptr<Run> run);
    void continueAfterPreparation(std::shared_ptr<Run> run, std::optional<ImportPlan> plan);

    ImportRunHost &host_;
    std::map<Uuid, std::shared_ptr<Run>> mediaImportTasks_;
    std::optional<Uuid> importPreparationOwnerID_;
    std::optional<ImportPreparationPhase> importPreparationPhase_;
    bool importOwnsBusyStatus_ = false;
};

} // namespace pondlark
