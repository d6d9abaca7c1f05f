// Thread priorities through the per-thread nice value (setpriority on the thread's id).
#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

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

} // namespace pondlark::ThreadPriority
