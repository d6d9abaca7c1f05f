// A vision transformer with a class token run by our own inference over BLAS: patch embedding,
// position embedding, pre-norm blocks of multi-head self-attention and a GELU MLP, a final norm
// and a linear head on the class token. Every dimension comes from the weights' shapes (the head
// count from their metadata), checked once when the network is made.
#pragma once

#include "platform/ModelRuntime.h"

#include <cstdint>
#include <vector>

namespace pondlark {

class VisionTransformer {
public:
    struct Shape {
        int channels = 0;
        int imageSize = 0;
        int patchSize = 0;
        int width = 0;
        int depth = 0;
        int heads = 0;
        int mlpWidth = 0;
        int outputs = 0;
        int tokens() const { return (imageSize / patchSize) * (imageSize / patchSize) + 1; }
    };

    // Tensor names as timm writes them: "patch_embed.proj.weight", "cls_token", "pos_embed",
    // "blocks.<n>.norm1.weight", ..., "norm.weight", "head.weight". Throws ModelRuntimeError when
    // a tensor is missing or shaped against the others.
    explicit VisionTransformer(ModelWeights weights);

    const Shape &shape() const { return shape_; }
    // One image, channels first (channels x imageSize x imageSize); the head's outputs.
    std::vector<float> run(const std::vector<float> &pixels) const;

private:
    ModelWeights weights_;
    Shape shape_;
};

} // namespace pondlark
