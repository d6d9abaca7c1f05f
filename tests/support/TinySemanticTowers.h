// The two towers of search by meaning at a few layers' size with random weights, made through the
// real encoders: the image tower is as wide as the index's vectors (768), the text tower narrow
// with a head to 768, and a tokenizer of single letters so that different words give different
// prompts. The text tower's file carries the logit scale and bias the label classifier reads.
#pragma once

#include "search/SemanticImageIndexer.h"
#include "search/SigLIP2Encoders.h"
#include "search/SigLIP2TextTokenizer.h"
#include "support/GeneratedPictures.h"
#include "support/RandomModelWeights.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>

namespace pondlark::testing {

struct TinySemanticTowers {
    QTemporaryDir folder;
    std::shared_ptr<const SigLIP2ImageEncoder> image;
    std::shared_ptr<const SigLIP2TextEncoder> text;

    static TransformerEncoder::Config imageConfig()
    {
        TransformerEncoder::Config config = SigLIP2ImageEncoder::modelConfig();
        config.depth = 1;
        config.mlpWidth = 32;
        config.imageSize = 32;
        return config;
    }
    static TransformerEncoder::Config textConfig()
    {
        TransformerEncoder::Config config = SigLIP2TextEncoder::modelConfig();
        config.width = 32;
        config.depth = 1;
        config.heads = 4;
        config.mlpWidth = 32;
        config.vocabulary = 40;
        return config;
    }

    // Tokens: end 0, padding 1, unknown 2, then "a" to "z".
    static QByteArray tokenizerFile()
    {
        QByteArray bytes("STOK");
        const auto u32 = [&](std::uint32_t value) {
            for (int shift = 0; shift < 32; shift += 8)
                bytes += char((value >> shift) & 0xFF);
        };
        u32(1);
        u32(0);
        u32(0);
        u32(1);
        u32(2);
        u32(3 + 26);
        for (const char *special : {"</s>", "<pad>", "<unk>"}) {
            bytes += char(std::strlen(special));
            bytes += char(0);
            bytes += special;
        }
        for (char letter = 'a'; letter <= 'z'; ++letter) {
            bytes += char(1);
            bytes += char(0);
            bytes += letter;
        }
        u32(0);
        return bytes;
    }

    // logitScale is the stored logarithm; no calibration writes a text tower without the pair.
    static std::unique_ptr<TinySemanticTowers> make(std::optional<std::pair<float, float>> calibration = {
                                                        {0.0f, 0.0f}})
    {
        auto towers = std::make_unique<TinySemanticTowers>();
        const QString imagePath =
            writeRandomModelWeights(towers->folder.filePath("image.safetensors"), imageConfig());
        std::vector<std::pair<QString, float>> scalars;
        if (calibration)
            scalars = {{"logit_scale", calibration->first}, {"logit_bias", calibration->second}};
        const QString textPath = writeRandomModelWeights(towers->folder.filePath("text.safetensors"),
                                                         textConfig(), scalars, 88172645u);
        towers->image = std::make_shared<const SigLIP2ImageEncoder>(
            std::make_shared<const TransformerEncoder>(ModelWeights::fromFile(imagePath), imageConfig()));
        towers->text = std::make_shared<const SigLIP2TextEncoder>(
            std::make_shared<const TransformerEncoder>(
                ModelWeights::fromFile(textPath, {TransformerEncoder::tokenTableName}), textConfig()),
            std::make_shared<const SigLIP2TextTokenizer>(SigLIP2TextTokenizer::parse(tokenizerFile())), 1);
        return towers;
    }

    // The image tower as a pass's encoder, counting its calls when given a counter.
    SemanticImageIndexer::Encode encode(std::shared_ptr<std::atomic<int>> calls = {}) const
    {
        return [encoder = image, calls](const SemanticImageIndexer::EmbeddingInput &input) {
            if (calls)
                ++*calls;
            return encoder->embed(input.url, input.data);
        };
    }
};

} // namespace pondlark::testing
