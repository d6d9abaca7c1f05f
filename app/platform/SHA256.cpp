// SHA-256 through OpenSSL's digest interface.
#include "platform/SHA256.h"

#include "platform/RegularFile.h"

#include <openssl/evp.h>

#include <algorithm>
#include <new>
#include <vector>

namespace pondlark {
namespace {

// Fetched once: looking the algorithm up at every start would cost more than hashing a small file.
const EVP_MD *sha256Algorithm()
{
    // The static is filled on the first call, and the language makes that safe when several
    // threads arrive at once. The fetched object is never freed, so the pointer stays good for the
    // whole process. A null fetch falls back to EVP_sha256().
    static EVP_MD *const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return algorithm ? algorithm : EVP_sha256();
}

} // namespace

// A null string means the digest failed; empty input still gives 64 digits.
QString sha256Hex(QByteArrayView bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The algorithm fetched once: an implicit fetch per digest takes a lock every thread waits on.
    if (EVP_Digest(bytes.data(), std::size_t(bytes.size()), digest, &length, sha256Algorithm(), nullptr) != 1)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

std::optional<RegularFileDigest> regularFileSHA256(const QString &path, std::size_t chunkBytes)
{
    std::optional<RegularFile> file = RegularFile::open(path);
    if (!file || file->size() < 0)
        return std::nullopt;
    SHA256Context context;
    const std::int64_t size = file->size();
    // At least one byte: with an empty buffer each read would ask for 0 bytes, get 0 and be taken
    // for an early end.
    std::vector<std::byte> buffer(std::max<std::size_t>(1, chunkBytes));
    std::int64_t remaining = size;
    while (remaining > 0) {
        // With full reads, 2,500,000 bytes in chunks of 1,048,576 take three rounds, the last
        // asking for 402,848. A short read only lowers remaining by what came.
        const auto wanted = std::size_t(std::min<std::int64_t>(remaining, std::int64_t(buffer.size())));
        const std::ptrdiff_t got = file->readNext(buffer.data(), wanted);
        // A file that ends before its reported size changed while it was read.
        if (got <= 0)
            return std::nullopt;
        context.update(buffer.data(), std::size_t(got));
        remaining -= got;
    }
    return RegularFileDigest{size, sha256HexString(context.finish())};
}

QString sha256HexString(const SHA256Digest &digest)
{
    // The high half of a byte comes first: 0x3f gives '3', then 'f'.
    static constexpr char digits[] = "0123456789abcdef";
    QString text(qsizetype(digest.size() * 2), Qt::Uninitialized);
    QChar *out = text.data();
    for (const std::uint8_t byte : digest) {
        *out++ = QLatin1Char(digits[byte >> 4]);
        *out++ = QLatin1Char(digits[byte & 0x0f]);
    }
    return text;
}

SHA256Context::SHA256Context() : context_(EVP_MD_CTX_new())
{
    if (!context_)
        throw std::bad_alloc();
    restart();
}

SHA256Context::~SHA256Context()
{
    EVP_MD_CTX_free(context_);
}

void SHA256Context::restart()
{
    EVP_DigestInit_ex(context_, sha256Algorithm(), nullptr);
}

void SHA256Context::update(const void *bytes, std::size_t size)
{
    EVP_DigestUpdate(context_, bytes, size);
}

SHA256Digest SHA256Context::finish()
{
    SHA256Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_, digest.data(), &length);
    // A finalised context takes no more bytes until it is initialised again.
    restart();
    return digest;
}

std::optional<SHA256Digest> sha256OfChunks(SHA256Context &context, const std::function<SHA256Chunk()> &nextChunk,
                                           const std::function<void()> &beforeChunk)
{
    for (;;) {
        const SHA256Chunk chunk = nextChunk();
        if (!chunk) {
            // Called only for its restart: the partial digest is dropped, so these bytes cannot
            // leak into the next one.
            context.finish();
            return std::nullopt;
        }
        if (chunk->empty())
            return context.finish();
        if (beforeChunk) {
            try {
                beforeChunk();
            } catch (...) {
                context.finish();
                throw;
            }
        }
        // The span is not used after this, so nextChunk may refill one buffer each time.
        context.update(chunk->data(), chunk->size());
    }
}

} // namespace pondlark
