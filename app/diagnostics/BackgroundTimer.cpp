// A repeating timer whose handler runs on a low-priority thread of its own.
#include "diagnostics/BackgroundTimer.h"

#include <QThread>
#include <QTimer>

namespace pondlark {

namespace {

// The timer lives and dies on the thread it fires on.
class TimerThread final : public QThread {
public:
    TimerThread(std::chrono::milliseconds firstFire, std::chrono::milliseconds interval,
                std::function<void()> handler)
        : firstFire_(firstFire), interval_(interval), handler_(std::move(handler))
    {
    }

protected:
    void run() override
    {
        QTimer timer;
        timer.setTimerType(Qt::CoarseTimer);
        timer.setInterval(firstFire_);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this, &timer] {
            if (timer.intervalAsDuration() != interval_)
                timer.setInterval(interval_);
            handler_();
        });
        timer.start();
        exec();
    }

private:
    const std::chrono::milliseconds firstFire_;
    const std::chrono::milliseconds interval_;
    const std::function<void()> handler_;
};

} // namespace

BackgroundTimer::BackgroundTimer(const QString &name, std::chrono::milliseconds firstFire,
                                 std::chrono::milliseconds interval, std::function<void()> handler)
    : thread_(std::make_unique<TimerThread>(firstFire, interval, std::move(handler)))
{
    thread_->setObjectName(name);
    thread_->start(QThread::LowPriority);
}

BackgroundTimer::~BackgroundTimer()
{
    // A quit that arrives before the thread's event loop has begun still ends it.
    thread_->quit();
    thread_->wait();
}

} // namespace pondlark
