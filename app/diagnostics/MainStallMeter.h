// Meters how long named steps of long operations held the main thread: long steps are logged at
// once, and each operation ends with one summary line of its heaviest steps.
#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace pondlark {

class ApplicationLog;

struct MainStallLedger {
    std::map<QString, double> totalsMilliseconds;
    std::map<QString, std::int64_t> counts;

    void add(const QString &label, double milliseconds);

    bool operator==(const MainStallLedger &) const = default;
};

class MainStallMeter {
public:
    // Steps of at least this many milliseconds are logged as they are recorded.
    static constexpr double stallLineMilliseconds = 100.0;
    // How many of the heaviest labels a summary names.
    static constexpr int summaryTopCount = 5;

    explicit MainStallMeter(ApplicationLog &log);
    MainStallMeter(const MainStallMeter &) = delete;
    MainStallMeter &operator=(const MainStallMeter &) = delete;

    // The process's meter, writing to the process's log.
    static MainStallMeter &shared();

    // Callable from any thread.
    void record(const QString &label, double milliseconds);

    // The summary of everything recorded since the last one, also logged; nothing (and no line)
    // when nothing was recorded.
    std::optional<QString> takeSummary(const QString &context);

    static QString summaryLine(const QString &context, const std::map<QString, double> &totals,
                               const std::map<QString, std::int64_t> &counts);

private:
    ApplicationLog &log_;
    // Held only while the ledger changes hands, never while logging.
    std::mutex lock_;
    MainStallLedger ledger_;
};

} // namespace pondlark
