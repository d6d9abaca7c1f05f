// Our own inference of the bundle's networks: their weights, read from safetensors files in
// resources/models through a read-only mapping and checked whole (header, types, shapes, offsets)
// before any tensor is allocated. The networks themselves are built over these tensors.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pondlark {

class ModelRuntimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ModelElementType { f32, f16, bf16 };

struct ModelTensor {
    std::vector<std::int64_t> shape;
    // The values widened to single precision; empty for a tensor kept in its stored form.
    std::vector<float> values;
    // A tensor kept in its stored form points into the file's mapping, which the weights keep.
    ModelElementType storedType = ModelElementType::f32;
    const unsigned char *stored = nullptr;

    bool isKeptStored() const { return stored != nullptr; }
    // The elements of one row along the first axis, widened into out (its length is the product
    // of the other axes). The caller checks the row against shape[0].
    void widenRow(std::int64_t row, float *out) const;
};

class ModelWeights {
public:
    // The header is at most this long; real headers are a few hundred KB.
    static constexpr std::uint64_t maximumHeaderBytes = 64 * 1024 * 1024;

    // Throws ModelRuntimeError naming what is wrong: a short file, a header that is too long or
    // not a JSON object, a type other than F32, F16 and BF16, a shape whose size overflows or does
    // not match its bytes, offsets outside the data, out of order or overlapping. Tensors named
    // in keptStored stay in their stored form (a large table read a row at a time); the others
    // are widened now. fromBytes copies the bytes when it keeps any tensor stored.
    static ModelWeights fromBytes(QByteArrayView bytes, const std::set<std::string, std::less<>> &keptStored = {});
    static ModelWeights fromFile(const QString &path, const std::set<std::string, std::less<>> &keptStored = {});

    // The tensor with exactly this shape; throws ModelRuntimeError when it is missing or shaped
    // otherwise, so a network reads its dimensions from its weights and trusts nothing else.
    const ModelTensor &require(std::string_view name, const std::vector<std::int64_t> &shape) const;
    const ModelTensor *find(std::string_view name) const;
    std::size_t size() const { return tensors_.size(); }
    // A whole number written as text in the header's "__metadata__" (its values are texts).
    std::optional<std::int64_t> metadataNumber(std::string_view key) const;

private:
    static ModelWeights parse(QByteArrayView bytes, const std::set<std::string, std::less<>> &keptStored,
                              std::shared_ptr<const void> owner);

    std::map<std::string, ModelTensor, std::less<>> tensors_;
    std::map<std::string, std::string, std::less<>> metadata_;
    // What kept-stored tensors point into: the file's mapping or a copy of the bytes.
    std::shared_ptr<const void> storage_;
};

// IEEE half and bfloat16 bit patterns widened exactly to single precision.
float widenedHalf(std::uint16_t bits);
float widenedBFloat16(std::uint16_t bits);

// Sets BLAS to one thread, once for the process (the callers spread their own work over cores,
// and BLAS's own threads would compete with them), then multiplies a small product with a known
// result; false when BLAS computes it wrongly.
bool blasSelfCheckPasses();

} // namespace pondlark
