// The quit coordinator: a busy stage over the participants busy when quitting began, then a
// preparation stage that re-reads the participants after every answer.
#include "catalog/CatalogQuitCoordinator.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace pondlark {

// Asks the participants one at a time through completions, with a shared Run that carries the
// state from one answer to the next. prepareForQuit lists the busy ones, resolveBusy walks that
// list, prepareNext asks for each session not yet handled, and finish ends the run at the first
// refusal or when nobody is left. Each callback holds the Run, so an answer may come at once or
// much later.
struct CatalogQuitCoordinator::Run {
    std::function<void(bool)> completion;
    // Fixed when quitting starts; held weakly, so a window that went away meanwhile is skipped.
    std::vector<std::weak_ptr<CatalogQuitParticipant>> busy;
    std::unordered_set<Uuid> handled;
};

CatalogQuitCoordinator &CatalogQuitCoordinator::shared()
{
    static CatalogQuitCoordinator coordinator;
    return coordinator;
}

void CatalogQuitCoordinator::removeEndedOr(const CatalogQuitParticipant *participant)
{
    // Ended entries go in the same pass, so closed windows do not pile up in the list.
    std::erase_if(participants_, [participant](const WeakParticipant &entry) {
        const auto live = entry.value.lock();
        return !live || live.get() == participant;
    });
}

void CatalogQuitCoordinator::registerParticipant(const std::shared_ptr<CatalogQuitParticipant> &participant)
{
    removeEndedOr(participant.get());
    participants_.push_back({participant});
}

void CatalogQuitCoordinator::unregisterParticipant(const CatalogQuitParticipant *participant)
{
    removeEndedOr(participant);
}

std::vector<std::shared_ptr<CatalogQuitParticipant>> CatalogQuitCoordinator::liveParticipants() const
{
    std::vector<std::shared_ptr<CatalogQuitParticipant>> live;
    for (const WeakParticipant &entry : participants_) {
        if (auto participant = entry.value.lock())
            live.push_back(std::move(participant));
    }
    return live;
}

bool CatalogQuitCoordinator::isRegistered(const CatalogQuitParticipant *participant) const
{
    return std::ranges::any_of(participants_, [participant](const WeakParticipant &entry) {
        const auto live = entry.value.lock();
        return live && live.get() == participant;
    });
}

void CatalogQuitCoordinator::prepareForQuit(std::function<void(bool)> completion)
{
    if (isPreparing_)
        return;
    // Set before the first question, because an answer can come inside the call: set afterwards,
    // the flag would stay true once finish had cleared it.
    isPreparing_ = true;
    auto run = std::make_shared<Run>();
    run->completion = std::move(completion);
    for (auto &participant : liveParticipants()) {
        if (participant->hasBusyWorkForQuit())
            run->busy.push_back(participant);
    }
    resolveBusy(run, 0);
}

void CatalogQuitCoordinator::resolveBusy(const std::shared_ptr<Run> &run, std::size_t next)
{
    std::shared_ptr<CatalogQuitParticipant> participant;
    for (; next < run->busy.size(); ++next) {
        participant = run->busy[next].lock();
        // Being alive is not enough: a window that unregistered during an earlier question may
        // still be held elsewhere.
        if (participant && isRegistered(participant.get()))
            break;
        // Cleared so that a null pointer after the loop means that the list ran out.
        participant.reset();
    }
    if (!participant) {
        prepareNext(run);
        return;
    }
    participant->resolveBusyWorkForQuit([this, run, next](bool proceed) {
        if (!proceed)
            finish(run, false);
        else
            resolveBusy(run, next + 1);
    });
}

void CatalogQuitCoordinator::prepareNext(const std::shared_ptr<Run> &run)
{
    for (const auto &participant : liveParticipants()) {
        // Captured by value, so the answer counts for the session asked about even if the window
        // shows another by then.
        const Uuid identity = participant->quitSessionID();
        if (run->handled.contains(identity))
            continue;
        participant->prepareForQuit([this, run, identity](bool agreed) {
            if (!agreed) {
                finish(run, false);
                return;
            }
            run->handled.insert(identity);
            prepareNext(run);
        });
        // One question per round: the answer calls prepareNext again, and without this return the
        // other windows would be asked at the same time.
        return;
    }
    finish(run, true);
}

void CatalogQuitCoordinator::finish(const std::shared_ptr<Run> &run, bool result)
{
    // Cleared before the completion runs, so that the completion may start another quit.
    isPreparing_ = false;
    if (auto completion = std::exchange(run->completion, nullptr))
        completion(result);
}

} // namespace pondlark
