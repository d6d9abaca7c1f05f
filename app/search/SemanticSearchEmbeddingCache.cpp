// Loading decodes every half-float row once into one block; a search is one matrix-vector product
// over that block, then a partial selection of the best scores.
#include "search/SemanticSearchEmbeddingCache.h"

#include "items/BrowserText.h"
#include "platform/LargeAllocation.h"
#include "platform/UtilityPriority.h"
#include "search/PackageSideRows.h"
#include "search/SemanticImageIndexer.h"

#include <QThreadPool>

#include <cblas.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <utility>

namespace pondlark {

namespace {

std::atomic<bool> mapsBlockInHugePages{true};
std::atomic<bool> decodesBesideTheRead{true};

// A UUID's bytes as two numbers that compare as the bytes do, with the row it was read from: the
// sort of a large catalog's rows compares these far faster than the identifiers themselves.
struct SortKey {
    std::uint64_t high;
    std::uint64_t low;
    std::uint32_t row;
};

std::uint64_t bigEndian(const std::uint8_t *bytes)
{
    std::uint64_t value = 0;
    for (int index = 0; index < 8; ++index)
        value = value << 8 | bytes[index];
    return value;
}

// Collects rows as they are read, decoded straight into the cache's block (for a large load on a
// thread of its own, while SQLite reads on), and puts them in UUID order at the end. The rows and
// their claims come from a file that may have been made elsewhere: only rows of the asked dims
// and exact byte length are kept, and room is reserved for no more rows than the catalog has
// items.
class CacheBuilder {
public:
    CacheBuilder(std::int64_t dims, std::int64_t reservedRows) : dims_(std::size_t(dims))
    {
        const auto rows = std::size_t(std::max<std::int64_t>(reservedRows, 0));
        ids_.reserve(rows);
        vectors_ = reservedBlock(rows * dims_);
        constexpr std::size_t worthwhileBytes = std::size_t(8) << 20;
        if (decodesBesideTheRead.load(std::memory_order_relaxed) &&
            rows * dims_ * sizeof(float) >= worthwhileBytes) {
            for (Chunk &chunk : chunks_) {
                chunk.bytes.reserve(chunkRows() * rowBytes());
                free_.push_back(&chunk);
            }
            decoder_.setMaxThreadCount(1);
            startOnPool(decoder_, [this] { decodeChunks(); });
            besideTheRead_ = true;
        }
    }

    ~CacheBuilder() { stopDecoder(); }

    void add(const Uuid &id, std::int64_t dims, std::span<const std::uint8_t> vector)
    {
        if (dims_ == 0 || dims != std::int64_t(dims_) || vector.size() != rowBytes())
            return;
        ids_.push_back(id);
        if (!besideTheRead_) {
            decodeRow(vector);
            return;
        }
        if (!filling_) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !free_.empty(); });
            filling_ = free_.back();
            free_.pop_back();
        }
        filling_->bytes.insert(filling_->bytes.end(), vector.begin(), vector.end());
        if (filling_->bytes.size() == chunkRows() * rowBytes())
            handOver();
    }

    std::shared_ptr<SemanticSearchEmbeddingCache> finish(const QUrl &packageURL, const QString &modelID)
    {
        if (besideTheRead_) {
            if (filling_)
                handOver();
            stopDecoder();
            if (failure_)
                std::rethrow_exception(failure_);
        }
        if (ids_.empty())
            return nullptr;
        // Byte order of a UUID is the order of its upper-case text. Of an item read twice the
        // later row wins, as it would in a map of the rows: it sorts last among its equals.
        std::vector<SortKey> keys(ids_.size());
        for (std::size_t row = 0; row < ids_.size(); ++row) {
            const std::uint8_t *bytes = ids_[row].bytes().data();
            keys[row] = {bigEndian(bytes), bigEndian(bytes + 8), std::uint32_t(row)};
        }
        std::sort(keys.begin(), keys.end(), [](const SortKey &left, const SortKey &right) {
            if (left.high != right.high)
                return left.high < right.high;
            return left.low != right.low ? left.low < right.low : left.row < right.row;
        });
        std::vector<std::uint32_t> kept;
        kept.reserve(keys.size());
        for (std::size_t index = 0; index < keys.size(); ++index) {
            if (index + 1 < keys.size() && keys[index].high == keys[index + 1].high &&
                keys[index].low == keys[index + 1].low)
                continue;
            kept.push_back(keys[index].row);
        }
        auto cache = std::make_shared<SemanticSearchEmbeddingCache>();
        cache->packageURL = packageURL;
        cache->modelID = modelID;
        cache->dims = std::int64_t(dims_);
        cache->itemIDs.reserve(kept.size());
        for (const std::uint32_t source : kept)
            cache->itemIDs.push_back(ids_[source]);
        if (kept.size() == ids_.size())
            permuteInPlace(kept);
        else
            compact(kept);
        cache->vectors = std::move(vectors_);
        return cache;
    }

private:
    // The half floats of a few hundred rows on their way to the decoder; a few of them are used
    // in turn, so the copies stay in the processor's caches and no memory is faulted in for them.
    struct Chunk {
        std::vector<std::uint8_t> bytes;
    };

    std::size_t rowBytes() const { return dims_ * 2; }
    std::size_t chunkRows() const
    {
        constexpr std::size_t chunkBytes = std::size_t(384) << 10;
        return std::max<std::size_t>(1, chunkBytes / rowBytes());
    }

    void decodeRow(std::span<const std::uint8_t> vector)
    {
        const std::size_t size = vectors_.size() + dims_;
        vectors_.resize(size);
        SemanticImageIndexer::decodeVectorInto(vector,
                                               std::span<float>(vectors_.data() + size - dims_, dims_));
    }

    void handOver()
    {
        {
            const std::lock_guard lock(mutex_);
            full_.push_back(std::exchange(filling_, nullptr));
        }
        changed_.notify_all();
    }

    // The decoder's loop: it alone touches the block until it has stopped. After a failure it
    // still takes the chunks, so that the read never waits for ever, and the failure is passed on
    // once the read is done.
    void decodeChunks()
    {
        for (;;) {
            Chunk *chunk = nullptr;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return !full_.empty() || closed_; });
                if (full_.empty())
                    return;
                chunk = full_.front();
                full_.pop_front();
            }
            if (!failure_) {
                try {
                    for (std::size_t offset = 0; offset < chunk->bytes.size(); offset += rowBytes())
                        decodeRow(std::span<const std::uint8_t>(chunk->bytes.data() + offset, rowBytes()));
                } catch (...) {
                    failure_ = std::current_exception();
                }
            }
            chunk->bytes.clear();
            {
                const std::lock_guard lock(mutex_);
                free_.push_back(chunk);
            }
            changed_.notify_all();
        }
    }

    // The decoder finishes the chunks handed over and ends; also when the read failed midway.
    void stopDecoder()
    {
        if (!besideTheRead_)
            return;
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
        decoder_.waitForDone();
    }

    // The block of a large catalog is hundreds of megabytes; faulted in 4 KiB at a time under
    // the decoding, clearing its pages costs more than reading the rows. Faulting it in ahead on
    // several cores gained nothing on a busy machine and lost much: each stretch waited for every
    // worker to be scheduled.
    static std::vector<float> reservedBlock(std::size_t values)
    {
        if (mapsBlockInHugePages.load(std::memory_order_relaxed))
            return reservedLargeVector<float>(values);
        std::vector<float> block;
        block.reserve(values);
        return block;
    }

    float *row(std::size_t index) { return vectors_.data() + index * dims_; }

    // Row i takes the row at order[i], one cycle at a time, with one row of scratch.
    void permuteInPlace(const std::vector<std::uint32_t> &order)
    {
        std::vector<bool> placed(order.size(), false);
        std::vector<float> scratch(dims_);
        for (std::size_t start = 0; start < order.size(); ++start) {
            if (placed[start] || order[start] == start) {
                placed[start] = true;
                continue;
            }
            std::copy_n(row(start), dims_, scratch.data());
            std::size_t target = start;
            while (true) {
                placed[target] = true;
                const std::size_t source = order[target];
                if (source == start) {
                    std::copy_n(scratch.data(), dims_, row(target));
                    break;
                }
                std::copy_n(row(source), dims_, row(target));
                target = source;
            }
        }
    }

    void compact(const std::vector<std::uint32_t> &order)
    {
        std::vector<float> ordered = reservedBlock(order.size() * dims_);
        for (std::size_t index = 0; index < order.size(); ++index)
            ordered.insert(ordered.end(), row(order[index]), row(order[index]) + dims_);
        vectors_ = std::move(ordered);
    }

    std::size_t dims_;
    std::vector<Uuid> ids_;
    std::vector<float> vectors_;
    // Decoding a large load beside the read: the read copies each row into a chunk, a thread of
    // this builder's own pool decodes full chunks into the block, in the order they were read.
    bool besideTheRead_ = false;
    std::array<Chunk, 4> chunks_;
    std::vector<Chunk *> free_;
    std::deque<Chunk *> full_;
    Chunk *filling_ = nullptr;
    bool closed_ = false;
    std::exception_ptr failure_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // A thread of its own rather than the shared pool: the read waits on it for free chunks, so
    // it must start at once, not behind other work.
    QThreadPool decoder_;
};

} // namespace

void SemanticSearchEmbeddingCache::setMapsBlockInHugePages(bool on)
{
    mapsBlockInHugePages.store(on, std::memory_order_relaxed);
}

void SemanticSearchEmbeddingCache::setDecodesBesideTheRead(bool on)
{
    decodesBesideTheRead.store(on, std::memory_order_relaxed);
}

SharedSemanticEmbeddingCache
SemanticSearchEmbeddingCache::fromEmbeddings(const QUrl &packageURL, const QString &modelID, std::int64_t dims,
                                             const std::unordered_map<Uuid, CatalogSemanticEmbedding> &rows,
                                             std::int64_t expectedRows)
{
    if (rows.empty() || dims <= 0)
        return nullptr;
    const auto usable = std::count_if(rows.begin(), rows.end(), [&](const auto &entry) {
        return entry.second.dims == dims && entry.second.vector.size() == std::size_t(dims) * 2;
    });
    CacheBuilder builder(dims, std::min<std::int64_t>(usable, expectedRows));
    for (const auto &[id, row] : rows)
        builder.add(id, row.dims, row.vector);
    return builder.finish(packageURL, modelID);
}

std::optional<CatalogFileStamp> SemanticSearchEmbeddingCache::currentDatabaseStamp(const QUrl &packageURL)
{
    return CatalogFileStamp::ofDatabase(std::filesystem::path(packageURL.toLocalFile().toStdString()));
}

SharedSemanticEmbeddingCache SemanticSearchEmbeddingCache::load(const QUrl &packageURL, const QString &modelID,
                                                                std::int64_t dims, std::int64_t expectedRows)
{
    // Stamped before reading, so that a write during the read makes the next search read again.
    const std::optional<CatalogFileStamp> stamp = currentDatabaseStamp(packageURL);
    if (dims <= 0)
        return nullptr;
    try {
        // Without a known item count nothing is reserved ahead; the block grows as rows come.
        CacheBuilder builder(dims, expectedRows == unlimitedRows ? 0 : expectedRows);
        PackageSideRows::forEachSemanticEmbedding(utf8Text(modelID), packageURL,
                                                  [&](const CatalogSemanticStore::EmbeddingRowView &row) {
                                                      builder.add(row.itemID, row.dims, row.vector);
                                                  });
        std::shared_ptr<SemanticSearchEmbeddingCache> cache = builder.finish(packageURL, modelID);
        if (cache)
            cache->databaseStamp = stamp;
        return cache;
    } catch (const std::exception &) {
        return nullptr;
    }
}

bool SemanticSearchEmbeddingCache::serves(const QUrl &package, const QString &model, std::int64_t queryDims,
                                          const std::optional<CatalogFileStamp> &stampNow) const
{
    return packageURL == package && modelID == model && dims == queryDims && databaseStamp == stampNow;
}

namespace {

// The cache positions of the allowed rows scoring at least threshold, best first, at most limit.
// isAllowed is asked only when restricted, and then about as few positions as it can be.
template <typename IsAllowed>
std::vector<std::uint32_t> bestPositions(const std::vector<float> &query, const SemanticSearchEmbeddingCache &cache,
                                         std::int64_t limit, float threshold, bool restricted,
                                         const IsAllowed &isAllowedPosition)
{
    const auto dims = std::size_t(std::max<std::int64_t>(cache.dims, 0));
    const std::size_t count = cache.itemIDs.size();
    if (cache.dims <= 0 || query.size() != dims || count == 0 || limit <= 0 || cache.vectors.size() != count * dims)
        return {};
    std::vector<float> scores(count);
    cblas_sgemv(CblasRowMajor, CblasNoTrans, int(count), int(dims), 1.0F, cache.vectors.data(), int(dims),
                query.data(), 1, 0.0F, scores.data(), 1);
    std::vector<std::pair<float, std::uint32_t>> kept;
    kept.reserve(std::min<std::size_t>(std::size_t(limit) * 2, count));
    for (std::size_t position = 0; position < count; ++position) {
        // A score that is not a number fails the comparison and is never kept.
        if (scores[position] >= threshold)
            kept.emplace_back(scores[position], std::uint32_t(position));
    }
    // Positions follow UUID-text order, so this is a total order and a partial selection gives
    // exactly the head of the full sort.
    const auto better = [](const auto &left, const auto &right) {
        return left.first != right.first ? left.first > right.first : left.second < right.second;
    };
    const auto isAllowed = [&](const std::pair<float, std::uint32_t> &entry) {
        return !restricted || isAllowedPosition(entry.second);
    };
    std::vector<std::uint32_t> best;
    if (restricted && std::size_t(limit) * 4 < kept.size()) {
        // A short list from many scores: take the best one at a time and ask the allowed set only
        // about those, rather than about every score above the threshold.
        const auto worse = [&](const auto &left, const auto &right) { return better(right, left); };
        std::make_heap(kept.begin(), kept.end(), worse);
        auto end = kept.end();
        best.reserve(std::size_t(limit));
        while (std::int64_t(best.size()) < limit && end != kept.begin()) {
            std::pop_heap(kept.begin(), end, worse);
            --end;
            if (isAllowed(*end))
                best.push_back(end->second);
        }
        return best;
    }
    kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const auto &entry) { return !isAllowed(entry); }),
               kept.end());
    const std::size_t taken = std::min<std::size_t>(kept.size(), std::size_t(limit));
    std::partial_sort(kept.begin(), kept.begin() + std::ptrdiff_t(taken), kept.end(), better);
    best.reserve(taken);
    for (std::size_t rank = 0; rank < taken; ++rank)
        best.push_back(kept[rank].second);
    return best;
}

} // namespace

std::unordered_map<Uuid, std::int64_t> SemanticSearchEmbeddingCache::search(const std::vector<float> &query,
                                                                            const SemanticSearchEmbeddingCache &cache,
                                                                            const std::unordered_set<Uuid> &allowed,
                                                                            std::int64_t limit, float threshold)
{
    const std::vector<std::uint32_t> best =
        bestPositions(query, cache, limit, threshold, !allowed.empty(),
                      [&](std::uint32_t position) { return allowed.contains(cache.itemIDs[position]); });
    std::unordered_map<Uuid, std::int64_t> ranks;
    ranks.reserve(best.size());
    for (std::size_t rank = 0; rank < best.size(); ++rank)
        ranks.emplace(cache.itemIDs[best[rank]], std::int64_t(rank));
    return ranks;
}

SemanticQueryRanker::FlatRanks SemanticSearchEmbeddingCache::searchItems(const std::vector<float> &query,
                                                                         const SemanticSearchEmbeddingCache &cache,
                                                                         std::span<const Uuid> items,
                                                                         std::int64_t limit, float threshold)
{
    SemanticQueryRanker::FlatRanks ranks(items.size(), SemanticQueryRanker::noRank);
    if (items.empty())
        return ranks;
    // Both lists ascend by UUID, so one merge finds each row's item, and nothing is hashed.
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> itemOfRow(cache.itemIDs.size(), none);
    for (std::size_t row = 0, item = 0; row < cache.itemIDs.size() && item < items.size();) {
        if (cache.itemIDs[row] < items[item]) {
            ++row;
        } else if (items[item] < cache.itemIDs[row]) {
            ++item;
        } else {
            itemOfRow[row++] = std::uint32_t(item++);
        }
    }
    const std::vector<std::uint32_t> best = bestPositions(
        query, cache, limit, threshold, true, [&](std::uint32_t position) { return itemOfRow[position] != none; });
    for (std::size_t rank = 0; rank < best.size(); ++rank)
        ranks[itemOfRow[best[rank]]] = std::int64_t(rank);
    return ranks;
}

} // namespace pondlark
