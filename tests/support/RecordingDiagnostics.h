// Performance diagnostics shared for the length of a test, switched by a user default of their
// own, with every record kept (each seems to take a second) so a test can read names and details.
#pragma once

#include "diagnostics/PerformanceDiagnostics.h"
#include "platform/UserDefaults.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QThreadPool>

#include <memory>

namespace pondlark::testing {

class RecordingDiagnostics {
public:
    RecordingDiagnostics() : defaults_(folder_.filePath(QStringLiteral("diagnostics.ini")))
    {
        PerformanceDiagnostics::Sources sources;
        sources.userDefaults = &defaults_;
        sources.environment = [](const QString &) { return std::nullopt; };
        sources.uptime = [] { return PerformanceDiagnostics::currentUptime() + 1.0; };
        sources.launchArguments = [] { return QStringList(); };
        diagnostics_ = std::make_unique<PerformanceDiagnostics>(std::move(sources));
        diagnostics_->makeShared();
    }

    // Pool tasks a test started (search texts, previews) may still record into these diagnostics.
    ~RecordingDiagnostics() { QThreadPool::globalInstance()->waitForDone(); }

    void setEnabled(bool enabled) { defaults_.setBool(PerformanceDiagnostics::enabledKey, enabled); }
    // The details of the records of that name, "(none)" for a record without any.
    QStringList details(const QString &name) const
    {
        QStringList found;
        for (const auto &entry : diagnostics_->snapshot().recentEntries)
            if (entry.name == name)
                found << entry.details.value_or(QStringLiteral("(none)"));
        return found;
    }
    PerformanceDiagnostics &diagnostics() { return *diagnostics_; }

private:
    QTemporaryDir folder_;
    UserDefaults defaults_;
    std::unique_ptr<PerformanceDiagnostics> diagnostics_;
};

} // namespace pondlark::testing
