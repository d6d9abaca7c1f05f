// The encoder's forward pass: the matrix products go to BLAS, the rest is plain loops.
#include "platform/TransformerEncoder.h"

#include "database/ParallelFor.h"

#include <cblas.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pondlark {

namespace {

std::atomic<bool> claimingWork{true};

float largestOf(const float *values, int count)
{
#if defined(__x86_64__)
    if (count >= 4) {
        __m128 largest = _mm_loadu_ps(values);
        int index = 4;
        for (; index + 4 <= count; index += 4)
            largest = _mm_max_ps(largest, _mm_loadu_ps(values + index));
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, largest);
        float result = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
        for (; index < count; ++index)
            result = std::max(result, values[index]);
        return result;
    }
#endif
    return *std::max_element(values, values + count);
}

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

} // namespace

void TransformerEncoder::setClaimsWork(bool claims)
{
    claimingWork.store(claims, std::memory_order_relaxed);
}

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

// The workers of one forward pass: each takes its share of every step, then waits for the
// others at the barrier, since the next step reads what all of them wrote.
// With a block width, every product is made of the same calls on blocks of that many output
// columns whatever the team's size, so any number of workers gives the same vector to the bit.
struct TransformerEncoder::Team {
    // One step of a split text: its units (rows, heads or blocks of columns) go to whichever
    // worker asks first, and the step is over once all are done, not once every worker has
    // come by. A worker the system holds back thus delays no one: the others do its units, and
    // when it runs again it finds the steps it missed over and catches up.
    struct alignas(64) Step {
        std::atomic<int> next{0};
        std::atomic<int> done{0};
    };

    unsigned index = 0;
    unsigned size = 1;
    std::barrier<> *sync = nullptr;
    int block = 0;
    Step *steps = nullptr;
    mutable int reached = 0;

    // This worker's contiguous share of count items.
    std::pair<int, int> share(int count) const
    {
        const int step = (count + int(size) - 1) / int(size);
        const int first = std::min(count, int(index) * step);
        return {first, std::min(count, first + step)};
    }
    // Its share of count output columns, in whole blocks.
    std::pair<int, int> columns(int count) const
    {
        if (block == 0)
            return share(count);
        const auto [first, end] = share((count + block - 1) / block);
        return {std::min(count, first * block), std::min(count, end * block)};
    }
    void wait() const
    {
        if (sync)
            sync->arrive_and_wait();
    }
    // Runs the units of the next step that no other worker has claimed, then waits until every
    // unit of the step is done, since the next step reads what all of them wrote.
    template <typename Unit>
    void step(int units, const Unit &unit) const
    {
        Step &current = steps[reached++];
        for (int claimed; (claimed = current.next.fetch_add(1, std::memory_order_relaxed)) < units;) {
            unit(claimed);
            if (current.done.fetch_add(1, std::memory_order_acq_rel) + 1 == units)
                current.done.notify_all();
        }
        for (int seen; (seen = current.done.load(std::memory_order_acquire)) < units;)
            current.done.wait(seen, std::memory_order_acquire);
    }
};

// Everything one forward pass writes, allocated before the workers start.
struct TransformerEncoder::Scratch {
    std::vector<float> x, normed, qkv, attended, hidden, query, keyValue, pooled, residual, result;
    std::vector<std::vector<float>> scores;
};

namespace {

// out[:, first:end] (rows x outputs, row stride outputs) = in * weight[first:end]^T + bias, in one
// call or one a block of columns: a share of output columns is a contiguous share of the
// weight's rows.
void applyColumns(const float *weight, const float *bias, int inputs, int outputs, const float *in, int rows,
                  float *out, int first, int end, int block = 0)
{
    if (end <= first || rows < 1)
        return;
    for (int row = 0; row < rows; ++row)
        std::copy(bias + first, bias + end, out + std::size_t(row) * std::size_t(outputs) + first);
    const int step = block > 0 ? block : end - first;
    for (int begin = first; begin < end; begin += step)
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, std::min(step, end - begin), inputs, 1.0f, in,
                    inputs, weight + std::size_t(begin) * std::size_t(inputs), inputs, 1.0f, out + begin, outputs);
}

void addColumns(float *x, const float *y, int rows, int width, int first, int end)
{
    for (int row = 0; row < rows; ++row)
        for (int column = first; column < end; ++column)
            x[std::size_t(row) * std::size_t(width) + std::size_t(column)] +=
                y[std::size_t(row) * std::size_t(width) + std::size_t(column)];
}

} // namespace

void TransformerEncoder::layerNorm(const Norm &norm, const float *in, int firstRow, int endRow, float *out) const
{
    const int width = config_.width;
    for (int row = firstRow; row < endRow; ++row) {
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

void TransformerEncoder::activate(float *values, int rows, int stride, int firstColumn, int endColumn) const
{
    // The tanh form as x * sigmoid(2u), the same function for a third of the cost of tanh; a
    // large negative u makes the exponential infinite and the value -0.
    // Single precision throughout: the double erf cost several times the float one, for
    // differences far below what the weights carry.
    const float twiceRoot = float(2.0 * std::sqrt(2.0 / std::numbers::pi));
    const float inverseRoot2 = float(1.0 / std::numbers::sqrt2);
    const auto erfGELU = [inverseRoot2](float x) { return 0.5f * x * (1.0f + std::erf(x * inverseRoot2)); };
    const auto tanhGELU = [twiceRoot](float x) {
        return x / (1.0f + std::exp(-twiceRoot * (x + 0.044715f * x * x * x)));
    };
    const bool erfForm = config_.activation == Activation::erfGELU;
    const int count = endColumn - firstColumn;
    for (int row = 0; row < rows; ++row) {
        float *line = values + std::size_t(row) * std::size_t(stride) + firstColumn;
        if (erfForm)
            std::transform(line, line + count, line, erfGELU);
        else
            std::transform(line, line + count, line, tanhGELU);
    }
}

void TransformerEncoder::attend(const float *queries, int queryCount, const float *keys, const float *values,
                                int keyCount, int stride, float *out, int outStride, int firstHead, int endHead,
                                float *scores) const
{
    // Each head reads its columns of the rows in place (the leading dimensions skip the others).
    const int headWidth = config_.width / config_.heads;
    const float scale = 1.0f / std::sqrt(float(headWidth));
    for (int head = firstHead; head < endHead; ++head) {
        const int column = head * headWidth;
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, queryCount, keyCount, headWidth, scale, queries + column,
                    stride, keys + column, stride, 0.0f, scores, keyCount);
        for (int query = 0; query < queryCount; ++query) {
            float *row = scores + std::size_t(query) * std::size_t(keyCount);
            const float largest = largestOf(row, keyCount);
            std::transform(row, row + keyCount, row, [largest](float x) { return std::exp(x - largest); });
            // Four running sums, so the additions do not wait on one another.
            double sums[4] = {0, 0, 0, 0};
            int key = 0;
            for (; key + 4 <= keyCount; key += 4)
                for (int lane = 0; lane < 4; ++lane)
                    sums[lane] += row[key + lane];
            for (; key < keyCount; ++key)
                sums[0] += row[key];
            const double sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
            // One division a row; a multiplication a score.
            const float inverse = float(1.0 / sum);
            for (int key = 0; key < keyCount; ++key)
                row[key] *= inverse;
        }
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, queryCount, headWidth, keyCount, 1.0f, scores,
                    keyCount, values + column, stride, 0.0f, out + column, outStride);
    }
}

void TransformerEncoder::encodeShare(const Team &team, Scratch &s) const
{
    const int tokens = config_.tokens(), d = config_.width, m = config_.mlpWidth;
    const int headWidth = d / config_.heads;
    const auto [firstRow, endRow] = team.share(tokens);
    const auto [firstHead, endHead] = team.share(config_.heads);
    const auto [firstColumn, endColumn] = team.columns(d);
    const auto [firstHidden, endHidden] = team.columns(m);
    float *scores = s.scores[team.index].data();
    const auto apply = [&](const Linear &layer, const float *in, int rows, float *out, std::pair<int, int> columns) {
        applyColumns(layer.weight, layer.bias, layer.inputs, layer.outputs, in, rows, out, columns.first,
                     columns.second, team.block);
    };
    if (team.steps) {
        // Rows in fours for the norms, one head at a time for the attention, and the products'
        // blocks of columns: the same calls as the shares below, only taken as they come.
        constexpr int normRows = 4;
        const int rowUnits = (tokens + normRows - 1) / normRows, widthBlocks = (d + team.block - 1) / team.block,
                  hiddenBlocks = (m + team.block - 1) / team.block;
        const auto blockColumns = [&](int unit, int count) {
            return std::pair{unit * team.block, std::min(count, (unit + 1) * team.block)};
        };
        for (const Block &layer : blocks_) {
            team.step(rowUnits, [&](int unit) {
                layerNorm(layer.norm1, s.x.data(), unit * normRows, std::min(tokens, (unit + 1) * normRows),
                          s.normed.data());
            });
            team.step(config_.heads, [&](int head) {
                float *scores = s.scores[team.index].data();
                for (int part = 0; part < 3; ++part)
                    applyColumns(layer.qkv.weight, layer.qkv.bias, d, 3 * d, s.normed.data(), tokens, s.qkv.data(),
                                 part * d + head * headWidth, part * d + (head + 1) * headWidth);
                attend(s.qkv.data(), tokens, s.qkv.data() + d, s.qkv.data() + 2 * d, tokens, 3 * d,
                       s.attended.data(), d, head, head + 1, scores);
            });
            team.step(widthBlocks, [&](int unit) {
                const auto columns = blockColumns(unit, d);
                apply(layer.proj, s.attended.data(), tokens, s.hidden.data(), columns);
                addColumns(s.x.data(), s.hidden.data(), tokens, d, columns.first, columns.second);
            });
            team.step(rowUnits, [&](int unit) {
                layerNorm(layer.norm2, s.x.data(), unit * normRows, std::min(tokens, (unit + 1) * normRows),
                          s.normed.data());
            });
            team.step(hiddenBlocks, [&](int unit) {
                const auto columns = blockColumns(unit, m);
                apply(layer.fc1, s.normed.data(), tokens, s.hidden.data(), columns);
                activate(s.hidden.data(), tokens, m, columns.first, columns.second);
            });
            team.step(widthBlocks, [&](int unit) {
                const auto columns = blockColumns(unit, d);
                apply(layer.fc2, s.hidden.data(), tokens, s.attended.data(), columns);
                addColumns(s.x.data(), s.attended.data(), tokens, d, columns.first, columns.second);
            });
        }
    }
    for (const Block &layer : team.steps ? std::span<const Block>() : std::span<const Block>(blocks_)) {
        layerNorm(layer.norm1, s.x.data(), firstRow, endRow, s.normed.data());
        team.wait();
        // The query, key and value columns of this worker's heads, then their attention.
        if (team.block == 0) {
            apply(layer.qkv, s.normed.data(), tokens, s.qkv.data(), {0, 3 * d});
        } else {
            for (int head = firstHead; head < endHead; ++head)
                for (int part = 0; part < 3; ++part)
                    applyColumns(layer.qkv.weight, layer.qkv.bias, d, 3 * d, s.normed.data(), tokens, s.qkv.data(),
                                 part * d + head * headWidth, part * d + (head + 1) * headWidth);
        }
        attend(s.qkv.data(), tokens, s.qkv.data() + d, s.qkv.data() + 2 * d, tokens, 3 * d, s.attended.data(), d,
               firstHead, endHead, scores);
        team.wait();
        // The projection and the residual, column by column, so no other worker's columns are read.
        apply(layer.proj, s.attended.data(), tokens, s.hidden.data(), {firstColumn, endColumn});
        addColumns(s.x.data(), s.hidden.data(), tokens, d, firstColumn, endColumn);
        team.wait();
        layerNorm(layer.norm2, s.x.data(), firstRow, endRow, s.normed.data());
        team.wait();
        apply(layer.fc1, s.normed.data(), tokens, s.hidden.data(), {firstHidden, endHidden});
        activate(s.hidden.data(), tokens, m, firstHidden, endHidden);
        team.wait();
        apply(layer.fc2, s.hidden.data(), tokens, s.attended.data(), {firstColumn, endColumn});
        addColumns(s.x.data(), s.attended.data(), tokens, d, firstColumn, endColumn);
        team.wait();
    }

    if (config_.pooling != Pooling::attentionProbe) {
        // Only one position reaches the head, so only it is normalised.
        const int position = config_.pooling == Pooling::classToken ? 0 : tokens - 1;
        if (team.index == 0)
            layerNorm(final_, s.x.data() + std::size_t(position) * std::size_t(d), 0, 1, s.pooled.data());
        team.wait();
        apply(head_, s.pooled.data(), 1, s.result.data(), team.columns(config_.outputs));
        return;
    }
    layerNorm(final_, s.x.data(), firstRow, endRow, s.normed.data());
    team.wait();
    apply(probeQuery_, probe_, 1, s.query.data(), {firstColumn, endColumn});
    apply(probeKeyValue_, s.normed.data(), tokens, s.keyValue.data(), team.columns(2 * d));
    team.wait();
    // The query row is read with the key rows' stride, which one row never steps over.
    attend(s.query.data(), 1, s.keyValue.data(), s.keyValue.data() + d, tokens, 2 * d, s.pooled.data(), d, firstHead,
           endHead, scores);
    team.wait();
    apply(probeProj_, s.pooled.data(), 1, s.residual.data(), {firstColumn, endColumn});
    team.wait();
    if (team.index == 0)
        layerNorm(probeNorm_, s.residual.data(), 0, 1, s.pooled.data());
    team.wait();
    apply(probeFc1_, s.pooled.data(), 1, s.hidden.data(), {firstHidden, endHidden});
    activate(s.hidden.data(), 1, m, firstHidden, endHidden);
    team.wait();
    apply(probeFc2_, s.hidden.data(), 1, s.result.data(), {firstColumn, endColumn});
    addColumns(s.result.data(), s.residual.data(), 1, d, firstColumn, endColumn);
}

std::vector<float> TransformerEncoder::encode(std::vector<float> x, unsigned workers, int block) const
{
    const int tokens = config_.tokens(), d = config_.width;
    const std::size_t size = std::size_t(tokens) * std::size_t(d);
    for (std::size_t index = 0; index < size; ++index)
        x[index] += positions_[index];
    // No more workers than heads: every step but attention splits finer than that.
    workers = std::clamp(workers, 1U, unsigned(config_.heads));
    Scratch scratch;
    scratch.x = std::move(x);
    scratch.normed.resize(size);
    scratch.qkv.resize(size * 3);
    scratch.attended.resize(size);
    // The attention's projection lands here too, so an MLP narrower than the width still fits.
    scratch.hidden.resize(std::size_t(tokens) * std::size_t(std::max(config_.mlpWidth, d)));
    scratch.query.resize(std::size_t(2 * d));
    scratch.keyValue.resize(size * 2);
    scratch.pooled.resize(std::size_t(d));
    scratch.residual.resize(std::size_t(d));
    scratch.result.resize(outputCount());
    scratch.scores.assign(workers, std::vector<float>(std::size_t(tokens) * std::size_t(tokens)));
    if (workers == 1) {
        encodeShare(Team{0, 1, nullptr, block}, scratch);
    } else {
        // One job per worker for the whole pass, so the threads start once, not at every step.
        std::barrier<> sync(static_cast<std::ptrdiff_t>(workers));
        // The blocks' steps, when the products come in blocks of columns.
        std::unique_ptr<Team::Step[]> steps;
        if (block > 0 && claimingWork.load(std::memory_order_relaxed))
            steps = std::make_unique<Team::Step[]>(std::size_t(6 * config_.depth));
        parallelFor(workers, workers, [&](std::size_t index) {
            encodeShare(Team{unsigned(index), workers, &sync, block, steps.get()}, scratch);
        });
    }
    return std::move(scratch.result);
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
    applyColumns(patch_.weight, patch_.bias, patch_.inputs, patch_.outputs, patches.data(), grid * grid,
                 x.data() + std::size_t(first) * std::size_t(d), 0, d);
    if (classToken_)
        std::copy_n(classToken_, d, x.begin());
    return encode(std::move(x), 1, 0);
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
    // Blocks of 64 columns: a text gives the same vector on any number of workers.
    return encode(std::move(x), workers, 64);
}

} // namespace pondlark
