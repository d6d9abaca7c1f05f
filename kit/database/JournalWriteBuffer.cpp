// The gathering file layer: journals get a buffer in front of the default layer's file, the main
// database file a record of the zeroed pages not yet written; every other file is the default
// layer's own, opened in place.
#include "database/JournalWriteBuffer.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark::JournalWriteBuffer {

namespace {

// What a journal gathers before it is written.
constexpr int bufferCapacity = 1024 * 1024;
// The default layer writes at most 128 KiB less a byte in one call and takes the size modulo that.
constexpr int largestWrite = 64 * 1024;
constexpr char layerName[] = "pondlark-gathered-journal";
constexpr int readAheadSize = 64 * 1024;
// Buffers written by the connection's own thread before a journal gets a writer thread: small
// transactions never start one.
constexpr int writerThreshold = 2;

// SQLite allocates this with the layer's file size and fills it in xOpen; the default layer's own
// file follows it in the same allocation.
// What both kinds of file of this layer begin with: the default layer's file they stand in front of.
struct LayeredFile {
    sqlite3_file base;
    sqlite3_file *real;
};

// A journal's buffers are mapped for it and unmapped after it, so that their memory goes back to
// the system at once instead of staying with the process after the save.
char *newBuffer()
{
    void *mapped =
        ::mmap(nullptr, bufferCapacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapped == MAP_FAILED ? nullptr : static_cast<char *>(mapped);
}

void freeBuffer(char *buffer)
{
    if (buffer)
        ::munmap(buffer, bufferCapacity);
}

int writeInCalls(sqlite3_file *real, const char *bytes, int size, sqlite3_int64 offset)
{
    for (int done = 0; done < size;) {
        const int amount = std::min(largestWrite, size - done);
        if (const int code = real->pMethods->xWrite(real, bytes + done, amount, offset + done);
            code != SQLITE_OK)
            return code;
        done += amount;
    }
    return SQLITE_OK;
}

// A large journal's gathered writes are written on a thread of their own, in the order they were
// made, while SQLite goes on reading and freeing the pages whose old content they hold: a full
// save journals every page of the catalog, and copying that into the file system's cache took
// about a third of the time spent emptying the old rows. Every other call on the journal first
// waits until everything handed over is written, so the journal file sees the same writes in the
// same order as without the thread, and a failed write is reported by the next call.
class JournalWriter {
public:
    explicit JournalWriter(sqlite3_file *real) : real_(real), thread_([this] { run(); }) {}
    JournalWriter(const JournalWriter &) = delete;
    JournalWriter &operator=(const JournalWriter &) = delete;
    ~JournalWriter()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
        for (char *buffer : spare_)
            freeBuffer(buffer);
        for (const Run &run : waiting_)
            freeBuffer(run.bytes);
    }

    // Takes the full buffer; gives back an empty one, or none when memory ran out (the caller then
    // writes itself once everything before is written).
    int handOver(char *&buffer, int used, sqlite3_int64 offset)
    {
        std::unique_lock lock(mutex_);
        if (failure_ != SQLITE_OK)
            return std::exchange(failure_, SQLITE_OK);
        waiting_.push_back({buffer, used, offset});
        buffer = nullptr;
        changed_.notify_all();
        if (spare_.empty() && made_ < buffersInFlight) {
            if (char *made = newBuffer()) {
                ++made_;
                buffer = made;
                return SQLITE_OK;
            }
        }
        changed_.wait(lock, [&] { return !spare_.empty() || (waiting_.empty() && !writing_); });
        if (!spare_.empty()) {
            buffer = spare_.back();
            spare_.pop_back();
        }
        return std::exchange(failure_, SQLITE_OK);
    }

    // Waits until everything handed over is written.
    int drain()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_.empty() && !writing_; });
        return std::exchange(failure_, SQLITE_OK);
    }

private:
    struct Run {
        char *bytes;
        int size;
        sqlite3_int64 offset;
    };
    static constexpr int buffersInFlight = 4;

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
            if (waiting_.empty())
                return;
            const Run next = waiting_.front();
            waiting_.pop_front();
            writing_ = true;
            lock.unlock();
            const int code = writeInCalls(real_, next.bytes, next.size, next.offset);
            lock.lock();
            if (code != SQLITE_OK && failure_ == SQLITE_OK)
                failure_ = code;
            spare_.push_back(next.bytes);
            writing_ = false;
            changed_.notify_all();
        }
    }

    sqlite3_file *real_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Run> waiting_;
    std::vector<char *> spare_;
    int made_ = 0;
    bool writing_ = false;
    bool stopping_ = false;
    int failure_ = SQLITE_OK;
    // Lives as long as the journal it writes, taking the runs in the order they were gathered;
    // joined by the destructor once everything handed over is written.
    std::jthread thread_;
};

struct JournalFile : LayeredFile {
    char *buffer;
    // Where buffer[0] goes in the file, and how much the buffer holds.
    sqlite3_int64 start;
    int used;
    // How many full buffers were written; past a few, a writer thread takes them. Negative once
    // no thread could be started.
    int filled;
    JournalWriter *writer;
};

// The main database file. SQLite writes every page it frees as zeros (secure delete) and, when the
// page is used again in the same transaction, reads those zeros back before it writes the page's
// new content: two calls a page, a whole catalog's worth in a full save. Here a page written as
// zeros only marks its unit; a read of a marked unit is answered with zeros and a later write of
// it replaces the mark. What is still marked is written before the file is synced, truncated,
// unlocked or closed, so other connections and the synced file see exactly what SQLite wrote.
struct ZeroedUnits {
    // The size of a unit: the first zeroed page's size, the database's page size.
    int unit = 0;
    // The file's size as far as this layer knows it; a zeroed unit is only kept back inside it, so
    // keeping it back never changes the file's size.
    sqlite3_int64 knownSize = -1;
    std::size_t marked = 0;
    std::vector<std::uint64_t> bits;

    bool test(std::size_t index) const
    {
        return index / 64 < bits.size() && (bits[index / 64] >> (index % 64) & 1U) != 0;
    }
    void set(std::size_t index)
    {
        if (index / 64 >= bits.size())
            bits.resize(index / 64 + 1);
        bits[index / 64] |= std::uint64_t{1} << (index % 64);
        ++marked;
    }
    void clear(std::size_t index)
    {
        bits[index / 64] &= ~(std::uint64_t{1} << (index % 64));
        --marked;
    }
};

// A run of the file read at once. A full save steps through every page of the catalog, nearly in
// the file's order, one small read each; read here in large runs for as long as the reads go
// forward. Kept only while this connection holds at least the reserved lock in a rollback journal:
// then no other connection can change the file, and every change of this one passes through here.
struct ReadAhead {
    // Made once, at the first run; held tells how much of it is the file's.
    std::vector<char> bytes;
    std::size_t held = 0;
    sqlite3_int64 start = 0;
    // Where the last read ended: a read that starts a little past it goes forward.
    sqlite3_int64 lastEnd = -1;

    bool holds(sqlite3_int64 offset, int amount) const
    {
        return held > 0 && offset >= start && offset + amount <= start + static_cast<sqlite3_int64>(held);
    }
    void forget() { held = 0; }
    // A write of this connection: the run keeps what the file now holds.
    void overwrite(const void *data, int amount, sqlite3_int64 offset)
    {
        const sqlite3_int64 end = start + static_cast<sqlite3_int64>(held);
        const sqlite3_int64 from = std::max(offset, start);
        const sqlite3_int64 to = std::min(offset + amount, end);
        if (from < to)
            std::memcpy(bytes.data() + (from - start), static_cast<const char *>(data) + (from - offset),
                        static_cast<std::size_t>(to - from));
    }
};

struct MainFile : LayeredFile {
    ZeroedUnits *zeroed;
    ReadAhead *ahead;
    int lock;
};

constexpr std::size_t realFileOffset =
    (std::max(sizeof(JournalFile), sizeof(MainFile)) + alignof(std::max_align_t) - 1) /
    alignof(std::max_align_t) * alignof(std::max_align_t);

JournalFile &journal(sqlite3_file *file)
{
    return *reinterpret_cast<JournalFile *>(file);
}

sqlite3_file *realFile(sqlite3_file *file)
{
    return reinterpret_cast<LayeredFile *>(file)->real;
}

// The calls both kinds of file hand on as they are.
int layeredCheckReservedLock(sqlite3_file *handle, int *reserved)
{
    sqlite3_file *real = realFile(handle);
    return real->pMethods->xCheckReservedLock(real, reserved);
}

int layeredSectorSize(sqlite3_file *handle)
{
    sqlite3_file *real = realFile(handle);
    return real->pMethods->xSectorSize(real);
}

int layeredDeviceCharacteristics(sqlite3_file *handle)
{
    sqlite3_file *real = realFile(handle);
    return real->pMethods->xDeviceCharacteristics(real);
}

// Without a thread of its own (none could be started), the journal is written as before.
void startWriter(JournalFile &file)
{
    try {
        file.writer = new JournalWriter(file.real);
    } catch (...) {
        file.writer = nullptr;
        file.filled = -1;
    }
}

// Writes or hands over what the buffer gathered; the buffer is empty afterwards.
int writeGathered(JournalFile &file)
{
    if (file.used == 0)
        return SQLITE_OK;
    const int used = file.used;
    file.used = 0;
    if (file.writer) {
        // Without a buffer back (memory ran out), the next write makes one or writes itself.
        return file.writer->handOver(file.buffer, used, file.start);
    }
    return writeInCalls(file.real, file.buffer, used, file.start);
}

// Everything gathered reaches the file before this returns.
int flush(JournalFile &file)
{
    if (const int code = writeGathered(file); code != SQLITE_OK)
        return code;
    return file.writer ? file.writer->drain() : SQLITE_OK;
}

int journalClose(sqlite3_file *handle)
{
    JournalFile &file = journal(handle);
    const int flushed = flush(file);
    delete std::exchange(file.writer, nullptr);
    const int closed = file.real->pMethods->xClose(file.real);
    freeBuffer(file.buffer);
    file.buffer = nullptr;
    return flushed != SQLITE_OK ? flushed : closed;
}

int journalRead(sqlite3_file *handle, void *data, int amount, sqlite3_int64 offset)
{
    JournalFile &file = journal(handle);
    if (const int code = flush(file); code != SQLITE_OK)
        return code;
    return file.real->pMethods->xRead(file.real, data, amount, offset);
}

int journalWrite(sqlite3_file *handle, const void *data, int amount, sqlite3_int64 offset)
{
    JournalFile &file = journal(handle);
    // Only a write that continues the gathered run joins it, so the file sees every write in the
    // order SQLite made it.
    if (file.used > 0 && (offset != file.start + file.used || file.used + amount > bufferCapacity)) {
        if (offset == file.start + file.used && !file.writer && file.filled >= 0 &&
            ++file.filled > writerThreshold)
            startWriter(file);
        if (const int code = writeGathered(file); code != SQLITE_OK)
            return code;
    }
    if (!file.buffer && amount < bufferCapacity)
        file.buffer = newBuffer();
    if (!file.buffer || amount >= bufferCapacity) {
        // Written here, after everything handed over before it.
        if (const int code = flush(file); code != SQLITE_OK)
            return code;
        return writeInCalls(file.real, static_cast<const char *>(data), amount, offset);
    }
    if (file.used == 0)
        file.start = offset;
    std::memcpy(file.buffer + file.used, data, static_cast<std::size_t>(amount));
    file.used += amount;
    return SQLITE_OK;
}

int journalTruncate(sqlite3_file *handle, sqlite3_int64 size)
{
    JournalFile &file = journal(handle);
    if (const int code = flush(file); code != SQLITE_OK)
        return code;
    return file.real->pMethods->xTruncate(file.real, size);
}

int journalSync(sqlite3_file *handle, int flags)
{
    JournalFile &file = journal(handle);
    if (const int code = flush(file); code != SQLITE_OK)
        return code;
    return file.real->pMethods->xSync(file.real, flags);
}

int journalFileSize(sqlite3_file *handle, sqlite3_int64 *size)
{
    JournalFile &file = journal(handle);
    if (const int code = flush(file); code != SQLITE_OK)
        return code;
    return file.real->pMethods->xFileSize(file.real, size);
}

int journalLock(sqlite3_file *handle, int level)
{
    sqlite3_file *real = journal(handle).real;
    return real->pMethods->xLock(real, level);
}

int journalUnlock(sqlite3_file *handle, int level)
{
    sqlite3_file *real = journal(handle).real;
    return real->pMethods->xUnlock(real, level);
}

int journalFileControl(sqlite3_file *handle, int operation, void *argument)
{
    JournalFile &file = journal(handle);
    if (const int code = flush(file); code != SQLITE_OK)
        return code;
    return file.real->pMethods->xFileControl(file.real, operation, argument);
}

// Journals have no shared memory and are never mapped; these only keep the table whole.
int journalShmMap(sqlite3_file *, int, int, int, void volatile **)
{
    return SQLITE_IOERR_SHMMAP;
}
int journalShmLock(sqlite3_file *, int, int, int)
{
    return SQLITE_IOERR_SHMLOCK;
}
void journalShmBarrier(sqlite3_file *) {}
int journalShmUnmap(sqlite3_file *, int)
{
    return SQLITE_OK;
}
int journalFetch(sqlite3_file *, sqlite3_int64, int, void **page)
{
    *page = nullptr;
    return SQLITE_OK;
}
int journalUnfetch(sqlite3_file *, sqlite3_int64, void *)
{
    return SQLITE_OK;
}

const sqlite3_io_methods journalMethods = {
    3,
    journalClose,
    journalRead,
    journalWrite,
    journalTruncate,
    journalSync,
    journalFileSize,
    journalLock,
    journalUnlock,
    layeredCheckReservedLock,
    journalFileControl,
    layeredSectorSize,
    layeredDeviceCharacteristics,
    journalShmMap,
    journalShmLock,
    journalShmBarrier,
    journalShmUnmap,
    journalFetch,
    journalUnfetch,
};

MainFile &mainFile(sqlite3_file *file)
{
    return *reinterpret_cast<MainFile *>(file);
}

bool allZero(const void *data, int amount)
{
    const auto *bytes = static_cast<const unsigned char *>(data);
    return bytes[0] == 0 && std::memcmp(bytes, bytes + 1, static_cast<std::size_t>(amount) - 1) == 0;
}

// Writes the marked units from first to last (inclusive) as zeros, in runs.
int writeZeroedUnits(MainFile &file, std::size_t first, std::size_t last)
{
    ZeroedUnits &zeroed = *file.zeroed;
    static const std::array<char, largestWrite> zeros{};
    const std::size_t unitsPerRun =
        std::max<std::size_t>(1, zeros.size() / static_cast<std::size_t>(zeroed.unit));
    last = std::min(last, zeroed.bits.size() * 64 - 1);
    for (std::size_t index = first; index <= last && zeroed.marked > 0;) {
        if (zeroed.bits[index / 64] == 0) {
            index = (index / 64 + 1) * 64;
            continue;
        }
        if (!zeroed.test(index)) {
            ++index;
            continue;
        }
        std::size_t end = index + 1;
        while (end <= last && end - index < unitsPerRun && zeroed.test(end))
            ++end;
        const int amount = static_cast<int>((end - index) * static_cast<std::size_t>(zeroed.unit));
        const sqlite3_int64 offset = static_cast<sqlite3_int64>(index) * zeroed.unit;
        if (const int code = file.real->pMethods->xWrite(file.real, zeros.data(), amount, offset);
            code != SQLITE_OK) {
            file.ahead->forget();
            return code;
        }
        file.ahead->overwrite(zeros.data(), amount, offset);
        for (std::size_t done = index; done < end; ++done)
            zeroed.clear(done);
        index = end;
    }
    return SQLITE_OK;
}

int writeAllZeroedUnits(MainFile &file)
{
    if (file.zeroed->marked == 0)
        return SQLITE_OK;
    return writeZeroedUnits(file, 0, file.zeroed->bits.size() * 64 - 1);
}

// The units a range touches, written first where marked, so the default layer's file holds them.
int writeZeroedUnitsIn(MainFile &file, sqlite3_int64 offset, int amount)
{
    const ZeroedUnits &zeroed = *file.zeroed;
    if (zeroed.marked == 0 || amount <= 0)
        return SQLITE_OK;
    return writeZeroedUnits(file, static_cast<std::size_t>(offset / zeroed.unit),
                            static_cast<std::size_t>((offset + amount - 1) / zeroed.unit));
}

// The one unit a read or write covers exactly, if it does.
std::optional<std::size_t> wholeUnit(const ZeroedUnits &zeroed, int amount, sqlite3_int64 offset)
{
    if (zeroed.unit == 0 || amount != zeroed.unit || offset < 0 || offset % zeroed.unit != 0)
        return std::nullopt;
    return static_cast<std::size_t>(offset / zeroed.unit);
}

// The file's size as the default layer has it, asked once until something may change it.
int learnFileSize(MainFile &file)
{
    ZeroedUnits &zeroed = *file.zeroed;
    if (zeroed.knownSize >= 0)
        return SQLITE_OK;
    const int code = file.real->pMethods->xFileSize(file.real, &zeroed.knownSize);
    if (code != SQLITE_OK)
        zeroed.knownSize = -1;
    return code;
}

void freeRecords(MainFile &file)
{
    delete file.zeroed;
    file.zeroed = nullptr;
    delete file.ahead;
    file.ahead = nullptr;
}

int mainClose(sqlite3_file *handle)
{
    MainFile &file = mainFile(handle);
    const int written = writeAllZeroedUnits(file);
    const int closed = file.real->pMethods->xClose(file.real);
    freeRecords(file);
    return written != SQLITE_OK ? written : closed;
}

int mainRead(sqlite3_file *handle, void *data, int amount, sqlite3_int64 offset)
{
    MainFile &file = mainFile(handle);
    ZeroedUnits &zeroed = *file.zeroed;
    if (zeroed.marked > 0) {
        if (const std::optional<std::size_t> unit = wholeUnit(zeroed, amount, offset);
            unit && zeroed.test(*unit)) {
            std::memset(data, 0, static_cast<std::size_t>(amount));
            return SQLITE_OK;
        }
        if (const int code = writeZeroedUnitsIn(file, offset, amount); code != SQLITE_OK)
            return code;
    }
    ReadAhead &ahead = *file.ahead;
    if (file.lock < SQLITE_LOCK_RESERVED || amount <= 0 || amount > readAheadSize / 4)
        return file.real->pMethods->xRead(file.real, data, amount, offset);
    const bool forward =
        ahead.lastEnd >= 0 && offset >= ahead.lastEnd && offset - ahead.lastEnd < readAheadSize;
    ahead.lastEnd = offset + amount;
    if (!ahead.holds(offset, amount) && forward) {
        if (const int code = learnFileSize(file); code != SQLITE_OK)
            return code;
        const sqlite3_int64 size = std::min<sqlite3_int64>(readAheadSize, zeroed.knownSize - offset);
        ahead.forget();
        if (size >= amount) {
            if (ahead.bytes.empty()) {
                try {
                    ahead.bytes.resize(readAheadSize);
                } catch (const std::bad_alloc &) {
                    return file.real->pMethods->xRead(file.real, data, amount, offset);
                }
            }
            if (file.real->pMethods->xRead(file.real, ahead.bytes.data(), static_cast<int>(size), offset) ==
                SQLITE_OK) {
                ahead.start = offset;
                ahead.held = static_cast<std::size_t>(size);
            }
        }
    }
    if (!ahead.holds(offset, amount))
        return file.real->pMethods->xRead(file.real, data, amount, offset);
    std::memcpy(data, ahead.bytes.data() + (offset - ahead.start), static_cast<std::size_t>(amount));
    return SQLITE_OK;
}

int mainWrite(sqlite3_file *handle, const void *data, int amount, sqlite3_int64 offset)
{
    MainFile &file = mainFile(handle);
    ZeroedUnits &zeroed = *file.zeroed;
    if (zeroed.unit == 0 && amount >= 512 && std::has_single_bit(static_cast<unsigned>(amount)) &&
        allZero(data, amount))
        zeroed.unit = amount;
    const std::optional<std::size_t> unit = wholeUnit(zeroed, amount, offset);
    // Only a writer holding the file to itself keeps zeros back: a checkpoint of write-ahead
    // logging writes under the shared lock, beside readers that may read the file.
    if (unit && file.lock >= SQLITE_LOCK_RESERVED && allZero(data, amount)) {
        if (const int code = learnFileSize(file); code != SQLITE_OK)
            return code;
        if (offset + amount <= zeroed.knownSize) {
            try {
                if (!zeroed.test(*unit))
                    zeroed.set(*unit);
                return SQLITE_OK;
            } catch (const std::bad_alloc &) {
                // No room for the mark: written as any other page.
            }
        }
    }
    if (unit && zeroed.test(*unit)) {
        zeroed.clear(*unit);
    } else if (const int code = writeZeroedUnitsIn(file, offset, amount); code != SQLITE_OK) {
        return code;
    }
    const int code = file.real->pMethods->xWrite(file.real, data, amount, offset);
    if (code != SQLITE_OK) {
        file.ahead->forget();
        return code;
    }
    file.ahead->overwrite(data, amount, offset);
    if (zeroed.knownSize >= 0)
        zeroed.knownSize = std::max(zeroed.knownSize, offset + amount);
    return code;
}

int mainTruncate(sqlite3_file *handle, sqlite3_int64 size)
{
    MainFile &file = mainFile(handle);
    ZeroedUnits &zeroed = *file.zeroed;
    if (zeroed.marked > 0) {
        // Units wholly past the new end go with it; one it cuts through is written first.
        const std::size_t firstGone = static_cast<std::size_t>((size + zeroed.unit - 1) / zeroed.unit);
        for (std::size_t index = firstGone; index < zeroed.bits.size() * 64; ++index) {
            if (zeroed.test(index))
                zeroed.clear(index);
        }
        if (const int code = writeAllZeroedUnits(file); code != SQLITE_OK)
            return code;
    }
    const int code = file.real->pMethods->xTruncate(file.real, size);
    zeroed.knownSize = -1;
    file.ahead->forget();
    return code;
}

int mainSync(sqlite3_file *handle, int flags)
{
    MainFile &file = mainFile(handle);
    if (const int code = writeAllZeroedUnits(file); code != SQLITE_OK)
        return code;
    return file.real->pMethods->xSync(file.real, flags);
}

int mainFileSize(sqlite3_file *handle, sqlite3_int64 *size)
{
    sqlite3_file *real = mainFile(handle).real;
    return real->pMethods->xFileSize(real, size);
}

int mainLock(sqlite3_file *handle, int level)
{
    MainFile &file = mainFile(handle);
    const int code = file.real->pMethods->xLock(file.real, level);
    if (code == SQLITE_OK)
        file.lock = std::max(file.lock, level);
    return code;
}

int mainUnlock(sqlite3_file *handle, int level)
{
    MainFile &file = mainFile(handle);
    // Nobody else may read the file before it holds what this connection wrote.
    if (const int code = writeAllZeroedUnits(file); code != SQLITE_OK)
        return code;
    file.zeroed->knownSize = -1;
    // Once the lock is given up, others may change the file.
    file.ahead->forget();
    file.ahead->lastEnd = -1;
    file.lock = std::min(file.lock, level);
    return file.real->pMethods->xUnlock(file.real, level);
}

int mainFileControl(sqlite3_file *handle, int operation, void *argument)
{
    MainFile &file = mainFile(handle);
    // A size hint may grow the file: sized anew when next needed.
    if (operation == SQLITE_FCNTL_SIZE_HINT)
        file.zeroed->knownSize = -1;
    return file.real->pMethods->xFileControl(file.real, operation, argument);
}

int mainShmMap(sqlite3_file *handle, int region, int size, int extend, void volatile **memory)
{
    sqlite3_file *real = mainFile(handle).real;
    return real->pMethods->xShmMap(real, region, size, extend, memory);
}
int mainShmLock(sqlite3_file *handle, int offset, int count, int flags)
{
    sqlite3_file *real = mainFile(handle).real;
    return real->pMethods->xShmLock(real, offset, count, flags);
}
void mainShmBarrier(sqlite3_file *handle)
{
    sqlite3_file *real = mainFile(handle).real;
    real->pMethods->xShmBarrier(real);
}
int mainShmUnmap(sqlite3_file *handle, int deleteFlag)
{
    sqlite3_file *real = mainFile(handle).real;
    return real->pMethods->xShmUnmap(real, deleteFlag);
}
int mainFetch(sqlite3_file *handle, sqlite3_int64 offset, int amount, void **page)
{
    MainFile &file = mainFile(handle);
    // A mapped page would show the file without the zeros kept back; SQLite reads it instead.
    if (file.zeroed->marked > 0) {
        *page = nullptr;
        return SQLITE_OK;
    }
    return file.real->pMethods->xFetch(file.real, offset, amount, page);
}
int mainUnfetch(sqlite3_file *handle, sqlite3_int64 offset, void *page)
{
    sqlite3_file *real = mainFile(handle).real;
    return real->pMethods->xUnfetch(real, offset, page);
}

const sqlite3_io_methods mainMethods = {
    3,
    mainClose,
    mainRead,
    mainWrite,
    mainTruncate,
    mainSync,
    mainFileSize,
    mainLock,
    mainUnlock,
    layeredCheckReservedLock,
    mainFileControl,
    layeredSectorSize,
    layeredDeviceCharacteristics,
    mainShmMap,
    mainShmLock,
    mainShmBarrier,
    mainShmUnmap,
    mainFetch,
    mainUnfetch,
};

sqlite3_vfs *underlying(sqlite3_vfs *layer)
{
    return static_cast<sqlite3_vfs *>(layer->pAppData);
}

int openMainFile(sqlite3_vfs *real, sqlite3_filename name, sqlite3_file *handle, int flags, int *outFlags)
{
    MainFile &file = mainFile(handle);
    file.base.pMethods = nullptr;
    file.real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(handle) + realFileOffset);
    file.real->pMethods = nullptr;
    file.zeroed = new (std::nothrow) ZeroedUnits;
    file.ahead = new (std::nothrow) ReadAhead;
    file.lock = SQLITE_LOCK_NONE;
    if (!file.zeroed || !file.ahead) {
        freeRecords(file);
        return SQLITE_NOMEM;
    }
    const int code = real->xOpen(real, name, file.real, flags, outFlags);
    if (code != SQLITE_OK) {
        if (file.real->pMethods)
            file.real->pMethods->xClose(file.real);
        freeRecords(file);
        return code;
    }
    file.base.pMethods = &mainMethods;
    return SQLITE_OK;
}

int layerOpen(sqlite3_vfs *layer, sqlite3_filename name, sqlite3_file *handle, int flags, int *outFlags)
{
    sqlite3_vfs *real = underlying(layer);
    if (flags & SQLITE_OPEN_MAIN_DB)
        return openMainFile(real, name, handle, flags, outFlags);
    if (!(flags & SQLITE_OPEN_MAIN_JOURNAL))
        return real->xOpen(real, name, handle, flags, outFlags);
    JournalFile &file = journal(handle);
    file.base.pMethods = nullptr;
    file.real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(handle) + realFileOffset);
    file.real->pMethods = nullptr;
    file.buffer = nullptr;
    file.start = 0;
    file.used = 0;
    file.filled = 0;
    file.writer = nullptr;
    const int code = real->xOpen(real, name, file.real, flags, outFlags);
    if (code != SQLITE_OK) {
        if (file.real->pMethods)
            file.real->pMethods->xClose(file.real);
        return code;
    }
    file.base.pMethods = &journalMethods;
    return SQLITE_OK;
}

// Files from this size on have their space given back after the delete instead of during it.
constexpr off_t largeFileSize = 16 * 1024 * 1024;

// Deleting a file is a save's commit when the file is its journal, and giving back the blocks of a
// journal that held a whole catalog takes longer than the rest of the commit's own work. Held open
// here, the file loses only its name in the delete; its blocks are given back when the descriptor
// is closed, on a thread of its own. Nothing waits for that: the name is gone, and a file left
// open by a process that ends is given back by the system all the same.
int layerDelete(sqlite3_vfs *layer, const char *name, int syncDirectory)
{
    // Only a large file is held; a small one is deleted as it is, with one look at it.
    struct stat status {};
    const int held = ::lstat(name, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= largeFileSize
                         ? ::open(name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)
                         : -1;
    const int code = underlying(layer)->xDelete(underlying(layer), name, syncDirectory);
    if (held < 0)
        return code;
    if (code == SQLITE_OK) {
        try {
            // Detached: nothing waits for the blocks to be given back, and the process may end first.
            std::jthread([held] { ::close(held); }).detach();
            return code;
        } catch (...) {
        }
    }
    ::close(held);
    return code;
}
int layerAccess(sqlite3_vfs *layer, const char *name, int flags, int *result)
{
    return underlying(layer)->xAccess(underlying(layer), name, flags, result);
}
int layerFullPathname(sqlite3_vfs *layer, const char *name, int size, char *out)
{
    return underlying(layer)->xFullPathname(underlying(layer), name, size, out);
}
void *layerDlOpen(sqlite3_vfs *layer, const char *name)
{
    return underlying(layer)->xDlOpen(underlying(layer), name);
}
void layerDlError(sqlite3_vfs *layer, int size, char *message)
{
    underlying(layer)->xDlError(underlying(layer), size, message);
}
void (*layerDlSym(sqlite3_vfs *layer, void *library, const char *symbol))(void)
{
    return underlying(layer)->xDlSym(underlying(layer), library, symbol);
}
void layerDlClose(sqlite3_vfs *layer, void *library)
{
    underlying(layer)->xDlClose(underlying(layer), library);
}
int layerRandomness(sqlite3_vfs *layer, int size, char *out)
{
    return underlying(layer)->xRandomness(underlying(layer), size, out);
}
int layerSleep(sqlite3_vfs *layer, int microseconds)
{
    return underlying(layer)->xSleep(underlying(layer), microseconds);
}
int layerCurrentTime(sqlite3_vfs *layer, double *time)
{
    return underlying(layer)->xCurrentTime(underlying(layer), time);
}
int layerGetLastError(sqlite3_vfs *layer, int size, char *message)
{
    return underlying(layer)->xGetLastError(underlying(layer), size, message);
}
int layerCurrentTimeInt64(sqlite3_vfs *layer, sqlite3_int64 *time)
{
    return underlying(layer)->xCurrentTimeInt64(underlying(layer), time);
}
int layerSetSystemCall(sqlite3_vfs *layer, const char *name, sqlite3_syscall_ptr call)
{
    return underlying(layer)->xSetSystemCall(underlying(layer), name, call);
}
sqlite3_syscall_ptr layerGetSystemCall(sqlite3_vfs *layer, const char *name)
{
    return underlying(layer)->xGetSystemCall(underlying(layer), name);
}
const char *layerNextSystemCall(sqlite3_vfs *layer, const char *name)
{
    return underlying(layer)->xNextSystemCall(underlying(layer), name);
}

sqlite3_vfs *registeredLayer()
{
    sqlite3_vfs *real = sqlite3_vfs_find(nullptr);
    // The default layer of this system's SQLite is version 3; anything older is not worth a layer.
    if (!real || real->iVersion < 3)
        throw std::runtime_error("SQLite has no default file layer to build on");
    static sqlite3_vfs layer = {
        3,
        static_cast<int>(realFileOffset) + real->szOsFile,
        real->mxPathname,
        nullptr,
        layerName,
        real,
        layerOpen,
        layerDelete,
        layerAccess,
        layerFullPathname,
        layerDlOpen,
        layerDlError,
        layerDlSym,
        layerDlClose,
        layerRandomness,
        layerSleep,
        layerCurrentTime,
        layerGetLastError,
        layerCurrentTimeInt64,
        layerSetSystemCall,
        layerGetSystemCall,
        layerNextSystemCall,
    };
    if (sqlite3_vfs_register(&layer, 0) != SQLITE_OK)
        throw std::runtime_error("SQLite refused the journal file layer");
    return &layer;
}

} // namespace

const char *fileLayerName()
{
    static sqlite3_vfs *const layer = registeredLayer();
    return layer->zName;
}

} // namespace pondlark::JournalWriteBuffer
