// Fetching and judging the update manifest.
#include "settings/UpdateCheckClient.h"

#include "platform/BundleResources.h"
#include "settings/UpdateManifest.h"
#include "settings/UpdateNetworkAccess.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSysInfo>
#include <QTimer>

#include <charconv>

using namespace std::chrono_literals;

namespace pondlark {

namespace {

// Used twice for a fetch: given to the request itself and to the timer that bounds the whole
// exchange.
constexpr auto manifestTimeout = 15s;

QString sentence(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

SystemVersion SystemVersion::current()
{
    // "6.1.0-18-amd64": the leading numbers, as many as there are.
    const QString release = QSysInfo::kernelVersion();
    // Parts start at zero and keep that value when the release text has fewer numbers: "6.8-rc1"
    // gives 6, 8 and 0.
    SystemVersion version;
    int *const parts[] = {&version.major, &version.minor, &version.patch};
    qsizetype at = 0;
    for (int *part : parts) {
        qsizetype end = at;
        while (end < release.size() && release.at(end).isDigit())
            ++end;
        // No digit where a part should begin ends the parsing; the parts already read stay.
        if (end == at)
            break;
        *part = QStringView(release).sliced(at, end - at).toInt();
        if (end >= release.size() || release.at(end) != u'.')
            break;
        at = end + 1;
    }
    return version;
}

UpdateCheckClient::UpdateCheckClient(std::optional<QUrl> manifestURL, std::optional<Ed25519PublicKey> publicKey,
                                     std::shared_ptr<QNetworkAccessManager> session, QObject *parent)
    : QObject(parent), manifestURL_(std::move(manifestURL)), publicKey_(std::move(publicKey)),
      session_(std::move(session))
{
}

UpdateCheckClient::~UpdateCheckClient() = default;

std::optional<QUrl> UpdateCheckClient::defaultManifestURL(const BundleInfo &info)
{
    const std::optional<QString> host = info.stringValue(QStringLiteral("PondlarkUpdateHost"));
    // A host of blanks counts as no host, which later makes a fetch report that no update source
    // is configured.
    if (!host || host->trimmed().isEmpty())
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    // Setting the authority rather than the host lets the build name a port as well; strict mode
    // turns malformed text into an invalid address, caught below.
    url.setAuthority(host->trimmed(), QUrl::StrictMode);
    url.setPath(QStringLiteral("/pondlark/updates.json"));
    // A user name or password in the configured host is refused, as is an authority that leaves
    // the host empty.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<Ed25519PublicKey> UpdateCheckClient::defaultPublicKey(const BundleInfo &info)
{
    const std::optional<QString> text = info.stringValue(QStringLiteral("PondlarkUpdatePublicKey"));
    // 32 bytes in base64 take 44 characters including one of padding, so another length cannot be
    // a key and is turned away before decoding.
    if (!text || text->trimmed().size() != 44)
        return std::nullopt;
    return Ed25519PublicKey::fromBase64(text->trimmed().toLatin1());
}

std::shared_ptr<QNetworkAccessManager> UpdateCheckClient::makeSession()
{
    return makeUpdateNetworkSession();
}

QString UpdateCheckClient::notConfiguredMessage()
{
    return sentence("This copy of Pondlark names no update server, so it cannot check for updates.");
}

void UpdateCheckClient::fetchLatestRelease(std::function<void(FetchResult)> done)
{
    // The failure is queued, not called directly, so that done never runs before this method has
    // returned. With the client as context, the queued call is dropped if the client is destroyed
    // first.
    if (!manifestURL_ || !publicKey_ || !session_) {
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(UpdateCheckFailure{notConfiguredMessage()}); }, Qt::QueuedConnection);
        return;
    }
    QNetworkReply *reply = session_->get(makeUpdateRequest(*manifestURL_, manifestTimeout));
    // As a child of the client the reply is destroyed with it, which ends a transfer still under
    // way; the timer is in turn a child of the reply.
    reply->setParent(this);
    // The whole answer, not only each silence, has its time limit.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply] {
        // The mark must be set before abort, because abort emits finished at once and the handler
        // below reads the mark to tell a timeout from other failures.
        reply->setProperty("pondlarkTimedOut", true);
        reply->abort();
    });
    deadline->start(manifestTimeout);
    // A body past the limit is refused without being read to its end.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        const std::optional<int> status = httpStatus(*reply);
        // Only a 2xx body is held to the limit here, so a long error page is still reported by its
        // status. A body of 262,144 bytes passes; one byte more is refused.
        if (received > maximumManifestBytes && status && *status >= 200 && *status <= 299) {
            reply->setProperty("pondlarkTooLarge", true);
            reply->abort();
        }
    });
    // The key is copied into the handler, and the client as context keeps done from running once
    // the client is gone. Each path below calls done exactly once.
    connect(reply, &QNetworkReply::finished, this, [reply, key = *publicKey_, done = std::move(done)] {
        reply->deleteLater();
        const auto fail = [&](QString message) { done(UpdateCheckFailure{std::move(message)}); };
        const bool tooLarge = reply->property("pondlarkTooLarge").toBool();
        if (reply->property("pondlarkTimedOut").toBool())
            return fail(sentence("Could not reach the update server: The request timed out."));
        // Stopping an oversized body leaves the reply with an error of its own, so that case skips
        // this check and gets its own sentence further down.
        if (!tooLarge && transferFailed(*reply))
            return fail(sentence("Could not reach the update server: ") + reply->errorString());
        const std::optional<int> status = httpStatus(*reply);
        if (!status)
            return fail(sentence("The update server gave no usable reply."));
        if (*status == 404)
            return fail(
                sentence("No update information is available yet. Try again after the next release is announced."));
        if (*status < 200 || *status > 299)
            return fail(sentence("The update server answered with status ") + QString::number(*status) + u'.');
        const QByteArray body = tooLarge ? QByteArray() : reply->readAll();
        // The size is measured again on the bytes in hand, so the limit holds even if no progress
        // signal reported the excess.
        if (tooLarge || body.size() > maximumManifestBytes)
            return fail(sentence("The update information was larger than expected and was ignored."));
        const UpdateManifest::ParseResult parsed = UpdateManifest::parse(body);
        const auto *manifest = std::get_if<UpdateManifest>(&parsed);
        if (!manifest)
            return fail(sentence("The update information could not be read."));
        // Nothing parsed from the manifest is passed on before its signature matches the build's
        // key; done receives a release only after this.
        if (!manifest->isSignedBy(key))
            return fail(sentence("The update information is not signed by Pondlark's key and was ignored."));
        done(manifest->latest);
    });
}

std::optional<std::int64_t> UpdateCheckClient::decimalInteger(QStringView text)
{
    qsizetype at = 0;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-'))
        at = 1;
    // Catches both empty text and a lone sign.
    if (at == text.size())
        return std::nullopt;
    for (qsizetype index = at; index < text.size(); ++index) {
        // Compares with the ASCII digits because QChar::isDigit also accepts digits of other
        // scripts. It also rejects a second sign, as in "+-5".
        if (text.at(index) < u'0' || text.at(index) > u'9')
            return std::nullopt;
    }
    // from_chars takes no "+".
    const QByteArray digits = text.sliced(text.front() == u'+' ? 1 : 0).toLatin1();
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
    // A value outside 64 bits, such as 9223372036854775808, gives an error from from_chars and so
    // no number.
    if (error != std::errc() || end != digits.constData() + digits.size())
        return std::nullopt;
    return value;
}

UpdateCheckResult UpdateCheckClient::evaluate(const UpdateRelease &release, const QString &currentBuild,
                                              SystemVersion system)
{
    // The offered build is checked before the running one, so when both are unreadable the message
    // is about the manifest.
    const std::optional<std::int64_t> offered = decimalInteger(release.build);
    if (!offered)
        return UpdateCheckResult::error(sentence("The update information lists an unreadable build number (")
                                        + release.build + sentence(")."));
    const std::optional<std::int64_t> running = decimalInteger(currentBuild);
    if (!running)
        return UpdateCheckResult::error(
            sentence("This copy of Pondlark has no readable build number, so it cannot be compared."));
    // Builds are compared as numbers, so 100 is newer than 99; an equal build is up to date.
    if (*running >= *offered)
        return UpdateCheckResult::upToDate();
    // The system is checked only for a newer release, so a user who is up to date never hears
    // about a requirement.
    if (systemMeetsMinimum(system, release.minimumMacOS))
        return UpdateCheckResult::available(release);
    return UpdateCheckResult::error(release.displayName() + sentence(" requires Linux ") + release.minimumMacOS
                                    + sentence(" or later; this computer has Linux ") + systemVersionText(system)
                                    + u'.');
}

bool UpdateCheckClient::systemMeetsMinimum(SystemVersion system, const QString &minimum)
{
    // Empty parts are kept so that "6..1" or an empty text fails as a number below, and the
    // requirement then counts as not met.
    const QStringList pieces = minimum.split(u'.', Qt::KeepEmptyParts);
    if (pieces.isEmpty() || pieces.size() > 3)
        return false;
    // Parts the requirement omits count as zero: "6.1" means 6.1.0.
    std::int64_t required[3] = {0, 0, 0};
    for (qsizetype index = 0; index < pieces.size(); ++index) {
        const std::optional<std::int64_t> number = decimalInteger(pieces.at(index));
        if (!number)
            return false;
        required[index] = *number;
    }
    const std::int64_t running[3] = {system.major, system.minor, system.patch};
    for (int index = 0; index < 3; ++index) {
        // The first differing part decides, as a number: 6.10.0 meets "6.9" because 10 exceeds 9.
        if (running[index] != required[index])
            return running[index] > required[index];
    }
    return true;
}

QString UpdateCheckClient::systemVersionText(SystemVersion system)
{
    return QString::number(system.major) + u'.' + QString::number(system.minor) + u'.' + QString::number(system.patch);
}

} // namespace pondlark
