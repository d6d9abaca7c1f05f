/*
 * Turns a drag's identifiers and kind into text and back, and takes from a drop's mime data either
 * one payload or a list of local file URLs. The reader tries the formats in a fixed order and
 * passes each result through one helper that turns down an empty list and stamps the source, so a
 * payload it returns names at least one identifier. No state is kept between calls; writer and
 * parser agree through the shared prefix and kind words.
 */
#include "presentations/views/PresentationMatrixDragPayload.h"

#include "browser/drag/ItemPasteboardFormats.h"
#include "items/BrowserText.h"
#include "items/FolderPaths.h"
#include "presentations/views/PresentationEntryDragPayload.h"

#include <QMimeData>

#include <unordered_set>

namespace pondlark {

namespace {

QLatin1StringView kindText(PresentationMatrixDragKind kind)
{
    return kind == PresentationMatrixDragKind::column ? QLatin1StringView("column") : QLatin1StringView("items");
}

// The source given here replaces the default that the parser leaves in the payload. An empty
// result lets the reader go on to its next format.
std::optional<PresentationMatrixDragPayload> withIDs(PresentationMatrixDragPayload payload,
                                                     PresentationMatrixDragSource source)
{
    if (payload.itemIDs.empty())
        return std::nullopt;
    payload.source = source;
    return payload;
}

} // namespace

QString encodeMatrixDragPayload(const std::vector<Uuid> &ids, PresentationMatrixDragKind kind)
{
    QString text = QLatin1StringView(matrixDragKindPrefix) + kindText(kind);
    // Two ids give three lines, the kind line first; with no ids the kind line stands alone,
    // without a line feed.
    if (!ids.empty())
        text += u'\n' + encodePresentationReorderEntryIDs(ids);
    return text;
}

PresentationMatrixDragPayload parseMatrixDragTexts(const QStringList &texts)
{
    PresentationMatrixDragPayload payload;
    std::unordered_set<Uuid> seen;
    // The seen set spans all texts and both line forms, so A, B, A yields A, B with the first
    // position kept.
    auto append = [&](const Uuid &id) {
        if (seen.insert(id).second)
            payload.itemIDs.push_back(id);
    };
    const QLatin1StringView kindPrefix(matrixDragKindPrefix);
    const QLatin1StringView itemsPrefix(itemIDsTextPrefix);
    for (const QString &text : texts) {
        for (const QString &line : splitIntoLines(text)) {
            if (line.startsWith(kindPrefix)) {
                const QStringView rest = QStringView(line).mid(kindPrefix.size());
                if (rest == kindText(PresentationMatrixDragKind::items))
                    payload.kind = PresentationMatrixDragKind::items;
                else if (rest == kindText(PresentationMatrixDragKind::column))
                    payload.kind = PresentationMatrixDragKind::column;
            } else if (line.startsWith(itemsPrefix)) {
                for (const Uuid &id : decodeDraggedItemIDs(line))
                    append(id);
            } else if (const std::optional<Uuid> id = Uuid::parse(utf8Text(line))) {
                append(*id);
            }
        }
    }
    return payload;
}

std::optional<PresentationMatrixDragPayload> readMatrixDragPayload(const QMimeData *data)
{
    if (!data)
        return std::nullopt;
    // An entry drag names entries; when they are another presentation's, the drop is refused
    // rather than read again from the catalog item IDs the same drag also carries.
    if (const std::optional<QString> text = presentationReorderText(data))
        if (auto payload = withIDs(parseMatrixDragTexts({*text}), PresentationMatrixDragSource::entries))
            return payload;
    for (const QString &type : {itemIDsMimeType(), QString::fromLatin1(itemIDsPasteboardType)}) {
        if (!data->hasFormat(type))
            continue;
        const QByteArray bytes = data->data(type);
        // The size is checked before decoding. Too much data ends the loop, so the second type is
        // not tried, but plain text still is.
        if (bytes.size() > copiedItemIDsByteLimit)
            break;
        std::vector<Uuid> ids;
        std::unordered_set<Uuid> seen;
        for (const Uuid &id : decodeItemIDsFromData(bytes))
            if (seen.insert(id).second)
                ids.push_back(id);
        if (auto payload = withIDs({PresentationMatrixDragKind::items, std::move(ids), {}},
                                   PresentationMatrixDragSource::browserItems))
            return payload;
        // The first type present decides: when it yields no ids, the other is not read and control
        // passes to plain text.
        break;
    }
    if (data->hasText()) {
        const QByteArray bytes = data->data(QStringLiteral("text/plain"));
        // The limit applies to the raw bytes, before the text is split into lines; exactly the
        // limit is still accepted.
        if (bytes.size() <= presentationReorderTextByteLimit)
            return withIDs(parseMatrixDragTexts({data->text()}), PresentationMatrixDragSource::text);
    }
    return std::nullopt;
}

bool hasFileDropTypes(const QMimeData *data)
{
    return data && data->hasUrls();
}

std::vector<QUrl> readDroppedFileURLs(const QMimeData *data)
{
    std::vector<QUrl> urls;
    // The raw list is measured before it is parsed into URLs; an oversized one gives an empty
    // result, not a shortened one.
    if (!hasFileDropTypes(data) || data->data(QStringLiteral("text/uri-list")).size() > matrixDropURIListByteLimit)
        return urls;
    std::unordered_set<QString> paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile() || url.toLocalFile().isEmpty())
            continue;
        // The path serves only as the key for spotting repeats; the first URL for it is kept
        // unchanged.
        if (paths.insert(identityPath(url.toLocalFile())).second)
            urls.push_back(url);
    }
    return urls;
}

} // namespace pondlark
