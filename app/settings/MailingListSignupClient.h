// One sign-up to the release mailing list: whether a typed text is a plausible address, and the
// HTTPS POST of a small JSON object to the build's endpoint, reduced to success or a message. The
// address is the only personal data sent, and it is never logged.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace pondlark {

struct MailingListSignupOutcome {
    // None for success.
    std::optional<QString> failureMessage;

    static MailingListSignupOutcome success() { return {}; }
    static MailingListSignupOutcome failure(QString message) { return {std::move(message)}; }
    bool succeeded() const { return !failureMessage; }
    friend bool operator==(const MailingListSignupOutcome &, const MailingListSignupOutcome &) = default;
};

class MailingListSignupClient : public QObject {
    Q_OBJECT

public:
    using Completion = std::function<void(const MailingListSignupOutcome &)>;

    // Requests time out after this long.
    static constexpr int timeoutMilliseconds = 10'000;

    // Sends with its own network manager: no cookies, no cache, redirections not followed.
    explicit MailingListSignupClient(QUrl endpoint, QObject *parent = nullptr);
    ~MailingListSignupClient() override;

    // Trimmed: not empty, no white space, one "@" with something before it, and after it a
    // domain of dot-separated labels none of which is empty.
    static bool isPlausibleEmail(const QString &text);
    // {"app":"pondlark","email":…,"version":…}: compact, keys sorted, UTF-8, "/" escaped.
    static QByteArray requestBody(const QString &email, const QString &version);
    // The outcome of a finished reply: only the HTTP status counts; the body is never read.
    static MailingListSignupOutcome outcomeOf(QNetworkReply &reply);

    // The trimmed address; done runs on the main thread, once, unless the client is gone by then.
    void signUp(const QString &address, const QString &version, Completion done);

private:
    QUrl endpoint_;
    QNetworkAccessManager *network_;
};

} // namespace pondlark
