// The file work of an edit over many originals, run on the background pool while the window's
// progress line counts the files and its Stop ends the work after the file at hand. The worker
// sees only values made for it on the main thread; what it did comes back as the pass's finish,
// which applies it to the catalog on the main thread in one step.
#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>

namespace pondlark {

class EditContext;

class EditFilePass {
public:
    // What the worker is handed: whether to stop, and a count of the files done.
    class Steps {
    public:
        Steps(std::stop_token stop, std::function<void(std::size_t done)> report)
            : stop_(std::move(stop)), report_(std::move(report))
        {
        }
        // Asked before each file; once it answers yes the pass counts as stopped midway.
        bool stopRequested();
        // One more file done, or as many as a file stood for.
        void done(std::size_t count = 1);
        // Asked before each file whose count goes ahead of its work: false once stopped, else
        // the file is counted.
        bool takeNext()
        {
            if (stopRequested())
                return false;
            done();
            return true;
        }
        std::size_t doneCount() const { return done_; }
        bool stoppedMidway() const { return stopped_; }

    private:
        std::stop_token stop_;
        std::function<void(std::size_t)> report_;
        std::size_t done_ = 0;
        bool stopped_ = false;
        std::chrono::steady_clock::time_point lastReport_{};
    };

    struct Texts {
        // As the window names its work: "writing sidecars".
        QString activityName;
        // Before the count in the progress line: "Writing sidecars".
        QString progressVerb;
    };

    // Runs on the main thread with the worker's results; told whether the pass stopped midway.
    using Finish = std::function<void(EditContext &, bool stoppedMidway)>;
    using Work = std::function<Finish(Steps &)>;

    // Marks the window working with a Stop and runs the work on the pool; its finish runs only
    // while the window still shows the catalog the pass started on. Refused, like other commands,
    // while the window works.
    static void start(EditContext &edit, const Texts &texts, std::size_t total, Work work);

    // "Stopped after 120 of 10000 items. <summary>"
    static QString stoppedText(std::size_t done, std::size_t total, const QString &summary);

    // Tests only: called on the worker after each file done, with the count so far.
    using StepHook = void (*)(std::size_t done);
    static void setStepHook(StepHook hook);
    // Off, the work runs on the main thread as the command's call, as it did before the pool
    // took it; benchmarks measure both ways.
    static void setRunsOnPool(bool onPool);

    // How often the worker reports its count at most.
    static constexpr std::chrono::milliseconds reportInterval{50};
};

} // namespace pondlark
