// SHA-256 through OpenSSL's digest interface.
#include "platform/SHA256.h"

#include <QFile>

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

namespace pondlark {

namespace {

QString hexOf(const unsigned char *digest, unsigned int length)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

} // namespace

QString sha256Hex(QByteArrayView bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), std::size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    return hexOf(digest, length);
}

std::optional<RegularFileDigest> regularFileSHA256(const QString &path, std::size_t chunkBytes)
{
    FileDescriptor file;
    const QByteArray encodedPath = QFile::encodeName(path);
    file.fd = ::open(encodedPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0)
        return std::nullopt;
    const std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    const auto size = std::int64_t(status.st_size);
    std::vector<unsigned char> buffer(std::max<std::size_t>(1, chunkBytes));
    std::int64_t remaining = size;
    while (remaining > 0) {
        const auto wanted = std::size_t(std::min<std::int64_t>(remaining, std::int64_t(buffer.size())));
        const ssize_t got = ::read(file.fd, buffer.data(), wanted);
        if (got < 0 && errno == EINTR)
            continue;
        // A file that ends before its reported size changed while it was read.
        if (got <= 0)
            return std::nullopt;
        if (EVP_DigestUpdate(context.get(), buffer.data(), std::size_t(got)) != 1)
            return std::nullopt;
        remaining -= got;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return std::nullopt;
    return RegularFileDigest{size, hexOf(digest, length)};
}

} // namespace pondlark
