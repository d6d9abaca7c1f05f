// Reading safetensors files: every size and offset is checked before a tensor is allocated.
#include "platform/ModelRuntime.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cblas.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace pondlark {

namespace {

// Reads safetensors bytes into tensors a network can look up by name and shape. Both public
// loaders lead to parse, one from a memory mapping and one from bytes in memory. There the JSON
// header becomes a list of entries, each checked against the size of the data, and tensors are
// built from that list only after the last check. A tensor is either widened to floats at once or
// left as a pointer into the bytes, which widenRow converts a row at a time; such pointers stay
// valid because the weights then share ownership of the bytes. A damaged file ends in a thrown
// ModelRuntimeError, never in a partly filled result.
struct Entry {
    std::string name;
    std::vector<std::int64_t> shape;
    ModelElementType type = ModelElementType::f32;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

[[noreturn]] void fail(const std::string &reason)
{
    throw ModelRuntimeError("Model weights are damaged: " + reason);
}

// A JSON number that is a whole number from 0 to 2^53, the range a double holds exactly.
std::uint64_t wholeNumber(const QJsonValue &value, const std::string &what)
{
    // Anything but a JSON number gives -1 here and is refused below, so a missing or quoted offset
    // is never read as 0.
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number > 9007199254740992.0 || number != std::floor(number))
        fail(what + " is not a whole number");
    return std::uint64_t(number);
}

std::optional<ModelElementType> elementType(const QString &name)
{
    // The match is exact and case-sensitive. A missing dtype arrives as an empty text and gives no
    // type, which parse turns into an error.
    if (name == QLatin1String("F32"))
        return ModelElementType::f32;
    if (name == QLatin1String("F16"))
        return ModelElementType::f16;
    if (name == QLatin1String("BF16"))
        return ModelElementType::bf16;
    return std::nullopt;
}

std::uint64_t elementBytes(ModelElementType type)
{
    return type == ModelElementType::f32 ? 4 : 2;
}

// Converts count stored elements to floats; out must have room for count of them.
void widen(ModelElementType type, const unsigned char *from, std::size_t count, float *out)
{
    // A tensor with a zero dimension has no values, and its empty buffer may be no buffer at all.
    if (count == 0)
        return;
    if (type == ModelElementType::f32) {
        std::memcpy(out, from, count * 4);
        return;
    }
    for (std::size_t index = 0; index < count; ++index) {
        std::uint16_t bits = 0;
        // Copied rather than read through a pointer, since nothing makes a tensor's offset a
        // multiple of the element size.
        std::memcpy(&bits, from + 2 * index, 2);
        out[index] = type == ModelElementType::f16 ? widenedHalf(bits) : widenedBFloat16(bits);
    }
}

} // namespace

float widenedHalf(std::uint16_t bits)
{
    // Bit 15 of the half moves to bit 31 of the float.
    const std::uint32_t sign = std::uint32_t(bits & 0x8000) << 16;
    const std::uint32_t exponent = (bits >> 10) & 0x1F;
    std::uint32_t mantissa = bits & 0x3FF;
    std::uint32_t result = 0;
    if (exponent == 0x1F) {
        // Infinity keeps a zero mantissa and a NaN keeps its payload, because the float exponent
        // is set to all ones as well.
        result = sign | 0x7F800000 | (mantissa << 13);
    } else if (exponent != 0) {
        // The exponent biases are 127 and 15, hence 112. For 0x3C00 the exponent is 15 and the
        // mantissa 0, which gives 127 << 23, or 1.0.
        result = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa != 0) {
        // A subnormal half is a normal float: shift its leading one into the implicit place.
        int shift = 0;
        while (!(mantissa & 0x400)) {
            mantissa <<= 1;
            ++shift;
        }
        // For 0x0001 the loop shifts 10 times, so the exponent is 103 and the value 2^(103 - 127)
        // = 2^-24, the smallest half. The mask drops the leading one, which a normal float does
        // not store.
        result = sign | (std::uint32_t(113 - shift) << 23) | ((mantissa & 0x3FF) << 13);
    } else {
        result = sign;
    }
    return std::bit_cast<float>(result);
}

float widenedBFloat16(std::uint16_t bits)
{
    // A bfloat16 is the upper half of a float, so 0x3F80 becomes 0x3F800000, which is 1.0.
    return std::bit_cast<float>(std::uint32_t(bits) << 16);
}

void ModelTensor::widenRow(std::int64_t row, float *out) const
{
    // Starts at 1 so that a tensor with a single axis has rows of one element. With shape {1000,
    // 8}, row 3 starts at element 24, which is byte 48 when stored as F16.
    std::size_t rowLength = 1;
    for (std::size_t axis = 1; axis < shape.size(); ++axis)
        rowLength *= std::size_t(shape[axis]);
    if (stored) {
        widen(storedType, stored + std::size_t(row) * rowLength * elementBytes(storedType), rowLength, out);
    } else {
        std::copy_n(values.data() + std::size_t(row) * rowLength, rowLength, out);
    }
}

ModelWeights ModelWeights::parse(QByteArrayView bytes, const std::set<std::string, std::less<>> &keptStored,
                                 std::shared_ptr<const void> owner)
{
    static_assert(std::endian::native == std::endian::little, "tensors are stored little-endian");
    if (bytes.size() < 8)
        fail("the file is shorter than its header size");
    // The layout is eight bytes of header length, the JSON header, then the data. In a file of
    // 1000 bytes with a 200-byte header, available is 992, dataSize 792, and the data starts at
    // byte 208.
    std::uint64_t headerSize = 0;
    std::memcpy(&headerSize, bytes.data(), 8);
    const std::uint64_t available = std::uint64_t(bytes.size()) - 8;
    // This must come before the subtraction that gives dataSize, which would otherwise wrap around
    // to a huge number and let any offset pass.
    if (headerSize > maximumHeaderBytes || headerSize > available)
        fail("the header is longer than allowed or than the file");
    QJsonParseError error;
    const QJsonDocument header = QJsonDocument::fromJson(
        QByteArray(bytes.data() + 8, qsizetype(headerSize)), &error);
    if (error.error != QJsonParseError::NoError || !header.isObject())
        fail("the header is not a JSON object");
    const std::uint64_t dataSize = available - headerSize;

    std::vector<Entry> entries;
    const QJsonObject object = header.object();
    for (auto member = object.begin(); member != object.end(); ++member) {
        if (member.key() == QLatin1String("__metadata__"))
            continue; // read once the tensors are known to fit
        const std::string name = member.key().toStdString();
        const QJsonObject description = member.value().toObject();
        const std::optional<ModelElementType> type = elementType(description.value(QLatin1String("dtype")).toString());
        if (!type)
            fail(name + " is not a tensor of F32, F16 or BF16");
        const QJsonArray shape = description.value(QLatin1String("shape")).toArray();
        const QJsonArray offsets = description.value(QLatin1String("data_offsets")).toArray();
        if (offsets.size() != 2)
            fail(name + " has no data offsets");
        Entry entry{name, {}, *type, wholeNumber(offsets[0], name + "'s offset"),
                    wholeNumber(offsets[1], name + "'s offset")};
        // An empty or missing shape leaves the count at 1, a scalar, which must then have the
        // bytes of exactly one element.
        std::uint64_t count = 1;
        for (const QJsonValue &dimension : shape) {
            const std::uint64_t extent = wholeNumber(dimension, name + "'s shape");
            // Bounded so that the widened size (four bytes an element) cannot overflow either.
            if (extent != 0 && count > std::numeric_limits<std::uint64_t>::max() / 4 / extent)
                fail(name + "'s size overflows");
            // An extent of 0 makes the count 0, and the tensor must then take up no bytes. The
            // bound above skips it because it divides by the extent.
            count *= extent;
            entry.shape.push_back(std::int64_t(extent));
        }
        // The order matters: end - begin is only computed once end is known not to be smaller. An
        // F16 tensor of shape {2, 3} needs 12 bytes, so offsets 100 and 112 fit it and 100 and 124
        // do not.
        if (entry.end < entry.begin || entry.end > dataSize || entry.end - entry.begin != count * elementBytes(*type))
            fail(name + "'s offsets do not fit its shape or the data");
        entries.push_back(std::move(entry));
    }
    // Once sorted by where they begin, comparing neighbours is enough to find any overlap,
    // whatever order the header lists the tensors in.
    std::sort(entries.begin(), entries.end(), [](const Entry &left, const Entry &right) {
        return left.begin < right.begin;
    });
    for (std::size_t index = 1; index < entries.size(); ++index) {
        if (entries[index].begin < entries[index - 1].end)
            fail(entries[index].name + " overlaps " + entries[index - 1].name);
    }

    // Only now, with every size known to fit the file, is anything allocated.
    ModelWeights weights;
    const QJsonObject metadata = object.value(QLatin1String("__metadata__")).toObject();
    for (auto member = metadata.begin(); member != metadata.end(); ++member) {
        if (member.value().isString())
            weights.metadata_.emplace(member.key().toStdString(), member.value().toString().toStdString());
    }
    // Offsets in the header count from the end of the header, not from the start of the file.
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data()) + 8 + headerSize;
    bool keepsAny = false;
    for (Entry &entry : entries) {
        ModelTensor tensor;
        tensor.shape = std::move(entry.shape);
        tensor.storedType = entry.type;
        // Equal to the product of the shape, as the check of the offsets has established.
        const std::size_t count = std::size_t((entry.end - entry.begin) / elementBytes(entry.type));
        if (keptStored.contains(entry.name)) {
            tensor.stored = data + entry.begin;
            keepsAny = true;
        } else {
            tensor.values.resize(count);
            widen(entry.type, data + entry.begin, count, tensor.values.data());
        }
        weights.tensors_.emplace(std::move(entry.name), std::move(tensor));
    }
    // With nothing kept stored the owner is dropped, and a mapping or copy is freed once the
    // caller lets go of it.
    if (keepsAny)
        weights.storage_ = std::move(owner);
    return weights;
}

ModelWeights ModelWeights::fromBytes(QByteArrayView bytes, const std::set<std::string, std::less<>> &keptStored)
{
    // Every tensor is widened during the call, so the caller's bytes need not outlive it.
    if (keptStored.empty())
        return parse(bytes, keptStored, nullptr);
    // The copy is what gets parsed, so kept tensors point into memory the weights own rather than
    // into the caller's.
    auto copy = std::make_shared<const QByteArray>(bytes.toByteArray());
    return parse(QByteArrayView(*copy), keptStored, copy);
}

ModelWeights ModelWeights::fromFile(const QString &path, const std::set<std::string, std::less<>> &keptStored)
{
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw ModelRuntimeError("Model weights cannot be read: " + file->errorString().toStdString());
    // Mapped, so the file is never copied whole; the mapping lives as long as the file object,
    // which the weights keep while a tensor points into it.
    if (file->size() < 8)
        fail("the file is shorter than its header size");
    const uchar *mapped = file->map(0, file->size());
    if (!mapped)
        throw ModelRuntimeError("Model weights cannot be read: " + file->errorString().toStdString());
    // The file object is passed as the owner because destroying a QFile removes its mappings.
    return parse(QByteArrayView(reinterpret_cast<const char *>(mapped), file->size()), keptStored,
                 std::shared_ptr<const void>(file));
}

const ModelTensor *ModelWeights::find(std::string_view name) const
{
    // The map's transparent comparison lets a string_view be looked up without building a string.
    const auto found = tensors_.find(name);
    return found == tensors_.end() ? nullptr : &found->second;
}

std::optional<std::int64_t> ModelWeights::metadataNumber(std::string_view key) const
{
    // Only texts were stored by parse, so a metadata value written as a bare JSON number is not
    // found here. The text "512" gives 512, while "5.5" gives none, just like a missing key.
    const auto found = metadata_.find(key);
    if (found == metadata_.end())
        return std::nullopt;
    bool ok = false;
    const qlonglong number = QString::fromStdString(found->second).toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(number) : std::nullopt;
}

const ModelTensor &ModelWeights::require(std::string_view name, const std::vector<std::int64_t> &shape) const
{
    const ModelTensor *tensor = find(name);
    // The number of axes counts too: a tensor of shape {4, 1} does not satisfy a request for {4}.
    if (!tensor || tensor->shape != shape)
        throw ModelRuntimeError("Model weights lack " + std::string(name) + " in the shape the network needs");
    return *tensor;
}

bool blasSelfCheckPasses()
{
    static std::once_flag once;
    std::call_once(once, [] { openblas_set_num_threads(1); });
    // A product with both transposes the networks use, small enough to be exact in floats.
    const float a[6] = {1, 2, 3, 4, 5, 6};     // 2 x 3
    const float b[6] = {7, 8, 9, 10, 11, 12};  // 2 x 3, used transposed
    // Starting from ones also tests that BLAS adds to what is in c. The first element is 1*7 + 2*8
    // + 3*9 = 50, plus 1, so 51.
    float c[4] = {1, 1, 1, 1};
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, 2, 2, 3, 1.0f, a, 3, b, 3, 1.0f, c, 2);
    // Exact comparison is sound here, since all the values are small whole numbers that floats
    // hold exactly.
    return c[0] == 51 && c[1] == 69 && c[2] == 123 && c[3] == 168;
}

} // namespace pondlark
