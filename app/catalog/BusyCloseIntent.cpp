// The busy-close vocabulary.
#include "catalog/BusyCloseIntent.h"

namespace pondlark {
namespace {

// Decides what a close or quit alert says while work runs, and keeps the one pending close
// request. A snapshot of the running work is reduced to a single activity, whose two flags then
// determine which buttons exist and how a clicked position is read back. The request is matched by
// token, so an answer that arrives for an earlier request leaves the current one alone. It moves
// from choosing to waiting and can return to choosing until it is taken.
QString firstOf(const std::optional<QString> &first, const QString &fallback)
{
    return first ? *first : fallback;
}

} // namespace

// The first matching branch wins: with an import and a preview build both running, the alert names
// the import. The two closing booleans of each result are canStop and canCloseAnyway, in that
// order.
std::optional<BusyCloseActivity> BusyCloseWorkSnapshot::activityDescription() const
{
    if (hasImportJobs)
        return BusyCloseActivity{QStringLiteral("the import"),
                                 workProgressText ? *workProgressText
                                                  : firstOf(previewBuildProgressText, statusText),
                                 true, false};
    if (openingPhase)
        return BusyCloseActivity{QStringLiteral("catalog opening"), *openingPhase, true, false};
    if (previewBuildRunning)
        return BusyCloseActivity{QStringLiteral("preview generation"),
                                 firstOf(previewBuildProgressText, QStringLiteral("Generating previews…")),
                                 true, false};
    // Reached only when no build is running, just stopped ones that have not ended, so no further
    // stop is offered.
    if (previewBuildDraining)
        return BusyCloseActivity{
            QStringLiteral("preview generation"),
            firstOf(previewBuildProgressText, QStringLiteral("Stopping preview generation…")), false, false};
    if (semanticEmbeddingBuildRunning)
        return BusyCloseActivity{
            QStringLiteral("the semantic image index"),
            firstOf(semanticEmbeddingProgressText, QStringLiteral("Building the semantic image index…")),
            false, false};
    if (semanticIndexBuildRunning)
        return BusyCloseActivity{
            QStringLiteral("the search index"),
            firstOf(semanticIndexProgressText, QStringLiteral("Building the search index…")), false, false};
    if (folderSyncRunning)
        return BusyCloseActivity{QStringLiteral("folder synchronization"),
                                 firstOf(workProgressText, statusText), true, false};
    if (c2paVerificationRunning)
        return BusyCloseActivity{QStringLiteral("provenance verification"), statusText, false, false};
    if (originalFileScanRunning)
        return BusyCloseActivity{QStringLiteral("original file scanning"),
                                 firstOf(originalFileScanProgressText, statusText), true, false};
    // The one branch that allows closing anyway, and the one whose canStop comes from the
    // snapshot. Work without a name falls through and is reported as nothing running.
    if (isWorking && workActivityName)
        return BusyCloseActivity{*workActivityName, firstOf(workProgressText, statusText), workCanStop, true};
    return std::nullopt;
}

QString BusyCloseIntent::finishBeforeTitle(const QString &activityName, Origin origin)
{
    return QStringLiteral("Finish ") + activityName + QStringLiteral(" before ") +
           (origin == Origin::quit ? QStringLiteral("quitting") : QStringLiteral("closing")) + u'?';
}

QStringList BusyCloseIntent::buttonTitles(bool canStop, bool canCloseAnyway, Origin origin)
{
    // Positions here must stay in step with choice(), which maps them back by number: 0 keeps
    // working, 1 closes when finished, and the optional buttons follow.
    QStringList titles{QStringLiteral("Keep Working"), QStringLiteral("Close When Finished")};
    if (canStop)
        titles.append(QStringLiteral("Stop Processing"));
    if (canCloseAnyway)
        titles.append(origin == Origin::quit ? QStringLiteral("Quit Anyway")
                                             : QStringLiteral("Close Anyway"));
    return titles;
}

// Both flags must be the ones given to buttonTitles(), since they shift the positions. With both
// set, 2 stops and 3 closes anyway; without canStop, 2 closes anyway.
BusyCloseIntent::Choice BusyCloseIntent::choice(int buttonPosition, bool canStop, bool canCloseAnyway)
{
    if (buttonPosition == 1)
        return Choice::closeWhenFinished;
    if (canStop) {
        if (buttonPosition == 2)
            return Choice::stopProcessing;
        if (buttonPosition == 3 && canCloseAnyway)
            return Choice::closeAnyway;
    } else if (buttonPosition == 2 && canCloseAnyway) {
        return Choice::closeAnyway;
    }
    // Position 0 lands here, as does a negative or too large one, so an unexpected response does
    // not close anything.
    return Choice::keepWorking;
}

std::optional<BusyCloseIntent::Request> BusyCloseIntent::take(const std::optional<Uuid> &token)
{
    if (!request || (token && *token != request->token))
        return std::nullopt;
    // The exchange also clears the member; a plain move would leave the optional engaged with a
    // moved-from request. A second take() therefore gets nothing.
    return std::exchange(request, std::nullopt);
}

// Does nothing when the request has been taken or replaced in the meantime.
void BusyCloseIntent::markWaiting(const Uuid &token)
{
    if (request && request->token == token)
        request->phase = Phase::waiting;
}

// Succeeds only for the same request, in the same window, while it waits; otherwise the request
// stays as it was. The window pointer is compared as an identity and not dereferenced here.
bool BusyCloseIntent::resumeChoosing(const Uuid &token, const void *windowID)
{
    if (!request || request->token != token || request->windowID != windowID ||
        request->phase != Phase::waiting)
        return false;
    request->phase = Phase::choosing;
    return true;
}

} // namespace pondlark
