// Whether the automatic weekly update check is due, from the two settings that keep it.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace pondlark {

class UserDefaults;

class UpdateWeeklyCheckPolicy {
public:
    static constexpr qint64 weekSeconds = 604'800;
    static QString weeklyCheckKey() { return QStringLiteral("updates.weeklyCheck"); }
    static QString lastCheckKey() { return QStringLiteral("updates.lastCheck"); }

    explicit UpdateWeeklyCheckPolicy(UserDefaults &defaults) : defaults_(defaults) {}

    UserDefaults &defaults() const { return defaults_; }

    // On, and no check stored or the last one a week or more before now. A last check in the
    // future (the clock was set back) is not due until now passes it by a week.
    bool isDue(const QDateTime &now) const;
    // The stored date; none when absent or when what is stored is no date.
    std::optional<QDateTime> lastCheck() const;
    // Stored as ISO 8601 text in UTC with milliseconds.
    void storeLastCheck(const QDateTime &when);

private:
    UserDefaults &defaults_;
};

} // namespace pondlark
