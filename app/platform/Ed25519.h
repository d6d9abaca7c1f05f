// Ed25519 signature checks (RFC 8032) over bytes in memory.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <optional>

struct evp_pkey_st;

namespace pondlark {

// A public key of 32 bytes, made once and then shared read-only between threads.
class Ed25519PublicKey {
public:
    // None unless the bytes are 32 and form a key.
    static std::optional<Ed25519PublicKey> fromRawBytes(QByteArrayView bytes);
    // None unless the text is standard base64 of 32 key bytes.
    static std::optional<Ed25519PublicKey> fromBase64(QByteArrayView text);

    // True when signature (64 bytes) is this key's over message.
    bool verifies(QByteArrayView message, QByteArrayView signature) const;

    QByteArray rawBytes() const { return raw_; }
    friend bool operator==(const Ed25519PublicKey &a, const Ed25519PublicKey &b) { return a.raw_ == b.raw_; }

private:
    std::shared_ptr<::evp_pkey_st> key_;
    QByteArray raw_;
};

// Standard base64 without tolerance: the padded alphabet only, in groups of four. None otherwise.
std::optional<QByteArray> strictBase64Decode(QByteArrayView text);

} // namespace pondlark
