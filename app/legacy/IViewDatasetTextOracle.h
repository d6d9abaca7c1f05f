// Whether a dataset payload would decode, answered without decoding it. A payload that does not
// decode is stepped over one byte at a time, and the next head may lie inside it: decoding each
// would cost up to 4,096 bytes for every byte of the file. The answer depends on a few facts per
// byte (where the next character that trimming keeps starts, where the next disallowed control
// starts, how far valid UTF-8 reaches), kept for a window that moves forward with the readers.
#pragma once

#include "legacy/IViewCatalogParser.h"

#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace pondlark {

class detail::IViewCatalogParserSteps::DatasetTextOracle {
public:
    // Payloads asked about lie in [start, limit) and start no earlier than the last one asked.
    DatasetTextOracle(QByteArrayView bytes, std::int64_t limit) : bytes_(bytes), limit_(limit) {}

    // Exactly whether decodeDatasetText gives a text for bytes [start, end).
    bool decodes(std::int64_t start, std::int64_t end);

private:
    void fill(std::int64_t start, std::int64_t end);

    QByteArrayView bytes_;
    std::int64_t limit_ = 0;
    std::int64_t base_ = 0;
    std::int64_t end_ = -1;
    // All relative to base_; "none" is the window's length, or -1 for the backward ones.
    std::vector<std::int32_t> romanKeptNext_, romanKeptPrevious_, romanBadNext_;
    std::vector<std::int32_t> utf8ValidEnd_, utf8KeptNext_, utf8KeptPrevious_, utf8BadNext_;
    std::vector<std::uint8_t> keptStart_;
};

} // namespace pondlark
