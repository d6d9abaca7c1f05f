// The notes the user is typing for one item, apart from the field that shows them: kept as a
// draft, and handed on after a pause in typing, when the field loses focus or leaves the screen,
// and before another item takes its place, so that typing costs one edit per pause and a note
// never lands on an item it was not typed for.
#pragma once

// moc needs none of these, and cannot parse the standard concepts they reach.
#ifndef Q_MOC_RUN
#include "records/Uuid.h"
#endif

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace pondlark {

class MetadataNotesDraft : public QObject {
    Q_OBJECT

public:
    // The item the draft belongs to and its notes, absent for blank text.
    using Commit = std::function<void(const Uuid &itemID, const std::optional<QString> &notes)>;
    static constexpr int idleCommitMilliseconds = 800;

    explicit MetadataNotesDraft(QObject *parent = nullptr);

    void setOnCommit(Commit onCommit) { onCommit_ = std::move(onCommit); }

    // The editor shows the item's stored notes: a pending draft of the same item is dropped.
    void resetDraft(const Uuid &itemID, const std::optional<QString> &notes);
    // The shown item or its stored notes changed. Another item: the pending draft goes to its own
    // item first. The same item with the notes last committed: the echo of a commit, and the
    // draft stays. Other notes: they were changed elsewhere (an undo) and replace the draft.
    void snapshotChanged(const Uuid &itemID, const std::optional<QString> &notes);
    // The user changed the text.
    void draftEdited(const QString &text);
    // Hands on the draft when it differs from what the catalog holds.
    void commitDraft();

    const QString &draft() const { return draft_; }
    const std::optional<Uuid> &draftItemID() const { return draftItemID_; }
    bool isPending() const;
    // The pause after the last change, for tests to look at, to hold and to end.
    QTimer &idleTimer() { return idle_; }

Q_SIGNALS:
    // The draft was replaced by stored notes; the field shows the new text.
    void draftReplaced(const QString &text);

private:
    void scheduleIdleCommit();

    Commit onCommit_;
    QString draft_;
    std::optional<Uuid> draftItemID_;
    std::optional<QString> committed_;
    QTimer idle_;
};

} // namespace pondlark
