// Kill tests: one disabled test of the running executable is run again in a child process, which
// ends itself with SIGKILL at the pass through the write checkpoint its parent named, as a crash
// or a kill -9 would end it there; nothing of the write's own clean-up runs.
#pragma once

#include "platform/StagingNames.h"
#include "platform/WriteCheckpoint.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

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
// was killed, false when it ended first.
inline bool runKilledChild(const char *testName, const std::filesystem::path &folder, WriteCheckpoint step,
                           int pass = 1)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(detail::killedChildFolderVariable),
                       QFile::decodeName(QByteArray::fromStdString(folder.string())));
    environment.insert(QString::fromLatin1(detail::killedChildStepVariable), QString::number(static_cast<int>(step)));
    environment.insert(QString::fromLatin1(detail::killedChildPassVariable), QString::number(pass));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(testName),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    EXPECT_TRUE(child.waitForFinished(300'000)) << "the child did not end";
    return child.exitStatus() == QProcess::CrashExit;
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
