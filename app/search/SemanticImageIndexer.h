// The parts of the semantic image index that need no window: which image of an item is embedded
// and which version of it, the job that turns that image into one stored row, the half-float
// bytes a row keeps, and the bookkeeping of one pass's results.
#pragma once

#include "database/CatalogSemanticStore.h"
#include "items/BrowserItem.h"
#include "records/Uuid.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace pondlark::SemanticImageIndexer {

inline constexpr const char *modelID = "siglip2-base-patch16-224";
inline constexpr std::int64_t dims = 768;

// Exactly one of url and data is set.
struct EmbeddingInput {
    Uuid itemID;
    // Names the exact version of the image; a stored row is current while it is unchanged.
    QString sourceFingerprint;
    std::optional<QUrl> url;
    std::optional<QByteArray> data;
    friend bool operator==(const EmbeddingInput &, const EmbeddingInput &) = default;
};

// The catalog thumbnail file, the thumbnail bytes kept in the item, the presentation asset, then
// an available original that is not a 3D model; none when no source qualifies. Only file-system
// attributes are asked for; no file is read.
std::optional<EmbeddingInput> embeddingInput(const BrowserItem &item);

struct EmbedJob {
    std::int64_t index = 0;
    Uuid itemID;
    EmbeddingInput input;
};

struct EmbedResult {
    struct Skipped {
        friend bool operator==(const Skipped &, const Skipped &) = default;
    };
    std::int64_t index = 0;
    Uuid itemID;
    std::variant<CatalogSemanticEmbedding, Skipped> outcome;
};

// May throw; the pass's encoder tolerates concurrent calls.
using Encode = std::function<std::vector<float>(const EmbeddingInput &)>;

// Skipped when encode throws or gives other than dims values; otherwise the row of the job's
// item, stamped now.
EmbedResult runEmbedJob(const EmbedJob &job, const Encode &encode, std::int64_t dims, const std::string &modelID);

// The values scaled to unit length (unless shorter than 1e-12) as little-endian half floats,
// rounded to nearest even.
std::vector<std::uint8_t> encodeVector(std::span<const float> values);
// The values as they are, without scaling, in the same byte form.
std::vector<std::uint8_t> encodeHalves(std::span<const float> values);
// None unless the bytes are exactly 2 x dims; dims 0 with no bytes is an empty vector.
std::optional<std::vector<float>> decodeVector(std::span<const std::uint8_t> bytes, std::int64_t dims);
// The same, widened into out, which holds dims values; false (out untouched) on a length mismatch.
bool decodeVectorInto(std::span<const std::uint8_t> bytes, std::span<float> out);

// The counters and pending rows of one pass, touched only from the pass's own thread.
struct EmbedPassTally {
    std::int64_t total = 0;
    std::int64_t processed = 0;
    std::int64_t generated = 0;
    std::int64_t skipped = 0;
    // By job index; a later result for the same index replaces the earlier row.
    std::map<std::int64_t, CatalogSemanticEmbedding> pendingRows;
    // (processed, total) after each result.
    std::function<void(std::int64_t, std::int64_t)> progress;
};

// The result handler a pass gives the index-worker job runner.
void recordEmbedResult(EmbedResult &result, EmbedPassTally &tally);

} // namespace pondlark::SemanticImageIndexer
