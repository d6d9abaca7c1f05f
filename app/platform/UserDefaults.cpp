// The user's settings: one typed wrapper over QSettings, safe to use from any thread.
#include "platform/UserDefaults.h"

#include "platform/StandardLocations.h"

#include <QSettings>

namespace pondlark {

UserDefaults::UserDefaults(const QString &settingsFile)
    : UserDefaults(std::make_unique<QSettings>(settingsFile, QSettings::IniFormat))
{
}

UserDefaults::UserDefaults(std::unique_ptr<QSettings> settings) : settings_(std::move(settings)) {}

UserDefaults::~UserDefaults() = default;

UserDefaults &UserDefaults::shared()
{
    static UserDefaults defaults = [] {
        if (StandardLocations::isTestHost()) {
            const QString file =
                StandardLocations::processTemporaryPath(QStringLiteral("pondlark-tests-%1-defaults.ini"));
            return UserDefaults(std::make_unique<QSettings>(file, QSettings::IniFormat));
        }
        return UserDefaults(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                        QStringLiteral("quelbrook"),
                                                        QStringLiteral("Pondlark")));
    }();
    return defaults;
}

bool UserDefaults::contains(const QString &key) const
{
    std::lock_guard guard(lock_);
    return settings_->contains(key);
}

bool UserDefaults::boolValue(const QString &key, bool fallback) const
{
    std::lock_guard guard(lock_);
    const QVariant value = settings_->value(key);
    if (!value.isValid())
        return fallback;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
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
    const QVariant value = settings_->value(key);
    if (!value.isValid())
        return fallback;
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    return isNumber ? number : fallback;
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    std::lock_guard guard(lock_);
    const QVariant value = settings_->value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

std::optional<QStringList> UserDefaults::stringListValue(const QString &key) const
{
    std::lock_guard guard(lock_);
    const QVariant value = settings_->value(key);
    if (!value.isValid())
        return settings_->contains(key) ? std::optional<QStringList>(QStringList{}) : std::nullopt;
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList)
        return value.toStringList();
    return QStringList{value.toString()};
}

void UserDefaults::setBool(const QString &key, bool value)
{
    {
        std::lock_guard guard(lock_);
        settings_->setValue(key, value);
    }
    notifyChanged();
}

void UserDefaults::setDouble(const QString &key, double value)
{
    {
        std::lock_guard guard(lock_);
        settings_->setValue(key, value);
    }
    notifyChanged();
}

void UserDefaults::setString(const QString &key, const QString &value)
{
    {
        std::lock_guard guard(lock_);
        settings_->setValue(key, value);
    }
    notifyChanged();
}

void UserDefaults::setStringList(const QString &key, const QStringList &value)
{
    std::lock_guard guard(lock_);
    settings_->setValue(key, value);
}

void UserDefaults::remove(const QString &key)
{
    {
        std::lock_guard guard(lock_);
        settings_->remove(key);
    }
    notifyChanged();
}

void UserDefaults::synchronize()
{
    std::lock_guard guard(lock_);
    settings_->sync();
}

std::shared_ptr<void> UserDefaults::observeChanges(std::function<void()> observer)
{
    auto handle = std::make_shared<std::function<void()>>(std::move(observer));
    std::lock_guard guard(observersLock_);
    observers_.push_back(handle);
    return handle;
}

void UserDefaults::notifyChanged()
{
    std::vector<std::shared_ptr<std::function<void()>>> live;
    {
        std::lock_guard guard(observersLock_);
        std::erase_if(observers_, [](const auto &observer) { return observer.expired(); });
        for (const auto &observer : observers_) {
            if (auto locked = observer.lock())
                live.push_back(std::move(locked));
        }
    }
    for (const auto &observer : live)
        (*observer)();
}

} // namespace pondlark
