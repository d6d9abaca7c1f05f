/*
 * Carries minizip's output to a descriptor, directly or through a writing thread. minizip calls
 * the static callbacks with the ZipDescriptorOutput as opaque. Without writeThread they use the
 * descriptor's own position; with it they move position and end in memory, while the bytes gather
 * in current_ and run writes each queued piece at its own offset. Only the producing side touches
 * current_; queued_, spare_ and finishing_ are shared under mutex_. Each reserve is to be followed
 * by its commit before other output, and finish ends the thread for good.
 */
#include "export/ZipDescriptorOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace pondlark {

namespace {

// Four pieces queued, one being gathered and one being written make at most 6 × 4 = 24 MiB.
constexpr std::size_t pieceBytes = std::size_t(4) << 20;
constexpr std::size_t queuedPieces = 4;

} // namespace

// The thread starts before current_ has its room, which is harmless because run never touches
// current_. thread_ is declared last, so the members run does use already exist.
ZipWriteThread::ZipWriteThread(ZipDescriptorOutput &output)
    : output_(output), thread_([this](std::stop_token stop) { run(std::move(stop)); })
{
    current_.bytes = std::make_unique<char[]>(pieceBytes);
}

// thread_ is destroyed first, being the last member; its destructor requests a stop and joins, so
// run has returned before the mutex and the queue go.
ZipWriteThread::~ZipWriteThread() = default;

// True means copied, not written: a disk error shows up in a later call or in finish. With 1 MiB
// already gathered, the next 10 MiB send that piece off short, then go as 4 and 4, and 2 stay in
// current_.
bool ZipWriteThread::append(unsigned long long offset, const void *bytes, std::size_t size)
{
    const auto *first = static_cast<const char *>(bytes);
    while (size > 0) {
        const std::size_t part = std::min(size, pieceBytes);
        char *into = reserve(offset, part);
        if (!into)
            return false;
        std::memcpy(into, first, part);
        commit(part);
        offset += part;
        first += part;
        size -= part;
    }
    return true;
}

char *ZipWriteThread::reserve(unsigned long long offset, std::size_t size)
{
    if (failure() != 0 || size > pieceBytes)
        return nullptr;
    // A piece covers one unbroken range. When minizip goes back to fill in a local header, the
    // offset jumps and a new piece begins; the queue's order makes the correction land after the
    // bytes it replaces.
    if (current_.size != 0 && (offset != current_.offset + current_.size || current_.size + size > pieceBytes))
        submit();
    if (current_.size == 0)
        current_.offset = offset;
    return current_.bytes.get() + current_.size;
}

void ZipWriteThread::commit(std::size_t count)
{
    current_.size += count;
    if (current_.size >= pieceBytes)
        submit();
}

void ZipWriteThread::submit()
{
    std::unique_lock lock(mutex_);
    // Holds the producer back while four pieces wait. run keeps emptying the queue even after a
    // failure, so this wait ends.
    changed_.wait(lock, [this] { return queued_.size() < queuedPieces; });
    queued_.push_back(std::move(current_));
    // Moving a piece empties only its pointer; offset and size would keep their old values.
    current_ = {};
    if (!spare_.empty()) {
        current_.bytes = std::move(spare_.back());
        spare_.pop_back();
    }
    lock.unlock();
    changed_.notify_all();
    // Allocated after unlocking, so the writing thread is not held up.
    if (!current_.bytes)
        current_.bytes = std::make_unique<char[]>(pieceBytes);
}

// To be called once, with nothing appended afterwards: a second join would throw, and queued
// pieces would find no thread to write them.
int ZipWriteThread::finish()
{
    if (current_.size != 0)
        submit();
    {
        const std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    changed_.notify_all();
    thread_.join();
    return failure();
}

void ZipWriteThread::run(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // finishing_ alone does not end the loop: while pieces remain the queue is not empty, and
        // they are written first.
        if (!changed_.wait(lock, stop, [this] { return !queued_.empty() || finishing_; }) || queued_.empty())
            return;
        Piece piece = std::move(queued_.front());
        queued_.pop_front();
        lock.unlock();
        // Wakes a submit waiting for room before the slow write starts, not after it.
        changed_.notify_all();
        // After a failure the rest is only taken off the queue: the archive is given up.
        if (failure() == 0) {
            // Only this thread stores failure_, and no write follows a nonzero value, so the first
            // error is the one kept.
            std::size_t written = 0;
            if (const int error =
                    output_.writeOut(piece.bytes.get(), piece.size, static_cast<long long>(piece.offset), written))
                failure_.store(error, std::memory_order_relaxed);
        }
        lock.lock();
        spare_.push_back(std::move(piece.bytes));
    }
}

void ZipDescriptorOutput::install()
{
    functions.zopen64_file = &ZipDescriptorOutput::open;
    functions.zread_file = &ZipDescriptorOutput::read;
    functions.zwrite_file = &ZipDescriptorOutput::write;
    functions.ztell64_file = &ZipDescriptorOutput::tell;
    functions.zseek64_file = &ZipDescriptorOutput::seek;
    functions.zclose_file = &ZipDescriptorOutput::close;
    functions.zerror_file = &ZipDescriptorOutput::error;
    // The callbacks get this address back, so the object must stay where it is while zip is open.
    functions.opaque = this;
}

voidpf ZCALLBACK ZipDescriptorOutput::open(voidpf opaque, const void *, int)
{
    return opaque;
}

uLong ZCALLBACK ZipDescriptorOutput::read(voidpf, voidpf, void *, uLong)
{
    return 0;
}

int ZipDescriptorOutput::writeOut(const char *bytes, std::size_t size, long long offset, std::size_t &written)
{
    written = 0;
    int failure = 0;
    while (written < size) {
        // write moves the descriptor's position, pwrite leaves it alone. Either may take only a
        // part: if 60 of 100 bytes go through, the next round sends the other 40 from byte 60.
        const ssize_t result = offset < 0 ? ::write(descriptor, bytes + written, size - written)
                                          : ::pwrite(descriptor, bytes + written, size - written,
                                                     off_t(offset) + off_t(written));
        if (result < 0) {
            if (errno == EINTR)
                continue;
            failure = errno;
            break;
        }
        // Without this, a write that takes nothing would loop forever.
        if (result == 0) {
            failure = EIO;
            break;
        }
        written += std::size_t(result);
    }
    // With startWritebackEvery at 8 MiB and full 4 MiB pieces, every second piece starts the
    // writeback.
    if (startWritebackEvery != 0 && (writtenSinceWriteback += written) >= startWritebackEvery) {
        writtenSinceWriteback = 0;
        // Only starts the writeback of what is dirty; the sync at the end still makes it durable.
        ::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    return failure;
}

char *ZipDescriptorOutput::reserve(std::size_t size)
{
    if (writeThread) {
        char *into = writeThread->reserve(position, size);
        // A null without a write error means the request was larger than a piece, reported as
        // EINVAL.
        if (!into)
            lastError = writeThread->failure() != 0 ? writeThread->failure() : EINVAL;
        return into;
    }
    if (room.size() < size)
        room.resize(size);
    return room.data();
}

bool ZipDescriptorOutput::commit(std::size_t count)
{
    if (writeThread) {
        writeThread->commit(count);
        position += count;
        end = std::max(end, position);
        return true;
    }
    std::size_t written = 0;
    // The bytes go where the descriptor stands, so minizip's next tell already counts them.
    if (const int failure = writeOut(room.data(), count, -1, written)) {
        lastError = failure;
        return false;
    }
    return true;
}

uLong ZCALLBACK ZipDescriptorOutput::write(voidpf opaque, voidpf, const void *buffer, uLong size)
{
    auto &output = *static_cast<ZipDescriptorOutput *>(opaque);
    // Claims success, so that minizip carries on to the point where it frees its state.
    if (output.discardWrites)
        return size;
    if (output.writeThread) {
        if (!output.writeThread->append(output.position, buffer, size)) {
            output.lastError = output.writeThread->failure();
            return 0;
        }
        output.position += size;
        // Filling in an earlier header leaves position below end, and end must not shrink with it.
        output.end = std::max(output.end, output.position);
        return size;
    }
    std::size_t written = 0;
    if (const int failure = output.writeOut(static_cast<const char *>(buffer), size, -1, written))
        output.lastError = failure;
    // A count below size is how minizip learns of the failure.
    return uLong(written);
}

ZPOS64_T ZCALLBACK ZipDescriptorOutput::tell(voidpf opaque, voidpf)
{
    auto &output = *static_cast<ZipDescriptorOutput *>(opaque);
    // The descriptor cannot answer here: pieces may still be queued, and pwrite does not move its
    // position.
    if (output.writeThread)
        return output.position;
    const off_t position = ::lseek(output.descriptor, 0, SEEK_CUR);
    if (position < 0) {
        output.lastError = errno;
        return ZPOS64_T(-1);
    }
    return ZPOS64_T(position);
}

long ZCALLBACK ZipDescriptorOutput::seek(voidpf opaque, voidpf, ZPOS64_T offset, int origin)
{
    auto &output = *static_cast<ZipDescriptorOutput *>(opaque);
    if (output.discardWrites)
        return 0;
    if (output.writeThread) {
        const unsigned long long from = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                                        : origin == ZLIB_FILEFUNC_SEEK_CUR ? output.position
                                                                           : output.end;
        output.position = from + offset;
        return 0;
    }
    const int whence = origin == ZLIB_FILEFUNC_SEEK_SET   ? SEEK_SET
                       : origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR
                                                          : SEEK_END;
    if (::lseek(output.descriptor, off_t(offset), whence) < 0) {
        output.lastError = errno;
        return -1;
    }
    return 0;
}

int ZCALLBACK ZipDescriptorOutput::close(voidpf, voidpf)
{
    // The descriptor stays open, because ZipArchiveWriter::finish still has to sync it after
    // zipClose.
    return 0;
}

int ZCALLBACK ZipDescriptorOutput::error(voidpf opaque, voidpf)
{
    return static_cast<ZipDescriptorOutput *>(opaque)->lastError;
}

} // namespace pondlark
