#!/usr/bin/env python3
"""Reference forward pass of a vision transformer with a class token, written from the
architecture in plain Python (double precision), over a tiny model with random weights.

Writes into the given folder: model.safetensors (the weights, timm's tensor names, the head count
in the metadata), input.bin (the image as little-endian 32-bit floats, channels first) and
logit.txt (the head's output)."""
import json
import math
import random
import struct
import sys

CHANNELS, IMAGE, PATCH, WIDTH, HEADS, DEPTH, MLP, OUTPUTS = 3, 32, 8, 8, 2, 2, 16, 1
GRID = IMAGE // PATCH
TOKENS = GRID * GRID + 1
rng = random.Random(56)


def tensor(*shape, scale=0.3):
    count = 1
    for extent in shape:
        count *= extent
    return {"shape": list(shape), "values": [rng.uniform(-scale, scale) for _ in range(count)]}


weights = {
    "patch_embed.proj.weight": tensor(WIDTH, CHANNELS, PATCH, PATCH, scale=0.05),
    "patch_embed.proj.bias": tensor(WIDTH),
    "cls_token": tensor(1, 1, WIDTH),
    "pos_embed": tensor(1, TOKENS, WIDTH),
    "norm.weight": tensor(WIDTH, scale=1.0),
    "norm.bias": tensor(WIDTH),
    "head.weight": tensor(OUTPUTS, WIDTH),
    "head.bias": tensor(OUTPUTS),
}
for block in range(DEPTH):
    prefix = f"blocks.{block}."
    weights[prefix + "norm1.weight"] = tensor(WIDTH, scale=1.0)
    weights[prefix + "norm1.bias"] = tensor(WIDTH)
    weights[prefix + "attn.qkv.weight"] = tensor(3 * WIDTH, WIDTH)
    weights[prefix + "attn.qkv.bias"] = tensor(3 * WIDTH)
    weights[prefix + "attn.proj.weight"] = tensor(WIDTH, WIDTH)
    weights[prefix + "attn.proj.bias"] = tensor(WIDTH)
    weights[prefix + "norm2.weight"] = tensor(WIDTH, scale=1.0)
    weights[prefix + "norm2.bias"] = tensor(WIDTH)
    weights[prefix + "mlp.fc1.weight"] = tensor(MLP, WIDTH)
    weights[prefix + "mlp.fc1.bias"] = tensor(MLP)
    weights[prefix + "mlp.fc2.weight"] = tensor(WIDTH, MLP)
    weights[prefix + "mlp.fc2.bias"] = tensor(WIDTH)
# The reference computes with the values the file holds, rounded to single precision.
for entry in weights.values():
    entry["values"] = [struct.unpack("<f", struct.pack("<f", value))[0] for value in entry["values"]]
pixels = [struct.unpack("<f", struct.pack("<f", rng.uniform(-2, 2)))[0] for _ in range(CHANNELS * IMAGE * IMAGE)]


def values(name):
    return weights[name]["values"]


def linear(rows, weight, bias, out_width):
    w, b = values(weight), values(bias)
    in_width = len(rows[0])
    return [[b[o] + sum(row[i] * w[o * in_width + i] for i in range(in_width)) for o in range(out_width)] for row in rows]


def layer_norm(rows, scale, shift):
    g, b = values(scale), values(shift)
    result = []
    for row in rows:
        mean = sum(row) / len(row)
        variance = sum((x - mean) ** 2 for x in row) / len(row)
        inverse = 1 / math.sqrt(variance + 1e-6)
        result.append([(x - mean) * inverse * g[i] + b[i] for i, x in enumerate(row)])
    return result


patches = []
for gy in range(GRID):
    for gx in range(GRID):
        patches.append([pixels[(c * IMAGE + gy * PATCH + y) * IMAGE + gx * PATCH + x]
                        for c in range(CHANNELS) for y in range(PATCH) for x in range(PATCH)])
x = [values("cls_token")[:]] + linear(patches, "patch_embed.proj.weight", "patch_embed.proj.bias", WIDTH)
position = values("pos_embed")
x = [[value + position[t * WIDTH + i] for i, value in enumerate(row)] for t, row in enumerate(x)]
head_width = WIDTH // HEADS
for block in range(DEPTH):
    prefix = f"blocks.{block}."
    h = layer_norm(x, prefix + "norm1.weight", prefix + "norm1.bias")
    qkv = linear(h, prefix + "attn.qkv.weight", prefix + "attn.qkv.bias", 3 * WIDTH)
    attended = [[0.0] * WIDTH for _ in range(TOKENS)]
    for head in range(HEADS):
        lo = head * head_width
        q = [row[lo:lo + head_width] for row in qkv]
        k = [row[WIDTH + lo:WIDTH + lo + head_width] for row in qkv]
        v = [row[2 * WIDTH + lo:2 * WIDTH + lo + head_width] for row in qkv]
        for t in range(TOKENS):
            scores = [sum(a * b for a, b in zip(q[t], k[s])) / math.sqrt(head_width) for s in range(TOKENS)]
            largest = max(scores)
            exps = [math.exp(score - largest) for score in scores]
            total = sum(exps)
            for i in range(head_width):
                attended[t][lo + i] = sum(exps[s] / total * v[s][i] for s in range(TOKENS))
    projected = linear(attended, prefix + "attn.proj.weight", prefix + "attn.proj.bias", WIDTH)
    x = [[a + b for a, b in zip(r, p)] for r, p in zip(x, projected)]
    h = layer_norm(x, prefix + "norm2.weight", prefix + "norm2.bias")
    hidden = linear(h, prefix + "mlp.fc1.weight", prefix + "mlp.fc1.bias", MLP)
    hidden = [[0.5 * value * (1 + math.erf(value / math.sqrt(2))) for value in row] for row in hidden]
    projected = linear(hidden, prefix + "mlp.fc2.weight", prefix + "mlp.fc2.bias", WIDTH)
    x = [[a + b for a, b in zip(r, p)] for r, p in zip(x, projected)]
logit = linear(layer_norm(x[:1], "norm.weight", "norm.bias"), "head.weight", "head.bias", OUTPUTS)[0][0]

folder = sys.argv[1]
header, data, offset = {"__metadata__": {"num_heads": str(HEADS)}}, bytearray(), 0
for name, entry in weights.items():
    raw = struct.pack(f"<{len(entry['values'])}f", *entry["values"])
    header[name] = {"dtype": "F32", "shape": entry["shape"], "data_offsets": [offset, offset + len(raw)]}
    data += raw
    offset += len(raw)
encoded = json.dumps(header).encode()
with open(f"{folder}/model.safetensors", "wb") as out:
    out.write(struct.pack("<Q", len(encoded)) + encoded + bytes(data))
with open(f"{folder}/input.bin", "wb") as out:
    out.write(struct.pack(f"<{len(pixels)}f", *pixels))
with open(f"{folder}/logit.txt", "w") as out:
    out.write(repr(logit))
