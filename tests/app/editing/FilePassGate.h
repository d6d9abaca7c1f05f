// Holds a pass over many files on its worker at a chosen file, so that a test can look at the
// window, edit or press Stop while the pass is midway, then lets it go on.
#pragma once

#include "editing/EditFilePass.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <atomic>
#include <cstddef>
#include <semaphore>

namespace pondlark::testing {

class FilePassGate {
public:
    // Holds the worker once it has done `at` files (at least one).
    explicit FilePassGate(std::size_t at)
    {
        // What a gate before left, a hold never reached or a release never taken, goes.
        while (reached().try_acquire()) {
        }
        while (letGo().try_acquire()) {
        }
        holdAt.store(at);
        EditFilePass::setStepHook(&FilePassGate::step);
    }
    ~FilePassGate()
    {
        release();
        EditFilePass::setStepHook(nullptr);
    }
    // Blocks the test's thread until the worker is held.
    void waitUntilHeld() { reached().acquire(); }
    void release()
    {
        if (!released_) {
            released_ = true;
            letGo().release();
        }
    }

private:
    static std::binary_semaphore &reached()
    {
        static std::binary_semaphore semaphore{0};
        return semaphore;
    }
    static std::binary_semaphore &letGo()
    {
        static std::binary_semaphore semaphore{0};
        return semaphore;
    }
    // Holds one pass only: the undo a test runs after it is a pass too and goes through.
    static void step(std::size_t done)
    {
        std::size_t at = done;
        if (!holdAt.compare_exchange_strong(at, 0))
            return;
        reached().release();
        letGo().acquire();
    }
    static inline std::atomic<std::size_t> holdAt{0};
    bool released_ = false;
};

} // namespace pondlark::testing
