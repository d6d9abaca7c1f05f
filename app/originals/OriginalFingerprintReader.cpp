// One lock guards the queue and the buffers; the reader lets go of it for each read() and each
// advice, the worker for the hashing. Files are read one after another, never two at once, as a
// plain read loop would: a worker's files keep their order on the device.
#include "originals/OriginalFingerprintReader.h"

#include <algorithm>
#include <utility>

namespace pondlark {

OriginalFingerprintReader::OriginalFingerprintReader(std::size_t chunkBytes, std::size_t chunkCount,
                                                 bool ownThread)
    : chunkBytes_(std::max<std::size_t>(chunkBytes, 1)), chunkCount_(std::max<std::size_t>(chunkCount, 1)),
      ownThread_(ownThread)
{
}

OriginalFingerprintReader::~OriginalFingerprintReader()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    readerWakes_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void OriginalFingerprintReader::enqueue(RegularFile file, QString path, bool readAhead)
{
    readAhead = readAhead && ownThread_;
    if (!readAhead)
        workerBuffer_.resize(chunkBytes_);
    {
        std::lock_guard lock(mutex_);
        Job &job = jobs_.emplace_back();
        job.path = std::move(path);
        job.file = std::move(file);
        job.readAhead = readAhead;
        // Nothing but the worker will touch it.
        job.finished = !ownThread_;
        // Made with the first file read ahead, so a worker whose files are all on the device holds
        // no buffers. The thread never touches a buffer it was not given a slot of, under the lock.
        if (readAhead && buffers_.empty()) {
            buffers_.resize(chunkCount_);
            for (std::size_t slot = 0; slot < chunkCount_; ++slot) {
                buffers_[slot].resize(chunkBytes_);
                freeSlots_.push_back(chunkCount_ - 1 - slot);
            }
        }
    }
    if (!ownThread_)
        return;
    if (!thread_.joinable())
        thread_ = std::jthread([this] { run(); });
    else
        readerWakes_.notify_one();
}

bool OriginalFingerprintReader::empty() const
{
    return jobs_.empty();
}

bool OriginalFingerprintReader::takeFront(const QString &path)
{
    if (jobs_.empty() || jobs_.front().taken || jobs_.front().path != path)
        return false;
    jobs_.front().taken = true;
    return true;
}

RegularFile &OriginalFingerprintReader::frontFile()
{
    return *jobs_.front().file;
}

void OriginalFingerprintReader::releaseHeld()
{
    if (held_) {
        freeSlots_.push_back(*held_);
        held_.reset();
        readerWakes_.notify_one();
    }
}

std::optional<std::span<const std::byte>> OriginalFingerprintReader::nextChunk()
{
    std::unique_lock lock(mutex_);
    releaseHeld();
    Job &job = jobs_.front();
    if (!job.readAhead) {
        lock.unlock();
        const std::ptrdiff_t count = job.file->readNext(workerBuffer_.data(), chunkBytes_);
        if (count < 0)
            return std::nullopt;
        return std::span<const std::byte>(workerBuffer_.data(), std::size_t(count));
    }
    workerWakes_.wait(lock, [&] { return !job.chunks.empty() || job.finished; });
    if (job.chunks.empty())
        return std::nullopt;
    const Chunk chunk = job.chunks.front();
    job.chunks.pop_front();
    if (chunk.count < 0)
        return std::nullopt;
    if (chunk.count == 0)
        return std::span<const std::byte>();
    held_ = chunk.slot;
    return std::span<const std::byte>(buffers_[chunk.slot].data(), std::size_t(chunk.count));
}

void OriginalFingerprintReader::popFront()
{
    std::optional<RegularFile> file;
    {
        std::unique_lock lock(mutex_);
        releaseHeld();
        Job &job = jobs_.front();
        job.abandoned = true;
        readerWakes_.notify_one();
        // At most one read() long: the reader looks at abandoned before each.
        workerWakes_.wait(lock, [&] { return job.finished; });
        for (const Chunk &chunk : job.chunks) {
            if (chunk.count > 0)
                freeSlots_.push_back(chunk.slot);
        }
        if (!job.chunks.empty())
            readerWakes_.notify_one();
        file = std::move(job.file);
        jobs_.pop_front();
    }
    // Closed outside the lock.
    file.reset();
}

// A file to advise comes before one to read: the advice is what lets the device start on it, and
// it takes no buffer.
OriginalFingerprintReader::Job *OriginalFingerprintReader::nextForThread()
{
    Job *toRead = nullptr;
    for (Job &job : jobs_) {
        if (job.finished)
            continue;
        if (!job.readAhead)
            return &job;
        if (!toRead)
            toRead = &job;
    }
    return toRead;
}

void OriginalFingerprintReader::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        Job *job = nullptr;
        readerWakes_.wait(lock, [&] { return stopping_ || (job = nextForThread()) != nullptr; });
        if (stopping_)
            return;
        if (job->abandoned) {
            job->finished = true;
            workerWakes_.notify_one();
            continue;
        }
        RegularFile &file = *job->file;
        if (!job->readAhead) {
            lock.unlock();
            file.adviseReadSoon();
            lock.lock();
            job->finished = true;
            workerWakes_.notify_one();
            continue;
        }
        readerWakes_.wait(lock, [&] {
            return stopping_ || job->abandoned || !freeSlots_.empty() || !nextForThread()->readAhead;
        });
        if (stopping_)
            return;
        if (job->abandoned || freeSlots_.empty())
            continue;
        const std::size_t slot = freeSlots_.back();
        freeSlots_.pop_back();
        lock.unlock();
        const std::ptrdiff_t count = file.readNext(buffers_[slot].data(), chunkBytes_);
        lock.lock();
        if (count > 0) {
            job->chunks.push_back({slot, count});
        } else {
            freeSlots_.push_back(slot);
            job->chunks.push_back({0, count});
            job->finished = true;
        }
        workerWakes_.notify_one();
    }
}

} // namespace pondlark
