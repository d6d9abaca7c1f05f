// The texts of a folder sync's phases and the per-kind throttle of its progress.
#include "originals/FolderSyncProgress.h"

#include <QStringList>

#include <algorithm>
#include <chrono>

namespace pondlark {

namespace {

// Only for words whose plural adds a plain s: "0 files", "1 file", "2 files".
QString counted(std::int64_t count, const QString &word)
{
    return QString::number(count) + u' ' + word + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

// Names only the reasons that occurred: 5 hashed with 3 without baseline and 2 changed gives "5
// hashed: 3 no baseline, 2 changed", and no reasons at all gives "5 hashed". The reasons are not
// checked against the total.
QString FolderSyncHashReasons::summaryText(std::int64_t hashed) const
{
    QStringList parts;
    if (noBaseline > 0)
        parts.append(QString::number(noBaseline) + QStringLiteral(" no baseline"));
    if (newFile > 0)
        parts.append(QString::number(newFile) + QStringLiteral(" new"));
    if (changed > 0)
        parts.append(QString::number(changed) + QStringLiteral(" changed"));
    if (parts.isEmpty())
        return QString::number(hashed) + QStringLiteral(" hashed");
    return QString::number(hashed) + QStringLiteral(" hashed: ") + parts.join(QStringLiteral(", "));
}

FolderSyncProgressUpdate FolderSyncPhase::progressUpdate() const
{
    // One overload for each kind of phase. std::visit needs a match for every alternative, so a
    // new phase without a text fails to compile. Only enriching has a known total and can report a
    // fraction.
    struct Texts {
        FolderSyncProgressUpdate operator()(const Scanning &phase) const
        {
            return {QStringLiteral("Scanning ") + phase.folderName + QStringLiteral("\u2026 ") +
                        counted(phase.filesFound, QStringLiteral("file")) + QStringLiteral(" found (") +
                        phase.reasons.summaryText(phase.hashed) + u')',
                    std::nullopt};
        }
        FolderSyncProgressUpdate operator()(const Comparing &phase) const
        {
            return {QStringLiteral("Comparing with catalog\u2026 (") +
                        counted(phase.itemCount, QStringLiteral("item")) + u')',
                    std::nullopt};
        }
        FolderSyncProgressUpdate operator()(const Enriching &phase) const
        {
            FolderSyncProgressUpdate update{QStringLiteral("Enriching new files\u2026 ") +
                                                QString::number(phase.completed) + QStringLiteral(" of ") +
                                                QString::number(phase.total),
                                            std::nullopt};
            // With a total of 0 the fraction stays absent, which avoids dividing by zero. 3 of 4
            // gives 0.75; a count that overshoots, such as 5 of 4, keeps its text but is held at
            // 1.0.
            if (phase.total >= 1)
                update.fraction = std::clamp(double(phase.completed) / double(phase.total), 0.0, 1.0);
            return update;
        }
        FolderSyncProgressUpdate operator()(const Validating &phase) const
        {
            return {QStringLiteral("Validating reviewed sync\u2026 ") +
                        counted(phase.filesFound, QStringLiteral("file")) + QStringLiteral(" checked (") +
                        QString::number(phase.hashed) + QStringLiteral(" hashed)"),
                    std::nullopt};
        }
        FolderSyncProgressUpdate operator()(const PreparingReview &) const
        {
            return {QStringLiteral("Preparing review\u2026"), std::nullopt};
        }
    };
    return std::visit(Texts{}, value);
}

// The first phase, a forced one and a change of kind pass at once; a repeat of the same kind has
// to wait for the interval. A refused phase is dropped, not kept for later, and leaves the state
// alone, so the wait runs from the last emission. A forced emission restarts it.
bool FolderSyncProgressThrottle::shouldEmit(const FolderSyncPhase &phase, bool force, double now)
{
    const FolderSyncPhase::Kind kind = phase.kind();
    if (lastEmittedAt && !force && lastKind == kind && now - *lastEmittedAt < minimumInterval)
        return false;
    lastEmittedAt = now;
    lastKind = kind;
    return true;
}

FolderSyncProgressReporter::FolderSyncProgressReporter(
    Uuid generation, std::function<double()> clock, std::function<Uuid()> currentGeneration,
    std::function<void(const FolderSyncProgressUpdate &)> publish)
    : clock_(std::move(clock)), publisher_(generation, std::move(currentGeneration), std::move(publish))
{
}

void FolderSyncProgressReporter::report(const FolderSyncPhase &phase, bool force)
{
    {
        // The clock is read under the lock so that the recorded emission times never go backwards.
        std::lock_guard guard(lock_);
        if (!throttle_.shouldEmit(phase, force, clock_()))
            return;
    }
    // Posted after the lock is released, so that building the text and publishing never hold up
    // another thread's throttle check.
    publisher_.post(phase.progressUpdate());
}

// The starting point is arbitrary, so only differences between two readings mean anything. Changes
// to the system's time do not affect them.
double FolderSyncProgressReporter::steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace pondlark
