// The user's settings: answered from memory, written to their file by one background writer.
#include "platform/UserDefaults.h"

#include "platform/StandardLocations.h"
#include "platform/UtilityPriority.h"

#include <QSettings>
#include <QStandardPaths>

#include <utility>

namespace pondlark {

// Loads the whole settings file into values_ once and answers reads from that map under lock_. A
// setter changes the map and records the change in pending_, and a pool of one thread later writes
// the collected changes to the file, so writes never overlap. Only then does the setter tell the
// observers, which have a lock of their own. Keys are escaped on the way to the file and unescaped
// on loading.
UserDefaults::UserDefaults(const QString &settingsFile) : file_(settingsFile)
{
    writer_.setMaxThreadCount(1);
    const QSettings file(file_, QSettings::IniFormat);
    const QStringList keys = file.allKeys();
    // A key with a "/" in the file was written before keys were escaped; its escaped form, written
    // since, wins.
    for (const bool escaped : {false, true}) {
        for (const QString &key : keys) {
            // The first pass takes the keys with a slash as they are, the second unescapes the
            // rest and overwrites. If the file holds both "view/size" and "view%2Fsize", both mean
            // "view/size" and the second one's value stays.
            if (key.contains(u'/') != escaped)
                values_.insert_or_assign(escaped ? keyOfFileKey(key) : key, file.value(key));
        }
    }
}

// QSettings reserves slashes in key names, so they are replaced. The percent sign is escaped too,
// which keeps the mapping reversible: "a%2Fb" becomes "a%252Fb" and cannot be mistaken for the
// escaped form of "a/b".
QString UserDefaults::fileKey(const QString &key)
{
    QString escaped;
    escaped.reserve(key.size());
    for (const QChar c : key) {
        if (c == u'%')
            escaped += QStringLiteral("%25");
        else if (c == u'/')
            escaped += QStringLiteral("%2F");
        else if (c == u'\\')
            escaped += QStringLiteral("%5C");
        else
            escaped += c;
    }
    return escaped;
}

QString UserDefaults::keyOfFileKey(const QString &fileKey)
{
    QString key;
    key.reserve(fileKey.size());
    for (qsizetype at = 0; at < fileKey.size(); ++at) {
        // The length is cut to what is left, since sliced() must stay inside the string; a shorter
        // tail matches no code and is copied as it is.
        const QStringView code = QStringView(fileKey).sliced(at, std::min<qsizetype>(3, fileKey.size() - at));
        if (code.compare(u"%25", Qt::CaseInsensitive) == 0) {
            key += u'%';
        } else if (code.compare(u"%2F", Qt::CaseInsensitive) == 0) {
            key += u'/';
        } else if (code.compare(u"%5C", Qt::CaseInsensitive) == 0) {
            key += u'\\';
        } else {
            // A percent sign that starts none of the three codes is kept literally, so "50%" stays
            // "50%".
            key += fileKey[at];
            continue;
        }
        // With the loop's own step this passes the three characters of the code, so a decoded "%"
        // is not read again: "%252F" gives "%2F", not "/".
        at += 2;
    }
    return key;
}

UserDefaults::~UserDefaults()
{
    // The queued write uses this object's members, so it has to finish before they are destroyed;
    // this also gets the last changes into the file.
    writer_.waitForDone();
}

UserDefaults &UserDefaults::shared()
{
    static UserDefaults defaults([] {
        if (StandardLocations::isTestHost())
            return StandardLocations::processTemporaryPath(QStringLiteral("pondlark-tests-%1-defaults.ini"));
        // Where QSettings keeps the organisation's application settings on this platform, named
        // here so that the toolkit's own settings may be sent elsewhere.
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/quelbrook/Pondlark.conf");
    }());
    return defaults;
}

// Affects only QSettings objects created afterwards from an organisation and application name.
// This class passes a full file path and is not redirected.
void UserDefaults::refuseToolkitSettingsFile()
{
    // Nothing can be made below a device file, for any user. The toolkit names its file in the
    // native format, which is a file of the same kind as the INI one here.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

// Takes no lock itself: the typed getters call it with lock_ already held. A missing key gives an
// invalid QVariant.
QVariant UserDefaults::value(const QString &key) const
{
    const auto found = values_.find(key);
    return found == values_.end() ? QVariant() : found->second;
}

bool UserDefaults::contains(const QString &key) const
{
    std::lock_guard guard(lock_);
    return values_.contains(key);
}

bool UserDefaults::boolValue(const QString &key, bool fallback) const
{
    std::lock_guard guard(lock_);
    const QVariant value = this->value(key);
    if (!value.isValid())
        return fallback;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Values read from the INI file come back as text, so a stored true is the string "true" after
    // a restart. Numbers count as well: "0" is false, "2" is true, and other text gives the
    // fallback.
    const QString text = value.toString().trimmed().toLower();
    if (text == u"true" || text == u"yes")
        return true;
    if (text == u"false" || text == u"no")
        return false;
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    return isNumber ? number != 0 : fallback;
}

double UserDefaults::doubleValue(const QString &key, double fallback) const
{
    std::lock_guard guard(lock_);
    const QVariant value = this->value(key);
    if (!value.isValid())
        return fallback;
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    return isNumber ? number : fallback;
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    std::lock_guard guard(lock_);
    const QVariant value = this->value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

std::optional<QStringList> UserDefaults::stringListValue(const QString &key) const
{
    std::lock_guard guard(lock_);
    const QVariant value = this->value(key);
    // QSettings reads an empty list back from an INI file as an invalid value, so a key that is
    // present without a valid value means an empty list, and only a missing key gives none.
    if (!value.isValid())
        return values_.contains(key) ? std::optional<QStringList>(QStringList{}) : std::nullopt;
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList)
        return value.toStringList();
    // A list of one item is read back from the file as a plain string.
    return QStringList{value.toString()};
}

std::optional<QVariantMap> UserDefaults::dictionaryValue(const QString &key) const
{
    std::lock_guard guard(lock_);
    const QVariant value = this->value(key);
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

void UserDefaults::store(const QString &key, std::optional<QVariant> value)
{
    std::lock_guard guard(lock_);
    if (value) {
        values_.insert_or_assign(key, *value);
    } else {
        // Keys are escaped in the file, so none is a group of others.
        values_.erase(key);
    }
    // pending_ keeps only the last change of each key, with an empty optional standing for a
    // removal. Three quick changes of one key can thus end as one write.
    pending_.insert_or_assign(key, std::move(value));
    if (std::exchange(writeScheduled_, true))
        return;
    startOnPool(writer_, [this] { writePending(); });
}

void UserDefaults::writePending()
{
    std::map<QString, std::optional<QVariant>> changes;
    {
        std::lock_guard guard(lock_);
        changes.swap(pending_);
        // Reset under the same lock that takes the batch: a store() after this point schedules a
        // new write, and one before it is already in the batch. The file is then written without
        // the lock, so readers do not wait for the disk.
        writeScheduled_ = false;
    }
    // A settings object of this write alone: it belongs to this thread and ends with the write.
    QSettings file(file_, QSettings::IniFormat);
    for (const auto &[key, value] : changes) {
        const QString stored = fileKey(key);
        // The form written before keys were escaped would come back at the next start.
        if (stored != key && key.contains(u'/') && file.contains(key))
            file.remove(key);
        if (value)
            file.setValue(stored, *value);
        else
            file.remove(stored);
    }
    file.sync();
}

void UserDefaults::setBool(const QString &key, bool value)
{
    store(key, QVariant(value));
    // store() has released lock_ by now, so an observer can read the new value. The other setters
    // keep the same order, and all notify even when the value stays the same.
    notifyChanged(key);
}

void UserDefaults::setDouble(const QString &key, double value)
{
    store(key, QVariant(value));
    notifyChanged(key);
}

void UserDefaults::setString(const QString &key, const QString &value)
{
    store(key, QVariant(value));
    notifyChanged(key);
}

void UserDefaults::setStringList(const QString &key, const QStringList &value)
{
    store(key, QVariant(value));
    notifyChanged(key);
}

void UserDefaults::setDictionary(const QString &key, const QVariantMap &value)
{
    store(key, QVariant(value));
    notifyChanged(key);
}

void UserDefaults::remove(const QString &key)
{
    store(key, std::nullopt);
    notifyChanged(key);
}

void UserDefaults::synchronize()
{
    writer_.waitForDone();
}

std::shared_ptr<void> UserDefaults::observeChanges(std::function<void()> observer)
{
    return observeKeyChanges([observer = std::move(observer)](const QString &) { observer(); });
}

std::shared_ptr<void> UserDefaults::observeKeyChanges(std::function<void(const QString &key)> observer)
{
    // observers_ holds only weak references, so the returned handle keeps the observer alive. The
    // caller must hold on to it; releasing it ends the observation.
    auto handle = std::make_shared<std::function<void(const QString &key)>>(std::move(observer));
    std::lock_guard guard(observersLock_);
    observers_.push_back(handle);
    return handle;
}

void UserDefaults::notifyChanged(const QString &key)
{
    // The observers are called from this list after the lock is released, so one may add observers
    // or change settings itself. The strong references keep each alive until the round ends, even
    // if its handle is released meanwhile.
    std::vector<std::shared_ptr<std::function<void(const QString &key)>>> live;
    {
        std::lock_guard guard(observersLock_);
        std::erase_if(observers_, [](const auto &observer) { return observer.expired(); });
        for (const auto &observer : observers_) {
            if (auto locked = observer.lock())
                live.push_back(std::move(locked));
        }
    }
    for (const auto &observer : live)
        (*observer)(key);
}

} // namespace pondlark
