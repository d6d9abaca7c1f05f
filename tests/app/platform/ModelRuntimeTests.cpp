// Model weights from safetensors: well-formed files read, damaged headers refused before any
// tensor is allocated.
#include "platform/ModelRuntime.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstring>

using namespace pondlark;

namespace {

QByteArray file(const QByteArray &header, qsizetype dataBytes)
{
    QByteArray bytes(8, '\0');
    const std::uint64_t size = std::uint64_t(header.size());
    std::memcpy(bytes.data(), &size, 8);
    bytes += header;
    bytes += QByteArray(dataBytes, '\0');
    return bytes;
}

} // namespace

TEST(ModelWeights, ReadsTensorsAndTheirShapes)
{
    QByteArray bytes = file(R"({"__metadata__":{"format":"pt"},"b":{"dtype":"F32","shape":[2],"data_offsets":[12,20]},)"
                            R"("a":{"dtype":"F32","shape":[1,3],"data_offsets":[0,12]}})",
                            20);
    const float values[5] = {1, 2, 3, 4.5f, -1};
    std::memcpy(bytes.data() + bytes.size() - 20, values, 20);
    const ModelWeights weights = ModelWeights::fromBytes(bytes);
    EXPECT_EQ(weights.size(), 2u);
    EXPECT_EQ(weights.require("a", {1, 3}).values, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(weights.require("b", {2}).values, (std::vector<float>{4.5f, -1}));
    EXPECT_THROW(weights.require("a", {3}), ModelRuntimeError);
    EXPECT_THROW(weights.require("c", {1}), ModelRuntimeError);
}

TEST(ModelWeights, RefusesDamagedFiles)
{
    QByteArray huge(8, '\0');
    std::memset(huge.data(), 0xFF, 8);
    const QByteArray cases[] = {
        QByteArray("\x01\x00", 2),
        huge, // a header size beyond any file
        file("[1]", 0),
        file(R"({"a":{"dtype":"F16","shape":[1],"data_offsets":[0,2]}})", 2),
        file(R"({"a":{"dtype":"F32","shape":[2],"data_offsets":[0,4]}})", 4),      // shape and bytes differ
        file(R"({"a":{"dtype":"F32","shape":[1],"data_offsets":[0,4]}})", 3),      // past the data
        file(R"({"a":{"dtype":"F32","shape":[1],"data_offsets":[4,0]}})", 4),      // backwards
        file(R"({"a":{"dtype":"F32","shape":[-1],"data_offsets":[0,4]}})", 4),
        file(R"({"a":{"dtype":"F32","shape":[4294967296,4294967296],"data_offsets":[0,4]}})", 4), // overflows
        file(R"({"a":{"dtype":"F32","shape":[2],"data_offsets":[0,8]},"b":{"dtype":"F32","shape":[1],"data_offsets":[4,8]}})",
             8), // overlapping
        file(R"({"a":{"dtype":"F32","shape":[1]}})", 4),
    };
    for (const QByteArray &bytes : cases)
        EXPECT_THROW(ModelWeights::fromBytes(bytes), ModelRuntimeError) << bytes.mid(8).toStdString();
}
