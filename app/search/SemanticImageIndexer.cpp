// Half floats go through the processor's F16C conversions where it has them, eight at a time;
// the scalar path rounds the same way (to nearest, ties to even), so both give the same bytes.
#include "search/SemanticImageIndexer.h"

#include "originals/FileVersions.h"
#include "platform/SHA256.h"
#include "records/CatalogTime.h"
#include "search/SigLIP2Encoders.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
// Set for x86 builds alone; elsewhere the scalar loops convert every value.
#define PONDLARK_HAS_F16C_PATH 1
#endif

namespace pondlark::SemanticImageIndexer {

namespace {

static_assert(std::endian::native == std::endian::little, "the stored halves are written in memory order");

// Works on the bits: the sign moves from bit 31 to bit 15, and the magnitude is sorted by size
// into infinity or NaN, overflow, subnormal and normal.
std::uint16_t floatToHalf(float value)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const auto sign = std::uint16_t((bits >> 16) & 0x8000U);
    const std::uint32_t magnitude = bits & 0x7FFFFFFFU;
    if (magnitude >= 0x7F800000U) // infinity or NaN; a NaN stays quiet and keeps its top bits
        return std::uint16_t(sign | 0x7C00U | (magnitude > 0x7F800000U ? 0x200U | ((magnitude >> 13) & 0x3FFU) : 0));
    // 0x477FF000 is 65520, halfway between 65504, the largest finite half, and 65536. The tie goes
    // to the even side, which is infinity.
    if (magnitude >= 0x477FF000U) // rounds past the largest finite half
        return std::uint16_t(sign | 0x7C00U);
    // 0x38800000 is 2^-14. Under 0x33000000, or 2^-25, a value is less than half the smallest
    // subnormal and becomes a signed zero.
    if (magnitude < 0x38800000U) {
        // Below the smallest normal half: a subnormal, the mantissa shifted with the implicit bit.
        if (magnitude < 0x33000000U)
            return sign;
        const std::uint32_t exponent = magnitude >> 23;
        const std::uint32_t mantissa = (magnitude & 0x7FFFFFU) | 0x800000U;
        // For 2^-24 the exponent field is 103, so the shift is 23 and 0x800000 becomes 1, the
        // smallest subnormal half.
        const std::uint32_t shift = 126 - exponent; // 14 ..= 24 bits drop
        std::uint32_t half = mantissa >> shift;
        const std::uint32_t rest = mantissa & ((1U << shift) - 1);
        const std::uint32_t halfway = 1U << (shift - 1);
        // Rounding 0x3FF up gives 0x400, which is already the right encoding of the smallest
        // normal half.
        if (rest > halfway || (rest == halfway && (half & 1U)))
            ++half;
        return std::uint16_t(sign | half);
    }
    // Moves the exponent bias from 127 to 15 by taking off 112. For 1.0, 0x3F800000 >> 13 is
    // 0x1FC00, less 0x1C000 is 0x3C00.
    std::uint32_t half = ((magnitude >> 13) - (112U << 10));
    const std::uint32_t rest = magnitude & 0x1FFFU;
    // On a tie the odd neighbour moves: 0x3F801000 stays at 0x3C00, while 0x3F803000 goes from
    // 0x3C01 to 0x3C02.
    if (rest > 0x1000U || (rest == 0x1000U && (half & 1U)))
        ++half; // a carry into the exponent is the correct next value
    return std::uint16_t(sign | half);
}

// Needs no rounding, as a float can hold each finite half exactly.
float halfToFloat(std::uint16_t half)
{
    const std::uint32_t sign = std::uint32_t(half & 0x8000U) << 16;
    const std::uint32_t exponent = (half >> 10) & 0x1FU;
    std::uint32_t mantissa = half & 0x3FFU;
    std::uint32_t bits = 0;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            int shift = 0;
            // A float has a normal form for these values, so the top set bit is moved up to the
            // implicit place and the exponent lowered to match. For 0x0001 that takes 10 steps and
            // gives exponent 103, which is 2^-24.
            while ((mantissa & 0x400U) == 0) {
                mantissa <<= 1;
                ++shift;
            }
            mantissa &= 0x3FFU;
            bits = sign | std::uint32_t(127 - 15 - shift + 1) << 23 | mantissa << 13;
        }
    } else if (exponent == 0x1F) {
        bits = sign | 0x7F800000U | mantissa << 13;
    } else {
        bits = sign | (exponent + 127 - 15) << 23 | mantissa << 13;
    }
    return std::bit_cast<float>(bits);
}

#ifdef PONDLARK_HAS_F16C_PATH
bool hasF16C()
{
    // Read from cpuid itself: clang does not know "f16c" as a __builtin_cpu_supports name. AVX
    // counts only where the system saves the YMM registers (XCR0's SSE and AVX bits).
    static const bool supported = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
            return false;
        // OSXSAVE has to be checked before xgetbv runs, since the instruction faults where the
        // system has not enabled it.
        if (!(ecx & bit_F16C) || !(ecx & bit_AVX) || !(ecx & bit_OSXSAVE))
            return false;
        unsigned low = 0, high = 0;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        return (low & 6U) == 6U;
    }();
    return supported;
}

// Converts whole groups of eight and returns how many values are done, leaving the rest to the
// caller: of 19 values it does 16. Call it only after hasF16C(), because the target attribute lets
// it use instructions the processor may lack.
__attribute__((target("avx,f16c"))) std::size_t toHalvesF16C(const float *in, std::uint8_t *out, std::size_t count)
{
    std::size_t index = 0;
    for (; index + 8 <= count; index += 8) {
        const __m128i halves = _mm256_cvtps_ph(_mm256_loadu_ps(in + index), _MM_FROUND_TO_NEAREST_INT);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 2 * index), halves);
    }
    return index;
}

__attribute__((target("avx,f16c"))) std::size_t fromHalvesF16C(const std::uint8_t *in, float *out, std::size_t count)
{
    std::size_t index = 0;
    for (; index + 8 <= count; index += 8) {
        const __m128i halves = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 2 * index));
        _mm256_storeu_ps(out + index, _mm256_cvtph_ps(halves));
    }
    return index;
}
#endif

// out must have room for two bytes per value. The scalar loop starts where the vector path
// stopped, or at 0 without it, and writes the low byte first to match the vector store.
void toHalves(std::span<const float> values, std::uint8_t *out)
{
    std::size_t index = 0;
#ifdef PONDLARK_HAS_F16C_PATH
    if (hasF16C())
        index = toHalvesF16C(values.data(), out, values.size());
#endif
    for (; index < values.size(); ++index) {
        const std::uint16_t half = floatToHalf(values[index]);
        out[2 * index] = std::uint8_t(half & 0xFFU);
        out[2 * index + 1] = std::uint8_t(half >> 8);
    }
}

// Reads two bytes for each element of out without checking, so callers compare the lengths first.
void fromHalves(const std::uint8_t *in, std::span<float> out)
{
    std::size_t index = 0;
#ifdef PONDLARK_HAS_F16C_PATH
    if (hasF16C())
        index = fromHalvesF16C(in, out.data(), out.size());
#endif
    for (; index < out.size(); ++index)
        out[index] = halfToFloat(std::uint16_t(in[2 * index] | in[2 * index + 1] << 8));
}

// Hands back the URL it was given, not the one the lookup answers.
std::optional<QUrl> nonFolderFile(const QUrl &url)
{
    return existingRegularFileURL(url) ? std::optional<QUrl>(url) : std::nullopt;
}

} // namespace

// The first usable source wins: thumbnail file, thumbnail bytes, presentation asset, original. A
// source whose file is gone falls through to the next. The prefix in the fingerprint keeps the
// sources apart, so switching from one to another changes it.
std::optional<EmbeddingInput> embeddingInput(const BrowserItem &item)
{
    if (item.thumbnailFileURL) {
        if (const std::optional<QUrl> url = nonFolderFile(*item.thumbnailFileURL))
            return EmbeddingInput{item.id, fileVersionKey(*url, QStringLiteral("thumbnailFile")), url, std::nullopt};
    }
    // Bytes in memory have no file version to go by, so their hash serves as the fingerprint.
    if (item.thumbnailData && !item.thumbnailData->isEmpty())
        return EmbeddingInput{item.id, QStringLiteral("thumbnailData:") + sha256Hex(*item.thumbnailData), std::nullopt,
                              *item.thumbnailData};
    if (item.presentationAssetFileURL) {
        if (const std::optional<QUrl> url = nonFolderFile(*item.presentationAssetFileURL))
            return EmbeddingInput{item.id, fileVersionKey(*url, QStringLiteral("presentationAsset")), url,
                                  std::nullopt};
    }
    if (item.fileURL && !item.is3DModel() && item.originalStatus == BrowserItemOriginalStatus::available) {
        if (const std::optional<QUrl> url = existingRegularFileURL(*item.fileURL))
            return EmbeddingInput{item.id, fileVersionKey(*url, QStringLiteral("original")), url, std::nullopt};
    }
    return std::nullopt;
}

// The result starts as skipped and turns into a row only at the end, so each early return reports
// a skip.
EmbedResult runEmbedJob(const EmbedJob &job, const Encode &encode, std::int64_t dims, const std::string &modelID)
{
    EmbedResult result{job.index, job.itemID, EmbedResult::Skipped{}};
    std::vector<float> values;
    try {
        values = encode(job.input);
    } catch (const std::exception &) {
        // An image that does not decode or a model error leaves the item for the next pass.
        return result;
    }
    // The sign is tested before the cast, which would turn a negative dims into a huge size.
    if (dims < 0 || values.size() != std::size_t(dims))
        return result;
    result.outcome = CatalogSemanticEmbedding{job.itemID,
                                              modelID,
                                              dims,
                                              encodeVector(values),
                                              job.input.sourceFingerprint.toStdString(),
                                              catalogNow()};
    return result;
}

std::vector<std::uint8_t> encodeHalves(std::span<const float> values)
{
    std::vector<std::uint8_t> bytes(values.size() * 2);
    toHalves(values, bytes.data());
    return bytes;
}

// Normalises a copy, so the caller's values stay as they are.
std::vector<std::uint8_t> encodeVector(std::span<const float> values)
{
    return encodeHalves(l2Normalized(std::vector<float>(values.begin(), values.end())));
}

// On a length mismatch out is left untouched.
bool decodeVectorInto(std::span<const std::uint8_t> bytes, std::span<float> out)
{
    if (bytes.size() != out.size() * 2)
        return false;
    fromHalves(bytes.data(), out);
    return true;
}

// With dims 4 exactly 8 bytes are accepted; dims 0 with no bytes gives an empty vector, not
// nullopt.
std::optional<std::vector<float>> decodeVector(std::span<const std::uint8_t> bytes, std::int64_t dims)
{
    if (dims < 0 || bytes.size() != std::size_t(dims) * 2)
        return std::nullopt;
    std::vector<float> values(static_cast<std::size_t>(dims));
    decodeVectorInto(bytes, values);
    return values;
}

// Counts every result as processed and then as either generated or skipped. Progress is reported
// before the row is stored.
void recordEmbedResult(EmbedResult &result, EmbedPassTally &tally)
{
    ++tally.processed;
    if (tally.progress)
        tally.progress(tally.processed, tally.total);
    if (auto *row = std::get_if<CatalogSemanticEmbedding>(&result.outcome)) {
        ++tally.generated;
        // Moves the row out of result, so it should not be read afterwards. Rows are keyed by job
        // index, and a second result for the same index replaces the first.
        tally.pendingRows.insert_or_assign(result.index, std::move(*row));
    } else {
        ++tally.skipped;
    }
}

} // namespace pondlark::SemanticImageIndexer
