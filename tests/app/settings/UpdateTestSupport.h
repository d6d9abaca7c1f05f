// What the update tests share: a plain local HTTP server that answers from a table and records
// what it was asked, an Ed25519 signer for manifests, and a manifest that names a release.
#pragma once

#include "platform/Ed25519.h"
#include "platform/SHA256.h"
#include "records/CatalogJSON.h"
#include "settings/CanonicalJSON.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <openssl/evp.h>

#include <memory>
#include <optional>

namespace pondlark::testing {

struct HttpAnswer {
    HttpAnswer() = default;
    HttpAnswer(int status, QByteArray body, QList<QByteArray> headers = {}, bool sendLength = true,
               std::optional<qsizetype> stallAfter = std::nullopt)
        : status(status), body(std::move(body)), headers(std::move(headers)), sendLength(sendLength),
          stallAfter(stallAfter)
    {
    }
    int status = 200;
    QByteArray body;
    QList<QByteArray> headers;
    // Content-Length is sent unless told not to; the connection's end then ends the body.
    bool sendLength = true;
    // Only this many body bytes are sent, and the connection is kept open.
    std::optional<qsizetype> stallAfter;
};

class LocalHttpServer {
public:
    struct Request {
        QByteArray path;
        QByteArray headers;
    };

    LocalHttpServer()
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection())
                serve(socket);
        });
    }

    QUrl url(const QByteArray &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()) + QString::fromLatin1(path));
    }
    void answer(const QByteArray &path, HttpAnswer answer) { answers_[path] = std::move(answer); }
    const QList<Request> &requests() const { return requests_; }
    int requestsFor(const QByteArray &path) const
    {
        return int(std::count_if(requests_.begin(), requests_.end(), [&](const Request &r) { return r.path == path; }));
    }

private:
    void serve(QTcpSocket *socket)
    {
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            received->append(socket->readAll());
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = received->left(end);
            const QList<QByteArray> lines = head.split('\n');
            const QList<QByteArray> first = lines.front().trimmed().split(' ');
            const QByteArray path = first.value(1);
            requests_.push_back({path, head});
            received->clear();
            const HttpAnswer answer = answers_.value(path, HttpAnswer(404, "missing"));
            QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\nConnection: close\r\n";
            for (const QByteArray &header : answer.headers)
                response += header + "\r\n";
            if (answer.sendLength)
                response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
            response += "\r\n";
            response += answer.stallAfter ? answer.body.left(*answer.stallAfter) : answer.body;
            socket->write(response);
            if (!answer.stallAfter)
                socket->disconnectFromHost();
        });
    }

    QTcpServer server_;
    QMap<QByteArray, HttpAnswer> answers_;
    QList<Request> requests_;
};

// A fresh key pair; signs the canonical text it is given.
class ManifestSigner {
public:
    ManifestSigner()
    {
        EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY *key = nullptr;
        EVP_PKEY_keygen(context, &key);
        EVP_PKEY_CTX_free(context);
        key_.reset(key, EVP_PKEY_free);
    }

    QByteArray publicKeyBase64() const
    {
        unsigned char raw[32];
        std::size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(key_.get(), raw, &size);
        return QByteArray(reinterpret_cast<const char *>(raw), qsizetype(size)).toBase64();
    }
    Ed25519PublicKey publicKey() const { return *Ed25519PublicKey::fromBase64(publicKeyBase64()); }

    QByteArray sign(const QByteArray &message) const
    {
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_.get());
        unsigned char signature[64];
        std::size_t size = sizeof signature;
        EVP_DigestSign(context, signature, &size, reinterpret_cast<const unsigned char *>(message.constData()),
                       std::size_t(message.size()));
        EVP_MD_CTX_free(context);
        return QByteArray(reinterpret_cast<const char *>(signature), qsizetype(size));
    }

private:
    std::shared_ptr<EVP_PKEY> key_;
};

// The "latest" object of a release of build 1205, as JSON text, with a few fields replaceable.
inline QByteArray latestJSON(const QByteArray &build = "1205", const QByteArray &downloadURL = "https://dl.example.com/p.zip",
                             const QByteArray &sha256 = QByteArray(64, 'a'), const QByteArray &minimum = "14.2")
{
    return R"({"version": "2.1", "label": "Beta 3", "build": ")" + build + R"(", "published": "2026-11-02",
      "minimum_macos": ")" + minimum + R"(", "notes_markdown": "# New\n- Faster",
      "notes_url": "https://example.com/notes", "download_url": ")" + downloadURL + R"(",
      "sha256": ")" + sha256 + R"(", "size_bytes": 1048576})";
}

// A whole manifest around latest; signed over its canonical form unless a signature is given.
inline QByteArray manifestJSON(const ManifestSigner &signer, const QByteArray &latest = latestJSON(),
                               std::optional<QByteArray> signature = std::nullopt)
{
    if (!signature) {
        const auto canonical = CanonicalJSON::encode(parseCatalogJSON(latest.toStdString()));
        signature = signer.sign(std::get<QByteArray>(canonical)).toBase64();
    }
    return R"({"app": "pondlark", "channel": "beta", "latest": )" + latest + R"(, "signature": ")" + *signature
           + R"("})";
}

} // namespace pondlark::testing
