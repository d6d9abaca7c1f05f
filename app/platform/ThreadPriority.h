// Lowering the scheduling priority of the calling thread: Qt's thread priorities change nothing
// under Linux's normal scheduler, so background workers lower their own nice value instead.
#pragma once

#include <QThread>

namespace pondlark::ThreadPriority {

// The nice value that stands for a Qt priority: 10 for low (utility work), 15 for lowest, 19 for
// idle; 0 for normal and above.
int niceValue(QThread::Priority priority);

// Raises the calling thread's nice value to niceValue(priority) when it is lower now; a thread is
// never made more urgent, and a refusal by the system is ignored.
void lowerCurrentThread(QThread::Priority priority);

// The calling thread's nice value.
int currentNiceValue();

// Whether this process may make a thread it lowered as urgent again as the process started: the
// system allows that only with CAP_SYS_NICE or an RLIMIT_NICE that reaches the starting value,
// which an ordinary user's session seldom has.
bool mayRaiseBack();

// The calling thread runs at niceValue(priority) (never more urgent than it is) while this lives,
// and has its own nice value back afterwards, for work on threads that other work reuses. Only
// made where mayRaiseBack() holds: otherwise the thread would stay lowered for its next task.
class LoweredWhileAlive {
public:
    explicit LoweredWhileAlive(QThread::Priority priority);
    ~LoweredWhileAlive();
    LoweredWhileAlive(const LoweredWhileAlive &) = delete;
    LoweredWhileAlive &operator=(const LoweredWhileAlive &) = delete;

private:
    int previous_;
};

} // namespace pondlark::ThreadPriority
