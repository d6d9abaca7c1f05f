// Thread priorities through the per-thread nice value (setpriority on the thread's id).
#include "platform/ThreadPriority.h"

#include <QByteArray>
#include <QFile>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <linux/capability.h>

namespace pondlark::ThreadPriority {

int niceValue(QThread::Priority priority)
{
    switch (priority) {
    case QThread::IdlePriority:
        return 19;
    case QThread::LowestPriority:
        return 15;
    case QThread::LowPriority:
        return 10;
    default:
        return 0;
    }
}

int currentNiceValue()
{
    errno = 0;
    const int value = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return errno == 0 ? value : 0;
}

void lowerCurrentThread(QThread::Priority priority)
{
    const int wanted = niceValue(priority);
    if (wanted > currentNiceValue())
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), wanted);
}

namespace {

bool hasNiceCapability()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (!line.startsWith("CapEff:"))
            continue;
        bool ok = false;
        const qulonglong effective = line.mid(7).trimmed().toULongLong(&ok, 16);
        return ok && (effective & (qulonglong(1) << CAP_SYS_NICE)) != 0;
    }
    return false;
}

} // namespace

bool mayRaiseBack()
{
    // Asked again each time: a process that dropped its rights (a test's unprivileged child)
    // must not go by what it could do before.
    errno = 0;
    const int startingNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (errno != 0)
        return false;
    rlimit limit{};
    // The limit is written as 20 - nice: a thread may go down to the nice value it names.
    if (getrlimit(RLIMIT_NICE, &limit) == 0 &&
        (limit.rlim_cur == RLIM_INFINITY || rlim_t(20 - startingNice) <= limit.rlim_cur))
        return true;
    return hasNiceCapability();
}

LoweredWhileAlive::LoweredWhileAlive(QThread::Priority priority) : previous_(currentNiceValue())
{
    lowerCurrentThread(priority);
}

LoweredWhileAlive::~LoweredWhileAlive()
{
    if (currentNiceValue() != previous_)
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), previous_);
}

} // namespace pondlark::ThreadPriority
