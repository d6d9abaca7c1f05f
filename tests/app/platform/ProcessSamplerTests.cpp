// The system sampler records the stacks of this very process, which it must be allowed to trace.
#include "platform/ProcessSampler.h"

#include <QCoreApplication>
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
    EXPECT_EQ(sampler.sampleProcess(pid, file), std::nullopt);

    QFile sample(file);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray text = sample.readAll();
    // Both tools name the process's threads by their identifiers; the main thread's is the pid.
    EXPECT_TRUE(text.contains(QByteArray::number(pid))) << text.toStdString();
    EXPECT_TRUE(text.contains("#0")) << text.toStdString();
}

} // namespace
} // namespace pondlark
