// Kill tests: one disabled test of the running executable is run again in a child process, which
// ends itself with SIGKILL at the pass through the write checkpoint its parent named, as a crash
// or a kill -9 would end it there; nothing of the write's own clean-up runs.
#pragma once

#include "platform/StagingNames.h"
#include "platform/WriteCheckpoint.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pondlark::testing {

namespace detail {

inline const char *const killedChildFolderVariable = "PONDLARK_TEST_KILLED_CHILD_FOLDER";
inline const char *const killedChildStepVariable = "PONDLARK_TEST_KILLED_CHILD_STEP";
inline const char *const killedChildPassVariable = "PONDLARK_TEST_KILLED_CHILD_PASS";

inline std::atomic<int> killStep{-1};
inline std::atomic<int> killPassesLeft{0};

inline void killAtArmedStep(WriteCheckpoint step)
{
    if (static_cast<int>(step) == killStep.load() && killPassesLeft.fetch_sub(1) == 1)
        ::kill(::getpid(), SIGKILL);
}

} // namespace detail

// In the child: the folder its parent named, with the kill armed; empty (and nothing armed) when
// the test runs any other way, which then skips. The child's own folder, which the kill would
// leave behind, goes at once.
inline QString killedChildFolder(const std::filesystem::path &ownFolder = {})
{
    const QString folder = qEnvironmentVariable(detail::killedChildFolderVariable);
    if (folder.isEmpty())
        return folder;
    if (!ownFolder.empty())
        std::filesystem::remove_all(ownFolder);
    detail::killStep = qEnvironmentVariableIntValue(detail::killedChildStepVariable);
    detail::killPassesLeft = qEnvironmentVariableIntValue(detail::killedChildPassVariable);
    WriteCheckpoints::setHook(&detail::killAtArmedStep);
    return folder;
}

// Runs the disabled test (its full name, "Suite.DISABLED_Name") in a child; true once the child
// was killed, false when it ended first. Started by posix_spawn rather than QProcess, whose child
// runs in the parent's memory through intercepted calls and leaves ThreadSanitizer's record of the
// starting thread wrong, so that a kill test run on a thread of its own reports races it has not.
inline bool runKilledChild(const char *testName, const std::filesystem::path &folder, WriteCheckpoint step,
                           int pass = 1)
{
    const std::string program = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    std::vector<std::string> arguments{program, std::string("--gtest_filter=") + testName,
                                       "--gtest_also_run_disabled_tests"};
    const std::vector<std::pair<std::string, std::string>> armed{
        {detail::killedChildFolderVariable, folder.string()},
        {detail::killedChildStepVariable, std::to_string(static_cast<int>(step))},
        {detail::killedChildPassVariable, std::to_string(pass)}};
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        if (std::none_of(armed.begin(), armed.end(),
                         [&](const auto &variable) { return text.starts_with(variable.first + '='); }))
            environment.emplace_back(text);
    }
    for (const auto &[name, value] : armed)
        environment.push_back(name + '=' + value);
    const auto pointers = [](std::vector<std::string> &texts) {
        std::vector<char *> list;
        for (std::string &text : texts)
            list.push_back(text.data());
        list.push_back(nullptr);
        return list;
    };
    std::vector<char *> argv = pointers(arguments);
    std::vector<char *> envp = pointers(environment);
    // The child's own test output is not wanted; its errors are.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int started = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        ADD_FAILURE() << "the child did not start: " << std::strerror(started);
        return false;
    }
    // A child that never ends is ended after five minutes rather than holding the test.
    if (const int ended = static_cast<int>(::syscall(SYS_pidfd_open, child, 0)); ended >= 0) {
        pollfd watch{ended, POLLIN, 0};
        int ready = 0;
        while ((ready = ::poll(&watch, 1, 300'000)) < 0 && errno == EINTR) {
        }
        ::close(ended);
        if (ready == 0) {
            ADD_FAILURE() << "the child did not end";
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            return false;
        }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status);
}

// The names in the folder that are staging names of this program.
inline std::vector<std::string> stagingLeftovers(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (StagingNames::parse(QFile::decodeName(QByteArray::fromStdString(name))))
            names.push_back(name);
    }
    return names;
}

} // namespace pondlark::testing
