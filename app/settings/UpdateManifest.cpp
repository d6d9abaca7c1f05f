// Reading the update manifest and checking its signature.
#include "settings/UpdateManifest.h"

#include "records/CatalogError.h"
#include "records/CatalogJSON.h"

#include <QUrl>

namespace pondlark {

namespace {

using DecodingError = UpdateManifest::DecodingError;

// The key goes into the error as given, so callers pass the full path: "latest.size_bytes" for a
// member of "latest", plain "channel" for one at the top.
DecodingError missing(const QString &key)
{
    return {DecodingError::Case::missingField, key};
}

// The pointer leads into object and holds only while object lives unchanged; null means the key is
// absent. Callers test for null first and for the value's type second.
const CatalogJSONValue *member(const CatalogJSONObject &object, const char *key)
{
    const auto found = object.find(std::string_view(key));
    return found == object.end() ? nullptr : &found->second;
}

QString text(const std::string &value)
{
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

} // namespace

std::variant<QString, DecodingError> UpdateManifest::requiredString(const QString &key, const CatalogJSONObject &latest)
{
    // Only presence and type are checked, so an empty string counts as present.
    const auto found = latest.find(key.toStdString());
    if (found == latest.end() || !found->second.asString())
        return missing(QStringLiteral("latest.") + key);
    return text(*found->second.asString());
}

std::variant<QUrl, DecodingError> UpdateManifest::requiredHTTPSURL(const QString &key, const CatalogJSONObject &latest)
{
    // A missing address keeps requiredString's error with its "latest." prefix. With
    // "download_url" as key, absence reports "latest.download_url" and a wrong scheme reports
    // "download_url".
    auto value = requiredString(key, latest);
    if (const auto *error = std::get_if<DecodingError>(&value))
        return *error;
    // Strict mode makes a malformed address invalid, where the default mode would try to repair
    // it.
    const QUrl url(std::get<QString>(value), QUrl::StrictMode);
    const DecodingError notHTTPS{DecodingError::Case::notHTTPS, key};
    // The host test also refuses text such as "https:file", which has the right scheme but names
    // no server.
    if (!url.isValid() || url.scheme().toLower() != QStringLiteral("https") || url.host().isEmpty())
        return notHTTPS;
    return url;
}

UpdateManifest::ParseResult UpdateManifest::parse(const QByteArray &bytes)
{
    CatalogJSONValue document;
    try {
        document = parseCatalogJSON(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    } catch (const CatalogError &) {
        // A default DecodingError is notAnObject with no text, so unreadable JSON and a top level
        // that is an array or a number give the same result.
        return DecodingError{};
    }
    const CatalogJSONObject *top = document.asObject();
    if (!top)
        return DecodingError{};

    // The app is checked before the other members: a document with only "app": "other" reports
    // wrongApp with "other", not a missing channel.
    const CatalogJSONValue *app = member(*top, "app");
    if (!app || !app->asString())
        return missing(QStringLiteral("app"));
    if (*app->asString() != "pondlark")
        return DecodingError{DecodingError::Case::wrongApp, text(*app->asString())};
    const CatalogJSONValue *channel = member(*top, "channel");
    if (!channel || !channel->asString())
        return missing(QStringLiteral("channel"));
    const CatalogJSONValue *latestValue = member(*top, "latest");
    if (!latestValue || !latestValue->asObject())
        return missing(QStringLiteral("latest"));
    const CatalogJSONObject &latest = *latestValue->asObject();
    // Unlike the strings inside "latest", an empty signature is treated as missing.
    const CatalogJSONValue *signature = member(*top, "signature");
    if (!signature || !signature->asString() || signature->asString()->empty())
        return missing(QStringLiteral("signature"));
    const CatalogJSONValue *size = member(latest, "size_bytes");
    if (!size || !size->asNumber())
        return missing(QStringLiteral("latest.size_bytes"));

    // release refers into manifest, so filling it below fills the manifest that is returned.
    UpdateManifest manifest;
    UpdateRelease &release = manifest.latest;
    // The order of this table decides which error is reported when several members are missing:
    // without version and build, the answer is "latest.version".
    const std::pair<const char *, QString *> strings[] = {
        {"version", &release.version},         {"label", &release.label},
        {"build", &release.build},             {"published", &release.published},
        {"minimum_macos", &release.minimumMacOS}, {"notes_markdown", &release.notesMarkdown},
    };
    for (const auto &[key, field] : strings) {
        auto value = requiredString(QString::fromLatin1(key), latest);
        if (const auto *error = std::get_if<DecodingError>(&value))
            return *error;
        *field = std::get<QString>(std::move(value));
    }
    const std::pair<const char *, QUrl *> urls[] = {{"notes_url", &release.notesURL},
                                                    {"download_url", &release.downloadURL}};
    for (const auto &[key, field] : urls) {
        auto value = requiredHTTPSURL(QString::fromLatin1(key), latest);
        if (const auto *error = std::get_if<DecodingError>(&value))
            return *error;
        *field = std::get<QUrl>(std::move(value));
    }
    auto sha256 = requiredString(QStringLiteral("sha256"), latest);
    if (const auto *error = std::get_if<DecodingError>(&sha256))
        return *error;
    // Lower case gives one spelling for the hex digits. The signature is not affected, because the
    // canonical form is encoded from the received value and not from release.
    release.sha256 = std::get<QString>(sha256).toLower();
    // A number outside signed 64 bits, or with a fraction, fails the canonical form just below.
    release.sizeBytes = size->asNumber()->toInt64().value_or(0);

    // Encoding comes after the field checks, so a missing or wrong field is reported ahead of an
    // encoding error.
    auto canonical = CanonicalJSON::encode(*latestValue);
    if (const auto *error = std::get_if<CanonicalJSON::EncodingError>(&canonical))
        return *error;
    manifest.canonicalLatest = std::get<QByteArray>(std::move(canonical));
    manifest.app = text(*app->asString());
    manifest.channel = text(*channel->asString());
    manifest.signatureBase64 = text(*signature->asString());
    return manifest;
}

// parse does not call this; a caller that needs a signed release has to ask separately after
// parsing.
bool UpdateManifest::isSignedBy(const Ed25519PublicKey &key) const
{
    // toLatin1 turns characters outside Latin-1 into "?", which is not in the base64 alphabet.
    const std::optional<QByteArray> signature = strictBase64Decode(signatureBase64.toLatin1());
    // An Ed25519 signature is 64 bytes long, so any other length is refused before the key is
    // used.
    if (!signature || signature->size() != 64)
        return false;
    return key.verifies(canonicalLatest, *signature);
}

} // namespace pondlark
