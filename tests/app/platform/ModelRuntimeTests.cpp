// Model weights from safetensors: well-formed files read, damaged headers refused before any
// tensor is allocated.
#include "platform/ModelRuntime.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace pondlark;

namespace {

// Builds the safetensors layout: an 8-byte header length, the JSON header, then zeroed data. The
// length is copied in the machine's byte order, which matches the format's little-endian order on
// little-endian machines. dataBytes is not checked against the header, so a test can declare more
// data than there is.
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
    // b is listed first but its data comes second, so tensors must be found by their offsets and
    // not by their order in the header.
    QByteArray bytes = file(R"({"__metadata__":{"format":"pt"},"b":{"dtype":"F32","shape":[2],"data_offsets":[12,20]},)"
                            R"("a":{"dtype":"F32","shape":[1,3],"data_offsets":[0,12]}})",
                            20);
    const float values[5] = {1, 2, 3, 4.5f, -1};
    // Fills the data section at the end of the file: the first 12 bytes are the three floats of a,
    // the next 8 the two of b.
    std::memcpy(bytes.data() + bytes.size() - 20, values, 20);
    const ModelWeights weights = ModelWeights::fromBytes(bytes);
    // The __metadata__ entry is not counted as a tensor.
    EXPECT_EQ(weights.size(), 2u);
    EXPECT_EQ(weights.require("a", {1, 3}).values, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(weights.require("b", {2}).values, (std::vector<float>{4.5f, -1}));
    // Three elements either way, but the shape has to match exactly, not just the count. An
    // unknown name throws as well.
    EXPECT_THROW(weights.require("a", {3}), ModelRuntimeError);
    EXPECT_THROW(weights.require("c", {1}), ModelRuntimeError);

    // A zero dimension is a tensor without values, in every element type.
    for (const char *type : {"F32", "F16", "BF16"}) {
        // 0 × 3 elements need 0 bytes, so equal offsets and an empty data section are valid here.
        const ModelWeights empty = ModelWeights::fromBytes(
            file(QByteArray(R"({"e":{"dtype":")") + type + R"(","shape":[0,3],"data_offsets":[0,0]}})", 0));
        EXPECT_TRUE(empty.require("e", {0, 3}).values.empty()) << type;
    }
}

TEST(ModelWeights, RefusesDamagedFiles)
{
    QByteArray huge(8, '\0');
    // Read as an unsigned 64-bit length this is 2^64 - 1, and adding the 8 bytes of the length
    // field to it would wrap around.
    std::memset(huge.data(), 0xFF, 8);
    // The first case is shorter than the length field itself, "[1]" is valid JSON but no object,
    // and the last entry has no offsets. In the overflow case 2^32 × 2^32 is 2^64, which wraps to
    // 0 in 64 bits.
    const QByteArray cases[] = {
        QByteArray("\x01\x00", 2),
        huge, // a header size beyond any file
        file("[1]", 0),
        file(R"({"a":{"dtype":"I8","shape":[2],"data_offsets":[0,2]}})", 2),
        file(R"({"a":{"dtype":"F16","shape":[2],"data_offsets":[0,2]}})", 2),     // two bytes an element
        file(R"({"a":{"dtype":"F32","shape":[2],"data_offsets":[0,4]}})", 4),      // shape and bytes differ
        file(R"({"a":{"dtype":"F32","shape":[1],"data_offsets":[0,4]}})", 3),      // past the data
        file(R"({"a":{"dtype":"F32","shape":[1],"data_offsets":[4,0]}})", 4),      // backwards
        file(R"({"a":{"dtype":"F32","shape":[-1],"data_offsets":[0,4]}})", 4),
        file(R"({"a":{"dtype":"F32","shape":[4294967296,4294967296],"data_offsets":[0,4]}})", 4), // overflows
        file(R"({"a":{"dtype":"F32","shape":[2],"data_offsets":[0,8]},"b":{"dtype":"F32","shape":[1],"data_offsets":[4,8]}})",
             8), // overlapping
        file(R"({"a":{"dtype":"F32","shape":[1]}})", 4),
    };
    // The failure message leaves out the 8 length bytes and shows just the JSON header.
    for (const QByteArray &bytes : cases)
        EXPECT_THROW(ModelWeights::fromBytes(bytes), ModelRuntimeError) << bytes.mid(8).toStdString();
}

TEST(ModelWeights, WidensHalvesAndKeepsATableInItsStoredForm)
{
    // F16: 1, -2, 65504 (largest), the smallest subnormal; BF16: 1.5, -0.15625 (0xBE20).
    QByteArray bytes = file(R"({"h":{"dtype":"F16","shape":[2,2],"data_offsets":[0,8]},)"
                            R"("b":{"dtype":"BF16","shape":[2],"data_offsets":[8,12]},)"
                            R"("t":{"dtype":"F16","shape":[2,2],"data_offsets":[12,20]}})",
                            20);
    // Ten 16-bit values in data order: four for h, two for b, four for t. The last four are 1, 2,
    // 3 and 4 as F16.
    const std::uint16_t values[10] = {0x3C00, 0xC000, 0x7BFF, 0x0001, 0x3FC0, 0xBE20, 0x3C00, 0x4000, 0x4200, 0x4400};
    std::memcpy(bytes.data() + bytes.size() - 20, values, 20);
    // The second argument names the tensors to keep in their stored 16-bit form; the others are
    // widened to float on loading.
    const ModelWeights weights = ModelWeights::fromBytes(bytes, {"t"});
    // 0x0001 is the smallest F16 subnormal, 2^-24, which a float holds exactly.
    EXPECT_EQ(weights.require("h", {2, 2}).values, (std::vector<float>{1, -2, 65504, std::ldexp(1.0f, -24)}));
    EXPECT_EQ(weights.require("b", {2}).values, (std::vector<float>{1.5f, -0.15625f}));
    const ModelTensor &table = weights.require("t", {2, 2});
    EXPECT_TRUE(table.isKeptStored());
    EXPECT_TRUE(table.values.empty());
    float row[2] = {};
    // Rows count from 0 and have two columns here, so row 1 is the third and fourth value, 0x4200
    // and 0x4400, widened to 3 and 4.
    table.widenRow(1, row);
    EXPECT_EQ(row[0], 3.0f);
    EXPECT_EQ(row[1], 4.0f);
    // An exponent of all ones means infinity when the fraction is zero and NaN when it is not.
    EXPECT_TRUE(std::isinf(widenedHalf(0x7C00)));
    EXPECT_TRUE(std::isnan(widenedHalf(0x7E00)));
    EXPECT_EQ(widenedHalf(0x8000), -0.0f);
}

TEST(ModelWeights, BLASComputesItsSelfCheck)
{
    EXPECT_TRUE(blasSelfCheckPasses());
}
