// The prompt vectors of a Vision-tag vocabulary kept in the program's caches, so that a later run
// with the same text model and vocabulary neither loads the text tower nor embeds a prompt. A
// file is named by the digest of its key and holds the model's calibration and the vectors; one
// that does not hold exactly the expected count of vectors of the expected length is not used.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace pondlark::VisionTagPromptCache {

struct Entry {
    float logitScale = 1;
    float logitBias = 0;
    std::vector<std::vector<float>> promptVectors;
    friend bool operator==(const Entry &, const Entry &) = default;
};

// "PLKVTP01", the vector count and length as 32-bit little-endian integers, the scale and bias,
// then the vectors, each value a little-endian 32-bit float.
QByteArray serialize(const Entry &entry);
// None unless the bytes are exactly one such file of count vectors of dims values, every value
// finite.
std::optional<Entry> parse(QByteArrayView bytes, std::size_t count, std::size_t dims);

// <caches>/vision-tag-prompts/<SHA-256 of key>.bin
QString filePath(const QString &key);
// None when there is no such file or it does not parse.
std::optional<Entry> read(const QString &key, std::size_t count, std::size_t dims);
// Replaces the file whole; a failure only costs the next run the embedding.
void write(const QString &key, const Entry &entry);

} // namespace pondlark::VisionTagPromptCache
