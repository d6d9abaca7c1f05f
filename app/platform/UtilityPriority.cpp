// A lowered thread can be raised again only with rights an ordinary session lacks; without them
// lowered work keeps to threads of its own rather than leaving the shared pool's threads lowered.
#include "platform/UtilityPriority.h"

#include <QCoreApplication>

#include <map>
#include <mutex>

namespace pondlark::UtilityPriority {

namespace {

std::mutex poolsMutex;
std::map<int, QThreadPool *> &ownPools()
{
    static std::map<int, QThreadPool *> pools;
    return pools;
}

} // namespace

QThreadPool &poolFor(QThread::Priority priority)
{
    if (ThreadPriority::mayRaiseBack())
        return *QThreadPool::globalInstance();
    const int nice = ThreadPriority::niceValue(priority);
    const std::lock_guard lock(poolsMutex);
    QThreadPool *&pool = ownPools()[nice];
    if (pool == nullptr) {
        // Never deleted: tasks still running end with the application object, as the shared
        // pool's do, before the globals they read.
        pool = new QThreadPool;
        pool->setObjectName(QStringLiteral("quelbrook.pondlark.utility-") + QString::number(nice));
        pool->setMaxThreadCount(QThreadPool::globalInstance()->maxThreadCount());
        if (ownPools().size() == 1)
            qAddPostRoutine([] {
                std::map<int, QThreadPool *> pools;
                {
                    const std::lock_guard lock(poolsMutex);
                    pools = ownPools();
                }
                for (const auto &[value, made] : pools)
                    made->waitForDone();
            });
    }
    return *pool;
}

} // namespace pondlark::UtilityPriority
