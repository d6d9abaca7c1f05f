// The encoder's forward pass: the matrix products go to BLAS, the rest is plain loops.
#include "platform/TransformerEncoder.h"

#include "database/ParallelFor.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace pondlark {

namespace {

std::string block(int index, const char *name)
{
    return "blocks." + std::to_string(index) + "." + name;
}

std::int64_t dimension(const ModelTensor *tensor, std::size_t axis)
{
    if (!tensor || tensor->shape.size() <= axis)
        throw ModelRuntimeError("Model weights lack the tensors of a transformer encoder");
    return tensor->shape[axis];
}

void addInto(std::vector<float> &x, const std::vector<float> &y)
{
    for (std::size_t index = 0; index < x.size(); ++index)
        x[index] += y[index];
}

} // namespace

int TransformerEncoder::Config::positions() const
{
    if (input == Input::textTokens)
        return sequenceLength;
    const int grid = patchSize > 0 ? imageSize / patchSize : 0;
    return grid * grid;
}

TransformerEncoder::Config TransformerEncoder::imageConfigFromWeights(const ModelWeights &weights,
                                                                      Activation activation)
{
    Config config;
    config.activation = activation;
    const ModelTensor *patch = weights.find("patch_embed.proj.weight");
    config.width = int(dimension(patch, 0));
    config.channels = int(dimension(patch, 1));
    config.patchSize = int(dimension(patch, 2));
    const std::int64_t tokens = dimension(weights.find("pos_embed"), 1);
    const auto grid = std::int64_t(std::llround(std::sqrt(double(std::max<std::int64_t>(tokens - 1, 0)))));
    if (config.width < 1 || config.patchSize < 1 || grid < 1 || grid * grid != tokens - 1 || grid > 1024)
        throw ModelRuntimeError("Model weights hold no square grid of patches");
    config.imageSize = int(grid) * config.patchSize;
    while (weights.find(block(config.depth, "norm1.weight")))
        ++config.depth;
    config.mlpWidth = int(dimension(weights.find("blocks.0.mlp.fc1.weight"), 0));
    config.outputs = int(dimension(weights.find("head.weight"), 0));
    config.heads = int(weights.metadataNumber("num_heads").value_or(std::max(1, config.width / 64)));
    return config;
}

TransformerEncoder::Linear TransformerEncoder::linear(const std::string &name, int inputs, int outputs) const
{
    return {weights_.require(name + ".weight", {outputs, inputs}).values.data(),
            weights_.require(name + ".bias", {outputs}).values.data(), inputs, outputs};
}

TransformerEncoder::Norm TransformerEncoder::norm(const std::string &name) const
{
    return {weights_.require(name + ".weight", {config_.width}).values.data(),
            weights_.require(name + ".bias", {config_.width}).values.data()};
}

TransformerEncoder::TransformerEncoder(ModelWeights weights, Config config)
    : weights_(std::move(weights)), config_(config)
{
    // Every network checks BLAS (and sets it to one thread) before it is used.
    if (!blasSelfCheckPasses())
        throw ModelRuntimeError("the BLAS self-check computed a wrong product");
    const Config &c = config_;
    const bool image = c.input == Input::imagePatches;
    if (c.width < 1 || c.depth < 0 || c.heads < 1 || c.width % c.heads != 0 || c.mlpWidth < 1 ||
        (c.pooling != Pooling::attentionProbe && c.outputs < 1) || c.positions() < 1 ||
        (image && (c.channels < 1 || c.patchSize < 1 || c.imageSize % c.patchSize != 0)) ||
        (!image && c.vocabulary < 1))
        throw ModelRuntimeError("The transformer's dimensions do not fit together");
    if (c.pooling == Pooling::classToken && !image)
        throw ModelRuntimeError("A text transformer has no class token");
    const std::int64_t d = c.width;
    if (image) {
        weights_.require("patch_embed.proj.weight", {d, c.channels, c.patchSize, c.patchSize});
        patch_ = {weights_.find("patch_embed.proj.weight")->values.data(),
                  weights_.require("patch_embed.proj.bias", {d}).values.data(), c.channels * c.patchSize * c.patchSize,
                  c.width};
    } else {
        tokenTable_ = &weights_.require(tokenTableName, {c.vocabulary, d});
    }
    if (c.pooling == Pooling::classToken)
        classToken_ = weights_.require("cls_token", {1, 1, d}).values.data();
    positions_ = weights_.require("pos_embed", {1, c.tokens(), d}).values.data();
    for (int index = 0; index < c.depth; ++index) {
        blocks_.push_back({norm(block(index, "norm1")), norm(block(index, "norm2")),
                           linear(block(index, "attn.qkv"), c.width, 3 * c.width),
                           linear(block(index, "attn.proj"), c.width, c.width),
                           linear(block(index, "mlp.fc1"), c.width, c.mlpWidth),
                           linear(block(index, "mlp.fc2"), c.mlpWidth, c.width)});
    }
    final_ = norm("norm");
    if (c.pooling == Pooling::attentionProbe) {
        probe_ = weights_.require("attn_pool.latent", {1, 1, d}).values.data();
        probeQuery_ = linear("attn_pool.q", c.width, c.width);
        probeKeyValue_ = linear("attn_pool.kv", c.width, 2 * c.width);
        probeProj_ = linear("attn_pool.proj", c.width, c.width);
        probeNorm_ = norm("attn_pool.norm");
        probeFc1_ = linear("attn_pool.mlp.fc1", c.width, c.mlpWidth);
        probeFc2_ = linear("attn_pool.mlp.fc2", c.mlpWidth, c.width);
    } else {
        head_ = linear("head", c.width, c.outputs);
    }
}

std::size_t TransformerEncoder::outputCount() const
{
    return std::size_t(config_.pooling == Pooling::attentionProbe ? config_.width : config_.outputs);
}

void TransformerEncoder::apply(const Linear &layer, const float *in, int rows, float *out, unsigned workers) const
{
    // out (rows x outputs) = in (rows x inputs) * weight^T + bias, weight stored outputs x inputs:
    // a slice of output columns is a contiguous slice of the weight's rows.
    const unsigned slices = std::clamp(workers, 1U, unsigned(std::max(1, layer.outputs / 64)));
    const int step = (layer.outputs + int(slices) - 1) / int(slices);
    parallelFor(slices, slices, [&](std::size_t slice) {
        const int first = int(slice) * step;
        const int count = std::min(layer.outputs - first, step);
        if (count <= 0)
            return;
        for (int row = 0; row < rows; ++row)
            std::copy_n(layer.bias + first, count, out + std::size_t(row) * std::size_t(layer.outputs) + first);
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, count, layer.inputs, 1.0f, in, layer.inputs,
                    layer.weight + std::size_t(first) * std::size_t(layer.inputs), layer.inputs, 1.0f, out + first,
                    layer.outputs);
    });
}

void TransformerEncoder::layerNorm(const Norm &norm, const float *in, int rows, float *out) const
{
    const int width = config_.width;
    for (int row = 0; row < rows; ++row) {
        const float *x = in + std::size_t(row) * std::size_t(width);
        float *y = out + std::size_t(row) * std::size_t(width);
        double mean = 0;
        for (int index = 0; index < width; ++index)
            mean += x[index];
        mean /= width;
        double variance = 0;
        for (int index = 0; index < width; ++index)
            variance += (x[index] - mean) * (x[index] - mean);
        variance /= width;
        const double inverse = 1.0 / std::sqrt(variance + double(config_.layerNormEpsilon));
        for (int index = 0; index < width; ++index)
            y[index] = float((x[index] - mean) * inverse) * norm.scale[index] + norm.shift[index];
    }
}

void TransformerEncoder::activate(float *values, std::size_t count) const
{
    if (config_.activation == Activation::erfGELU) {
        for (std::size_t index = 0; index < count; ++index)
            values[index] = float(0.5 * values[index] * (1.0 + std::erf(values[index] / std::numbers::sqrt2)));
        return;
    }
    const float root = float(std::sqrt(2.0 / std::numbers::pi));
    for (std::size_t index = 0; index < count; ++index) {
        const float x = values[index];
        values[index] = 0.5f * x * (1.0f + std::tanh(root * (x + 0.044715f * x * x * x)));
    }
}

void TransformerEncoder::attend(const float *queries, int queryCount, const float *keys, const float *values,
                                int keyCount, int stride, float *out, int outStride, unsigned workers) const
{
    // Each head reads its columns of the rows in place (the leading dimensions skip the others).
    const int headWidth = config_.width / config_.heads;
    const float scale = 1.0f / std::sqrt(float(headWidth));
    const unsigned slices = std::clamp(workers, 1U, unsigned(config_.heads));
    const int step = (config_.heads + int(slices) - 1) / int(slices);
    parallelFor(slices, slices, [&](std::size_t slice) {
        std::vector<float> scores(std::size_t(queryCount) * std::size_t(keyCount));
        for (int head = int(slice) * step; head < std::min(config_.heads, int(slice + 1) * step); ++head) {
            const int column = head * headWidth;
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, queryCount, keyCount, headWidth, scale,
                        queries + column, stride, keys + column, stride, 0.0f, scores.data(), keyCount);
            for (int query = 0; query < queryCount; ++query) {
                float *row = scores.data() + std::size_t(query) * std::size_t(keyCount);
                const float largest = *std::max_element(row, row + keyCount);
                double sum = 0;
                for (int key = 0; key < keyCount; ++key)
                    sum += (row[key] = std::exp(row[key] - largest));
                for (int key = 0; key < keyCount; ++key)
                    row[key] = float(row[key] / sum);
            }
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, queryCount, headWidth, keyCount, 1.0f,
                        scores.data(), keyCount, values + column, stride, 0.0f, out + column, outStride);
        }
    });
}

std::vector<float> TransformerEncoder::encode(std::vector<float> x, unsigned workers) const
{
    const int tokens = config_.tokens(), d = config_.width;
    const std::size_t size = std::size_t(tokens) * std::size_t(d);
    for (std::size_t index = 0; index < size; ++index)
        x[index] += positions_[index];
    std::vector<float> normed(size), qkv(size * 3), attended(size), projected(size),
        hidden(std::size_t(tokens) * std::size_t(config_.mlpWidth));
    for (const Block &layer : blocks_) {
        layerNorm(layer.norm1, x.data(), tokens, normed.data());
        apply(layer.qkv, normed.data(), tokens, qkv.data(), workers);
        attend(qkv.data(), tokens, qkv.data() + d, qkv.data() + 2 * d, tokens, 3 * d, attended.data(), d, workers);
        apply(layer.proj, attended.data(), tokens, projected.data(), workers);
        addInto(x, projected);
        layerNorm(layer.norm2, x.data(), tokens, normed.data());
        apply(layer.fc1, normed.data(), tokens, hidden.data(), workers);
        activate(hidden.data(), hidden.size());
        apply(layer.fc2, hidden.data(), tokens, projected.data(), workers);
        addInto(x, projected);
    }

    std::vector<float> result(outputCount());
    switch (config_.pooling) {
    case Pooling::classToken:
    case Pooling::lastPosition: {
        // Only one position reaches the head, so only it is normalised.
        const int position = config_.pooling == Pooling::classToken ? 0 : tokens - 1;
        std::vector<float> pooled(static_cast<std::size_t>(d));
        layerNorm(final_, x.data() + std::size_t(position) * std::size_t(d), 1, pooled.data());
        apply(head_, pooled.data(), 1, result.data(), workers);
        break;
    }
    case Pooling::attentionProbe: {
        layerNorm(final_, x.data(), tokens, normed.data());
        std::vector<float> query(static_cast<std::size_t>(d)), keyValue(size * 2), pooled(query.size()),
            residual(query.size()), probeHidden(static_cast<std::size_t>(config_.mlpWidth));
        apply(probeQuery_, probe_, 1, query.data(), workers);
        apply(probeKeyValue_, normed.data(), tokens, keyValue.data(), workers);
        // The query row has the same layout as a key row; its stride is never stepped over.
        std::vector<float> queryRow(size_t(2 * d));
        std::copy(query.begin(), query.end(), queryRow.begin());
        attend(queryRow.data(), 1, keyValue.data(), keyValue.data() + d, tokens, 2 * d, pooled.data(), d, workers);
        apply(probeProj_, pooled.data(), 1, residual.data(), workers);
        layerNorm(probeNorm_, residual.data(), 1, pooled.data());
        apply(probeFc1_, pooled.data(), 1, probeHidden.data(), workers);
        activate(probeHidden.data(), probeHidden.size());
        apply(probeFc2_, probeHidden.data(), 1, result.data(), workers);
        addInto(result, residual);
        break;
    }
    }
    return result;
}

std::vector<float> TransformerEncoder::runImage(std::span<const float> pixels) const
{
    const Config &c = config_;
    if (c.input != Input::imagePatches)
        throw ModelRuntimeError("The network does not take images");
    const int size = c.imageSize, p = c.patchSize, grid = size / p, d = c.width;
    if (pixels.size() != std::size_t(c.channels) * std::size_t(size) * std::size_t(size))
        throw ModelRuntimeError("The image does not have the network's input size");

    // im2col: patches as rows, in the order of the convolution's weights (channel, row, column),
    // so the patch embedding is one GEMM.
    const int patchWidth = patch_.inputs;
    std::vector<float> patches(std::size_t(grid * grid) * std::size_t(patchWidth));
    for (int gy = 0; gy < grid; ++gy)
        for (int gx = 0; gx < grid; ++gx) {
            float *row = patches.data() + std::size_t(gy * grid + gx) * std::size_t(patchWidth);
            for (int channel = 0; channel < c.channels; ++channel)
                for (int y = 0; y < p; ++y) {
                    const float *line =
                        pixels.data() + (std::size_t(channel) * size + std::size_t(gy * p + y)) * size + gx * p;
                    row = std::copy_n(line, p, row);
                }
        }
    const int first = c.pooling == Pooling::classToken ? 1 : 0;
    std::vector<float> x(std::size_t(c.tokens()) * std::size_t(d));
    apply(patch_, patches.data(), grid * grid, x.data() + std::size_t(first) * std::size_t(d), 1);
    if (classToken_)
        std::copy_n(classToken_, d, x.begin());
    return encode(std::move(x), 1);
}

std::vector<float> TransformerEncoder::runText(std::span<const std::int64_t> ids, unsigned workers) const
{
    const Config &c = config_;
    if (c.input != Input::textTokens)
        throw ModelRuntimeError("The network does not take texts");
    if (ids.size() != std::size_t(c.sequenceLength))
        throw ModelRuntimeError("The text does not have the network's sequence length");
    std::vector<float> x(std::size_t(c.tokens()) * std::size_t(c.width));
    for (std::size_t position = 0; position < ids.size(); ++position) {
        if (ids[position] < 0 || ids[position] >= c.vocabulary)
            throw ModelRuntimeError("A token id is outside the vocabulary");
        tokenTable_->widenRow(ids[position], x.data() + position * std::size_t(c.width));
    }
    return encode(std::move(x), workers);
}

} // namespace pondlark
