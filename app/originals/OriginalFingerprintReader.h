// A hashing worker's reader: a thread of its own that reads the files the worker opened, in the
// order they were queued, each from where it stands to its end in chunks, into a few buffers the
// worker hashes from. The copy out of the page cache runs beside the hashing instead of between
// it, and the next file is started while the worker still hashes the one before.
// A file still on the device is better read by the worker itself: the kernel's read-ahead already
// reads it beside the hashing, and a thread in between only adds hand-offs and a copy the hashing
// finds out of its cache (measured slower, with the device the limit). The reader's thread then
// only asks the kernel to start reading it, since asking waits whenever the device's queue is
// full, which would hold the worker's hashing too.
#pragma once

#include "platform/RegularFile.h"

#include <QString>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace pondlark {

class OriginalFingerprintReader {
public:
    // Without a thread of its own, the worker reads every file itself by its calls of nextChunk
    // and nothing asks the kernel to read ahead.
    static constexpr std::size_t defaultChunkCount = 4;

    explicit OriginalFingerprintReader(std::size_t chunkBytes = std::size_t(1) << 20,
                                     std::size_t chunkCount = defaultChunkCount, bool ownThread = true);
    ~OriginalFingerprintReader();
    OriginalFingerprintReader(const OriginalFingerprintReader &) = delete;
    OriginalFingerprintReader &operator=(const OriginalFingerprintReader &) = delete;

    // Queues an open file, known by path, behind those queued before; read on the reader's thread,
    // or, when not readAhead (or the reader has no thread), by the worker's calls of nextChunk once
    // the reader's thread asked the kernel to read it soon.
    void enqueue(RegularFile file, QString path, bool readAhead = true);

    // The rest works on the oldest queued file, from the thread that queues.
    bool empty() const;
    // Whether the oldest file is the one at path and was not taken before; it is taken now, so
    // that its bytes are handed out once.
    bool takeFront(const QString &path);
    // The file itself, for its values; the reader no longer touches it once nextChunk gave its end
    // or an error.
    RegularFile &frontFile();
    // Its next bytes in order, valid until the next call: empty at its end, none on a read error.
    std::optional<std::span<const std::byte>> nextChunk();
    // Done with it: what was read of it and not taken is dropped, and it is closed.
    void popFront();

private:
    struct Chunk {
        std::size_t slot = 0;
        std::ptrdiff_t count = 0; // 0 at the end, -1 on a read error; no slot is held then
    };
    struct Job {
        QString path;
        std::optional<RegularFile> file;
        std::deque<Chunk> chunks;
        bool taken = false;
        bool readAhead = true;
        bool finished = false;  // the reader will add nothing more, or advised a file it does not read
        bool abandoned = false; // the worker wants nothing more
    };

    void run();
    Job *nextForThread();
    void releaseHeld();

    const std::size_t chunkBytes_;
    const std::size_t chunkCount_;
    const bool ownThread_;
    std::mutex mutex_;
    std::condition_variable readerWakes_;
    std::condition_variable workerWakes_;
    std::list<Job> jobs_;
    std::vector<std::vector<std::byte>> buffers_;
    std::vector<std::byte> workerBuffer_; // for files the worker reads
    std::vector<std::size_t> freeSlots_;
    std::optional<std::size_t> held_;
    bool stopping_ = false;
    // Long-lived rather than a pool task: it lives for the worker's whole pass, mostly blocked in
    // read() or waiting for a free buffer, and would hold a thread of the pool the workers
    // themselves run on for all that time.
    std::jthread thread_;
};

} // namespace pondlark
