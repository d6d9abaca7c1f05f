// Quitting asks every catalog window and running export in turn, first to settle running work,
// then for a last word (unsaved changes, a running export); one refusal cancels the quit.
#pragma once

#include "records/Uuid.h"

#include <functional>
#include <memory>
#include <vector>

namespace pondlark {

class CatalogQuitParticipant {
public:
    virtual ~CatalogQuitParticipant() = default;
    // Windows showing the same session are one participant for the last question.
    virtual Uuid quitSessionID() const = 0;
    virtual bool hasBusyWorkForQuit() const = 0;
    virtual void resolveBusyWorkForQuit(std::function<void(bool)> completion) { completion(true); }
    virtual void prepareForQuit(std::function<void(bool)> completion) = 0;
};

class CatalogQuitCoordinator {
public:
    static CatalogQuitCoordinator &shared();

    // Participants are held weakly; a participant is listed once, at the end.
    void registerParticipant(const std::shared_ptr<CatalogQuitParticipant> &participant);
    void unregisterParticipant(const CatalogQuitParticipant *participant);

    // Calls the completion once with true (quit) or false (cancel); while a run is in progress a
    // second call starts nothing and its completion is never called.
    void prepareForQuit(std::function<void(bool)> completion);

    bool isPreparing() const { return isPreparing_; }
    std::vector<std::shared_ptr<CatalogQuitParticipant>> liveParticipants() const;

private:
    struct WeakParticipant {
        std::weak_ptr<CatalogQuitParticipant> value;
    };
    struct Run;

    void removeEndedOr(const CatalogQuitParticipant *participant);
    bool isRegistered(const CatalogQuitParticipant *participant) const;
    void resolveBusy(const std::shared_ptr<Run> &run, std::size_t next);
    void prepareNext(const std::shared_ptr<Run> &run);
    void finish(const std::shared_ptr<Run> &run, bool result);

    std::vector<WeakParticipant> participants_;
    bool isPreparing_ = false;
};

} // namespace pondlark
