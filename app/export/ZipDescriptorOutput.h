// Where minizip writes an archive: straight to a descriptor the caller opened (so the caller
// decides how the file is created), with the last system error kept for the message. Once the
// caller gives up, writes are swallowed so that minizip can free its state without touching the
// file.
#pragma once

#include <zip.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pondlark {

struct ZipDescriptorOutput;

// What minizip writes, gathered into large pieces and written by a thread of its own, so that
// reading the originals and checksumming and copying them go on while the disk takes the last
// pieces (or holds the writer back once too much is waiting for writeback). At most a few pieces
// wait, so the memory it takes stays small whatever the archive's size.
class ZipWriteThread {
public:
    explicit ZipWriteThread(ZipDescriptorOutput &output);
    // Drops what is still waiting: the archive is being given up.
    ~ZipWriteThread();
    ZipWriteThread(const ZipWriteThread &) = delete;
    ZipWriteThread &operator=(const ZipWriteThread &) = delete;

    // Queues the bytes for the offset; false once an earlier write failed.
    bool append(unsigned long long offset, const void *bytes, std::size_t size);
    // Room for size bytes (at most a piece) at the offset, inside the piece being gathered, for
    // the caller to fill and hand over with commit; null once an earlier write failed.
    char *reserve(unsigned long long offset, std::size_t size);
    // Queues count bytes of the room reserve gave.
    void commit(std::size_t count);
    // Writes everything queued and ends the thread: 0, or the error of the first write that failed.
    int finish();
    int failure() const { return failure_.load(std::memory_order_relaxed); }

private:
    struct Piece {
        unsigned long long offset = 0;
        // Always a whole piece's room, of which size bytes are taken.
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };
    void submit();
    void run(std::stop_token stop);

    ZipDescriptorOutput &output_;
    Piece current_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Piece> queued_;
    std::vector<std::unique_ptr<char[]>> spare_;
    bool finishing_ = false;
    std::atomic<int> failure_{0};
    // A thread of its own for the archive's lifetime rather than a pool job: the archive is made
    // inside a pool job, and a writer queued behind it would leave it waiting for room forever.
    std::jthread thread_;
};

struct ZipDescriptorOutput {
    int descriptor = -1;
    int lastError = 0;
    bool discardWrites = false;
    zipFile zip = nullptr;
    // After this many bytes written, the file's writeback is started without waiting for it, so
    // the disk writes while the archive is still being made and the final sync has little left;
    // 0 leaves writeback to the system.
    unsigned long long startWritebackEvery = 0;
    unsigned long long writtenSinceWriteback = 0;
    zlib_filefunc64_def functions{};
    // When set, minizip's writes go to this thread, and where minizip stands in the file (position,
    // with end the furthest it wrote) is kept here rather than asked of the descriptor.
    std::unique_ptr<ZipWriteThread> writeThread;
    unsigned long long position = 0;
    unsigned long long end = 0;
    // The room reserve gives without the writing thread.
    std::vector<char> room;

    // Fills functions with the callbacks below over this object.
    void install();
    // Room for size bytes at the current position, for bytes that do not pass through minizip:
    // the caller fills it and hands it on with commit, so that with the writing thread they go
    // straight into its pieces. Null once a write failed (lastError tells why).
    char *reserve(std::size_t size);
    // Writes or queues count bytes of that room and moves the position past them; false on a
    // failure, kept in lastError.
    bool commit(std::size_t count);
    // Writes all of the bytes at offset, or where the descriptor stands when offset is negative,
    // and starts writeback as set above: 0, or the error that stopped it, with written the bytes
    // that made it.
    int writeOut(const char *bytes, std::size_t size, long long offset, std::size_t &written);

    static voidpf ZCALLBACK open(voidpf opaque, const void *, int);
    static uLong ZCALLBACK read(voidpf, voidpf, void *, uLong);
    static uLong ZCALLBACK write(voidpf opaque, voidpf, const void *buffer, uLong size);
    static ZPOS64_T ZCALLBACK tell(voidpf opaque, voidpf);
    static long ZCALLBACK seek(voidpf opaque, voidpf, ZPOS64_T offset, int origin);
    static int ZCALLBACK close(voidpf, voidpf);
    static int ZCALLBACK error(voidpf opaque, voidpf);
};

} // namespace pondlark
