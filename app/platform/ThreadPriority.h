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

} // namespace pondlark::ThreadPriority
