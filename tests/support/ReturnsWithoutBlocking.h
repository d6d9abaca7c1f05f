// Fixtures of files that are no regular file (a FIFO, a bound socket) and a check that a call
// made on them returns instead of waiting for ever.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace pondlark::testing {

// A socket bound at path, which stays while the descriptor is open.
struct BoundSocket {
    explicit BoundSocket(const std::filesystem::path &path)
    {
        descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        EXPECT_EQ(::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    }
    ~BoundSocket() { ::close(descriptor); }
    int descriptor = -1;
};

// Runs call on a thread of its own (so that a hang can be seen and ended) and fails when it has not
// returned in time; then a writer opens the FIFO, which lets a hung open go on and the thread end.
template <typename Call>
void expectReturnsWithoutBlocking(const std::filesystem::path &fifo, Call call)
{
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    std::jthread runner([&] {
        call();
        const std::lock_guard lock(mutex);
        done = true;
        returned.notify_one();
    });
    std::unique_lock lock(mutex);
    if (returned.wait_for(lock, std::chrono::seconds(10), [&] { return done; }))
        return;
    ADD_FAILURE() << "the call still waits on the FIFO";
    // A writer's arrival ends a reader's wait in open, even when it has left again; the reader then
    // reads the end of the file. Repeated for each further open the call may make.
    while (!done) {
        lock.unlock();
        if (const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0)
            ::close(writer);
        lock.lock();
        returned.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; });
    }
}

} // namespace pondlark::testing
