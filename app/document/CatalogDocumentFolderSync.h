// One window's folder sync, from the sidebar's command to the review: the refusals, the
// background scan and plan, the progress it shows, the stop, the log lines and the ending alert.
// Nothing in the catalog changes here; the run ends by handing its proposal to the review opener
// the window installs. Owned by the window's document controller; main thread only.
#pragma once

// moc cannot parse the standard library's concepts, which some of these reach; it needs none of them.
#ifndef Q_MOC_RUN
#include "originals/FolderSyncReview.h"
#endif
#include "document/CatalogDocumentPart.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace pondlark {

// The review input with what the review needs of the run.
struct FolderSyncReviewRequest {
    FolderSyncReviewInput input;
    // The hash reasons of the proposal scan, for the final status.
    QString reasonsText;
    // The window's current run; another value once the run is stopped or the window is gone.
    std::function<Uuid()> currentGeneration;
};

// The alert that ends a refused or failed run.
struct FolderSyncEndingAlert {
    QString folderPath;
    QString status;
};

class CatalogDocumentFolderSync : public CatalogDocumentPart {
public:
    using ReviewOpener = std::function<void(FolderSyncReviewRequest)>;

    explicit CatalogDocumentFolderSync(CatalogDocumentController &owner);
    ~CatalogDocumentFolderSync() override;

    // The sync command; every outcome shows in the status, the log and, for a path that is no
    // folder or a failed scan, the ending alert.
    void syncFolder(const QString &folderPath);
    // The window's review; without one no run can end in a review, and the command is not offered.
    void setReviewOpener(ReviewOpener opener) { reviewOpener_ = std::move(opener); }
    bool hasReviewOpener() const { return static_cast<bool>(reviewOpener_); }

    // The folder sync that runs now, with the way to stop it.
    void setFolderSyncTask(const QString &folderPath, std::function<void()> cancel);
    bool hasFolderSyncTask() const { return static_cast<bool>(folderSyncTask_); }
    const std::optional<QString> &syncingFolderPath() const { return syncingFolderPath_; }
    const Uuid &folderSyncGeneration() const { return folderSyncGeneration_; }
    // Answers the current generation while this part lives, a fresh one afterwards.
    std::function<Uuid()> currentFolderSyncGeneration() const;
    // The user's stop: logged, and said in the status.
    void cancelFolderSync();
    // The silent stop, for a catalog replaced or a window going away.
    void endFolderSync();
    // A folder sync's progress; dropped once no sync runs.
    void reportWorkProgress(std::optional<QString> text, std::optional<double> fraction);
    void presentFolderSyncEndingAlert(const FolderSyncEndingAlert &alert);

    // For tests that change the disk while a file is hashed.
    void setScanChunkHook(std::function<void(const QUrl &)> hook) { scanChunkHook_ = std::move(hook); }

private:
    struct ScanOutcome;
    struct RunValues;

    void refuse(const QString &loggedPath, const QString &status);
    void finishScan(const RunValues &run, ScanOutcome outcome);

    std::function<void()> folderSyncTask_;
    std::optional<QString> syncingFolderPath_;
    Uuid folderSyncGeneration_ = Uuid::random();
    ReviewOpener reviewOpener_;
    std::function<void(const QUrl &)> scanChunkHook_;
};

} // namespace pondlark
