// The single-instance session service: the first program registers the application's D-Bus name
// and takes org.freedesktop.Application.Open; a second launch hands its files to it and exits, so
// one process owns every open catalog. The service takes file URIs only, never commands.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>

namespace pondlark {

inline const QString externalOpenServiceName = QStringLiteral("com.quelbrook.Pondlark");
inline const QString externalOpenObjectPath = QStringLiteral("/com/quelbrook/Pondlark");

class ExternalOpenAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // receive gets the accepted local file URLs, in order.
    ExternalOpenAdaptor(QObject *parent, std::function<void(const QList<QUrl> &)> receive);

public Q_SLOTS:
    void Activate(const QVariantMap &platformData);
    void Open(const QStringList &uris, const QVariantMap &platformData);
    void ActivateAction(const QString &actionName, const QVariantList &parameter, const QVariantMap &platformData);

private:
    std::function<void(const QList<QUrl> &)> receive_;
};

namespace ExternalOpenService {

// Registers the service on the session bus with the receiver; false when another program holds
// the name (or no session bus is there, in which case this program runs on its own).
enum class Registration { registered, runningElsewhere, unavailable };
Registration registerService(QObject *owner, std::function<void(const QList<QUrl> &)> receive);
// Hands the URLs to the program holding the name; true when it answered.
bool openInRunningInstance(const QList<QUrl> &urls);

} // namespace ExternalOpenService

} // namespace pondlark
