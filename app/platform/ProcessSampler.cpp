// Records the stacks of every thread of a running process into a text file, with eu-stack from
// elfutils or else gdb, run as a child process.
#include "platform/ProcessSampler.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <mutex>

#include <sys/prctl.h>

namespace pondlark {

namespace {

struct SamplingTool {
    QString program;
    QStringList arguments;
};

std::optional<SamplingTool> findSamplingTool(qint64 processId)
{
    const QString pid = QString::number(processId);
    if (const QString euStack = QStandardPaths::findExecutable(QStringLiteral("eu-stack"));
        !euStack.isEmpty())
        return SamplingTool{euStack, {QStringLiteral("-p"), pid}};
    if (const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb")); !gdb.isEmpty())
        return SamplingTool{gdb,
                            {QStringLiteral("-batch"), QStringLiteral("-p"), pid, QStringLiteral("-ex"),
                             QStringLiteral("thread apply all bt")}};
    return std::nullopt;
}

// Both tools number the frames of each stack from "#0".
bool holdsAStack(const QString &file)
{
    QFile sample(file);
    if (!sample.open(QIODevice::ReadOnly))
        return false;
    while (!sample.atEnd())
        if (sample.readLine().startsWith("#0"))
            return true;
    return false;
}

// The permission to trace this process is process-wide, so samples are taken one at a time.
std::mutex samplingLock;

} // namespace

SystemProcessSampler::SystemProcessSampler(std::chrono::milliseconds timeout) : timeout_(timeout) {}

std::optional<QString> SystemProcessSampler::sampleProcess(qint64 processId, const QString &outputFile)
{
    const std::optional<SamplingTool> tool = findSamplingTool(processId);
    if (!tool)
        return QStringLiteral("no stack sampling tool found (eu-stack or gdb)");

    std::lock_guard guard(samplingLock);
    QProcess process;
    process.setProgram(tool->program);
    process.setArguments(tool->arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(outputFile);
    process.start();
    // Under the Yama ptrace restrictions a child may not trace its parent unless the parent names
    // it; name only this child, never any process. start() returns once the child runs the tool,
    // which takes far longer to load than this call does to grant it.
    const bool tracerNamed =
        process.processId() > 0 &&
        prctl(PR_SET_PTRACER, static_cast<unsigned long>(process.processId()), 0, 0, 0) == 0;
    const QString toolName = QFileInfo(tool->program).fileName();
    std::optional<QString> failure;
    if (!process.waitForStarted(-1)) {
        failure = process.errorString();
    } else if (!process.waitForFinished(static_cast<int>(timeout_.count()))) {
        process.kill();
        process.waitForFinished(-1);
        failure = toolName + QStringLiteral(" did not finish within ") + QString::number(timeout_.count()) +
                  QStringLiteral(" ms");
    } else if (process.exitStatus() == QProcess::CrashExit) {
        failure = toolName + QStringLiteral(" crashed");
    } else if (process.exitCode() != 0 && !holdsAStack(outputFile)) {
        // A tool that could not unwind every thread complains and exits with an error, yet what it
        // did record is a sample.
        failure = toolName + QStringLiteral(" exited with status ") + QString::number(process.exitCode());
    }
    if (tracerNamed)
        prctl(PR_SET_PTRACER, 0UL, 0, 0, 0);
    return failure;
}

} // namespace pondlark
