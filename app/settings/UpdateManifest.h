// The signed document on the update server that names the latest release, its parser with a
// fixed order of checks, and the check of its Ed25519 signature over the canonical form of its
// "latest" object.
#pragma once

#include "platform/Ed25519.h"
#include "settings/CanonicalJSON.h"
#include "settings/UpdateRelease.h"

#include <QByteArray>
#include <QString>

#include <variant>

namespace pondlark {

struct UpdateManifest {
    QString app;
    QString channel;
    UpdateRelease latest;
    // Exactly as received.
    QString signatureBase64;
    // The canonical form of the whole "latest" object as received, unknown members included.
    QByteArray canonicalLatest;

    struct DecodingError {
        enum class Case { missingField, wrongApp, notHTTPS, notAnObject };
        Case kind = Case::notAnObject;
        // The key ("latest.build"), the app found, or nothing for notAnObject.
        QString text;
        friend bool operator==(const DecodingError &, const DecodingError &) = default;
    };
    using ParseResult = std::variant<UpdateManifest, DecodingError, CanonicalJSON::EncodingError>;

    // Pure: no network, no files.
    static ParseResult parse(const QByteArray &bytes);
    // The text of a member of "latest"; missingField with "latest." + key when absent or no string.
    static std::variant<QString, DecodingError> requiredString(const QString &key, const CatalogJSONObject &latest);
    // An https address with a host; notHTTPS with the bare key otherwise.
    static std::variant<QUrl, DecodingError> requiredHTTPSURL(const QString &key, const CatalogJSONObject &latest);

    // True when the signature is standard base64 of 64 bytes that key verifies over canonicalLatest.
    bool isSignedBy(const Ed25519PublicKey &key) const;

    friend bool operator==(const UpdateManifest &, const UpdateManifest &) = default;
};

} // namespace pondlark
