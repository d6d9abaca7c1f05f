/*
 * Keeps prompt vectors, with the logit scale and bias that belong to them, in one binary file per
 * key below the caches folder. write serialises an entry and replaces the file as a whole; read
 * finds the same path from the key and lets parse accept the bytes only if they match the count
 * and dimensions the caller expects. A missing, mismatched or damaged file gives none and a failed
 * write is silent, so callers must be able to do without the cache.
 */
#include "search/VisionTagPromptCache.h"

#include "platform/SHA256.h"
#include "platform/StandardLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace pondlark::VisionTagPromptCache {

namespace {

constexpr char magic[] = "PLKVTP01";
constexpr qsizetype magicBytes = 8;
// The magic's terminating zero is not stored, so the header is 8 + 16 = 24 bytes.
constexpr qsizetype headerBytes = magicBytes + 4 * 4;

void appendWord(QByteArray &bytes, std::uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes += char((word >> shift) & 0xFF);
}

// Does not check the length: offset + 4 must lie within the bytes.
std::uint32_t wordAt(QByteArrayView bytes, qsizetype offset)
{
    std::uint32_t word = 0;
    for (int index = 0; index < 4; ++index)
        word |= std::uint32_t(std::uint8_t(bytes[offset + index])) << (8 * index);
    return word;
}

} // namespace

QByteArray serialize(const Entry &entry)
{
    // The first vector sets the row length. Shorter ones are filled with zeros and longer ones
    // cut, so the size always agrees with the header.
    const std::size_t dims = entry.promptVectors.empty() ? 0 : entry.promptVectors.front().size();
    QByteArray bytes(magic, magicBytes);
    appendWord(bytes, std::uint32_t(entry.promptVectors.size()));
    appendWord(bytes, std::uint32_t(dims));
    appendWord(bytes, std::bit_cast<std::uint32_t>(entry.logitScale));
    appendWord(bytes, std::bit_cast<std::uint32_t>(entry.logitBias));
    bytes.reserve(headerBytes + qsizetype(entry.promptVectors.size() * dims * 4));
    for (const std::vector<float> &vector : entry.promptVectors)
        for (std::size_t index = 0; index < dims; ++index)
            appendWord(bytes, std::bit_cast<std::uint32_t>(index < vector.size() ? vector[index] : 0.0f));
    return bytes;
}

// Two vectors of 768 values need exactly 24 + 2 * 768 * 4 = 6168 bytes.
std::optional<Entry> parse(QByteArrayView bytes, std::size_t count, std::size_t dims)
{
    // The expected size is checked before anything is read, so no length in the file is trusted.
    if (count > 1'000'000 || dims > 1'000'000 ||
        bytes.size() != headerBytes + qsizetype(count) * qsizetype(dims) * 4 ||
        std::memcmp(bytes.data(), magic, magicBytes) != 0 || wordAt(bytes, magicBytes) != count ||
        wordAt(bytes, magicBytes + 4) != dims)
        return std::nullopt;
    Entry entry;
    entry.logitScale = std::bit_cast<float>(wordAt(bytes, magicBytes + 8));
    entry.logitBias = std::bit_cast<float>(wordAt(bytes, magicBytes + 12));
    if (!std::isfinite(entry.logitScale) || !std::isfinite(entry.logitBias))
        return std::nullopt;
    entry.promptVectors.assign(count, std::vector<float>(dims));
    qsizetype offset = headerBytes;
    for (std::vector<float> &vector : entry.promptVectors) {
        for (float &value : vector) {
            value = std::bit_cast<float>(wordAt(bytes, offset));
            offset += 4;
            if (!std::isfinite(value))
                return std::nullopt;
        }
    }
    return entry;
}

QString filePath(const QString &key)
{
    // Hashing gives a file name of fixed length, whatever characters the key contains.
    return QDir(StandardLocations::cachesFolder())
        .filePath(QStringLiteral("vision-tag-prompts/") + sha256Hex(key.toUtf8()) + QStringLiteral(".bin"));
}

std::optional<Entry> read(const QString &key, std::size_t count, std::size_t dims)
{
    QFile file(filePath(key));
    // Compared before reading, so a file of the wrong size is never loaded into memory.
    const qint64 expected = headerBytes + qint64(count) * qint64(dims) * 4;
    if (!file.open(QIODevice::ReadOnly) || file.size() != expected)
        return std::nullopt;
    return parse(file.readAll(), count, dims);
}

void write(const QString &key, const Entry &entry)
{
    const QString path = filePath(key);
    // QSaveFile does not create missing folders.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return;
    // The data goes to a temporary file that takes the real name on commit, so a reader never
    // meets a half-written entry.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(serialize(entry));
        file.commit();
    }
}

} // namespace pondlark::VisionTagPromptCache
