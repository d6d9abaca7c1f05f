// SHA-256 through OpenSSL's digest interface.
#include "platform/SHA256.h"

#include "platform/MappedFileWindow.h"
#include "platform/RegularFile.h"

#include <openssl/evp.h>

#include <algorithm>
#include <new>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {
namespace {

// Fetched once: looking the algorithm up at every start would cost more than hashing a small file.
const EVP_MD *sha256Algorithm()
{
    static EVP_MD *const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return algorithm ? algorithm : EVP_sha256();
}

} // namespace

QString sha256Hex(QByteArrayView bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), std::size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr) != 1)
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
    std::vector<std::byte> buffer(std::max<std::size_t>(1, chunkBytes));
    std::int64_t remaining = size;
    while (remaining > 0) {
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
    restart();
    return digest;
}

namespace {

// Below this a read costs less than setting up a mapping.
constexpr std::int64_t smallestMappedRest = 256 << 10;
// Bounds the address space each worker holds mapped.
constexpr std::size_t mappedWindowBytes = 8 << 20;

// No object of its own, so the guard's jump out of it on a shrinking file leaves nothing undone.
void addToContext(void *context, const void *bytes, std::size_t size)
{
    static_cast<SHA256Context *>(context)->update(bytes, size);
}

enum class MappedHashing { finished, unavailable };

// Hashes [start, end) of the file straight from mappings, in the chunks the reads would have
// made (beforeChunk runs before each), and leaves the file's position at end. Unavailable when a
// window could not be mapped or the file shrank under one; the context then holds an unusable
// partial digest.
MappedHashing hashMapped(RegularFile &file, SHA256Context &context, std::int64_t start, std::int64_t end,
                         std::size_t chunkBytes, const std::function<void()> &beforeChunk)
{
    std::optional<MappedFileWindow> window;
    for (std::int64_t position = start; position < end;) {
        const std::int64_t chunkEnd = std::min<std::int64_t>(end, position + std::int64_t(chunkBytes));
        if (beforeChunk)
            beforeChunk();
        while (position < chunkEnd) {
            if (!window || position >= window->offset() + std::int64_t(window->size())) {
                window.reset();
                window = MappedFileWindow::map(
                    file.descriptor(), position, std::size_t(std::min<std::int64_t>(end - position, mappedWindowBytes)));
                if (!window)
                    return MappedHashing::unavailable;
            }
            const std::int64_t pieceEnd = std::min<std::int64_t>(chunkEnd, window->offset() + std::int64_t(window->size()));
            if (!window->read(std::size_t(position - window->offset()), std::size_t(pieceEnd - position), addToContext,
                              &context))
                return MappedHashing::unavailable;
            position = pieceEnd;
        }
    }
    return ::lseek(file.descriptor(), off_t(end), SEEK_SET) == off_t(end) ? MappedHashing::finished
                                                                         : MappedHashing::unavailable;
}

} // namespace

std::optional<SHA256Digest> sha256OfFile(RegularFile &file, SHA256Context &context, std::span<std::byte> buffer,
                                         const std::function<void()> &beforeChunk)
{
    // A large rest is hashed from the page cache without the copy a read makes, up to the size the
    // file has now; reads then take what it grew by since, as they would have. Where mapping does
    // not work, or the file shrank while mapped, the rest is read again from where it started, so
    // the digest is the one reads alone give.
    const std::int64_t start = ::lseek(file.descriptor(), 0, SEEK_CUR);
    struct stat status {};
    if (start >= 0 && !buffer.empty() && ::fstat(file.descriptor(), &status) == 0 &&
        std::int64_t(status.st_size) - start >= smallestMappedRest) {
        try {
            if (hashMapped(file, context, start, std::int64_t(status.st_size), buffer.size(), beforeChunk) ==
                MappedHashing::unavailable) {
                context.finish();
                if (::lseek(file.descriptor(), off_t(start), SEEK_SET) != off_t(start))
                    return std::nullopt;
            }
        } catch (...) {
            context.finish();
            throw;
        }
    }
    for (;;) {
        const std::ptrdiff_t count = file.readNext(buffer.data(), buffer.size());
        if (count == 0)
            return context.finish();
        if (count < 0) {
            context.finish();
            return std::nullopt;
        }
        if (beforeChunk) {
            try {
                beforeChunk();
            } catch (...) {
                context.finish();
                throw;
            }
        }
        context.update(buffer.data(), std::size_t(count));
    }
}

} // namespace pondlark
