// The one transformer encoder of our own inference, serving the image and text towers of search
// by meaning and the provenance classifier: an input embedding (patches through a GEMM over
// im2col, or rows of a token table), learned positions with or without a class token, pre-norm
// blocks of multi-head self-attention and a GELU MLP, a final norm and a pooling head. Every
// dimension is a parameter, checked against the weights' shapes once when the network is made.
//
// Tensor names (our converter writes them; classifier files use the same):
//   images: "patch_embed.proj.weight" [width, channels, patch, patch], "patch_embed.proj.bias",
//           "cls_token" [1, 1, width] with a class token, "pos_embed" [1, tokens, width];
//   texts:  "token_embed.weight" [vocabulary, width] (kept as stored, widened a row at a time),
//           "pos_embed" [1, tokens, width];
//   blocks: "blocks.<n>.norm1.weight"/".bias", "blocks.<n>.attn.qkv.weight" [3 width, width],
//           ".attn.qkv.bias", ".attn.proj.weight"/".bias", ".norm2.*", ".mlp.fc1.*", ".mlp.fc2.*";
//   end:    "norm.weight"/".bias"; "head.weight" [outputs, width] and "head.bias" for the class
//           token and the last position; for attention pooling "attn_pool.latent" [1, 1, width],
//           "attn_pool.q.*" [width, width], "attn_pool.kv.*" [2 width, width],
//           "attn_pool.proj.*", "attn_pool.norm.*", "attn_pool.mlp.fc1.*", "attn_pool.mlp.fc2.*".
#pragma once

#include "platform/ModelRuntime.h"

#include <cstdint>
#include <span>
#include <vector>

namespace pondlark {

class TransformerEncoder {
public:
    enum class Input { imagePatches, textTokens };
    // What reaches the output: the class token through a linear head, a learned probe attending
    // over every position (the output is then width values), or the last position through a
    // linear head.
    enum class Pooling { classToken, attentionProbe, lastPosition };
    enum class Activation { erfGELU, tanhGELU };

    struct Config {
        Input input = Input::imagePatches;
        Pooling pooling = Pooling::classToken;
        Activation activation = Activation::erfGELU;
        int width = 0;
        int depth = 0;
        int heads = 0;
        int mlpWidth = 0;
        int outputs = 0;
        int channels = 0;
        int imageSize = 0;
        int patchSize = 0;
        int vocabulary = 0;
        int sequenceLength = 0;
        float layerNormEpsilon = 1e-6f;

        int positions() const;
        int tokens() const { return positions() + (pooling == Pooling::classToken ? 1 : 0); }
        friend bool operator==(const Config &, const Config &) = default;
    };

    static constexpr const char *tokenTableName = "token_embed.weight";

    // The workers of a split text claim each step's units (rows, heads, blocks of columns) as
    // they come and wait for the step's last unit, instead of doing fixed shares and meeting at
    // a barrier (on by default), so a worker the system holds back delays no one. A switch for
    // the benchmarks; every unit is the same calls whoever runs it, so no value changes.
    static void setClaimsWork(bool claims);

    // An image tower whose dimensions the weights give (a class token and a linear head, the
    // head count from the metadata's "num_heads"); throws ModelRuntimeError when they give none.
    static Config imageConfigFromWeights(const ModelWeights &weights, Activation activation);

    // Throws ModelRuntimeError when a tensor is missing or shaped against the configuration, or
    // when BLAS fails its self-check.
    TransformerEncoder(ModelWeights weights, Config config);

    const Config &config() const { return config_; }
    // The file's tensors, the ones beside the network's own included.
    const ModelWeights &weights() const { return weights_; }
    std::size_t outputCount() const;

    // One image, channels first (channels x imageSize x imageSize). Safe to call concurrently:
    // the weights are only read and the scratch belongs to the call.
    std::vector<float> runImage(std::span<const float> pixels) const;
    // sequenceLength token ids; every step is split over `workers` (the products by blocks of
    // output columns, attention by heads, norms by rows), each step done before the next.
    std::vector<float> runText(std::span<const std::int64_t> ids, unsigned workers = 1) const;

private:
    struct Linear {
        const float *weight = nullptr;
        const float *bias = nullptr;
        int inputs = 0;
        int outputs = 0;
    };
    struct Norm {
        const float *scale = nullptr;
        const float *shift = nullptr;
    };
    struct Block {
        Norm norm1, norm2;
        Linear qkv, proj, fc1, fc2;
    };

    struct Team;
    struct Scratch;

    Linear linear(const std::string &name, int inputs, int outputs) const;
    Norm norm(const std::string &name) const;
    std::vector<float> encode(std::vector<float> x, unsigned workers, int block) const;
    void encodeShare(const Team &team, Scratch &scratch) const;
    void layerNorm(const Norm &norm, const float *in, int firstRow, int endRow, float *out) const;
    void activate(float *values, int rows, int stride, int firstColumn, int endColumn) const;
    void attend(const float *queries, int queryCount, const float *keys, const float *values, int keyCount,
                int stride, float *out, int outStride, int firstHead, int endHead, float *scores) const;

    ModelWeights weights_;
    Config config_;
    std::vector<Block> blocks_;
    Linear patch_, head_, probeQuery_, probeKeyValue_, probeProj_, probeFc1_, probeFc2_;
    Norm final_, probeNorm_;
    const float *classToken_ = nullptr;
    const float *positions_ = nullptr;
    const float *probe_ = nullptr;
    const ModelTensor *tokenTable_ = nullptr;
};

} // namespace pondlark
