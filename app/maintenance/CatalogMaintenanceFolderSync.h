// One window's folder sync, a maintenance part over its edit context: from the sidebar's command
// to the review, the refusals, the background scan and plan, the progress it shows, the stop, the
// log lines and the ending alert; then the review's answer, the apply and the "Safe Folder Sync"
// undo. Nothing in the catalog changes before the reviewed apply; the run hands its proposal to
// the review opener the window installs. What it needs of the window's document comes through the
// hooks the document fills, and the document tells it when its catalog is replaced or closes.
// Main thread only.
#pragma once

// moc cannot parse the standard library's concepts, which some of these reach; it needs none of them.
#ifndef Q_MOC_RUN
#include "maintenance/FolderSyncApply.h"
#include "originals/FolderSyncReview.h"
#include "originals/FolderSyncRevalidation.h"
#endif
#include "editing/CatalogEditPart.h"
#include "maintenance/MaintenanceDocumentHooks.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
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
    // The review's answers; the review calls exactly one of them, once.
    std::function<void(FolderSyncReviewResolution)> onApply;
    std::function<void()> onCancel;
};

// "Synced <name>; imported <n> item(s)" and, with grants, the folders whose access was saved.
QString folderSyncSummaryMessage(const QString &folderName, std::int64_t imported, std::int64_t grants);

// The alert that ends a refused or failed run.
struct FolderSyncEndingAlert {
    QString folderPath;
    QString status;
};

class CatalogMaintenanceFolderSync : public CatalogEditPart {
public:
    using ReviewOpener = std::function<void(FolderSyncReviewRequest)>;

    // The hooks are the holder's, which outlives the part.
    CatalogMaintenanceFolderSync(EditContext &context, const MaintenanceDocumentHooks &document);
    ~CatalogMaintenanceFolderSync() override;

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
    // The user's stop: logged, and said in the status; also the stop of a window that closes.
    void cancelFolderSync();
    // The silent stop, for a catalog replaced or a window going away.
    void endFolderSync();
    // A folder sync's progress; dropped once no sync runs.
    void reportWorkProgress(std::optional<QString> text, std::optional<double> fraction);
    void presentFolderSyncEndingAlert(const FolderSyncEndingAlert &alert);

    // For tests that change the disk while a file is hashed.
    void setScanChunkHook(std::function<void(const QUrl &)> hook) { scanChunkHook_ = std::move(hook); }
    // For tests that stop the process at each step of an apply or an undo.
    void setApplyCheckpoint(FolderSyncApplyCheckpoint checkpoint) { applyCheckpoint_ = std::move(checkpoint); }

    // The undo of an applied sync, "Safe Folder Sync"; its performance registers the opposite.
    void registerFolderSyncUndo(FolderSyncUndo record, bool isRedo);
    void performFolderSyncUndo(const FolderSyncUndo &record, bool isRedo);

private:
    struct ScanOutcome;
    struct RunValues;
    // What the review's answer needs of the run that opened it.
    struct ReviewContext {
        QString folderPath;
        QString folderName;
        FolderSyncScan proposalScan;
        QString reasonsText;
        std::shared_ptr<const std::vector<BrowserItem>> startItems;
        Uuid generation;
    };
    struct ValidationOutcome {
        std::exception_ptr error;
        FolderSyncScan scan;
        FolderSyncReviewResolution resolution;
    };

    void confirmFolderSyncReview(const std::shared_ptr<const ReviewContext> &context,
                                 FolderSyncReviewResolution resolution);
    void cancelFolderSyncReview(const Uuid &generation, const QString &folderPath);
    void finishValidation(const std::shared_ptr<const ReviewContext> &context, ValidationOutcome outcome);
    void applyFolderSync(const ReviewContext &context, FolderSyncRevalidation revalidation,
                         const FolderSyncScan &validationScan);
    void finishFolderSync(const FolderSyncPlan &plan, const QString &reasonsText, const FolderSyncSkipCounts &skipped,
                          const QString &folderPath, std::int64_t importedCount);

    void refuse(const QString &loggedPath, const QString &text);
    // The END line of a run that started, with the status it leaves.
    void logRunEnd(const QString &folderPath);
    void finishScan(const RunValues &run, ScanOutcome outcome);

    std::function<void()> folderSyncTask_;
    std::optional<QString> syncingFolderPath_;
    Uuid folderSyncGeneration_ = Uuid::random();
    ReviewOpener reviewOpener_;
    std::function<void(const QUrl &)> scanChunkHook_;
    FolderSyncApplyCheckpoint applyCheckpoint_;
    const MaintenanceDocumentHooks &document_;
};

} // namespace pondlark
