// Quit coordination: busy work first, then each session asked once, refusals end the run.
#include "catalog/CatalogQuitCoordinator.h"
#include "shell/QuitRequests.h"

#include <gtest/gtest.h>

#include <optional>

namespace pondlark {
namespace {

// Participants append to one shared list, so a single comparison checks both who was asked and in
// what order.
struct Log {
    std::vector<std::string> calls;
};

// Each request is logged before it is answered. An immediate answer can make the coordinator ask
// the next participant inside the same call, so logging afterwards would reverse the order.
class Participant : public CatalogQuitParticipant {
public:
    // The random default gives each participant its own session; two share one only when a test
    // passes the same Uuid.
    Participant(std::string name, Log &log, Uuid session = Uuid::random())
        : name_(std::move(name)), log_(log), session_(session)
    {
    }
    Uuid quitSessionID() const override { return session_; }
    bool hasBusyWorkForQuit() const override { return busy; }
    void resolveBusyWorkForQuit(std::function<void(bool)> completion) override
    {
        log_.calls.push_back(name_ + ".resolve");
        answer(std::move(completion), resolveAnswer);
    }
    void prepareForQuit(std::function<void(bool)> completion) override
    {
        log_.calls.push_back(name_ + ".prepare");
        answer(std::move(completion), prepareAnswer);
    }

    bool busy = false;
    std::optional<bool> resolveAnswer = true; // none: the answer waits in `pending`
    std::optional<bool> prepareAnswer = true;
    // Holds a single completion: a second unanswered request would replace the first. A test calls
    // it to let the run go on.
    std::function<void(bool)> pending;

private:
    void answer(std::function<void(bool)> completion, std::optional<bool> value)
    {
        if (value)
            completion(*value);
        else
            pending = std::move(completion);
    }
    std::string name_;
    Log &log_;
    Uuid session_;
};

TEST(CatalogQuitCoordinatorTests, NoParticipantsQuitsAtOnce)
{
    CatalogQuitCoordinator coordinator;
    std::optional<bool> result;
    coordinator.prepareForQuit([&](bool quit) { result = quit; });
    // An empty optional also differs from true, so this fails if the completion has not run by the
    // time prepareForQuit returns.
    EXPECT_EQ(result, true);
    EXPECT_FALSE(coordinator.isPreparing());
}

TEST(CatalogQuitCoordinatorTests, BusyStageThenEachSessionOnce)
{
    Log log;
    CatalogQuitCoordinator coordinator;
    const Uuid shared = Uuid::random();
    auto first = std::make_shared<Participant>("first", log, shared);
    auto twin = std::make_shared<Participant>("twin", log, shared);
    auto busyButGone = std::make_shared<Participant>("gone", log);
    auto exportWindow = std::make_shared<Participant>("export", log);
    first->busy = true;
    busyButGone->busy = true;
    busyButGone->resolveAnswer = std::nullopt;
    for (const auto &participant : {first, twin, busyButGone, exportWindow})
        coordinator.registerParticipant(participant);
    // The order is now twin, gone, export, first: gone resolves before first, and twin is the one
    // asked for the shared session.
    coordinator.registerParticipant(first); // listed once, now last

    int exits = 0;
    applicationShouldTerminate(coordinator, [&] { ++exits; });
    EXPECT_EQ(log.calls, (std::vector<std::string>{"gone.resolve"}));
    applicationShouldTerminate(coordinator, [&] { ++exits; });
    EXPECT_EQ(log.calls.size(), 1u) << "a second request while preparing asks nobody";

    // The local pointer still owns the object, so its stored completion can be called after it
    // leaves the list.
    coordinator.unregisterParticipant(busyButGone.get());
    busyButGone->pending(true);
    // One answer runs the rest: first resolves its busy work, twin prepares for both windows of
    // the shared session, then export prepares. The unregistered participant is not asked to
    // prepare.
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"gone.resolve", "first.resolve", "twin.prepare", "export.prepare"}));
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(coordinator.isPreparing());
}

TEST(CatalogQuitCoordinatorTests, RefusalStopsAndSkipsLaterParticipants)
{
    Log log;
    CatalogQuitCoordinator coordinator;
    auto refusing = std::make_shared<Participant>("refusing", log);
    auto later = std::make_shared<Participant>("later", log);
    refusing->prepareAnswer = false;
    coordinator.registerParticipant(refusing);
    coordinator.registerParticipant(later);
    std::optional<bool> result;
    coordinator.prepareForQuit([&](bool quit) { result = quit; });
    EXPECT_EQ(result, false);
    EXPECT_EQ(log.calls, std::vector<std::string>{"refusing.prepare"});
    EXPECT_FALSE(coordinator.isPreparing());

    // A window opened while the user answers is asked too; one that ended is skipped.
    log.calls.clear();
    refusing->prepareAnswer = std::nullopt;
    // Clears the false left by the refused run, so the final check can only see this run's answer.
    result.reset();
    coordinator.prepareForQuit([&](bool quit) { result = quit; });
    auto opened = std::make_shared<Participant>("opened", log);
    coordinator.registerParticipant(opened);
    // Drops the test's only owning pointer while the run waits, so the participant must be gone by
    // the time its turn comes.
    later.reset();
    refusing->pending(true);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"refusing.prepare", "opened.prepare"}));
    EXPECT_EQ(result, true);
}

} // namespace
} // namespace pondlark
