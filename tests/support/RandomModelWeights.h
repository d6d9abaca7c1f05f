// A safetensors file of random half-precision weights for a transformer tower of any shape, so
// tests and benchmarks run the real network without a converted checkpoint. Extra named scalars
// (a model's logit scale and bias) are written beside the tower's tensors.
#pragma once

#include "platform/TransformerEncoder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QtCore/qfloat16.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace pondlark::testing {

// Lists the tower's tensors by name and shape, gives each a byte range in a JSON header, then
// writes the header's length, the header and the data in that same order. The config's input and
// pooling choose which tensors are listed. The same config and seed give the same weights. Returns
// the path, or a null string when the file cannot be opened.
inline QString writeRandomModelWeights(const QString &path, const TransformerEncoder::Config &config,
                                       const std::vector<std::pair<QString, float>> &scalars = {},
                                       std::uint32_t seed = 2463534242u)
{
    QJsonObject header;
    std::vector<std::pair<QString, std::vector<qint64>>> tensors;
    const qint64 d = config.width, m = config.mlpWidth;
    const auto add = [&](const QString &name, std::vector<qint64> shape) {
        tensors.emplace_back(name, std::move(shape));
    };
    const auto linear = [&](const QString &name, qint64 outputs, qint64 inputs) {
        add(name + ".weight", {outputs, inputs});
        add(name + ".bias", {outputs});
    };
    const auto norm = [&](const QString &name) {
        add(name + ".weight", {d});
        add(name + ".bias", {d});
    };
    if (config.input == TransformerEncoder::Input::imagePatches) {
        add("patch_embed.proj.weight", {d, config.channels, config.patchSize, config.patchSize});
        add("patch_embed.proj.bias", {d});
    } else {
        add(TransformerEncoder::tokenTableName, {config.vocabulary, d});
    }
    add("pos_embed", {1, config.tokens(), d});
    for (int index = 0; index < config.depth; ++index) {
        const QString prefix = QStringLiteral("blocks.%1.").arg(index);
        norm(prefix + "norm1");
        norm(prefix + "norm2");
        // One matrix yields query, key and value together, hence three times the width; the
        // probe's kv below holds two.
        linear(prefix + "attn.qkv", 3 * d, d);
        linear(prefix + "attn.proj", d, d);
        linear(prefix + "mlp.fc1", m, d);
        linear(prefix + "mlp.fc2", d, m);
    }
    norm("norm");
    if (config.pooling == TransformerEncoder::Pooling::attentionProbe) {
        add("attn_pool.latent", {1, 1, d});
        linear("attn_pool.q", d, d);
        linear("attn_pool.kv", 2 * d, d);
        linear("attn_pool.proj", d, d);
        norm("attn_pool.norm");
        linear("attn_pool.mlp.fc1", m, d);
        linear("attn_pool.mlp.fc2", d, m);
    } else {
        linear("head", config.outputs, d);
    }
    qint64 offset = 0;
    const auto describe = [&](const QString &name, const std::vector<qint64> &shape) {
        qint64 count = 1;
        QJsonArray dimensions;
        for (const qint64 extent : shape) {
            count *= extent;
            dimensions.append(double(extent));
        }
        header.insert(name,
                      QJsonObject{{"dtype", "F16"},
                                  {"shape", dimensions},
                                  {"data_offsets", QJsonArray{double(offset), double(offset + 2 * count)}}});
        // Two bytes per half: with width 8, 3 channels and patches of 4, the first weight has 8 ×
        // 3 × 4 × 4 = 384 values and takes bytes 0 to 768; its bias follows at 768 to 784.
        offset += 2 * count;
    };
    for (const auto &[name, shape] : tensors)
        describe(name, shape);
    // Taken before the scalars are described, so the random data ends where their own values
    // begin.
    const qint64 randomBytes = offset;
    for (const auto &scalar : scalars)
        describe(scalar.first, {1});
    const QByteArray json = QJsonDocument(header).toJson(QJsonDocument::Compact);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const quint64 size = quint64(json.size());
    file.write(reinterpret_cast<const char *>(&size), 8);
    file.write(json);
    // Halves of magnitude below 0.03 with random signs and mantissas, so nothing overflows.
    std::vector<std::uint16_t> chunk(1 << 20);
    // Xorshift never leaves zero, so the seed must not be 0 or every weight comes out the same.
    std::uint32_t state = seed;
    // The last chunk is cut to what remains: 5,000,000 bytes go out as two writes of 2,097,152 and
    // one of 805,696.
    for (qint64 written = 0; written < randomBytes; written += qint64(chunk.size()) * 2) {
        for (std::uint16_t &half : chunk) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The exponent field is 8 or 9, picked by bit 26 of the state, so magnitudes run from
            // 2^-7 to just under 2^-5 and none is zero, infinite or NaN.
            half = std::uint16_t((state & 0x83FF) | 0x2000 | ((state >> 16) & 0x0400));
        }
        file.write(reinterpret_cast<const char *>(chunk.data()),
                   std::min<qint64>(qint64(chunk.size()) * 2, randomBytes - written));
    }
    // Must keep the order in which the scalars were described, since their offsets are already in
    // the header.
    for (const auto &scalar : scalars) {
        const qfloat16 half(scalar.second);
        std::uint16_t bits = 0;
        std::memcpy(&bits, &half, sizeof bits);
        file.write(reinterpret_cast<const char *>(&bits), 2);
    }
    return path;
}

} // namespace pondlark::testing
