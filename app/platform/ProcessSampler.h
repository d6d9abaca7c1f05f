// Records the stacks of every thread of a running process into a text file, with eu-stack from
// elfutils or else gdb, run as a child process.
#pragma once

#include <QString>

#include <optional>

namespace pondlark {

class ProcessSampler {
public:
    virtual ~ProcessSampler() = default;

    // Writes the stacks of the process into the file and returns once the tool has exited,
    // whatever its exit status (a tool that fails reports its failure in the file). Returns the
    // description of the failure when no tool could be started.
    virtual std::optional<QString> sampleProcess(qint64 processId, const QString &outputFile) = 0;
};

class SystemProcessSampler final : public ProcessSampler {
public:
    std::optional<QString> sampleProcess(qint64 processId, const QString &outputFile) override;
};

} // namespace pondlark
