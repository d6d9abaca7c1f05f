// The user's settings: one typed wrapper over QSettings, safe to use from any thread.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QSettings;

namespace pondlark {

class UserDefaults {
public:
    // Settings kept in the given INI file; tests hand a temporary one.
    explicit UserDefaults(const QString &settingsFile);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // The program's settings (organisation "quelbrook", application "Pondlark"). Inside a test
    // host they live in a per-process file in the temporary folder, never in the user's own.
    static UserDefaults &shared();

    bool contains(const QString &key) const;
    // The stored truth value; texts "true", "yes" and "1" (any case) and non-zero numbers count as
    // true. Absent or unreadable: the fallback.
    bool boolValue(const QString &key, bool fallback = false) const;
    // The stored number; absent or not a number: the fallback.
    double doubleValue(const QString &key, double fallback = 0) const;
    std::optional<QString> stringValue(const QString &key) const;
    // A stored list of texts; a single stored text reads as a list of one. Absent: none.
    std::optional<QStringList> stringListValue(const QString &key) const;

    void setBool(const QString &key, bool value);
    void setDouble(const QString &key, double value);
    void setString(const QString &key, const QString &value);
    // An empty list is stored as such and reads back empty, not absent.
    void setStringList(const QString &key, const QStringList &value);
    void remove(const QString &key);
    // Writes pending changes to the file now (they are also written later on their own).
    void synchronize();

    // Called after every change of any key, on the thread that made it, for as long as the
    // returned handle is kept.
    std::shared_ptr<void> observeChanges(std::function<void()> observer);

private:
    void notifyChanged();

    explicit UserDefaults(std::unique_ptr<QSettings> settings);

    // QSettings is reentrant but one instance is not safe to share between threads.
    mutable std::mutex lock_;
    std::unique_ptr<QSettings> settings_;
    // Never held while an observer runs, so an observer may read or write settings.
    std::mutex observersLock_;
    std::vector<std::weak_ptr<std::function<void()>>> observers_;
};

} // namespace pondlark
