// Whether a newer release exists that this computer can run: the signed manifest fetched over
// HTTPS, refused when too large, unreadable or unsigned, and compared with the running build and
// the system version. Every failure is one sentence for the user; nothing throws.
#pragma once

#include "platform/Ed25519.h"
#include "settings/UpdateRelease.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QNetworkAccessManager;

namespace pondlark {

class BundleInfo;

struct SystemVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
    // The running system's version: on Linux, the kernel's release numbers.
    static SystemVersion current();
};

struct UpdateCheckFailure {
    QString message;
    friend bool operator==(const UpdateCheckFailure &, const UpdateCheckFailure &) = default;
};

struct UpdateCheckResult {
    enum class Case { available, error, upToDate };
    Case kind = Case::upToDate;
    UpdateRelease release; // available only
    QString message;       // error only

    static UpdateCheckResult available(UpdateRelease release) { return {Case::available, std::move(release), {}}; }
    static UpdateCheckResult error(QString message) { return {Case::error, {}, std::move(message)}; }
    static UpdateCheckResult upToDate() { return {}; }
    friend bool operator==(const UpdateCheckResult &, const UpdateCheckResult &) = default;
};

class UpdateCheckClient : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maximumManifestBytes = 262'144;
    using FetchResult = std::variant<UpdateRelease, UpdateCheckFailure>;

    // Without an address or a key the build names no update source, and every fetch says so.
    UpdateCheckClient(std::optional<QUrl> manifestURL, std::optional<Ed25519PublicKey> publicKey,
                      std::shared_ptr<QNetworkAccessManager> session, QObject *parent = nullptr);
    ~UpdateCheckClient() override;

    // https://<"PondlarkUpdateHost">/pondlark/updates.json from the build's information; none
    // when the build names no host.
    static std::optional<QUrl> defaultManifestURL(const BundleInfo &info);
    // The key under "PondlarkUpdatePublicKey": 44 characters of base64 for 32 bytes; none otherwise.
    static std::optional<Ed25519PublicKey> defaultPublicKey(const BundleInfo &info);
    static std::shared_ptr<QNetworkAccessManager> makeSession();

    const std::optional<QUrl> &manifestURL() const { return manifestURL_; }

    // Fetches anew; done runs on this object's thread with a verified release or a failure, and
    // not at all once the client is gone.
    void fetchLatestRelease(std::function<void(FetchResult)> done);

    static UpdateCheckResult evaluate(const UpdateRelease &release, const QString &currentBuild, SystemVersion system);
    static bool systemMeetsMinimum(SystemVersion system, const QString &minimum);
    static QString systemVersionText(SystemVersion system);
    // A signed 64-bit decimal: an optional sign, then digits only; none otherwise or on overflow.
    static std::optional<std::int64_t> decimalInteger(QStringView text);
    // The sentence a fetch gives when the build names no update source.
    static QString notConfiguredMessage();

private:
    std::optional<QUrl> manifestURL_;
    std::optional<Ed25519PublicKey> publicKey_;
    std::shared_ptr<QNetworkAccessManager> session_;
};

} // namespace pondlark
