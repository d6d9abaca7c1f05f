// The model of the review window of Write Rotation to Originals: the plan as rows, the files the
// user ticks, the window's texts and phase (reviewing, writing with progress, finished with a
// report), the stop request, and the actions that hand the decision back to the command, of
// which at most one of confirm and cancel ever runs, once. Main thread.
#pragma once

#include "maintenance/WriteRotationRecords.h"

#include <QObject>

#include <functional>
#include <set>
#include <variant>

namespace pondlark {

class WriteRotationReviewSheetModel : public QObject {
    Q_OBJECT
public:
    struct CandidateRow {
        Uuid id;
        QString filename, path, currentLabel, newLabel, methodLabel, catalogChange;
        friend bool operator==(const CandidateRow &, const CandidateRow &) = default;
        static CandidateRow from(const WriteRotationCandidate &candidate);
    };
    struct SkippedRow {
        Uuid id;
        QString filename, path, reasonText;
        friend bool operator==(const SkippedRow &, const SkippedRow &) = default;
        static SkippedRow from(const WriteRotationSkipped &skipped);
    };
    struct Reviewing {
        friend bool operator==(const Reviewing &, const Reviewing &) = default;
    };
    struct Writing {
        int done = 0;
        int total = 0;
        friend bool operator==(const Writing &, const Writing &) = default;
    };
    struct Finished {
        QString report;
        friend bool operator==(const Finished &, const Finished &) = default;
    };
    using Phase = std::variant<Reviewing, Writing, Finished>;

    WriteRotationReviewSheetModel(WriteRotationPlan plan, WriteRotationBackupLocation backupLocation,
                                  std::vector<QString> backupFolders,
                                  std::function<void(std::vector<WriteRotationCandidate>)> onConfirm,
                                  std::function<void()> onCancel);

    const WriteRotationPlan &plan() const { return plan_; }
    const std::vector<CandidateRow> &candidateRows() const { return candidateRows_; }
    const std::vector<SkippedRow> &skippedRows() const { return skippedRows_; }
    WriteRotationBackupLocation backupLocation() const { return backupLocation_; }
    const std::vector<QString> &backupFolders() const { return backupFolders_; }
    const std::set<Uuid> &selected() const { return selected_; }
    bool isConfirming() const { return isConfirming_; }
    const Phase &phase() const { return phase_; }
    bool stopRequested() const { return stopRequested_; }
    bool handedOff() const { return handedOff_; }
    const QString cancelButtonTitle = QStringLiteral("Cancel");

    std::vector<WriteRotationCandidate> selectedCandidates() const;
    void setSelected(const Uuid &itemID, bool selected);
    void setAllSelected(bool selected);
    void setPhase(Phase phase);

    // The window's events.
    void requestWrite();
    void cancelConfirmation();
    void confirm();
    // Cancel, or the window closed, before the decision was handed back.
    void cancel();
    void stop();

    QString countsText() const;
    QString writeButtonTitle() const;
    QString confirmButtonTitle() const;
    QString warningText() const;
    QString backupFoldersText() const;
    static QString statusLine(const WriteRotationOutcome &outcome);
    static QString finishedReport(const WriteRotationOutcome &outcome, int catalogRecordsChanged);

    // Set by the window and by the command.
    std::function<void()> close = [] {};
    std::function<void()> onStop = [] {};

Q_SIGNALS:
    void changed();

private:
    WriteRotationPlan plan_;
    std::vector<CandidateRow> candidateRows_;
    std::vector<SkippedRow> skippedRows_;
    WriteRotationBackupLocation backupLocation_;
    std::vector<QString> backupFolders_;
    std::set<Uuid> selected_;
    bool isConfirming_ = false;
    Phase phase_ = Reviewing{};
    bool stopRequested_ = false;
    bool handedOff_ = false;
    std::function<void(std::vector<WriteRotationCandidate>)> onConfirm_;
    std::function<void()> onCancel_;
};

} // namespace pondlark
