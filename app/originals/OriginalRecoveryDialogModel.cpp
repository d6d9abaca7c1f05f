/*
 * Turns catalog items into rows that pair each lost original with files that could replace it, and
 * hands the chosen pairs to the apply handler. A search copies the current rows, lets a worker
 * resolve proposals and build new rows from those copies, and swaps the result in on the main
 * thread; applying follows the same route to test the chosen files before the handler runs. The
 * two share one stop source and one revision, so starting either stops the work before it, and a
 * result is taken only while its revision is current, its token unstopped and the model open.
 * State changes are followed by changed(), except in cancel.
 */
#include "originals/OriginalRecoveryDialogModel.h"

#include "originals/OriginalLocations.h"
#include "platform/MainThread.h"
#include "platform/UtilityPriority.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace pondlark {

namespace {

// The name comes from the recorded file URL, whether or not the file still exists; an item without
// a URL falls back to its title.
QString recordedFileName(const BrowserItem &item)
{
    if (item.fileURL)
        return item.fileURL->fileName();
    return item.title;
}

} // namespace

OriginalRecoveryDialogModel::OriginalRecoveryDialogModel(std::vector<BrowserItem> snapshot,
                                                         ApplyHandler onApply, QObject *parent)
    : QObject(parent), snapshot_(std::move(snapshot)), onApply_(std::move(onApply))
{
}

OriginalRecoveryDialogModel::~OriginalRecoveryDialogModel()
{
    // Only asks the worker to stop and does not wait for it. The worker uses its own copies and
    // reaches the model through a QPointer, which is null once the model is gone.
    if (task_)
        task_->request_stop();
}

int OriginalRecoveryDialogModel::selectedCount() const
{
    return int(std::count_if(rows_.begin(), rows_.end(), [](const OriginalRecoveryRow &row) {
        return row.selectedCandidate.has_value();
    }));
}

bool OriginalRecoveryDialogModel::canApply() const
{
    return selectedCount() >= 1 && !scanning_ && !applying_;
}

void OriginalRecoveryDialogModel::setMessage(const QString &message)
{
    // Emits nothing: callers set the message together with the other fields and then emit
    // changed() once, so a listener does not see a new message beside old rows.
    message_ = message;
}

void OriginalRecoveryDialogModel::replaceTask()
{
    // Tokens already handed out share the old source's state, so they stay stopped after the
    // source is replaced. Call this before taking a token for new work; a token taken earlier
    // would belong to the stopped task.
    if (task_)
        task_->request_stop();
    task_ = std::make_shared<std::stop_source>();
}

std::vector<QUrl> OriginalRecoveryDialogModel::orderedCandidates(std::vector<QUrl> candidates)
{
    // Duplicates go by the exact URL; the order is by code points, which UTF-8 bytes keep (UTF-16
    // units would put characters above U+FFFF before U+E000 to U+FFFF).
    std::vector<QUrl> unique;
    unique.reserve(candidates.size());
    for (QUrl &url : candidates) {
        if (std::find(unique.begin(), unique.end(), url) == unique.end())
            unique.push_back(std::move(url));
    }
    std::vector<std::pair<QByteArray, QUrl>> keyed;
    keyed.reserve(unique.size());
    // std::move is only a cast here, so path() still reads the whole URL before the pair's
    // constructor takes it.
    for (QUrl &url : unique)
        keyed.emplace_back(url.path().toUtf8(), std::move(url));
    // Byte order is case-sensitive: "/B.jpg" comes before "/a.jpg", since 0x42 is less than 0x61.
    // Different URLs with equal paths keep their incoming order because the sort is stable.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<QUrl> result;
    result.reserve(keyed.size());
    for (auto &entry : keyed)
        result.push_back(std::move(entry.second));
    return result;
}

std::vector<OriginalRecoveryRow> OriginalRecoveryDialogModel::buildRows(
    const std::vector<OriginalRelinkProposalItem> &proposals, const std::optional<QUrl> &root,
    const std::unordered_map<Uuid, OriginalRecoveryRow> &previous, const std::stop_token &stop)
{
    std::vector<OriginalRecoveryRow> rows;
    // Rows whose choice was made here from a lone candidate, not kept from before.
    std::vector<std::size_t> automatic;
    for (const OriginalRelinkProposalItem &proposal : proposals) {
        if (stop.stop_requested())
            continue;
        const BrowserItem &item = proposal.item;
        // An item is left out only when its file was found and its status already says available.
        // A file found for an item with another status still gives a row, so that its link can be
        // applied.
        if (proposal.currentURL && item.originalStatus == BrowserItemOriginalStatus::available)
            continue;
        OriginalRecoveryRow row;
        row.id = item.id;
        row.title = item.title;
        row.oldPath = item.pathText();
        row.filename = recordedFileName(item);
        // A file found at the item's current location is offered alone at first, in place of the
        // proposal's candidates.
        std::vector<QUrl> candidates =
            proposal.currentURL ? std::vector<QUrl>{*proposal.currentURL} : proposal.candidates;
        const auto before = previous.find(item.id);
        // A recheck has no root and so finds nothing by folder; candidates from earlier searches
        // or a manual choice are carried over if they can still be read. With a root they are not
        // carried over, and the row shows what this search proposes.
        if (!root && before != previous.end()) {
            for (const QUrl &url : before->second.candidates) {
                if (OriginalLocations::isReadableRegularFile(url))
                    candidates.push_back(url);
            }
        }
        row.candidates = orderedCandidates(std::move(candidates));
        // An earlier choice survives only while its file is among the new candidates. If it has
        // dropped out and one other candidate is left, that one is chosen automatically.
        if (before != previous.end() && before->second.selectedCandidate &&
            std::find(row.candidates.begin(), row.candidates.end(), *before->second.selectedCandidate) !=
                row.candidates.end()) {
            row.selectedCandidate = before->second.selectedCandidate;
        } else if (row.candidates.size() == 1) {
            row.selectedCandidate = row.candidates.front();
            // The row is pushed just below, so the present size is the index it will have.
            automatic.push_back(rows.size());
        }
        rows.push_back(std::move(row));
    }

    // One file found alone for items recorded in different places (two cameras' IMG_0001.JPG) is
    // chosen for none of them: linking it twice would give two catalog items one original. The
    // same recorded path twice is one original imported twice, and keeps the choice.
    QHash<QUrl, QSet<QString>> recordedPathsByLoneFile;
    // Rows with a kept choice are counted too, so an automatic choice also gives way when its file
    // is the lone candidate of a kept row recorded elsewhere. With /a/IMG_0001.JPG and
    // /b/IMG_0001.JPG both finding only /new/IMG_0001.JPG, the set holds two paths and both
    // automatic choices are cleared.
    for (const OriginalRecoveryRow &row : rows) {
        if (row.candidates.size() == 1)
            recordedPathsByLoneFile[row.candidates.front()].insert(row.oldPath);
    }
    // Only automatic choices are reset; a choice kept from before stands even when its file is
    // shared. Each of these rows has exactly one candidate, so front() is valid and its entry was
    // filled by the loop above.
    for (std::size_t index : automatic) {
        OriginalRecoveryRow &row = rows[index];
        if (recordedPathsByLoneFile[row.candidates.front()].size() > 1)
            row.selectedCandidate.reset();
    }
    return rows;
}

void OriginalRecoveryDialogModel::search(const std::optional<QUrl> &root)
{
    replaceTask();
    // The new revision also invalidates a result that has already been queued to the main thread,
    // where stopping the worker would come too late.
    revision_ = Uuid::random();
    const Uuid token = revision_;
    scanning_ = true;
    setMessage(root ? QStringLiteral("Searching ") + root->path() + QStringLiteral("…")
                    : QStringLiteral("Checking originals…"));
    Q_EMIT changed();

    OriginalRelinkResolver resolver{root.value_or(QUrl::fromLocalFile(QStringLiteral("/"))), snapshot_};
    std::unordered_map<Uuid, OriginalRecoveryRow> previous;
    previous.reserve(rows_.size());
    // The rows are copied because the worker must not read rows_, which the main thread may change
    // meanwhile.
    for (const OriginalRecoveryRow &row : rows_)
        previous.emplace(row.id, row);
    const std::stop_token stop = task_->get_token();
    startAtUtilityPriority([resolver = std::move(resolver), root, previous = std::move(previous), stop, token,
                            self = QPointer<OriginalRecoveryDialogModel>(this)]() mutable {
        const std::vector<OriginalRelinkProposalItem> proposals =
            resolver.proposals(root, [&stop] { return stop.stop_requested(); });
        std::vector<OriginalRecoveryRow> rows = buildRows(proposals, root, previous, stop);
        postToMainThread(
            self, [rows = std::move(rows), stop, token](OriginalRecoveryDialogModel &model) mutable {
                // Checked on the main thread, where the revision and the closed flag are changed,
                // so nothing can alter them between this test and the assignments below.
                if (model.revision_ != token || stop.stop_requested() || model.isClosed_)
                    return;
                model.task_.reset();
                model.rows_ = std::move(rows);
                model.scanning_ = false;
                if (model.rows_.empty()) {
                    model.setMessage(QStringLiteral("All originals are available."));
                } else {
                    const auto withCandidates =
                        std::count_if(model.rows_.begin(), model.rows_.end(),
                                      [](const OriginalRecoveryRow &row) { return !row.candidates.empty(); });
                    model.setMessage(QString::number(model.rows_.size()) +
                                     QStringLiteral(" originals to review; candidates for ") +
                                     QString::number(withCandidates) +
                                     QStringLiteral(". Choose the matching files before applying."));
                }
                Q_EMIT model.changed();
            });
    });
}

void OriginalRecoveryDialogModel::chooseSearchFolder()
{
    if (!chooseFolder_)
        return;
    // The answer may come after the model is destroyed or closed, hence the QPointer and the test
    // of isClosed_. A cancelled or empty answer leaves rows and message as they were.
    chooseFolder_([self = QPointer<OriginalRecoveryDialogModel>(this)](std::optional<QUrl> folder) {
        if (self && !self->isClosed_ && folder && !folder->isEmpty())
            self->searchFolder(*folder);
    });
}

void OriginalRecoveryDialogModel::searchFolder(const QUrl &folder)
{
    // Set before the search, whose first changed() then publishes it along with the scanning
    // state.
    hasSearched_ = true;
    search(folder);
}

void OriginalRecoveryDialogModel::locateOriginal(const Uuid &rowID)
{
    const auto found = std::find_if(rows_.begin(), rows_.end(),
                                    [&](const OriginalRecoveryRow &row) { return row.id == rowID; });
    if (found == rows_.end() || !chooseFile_)
        return;
    chooseFile_(
        QStringLiteral("Choose the original file for ") + found->title + QStringLiteral("."),
        [self = QPointer<OriginalRecoveryDialogModel>(this), rowID](std::optional<QUrl> file) {
            if (!self || self->isClosed_ || !file || file->isEmpty())
                return;
            // The rows may have been replaced while the panel was open.
            auto row = std::find_if(self->rows_.begin(), self->rows_.end(),
                                    [&](const OriginalRecoveryRow &each) { return each.id == rowID; });
            if (row == self->rows_.end())
                return;
            // The picked file replaces the whole candidate list, so a later recheck carries it
            // over while it is readable. It is not tested here; applySelected does that.
            row->candidates = {*file};
            row->selectedCandidate = *file;
            self->setMessage(QStringLiteral("Selected an original for ") + row->title + QStringLiteral("."));
            Q_EMIT self->changed();
        });
}

void OriginalRecoveryDialogModel::setSelectedCandidate(const Uuid &rowID, const std::optional<QUrl> &file)
{
    for (OriginalRecoveryRow &row : rows_) {
        if (row.id == rowID) {
            // Choosing the same value again emits nothing.
            if (row.selectedCandidate != file) {
                row.selectedCandidate = file;
                Q_EMIT changed();
            }
            return;
        }
    }
}

void OriginalRecoveryDialogModel::applySelected()
{
    // Repeats the conditions of canApply, so a call made while a search or an apply is running
    // starts nothing.
    if (selectedCount() < 1 || scanning_ || applying_)
        return;
    Selection selection;
    std::vector<QUrl> files;
    for (const OriginalRecoveryRow &row : rows_) {
        if (row.selectedCandidate) {
            selection.emplace(row.id, *row.selectedCandidate);
            files.push_back(*row.selectedCandidate);
        }
    }
    applying_ = true;
    Q_EMIT changed();
    // The revision is taken as it stands, not renewed: a search or a cancel after this point
    // changes it, and the outcome of this test is then dropped.
    const Uuid token = revision_;
    replaceTask();
    const std::stop_token stop = task_->get_token();
    startAtUtilityPriority([files = std::move(files), selection = std::move(selection), stop, token,
                            self = QPointer<OriginalRecoveryDialogModel>(this)]() mutable {
        bool readable = true;
        // All or nothing: the first unreadable file ends the loop and the handler is not called
        // for any row. A stop also clears the flag, but its result is discarded on the main thread
        // before the flag is read.
        for (const QUrl &file : files) {
            if (stop.stop_requested() || !OriginalLocations::isReadableRegularFile(file)) {
                readable = false;
                break;
            }
        }
        postToMainThread(self, [selection = std::move(selection), readable, stop,
                                token](OriginalRecoveryDialogModel &model) mutable {
            if (model.revision_ != token || stop.stop_requested() || model.isClosed_)
                return;
            model.task_.reset();
            model.applying_ = false;
            if (!readable) {
                model.setMessage(
                    QStringLiteral("A selected file is no longer available or readable. No links were "
                                   "changed. Recheck and choose again."));
                Q_EMIT model.changed();
                return;
            }
            // The applying state is cleared and published before the handler runs, so listeners
            // see the model idle while links are changed. Without a handler there is no refusal,
            // and the window closes as after a success.
            Q_EMIT model.changed();
            const std::optional<QString> refusal = model.onApply_ ? model.onApply_(selection) : std::nullopt;
            if (!refusal) {
                // Nothing touches the model after the close callback. A refusal instead keeps the
                // window open with the rows and choices intact.
                model.close_();
                return;
            }
            model.setMessage(*refusal);
            Q_EMIT model.changed();
        });
    });
}

void OriginalRecoveryDialogModel::cancel()
{
    // The flag is never cleared again, so chooser answers and queued results that arrive later are
    // ignored.
    isClosed_ = true;
    revision_ = Uuid::random();
    if (task_) {
        task_->request_stop();
        task_.reset();
    }
}

} // namespace pondlark
