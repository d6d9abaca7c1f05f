// Reading safetensors files: every size and offset is checked before a tensor is allocated.
#include "platform/ModelRuntime.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace pondlark {

namespace {

struct Entry {
    std::string name;
    std::vector<std::int64_t> shape;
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
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number > 9007199254740992.0 || number != std::floor(number))
        fail(what + " is not a whole number");
    return std::uint64_t(number);
}

} // namespace

ModelWeights ModelWeights::fromBytes(QByteArrayView bytes)
{
    static_assert(std::endian::native == std::endian::little, "tensors are stored little-endian");
    if (bytes.size() < 8)
        fail("the file is shorter than its header size");
    std::uint64_t headerSize = 0;
    std::memcpy(&headerSize, bytes.data(), 8);
    const std::uint64_t available = std::uint64_t(bytes.size()) - 8;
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
        if (description.value(QLatin1String("dtype")).toString() != QLatin1String("F32"))
            fail(name + " is not a 32-bit float tensor");
        const QJsonArray shape = description.value(QLatin1String("shape")).toArray();
        const QJsonArray offsets = description.value(QLatin1String("data_offsets")).toArray();
        if (offsets.size() != 2)
            fail(name + " has no data offsets");
        Entry entry{name, {}, wholeNumber(offsets[0], name + "'s offset"), wholeNumber(offsets[1], name + "'s offset")};
        std::uint64_t count = 1;
        for (const QJsonValue &dimension : shape) {
            const std::uint64_t extent = wholeNumber(dimension, name + "'s shape");
            if (extent != 0 && count > std::numeric_limits<std::uint64_t>::max() / 4 / extent)
                fail(name + "'s size overflows");
            count *= extent;
            entry.shape.push_back(std::int64_t(extent));
        }
        if (entry.end < entry.begin || entry.end > dataSize || entry.end - entry.begin != count * 4)
            fail(name + "'s offsets do not fit its shape or the data");
        entries.push_back(std::move(entry));
    }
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
    const char *data = bytes.data() + 8 + headerSize;
    for (Entry &entry : entries) {
        ModelTensor tensor;
        tensor.shape = std::move(entry.shape);
        tensor.values.resize(std::size_t((entry.end - entry.begin) / 4));
        std::memcpy(tensor.values.data(), data + entry.begin, entry.end - entry.begin);
        weights.tensors_.emplace(std::move(entry.name), std::move(tensor));
    }
    return weights;
}

ModelWeights ModelWeights::fromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ModelRuntimeError("Model weights cannot be read: " + file.errorString().toStdString());
    // Mapped, so the file is never copied whole; only the tensors are.
    const uchar *mapped = file.map(0, file.size());
    if (!mapped)
        throw ModelRuntimeError("Model weights cannot be read: " + file.errorString().toStdString());
    return fromBytes(QByteArrayView(reinterpret_cast<const char *>(mapped), file.size()));
}

const ModelTensor *ModelWeights::find(std::string_view name) const
{
    const auto found = tensors_.find(name);
    return found == tensors_.end() ? nullptr : &found->second;
}

std::optional<std::int64_t> ModelWeights::metadataNumber(std::string_view key) const
{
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
    if (!tensor || tensor->shape != shape)
        throw ModelRuntimeError("Model weights lack " + std::string(name) + " in the shape the network needs");
    return *tensor;
}

} // namespace pondlark
