// The journals' one JSON coder: unsigned device and inode numbers travel as exact integer texts,
// never as doubles, since they may exceed 2^53.
#include "maintenance/BatchRenameJournal.h"

#include "maintenance/OperationJournalJSON.h"

namespace pondlark {
namespace {

using JSON = OperationJournalJSON;

// Turns a rename journal into JSON bytes and back. Encoding lets a JSONObjectWriter lay out the
// whole object with empty lists for the moves and references, then splits that text at each empty
// list and writes the elements in between through ElementText. Decoding goes the slower, checked
// way: the bytes become a value tree, and readers take each member from it along with its path, so
// that an error can tell where it arose. The two directions share no list of members, so a field
// added to one has to be added to the other by hand.
CatalogJSONValue urlValue(const QUrl &url)
{
    return CatalogJSONValue::string(JSON::fileURLText(url));
}

// One element of the moves or the references written straight as the pretty printer sets it in
// the whole journal (members one a line, sorted, indented under their list): a rename of many
// files lists as many, and building a value tree for each cost more than the rest of the journal.
class ElementText {
public:
    explicit ElementText(std::string &text) : text_(text) {}

    // Opens the element itself and also an object nested in it. No line break is written first, so
    // a nested brace follows its key on the same line; the cleared state lets the first member go
    // without a comma.
    void open()
    {
        text_ += '{';
        ++depth_;
        first_ = true;
    }
    void close()
    {
        // The depth drops before the line break, so the brace lines up with the members of the
        // enclosing object.
        --depth_;
        newLine();
        text_ += '}';
        // The enclosing object now has at least this member, so its next key takes a comma: after
        // the fingerprint closes, "id" is preceded by one.
        first_ = false;
    }
    // Keys are plain identifiers, which need no escape.
    void key(std::string_view key)
    {
        if (!first_)
            text_ += ',';
        first_ = false;
        newLine();
        text_ += '"';
        text_ += key;
        text_ += "\" : ";
    }
    void string(std::string_view key, std::string_view value)
    {
        this->key(key);
        json::appendText(text_, value, true);
    }
    void url(std::string_view key, const QUrl &url)
    {
        this->key(key);
        JSON::appendFileURLString(text_, url);
    }
    void number(std::string_view key, std::uint64_t value)
    {
        this->key(key);
        text_ += std::to_string(value);
    }
    // Kept apart from number so that a negative value keeps its sign instead of wrapping to a huge
    // unsigned one.
    void signedNumber(std::string_view key, std::int64_t value)
    {
        this->key(key);
        text_ += std::to_string(value);
    }
    void boolean(std::string_view key, bool value)
    {
        this->key(key);
        text_ += value ? "true" : "false";
    }

private:
    // An element stands two levels down: in its list, in the journal's object.
    void newLine()
    {
        text_ += '\n';
        // Members of an element (depth 1) get 6 spaces, those of its fingerprint (depth 2) get 8,
        // and the element's own closing brace (depth 0) gets 4.
        text_.append(std::size_t(4 + 2 * depth_), ' ');
    }

    // Borrowed, not owned: the string must outlive this object, and whatever is written lands at
    // its current end.
    std::string &text_;
    int depth_ = 0;
    bool first_ = true;
};

// ElementText does not sort, so the calls themselves must stand in alphabetical order of their
// keys, optional ones included, to match what the writer does for the rest of the journal. A new
// member goes in at its sorted place and is read back in moveAt or fingerprintAt.
void appendMove(std::string &out, const BatchRenameMove &move)
{
    ElementText text(out);
    text.open();
    text.url("destination", move.destination);
    text.key("fingerprint");
    text.open();
    if (move.fingerprint.birthTime)
        text.signedNumber("birthTime", *move.fingerprint.birthTime);
    text.number("byteCount", move.fingerprint.byteCount);
    text.number("device", move.fingerprint.device);
    if (move.fingerprint.fileSystem)
        text.string("fileSystem", move.fingerprint.fileSystem->toStdString());
    if (move.fingerprint.generation)
        text.number("generation", *move.fingerprint.generation);
    text.number("inode", move.fingerprint.inode);
    text.string("sha256", move.fingerprint.sha256.toStdString());
    text.close();
    text.string("id", move.id.uuidString());
    text.boolean("isSidecar", move.isSidecar);
    text.url("source", move.source);
    text.url("temporary", move.temporary);
    text.close();
}

// The order of the calls is again the sorted order of the keys. An item without a sidecar leaves
// both sidecar keys out, which referenceAt reads back as empty optionals.
void appendReference(std::string &out, const BatchRenameReference &reference)
{
    ElementText text(out);
    text.open();
    text.url("destination", reference.destination);
    text.string("itemID", reference.itemID.uuidString());
    if (reference.sidecarDestination)
        text.url("sidecarDestination", *reference.sidecarDestination);
    if (reference.sidecarSource)
        text.url("sidecarSource", *reference.sidecarSource);
    text.url("source", reference.source);
    text.close();
}

BatchRenameFingerprint fingerprintAt(const CatalogJSONValue &value, const JSONCodingPath &path)
{
    const JSONObjectReader reader(value, path, JSON::decoder());
    // The identity's members lie directly in the fingerprint object, beside byteCount and sha256,
    // so the same reader serves both.
    const FileIdentity identity = JSON::identityAt(reader);
    // The values are matched by position. The first three share one type, so two of them swapped
    // would still compile and make every later identity check compare the wrong numbers.
    return {identity.device,
            identity.inode,
            JSON::unsignedAt(reader, "byteCount"),
            QString::fromStdString(reader.requiredString("sha256")),
            identity.birthTime,
            identity.generation,
            identity.fileSystem};
}

BatchRenameMove moveAt(const CatalogJSONValue &value, const JSONCodingPath &path)
{
    const JSONObjectReader reader(value, path, JSON::decoder());
    BatchRenameMove move;
    move.id = reader.requiredUuid("id");
    move.source = JSON::urlAt(reader, "source");
    move.temporary = JSON::urlAt(reader, "temporary");
    move.destination = JSON::urlAt(reader, "destination");
    // The nested path is handed on so that an error inside the fingerprint is reported under its
    // move.
    move.fingerprint = fingerprintAt(reader.require("fingerprint"), reader.pathTo("fingerprint"));
    move.isSidecar = reader.requiredBool("isSidecar");
    return move;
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

// Whatever is not a rename is written as "undo". A further Kind needs its own text here and its
// own branch in decoded, which refuses unknown texts.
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
    // Only a placeholder: the empty list marks where the elements are inserted once the rest has
    // been laid out.
    writer.set("moves", CatalogJSONValue::array({}));
    writer.setUuid("operationID", operationID);
    if (purpose)
        writer.setString("purpose", purpose->toStdString());
    // The key is written even for an empty list, so an absent list and an empty one stay distinct
    // when read back.
    if (references)
        writer.set("references", CatalogJSONValue::array({}));
    writer.setInteger("version", version);
    const std::string whole = JSON::text(writer.finish()).toStdString();

    // A rename of many files lists as many moves and references: each is written straight into
    // the whole text, where its list's elements stand, on this thread (spread over the pool, the
    // encoding cost half again as much processor time as it saved).
    const std::size_t referenceCount = references ? references->size() : 0;
    // Named, not bound: the lambdas below take the text by reference, which a structured binding
    // cannot give them in every compiler the program is built with.
    std::pair<std::string, std::string> pieces = JSON::splitAtEmptyList(whole, "moves");
    std::string &text = pieces.first;
    const std::string &afterMoves = pieces.second;
    // The sizes per element are estimates that spare repeated reallocation; 100 moves with 100
    // references reserve 64,000 + 38,400 + 16 bytes beyond the frame. Longer elements merely make
    // the string grow.
    text.reserve(text.size() + afterMoves.size() + moves.size() * 640 + referenceCount * 384 + 16);
    JSON::appendListElements(text, moves.size(), [&](std::size_t index) { appendMove(text, moves[index]); });
    // Neither half of the split carries the closing bracket, so it is added once the elements are
    // in.
    text += ']';
    if (references) {
        // Searching only the text after the moves works because "references" sorts after "moves";
        // the frame between the two lists is copied unchanged.
        const auto [beforeReferences, afterReferences] = JSON::splitAtEmptyList(afterMoves, "references");
        text += beforeReferences;
        JSON::appendListElements(text, referenceCount,
                                 [&](std::size_t index) { appendReference(text, (*references)[index]); });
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
        // Read first but judged only after the other members, so a journal of an unknown version
        // that also lacks a required member is reported for that member.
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
        // Thrown inside the try block, hence the separate handler below that passes it on.
        if (version != 1 && version != 2)
            throw BatchRenameError::invalidJournal(QStringLiteral("unsupported or empty journal"));
        // Only 1 or 2 gets here, so the narrowing loses nothing; the version read is kept and
        // would be written again by encoded.
        journal.version = static_cast<int>(version);
    } catch (const BatchRenameError &) {
        // Already worded for the user. Falling through to the general handler would wrap it again
        // and repeat "The rename recovery journal is invalid: " in its text.
        throw;
    } catch (const std::exception &error) {
        throw BatchRenameError::invalidJournal(QString::fromUtf8(error.what()));
    }
    // A journal without moves has nothing to settle, so it is refused with the same text as an
    // unknown version.
    if (journal.moves.empty())
        throw BatchRenameError::invalidJournal(QStringLiteral("unsupported or empty journal"));
    return journal;
}

} // namespace pondlark
