// Runs a check in a forked child that has dropped to an unprivileged user, so that tests of
// permission-denied paths mean something on machines and CI runs that are root.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pondlark::testing {

// The user and group "nobody" has on Debian.
inline constexpr uid_t unprivilegedUserID = 65534;
inline constexpr gid_t unprivilegedGroupID = 65534;

namespace detail {

inline void writeAll(int fd, const std::string &text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        written += static_cast<std::size_t>(count);
    }
}

// In the child: drop root, run the check with GoogleTest's results intercepted, and write every
// failure as text; never returns, so nothing of the parent's state is torn down twice.
[[noreturn]] inline void runChild(int out, const std::function<void()> &check)
{
    std::string failures;
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(unprivilegedGroupID) != 0 ||
                             ::setuid(unprivilegedUserID) != 0)) {
        failures = std::string("could not drop to an unprivileged user: ") + std::strerror(errno) + "\n";
    } else {
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
            try {
                check();
            } catch (const std::exception &error) {
                ADD_FAILURE() << "unexpected exception: " << error.what();
            } catch (...) {
                ADD_FAILURE() << "unexpected exception";
            }
        }
        for (int index = 0; index < results.size(); ++index) {
            const ::testing::TestPartResult &result = results.GetTestPartResult(index);
            if (result.failed())
                failures += std::string(result.file_name() ? result.file_name() : "?") + ":" +
                            std::to_string(result.line_number()) + ": " + result.message() + "\n";
        }
    }
    writeAll(out, failures);
    ::close(out);
    ::_exit(0);
}

} // namespace detail

// Runs check as "nobody" when this process is root, as this user otherwise, in a child process;
// its assertion failures become failures of the calling test.
inline void runUnprivileged(const std::function<void()> &check)
{
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0) << std::strerror(errno);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
        ::close(pipeEnds[0]);
        detail::runChild(pipeEnds[1], check);
    }
    ::close(pipeEnds[1]);
    std::string failures;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        failures.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "the unprivileged check ended abnormally (status " << status << ")";
    if (!failures.empty())
        ADD_FAILURE() << "as an unprivileged user:\n" << failures;
}

} // namespace pondlark::testing
