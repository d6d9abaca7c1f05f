// The kit's JSON coder: unsigned device and inode numbers travel as exact integer texts, never as
// doubles, since they may exceed 2^53.
#include "maintenance/BatchRenameJournal.h"

#include "legacy/PondlarkCatalogSnapshot.h"
#include "records/CatalogJSON.h"

#include <charconv>
#include <limits>

namespace pondlark {
namespace {

const CatalogJSONEncoder journalEncoder{CatalogDateCoding::secondsSinceReferenceDate, true};
const CatalogJSONDecoder journalDecoder = CatalogJSONDecoder::defaults();

[[noreturn]] void corrupted(const JSONCodingPath &path, const std::string &description)
{
    throw CatalogDecodingError(CatalogDecodingError::Case::dataCorrupted, path, description);
}

CatalogJSONValue unsignedValue(std::uint64_t value)
{
    return CatalogJSONValue::number(*CatalogDecimal::fromText(std::to_string(value)));
}

std::uint64_t unsignedAt(const JSONObjectReader &reader, std::string_view key)
{
    const CatalogJSONValue &value = reader.require(key);
    const CatalogDecimal *number = value.asNumber();
    if (!number)
        throw CatalogDecodingError(CatalogDecodingError::Case::typeMismatch, reader.pathTo(key),
                                   "Expected to decode UInt64 but found another value instead.");
    const std::string text = number->text();
    std::uint64_t result = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (!number->isInteger() || number->isNegative() || error != std::errc() || end != text.data() + text.size())
        corrupted(reader.pathTo(key), "Parsed JSON number <" + text + "> does not fit in UInt64.");
    return result;
}

CatalogJSONValue urlValue(const QUrl &url)
{
    return CatalogJSONValue::string(url.toEncoded(QUrl::FullyEncoded).toStdString());
}

QUrl urlAt(const JSONObjectReader &reader, std::string_view key)
{
    const std::string text = reader.requiredString(key);
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        corrupted(reader.pathTo(key), "Invalid URL string.");
    return url;
}

std::optional<QUrl> optionalURLAt(const JSONObjectReader &reader, std::string_view key)
{
    if (!reader.find(key))
        return std::nullopt;
    return urlAt(reader, key);
}

CatalogJSONValue fingerprintValue(const BatchRenameFingerprint &fingerprint)
{
    JSONObjectWriter writer(journalEncoder);
    writer.set("byteCount", unsignedValue(fingerprint.byteCount));
    writer.set("device", unsignedValue(fingerprint.device));
    writer.set("inode", unsignedValue(fingerprint.inode));
    writer.setString("sha256", fingerprint.sha256.toStdString());
    return writer.finish();
}

BatchRenameFingerprint fingerprintAt(const CatalogJSONValue &value, const JSONCodingPath &path)
{
    const JSONObjectReader reader(value, path, journalDecoder);
    return {unsignedAt(reader, "device"), unsignedAt(reader, "inode"), unsignedAt(reader, "byteCount"),
            QString::fromStdString(reader.requiredString("sha256"))};
}

CatalogJSONValue moveValue(const BatchRenameMove &move)
{
    JSONObjectWriter writer(journalEncoder);
    writer.set("destination", urlValue(move.destination));
    writer.set("fingerprint", fingerprintValue(move.fingerprint));
    writer.setUuid("id", move.id);
    writer.setBool("isSidecar", move.isSidecar);
    writer.set("source", urlValue(move.source));
    writer.set("temporary", urlValue(move.temporary));
    return writer.finish();
}

BatchRenameMove moveAt(const CatalogJSONValue &value, const JSONCodingPath &path)
{
    const JSONObjectReader reader(value, path, journalDecoder);
    BatchRenameMove move;
    move.id = reader.requiredUuid("id");
    move.source = urlAt(reader, "source");
    move.temporary = urlAt(reader, "temporary");
    move.destination = urlAt(reader, "destination");
    move.fingerprint = fingerprintAt(reader.require("fingerprint"), reader.pathTo("fingerprint"));
    move.isSidecar = reader.requiredBool("isSidecar");
    return move;
}

CatalogJSONValue referenceValue(const BatchRenameReference &reference)
{
    JSONObjectWriter writer(journalEncoder);
    writer.set("destination", urlValue(reference.destination));
    writer.setUuid("itemID", reference.itemID);
    if (reference.sidecarDestination)
        writer.set("sidecarDestination", urlValue(*reference.sidecarDestination));
    if (reference.sidecarSource)
        writer.set("sidecarSource", urlValue(*reference.sidecarSource));
    writer.set("source", urlValue(reference.source));
    return writer.finish();
}

BatchRenameReference referenceAt(const CatalogJSONValue &value, const JSONCodingPath &path)
{
    const JSONObjectReader reader(value, path, journalDecoder);
    BatchRenameReference reference;
    reference.itemID = reader.requiredUuid("itemID");
    reference.source = urlAt(reader, "source");
    reference.destination = urlAt(reader, "destination");
    reference.sidecarSource = optionalURLAt(reader, "sidecarSource");
    reference.sidecarDestination = optionalURLAt(reader, "sidecarDestination");
    return reference;
}

const char *kindText(BatchRenameJournal::Kind kind)
{
    return kind == BatchRenameJournal::Kind::rename ? "rename" : "undo";
}

} // namespace

QByteArray BatchRenameJournal::encoded() const
{
    JSONObjectWriter writer(journalEncoder);
    if (catalogURL)
        writer.set("catalogURL", urlValue(*catalogURL));
    writer.setDate("createdAt", createdAt);
    writer.setString("kind", std::string(kindText(kind)));
    writer.set("moves", json::encodeEach(moves, writer.pathTo("moves"),
                                         [](const BatchRenameMove &move, const JSONCodingPath &) { return moveValue(move); }));
    writer.setUuid("operationID", operationID);
    if (purpose)
        writer.setString("purpose", purpose->toStdString());
    if (references)
        writer.set("references",
                   json::encodeEach(*references, writer.pathTo("references"),
                                    [](const BatchRenameReference &reference, const JSONCodingPath &) {
                                        return referenceValue(reference);
                                    }));
    writer.setInteger("version", version);
    return QByteArray::fromStdString(prettyCatalogJSON(writer.finish(), true));
}

BatchRenameJournal BatchRenameJournal::decoded(const QByteArray &bytes)
{
    BatchRenameJournal journal;
    try {
        const CatalogJSONValue value = parseCatalogJSON(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        const JSONObjectReader reader(value, {}, journalDecoder);
        const std::int64_t version = reader.requiredInteger("version");
        journal.operationID = reader.requiredUuid("operationID");
        journal.createdAt = reader.requiredDate("createdAt");
        const std::string kind = reader.requiredString("kind");
        if (kind == "rename")
            journal.kind = Kind::rename;
        else if (kind == "undo")
            journal.kind = Kind::undo;
        else
            corrupted(reader.pathTo("kind"), "Cannot initialize Kind from invalid String value " + kind);
        journal.moves = json::decodeEach(reader.require("moves"), reader.pathTo("moves"), moveAt);
        if (const auto purpose = reader.optionalString("purpose"))
            journal.purpose = QString::fromStdString(*purpose);
        journal.catalogURL = optionalURLAt(reader, "catalogURL");
        if (const CatalogJSONValue *references = reader.find("references"))
            journal.references = json::decodeEach(*references, reader.pathTo("references"), referenceAt);
        if (version != 1 && version != 2)
            throw BatchRenameError::invalidJournal(QStringLiteral("unsupported or empty journal"));
        journal.version = static_cast<int>(version);
    } catch (const BatchRenameError &) {
        throw;
    } catch (const std::exception &error) {
        throw BatchRenameError::invalidJournal(QString::fromUtf8(error.what()));
    }
    if (journal.moves.empty())
        throw BatchRenameError::invalidJournal(QStringLiteral("unsupported or empty journal"));
    return journal;
}

} // namespace pondlark
