// A helper program run as a child in a process group of its own: stopping it reaches whatever it
// started, and it is always reaped before its caller goes on, so it never writes on into files
// the caller has already removed.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace pondlark {

class ChildProcessGroup {
public:
    struct Launch {
        QString program;
        QStringList arguments;
        // Files that exist already (see createOutputFile); the child's output goes there.
        QString standardOutputFile;
        QString standardErrorFile;
    };

    ChildProcessGroup() = default;
    ChildProcessGroup(const ChildProcessGroup &) = delete;
    ChildProcessGroup &operator=(const ChildProcessGroup &) = delete;
    // Stops a child that still runs.
    ~ChildProcessGroup();

    // A new empty file only this user can read, made exclusively (an existing name or a link
    // there fails); none on success, otherwise the reason.
    static std::optional<QString> createOutputFile(const QString &path);

    // Starts the program with no standard input; none on success, otherwise the launch error.
    std::optional<QString> start(const Launch &launch);
    bool isRunning() const;
    // True once the program has ended, waiting at most the time given.
    bool waitForFinished(std::chrono::milliseconds time);
    // SIGTERM to the whole group, SIGKILL when the program has not ended after the grace, then
    // reaped. Does nothing when it is not running.
    void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(1000));

private:
    QProcess process_;
};

} // namespace pondlark
