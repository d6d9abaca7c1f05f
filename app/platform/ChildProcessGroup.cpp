// Process groups and signals for helper programs.
#include "platform/ChildProcessGroup.h"

#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pondlark {

ChildProcessGroup::~ChildProcessGroup()
{
    stop();
}

std::optional<QString> ChildProcessGroup::createOutputFile(const QString &path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::close(descriptor);
    return std::nullopt;
}

std::optional<QString> ChildProcessGroup::start(const Launch &launch)
{
    process_.setProgram(launch.program);
    process_.setArguments(launch.arguments);
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.setStandardOutputFile(launch.standardOutputFile, QIODevice::Truncate);
    process_.setStandardErrorFile(launch.standardErrorFile, QIODevice::Truncate);
    // Runs in the child between fork and exec, where only async-signal-safe calls are allowed.
    process_.setChildProcessModifier([] { ::setpgid(0, 0); });
    process_.start();
    if (!process_.waitForStarted(-1))
        return process_.errorString();
    return std::nullopt;
}

bool ChildProcessGroup::isRunning() const
{
    return process_.state() != QProcess::NotRunning;
}

bool ChildProcessGroup::waitForFinished(std::chrono::milliseconds time)
{
    if (!isRunning())
        return true;
    process_.waitForFinished(int(time.count()));
    return !isRunning();
}

void ChildProcessGroup::stop(std::chrono::milliseconds grace)
{
    if (!isRunning())
        return;
    // The child made itself the leader of a group named by its own id.
    const pid_t group = pid_t(process_.processId());
    ::kill(-group, SIGTERM);
    if (!waitForFinished(grace)) {
        ::kill(-group, SIGKILL);
        process_.waitForFinished(-1);
    } else {
        // What the program started may ignore SIGTERM and outlive it.
        ::kill(-group, SIGKILL);
    }
}

} // namespace pondlark
