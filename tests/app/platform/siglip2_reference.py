#!/usr/bin/env python3
"""Reference forward passes of the two towers of the image-text model behind search by meaning,
written from the published architectures with NumPy in double precision, over tiny models with
random weights (fixed seed).

Writes into the given folder, for each element type T in f32 and f16:
  image-T.safetensors, text-T.safetensors  the weights under our tensor names
  image-T.out, text-T.out                  the outputs as little-endian float64
and once: image.in (pixels, float32, channels first) and text.in (64 token ids, int64), and the
same F32 weights in the published checkpoint's names (checkpoint.safetensors) with a small
tokenizer.json, for the converter."""
import json
import sys

import numpy as np

CHANNELS, IMAGE, PATCH = 3, 32, 8
WIDTH, HEADS, DEPTH, MLP = 32, 4, 2, 64
VOCABULARY, SEQUENCE, OUTPUTS = 50, 64, 768
EPSILON = 1e-6
rng = np.random.default_rng(59)


def random(*shape, scale=0.3):
    return rng.uniform(-scale, scale, size=shape)


def blocks(weights):
    for index in range(DEPTH):
        prefix = f"blocks.{index}."
        for norm in ("norm1", "norm2"):
            weights[prefix + norm + ".weight"] = 1 + random(WIDTH, scale=0.2)
            weights[prefix + norm + ".bias"] = random(WIDTH, scale=0.1)
        weights[prefix + "attn.qkv.weight"] = random(3 * WIDTH, WIDTH)
        weights[prefix + "attn.qkv.bias"] = random(3 * WIDTH)
        weights[prefix + "attn.proj.weight"] = random(WIDTH, WIDTH)
        weights[prefix + "attn.proj.bias"] = random(WIDTH)
        weights[prefix + "mlp.fc1.weight"] = random(MLP, WIDTH)
        weights[prefix + "mlp.fc1.bias"] = random(MLP)
        weights[prefix + "mlp.fc2.weight"] = random(WIDTH, MLP)
        weights[prefix + "mlp.fc2.bias"] = random(WIDTH)
    weights["norm.weight"] = 1 + random(WIDTH, scale=0.2)
    weights["norm.bias"] = random(WIDTH, scale=0.1)
    return weights


def image_weights():
    weights = {
        "patch_embed.proj.weight": random(WIDTH, CHANNELS, PATCH, PATCH, scale=0.05),
        "patch_embed.proj.bias": random(WIDTH),
        "pos_embed": random(1, (IMAGE // PATCH) ** 2, WIDTH),
        "attn_pool.latent": random(1, 1, WIDTH, scale=1.0),
        "attn_pool.q.weight": random(WIDTH, WIDTH),
        "attn_pool.q.bias": random(WIDTH),
        "attn_pool.kv.weight": random(2 * WIDTH, WIDTH),
        "attn_pool.kv.bias": random(2 * WIDTH),
        "attn_pool.proj.weight": random(WIDTH, WIDTH),
        "attn_pool.proj.bias": random(WIDTH),
        "attn_pool.norm.weight": 1 + random(WIDTH, scale=0.2),
        "attn_pool.norm.bias": random(WIDTH, scale=0.1),
        "attn_pool.mlp.fc1.weight": random(MLP, WIDTH),
        "attn_pool.mlp.fc1.bias": random(MLP),
        "attn_pool.mlp.fc2.weight": random(WIDTH, MLP),
        "attn_pool.mlp.fc2.bias": random(WIDTH),
    }
    return blocks(weights)


def text_weights():
    weights = {
        "token_embed.weight": random(VOCABULARY, WIDTH, scale=1.0),
        "pos_embed": random(1, SEQUENCE, WIDTH),
        "head.weight": random(OUTPUTS, WIDTH),
        "head.bias": random(OUTPUTS),
    }
    return blocks(weights)


def layer_norm(x, weights, name):
    mean = x.mean(axis=-1, keepdims=True)
    variance = ((x - mean) ** 2).mean(axis=-1, keepdims=True)
    return (x - mean) / np.sqrt(variance + EPSILON) * weights[name + ".weight"] + weights[name + ".bias"]


def linear(x, weights, name):
    return x @ weights[name + ".weight"].T + weights[name + ".bias"]


def gelu_tanh(x):
    return 0.5 * x * (1 + np.tanh(np.sqrt(2 / np.pi) * (x + 0.044715 * x ** 3)))


def attention(q, k, v):
    head = WIDTH // HEADS
    out = np.zeros((q.shape[0], WIDTH))
    for h in range(HEADS):
        columns = slice(h * head, (h + 1) * head)
        scores = q[:, columns] @ k[:, columns].T / np.sqrt(head)
        scores = np.exp(scores - scores.max(axis=-1, keepdims=True))
        scores /= scores.sum(axis=-1, keepdims=True)
        out[:, columns] = scores @ v[:, columns]
    return out


def encoder(x, weights):
    for index in range(DEPTH):
        prefix = f"blocks.{index}."
        qkv = linear(layer_norm(x, weights, prefix + "norm1"), weights, prefix + "attn.qkv")
        attended = attention(qkv[:, :WIDTH], qkv[:, WIDTH:2 * WIDTH], qkv[:, 2 * WIDTH:])
        x = x + linear(attended, weights, prefix + "attn.proj")
        hidden = gelu_tanh(linear(layer_norm(x, weights, prefix + "norm2"), weights, prefix + "mlp.fc1"))
        x = x + linear(hidden, weights, prefix + "mlp.fc2")
    return layer_norm(x, weights, "norm")


def image_forward(weights, pixels):
    grid = IMAGE // PATCH
    kernel = weights["patch_embed.proj.weight"].reshape(WIDTH, -1)
    patches = np.zeros((grid * grid, CHANNELS * PATCH * PATCH))
    for gy in range(grid):
        for gx in range(grid):
            patches[gy * grid + gx] = pixels[:, gy * PATCH:(gy + 1) * PATCH, gx * PATCH:(gx + 1) * PATCH].reshape(-1)
    x = patches @ kernel.T + weights["patch_embed.proj.bias"] + weights["pos_embed"][0]
    x = encoder(x, weights)
    # Multi-head attention pooling: a learned probe queries every position.
    query = linear(weights["attn_pool.latent"][0], weights, "attn_pool.q")
    keys_values = linear(x, weights, "attn_pool.kv")
    pooled = linear(attention(query, keys_values[:, :WIDTH], keys_values[:, WIDTH:]), weights, "attn_pool.proj")
    hidden = gelu_tanh(linear(layer_norm(pooled, weights, "attn_pool.norm"), weights, "attn_pool.mlp.fc1"))
    return (pooled + linear(hidden, weights, "attn_pool.mlp.fc2"))[0]


def text_forward(weights, ids):
    x = weights["token_embed.weight"][ids] + weights["pos_embed"][0]
    x = encoder(x, weights)
    return linear(x[-1], weights, "head")


def write_safetensors(path, weights, dtype):
    header, blobs, offset = {}, [], 0
    for name, values in weights.items():
        blob = values.astype("<f4" if dtype == "F32" else "<f2").tobytes()
        header[name] = {"dtype": dtype, "shape": list(values.shape), "data_offsets": [offset, offset + len(blob)]}
        blobs.append(blob)
        offset += len(blob)
    text = json.dumps(header).encode()
    with open(path, "wb") as out:
        out.write(len(text).to_bytes(8, "little") + text + b"".join(blobs))


def published_names(image, text):
    """Our tensors under the names of the published checkpoint."""
    checkpoint = {}
    for tower, weights in (("vision_model", image), ("text_model", text)):
        for index in range(DEPTH):
            ours, theirs = f"blocks.{index}.", f"{tower}.encoder.layers.{index}."
            for part in ("weight", "bias"):
                for norm in ("1", "2"):
                    checkpoint[f"{theirs}layer_norm{norm}.{part}"] = weights[f"{ours}norm{norm}.{part}"]
                qkv = weights[f"{ours}attn.qkv.{part}"]
                for position, projection in enumerate(("q", "k", "v")):
                    checkpoint[f"{theirs}self_attn.{projection}_proj.{part}"] = qkv[position * WIDTH:(position + 1) * WIDTH]
                checkpoint[f"{theirs}self_attn.out_proj.{part}"] = weights[f"{ours}attn.proj.{part}"]
                checkpoint[f"{theirs}mlp.fc1.{part}"] = weights[f"{ours}mlp.fc1.{part}"]
                checkpoint[f"{theirs}mlp.fc2.{part}"] = weights[f"{ours}mlp.fc2.{part}"]
    checkpoint["vision_model.embeddings.patch_embedding.weight"] = image["patch_embed.proj.weight"]
    checkpoint["vision_model.embeddings.patch_embedding.bias"] = image["patch_embed.proj.bias"]
    checkpoint["vision_model.embeddings.position_embedding.weight"] = image["pos_embed"][0]
    checkpoint["vision_model.head.probe"] = image["attn_pool.latent"]
    for part in ("weight", "bias"):
        checkpoint[f"vision_model.post_layernorm.{part}"] = image[f"norm.{part}"]
        checkpoint[f"vision_model.head.attention.in_proj_{part}"] = np.concatenate(
            [image[f"attn_pool.q.{part}"], image[f"attn_pool.kv.{part}"]])
        checkpoint[f"vision_model.head.attention.out_proj.{part}"] = image[f"attn_pool.proj.{part}"]
        checkpoint[f"vision_model.head.layernorm.{part}"] = image[f"attn_pool.norm.{part}"]
        checkpoint[f"vision_model.head.mlp.fc1.{part}"] = image[f"attn_pool.mlp.fc1.{part}"]
        checkpoint[f"vision_model.head.mlp.fc2.{part}"] = image[f"attn_pool.mlp.fc2.{part}"]
        checkpoint[f"text_model.final_layer_norm.{part}"] = text[f"norm.{part}"]
        checkpoint[f"text_model.head.{part}"] = text[f"head.{part}"]
    checkpoint["text_model.embeddings.token_embedding.weight"] = text["token_embed.weight"]
    checkpoint["text_model.embeddings.position_embedding.weight"] = text["pos_embed"][0]
    checkpoint["logit_scale"] = np.ones(1)
    return checkpoint


def write_tokenizer_json(path):
    # <pad> 0, <eos> 1, <unk> 3, bytes from 4; merges give "▁c", "at" and "▁cat".
    vocab = {"<pad>": 0, "<eos>": 1, "<bos>": 2, "<unk>": 3, "<0xC3>": 4, "<0xA9>": 5,
             "\u2581": 6, "c": 7, "a": 8, "t": 9, "\u2581c": 10, "at": 11, "\u2581cat": 12}
    model = {"type": "BPE", "unk_token": "<unk>", "byte_fallback": True, "ignore_merges": False, "vocab": vocab,
             "merges": ["\u2581 c", ["a", "t"], "\u2581c at", "x y"]}
    with open(path, "w", encoding="utf-8") as out:
        json.dump({"model": model, "added_tokens": [{"id": 13, "content": "<extra>"}]}, out)


def main(folder):
    image, text = image_weights(), text_weights()
    pixels = rng.uniform(-1, 1, size=(CHANNELS, IMAGE, IMAGE)).astype(np.float32)
    ids = rng.integers(0, VOCABULARY, size=SEQUENCE).astype(np.int64)
    pixels.astype("<f4").tofile(f"{folder}/image.in")
    ids.astype("<i8").tofile(f"{folder}/text.in")
    write_safetensors(f"{folder}/checkpoint.safetensors", published_names(image, text), "F32")
    write_tokenizer_json(f"{folder}/tokenizer.json")
    for suffix, dtype, stored in (("f32", "F32", np.float32), ("f16", "F16", np.float16)):
        # The reference computes with the values the file holds.
        rounded_image = {name: values.astype(stored).astype(np.float64) for name, values in image.items()}
        rounded_text = {name: values.astype(stored).astype(np.float64) for name, values in text.items()}
        write_safetensors(f"{folder}/image-{suffix}.safetensors", rounded_image, dtype)
        write_safetensors(f"{folder}/text-{suffix}.safetensors", rounded_text, dtype)
        image_forward(rounded_image, pixels.astype(np.float64)).astype("<f8").tofile(f"{folder}/image-{suffix}.out")
        text_forward(rounded_text, ids).astype("<f8").tofile(f"{folder}/text-{suffix}.out")


if __name__ == "__main__":
    main(sys.argv[1])
