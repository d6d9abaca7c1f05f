// Ed25519 verification through OpenSSL's one-shot digest-verify interface.
#include "platform/Ed25519.h"

#include <openssl/evp.h>

namespace pondlark {

std::optional<Ed25519PublicKey> Ed25519PublicKey::fromRawBytes(QByteArrayView bytes)
{
    // OpenSSL is told to read 32 bytes from the pointer, so the length must be settled first.
    if (bytes.size() != 32)
        return std::nullopt;
    EVP_PKEY *key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char *>(bytes.data()), 32);
    if (!key)
        return std::nullopt;
    Ed25519PublicKey result;
    // The shared pointer takes over the key and frees it with the last copy of the result.
    result.key_.reset(key, EVP_PKEY_free);
    result.raw_ = bytes.toByteArray();
    return result;
}

std::optional<Ed25519PublicKey> Ed25519PublicKey::fromBase64(QByteArrayView text)
{
    const std::optional<QByteArray> bytes = strictBase64Decode(text);
    if (!bytes)
        return std::nullopt;
    return fromRawBytes(*bytes);
}

bool Ed25519PublicKey::verifies(QByteArrayView message, QByteArrayView signature) const
{
    // A default-constructed object has no key and verifies nothing.
    if (!key_ || signature.size() != 64)
        return false;
    // Each call has a context of its own, so calls on several threads share just the key.
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    if (!context)
        return false;
    // No digest is named because Ed25519 does its own hashing. Success is exactly 1; comparing
    // with it keeps negative error codes from counting as true.
    bool valid = EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key_.get()) == 1
                 && EVP_DigestVerify(context, reinterpret_cast<const unsigned char *>(signature.data()),
                                     std::size_t(signature.size()),
                                     reinterpret_cast<const unsigned char *>(message.data()),
                                     std::size_t(message.size()))
                        == 1;
    EVP_MD_CTX_free(context);
    return valid;
}

std::optional<QByteArray> strictBase64Decode(QByteArrayView text)
{
    // Empty text passes and decodes to no bytes, which fromRawBytes then refuses by length; a
    // 32-byte key takes 44 characters.
    if (text.size() % 4 != 0)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // Qt takes a lone "=" inside the text as the end; the round trip must give the text back.
    if (decoded.decoded.toBase64() != text)
        return std::nullopt;
    // Stray bits in the last character are refused as well: "AB==" decodes to one zero byte, which
    // encodes as "AA==".
    return decoded.decoded;
}

} // namespace pondlark
