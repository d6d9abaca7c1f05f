// The journals' one JSON coder: unsigned device and inode numbers travel as exact integer texts,
// never as doubles, since they may exceed 2^53.
#include "maintenance/BatchRenameJournal.h"

#include "maintenance/OperationJournalJSON.h"
#include "platform/ConcurrentChunks.h"

namespace pondlark {
namespace {

using JSON = OperationJournalJSON;

CatalogJSONValue urlValue(const QUrl &url)
{
    return CatalogJSONValue::string(JSON::fileURLText(url));
}

CatalogJSONValue fingerprintValue(const BatchRenameFingerprint &fingerprint)
{
    JSONObjectWriter writer(JSON::encoder());
    writer.set("byteCount", JSON::unsignedValue(fingerprint.byteCount));
    writer.set("device", JSON::unsignedValue(fingerprint.device));
    writer.set("inode", JSON::unsignedValue(fingerprint.inode));
    writer.setString("sha256", fingerprint.sha256.toStdString());
    return writer.finish();
}

BatchRenameFingerprint fingerprintAt(const CatalogJSONValue &value, const JSONCodingPath &path)
{
    const JSONObjectReader reader(value, path, JSON::decoder());
    return {JSON::unsignedAt(reader, "device"), JSON::unsignedAt(reader, "inode"), JSON::unsignedAt(reader, "byteCount"),
            QString::fromStdString(reader.requiredString("sha256"))};
}

CatalogJSONValue moveValue(const BatchRenameMove &move)
{
    JSONObjectWriter writer(JSON::encoder());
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
    const JSONObjectReader reader(value, path, JSON::decoder());
    BatchRenameMove move;
    move.id = reader.requiredUuid("id");
    move.source = JSON::urlAt(reader, "source");
    move.temporary = JSON::urlAt(reader, "temporary");
    move.destination = JSON::urlAt(reader, "destination");
    move.fingerprint = fingerprintAt(reader.require("fingerprint"), reader.pathTo("fingerprint"));
    move.isSidecar = reader.requiredBool("isSidecar");
    return move;
}

CatalogJSONValue referenceValue(const BatchRenameReference &reference)
{
    JSONObjectWriter writer(JSON::encoder());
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
    const JSONObjectReader reader(value, path, JSON::decoder());
    BatchRenameReference reference;
    reference.itemID = reader.requiredUuid("itemID");
    reference.source = JSON::urlAt(reader, "source");
    reference.destination = JSON::urlAt(reader, "destination");
    reference.sidecarSource = JSON::optionalURLAt(reader, "sidecarSource");
    reference.sidecarDestination = JSON::optionalURLAt(reader, "sidecarDestination");
    return reference;
}

const char *kindText(BatchRenameJournal::Kind kind)
{
    return kind == BatchRenameJournal::Kind::rename ? "rename" : "undo";
}

} // namespace

QByteArray BatchRenameJournal::encoded() const
{
    JSONObjectWriter writer(JSON::encoder());
    if (catalogIdentity)
        writer.set("catalogIdentity", JSON::identityValue(*catalogIdentity));
    if (catalogURL)
        writer.set("catalogURL", urlValue(*catalogURL));
    writer.setDate("createdAt", createdAt);
    writer.setString("kind", std::string(kindText(kind)));
    writer.set("moves", CatalogJSONValue::array({}));
    writer.setUuid("operationID", operationID);
    if (purpose)
        writer.setString("purpose", purpose->toStdString());
    if (references)
        writer.set("references", CatalogJSONValue::array({}));
    writer.setInteger("version", version);
    const std::string whole = JSON::text(writer.finish()).toStdString();

    // A rename of many files lists as many moves and references: they encode side by side.
    std::vector<std::string> moveTexts(moves.size());
    std::vector<std::string> referenceTexts(references ? references->size() : 0);
    forEachChunkOnPool(moveTexts.size() + referenceTexts.size(), 512, [&](std::size_t begin, std::size_t end) {
        for (std::size_t index = begin; index < end; ++index) {
            if (index < moveTexts.size())
                moveTexts[index] = JSON::listElementText(moveValue(moves[index]));
            else
                referenceTexts[index - moveTexts.size()] =
                    JSON::listElementText(referenceValue((*references)[index - moveTexts.size()]));
        }
    });
    auto [text, afterMoves] = JSON::splitAtEmptyList(whole, "moves");
    JSON::appendListElements(text, moveTexts);
    text += ']';
    if (references) {
        const auto [beforeReferences, afterReferences] = JSON::splitAtEmptyList(afterMoves, "references");
        text += beforeReferences;
        JSON::appendListElements(text, referenceTexts);
        text += ']';
        text += afterReferences;
    } else {
        text += afterMoves;
    }
    return QByteArray::fromStdString(text);
}

BatchRenameJournal BatchRenameJournal::decoded(const QByteArray &bytes)
{
    BatchRenameJournal journal;
    try {
        const CatalogJSONValue value = parseCatalogJSON(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        const JSONObjectReader reader(value, {}, JSON::decoder());
        const std::int64_t version = reader.requiredInteger("version");
        journal.operationID = reader.requiredUuid("operationID");
        journal.createdAt = reader.requiredDate("createdAt");
        const std::string kind = reader.requiredString("kind");
        if (kind == "rename")
            journal.kind = Kind::rename;
        else if (kind == "undo")
            journal.kind = Kind::undo;
        else
            JSON::corrupted(reader.pathTo("kind"), "Cannot initialize Kind from invalid String value " + kind);
        journal.moves = json::decodeEach(reader.require("moves"), reader.pathTo("moves"), moveAt);
        if (const auto purpose = reader.optionalString("purpose"))
            journal.purpose = QString::fromStdString(*purpose);
        journal.catalogURL = JSON::optionalURLAt(reader, "catalogURL");
        journal.catalogIdentity = JSON::optionalIdentityAt(reader, "catalogIdentity");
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
