// Update sessions and requests.
#include "settings/UpdateNetworkAccess.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>

namespace pondlark {

namespace {

// Takes no cookie and offers none, so that nothing a server sets outlives its answer.
class RefusingCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

} // namespace

std::shared_ptr<QNetworkAccessManager> makeUpdateNetworkSession()
{
    auto session = std::make_shared<QNetworkAccessManager>();
    // The manager owns the jar it is given. Without this one it would use Qt's default jar, which
    // keeps cookies in memory for the session.
    session->setCookieJar(new RefusingCookieJar(session.get()));
    session->setCache(nullptr);
    // A 3xx answer is handed back as it is, so the caller decides whether to follow it. Qt 6 would
    // otherwise follow some redirects by itself.
    session->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // With this off, Strict-Transport-Security headers are not remembered and http addresses are
    // not rewritten to https by the session.
    session->setStrictTransportSecurityEnabled(false);
    return session;
}

QNetworkRequest makeUpdateRequest(const QUrl &url, std::chrono::milliseconds timeout)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Manual keeps credentials cached by the session from being sent along with this request.
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Qt measures the time without any bytes moving, not the whole transfer, so a slow but steady
    // download is not cut off. Zero would mean no timeout.
    request.setTransferTimeout(int(timeout.count()));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Pondlark"));
    return request;
}

// The attribute is invalid when no HTTP answer came, for example when the host was not found.
std::optional<int> httpStatus(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

bool transferFailed(const QNetworkReply &reply)
{
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError)
        return false;
    // No status means the connection ended before any answer, so the error can only be the
    // transfer's own.
    if (!httpStatus(reply))
        return true;
    // The toolkit turns 4xx and 5xx answers into content, protocol and server errors; the answer
    // itself arrived whole.
    const int code = int(error);
    // Qt numbers content errors 201 to 299 and server errors 401 to 499; an HTTP 400 becomes
    // ProtocolInvalidOperationError. A 404 (error 203) is therefore an answer and gives false,
    // while a 200 whose connection then breaks (error 2) gives true.
    return !((code >= 201 && code <= 299) || code == QNetworkReply::ProtocolInvalidOperationError
             || (code >= 401 && code <= 499));
}

} // namespace pondlark
