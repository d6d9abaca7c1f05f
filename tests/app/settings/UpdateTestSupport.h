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
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <optional>

namespace pondlark::testing {

// Lets update tests run over real sockets with manifests they can sign themselves. A test stores
// an HttpAnswer under a path; the server reads a request's head, records it, looks the path up and
// writes that answer back. The server has no thread of its own, so a test must keep its event loop
// running while it waits. ManifestSigner holds a fresh key pair: manifestJSON signs with the
// private half, and the client under test is given the public half. With the self-signed
// configuration the same server speaks HTTPS.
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
    // The headers field holds the whole head, request line included, without the blank line that
    // ends it.
    struct Request {
        QByteArray path;
        QByteArray headers;
    };

    // Plain HTTP; with a certificate and its key, HTTPS under that certificate.
    explicit LocalHttpServer(std::optional<QSslConfiguration> tls = std::nullopt)
        : server_(tls ? std::make_unique<QSslServer>() : std::make_unique<QTcpServer>()), secure_(tls.has_value())
    {
        // The cast holds because the same tls value decided which server type was made. The
        // configuration has to be in place before the first connection arrives.
        if (tls)
            static_cast<QSslServer *>(server_.get())->setSslConfiguration(*tls);
        // No port is given, so the system picks a free one and tests can run side by side. url()
        // reads it back, so it is of use only after this call.
        server_->listen(QHostAddress::LocalHost);
        // One signal may stand for several waiting connections, hence the loop. With TLS, a
        // connection turns up here once its handshake is done.
        QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] {
            while (QTcpSocket *socket = server_->nextPendingConnection())
                serve(socket);
        });
    }

    QUrl url(const QByteArray &path) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(secure_ ? "https" : "http").arg(server_->serverPort())
                    + QString::fromLatin1(path));
    }
    // Replaces an earlier answer for the path. The table is read when a request comes in, so a
    // test can change the answer between two requests.
    void answer(const QByteArray &path, HttpAnswer answer) { answers_[path] = std::move(answer); }
    const QList<Request> &requests() const { return requests_; }
    // Matches the request target exactly, query included, and also counts requests that were
    // answered with 404.
    int requestsFor(const QByteArray &path) const
    {
        return int(std::count_if(requests_.begin(), requests_.end(), [&](const Request &r) { return r.path == path; }));
    }

private:
    void serve(QTcpSocket *socket)
    {
        // A head can arrive in several pieces, so the bytes are gathered here until the blank line
        // is seen. The buffer is shared with the lambda and lives as long as that connection.
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            received->append(socket->readAll());
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = received->left(end);
            const QList<QByteArray> lines = head.split('\n');
            // "GET /p.zip HTTP/1.1" splits into three parts, of which the second is the path.
            // value(1) gives an empty path for a line that is too short, where an index would be
            // out of range.
            const QList<QByteArray> first = lines.front().trimmed().split(' ');
            const QByteArray path = first.value(1);
            // Recorded before the answer goes out, so a client that has its answer is already
            // counted.
            requests_.push_back({path, head});
            received->clear();
            const HttpAnswer answer = answers_.value(path, HttpAnswer(404, "missing"));
            QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\nConnection: close\r\n";
            for (const QByteArray &header : answer.headers)
                response += header + "\r\n";
            // The length is that of the full body even when the answer stalls. A client sent
            // 200,000 of 800,000 bytes therefore knows that more should come and keeps waiting.
            if (answer.sendLength)
                response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
            response += "\r\n";
            response += answer.stallAfter ? answer.body.left(*answer.stallAfter) : answer.body;
            socket->write(response);
            // Pending bytes are still sent before the socket closes. Without a Content-Length,
            // this close is what tells the client that the body is complete.
            if (!answer.stallAfter)
                socket->disconnectFromHost();
        });
    }

    std::unique_ptr<QTcpServer> server_;
    bool secure_ = false;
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
        // Starts as null so that OpenSSL allocates the key itself. The shared pointer then owns
        // it, and copies of a signer share one key.
        EVP_PKEY *key = nullptr;
        EVP_PKEY_keygen(context, &key);
        EVP_PKEY_CTX_free(context);
        key_.reset(key, EVP_PKEY_free);
    }

    QByteArray publicKeyBase64() const
    {
        unsigned char raw[32];
        // Holds the buffer's size going in and the written length coming out, as it does in
        // sign().
        std::size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(key_.get(), raw, &size);
        return QByteArray(reinterpret_cast<const char *>(raw), qsizetype(size)).toBase64();
    }
    Ed25519PublicKey publicKey() const { return *Ed25519PublicKey::fromBase64(publicKeyBase64()); }

    QByteArray sign(const QByteArray &message) const
    {
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        // Ed25519 hashes the message itself, so no digest is named, and the message has to be
        // passed in a single call.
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

// A certificate for 127.0.0.1 that signs itself, which no client trusts.
inline QSslConfiguration selfSignedServerConfiguration()
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *certificate = X509_new();
    // X.509 counts versions from zero, so 2 means version 3.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    // Valid from now for 3600 seconds, which is one hour.
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    // The name still belongs to the certificate: adding to it edits the subject in place, and it
    // must not be freed here.
    X509_NAME *name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    // Signing comes last because the signature covers the fields set above. Subject and issuer are
    // the same name and the key is its own, which makes it self-signed.
    X509_sign(certificate, key, EVP_sha256());
    const auto pem = [](auto write) {
        BIO *bio = BIO_new(BIO_s_mem());
        write(bio);
        char *data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        // Copies the text, because data points into memory that goes away with the BIO.
        QByteArray text(data, qsizetype(size));
        BIO_free(bio);
        return text;
    };
    const QByteArray certificatePEM = pem([&](BIO *bio) { PEM_write_bio_X509(bio, certificate); });
    const QByteArray keyPEM =
        pem([&](BIO *bio) { PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); });
    X509_free(certificate);
    EVP_PKEY_free(key);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(certificatePEM));
    configuration.setPrivateKey(QSslKey(keyPEM, QSsl::Ec));
    return configuration;
}

// The "latest" object of a release of build 1205, as JSON text, with a few fields replaceable.
inline QByteArray latestJSON(const QByteArray &build = "1205", const QByteArray &downloadURL = "https://dl.example.com/p.zip",
                             const QByteArray &sha256 = QByteArray(64, 'a'), const QByteArray &minimum = "14.2")
{
    // The arguments are pasted in unescaped, so they must already be fit for a JSON string.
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
        // Only the latest object is signed, not the app or channel around it. The canonical form
        // makes spacing and field order irrelevant, so the text below can go out as written. A
        // caller that brings a signature skips this parse, so its latest text need not be valid
        // JSON.
        const auto canonical = CanonicalJSON::encode(parseCatalogJSON(latest.toStdString()));
        signature = signer.sign(std::get<QByteArray>(canonical)).toBase64();
    }
    return R"({"app": "pondlark", "channel": "beta", "latest": )" + latest + R"(, "signature": ")" + *signature
           + R"("})";
}

} // namespace pondlark::testing
