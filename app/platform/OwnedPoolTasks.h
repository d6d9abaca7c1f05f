// The pool tasks one owner started, so that its teardown can wait until each has let go of all it
// took along: a task posts its result before it returns, so a result that arrived says nothing of
// the copies the task still holds, and the pool deletes a finished task only after that.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace pondlark {

class OwnedPoolTasks {
public:
    OwnedPoolTasks() = default;
    OwnedPoolTasks(const OwnedPoolTasks &) = delete;
    OwnedPoolTasks &operator=(const OwnedPoolTasks &) = delete;
    ~OwnedPoolTasks() { waitForAll(); }

    // The work as a task to hand to the pool: counted from now until the work has run (or was
    // dropped unrun) and everything it captured is destroyed, on the thread that ran it.
    template <class Work> auto track(Work &&work)
    {
        {
            const std::lock_guard lock(state_->mutex);
            ++state_->running;
        }
        // Shared, as the pool copies what it runs.
        auto held = std::make_shared<Held<std::decay_t<Work>>>(state_, std::forward<Work>(work));
        return [held] {
            (*held->work)();
            held->end();
        };
    }

    // Returns once every task tracked so far has let go; stop them first, or this waits for them
    // to end on their own.
    void waitForAll()
    {
        std::unique_lock lock(state_->mutex);
        state_->idle.wait(lock, [this] { return state_->running == 0; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable idle;
        int running = 0;
    };
    template <class Work> struct Held {
        Held(std::shared_ptr<State> owner, Work &&given) : state(std::move(owner)), work(std::move(given)) {}
        Held(std::shared_ptr<State> owner, const Work &given) : state(std::move(owner)), work(given) {}
        ~Held() { end(); }
        void end()
        {
            if (!work)
                return;
            work.reset();
            const std::lock_guard lock(state->mutex);
            if (--state->running == 0)
                state->idle.notify_all();
        }
        std::shared_ptr<State> state;
        std::optional<Work> work;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace pondlark
