// The chunk walk that a PNG passes before its metadata is decoded: text chunks as provenance
// payloads, the header's pixel size, and whether the file is well formed and within limits.
#pragma once

#include "metadata/AIProvenanceParser.h"
#include "platform/ZlibData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace pondlark {

struct PNGMetadataScan {
    bool isPNG = false;
    bool isComplete = false;
    std::optional<std::int64_t> pixelWidth;
    std::optional<std::int64_t> pixelHeight;
    std::vector<AIProvenanceParser::Payload> payloads;
    QStringList diagnostics;
    friend bool operator==(const PNGMetadataScan &, const PNGMetadataScan &) = default;
};

inline constexpr int pngMaximumChunks = 4'096;
inline constexpr qint64 pngMaximumChunkBytes = 1'048'576;
inline constexpr qint64 pngMetadataBudget = 4'194'304;
inline constexpr std::size_t pngMaximumPayloads = 256;

// Never fails: a damaged or oversized file stops the walk with one diagnostic.
PNGMetadataScan scanPNGMetadata(const QString &path);

} // namespace pondlark
