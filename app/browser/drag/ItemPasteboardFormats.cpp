// Item-ID and catalog-set-path pasteboard forms.
#include "browser/drag/ItemPasteboardFormats.h"

#include "items/BrowserText.h"
#include "records/CatalogError.h"
#include "records/CatalogJSON.h"
#include "records/CatalogJSONValue.h"

#include <QMimeData>
#include <QStringConverter>
#include <QStringDecoder>

namespace pondlark {
namespace {

// Turns item IDs and catalog set paths into text or bytes for dragging and copying, and reads them
// back. The encoders and the prefixed decoders share the same prefix constants, so the two sides
// agree as long as both use them. Decoding is layered: byte data is tried as a JSON array first,
// then as UTF-8 text, where the prefixed form goes before a bare list. Clipboard data takes a
// narrower way that stops after the JSON step. Pieces that do not parse as IDs are dropped without
// an error, so an empty result can mean either no input or no usable input.
std::optional<Uuid> parsedUuid(const QString &piece)
{
    return Uuid::parse(utf8Text(piece));
}

// Order and repeats survive, so a caller that needs distinct IDs must remove duplicates itself.
std::vector<Uuid> parsedUuids(const QStringList &pieces)
{
    std::vector<Uuid> ids;
    ids.reserve(static_cast<std::size_t>(pieces.size()));
    for (const QString &piece : pieces) {
        if (auto id = parsedUuid(piece))
            ids.push_back(*id);
    }
    return ids;
}

} // namespace

QString pasteboardMimeType(const char *typeIdentifier)
{
    return QStringLiteral("application/x-") + QString::fromLatin1(typeIdentifier);
}

QString itemIDsMimeType()
{
    return pasteboardMimeType(itemIDsPasteboardType);
}

QString catalogSetPathMimeType()
{
    return pasteboardMimeType(catalogSetPathPasteboardType);
}

QString itemIDsPasteboardText(const std::vector<Uuid> &ids)
{
    QString text = QString::fromLatin1(itemIDsTextPrefix);
    for (std::size_t index = 0; index < ids.size(); ++index) {
        if (index > 0)
            text += u',';
        text += QString::fromLatin1(ids[index].uuidString());
    }
    return text;
}

QByteArray itemIDsPasteboardData(const std::vector<Uuid> &ids)
{
    // Built by hand without escaping, which holds because a UUID's text has only hex digits and
    // hyphens. No IDs give "[]", still a valid array.
    QByteArray data("[");
    for (std::size_t index = 0; index < ids.size(); ++index) {
        if (index > 0)
            data += ',';
        data += '"';
        data += ids[index].uuidString();
        data += '"';
    }
    data += ']';
    return data;
}

QString catalogSetPathPasteboardText(const QString &path)
{
    return QString::fromLatin1(catalogSetPathTextPrefix) + path;
}

std::vector<Uuid> decodeDraggedItemIDs(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QString prefix = QString::fromLatin1(itemIDsTextPrefix);
    if (!trimmed.startsWith(prefix))
        return {};
    return parsedUuids(trimmed.mid(prefix.size()).split(u',', Qt::SkipEmptyParts));
}

std::optional<QString> decodeDraggedCatalogSetPath(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QString prefix = QString::fromLatin1(catalogSetPathTextPrefix);
    if (!trimmed.startsWith(prefix))
        return std::nullopt;
    // The second trim drops white space between prefix and path, so a prefix followed only by
    // blanks counts as no path.
    const QString path = trimmed.mid(prefix.size()).trimmed();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::vector<Uuid> decodeItemIDsFromPlainText(const QString &text)
{
    // An empty result means the prefix is missing or no piece after it parsed; both cases go on to
    // the bare split.
    if (auto prefixed = decodeDraggedItemIDs(text); !prefixed.empty())
        return prefixed;
    // QChar::isSpace covers the line breaks too: LF, VT, FF, CR, U+0085, U+2028 and U+2029.
    QStringList pieces;
    QString piece;
    for (const QChar character : text) {
        if (character == u',' || character.isSpace()) {
            // The exchange empties the piece as it is stored, so a run of separators adds nothing:
            // in "A, B" the comma stores A and the space finds an empty piece.
            if (!piece.isEmpty())
                pieces.append(std::exchange(piece, QString()));
        } else {
            piece += character;
        }
    }
    // The last piece has no separator after it to store it.
    if (!piece.isEmpty())
        pieces.append(piece);
    return parsedUuids(pieces);
}

namespace {

// Nullopt means the bytes are not an array of strings; an array without a usable ID gives an empty
// list instead. decodeItemIDsFromData relies on the difference: "[]" ends there and is not retried
// as text.
std::optional<std::vector<Uuid>> idsOfJSONTextArray(const QByteArray &data)
{
    try {
        const CatalogJSONValue value = parseCatalogJSON(std::string_view(data.constData(), data.size()));
        const std::vector<std::string> texts = json::decodeStringArray(value, {});
        std::vector<Uuid> ids;
        for (const std::string &idText : texts) {
            if (auto id = Uuid::parse(idText))
                ids.push_back(*id);
        }
        return ids;
    } catch (const CatalogError &) {
        return std::nullopt;
    }
}

} // namespace

std::vector<Uuid> decodeItemIDsFromData(const QByteArray &data)
{
    if (std::optional<std::vector<Uuid>> ids = idsOfJSONTextArray(data))
        return std::move(*ids);
    // Not a JSON array of strings: the bytes may still be one of the text forms.
    QStringDecoder decoder(QStringConverter::Utf8);
    // decode() converts only when its result is assigned to the QString, so hasError() must be
    // asked after this line.
    const QString text = decoder.decode(data);
    if (decoder.hasError())
        return {};
    return decodeItemIDsFromPlainText(text);
}

std::vector<Uuid> decodeCopiedItemIDs(const QByteArray &data)
{
    // Checked before parsing, so oversized data costs no parse. At 39 bytes per quoted ID with its
    // comma, the 1,048,576 bytes hold 26,886 IDs in compact form.
    if (data.size() > copiedItemIDsByteLimit)
        return {};
    return idsOfJSONTextArray(data).value_or(std::vector<Uuid>{});
}

std::vector<Uuid> copiedItemIDs(const QMimeData *data)
{
    if (!data)
        return {};
    // The first type present decides: if its data is malformed the result is empty, and the second
    // type is not tried.
    for (const QString &type : {itemIDsMimeType(), QString::fromLatin1(itemIDsPasteboardType)}) {
        if (data->hasFormat(type))
            return decodeCopiedItemIDs(data->data(type));
    }
    return {};
}

} // namespace pondlark
