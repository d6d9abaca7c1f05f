// SHA-256 digests as lower-case hexadecimal text, over bytes in memory or streamed from a file.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

struct evp_md_ctx_st;

namespace pondlark {


using SHA256Digest = std::array<std::uint8_t, 32>;

QString sha256Hex(QByteArrayView bytes);

struct RegularFileDigest {
    std::int64_t sizeBytes = 0;
    QString sha256Hex;
};

// The digest of a regular file, read in chunks of chunkBytes up to the size the open file reports
// and no further. The file is opened without blocking, so a FIFO or a device put in a file's
// place is refused at once; none too when it cannot be opened or read, or ends early.
std::optional<RegularFileDigest> regularFileSHA256(const QString &path, std::size_t chunkBytes = 1 << 20);

// The 32 bytes as 64 lower-case hexadecimal digits, two per byte in byte order.
QString sha256HexString(const SHA256Digest &digest);

// One running digest, reusable after finish; a worker keeps one for all its files. Not shared
// between threads.
class SHA256Context {
public:
    SHA256Context();
    ~SHA256Context();
    SHA256Context(const SHA256Context &) = delete;
    SHA256Context &operator=(const SHA256Context &) = delete;

    void update(const void *bytes, std::size_t size);
    // The digest of everything added since the last finish; the context starts afresh.
    SHA256Digest finish();

private:
    void restart();
    ::evp_md_ctx_st *context_;
};

// The next bytes to hash: empty at the end, none on a read error.
using SHA256Chunk = std::optional<std::span<const std::byte>>;

// Streams what nextChunk gives into the context until an empty chunk. beforeChunk runs before each
// non-empty chunk is added and may throw to stop (a cancellation). None on a read error; the
// context is restarted whenever it stops early.
std::optional<SHA256Digest> sha256OfChunks(SHA256Context &context, const std::function<SHA256Chunk()> &nextChunk,
                                           const std::function<void()> &beforeChunk = {});

} // namespace pondlark
