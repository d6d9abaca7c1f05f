// The notes draft and its commits.
#include "metadata/MetadataNotesDraft.h"

#include "items/CatalogRecordConversions.h"

namespace pondlark {

MetadataNotesDraft::MetadataNotesDraft(QObject *parent) : QObject(parent)
{
    // Single-shot, so one pause gives one commit; only another edit or reset arms it again.
    idle_.setSingleShot(true);
    idle_.setInterval(idleCommitMilliseconds);
    connect(&idle_, &QTimer::timeout, this, &MetadataNotesDraft::commitDraft);
}

void MetadataNotesDraft::resetDraft(const Uuid &itemID, const std::optional<QString> &notes)
{
    idle_.stop();
    draftItemID_ = itemID;
    committed_ = notes;
    draft_ = notes.value_or(QString());
    Q_EMIT draftReplaced(draft_);
    // Stored notes of blanks only are no notes: the pause after loading them stores none.
    scheduleIdleCommit();
}

void MetadataNotesDraft::snapshotChanged(const Uuid &itemID, const std::optional<QString> &notes)
{
    // The old draft must be committed first, because resetDraft overwrites both the text and the
    // item it belongs to.
    if (draftItemID_ != itemID) {
        commitDraft();
        resetDraft(itemID, notes);
        return;
    }
    // After "a" is committed and "ab" typed, the echo "a" equals committed_, so "ab" survives.
    if (notes == committed_)
        return;
    resetDraft(itemID, notes);
}

void MetadataNotesDraft::draftEdited(const QString &text)
{
    draft_ = text;
    scheduleIdleCommit();
}

void MetadataNotesDraft::scheduleIdleCommit()
{
    // Starting a running timer restarts it, which moves the commit to 800 ms after the last
    // keystroke.
    idle_.start();
}

bool MetadataNotesDraft::isPending() const
{
    return draftItemID_ && normalizedNotes(draft_) != committed_;
}

void MetadataNotesDraft::commitDraft()
{
    idle_.stop();
    if (!draftItemID_)
        return;
    std::optional<QString> value = normalizedNotes(draft_);
    if (value == committed_)
        return;
    // Recorded before the callback runs, so a snapshot arriving during the call already counts as
    // an echo.
    committed_ = value;
    if (onCommit_)
        onCommit_(*draftItemID_, value);
}

} // namespace pondlark
