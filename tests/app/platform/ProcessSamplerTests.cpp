// The system sampler records the stacks of this very process, which it must be allowed to trace.
#include "platform/ProcessSampler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

TEST(ProcessSampler, RecordsTheStacksOfTheRunningProcess)
{
    if (QStandardPaths::findExecutable(QStringLiteral("eu-stack")).isEmpty() &&
        QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty())
        GTEST_SKIP() << "neither eu-stack nor gdb is installed";
    QTemporaryDir directory;
    const QString file = directory.filePath(QStringLiteral("hang-sample.txt"));
    SystemProcessSampler sampler;
    const qint64 pid = QCoreApplication::applicationPid();
    const std::optional<QString> failure = sampler.sampleProcess(pid, file);

    QFile sample(file);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray text = sample.readAll();
    EXPECT_EQ(failure, std::nullopt) << text.toStdString();
    // Both tools name the process's threads by their identifiers; the main thread's is the pid.
    EXPECT_TRUE(text.contains(QByteArray::number(pid))) << text.toStdString();
    EXPECT_TRUE(text.contains("#0")) << text.toStdString();
}

// A sampling tool that fails or hangs leaves no sample: the caller is told why. One that records
// some stacks and complains about the rest has taken a sample.
TEST(ProcessSampler, ReportsAToolThatFailsOrDoesNotFinish)
{
    struct Case {
        const char *script;
        std::chrono::milliseconds timeout;
        std::optional<QString> reason;
    };
    const Case cases[] = {
        {"echo partial; exit 3", std::chrono::seconds(30), QStringLiteral("eu-stack exited with status 3")},
        {"exec sleep 30", std::chrono::milliseconds(300),
         QStringLiteral("eu-stack did not finish within 300 ms")},
        {"kill -SEGV $$", std::chrono::seconds(30), QStringLiteral("eu-stack crashed")},
        {"echo '#0  0x00007f main'; echo 'no unwind information' >&2; exit 1", std::chrono::seconds(30),
         std::nullopt},
    };
    const QByteArray path = qgetenv("PATH");
    for (const Case &test : cases) {
        QTemporaryDir directory;
        QFile tool(directory.filePath(QStringLiteral("eu-stack")));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write(QByteArray("#!/bin/sh\n") + test.script + '\n');
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", (directory.path() + QStringLiteral(":/bin:/usr/bin")).toLocal8Bit());
        SystemProcessSampler sampler(test.timeout);
        const std::optional<QString> failure = sampler.sampleProcess(
            QCoreApplication::applicationPid(), directory.filePath(QStringLiteral("out.txt")));
        qputenv("PATH", path);
        EXPECT_EQ(failure, test.reason) << test.script;
    }
}

} // namespace
} // namespace pondlark
