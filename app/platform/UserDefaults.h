// The user's settings: one typed wrapper over QSettings, safe to use from any thread. Reads and
// writes are answered from memory; the file is written in the background, because writing it
// waits for the disk to confirm it.
#pragma once

#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pondlark {

class UserDefaults {
public:
    // Settings kept in the given INI file; tests hand a temporary one.
    explicit UserDefaults(const QString &settingsFile);
    // Waits until every change is in the file.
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
    // A stored dictionary; absent when nothing, or something other than a dictionary, is stored.
    std::optional<QVariantMap> dictionaryValue(const QString &key) const;

    void setBool(const QString &key, bool value);
    void setDouble(const QString &key, double value);
    void setString(const QString &key, const QString &value);
    // An empty list is stored as such and reads back empty, not absent.
    void setStringList(const QString &key, const QStringList &value);
    void setDictionary(const QString &key, const QVariantMap &value);
    void remove(const QString &key);
    // Returns when every change made so far is in the file; the writes themselves happen in the
    // background on their own, so only a caller that must read the file itself needs this.
    void synchronize();

    // Qt's own widgets keep their state (the file dialog's folder, history and view) in a settings
    // file of the toolkit's, which they write with a disk sync on the thread that closes them.
    // After this call that file can no longer be made, so the toolkit's write is refused before it
    // starts; what a dialog should show again is kept here instead. Call it once, early.
    static void refuseToolkitSettingsFile();

    // Called after every change of any key, on the thread that made it, for as long as the
    // returned handle is kept.
    std::shared_ptr<void> observeChanges(std::function<void()> observer);
    // The same, told which key changed.
    std::shared_ptr<void> observeKeyChanges(std::function<void(const QString &key)> observer);

private:
    // Records a new value (none: removed) in memory and has the writer put it in the file.
    void store(const QString &key, std::optional<QVariant> value);
    // Absent: an invalid value.
    QVariant value(const QString &key) const;
    // Runs on the writer: moves what changed since the last write into the file.
    void writePending();
    void notifyChanged(const QString &key);
    // The settings file splits keys into groups at "/" and "\\", so a key holding a path would
    // share its group with another's and go with it on removal: in the file both are written
    // escaped, with "%" itself, as "%2F", "%5C" and "%25".
    static QString fileKey(const QString &key);
    static QString keyOfFileKey(const QString &fileKey);

    const QString file_;
    mutable std::mutex lock_;
    std::map<QString, QVariant> values_;
    // Changes not yet handed to the file, in key order; none: removed.
    std::map<QString, std::optional<QVariant>> pending_;
    bool writeScheduled_ = false;
    // One thread, so that the writes reach the file in the order they were made. Declared after
    // the values, so that it is ended (and its last write done) before they go.
    QThreadPool writer_;
    // Never held while an observer runs, so an observer may read or write settings.
    std::mutex observersLock_;
    std::vector<std::weak_ptr<std::function<void(const QString &key)>>> observers_;
};

} // namespace pondlark
