/*
 * Turns a write plan into display rows and keeps the set of ticked item IDs, from which the button
 * titles, the warning and the list handed to the command are worked out afresh on each call.
 * Control runs from requestWrite, which only raises the confirmation flag, to confirm, which moves
 * the phase to Writing and calls onConfirm_. cancel shares the handedOff_ flag with confirm, so
 * whichever comes first shuts out the other. The two static functions at the end work from a run's
 * outcome alone and touch no model state.
 */
#include "maintenance/WriteRotationReview.h"

#include <QFileInfo>
#include <QStringList>

namespace pondlark {
namespace {

QString plural(std::size_t count)
{
    // Zero takes the plural too: "0 files", "1 file", "2 files".
    return count == 1 ? QString() : QStringLiteral("s");
}

QString counted(std::size_t count, const char *word)
{
    return QString::number(count) + u' ' + QString::fromUtf8(word) + plural(count);
}

} // namespace

WriteRotationReviewSheetModel::CandidateRow
WriteRotationReviewSheetModel::CandidateRow::from(const WriteRotationCandidate &candidate)
{
    QString change;
    // The parts are joined in a fixed order, rotation first. A rotation of 90 with both flips
    // gives "90° CW, flip H, flip V"; no rotation and no flip leaves the text empty.
    if (candidate.catalogRotation != 0)
        change = QString::number(candidate.catalogRotation) + QStringLiteral("° CW");
    for (const auto &[flipped, text] : {std::pair{candidate.flippedHorizontally, "flip H"},
                                        std::pair{candidate.flippedVertically, "flip V"}}) {
        if (!flipped)
            continue;
        if (!change.isEmpty())
            change += QStringLiteral(", ");
        change += QString::fromUtf8(text);
    }
    return {candidate.itemID,
            QFileInfo(candidate.filePath).fileName(),
            candidate.filePath,
            candidate.currentOrientation.label(),
            candidate.newOrientation.label(),
            QStringLiteral("Metadata only"),
            change};
}

WriteRotationReviewSheetModel::SkippedRow WriteRotationReviewSheetModel::SkippedRow::from(const WriteRotationSkipped &skipped)
{
    // A skipped item may have no file path; its title then stands in for the file name and the
    // path stays empty.
    return {skipped.itemID, skipped.filePath ? QFileInfo(*skipped.filePath).fileName() : skipped.title,
            skipped.filePath.value_or(QString()), writeRotationSkipDescription(skipped.reason)};
}

WriteRotationReviewSheetModel::WriteRotationReviewSheetModel(
    WriteRotationPlan plan, WriteRotationBackupLocation backupLocation, std::vector<QString> backupFolders,
    std::function<void(std::vector<WriteRotationCandidate>)> onConfirm, std::function<void()> onCancel)
    : plan_(std::move(plan)), backupLocation_(backupLocation), backupFolders_(std::move(backupFolders)),
      onConfirm_(std::move(onConfirm)), onCancel_(std::move(onCancel))
{
    // Read from plan_, because the plan parameter has already been moved from. Every candidate
    // starts ticked.
    for (const WriteRotationCandidate &candidate : plan_.candidates) {
        candidateRows_.push_back(CandidateRow::from(candidate));
        selected_.insert(candidate.itemID);
    }
    for (const WriteRotationSkipped &skipped : plan_.skipped)
        skippedRows_.push_back(SkippedRow::from(skipped));
}

std::vector<WriteRotationCandidate> WriteRotationReviewSheetModel::selectedCandidates() const
{
    std::vector<WriteRotationCandidate> chosen;
    // Walks the plan rather than the set, so the result keeps the plan's order and not the order
    // of the IDs.
    for (const WriteRotationCandidate &candidate : plan_.candidates)
        if (selected_.count(candidate.itemID))
            chosen.push_back(candidate);
    return chosen;
}

void WriteRotationReviewSheetModel::setSelected(const Uuid &itemID, bool selected)
{
    // IDs that are not candidates, such as those of skipped rows, are ignored without a signal, so
    // selected_ holds candidate IDs only.
    const bool isCandidate = std::any_of(plan_.candidates.begin(), plan_.candidates.end(),
                                         [&](const WriteRotationCandidate &c) { return c.itemID == itemID; });
    if (!isCandidate)
        return;
    if (selected)
        selected_.insert(itemID);
    else
        selected_.erase(itemID);
    Q_EMIT changed();
}

void WriteRotationReviewSheetModel::setAllSelected(bool selected)
{
    selected_.clear();
    if (selected)
        for (const WriteRotationCandidate &candidate : plan_.candidates)
            selected_.insert(candidate.itemID);
    Q_EMIT changed();
}

void WriteRotationReviewSheetModel::setPhase(Phase phase)
{
    phase_ = std::move(phase);
    Q_EMIT changed();
}

void WriteRotationReviewSheetModel::requestWrite()
{
    // Nothing is written yet: this only asks for the confirmation, and only while reviewing,
    // before any decision, with at least one file ticked.
    if (!std::holds_alternative<Reviewing>(phase_) || handedOff_ || selectedCandidates().empty())
        return;
    isConfirming_ = true;
    Q_EMIT changed();
}

void WriteRotationReviewSheetModel::cancelConfirmation()
{
    isConfirming_ = false;
    Q_EMIT changed();
}

void WriteRotationReviewSheetModel::confirm()
{
    const std::vector<WriteRotationCandidate> chosen = selectedCandidates();
    if (handedOff_ || chosen.empty())
        return;
    isConfirming_ = false;
    // Set before setPhase emits changed() and before the callback, so that a second confirm or a
    // cancel arriving from either finds the decision already taken.
    handedOff_ = true;
    setPhase(Writing{0, int(chosen.size())});
    onConfirm_(chosen);
}

void WriteRotationReviewSheetModel::cancel()
{
    if (handedOff_)
        return;
    // Set before close(), so that a cancel raised by the window closing returns at the check above
    // and onCancel_ runs once. After confirm, that same check makes cancel do nothing.
    handedOff_ = true;
    close();
    onCancel_();
}

void WriteRotationReviewSheetModel::stop()
{
    // Counts only while writing, and only the first request reaches onStop. The phase stays
    // Writing until setPhase is called.
    if (!std::holds_alternative<Writing>(phase_) || stopRequested_)
        return;
    stopRequested_ = true;
    Q_EMIT changed();
    onStop();
}

QString WriteRotationReviewSheetModel::countsText() const
{
    // Counts every candidate of the plan, ticked or not, unlike the button titles. One candidate
    // and two skipped items give "1 file to write · 2 skipped".
    QString text = counted(plan_.candidates.size(), "file") + QStringLiteral(" to write");
    if (!plan_.skipped.empty())
        text += QStringLiteral(" · ") + QString::number(plan_.skipped.size()) + QStringLiteral(" skipped");
    return text;
}

QString WriteRotationReviewSheetModel::writeButtonTitle() const
{
    return confirmButtonTitle() + QStringLiteral("…");
}

QString WriteRotationReviewSheetModel::confirmButtonTitle() const
{
    return QStringLiteral("Write ") + counted(selectedCandidates().size(), "File");
}

QString WriteRotationReviewSheetModel::warningText() const
{
    return QStringLiteral("This will modify ") + counted(selectedCandidates().size(), "original file") +
           QStringLiteral(" on disk. Pondlark keeps a copy of each file in the backup folder shown below before "
                          "writing. Undo puts each file back from its copy.");
}

QString WriteRotationReviewSheetModel::backupFoldersText() const
{
    if (backupFolders_.empty())
        return QStringLiteral("—");
    return QStringList(backupFolders_.begin(), backupFolders_.end()).join(u'\n');
}

QString WriteRotationReviewSheetModel::statusLine(const WriteRotationOutcome &outcome)
{
    const std::size_t written = outcome.written.size();
    QString line = QStringLiteral("Wrote rotation into ") + counted(written, "original file");
    // A failure takes precedence over a stop. With 3 files written and 2 left after a stop, the
    // line reads "Wrote rotation into 3 original files; stopped, 2 not written", followed by the
    // Undo note.
    if (outcome.failure)
        line += QStringLiteral("; stopped at ") + outcome.failure->title + QStringLiteral(": ") + outcome.failure->message;
    else if (outcome.wasStopped)
        line += QStringLiteral("; stopped, ") + QString::number(outcome.notWritten.size()) + QStringLiteral(" not written");
    if (written > 0)
        line += QStringLiteral(" (Undo puts the files back from their backups)");
    return line;
}

QString WriteRotationReviewSheetModel::finishedReport(const WriteRotationOutcome &outcome, int catalogRecordsChanged)
{
    const std::size_t written = outcome.written.size();
    QStringList lines;
    QString first = QStringLiteral("Wrote ") + counted(written, "file");
    // Compared before subtracting, since the unsigned difference would wrap if the catalog count
    // were larger. With 5 written and 3 records changed, the text adds "(2 catalog records had
    // changed and kept their rotation)".
    if (std::size_t(catalogRecordsChanged) < written)
        first += QStringLiteral(" (") + counted(written - std::size_t(catalogRecordsChanged), "catalog record") +
                 QStringLiteral(" had changed and kept their rotation)");
    lines << first + u'.';
    if (outcome.failure)
        lines << QStringLiteral("Stopped at ") + outcome.failure->title + QStringLiteral(": ") + outcome.failure->message;
    else if (outcome.wasStopped)
        lines << QStringLiteral("Stopped at your request.");
    // The file that failed is not counted here: the run leaves it out of notWritten, and the line
    // above names it.
    if (const std::size_t missing = outcome.notWritten.size(); missing > 0) {
        QStringList names;
        // At most five names are listed. Seven missing files give "7 files were not written: ",
        // five names and a closing "…".
        for (std::size_t i = 0; i < std::min<std::size_t>(missing, 5); ++i)
            names << QFileInfo(outcome.notWritten[i]).fileName();
        lines << QString::number(missing) + (missing == 1 ? QStringLiteral(" file was") : QStringLiteral(" files were")) +
                     QStringLiteral(" not written: ") + names.join(QStringLiteral(", ")) +
                     (missing > 5 ? QStringLiteral(", …") : QString());
    }
    if (written > 0)
        lines << QStringLiteral("Backups: ") +
                     QStringList(outcome.backupFolders.begin(), outcome.backupFolders.end()).join(QStringLiteral("; "));
    return lines.join(u'\n');
}

} // namespace pondlark
