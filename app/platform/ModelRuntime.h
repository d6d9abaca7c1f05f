// Our own inference of the bundle's networks: their weights, read from safetensors files in
// resources/models and checked whole (header, types, shapes, offsets) before any tensor is
// allocated. The networks themselves are built over these tensors by the areas that run them.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pondlark {

class ModelRuntimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ModelTensor {
    std::vector<std::int64_t> shape;
    std::vector<float> values;
};

class ModelWeights {
public:
    // The header is at most this long; real headers are a few hundred KB.
    static constexpr std::uint64_t maximumHeaderBytes = 64 * 1024 * 1024;

    // Throws ModelRuntimeError naming what is wrong: a short file, a header that is too long or
    // not a JSON object, a tensor that is not 32-bit float, a shape whose size overflows or does
    // not match its bytes, offsets outside the data, out of order or overlapping.
    static ModelWeights fromBytes(QByteArrayView bytes);
    static ModelWeights fromFile(const QString &path);

    // The tensor with exactly this shape; throws ModelRuntimeError when it is missing or shaped
    // otherwise, so a network reads its dimensions from its weights and trusts nothing else.
    const ModelTensor &require(std::string_view name, const std::vector<std::int64_t> &shape) const;
    const ModelTensor *find(std::string_view name) const;
    std::size_t size() const { return tensors_.size(); }
    // A whole number written as text in the header's "__metadata__" (its values are texts).
    std::optional<std::int64_t> metadataNumber(std::string_view key) const;

private:
    std::map<std::string, ModelTensor, std::less<>> tensors_;
    std::map<std::string, std::string, std::less<>> metadata_;
};

} // namespace pondlark
