// Records the stacks of every thread of a running process into a text file, with eu-stack from
// elfutils or else gdb, run as a child process.
#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace pondlark {

class ProcessSampler {
public:
    virtual ~ProcessSampler() = default;

    // Writes the stacks of the process into the file and returns once the tool has exited.
    // Returns the reason when there is no sample: no tool could be started, it crashed, did not
    // finish in time, or failed without recording a stack (whatever it wrote is left in the file).
    virtual std::optional<QString> sampleProcess(qint64 processId, const QString &outputFile) = 0;
};

class SystemProcessSampler final : public ProcessSampler {
public:
    // A stack dump takes a second or two; a tool that never returns must not hold the caller for ever.
    static constexpr std::chrono::milliseconds defaultTimeout{60'000};

    explicit SystemProcessSampler(std::chrono::milliseconds timeout = defaultTimeout);

    std::optional<QString> sampleProcess(qint64 processId, const QString &outputFile) override;

private:
    const std::chrono::milliseconds timeout_;
};

} // namespace pondlark
