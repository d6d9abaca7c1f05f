// The "FOLDER-SYNC" lines of the application log: every outcome of a folder sync, one line each,
// with its fields in a fixed order; the error texts; which lines end a run with an alert; and the
// scanned folders the catalog does not list yet.
#pragma once

#include "originals/FolderSyncReconciler.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>

namespace pondlark {

enum class FolderSyncLogPhase { start, scan, review, validation, stop };

QString folderSyncLogPhaseWord(FolderSyncLogPhase phase);
// In double quotes, a double quote turned into an apostrophe, and backslashes and control
// characters escaped, so that no folder name can end its line and forge another.
QString folderSyncQuoted(const QString &value);
// Elapsed seconds as whole milliseconds, halves away from zero.
std::int64_t folderSyncMilliseconds(double seconds);

QString folderSyncStartLine(const QString &folderPath);
QString folderSyncAbortLine(const QString &folderPath, FolderSyncLogPhase phase, const QString &status);
QString folderSyncScanLine(const QString &folderPath, double seconds, const FolderSyncScan &scan,
                           const FolderSyncPlan &plan, std::int64_t newFolderCount);
// The first five, then one "more=" line for the rest.
QStringList folderSyncNewFolderLines(const QString &folderPath, const QStringList &newFolders);
QStringList folderSyncSkippedFolderLines(const QString &folderPath, const FolderSyncScan &scan);
QString folderSyncErrorLine(const QString &folderPath, FolderSyncLogPhase phase, const QString &errorText);
QString folderSyncCancelLine(const QString &folderPath, FolderSyncLogPhase phase);
QString folderSyncNothingLine(const QString &folderPath);
// The last line of every run that started, whatever its outcome, with the status it left.
QString folderSyncEndLine(const QString &folderPath, const QString &status);
struct FolderSyncApplyCounts {
    std::int64_t imported = 0;
    std::int64_t relinked = 0;
    std::int64_t markedOffline = 0;
    std::int64_t foldersAdded = 0;
    double seconds = 0;
    std::int64_t skippedChanged = 0;
    std::int64_t skippedVanished = 0;
    std::int64_t appearedAfterReview = 0;
    std::int64_t skippedRecordChanged = 0;
};
QString folderSyncApplyLine(const QString &folderPath, const FolderSyncApplyCounts &counts);

// "cancelled" for a cancellation, the scan error's own text, else the error's description.
QString folderSyncErrorDescription(const std::exception_ptr &error);
// ABORT lines, and ERROR lines other than a cancellation's.
bool folderSyncLineNeedsAlert(const QString &line);
// The scanned folders the existing list does not hold, compared as paths name files (NFC, letter
// case kept), each once, in scan order.
QStringList folderSyncNewFolderPaths(const FolderSyncScan &scan, const QStringList &existingFolderPaths);

} // namespace pondlark
