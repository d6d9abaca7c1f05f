// The transformer's forward pass: the matrix products go to BLAS, the rest is plain loops.
#include "platform/VisionTransformer.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace pondlark {

namespace {

// Turns an image's pixel values into one row of output numbers. The constructor derives the
// network's sizes from the tensors' shapes and checks the tensors against each other. run() then
// cuts the image into patches, projects each to a token, and sends the tokens through the blocks,
// where attention mixes tokens and a two-layer network reworks each alone, both adding their
// result to the running values. The first token, normalised once more, gives the output. run()
// changes no member; its working buffers belong to the call.
constexpr float layerNormEpsilon = 1e-6f;

// out (rows x outWidth) = in (rows x inWidth) * weight^T + bias, weight stored outWidth x inWidth.
void linear(const float *in, int rows, int inWidth, const ModelTensor &weight, const ModelTensor &bias,
            int outWidth, float *out)
{
    // Each output row starts as the bias, and the product is added on top because the factor for
    // out in the call below is 1. Whatever out held before is lost.
    for (int row = 0; row < rows; ++row)
        std::copy(bias.values.begin(), bias.values.end(), out + std::size_t(row) * std::size_t(outWidth));
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, outWidth, inWidth, 1.0f, in, inWidth,
                weight.values.data(), inWidth, 1.0f, out, outWidth);
}

// Brings each row to mean 0 and variance 1, then applies the learned scale and shift per column. A
// row of 1 and 3 has mean 2 and variance 1, and becomes about -1 and 1 before scaling. Sums run in
// double to limit rounding over wide rows.
void layerNorm(const float *in, int rows, int width, const ModelTensor &scale, const ModelTensor &shift, float *out)
{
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
        // The epsilon keeps a row of equal values, whose variance is 0, from dividing by zero;
        // such a row comes out as the shift alone.
        const double inverse = 1.0 / std::sqrt(variance + layerNormEpsilon);
        for (int index = 0; index < width; ++index)
            y[index] = float((x[index] - mean) * inverse) * scale.values[std::size_t(index)] +
                       shift.values[std::size_t(index)];
    }
}

// Accepts null, so the result of find() can be passed straight in; a missing tensor and one with
// too few axes end in the same error.
std::int64_t dimension(const ModelTensor *tensor, std::size_t axis)
{
    if (!tensor || tensor->shape.size() <= axis)
        throw ModelRuntimeError("Model weights lack the tensors of a vision transformer");
    return tensor->shape[axis];
}

std::string block(int index, const char *name)
{
    return "blocks." + std::to_string(index) + "." + name;
}

} // namespace

VisionTransformer::VisionTransformer(ModelWeights weights) : weights_(std::move(weights))
{
    const ModelTensor *patch = weights_.find("patch_embed.proj.weight");
    shape_.width = int(dimension(patch, 0));
    shape_.channels = int(dimension(patch, 1));
    shape_.patchSize = int(dimension(patch, 2));
    const std::int64_t tokens = dimension(weights_.find("pos_embed"), 1);
    // One position belongs to the class token and the rest must form a square: 197 positions give
    // a grid of 14, and with patches of 16 an image size of 224. Squaring the rounded root exposes
    // other counts, as 200 leaves 199, which is not 14 * 14.
    const std::int64_t grid = std::int64_t(std::llround(std::sqrt(double(tokens - 1))));
    if (shape_.width < 1 || shape_.patchSize < 1 || grid < 1 || grid * grid != tokens - 1 || grid > 1024)
        throw ModelRuntimeError("Model weights hold no square grid of patches");
    shape_.imageSize = int(grid) * shape_.patchSize;
    // Counting stops at the first index without this tensor, so blocks after a gap are not used.
    while (weights_.find(block(shape_.depth, "norm1.weight")))
        ++shape_.depth;
    shape_.mlpWidth = int(dimension(weights_.find("blocks.0.mlp.fc1.weight"), 0));
    shape_.outputs = int(dimension(weights_.find("head.weight"), 0));
    // Without metadata, one head for each 64 columns: a width of 384 gives 6, and a width below 64
    // still gives 1.
    shape_.heads = int(weights_.metadataNumber("num_heads").value_or(std::max(1, shape_.width / 64)));
    if (shape_.heads < 1 || shape_.width % shape_.heads != 0)
        throw ModelRuntimeError("Model weights' head count does not divide their width");

    // Every tensor the pass reads, in the shape the others imply.
    const std::int64_t d = shape_.width, m = shape_.mlpWidth;
    // run() dereferences find() unchecked and BLAS knows nothing of the vectors' lengths, so a
    // tensor newly read there needs its line here.
    weights_.require("patch_embed.proj.weight", {d, shape_.channels, shape_.patchSize, shape_.patchSize});
    weights_.require("patch_embed.proj.bias", {d});
    weights_.require("cls_token", {1, 1, d});
    weights_.require("pos_embed", {1, tokens, d});
    for (int index = 0; index < shape_.depth; ++index) {
        for (const char *norm : {"norm1", "norm2"}) {
            weights_.require(block(index, norm) + ".weight", {d});
            weights_.require(block(index, norm) + ".bias", {d});
        }
        // Queries, keys and values come from one matrix, stacked in that order, hence three times
        // the width.
        weights_.require(block(index, "attn.qkv.weight"), {3 * d, d});
        weights_.require(block(index, "attn.qkv.bias"), {3 * d});
        weights_.require(block(index, "attn.proj.weight"), {d, d});
        weights_.require(block(index, "attn.proj.bias"), {d});
        weights_.require(block(index, "mlp.fc1.weight"), {m, d});
        weights_.require(block(index, "mlp.fc1.bias"), {m});
        weights_.require(block(index, "mlp.fc2.weight"), {d, m});
        weights_.require(block(index, "mlp.fc2.bias"), {d});
    }
    weights_.require("norm.weight", {d});
    weights_.require("norm.bias", {d});
    weights_.require("head.weight", {shape_.outputs, d});
    weights_.require("head.bias", {shape_.outputs});
}

std::vector<float> VisionTransformer::run(const std::vector<float> &pixels) const
{
    const int c = shape_.channels, size = shape_.imageSize, p = shape_.patchSize, d = shape_.width;
    const int grid = size / p, tokens = shape_.tokens(), heads = shape_.heads, headWidth = d / heads;
    // Pixels are expected one whole channel after another, not interleaved.
    if (pixels.size() != std::size_t(c) * std::size_t(size) * std::size_t(size))
        throw ModelRuntimeError("The image does not have the network's input size");

    // Patches as rows, in the order of the convolution's weights (channel, row, column).
    const int patchWidth = c * p * p;
    std::vector<float> patches(std::size_t(grid * grid) * std::size_t(patchWidth));
    for (int gy = 0; gy < grid; ++gy)
        for (int gx = 0; gx < grid; ++gx) {
            float *row = patches.data() + std::size_t(gy * grid + gx) * std::size_t(patchWidth);
            for (int channel = 0; channel < c; ++channel)
                for (int y = 0; y < p; ++y)
                    for (int x = 0; x < p; ++x)
                        *row++ = pixels[(std::size_t(channel) * size + std::size_t(gy * p + y)) * size +
                                        std::size_t(gx * p + x)];
        }
    std::vector<float> x(std::size_t(tokens) * std::size_t(d));
    const ModelTensor &patchWeight = *weights_.find("patch_embed.proj.weight");
    // A convolution whose step equals its patch size is one matrix product over flattened patches,
    // so the four-axis weight is read as d rows of patchWidth. Output starts at the second row,
    // leaving the first for the class token.
    linear(patches.data(), grid * grid, patchWidth, patchWeight, *weights_.find("patch_embed.proj.bias"), d,
           x.data() + d);
    std::copy_n(weights_.find("cls_token")->values.begin(), d, x.begin());
    const std::vector<float> &position = weights_.find("pos_embed")->values;
    for (std::size_t index = 0; index < x.size(); ++index)
        x[index] += position[index];

    // Allocated once and overwritten by every layer. q, k, v and out hold a single head at a time.
    std::vector<float> normed(x.size()), qkv(std::size_t(tokens) * std::size_t(3 * d)), attended(x.size()),
        projected(x.size()), hidden(std::size_t(tokens) * std::size_t(shape_.mlpWidth)),
        scores(std::size_t(tokens) * std::size_t(tokens)), q(std::size_t(tokens) * headWidth),
        k(q.size()), v(q.size()), out(q.size());
    // Keeps the dot products from growing with the head's width; a width of 64 gives 0.125.
    const float scale = 1.0f / std::sqrt(float(headWidth));
    for (int layer = 0; layer < shape_.depth; ++layer) {
        const auto tensor = [&](const char *name) -> const ModelTensor & { return *weights_.find(block(layer, name)); };
        layerNorm(x.data(), tokens, d, tensor("norm1.weight"), tensor("norm1.bias"), normed.data());
        linear(normed.data(), tokens, d, tensor("attn.qkv.weight"), tensor("attn.qkv.bias"), 3 * d, qkv.data());
        for (int head = 0; head < heads; ++head) {
            for (int token = 0; token < tokens; ++token) {
                // A row holds d query columns, then d key and d value columns, each split among
                // the heads. With d 384 and heads 64 wide, head 2 reads from columns 128, 512 and
                // 896.
                const float *row = qkv.data() + std::size_t(token) * std::size_t(3 * d) + std::size_t(head * headWidth);
                std::copy_n(row, headWidth, q.data() + std::size_t(token) * headWidth);
                std::copy_n(row + d, headWidth, k.data() + std::size_t(token) * headWidth);
                std::copy_n(row + 2 * d, headWidth, v.data() + std::size_t(token) * headWidth);
            }
            // Row t, column o receives the scaled dot product of token t's query and token o's
            // key. The factor 0 for scores discards the previous head's.
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, tokens, tokens, headWidth, scale, q.data(),
                        headWidth, k.data(), headWidth, 0.0f, scores.data(), tokens);
            for (int token = 0; token < tokens; ++token) {
                float *row = scores.data() + std::size_t(token) * std::size_t(tokens);
                // Subtracting the largest score leaves the softmax unchanged but keeps every
                // exponent at or below 0, so exp cannot overflow and the sum is at least about 1.
                // Scores 2 and 1 become 1 and 0.368, then 0.731 and 0.269.
                const float largest = *std::max_element(row, row + tokens);
                double sum = 0;
                for (int other = 0; other < tokens; ++other)
                    sum += (row[other] = std::exp(row[other] - largest));
                for (int other = 0; other < tokens; ++other)
                    row[other] = float(row[other] / sum);
            }
            // Each token's output is the average of all tokens' values, weighted by its row of
            // scores.
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, tokens, headWidth, tokens, 1.0f, scores.data(),
                        tokens, v.data(), headWidth, 0.0f, out.data(), headWidth);
            // Heads go side by side. They fill all d columns only because the constructor insists
            // that the head count divides the width.
            for (int token = 0; token < tokens; ++token)
                std::copy_n(out.data() + std::size_t(token) * headWidth, headWidth,
                            attended.data() + std::size_t(token) * std::size_t(d) + std::size_t(head * headWidth));
        }
        linear(attended.data(), tokens, d, tensor("attn.proj.weight"), tensor("attn.proj.bias"), d, projected.data());
        for (std::size_t index = 0; index < x.size(); ++index)
            x[index] += projected[index];
        // Normalises the values with attention already added, so the two halves of a block cannot
        // be swapped.
        layerNorm(x.data(), tokens, d, tensor("norm2.weight"), tensor("norm2.bias"), normed.data());
        linear(normed.data(), tokens, d, tensor("mlp.fc1.weight"), tensor("mlp.fc1.bias"), shape_.mlpWidth,
               hidden.data());
        // The exact GELU, through erf and not the tanh approximation: 1 becomes about 0.841 and -1
        // about -0.159.
        for (float &value : hidden)
            value = float(0.5 * value * (1.0 + std::erf(value / std::sqrt(2.0))));
        linear(hidden.data(), tokens, shape_.mlpWidth, tensor("mlp.fc2.weight"), tensor("mlp.fc2.bias"), d,
               projected.data());
        for (std::size_t index = 0; index < x.size(); ++index)
            x[index] += projected[index];
    }
    // Only the class token reaches the head.
    std::vector<float> classToken(static_cast<std::size_t>(d));
    std::vector<float> result(static_cast<std::size_t>(shape_.outputs));
    // A row count of 1 limits this to the first token.
    layerNorm(x.data(), 1, d, *weights_.find("norm.weight"), *weights_.find("norm.bias"), classToken.data());
    // The head's numbers are returned as they are, with no softmax, so they need not lie between 0
    // and 1 or sum to 1.
    linear(classToken.data(), 1, d, *weights_.find("head.weight"), *weights_.find("head.bias"), shape_.outputs,
           result.data());
    return result;
}

} // namespace pondlark
