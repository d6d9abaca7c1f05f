// Sending a sign-up and judging its answer.
#include "settings/MailingListSignupClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>

#include <algorithm>

namespace pondlark {

namespace {

// A JSON string with every character the grammar asks escaped, and "/" too, as the service
// expects it.
QByteArray jsonString(const QString &text)
{
    // Works on UTF-8 bytes. Bytes of 0x80 and above are copied as they are, so "é" stays C3 A9.
    QByteArray out("\"");
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += QByteArray("\\u00") + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            else
                out += c;
        }
    }
    return out + '"';
}

} // namespace

// The network manager is a child of the client and is destroyed with it. With manual redirection a
// 3xx answer arrives as the final reply, and outcomeOf reports it as a failure.
MailingListSignupClient::MailingListSignupClient(QUrl endpoint, QObject *parent)
    : QObject(parent), endpoint_(std::move(endpoint)), network_(new QNetworkAccessManager(this))
{
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    network_->setTransferTimeout(timeoutMilliseconds);
}

MailingListSignupClient::~MailingListSignupClient() = default;

bool MailingListSignupClient::isPlausibleEmail(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    for (const QChar c : trimmed) {
        if (c.isSpace())
            return false;
    }
    const QStringList pieces = trimmed.split(u'@');
    if (pieces.size() != 2 || pieces[0].isEmpty() || !pieces[1].contains(u'.'))
        return false;
    const QStringList labels = pieces[1].split(u'.');
    return std::none_of(labels.begin(), labels.end(), [](const QString &label) { return label.isEmpty(); });
}

QByteArray MailingListSignupClient::requestBody(const QString &email, const QString &version)
{
    return QByteArrayLiteral("{\"app\":\"pondlark\",\"email\":") + jsonString(email) +
           QByteArrayLiteral(",\"version\":") + jsonString(version) + '}';
}

MailingListSignupOutcome MailingListSignupClient::outcomeOf(QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The status is looked at before the error because Qt also sets an error for answers such as
    // 404. In the other order a server's refusal would read as a failure to reach it.
    if (status.isValid()) {
        const int code = status.toInt();
        if (code >= 200 && code <= 299)
            return MailingListSignupOutcome::success();
        return MailingListSignupOutcome::failure(QStringLiteral("The server answered with status %1.").arg(code));
    }
    if (reply.error() != QNetworkReply::NoError)
        return MailingListSignupOutcome::failure(QStringLiteral("Could not reach the sign-up server: ") +
                                                 reply.errorString());
    return MailingListSignupOutcome::failure(QStringLiteral("The server gave no usable reply."));
}

// For an implausible address, done runs before this method returns; otherwise it runs later from
// the event loop. Callers must cope with both.
void MailingListSignupClient::signUp(const QString &address, const QString &version, Completion done)
{
    const QString trimmed = address.trimmed();
    if (!isPlausibleEmail(trimmed)) {
        done(MailingListSignupOutcome::failure(QStringLiteral("That does not look like an email address.")));
        return;
    }
    QNetworkRequest request(endpoint_);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(timeoutMilliseconds);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Manual keeps stored cookies out of the request and cookies in the answer from being stored.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QNetworkReply *reply = network_->post(request, requestBody(trimmed, version));
    // With this as the context object, destroying the client drops the connection, and done is
    // then not called.
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        // The reply is still emitting its signal and is read on the next line, so it is only
        // scheduled for deletion.
        reply->deleteLater();
        done(outcomeOf(*reply));
    });
}

} // namespace pondlark
