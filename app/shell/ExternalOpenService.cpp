// The session-bus service for files opened from outside.
#include "shell/ExternalOpenService.h"

#include "shell/ExternalOpenCoordinator.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace pondlark {

// Offers file opening on the session bus and, from a second launch, sends files to the program
// that holds the name. registerService puts the adaptor on the owner, exports the owner and only
// then claims the name, undoing the earlier steps when the claim fails. openInRunningInstance is
// the sending side: its encoded URIs arrive in Open, which drops those externalFileURL refuses and
// passes the rest to the receiver.
ExternalOpenAdaptor::ExternalOpenAdaptor(QObject *parent, std::function<void(const QList<QUrl> &)> receive)
    : QDBusAbstractAdaptor(parent), receive_(std::move(receive))
{
}

void ExternalOpenAdaptor::Activate(const QVariantMap &) {}

void ExternalOpenAdaptor::Open(const QStringList &uris, const QVariantMap &)
{
    QList<QUrl> urls;
    for (const QString &uri : uris) {
        if (const auto url = externalFileURL(uri))
            urls.append(*url);
    }
    // Called even when no URI was accepted, with an empty list.
    receive_(urls);
}

void ExternalOpenAdaptor::ActivateAction(const QString &, const QVariantList &, const QVariantMap &) {}

namespace ExternalOpenService {

Registration registerService(QObject *owner, std::function<void(const QList<QUrl> &)> receive)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Registration::unavailable;
    if (bus.interface()->isServiceRegistered(externalOpenServiceName))
        return Registration::runningElsewhere;
    auto *adaptor = new ExternalOpenAdaptor(owner, std::move(receive));
    if (!bus.registerObject(externalOpenObjectPath, owner)) {
        delete adaptor;
        return Registration::unavailable;
    }
    // Claimed last, so that a caller who finds the name also finds the object. Another launch may
    // have taken it since the check above; without queueing, that shows at once in the reply.
    const auto reply = bus.interface()->registerService(externalOpenServiceName,
                                                        QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Registration::registered;
    bus.unregisterObject(externalOpenObjectPath);
    delete adaptor;
    return Registration::runningElsewhere;
}

bool openInRunningInstance(const QList<QUrl> &urls)
{
    QDBusMessage call = QDBusMessage::createMethodCall(externalOpenServiceName, externalOpenObjectPath,
                                                       QStringLiteral("org.freedesktop.Application"),
                                                       QStringLiteral("Open"));
    QStringList uris;
    for (const QUrl &url : urls)
        uris.append(url.toString(QUrl::FullyEncoded));
    call << uris << QVariantMap();
    // Blocks for up to 10000 ms; an error or a timeout comes back as an error message and gives
    // false.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace ExternalOpenService

} // namespace pondlark
